/*
 * Compares the compiled trick and grind tables, and the lookups built on them, with a text file in
 * the source tree. The file is parsed once into ExpectedTables, and the fixture checks its size
 * before each table test. Descriptors are then tested in both directions, from rotation to id and
 * from id to descriptor. Scores depend on the global g_slsScoring, so the fixtures restore it
 * after each test. The last two tables check the street-league arithmetic against numbers written
 * here.
 */
#include "board/TrickState.h"
#include "board/TrickTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The tables as written out in tests/board/TrickTables.txt.
struct ExpectedTables
{
	struct Cell
	{
		uint32_t nFamily;
		int32_t nFlips, nSpin, nBody, nTrick;
	};
	std::vector<Cell> cells;                     // desc and flipsonly lines
	// Must be listed in ascending order, because it is compared with ids gathered by an upward
	// scan.
	std::vector<int32_t> noDescriptor;
	std::set<int32_t> listedTwice;
	std::vector<int32_t> grindNames, grindFamilies, grindScores, slsGrindScores;
	std::map<int32_t, int32_t> swap;
	// Filled with -1 so that an id the text file leaves out is not mistaken for one with a score
	// of 0.
	std::vector<int32_t> trickScores = std::vector<int32_t>(k_nNumTricks, -1);
};

std::vector<int32_t> ReadInts(std::istringstream& line)
{
	std::vector<int32_t> values;
	// Reading stops at the end of the line or at the first token that is not a number; whatever
	// follows is dropped.
	for (int32_t n = 0; line >> n;)
		values.push_back(n);
	return values;
}

const ExpectedTables& Expected()
{
	// A function-local static, so the file is read on first use and the same tables are shared by
	// later calls.
	static const ExpectedTables tables = [] {
		ExpectedTables t;
		// If the file cannot be opened the loop does not run and the tables stay empty, which the
		// size checks in SetUp report.
		std::ifstream file(ZEMBRA_SOURCE_DIR "/tests/board/TrickTables.txt");
		std::string sLine;
		while (std::getline(file, sLine))
		{
			std::istringstream line(sLine);
			std::string sKey;
			if (!(line >> sKey) || sKey[0] == '#')
				continue;
			std::vector<int32_t> v = ReadInts(line);
			// A desc line holds family, flips, spin, body and trick, while flipsonly puts the
			// trick first and then the flips. A line with the wrong number of values is ignored
			// and shows up as a short cell count. Swap values are pairs stored both ways. A
			// trickscores line gives a first id and then consecutive scores: "100 5 7" would set
			// id 100 to 5 and id 101 to 7. Lines of "twice" add up, whereas a repeated nodesc or
			// grind line replaces the earlier one.
			if (sKey == "desc" && v.size() == 5)
				t.cells.push_back({static_cast<uint32_t>(v[0]), v[1], v[2], v[3], v[4]});
			else if (sKey == "flipsonly" && v.size() == 2)
				t.cells.push_back({5u, v[1], 0, 0, v[0]});
			else if (sKey == "nodesc")
				t.noDescriptor = v;
			else if (sKey == "twice")
				t.listedTwice.insert(v.begin(), v.end());
			else if (sKey == "grindnames")
				t.grindNames = v;
			else if (sKey == "grindfamilies")
				t.grindFamilies = v;
			else if (sKey == "grindscores")
				t.grindScores = v;
			else if (sKey == "slsgrindscores")
				t.slsGrindScores = v;
			else if (sKey == "swap")
				for (size_t i = 0; i + 1 < v.size(); i += 2)
					t.swap[v[i]] = v[i + 1], t.swap[v[i + 1]] = v[i];
			else if (sKey == "trickscores" && !v.empty())
				for (size_t i = 1; i < v.size() && v[0] + i - 1 < t.trickScores.size(); ++i)
					t.trickScores[v[0] + i - 1] = v[i];
		}
		return t;
	}();
	return tables;
}

class TrickTables : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// 352 descriptor cells and 8 ids without one make up the 360 tricks.
		ASSERT_EQ(Expected().cells.size(), 352u);
		ASSERT_EQ(Expected().noDescriptor.size(), 8u);
		ASSERT_EQ(Expected().grindNames.size(), 27u);
	}
	// Without this, street-league mode could leak into tests that expect the normal scores.
	void TearDown() override { g_slsScoring = StreetLeagueScoring(); }
};

