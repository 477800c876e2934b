/*
 * Tests reading sign meshes from a file into a park record. SignageWriter builds the bytes from a
 * small two-sign description, the fixture writes them to a private folder, and the reader's
 * results are checked against that description and the sizes of the GL buffers. The damage cases
 * alter the same bytes in one place each and expect the read to fail with the record left empty.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "SignageWriter.h"
#include "media/File.h"
#include "world/SignageMeshFile.h"
#include "world/World.h"

namespace
{

// Two signs side by side, facing +z: a strip of one quad each, with names and materials before
// them that the reader must step over.
SignageMeshFileData TwoSigns()
{
	SignageMeshFileData data;
	data.names = {"signs", "a longer name of nine"};
	data.materials = {{1, 2, 3}, {}, {7}};
	for (int nSign = 0; nSign < 2; ++nSign)
	{
		const float x = float(nSign) * 30.0f;
		ParkMeshData mesh;
		// Taken before this sign's vertices are appended, so it is 0 for the first and the size of
		// four vertices for the second.
		mesh.nVertexOffset = int32_t(data.vertexBlock.size());
		mesh.nFlags = nSign == 1 ? k_nMeshFlagTriangleList : 0;   // strips whatever the flags say
		const VL::Vec3 v3Normal(0.0f, 0.0f, 1.0f);
		SignageWriter_Vertex(data.vertexBlock, VL::Vec3(x, 0.0f, 0.0f), 0.0f, 1.0f, v3Normal);
		SignageWriter_Vertex(data.vertexBlock, VL::Vec3(x + 20.0f, 0.0f, 0.0f), 1.0f, 1.0f, v3Normal);
		SignageWriter_Vertex(data.vertexBlock, VL::Vec3(x, 10.0f, 0.0f), 0.0f, 0.0f, v3Normal);
		SignageWriter_Vertex(data.vertexBlock, VL::Vec3(x + 20.0f, 10.0f, 0.0f), 1.0f, 0.0f, v3Normal);
		mesh.indices = {0, 1, 2, 3};
		data.meshes.push_back(mesh);
	}
	// Six indices against the first sign's four, so that mixed-up counts or buffers would show.
	data.meshes[1].indices = {0, 1, 2, 3, 3, 0};
	return data;
}

class SignageMeshFile : public ParkLoadTest
{
protected:
	// Writes the bytes to a file and opens it for reading.
	bool Open(const std::vector<uint8_t>& bytes, File& file)
	{
		const std::string sPath = park.folders.sDocuments + "/signs.bin";
		if (!TempFolders::WriteFile(sPath, std::string(bytes.begin(), bytes.end())))
			return false;
		return file.LoadFromPath(sPath.c_str(), File::eModeRead);
	}
	// Also false when the file cannot be written or opened, and then pWorld stays null. Call it
	// once per test: a second call would overwrite pWorld without deleting the first record.
	bool Read(const std::vector<uint8_t>& bytes)
	{
		File file;
		if (!Open(bytes, file))
			return false;
		pWorld = new World(k_nPark);
		const bool bRead = SignageMeshFile_Read(file, *pWorld);
		file.Close();
		return bRead;
	}
	static GLint BufferSize(GLenum nTarget, GLuint nBuffer)
	{
		// Stays -1 if the query writes nothing, which matches no real size. The target is left
		// with no buffer bound.
		GLint nSize = -1;
		glBindBuffer(nTarget, nBuffer);
		glGetBufferParameteriv(nTarget, GL_BUFFER_SIZE, &nSize);
		glBindBuffer(nTarget, 0);
		return nSize;
	}
};

TEST_F(SignageMeshFile, TwoMeshesBecomeStripsWithTheirOwnIndexBuffersOverOneVertexBlock)
{
	const SignageMeshFileData data = TwoSigns();
	ASSERT_TRUE(Read(SignageWriter_Write(data)));
	ASSERT_EQ(pWorld->nSignageMeshCount, 2);
	EXPECT_EQ(pWorld->nSignageVertexBlockSize, 8 * k_nSignageMeshVertexSize);
	ASSERT_NE(pWorld->nSignageVertexBuffer, 0xFFFFFFFFu);
	EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, pWorld->nSignageVertexBuffer), 8 * k_nSignageMeshVertexSize);
	for (int i = 0; i < 2; ++i)
	{
		const World::Mesh& mesh = pWorld->pSignageMeshes[i];
		// Holds for the second sign too, although its flags ask for a triangle list.
		EXPECT_EQ(mesh.nPrimitive, uint32_t(GL_TRIANGLE_STRIP)) << i;
		EXPECT_EQ(mesh.nIndexCount, int(data.meshes[size_t(i)].indices.size())) << i;
		EXPECT_EQ(mesh.nVertexOffset, i * 4 * k_nSignageMeshVertexSize) << i;
		EXPECT_EQ(mesh.nFlags, data.meshes[size_t(i)].nFlags) << i;
		EXPECT_EQ(mesh.pnIndexCopy, nullptr) << "no copy is kept";
		ASSERT_NE(mesh.nIndexBuffer, 0xFFFFFFFFu) << i;
		// Indices take two bytes each: 8 bytes for the first sign and 12 for the second.
		EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer), mesh.nIndexCount * 2) << i;
	}
}

TEST_F(SignageMeshFile, NoMeshesReadAsNoneAndMakeNoBuffers)
{
	SignageMeshFileData data;
	ASSERT_TRUE(Read(SignageWriter_Write(data)));
	EXPECT_EQ(pWorld->nSignageMeshCount, 0);
	EXPECT_EQ(pWorld->nSignageVertexBuffer, 0xFFFFFFFFu);
}

TEST_F(SignageMeshFile, AMeshWithoutIndicesHasNoIndexBuffer)
{
	SignageMeshFileData data = TwoSigns();
	data.meshes[0].indices.clear();
	ASSERT_TRUE(Read(SignageWriter_Write(data)));
	EXPECT_EQ(pWorld->pSignageMeshes[0].nIndexCount, 0);
	EXPECT_EQ(pWorld->pSignageMeshes[0].nIndexBuffer, 0xFFFFFFFFu);
	// An empty mesh must not stop the one after it from getting its buffer.
	EXPECT_NE(pWorld->pSignageMeshes[1].nIndexBuffer, 0xFFFFFFFFu);
}

// A damaged file, made from the two signs by one change.
struct DamageCase
{
	const char* szName;
	// Builds the bytes when the test runs, not when the table is set up.
	std::function<std::vector<uint8_t>()> fnBytes;
};

// Overwrites four bytes at a place the writer noted, nDelta bytes further on. With nFirstMesh and
// 4 that is the second word of the first mesh record.
std::vector<uint8_t> Patched(size_t SignageMeshFileOffsets::*pField, int nDelta, uint32_t nValue)
{
	SignageMeshFileOffsets offsets;
	std::vector<uint8_t> bytes = SignageWriter_Write(TwoSigns(), &offsets);
	const size_t nAt = offsets.*pField + size_t(nDelta);
	std::memcpy(bytes.data() + nAt, &nValue, 4);
	return bytes;
}

std::vector<uint8_t> Truncated(size_t nKeep)
{
	std::vector<uint8_t> bytes = SignageWriter_Write(TwoSigns());
	// The smaller of the two sizes, so that resizing can only cut the file and not pad it with
	// zeros.
	bytes.resize(std::min(nKeep, bytes.size()));
	return bytes;
}

// The name count follows the magic, two words, the tag and one more word.
constexpr size_t k_nNameCountAt = 20;

// Changes the description before writing and, unless nPatchAt is 0, four of the written bytes
// after it. With the names cleared, the name count at 20 is followed by the material count at 24
// and the first material's value count at 28, which is why that case patches at 20 + 8.
std::vector<uint8_t> Damaged(const std::function<void(SignageMeshFileData&)>& fnChange, size_t nPatchAt = 0,
	uint32_t nPatch = 0)
{
	SignageMeshFileData data = TwoSigns();
	fnChange(data);
	std::vector<uint8_t> bytes = SignageWriter_Write(data);
	if (nPatchAt != 0)
		std::memcpy(bytes.data() + nPatchAt, &nPatch, 4);
	return bytes;
}

// For fields near the start, whose position is known without the writer's offsets; four bytes past
// the name count is the first name's length.
std::vector<uint8_t> AtByte(size_t nAt, uint32_t nValue)
{
	std::vector<uint8_t> bytes = SignageWriter_Write(TwoSigns());
	std::memcpy(bytes.data() + nAt, &nValue, 4);
	return bytes;
}

class SignageMeshDamage : public SignageMeshFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SignageMeshDamage, FailsLikeAWrongMagicAndKeepsNothing)
{
	// The parser is tried alone first, then the same damage goes through a record, which must look
	// as if nothing had been read.
	File file;
	ASSERT_TRUE(Open(GetParam().fnBytes(), file));
	SignageMeshContent content;
	EXPECT_FALSE(SignageMeshFile_Parse(file, content));
	file.Close();

	EXPECT_FALSE(Read(GetParam().fnBytes()));
	EXPECT_EQ(pWorld->nSignageMeshCount, 0);
	EXPECT_EQ(pWorld->pSignageMeshes, nullptr);
	EXPECT_EQ(pWorld->nSignageVertexBuffer, 0xFFFFFFFFu);
	EXPECT_EQ(pWorld->nSignageVertexBlockSize, 0);
}

// The second mesh record's index count.
const int k_nLastMeshField = k_nSignageMeshRecordSize;
// Holds for the truncation cases because they write the same two signs again.
const SignageMeshFileOffsets k_offsets = [] {
	SignageMeshFileOffsets offsets;
	SignageWriter_Write(TwoSigns(), &offsets);
	return offsets;
}();

// The bad index shows that indices count from the mesh's own vertex offset: 4 in the second sign
// means vertex 4 + 4 = 8, and the block holds 0 to 7. The last case drops just the final byte.
INSTANTIATE_TEST_SUITE_P(Cases, SignageMeshDamage, ::testing::Values(
	DamageCase{"WrongMagic", [] { return Damaged([](SignageMeshFileData& d) { d.szMagic[3] = 'X'; }); }},
	DamageCase{"WrongTag", [] { return Damaged([](SignageMeshFileData& d) { std::memcpy(d.szTag, "COL ", 4); }); }},
	DamageCase{"NegativeNameCount", [] { return AtByte(k_nNameCountAt, 0xFFFFFFFFu); }},
	DamageCase{"HugeNameLength", [] { return AtByte(k_nNameCountAt + 4, 0x7FFFFFF0u); }},
	DamageCase{"NegativeMaterialValueCount", [] { return Damaged([](SignageMeshFileData& d) { d.names.clear(); }, k_nNameCountAt + 8, 0xFFFFFFFFu); }},
	DamageCase{"NegativeMeshCount", [] { return Patched(&SignageMeshFileOffsets::nMeshCount, 0, 0xFFFFFFFFu); }},
	DamageCase{"HugeMeshCount", [] { return Patched(&SignageMeshFileOffsets::nMeshCount, 0, 0x10000000u); }},
	DamageCase{"VertexOffsetPastTheBlock", [] { return Patched(&SignageMeshFileOffsets::nFirstMesh, 4, 9 * 36); }},
	DamageCase{"IndexCountPastTheFile", [] { return Patched(&SignageMeshFileOffsets::nFirstMesh, k_nLastMeshField, 5000); }},
	DamageCase{"IndexBeyondTheBlocksVertices", [] { return Damaged([](SignageMeshFileData& d) { d.meshes[1].indices[1] = 4; }); }},
	DamageCase{"NegativeBlockSize", [] { return Patched(&SignageMeshFileOffsets::nVertexBlockSize, 0, 0xFFFFFFF0u); }},
	DamageCase{"BlockSizePastTheFile", [] { return Patched(&SignageMeshFileOffsets::nVertexBlockSize, 0, 1u << 24); }},
	DamageCase{"TruncatedInTheHeader", [] { return Truncated(6); }},
	DamageCase{"TruncatedInTheMeshes", [] { return Truncated(k_offsets.nFirstMesh + 5); }},
	DamageCase{"TruncatedInTheBlock", [] { return Truncated(k_offsets.nVertexBlockSize + 40); }},
	DamageCase{"TruncatedInTheIndices", [] { return Truncated(k_offsets.nEnd - 1); }}),
	[](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.szName); });

}
