/*
 * Reads a signage mesh file and turns it into GL buffers on the park record, in two stages.
 * SignageMeshFile_Parse walks the stream forwards through Reader into plain vectors, stepping over
 * the parts it has no use for and checking counts and indices as it goes. SignageMeshFile_Read
 * touches the record and GL only after the parse has succeeded, so a refused file leaves both as
 * they were.
 */
#include "world/SignageMeshFile.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "media/File.h"
#include "world/World.h"

namespace
{

// Reads the file from its current position on, knowing its size; every count is held against the
// bytes that are still to come, so a damaged count fails before it can ask for memory.
class Reader
{
public:
	Reader(File& file, long nSize) : file(file), nSize(nSize) {}

	long Left() const
	{
		const long nPosition = file.Tell();
		return nPosition < 0 || nPosition > nSize ? -1 : nSize - nPosition;
	}
	bool Ok() const { return !file.HasFailed(); }

	bool Tag(const char* szTag)
	{
		char pTag[4] = {};
		file.Read(pTag, 4);
		return Ok() && memcmp(pTag, szTag, 4) == 0;
	}
	bool Skip(long nBytes) { return nBytes >= 0 && nBytes <= Left() && file.Seek(nBytes, SEEK_CUR) == 0; }
	// A count of records of at least nRecordSize bytes each.
	bool Count(int32_t* pnCount, long nRecordSize)
	{
		*pnCount = file.ReadS32();
		// Dividing the bytes left avoids a product that could overflow: with 100 bytes left, 7
		// records of 13 bytes pass and 8 fail.
		return Ok() && *pnCount >= 0 && long(*pnCount) <= Left() / nRecordSize;
	}

	File& file;
	const long nSize;
};

bool SkipNames(Reader& reader)
{
	int32_t nNames = 0;
	if (!reader.Count(&nNames, 4))
		return false;
	for (int32_t i = 0; i < nNames; ++i)
	{
		const int32_t nLength = reader.file.ReadS32();
		// The bytes are padded to a multiple of 4: a length of 5 skips 8, a length of 0 skips
		// nothing.
		if (!reader.Ok() || nLength < 0 || !reader.Skip((long(nLength) + 3) & ~3L))
			return false;
	}
	return true;
}

bool SkipMaterials(Reader& reader)
{
	int32_t nMaterials = 0;
	if (!reader.Count(&nMaterials, 4))
		return false;
	for (int32_t i = 0; i < nMaterials; ++i)
	{
		int32_t nValues = 0;
		if (!reader.Count(&nValues, 4) || !reader.Skip(long(nValues) * 4))
			return false;
	}
	return true;
}

// Every index must name a whole vertex of the block from the mesh's first vertex on.
bool IndicesFit(const SignageMeshContent::Mesh& mesh, const uint16_t* pnIndices, uint32_t nBlockSize)
{
	// Has to come before the subtraction, which is unsigned and would wrap to a huge vertex count.
	// With a 108-byte block and an offset of 36, two vertices fit, so index 1 passes and index 2
	// fails.
	if (mesh.nVertexOffset > nBlockSize)
		return false;
	const uint32_t nVertices = (nBlockSize - mesh.nVertexOffset) / k_nSignageMeshVertexSize;
	for (uint32_t i = 0; i < mesh.nIndexCount; ++i)
	{
		if (pnIndices[i] >= nVertices)
			return false;
	}
	return true;
}

uint32_t MakeBuffer(GLenum nTarget, const void* pData, long nBytes)
{
	GLuint nBuffer = 0;
	glGenBuffers(1, &nBuffer);
	glBindBuffer(nTarget, nBuffer);
	glBufferData(nTarget, GLsizeiptr(nBytes), pData, GL_STATIC_DRAW);
	glBindBuffer(nTarget, 0);
	return nBuffer;
}

} // namespace

