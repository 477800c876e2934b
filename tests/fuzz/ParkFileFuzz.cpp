// A park file, loaded one step at a time as the park change loads it. The loader makes its vertex
// buffers and shaders as it reads, so the target brings a headless GL context of its own; the seeds'
// textures have no names, which the loader skips, so no picture is needed to reach every chunk.
#include "FuzzFiles.h"
#include "FuzzGLContext.h"

#include <cstdlib>
#include <vector>

#include "media/File.h"
#include "tools/parkgen/ParkWriter.h"
#include "world/World.h"

namespace
{

// A park loads only over its radiance octree: one level, lit alike everywhere.
void WriteOctree()
{
	static const bool s_bWritten = [] {
		OctreeData octree;
		octree.nDepth = 1;
		octree.v3Min = VL::Vec3(-500.0f, -50.0f, -500.0f);
		octree.v3Max = VL::Vec3(500.0f, 200.0f, 500.0f);
		octree.nodes.resize(2);
		octree.nodes[0].pnChildren[0] = 1;
		octree.nodes[1].nLight = 128;
		const std::vector<uint8_t> bytes = OctreeWriter_Write(octree);
		FuzzFiles_Write("fuzz_park_octree.bin", bytes.data(), bytes.size());
		return true;
	}();
	(void)s_bWritten;
}

constexpr int k_nMostSteps = 64;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzGLContext_MakeCurrent();
	WriteOctree();
	FuzzFiles_Write("fuzz_park.bin", pData, nSize);
	World world(-1);
	world.szParkFileName = "fuzz_park.bin";
	world.eFileLocation = File::eLocationDocuments;
	File octree;
	if (!octree.Load("fuzz_park_octree.bin", File::eModeRead, File::eLocationDocuments) || !world.ReadOctreeFile(octree))
		std::abort();
	octree.Close();
	// The last step reports the park loaded or failed; a file never needs more steps than its
	// textures and chunks.
	for (int i = 0; i < k_nMostSteps && world.KeepLoading() == 0; ++i)
	{
	}
	return 0;
}
