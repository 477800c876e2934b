// A park's radiance octree file, read into a park record as the park change reads it, and read
// again node by node from the depth in its header.
#include "FuzzFiles.h"

#include <cstdio>

#include "media/File.h"
#include "world/ParkFormat.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Write("fuzz_octree.bin", pData, nSize);
	File file;
	if (!file.Load("fuzz_octree.bin", File::eModeRead, File::eLocationDocuments))
		return 0;
	World world(0);
	world.ReadOctreeFile(file);

	file.Seek(k_nOctreeOffsetDepth, SEEK_SET);
	const uint32_t nDepth = file.ReadU32();
	file.Seek(k_nOctreeHeaderSize, SEEK_SET);
	World::OctreeNode* pRoot = World::ReadOctreeLayoutRecursive(file, nDepth);
	World::ReadOctreeDataRecursive(file, pRoot);
	World::DeleteOctree(pRoot);
	file.Close();
	return 0;
}
