/*
 * Checks how the deck, trucks and wheels files are read, merged into one board geometry and
 * refused when damaged. The shipped files are read by direct path to pin the measurements and the
 * vertex layout; the loads by name go through the documents folder, where a copy takes the place
 * of the shipped file. Tests that load by name or write copies first create a BoardFolders, which
 * points the folders at a fresh temporary place, so copies from one test do not reach the next.
 */
#include "board/BoardMeshFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BoardTestSupport.h"

namespace
{

using VL::Vec3;

::testing::AssertionResult VecNear(const Vec3& actual, const Vec3& expected, float fTolerance = 1e-5f)
{
	// The tolerance holds for each component by itself and includes its limit. A NaN compares
	// false and so fails.
	if (std::fabs(actual.x - expected.x) <= fTolerance && std::fabs(actual.y - expected.y) <= fTolerance
		&& std::fabs(actual.z - expected.z) <= fTolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
										 << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class ShippedBoard : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp keeps the test body from running, so the tests below can rely
		// on a complete geometry.
		ASSERT_TRUE(BoardMeshFiles_ReadDeck(BoardFolders::ResPath("deck.bin").c_str(), deck));
		ASSERT_TRUE(BoardMeshFiles_ReadTrucks(BoardFolders::ResPath("truck.bin").c_str(), trucks));
		ASSERT_TRUE(BoardMeshFiles_ReadWheels(BoardFolders::ResPath("wheel.bin").c_str(), wheels));
		ASSERT_TRUE(BoardMeshFiles_MakeGeometry(deck, trucks, wheels, geometry));
	}

	BoardDeckFile deck;
	BoardTrucksFile trucks;
	BoardWheelsFile wheels;
	BoardGeometry geometry;
};

TEST_F(ShippedBoard, MeasuresInGameUnits)
{
	// The deck spans y from -0.32 to 0.17 (-0.075 less and plus 0.245), so the truck mounts at
	// -0.32 lie on its underside and the trucks sit 0.2 lower.
	EXPECT_TRUE(VecNear(geometry.deckBounds.v3Centre, Vec3(0.0f, -0.075f, 0.0f)));
	EXPECT_TRUE(VecNear(geometry.deckBounds.v3HalfExtent, Vec3(1.05f, 0.245f, 1.85f)));
	// The order is +x before -x, first at the +z end and then at the -z end. The odd wheels are
	// the ones at -x, and they are the ones given the half turn.
	const Vec3 pv3Wheels[4] = {Vec3(0.9f, -0.73f, 1.85f), Vec3(-0.9f, -0.73f, 1.85f), Vec3(0.9f, -0.73f, -1.85f),
		Vec3(-0.9f, -0.73f, -1.85f)};
	const VL::Mat33 m33R = BoardMeshFiles_HalfTurn();
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(VecNear(geometry.wheelFrame[i].v3Translation, pv3Wheels[i])) << "wheel " << i;
		EXPECT_EQ(geometry.wheelFrame[i].m33Rotation, (i % 2) ? m33R : VL::k_m33Identity) << "wheel " << i;
		EXPECT_NEAR(geometry.pfWheelRadius[i], 0.27f, 1e-6f);
	}
	EXPECT_TRUE(VecNear(geometry.v3TruckMount0, Vec3(0.0f, -0.32f, 1.75f)));
	EXPECT_TRUE(VecNear(geometry.v3TruckMount1, Vec3(0.0f, -0.32f, -1.75f)));
	// Truck 0, at the +z end, is turned and truck 1 is not. Rotations are compared exactly, with
	// no tolerance.
	EXPECT_EQ(geometry.truckFrame[0].m33Rotation, m33R);
	EXPECT_TRUE(VecNear(geometry.truckFrame[0].v3Translation, Vec3(0.0f, -0.52f, 1.75f)));
	EXPECT_EQ(geometry.truckFrame[1].m33Rotation, VL::k_m33Identity);
	EXPECT_TRUE(VecNear(geometry.truckFrame[1].v3Translation, Vec3(0.0f, -0.52f, -1.75f)));
	EXPECT_TRUE(VecNear(geometry.v3WearExtents, Vec3(1.05f, 0.245f, 4.1f)));
	// Each scale is a fixed share divided by a wear extent: 0.5 / 1.05 is about 0.476 across the
	// board and 0.25 / 4.1 about 0.061 along it.
	EXPECT_NEAR(geometry.pfWearScale[0], 0.5f / 1.05f, 1e-6f);
	EXPECT_NEAR(geometry.pfWearScale[1], 0.25f / 4.1f, 1e-6f);
	// The wheel bottoms stand 1.0 below the board's origin.
	EXPECT_NEAR(geometry.wheelFrame[0].v3Translation.y - geometry.pfWheelRadius[0], -1.0f, 1e-5f);
}