bool SignageMeshFile_Parse(File& file, SignageMeshContent& content)
{
	content = SignageMeshContent();
	const int nSize = file.GetSize();
	if (nSize < 0)
		return false;
	Reader reader(file, nSize);
	if (!reader.Tag(k_szSignageMeshMagic) || !reader.Skip(8) || !reader.Tag(k_szSignageMeshTagVisual) || !reader.Skip(4))
		return false;
	if (!SkipNames(reader) || !SkipMaterials(reader) || !reader.Skip(4))
		return false;

	int32_t nMeshes = 0;
	if (!reader.Count(&nMeshes, k_nSignageMeshRecordSize))
		return false;
	content.meshes.resize(size_t(nMeshes));
	// Summed in 64 bits: two meshes claiming 3,000,000,000 indices each would wrap a 32-bit sum to
	// 1,705,032,704 and spoil the check against the bytes left.
	uint64_t nTotalIndices = 0;
	for (SignageMeshContent::Mesh& mesh : content.meshes)
	{
		mesh.nIndexCount = file.ReadU32();
		mesh.nVertexOffset = file.ReadU32();
		mesh.nFlags = file.ReadU32();
		mesh.nTexCoordSets = file.ReadU8();
		nTotalIndices += mesh.nIndexCount;
	}
	int32_t nBlockSize = 0;
	if (!reader.Count(&nBlockSize, 1))
		return false;
	content.vertexBlock.resize(size_t(nBlockSize));
	if (nBlockSize > 0)
		file.Read(content.vertexBlock.data(), nBlockSize);
	if (!reader.Ok() || nTotalIndices * 2 > uint64_t(reader.Left()))
		return false;
	content.indices.resize(size_t(nTotalIndices));
	for (uint16_t& nIndex : content.indices)
		nIndex = file.ReadU16();
	if (!reader.Ok())
		return false;
	// The file gives no start for a mesh's indices, so this pointer finds them by adding up the
	// counts in mesh order; SignageMeshFile_Read walks the same way.
	const uint16_t* pnMeshIndices = content.indices.data();
	for (const SignageMeshContent::Mesh& mesh : content.meshes)
	{
		if (!IndicesFit(mesh, pnMeshIndices, uint32_t(nBlockSize)))
			return false;
		pnMeshIndices += mesh.nIndexCount;
	}
	return true;
}

bool SignageMeshFile_Read(File& file, World& world)
{
	SignageMeshContent content;
	if (!SignageMeshFile_Parse(file, content))
		return false;
	const int nMeshes = int(content.meshes.size());
	const int nBlockSize = int(content.vertexBlock.size());
	// World's destructor frees the meshes by this count and array, so they are set together. The
	// record must hold no signage meshes yet: its old pointers are overwritten, not freed.
	world.nSignageMeshCount = nMeshes;
	world.pSignageMeshes = new World::Mesh[size_t(nMeshes)];
	world.nSignageVertexBlockSize = nBlockSize;
	// An empty block makes no buffer, and World's destructor takes a block size of 0 to mean there
	// is none to delete.
	if (nBlockSize > 0)
		world.nSignageVertexBuffer = MakeBuffer(GL_ARRAY_BUFFER, content.vertexBlock.data(), nBlockSize);
	const uint16_t* pnMeshIndices = content.indices.data();
	for (int i = 0; i < nMeshes; ++i)
	{
		const SignageMeshContent::Mesh& record = content.meshes[size_t(i)];
		World::Mesh& mesh = world.pSignageMeshes[i];
		mesh.nIndexCount = int(record.nIndexCount);
		mesh.nVertexOffset = int(record.nVertexOffset);
		mesh.nFlags = record.nFlags;
		mesh.nTexCoordSets = record.nTexCoordSets;
		mesh.nPrimitive = GL_TRIANGLE_STRIP;
		if (record.nIndexCount > 0)
			mesh.nIndexBuffer = MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, pnMeshIndices, long(record.nIndexCount) * 2);
		pnMeshIndices += record.nIndexCount;
	}
	return true;
}