TEST_F(TrickTables, HoldsEveryDescriptorOnceButTheThirtyFourListedTwice)
{
	int32_t nCount = 0;
	std::map<int32_t, std::vector<const TrickDesc*>> byTrick;
	// An entry with nFlags 0 ends the array, so a real descriptor must have a nonzero family.
	for (const TrickDesc* pDesc = g_pTrickDescArray; pDesc->nFlags != 0; ++pDesc, ++nCount)
		byTrick[pDesc->nTrick].push_back(pDesc);
	// 352 distinct descriptors plus 34 second listings make 386.
	EXPECT_EQ(nCount, 386);
	EXPECT_EQ(g_pTrickDescArray[386].nFlags, 0u);

	ASSERT_EQ(Expected().listedTwice.size(), 34u);
	for (const auto& [nTrick, entries] : byTrick)
	{
		const size_t nExpected = Expected().listedTwice.count(nTrick) ? 2u : 1u;
		ASSERT_EQ(entries.size(), nExpected) << "trick " << nTrick;
		// Both listings must agree in every field, so it does not matter which one a search meets
		// first.
		for (const TrickDesc* pDesc : entries)
		{
			EXPECT_EQ(pDesc->nFlags, entries[0]->nFlags);
			EXPECT_EQ(pDesc->nFlips, entries[0]->nFlips);
			EXPECT_EQ(pDesc->nSpin, entries[0]->nSpin);
			EXPECT_EQ(pDesc->nBody, entries[0]->nBody);
		}
	}
}

TEST_F(TrickTables, EveryCellIsFoundByItsRotation)
{
	for (const ExpectedTables::Cell& cell : Expected().cells)
	{
		EXPECT_EQ(Trick_FindByRotation(cell.nFamily, cell.nFlips, cell.nSpin, cell.nBody), cell.nTrick)
			<< "family " << cell.nFamily << " flips " << cell.nFlips << " spin " << cell.nSpin << " body "
			<< cell.nBody;
		const TrickDesc* pDesc = Trick_FindDesc(cell.nTrick);
		ASSERT_NE(pDesc, nullptr) << cell.nTrick;
		EXPECT_EQ(pDesc->nFlags, cell.nFamily);
		EXPECT_EQ(pDesc->nFlips, cell.nFlips);
	}
	EXPECT_EQ(Trick_FindByRotation(k_nTrickFamilyPlain, 0, 2, 1), 128);
	EXPECT_EQ(Trick_FindByRotation(k_nTrickFamilyPlain, 0, 2, 2), 14);
	// The impossibles are not plain one- and two-flip tricks.
	EXPECT_EQ(Trick_FindByRotation(k_nTrickFamilyPlain, 1, 0, 0), 0);
	// A rotation without a trick gives -1, because 0 is a valid id.
	EXPECT_EQ(Trick_FindByRotation(k_nTrickFamilyVertical, 0, 1, 1), -1);
}

TEST_F(TrickTables, OnlyTheMarkersAndHeldTricksHaveNoDescriptor)
{
	std::vector<int32_t> without;
	// The scan goes two ids past each end, so out-of-range ids must also come back as null.
	for (int32_t nTrick = -2; nTrick < k_nNumTricks + 2; ++nTrick)
		if (!Trick_FindDesc(nTrick))
			without.push_back(nTrick);
	std::vector<int32_t> expected = {-2, -1};
	expected.insert(expected.end(), Expected().noDescriptor.begin(), Expected().noDescriptor.end());
	expected.insert(expected.end(), {360, 361});
	EXPECT_EQ(without, expected);
	EXPECT_EQ(Trick_FindDesc(18)->nFlags, 5u);
	EXPECT_EQ(Trick_FindDesc(52)->nFlags, 5u);
}

TEST_F(TrickTables, NamesFamiliesAndTheTruckSwap)
{
	for (int32_t nTrick = 0; nTrick < k_nNumTricks; ++nTrick)
	{
		// The two name ranges adjoin without overlapping: 536 to 895, then 896 to 1255.
		EXPECT_EQ(Trick_GetNameId(nTrick, false), 536 + nTrick);
		EXPECT_EQ(Trick_GetNameId(nTrick, true), 896 + nTrick);
	}
	EXPECT_EQ(Trick_GetNameId(360, false), 0);
	EXPECT_EQ(Trick_GetNameId(-1, true), 0);
	for (int32_t nKind = 0; nKind < k_nNumGrinds; ++nKind)
	{
		EXPECT_EQ(Grind_GetNameId(nKind), Expected().grindNames[nKind]) << nKind;
		EXPECT_EQ(Grind_GetFamily(nKind), Expected().grindFamilies[nKind]) << nKind;
		const auto it = Expected().swap.find(nKind);
		// A kind missing from the swap list must map to itself, as 13 does.
		EXPECT_EQ(Grind_GetSwappedKind(nKind), it == Expected().swap.end() ? nKind : it->second) << nKind;
	}
	EXPECT_EQ(Grind_GetNameId(3), Grind_GetNameId(4));
	EXPECT_EQ(Grind_GetSwappedKind(13), 13);
	EXPECT_EQ(Grind_GetNameId(27), 0);
	EXPECT_EQ(Grind_GetFamily(-1), 0);
}