TEST_F(ShippedBoard, MergesDeckTrucksAndWheels)
{
	const int nDeck = deck.vertices.GetCount();
	const int nTrucks = trucks.vertices.GetCount();
	ASSERT_EQ(geometry.GetVertexCount(), nDeck + nTrucks + wheels.vertices.GetCount());
	EXPECT_LT(geometry.GetVertexCount(), k_nBoardMaxMergedVertices);
	// The deck's vertices come first in the merged list, so its two strips keep their indices
	// unchanged.
	EXPECT_EQ(geometry.deckStrip, deck.deckStrip);
	EXPECT_EQ(geometry.gripStrip, deck.gripStrip);
	ASSERT_EQ(geometry.trucksStrip1.size(), trucks.strip1.size());
	ASSERT_EQ(geometry.trucksStrip2.size(), trucks.strip2.size());
	ASSERT_EQ(geometry.wheelStrip.size(), wheels.strip.size());
	// Strip indices move up by the vertices merged ahead of them. With 100 deck and 50 truck
	// vertices, index 7 would become 107 in a truck strip and 157 in the wheel strip.
	for (size_t i = 0; i < trucks.strip1.size(); ++i)
		EXPECT_EQ(geometry.trucksStrip1[i], trucks.strip1[i] + nDeck);
	for (size_t i = 0; i < trucks.strip2.size(); ++i)
		EXPECT_EQ(geometry.trucksStrip2[i], trucks.strip2[i] + nDeck);
	for (size_t i = 0; i < wheels.strip.size(); ++i)
		EXPECT_EQ(geometry.wheelStrip[i], wheels.strip[i] + nDeck + nTrucks);
	// Positions scaled to game units, texture coordinates as they were.
	const int nWheel0 = nDeck + nTrucks;
	// Compares the y of the first wheel vertex; 0.4 is the scale from file units to game units.
	EXPECT_FLOAT_EQ(geometry.positions[3 * nWheel0 + 1], wheels.vertices.positions[1] * 0.4f);
	EXPECT_FLOAT_EQ(geometry.texCoords[2 * nWheel0], wheels.vertices.texCoords[0]);
	for (uint16_t n : geometry.wheelStrip)
		EXPECT_LT(n, geometry.GetVertexCount());
}

// Damaged files: each case changes the shipped bytes of one file and must fail that file's read.
struct DamageCase
{
	const char* szName;
	const char* szFile;
	// Changes the file's bytes.
	void (*pfnDamage)(std::string& bytes);
};

void PutS32(std::string& bytes, size_t nOffset, int32_t n)
{
	// Copies the four bytes in the machine's own order and does not grow the string, so nOffset +
	// 4 must lie within it.
	std::memcpy(bytes.data() + nOffset, &n, 4);
}

class DamagedMeshFile : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedMeshFile, FailsTheRead)
{
	const DamageCase& c = GetParam();
	BoardFolders folders;
	std::string bytes = BoardFolders::ReadRes(c.szFile);
	// Several of the changes write at fixed offsets, so the shipped bytes must have been found
	// first.
	ASSERT_FALSE(bytes.empty());
	c.pfnDamage(bytes);
	const std::string sPath = folders.DocumentPath(c.szFile);
	ASSERT_TRUE(TempFolders::WriteFile(sPath, bytes));
	// Starts as true so that the check below fails unless a read really reports the failure.
	bool bRead = true;
	// Picks the reader by file name. The last branch takes every other name as a wheels file, so a
	// new kind of file needs its own branch.
	if (std::string(c.szFile) == "deck.bin")
	{
		BoardDeckFile deck;
		bRead = BoardMeshFiles_ReadDeck(sPath.c_str(), deck);
	}
	else if (std::string(c.szFile) == "truck.bin")
	{
		BoardTrucksFile trucks;
		bRead = BoardMeshFiles_ReadTrucks(sPath.c_str(), trucks);
	}
	else
	{
		BoardWheelsFile wheels;
		bRead = BoardMeshFiles_ReadWheels(sPath.c_str(), wheels);
	}
	EXPECT_FALSE(bRead);
	// Loading by name takes the documents copy, so the whole board fails.
	BoardGeometry geometry;
	// The other two files have no documents copy and are sound, so the damaged one decides the
	// result. The load must not fall back to the shipped copy of it.
	EXPECT_FALSE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
}

