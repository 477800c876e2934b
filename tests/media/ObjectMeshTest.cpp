/*
 * Builds small mesh files in memory, sound or damaged, and checks what ObjectMesh makes of them.
 * The read tests pass a MeshFile's bytes through Read, which writes them to disk and hands the
 * open file to ReadMesh. The load tests put files in the documents or bundle folder and call Load
 * by name, under GLTest, since that also makes a vertex buffer and maps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/File.h"
#include "media/ObjectMesh.h"
#include "media/VertexBuffer.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"

namespace
{

// An object mesh file: a strip of four indices over three vertices, the first at (1, 0, -0.5), with
// every field open to damage.
struct MeshFile
{
	std::string sMagic = "OMSH";
	int32_t nVersion = 1;
	// Written as it stands, not taken from indices.size(), so a case can make the count disagree
	// with the data; m works the same way.
	int32_t n = 4;
	std::vector<uint16_t> indices = {0, 1, 2, 1};
	int32_t m = 3;
	std::vector<float> positions = {1.0f, 0.0f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	std::vector<float> texCoords = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
	size_t nCut = 0;   // bytes left off the end

	std::string Bytes() const
	{
		std::string s = sMagic;
		// Copies four raw bytes in the host's byte order, so it fits only 4-byte values.
		auto word = [&s](const void* p) { s.append(static_cast<const char*>(p), 4); };
		word(&nVersion);
		// The reader has to step over this word: the undamaged file loads with 7 in it.
		const int32_t nUnread = 7;
		word(&nUnread);
		word(&n);
		for (uint16_t i : indices)
			s.append(reinterpret_cast<const char*>(&i), 2);
		word(&m);
		for (float f : positions)
			word(&f);
		for (float f : texCoords)
			word(&f);
		// nCut must not exceed the size, or the subtraction wraps round and resize throws.
		s.resize(s.size() - nCut);
		return s;
	}
};

// Reads the bytes through a file in a temporary folder.
bool Read(const std::string& sBytes, ObjectMesh& mesh, float** ppfTexCoords)
{
	TempFolders temp;
	const std::string sPath = temp.sDocuments + "/mesh.bin";
	if (!TempFolders::WriteFile(sPath, sBytes))
		return false;
	File file;
	return file.LoadFromPath(sPath.c_str(), File::eModeRead) && mesh.ReadMesh(file, ppfTexCoords);
}

TEST(ObjectMeshRead, ScalesThePositionsAndKeepsTheStrip)
{
	ObjectMesh mesh;
	float* pfTexCoords = nullptr;
	ASSERT_TRUE(Read(MeshFile().Bytes(), mesh, &pfTexCoords));
	ASSERT_EQ(mesh.nIndexCount, 4);
	EXPECT_EQ(std::vector<uint16_t>(mesh.pIndices, mesh.pIndices + 4), (std::vector<uint16_t>{0, 1, 2, 1}));
	ASSERT_EQ(mesh.nVertexCount, 3);
	// Positions come out nine times the stored value: 1 gives 9 and -0.5 gives -4.5, both exact in
	// a float, so plain equality holds.
	EXPECT_EQ(mesh.pfVertexPositions[0], 9.0f);
	EXPECT_EQ(mesh.pfVertexPositions[1], 0.0f);
	EXPECT_EQ(mesh.pfVertexPositions[2], -4.5f);
	EXPECT_EQ(mesh.pfVertexPositions[4], 9.0f);
	ASSERT_NE(pfTexCoords, nullptr);
	EXPECT_EQ(pfTexCoords[2], 1.0f);
	EXPECT_EQ(pfTexCoords[5], 1.0f);
	// The texture coordinates are the caller's to free, apart from the mesh's own arrays.
	delete[] pfTexCoords;
	mesh.Release();
}

struct DamageCase
{
	const char* szName;
	void (*pfnDamage)(MeshFile& file);
};

void PrintTo(const DamageCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ObjectMeshDamage : public ::testing::TestWithParam<DamageCase> {};

// Every damaged file is no mesh: false, and nothing allocated or changed.
TEST_P(ObjectMeshDamage, IsNoMesh)
{
	MeshFile file;
	GetParam().pfnDamage(file);
	ObjectMesh mesh;
	float* pfTexCoords = nullptr;
	EXPECT_FALSE(Read(file.Bytes(), mesh, &pfTexCoords));
	EXPECT_EQ(mesh.pIndices, nullptr);
	EXPECT_EQ(mesh.pfVertexPositions, nullptr);
	EXPECT_EQ(mesh.nIndexCount, 0);
	EXPECT_EQ(mesh.nVertexCount, 0);
	EXPECT_EQ(pfTexCoords, nullptr);
}

// The undamaged file has 88 bytes: 16 up to and including n, 8 of indices, 4 of m, 36 of positions
// and 24 of texture coordinates. So n = 35 takes 70 of the 72 bytes after it and leaves too few
// for m, while m = 0x40000000 at 12 bytes a position wraps to 0 in 32-bit arithmetic. The names
// become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Files, ObjectMeshDamage, ::testing::Values(
	DamageCase{"OtherMagic", [](MeshFile& f) { f.sMagic = "OMSX"; }},
	DamageCase{"Version2", [](MeshFile& f) { f.nVersion = 2; }},
	DamageCase{"Version0", [](MeshFile& f) { f.nVersion = 0; }},
	DamageCase{"HeaderOnly", [](MeshFile& f) { f.nCut = f.Bytes().size() - 10; }},
	DamageCase{"NoIndices", [](MeshFile& f) { f.n = 0; f.indices.clear(); }},
	DamageCase{"NegativeIndexCount", [](MeshFile& f) { f.n = -4; }},
	DamageCase{"IndexCountPastTheEnd", [](MeshFile& f) { f.n = 0x7fffffff; }},
	DamageCase{"IndexCountOneTooMany", [](MeshFile& f) { f.n = 35; }},
	DamageCase{"NoVertices", [](MeshFile& f) { f.m = 0; f.indices = {0, 0, 0, 0}; f.positions.clear(); f.texCoords.clear(); }},
	DamageCase{"NegativeVertexCount", [](MeshFile& f) { f.m = -3; }},
	DamageCase{"VertexCountPastTheEnd", [](MeshFile& f) { f.m = 0x40000000; }},
	DamageCase{"VertexCountOneTooMany", [](MeshFile& f) { f.m = 4; }},
	DamageCase{"IndexEqualToTheVertexCount", [](MeshFile& f) { f.indices[3] = 3; }},
	DamageCase{"IndexFarPastTheVertices", [](MeshFile& f) { f.indices[0] = 0xffff; }},
	DamageCase{"LastTextureCoordinateCut", [](MeshFile& f) { f.nCut = 2; }},
	DamageCase{"EveryTextureCoordinateCut", [](MeshFile& f) { f.nCut = 24; }}),
	[](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.szName); });

// Loading: the documents folder's copy wins over the bundle's, and then its verdict stands.
class ObjectMeshLoad : public GLTest
{
protected:
	void TearDown() override
	{
		// Runs after refused loads too, so Release has to accept a mesh that holds nothing. It
		// goes first, while the base fixture is still set up.
		mesh.Release();
		GLTest::TearDown();
	}

	bool Load()
	{
		return mesh.Load("hand.bin", "handmapnormal.pvr", "handdiffuse.pvr", "handwearspecaomap.pvr");
	}

	TempFolders temp;
	ObjectMesh mesh;
};

TEST_F(ObjectMeshLoad, TakesTheDocumentsCopyFirst)
{
	MeshFile bundle;
	// Tells the copies apart: this x loads as 18, the documents copy's 1 as 9.
	bundle.positions[0] = 2.0f;
	ASSERT_TRUE(temp.WriteBundle("res/hand.bin", bundle.Bytes()));
	ASSERT_TRUE(Load());
	EXPECT_EQ(mesh.pfVertexPositions[0], 18.0f);
	ASSERT_NE(mesh.pVertexBuffer, nullptr);
	EXPECT_EQ(mesh.pVertexBuffer->nMaxVertices, 3);
	// The maps are made even when their files are missing: empty.
	EXPECT_NE(mesh.pNormalMap, nullptr);
	EXPECT_NE(mesh.pDiffuseMap, nullptr);
	EXPECT_NE(mesh.pWearSpecAoMap, nullptr);
	mesh.Release();

	ASSERT_TRUE(temp.WriteDocument("hand.bin", MeshFile().Bytes()));
	ASSERT_TRUE(Load());
	EXPECT_EQ(mesh.pfVertexPositions[0], 9.0f);
}

TEST_F(ObjectMeshLoad, ABadDocumentsCopyIsNoMeshAtAll)
{
	ASSERT_TRUE(temp.WriteBundle("res/hand.bin", MeshFile().Bytes()));
	MeshFile documents;
	// The bundle's copy is good, so falling back to it would make Load return true.
	documents.nVersion = 2;
	ASSERT_TRUE(temp.WriteDocument("hand.bin", documents.Bytes()));
	EXPECT_FALSE(Load());
	EXPECT_EQ(mesh.pVertexBuffer, nullptr);
	EXPECT_EQ(mesh.pfVertexPositions, nullptr);
	EXPECT_EQ(mesh.pNormalMap, nullptr);
	EXPECT_EQ(mesh.pDiffuseMap, nullptr);
	EXPECT_EQ(mesh.pWearSpecAoMap, nullptr);
}

TEST_F(ObjectMeshLoad, NoFileIsNoMesh)
{
	EXPECT_FALSE(Load());
	EXPECT_EQ(mesh.pVertexBuffer, nullptr);
	EXPECT_EQ(mesh.pNormalMap, nullptr);
}

}