TEST_F(TrickTables, ScoreTables)
{
	for (int32_t nTrick = 0; nTrick < k_nNumTricks; ++nTrick)
	{
		// The raw table and Trick_GetScore agree only while street-league scoring is off, which is
		// the state the fixture leaves behind.
		EXPECT_EQ(g_pnTrickScores[nTrick], Expected().trickScores[nTrick]) << nTrick;
		EXPECT_EQ(Trick_GetScore(nTrick), Expected().trickScores[nTrick]) << nTrick;
	}
	EXPECT_EQ(Trick_GetScore(360), 0);
	for (int32_t nKind = 0; nKind < k_nNumGrinds; ++nKind)
	{
		EXPECT_EQ(Grind_GetTableScore(nKind, false), Expected().grindScores[nKind]) << nKind;
		EXPECT_EQ(Grind_GetTableScore(nKind, true), Expected().slsGrindScores[nKind]) << nKind;
	}
	EXPECT_EQ(Grind_GetTableScore(3, false), 50);
	EXPECT_EQ(Grind_GetTableScore(3, true), 100);
}

struct GrindUnitCase
{
	int32_t nKind;
	bool bStreetLeague;
	int32_t nUnit;
};

class GrindUnit : public ::testing::TestWithParam<GrindUnitCase>
{
	void TearDown() override { g_slsScoring = StreetLeagueScoring(); }
};

TEST_P(GrindUnit, IsAnEighthNormallyAndTwiceInStreetLeague)
{
	// Grind_GetUnit takes the mode from this global, unlike Grind_GetTableScore, which gets it as
	// an argument.
	g_slsScoring.bEnabled = GetParam().bStreetLeague;
	EXPECT_EQ(Grind_GetUnit(GetParam().nKind), GetParam().nUnit);
}

// The division drops the remainder: 350 / 8 is 43.75 and gives 43. In street league kind 3 has a
// table score of 100, doubled to 200. Kind 27 is past the last grind and gives 0.
INSTANTIATE_TEST_SUITE_P(Kinds, GrindUnit, ::testing::Values(
	GrindUnitCase{1, false, 12},    // 100 / 8
	GrindUnitCase{5, false, 43},    // 350 / 8
	GrindUnitCase{3, false, 6},
	GrindUnitCase{3, true, 200},
	GrindUnitCase{0, false, 0},
	GrindUnitCase{0, true, 0},
	GrindUnitCase{27, false, 0}));

struct StreetLeagueCase
{
	int32_t nTrick;
	int32_t nScore;
};

class StreetLeagueScore : public ::testing::TestWithParam<StreetLeagueCase>
{
	void TearDown() override { g_slsScoring = StreetLeagueScoring(); }
};

TEST_P(StreetLeagueScore, ComesFromTheRotation)
{
	g_slsScoring.bEnabled = 1;
	EXPECT_EQ(Trick_GetScore(GetParam().nTrick), GetParam().nScore);
}

// The rotation scores fit 100 per flip, 150 per half turn of the board, 50 per half turn of the
// body and a flat 10, with 50 more for the vertical family. Id 12 is 150 + 50 + 10 = 210, and id
// 94 is 100 + 150 + 10 + 50 = 310. Flips alone earn 250 each instead, so 52 gives 500. Ids such as
// 16 and 43 have fixed scores outside this sum.
INSTANTIATE_TEST_SUITE_P(Tricks, StreetLeagueScore, ::testing::Values(
	StreetLeagueCase{0, 110},       // one flip
	StreetLeagueCase{94, 310},      // vertical family: flip, half turn, 50 more
	StreetLeagueCase{18, 250},      // flips alone
	StreetLeagueCase{52, 500},
	StreetLeagueCase{12, 210},      // half turn with the body
	StreetLeagueCase{357, 4 * 100 + 3 * 150 + 2 * 50 + 10 + 50},
	StreetLeagueCase{16, 5}, StreetLeagueCase{17, 25}, StreetLeagueCase{43, 50}, StreetLeagueCase{93, 100},
	StreetLeagueCase{126, 500}, StreetLeagueCase{127, 600},
	StreetLeagueCase{358, 0}, StreetLeagueCase{359, 0}, StreetLeagueCase{360, 0}, StreetLeagueCase{-1, 0}));
}   // namespace
