// A park's radiance octree file, read into a park record as the park change reads it. (The
// node-by-node pair is the unit tests': a mutated file made it build its bound's worth of nodes one
// allocation at a time, a few executions a second.)
#include "FuzzFiles.h"

#include "media/File.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Write("fuzz_octree.bin", pData, nSize);
	File file;
	if (!file.Load("fuzz_octree.bin", File::eModeRead, File::eLocationDocuments))
		return 0;
	World world(0);
	world.ReadOctreeFile(file);
	file.Close();
	return 0;
}
