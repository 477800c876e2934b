// Object mesh files (the hand), read as the game reads them: counts and indices checked first.
#include "FuzzFiles.h"

#include "media/File.h"
#include "media/ObjectMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Write("fuzz_mesh.bin", pData, nSize);
	File file;
	if (!file.Load("fuzz_mesh.bin", File::eModeRead, File::eLocationDocuments))
		return 0;
	ObjectMesh mesh;
	float* pfTexCoords = nullptr;
	if (mesh.ReadMesh(file, &pfTexCoords))
	{
		// Every index the reader let through must name a vertex it read.
		for (int32_t i = 0; i < mesh.nIndexCount; ++i)
		{
			if (mesh.pIndices[i] >= mesh.nVertexCount)
				__builtin_trap();
		}
		delete[] pfTexCoords;
	}
	mesh.Release();
	file.Close();
	return 0;
}