// The cases cover the magic, versions on both sides of 1, files cut short down to a single missing
// byte, and counts or indices the data cannot back. A count such as 1 << 30 passes the signed
// 32-bit range once doubled to a byte size, and -2 read as unsigned is 4294967294. Case names
// become part of the test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedMeshFile,
	::testing::Values(
		DamageCase{"WrongTrucksMagic", "truck.bin", [](std::string& b) { b[3] = 'X'; }},
		DamageCase{"WheelsVersion2", "wheel.bin", [](std::string& b) { PutS32(b, 4, 2); }},
		DamageCase{"DeckVersion0", "deck.bin", [](std::string& b) { PutS32(b, 4, 0); }},
		DamageCase{"EmptyDeck", "deck.bin", [](std::string& b) { b.clear(); }},
		DamageCase{"DeckCutInItsHeader", "deck.bin", [](std::string& b) { b.resize(30); }},
		DamageCase{"DeckCutInItsVertices", "deck.bin", [](std::string& b) { b.resize(b.size() - 1); }},
		DamageCase{"HugeDeckStripCount", "deck.bin", [](std::string& b) { PutS32(b, 60, 0x7FFFFFFF); }},
		DamageCase{"NegativeDeckStripCount", "deck.bin", [](std::string& b) { PutS32(b, 60, -2); }},
		DamageCase{"DeckIndexBeyondItsVertices", "deck.bin", [](std::string& b) { b[64] = '\xFF'; b[65] = '\xFF'; }},
		DamageCase{"HugeTrucksStripCount", "truck.bin", [](std::string& b) { PutS32(b, 48, 1 << 30); }},
		DamageCase{"WheelsCutInTheirStrip", "wheel.bin", [](std::string& b) { b.resize(50); }}),
	[](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.szName); });

TEST(BoardMeshFiles, MissingFilesFailTheLoad)
{
	BoardFolders folders;
	BoardGeometry geometry;
	// Shows that the three names load together, so each failure below comes from the one name that
	// was changed.
	EXPECT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
	EXPECT_FALSE(BoardMeshFiles_Load("nothing_deck.bin", "truck.bin", "wheel.bin", geometry));
	EXPECT_FALSE(BoardMeshFiles_Load("deck.bin", "nothing_trucks.bin", "wheel.bin", geometry));
	EXPECT_FALSE(BoardMeshFiles_Load("deck.bin", "truck.bin", "nothing_wheels.bin", geometry));
}

TEST(BoardMeshFiles, DocumentsCopyReplacesOnlyItsOwnFile)
{
	BoardFolders folders;
	// A documents deck whose mounts sit further apart moves the wheels; trucks and wheels stay.
	BoardDeckFile deck;
	ASSERT_TRUE(BoardMeshFiles_ReadDeck(BoardFolders::ResPath("deck.bin").c_str(), deck));
	// Mount 0 is at the +z end and mount 1 at the -z end, so both move outwards by one file unit.
	deck.v3Mount0.z += 1.0f;
	deck.v3Mount1.z -= 1.0f;
	ASSERT_TRUE(BoardMeshFiles_WriteDeck(folders.DocumentPath("deck.bin").c_str(), deck));
	BoardGeometry geometry;
	ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
	// One file unit is 0.4 game units, which takes the half length from 1.85 to 2.25.
	EXPECT_NEAR(geometry.deckBounds.v3HalfExtent.z, 1.85f + 0.4f, 1e-5f);
	EXPECT_NEAR(geometry.pfWheelRadius[0], 0.27f, 1e-6f);
}

TEST(BoardMeshFiles, MergedVerticesMustFitSixteenBitIndices)
{
	BoardDeckFile deck;
	BoardTrucksFile trucks;
	BoardWheelsFile wheels;
	// Gives a mesh n vertices at the origin, with three position and two texture floats for each;
	// their number is what matters here.
	auto give = [](BoardMeshVertices& vertices, int n) {
		vertices.positions.assign(static_cast<size_t>(n) * 3, 0.0f);
		vertices.texCoords.assign(static_cast<size_t>(n) * 2, 0.0f);
	};
	// The wear scales divide by the board's extents, so the deck is given a size.
	deck.bounds.v3HalfExtent = Vec3(1.0f, 1.0f, 1.0f);
	give(deck.vertices, 65000);
	give(trucks.vertices, 500);
	// 65000 + 500 + 35 makes 65535 vertices, the largest total accepted, with 65534 as the highest
	// index. One more wheel vertex makes 65536 and is refused.
	give(wheels.vertices, 35);
	BoardGeometry geometry;
	EXPECT_TRUE(BoardMeshFiles_MakeGeometry(deck, trucks, wheels, geometry));
	give(wheels.vertices, 36);
	EXPECT_FALSE(BoardMeshFiles_MakeGeometry(deck, trucks, wheels, geometry));
}

TEST(BoardMeshFiles, TestBoardHasItsOwnOutline)
{
	BoardDeckFile shipped;
	BoardDeckFile test;
	ASSERT_TRUE(BoardMeshFiles_ReadDeck(BoardFolders::ResPath("deck.bin").c_str(), shipped));
	ASSERT_TRUE(BoardMeshFiles_ReadDeck(BoardFolders::TestBoardPath("testboard_deck.bin").c_str(), test));
	// With equal counts, the difference found below lies in the positions themselves and not in
	// the length of the lists.
	EXPECT_EQ(shipped.vertices.GetCount(), test.vertices.GetCount());
	EXPECT_NE(shipped.vertices.positions, test.vertices.positions);
}

}
