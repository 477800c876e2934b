// A park's signage mesh file, parsed as the park change reads it: every index the parser lets
// through lies inside the vertex block it read.
#include "FuzzFiles.h"

#include "media/File.h"
#include "world/SignageMeshFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Write("fuzz_signage.bin", pData, nSize);
	File file;
	if (!file.Load("fuzz_signage.bin", File::eModeRead, File::eLocationDocuments))
		return 0;
	SignageMeshContent content;
	if (SignageMeshFile_Parse(file, content))
	{
		size_t nIndex = 0;
		for (const SignageMeshContent::Mesh& mesh : content.meshes)
		{
			for (uint32_t i = 0; i < mesh.nIndexCount; ++i, ++nIndex)
			{
				if (nIndex >= content.indices.size())
					std::abort();
				const size_t nEnd = size_t(mesh.nVertexOffset) + (size_t(content.indices[nIndex]) + 1) * k_nSignageMeshVertexSize;
				if (nEnd > content.vertexBlock.size())
					std::abort();
			}
		}
	}
	file.Close();
	return 0;
}
