#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Demonstration.h"
#include "DemonstrationPlayTest.h"
#include "DemonstrationRules.h"
#include "ParkGeometry.h"
#include "ParkScene.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "media/FilePaths.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

// The committed demonstration runs of the parks' missions: each one park 0's list names, and each
// one of a downloadable park that has been recorded, exists, decodes, starts on the park, fits the
// recording, is still what its description makes of the game today, and shows what its mission
// asks for: the mission type's demand and the mission's own rule (its grind kind, its gap, its
// trick and count). A change to the physics or the board control that breaks a demonstration fails
// here; it lands with the demonstrations re-recorded.

namespace
{

// The parks whose demonstrations are recorded: park 0 and the downloadable parks made so far.
constexpr int k_aRecordedParks[] = {0, 1, 2, 3, 4, 5, 11, 15, 18, 20, 22, 24};

std::string Folder(int nPark)
{
	return std::string(ZEMBRA_SOURCE_DIR) + "/content/missions/" + Demonstration_Folder(nPark) + "/";
}

// A park's collision, built once from its scene as its park file is built.
const ParkGeometry& Park(int nPark)
{
	static std::map<int, std::unique_ptr<ParkGeometry>> s_parks;
	std::unique_ptr<ParkGeometry>& pGeometry = s_parks[nPark];
	if (!pGeometry)
	{
		ParkScene scene;
		std::string sError;
		pGeometry = std::make_unique<ParkGeometry>();
		if (ParkScene_Load(TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/" +
								Demonstration_Folder(nPark) + ".json"),
				scene, sError))
			pGeometry->Initialise(ParkScene_Build(scene), false);
	}
	return *pGeometry;
}

// Demonstrations that do not show what their mission asks for yet, each asserted to still fail its
// rule so that one re-recorded to show its mission has to leave this list.
const std::set<std::pair<int, std::string>>& NotShowingYet()
{
	static const std::set<std::pair<int, std::string>> s_files = {
	};
	return s_files;
}

struct DemonstratedMission
{
	int nPark;
	int nIndex;
	std::string sStem;
};

void PrintTo(const DemonstratedMission& mission, std::ostream* pOut)
{
	*pOut << "park " << mission.nPark << " mission " << mission.nIndex << " (" << mission.sStem << ")";
}

// Every demonstrated mission of park 0; of a downloadable park, those whose description exists.
std::vector<DemonstratedMission> DemonstratedMissions()
{
	std::vector<DemonstratedMission> missions;
	for (int nPark : k_aRecordedParks)
	{
		const WorldInfo& park = g_pWorldInfo[nPark];
		for (int i = 0; i < park.nNumMissions; ++i)
		{
			const char* szFile = park.pMissionList[i].szDemoFile;
			if (szFile == nullptr)
				continue;
			std::string sStem = szFile;
			sStem.erase(sStem.rfind(".bin"));
			if (nPark == 0 || std::filesystem::exists(Folder(nPark) + sStem + ".touch"))
				missions.push_back({nPark, i, sStem});
		}
	}
	return missions;
}

class Demonstrations : public DemonstrationPlayTest, public ::testing::WithParamInterface<DemonstratedMission>
{
protected:
	// The file as the build copied it into the bundle, read as the game reads a mission's
	// demonstration (its block kept in *pBlockBytes) and decoded into the recording ring.
	bool Decode(const std::string& sName, ReplayCompressedHeader& header, std::vector<uint8_t>* pBlockBytes)
	{
		std::filesystem::create_directories(temp.sDocuments);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		DemonstrationFileContent content;
		const DemonstrationReadResult eRead = DemonstrationFile_Read(sName.c_str(), content);
		std::unique_ptr<uint8_t[]> pBlock(content.pBlock);
		if (eRead != eDemonstrationRead_Ok || content.bFromSupport)
			return false;
		header = *reinterpret_cast<ReplayCompressedHeader*>(pBlock.get());
		pBlockBytes->assign(pBlock.get(), pBlock.get() + content.nBytes);
		return Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(pBlock.get()), content.nBytes) == 1;
	}

	TempFolders temp;
};

}   // namespace

TEST_P(Demonstrations, IsThereDecodesStillReachesItsEndAndShowsItsMission)
{
	const DemonstratedMission& demo = GetParam();
	const MissionInfo& mission = g_pWorldInfo[demo.nPark].pMissionList[demo.nIndex];
	const std::string sRecording = Folder(demo.nPark) + demo.sStem + ".bin";
	const std::string sDescription = Folder(demo.nPark) + demo.sStem + ".touch";
	ASSERT_TRUE(std::filesystem::exists(sRecording)) << sRecording;
	ASSERT_TRUE(std::filesystem::exists(sDescription)) << sDescription;

	// The description played on the game today: its recording, its events and the gaps it landed.
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sDescription, &description, &sError)) << sError;
	EXPECT_EQ(description.nPark, demo.nPark) << "a description is played in the park of its folder";
	DemonstrationRun run;
	ASSERT_TRUE(Demonstration_Play(description, &run, &sError)) << sError;

	ReplayCompressedHeader header = {};
	std::vector<uint8_t> fileBlock;
	ASSERT_TRUE(Decode(demo.sStem + ".bin", header, &fileBlock)) << "the file decodes";
	EXPECT_LE(g_buffer.nFrames, k_nDemonstrationMostFrames);
	ASSERT_GT(g_buffer.nFrames, 0);

	const VL::Vec3 v3Start(header.afStartPosition[0], header.afStartPosition[1], header.afStartPosition[2]);
	const ParkGeometry::Hit hit =
		Park(demo.nPark).TestSegment(v3Start + VL::Vec3(0.0f, 5.0f, 0.0f), v3Start - VL::Vec3(0.0f, 5.0f, 0.0f));
	EXPECT_TRUE(hit.bHit) << "the run starts on the park";
	// Nothing of the park just over the board: a start under a bank or a deck rides the ground inside
	// the park's shapes, hidden, and slowed by their sides. (A bench or a table top higher up leaves
	// the board room.)
	constexpr float k_fClearance = 3.0f;
	const ParkGeometry::Hit above = Park(demo.nPark).TestSegment(
		v3Start + VL::Vec3(0.0f, k_fClearance, 0.0f), v3Start + VL::Vec3(0.0f, 0.2f, 0.0f));
	EXPECT_FALSE(above.bHit) << "the run starts under the park's surface at y " << above.v3Position.y;

	const int nLast = (g_buffer.nWriteIndex + k_nReplayFrames - 1) % k_nReplayFrames;
	const VL::Vec3 v3FileEnd = ReplayPose_Get(g_buffer.pFrames[nLast]).v3Translation;
	const std::vector<DemonstrationEvent> fileEvents = Demonstration_Events(g_buffer);
	EXPECT_EQ(run.events, fileEvents) << "the same tricks and grinds in the same order";
	EXPECT_LE((run.v3End - v3FileEnd).Length(), 0.5f) << "the board ends where the recording ends";
	// One simulation in every build: the same touches make the same run, bit for bit, whatever the
	// optimiser or the allocator did; a physics change lands with its demonstrations re-recorded.
	ASSERT_EQ(run.block.size(), fileBlock.size()) << "the recording has the file's length";
	const auto mismatch = std::mismatch(run.block.begin(), run.block.end(), fileBlock.begin());
	EXPECT_TRUE(mismatch.first == run.block.end())
		<< "the recording differs from the file first at block byte " << (mismatch.first - run.block.begin())
		<< "; re-record it with demorec when the change is meant";

	// The file is the run, so the gaps the run landed are the file's.
	std::string sReason;
	const bool bShows = Demonstration_ShowsMission(demo.nPark, mission, run, &sReason);
	if (NotShowingYet().count({demo.nPark, demo.sStem + ".bin"}) != 0)
		EXPECT_FALSE(bShows) << "it shows its mission now: take it off the list of those that do not";
	else
		EXPECT_TRUE(bShows) << sReason;
}

INSTANTIATE_TEST_SUITE_P(Parks, Demonstrations, ::testing::ValuesIn(DemonstratedMissions()),
	[](const ::testing::TestParamInfo<DemonstratedMission>& info) {
		return "park" + std::to_string(info.param.nPark) + "_" + info.param.sStem;
	});

namespace
{

std::string Narrow(const wchar_t* sz)
{
	std::string s;
	for (; sz && *sz; ++sz)
		s += char(*sz);
	return s;
}

}   // namespace

// The table knows every demonstrated mission of the recorded parks by its file and its name, and
// nothing else: a mission added or renamed in the park table needs its rule.
TEST(DemonstrationRules, CoverEveryDemonstratedMissionOfTheRecordedParks)
{
	size_t nDemonstrated = 0;
	for (int nPark : k_aRecordedParks)
	{
		const WorldInfo& park = g_pWorldInfo[nPark];
		for (int i = 0; i < park.nNumMissions; ++i)
		{
			const MissionInfo& mission = park.pMissionList[i];
			if (mission.szDemoFile == nullptr)
				continue;
			++nDemonstrated;
			const DemonstrationRule* pRule = DemonstrationRules_Find(nPark, mission.szDemoFile);
			ASSERT_NE(pRule, nullptr) << "park " << nPark << " " << mission.szDemoFile;
			EXPECT_EQ(pRule->sMission, Narrow(mission.name.GetChars())) << mission.szDemoFile;
			if (mission.eType != eMissionPush && mission.eType != eMissionSteer)
			{
				EXPECT_FALSE(pRule->needs.empty()) << mission.szDemoFile << ": a mission that asks for something";
			}
		}
	}
	EXPECT_EQ(DemonstrationRules_All().size(), nDemonstrated);
	// 75 in park 0, the 16 of each of parks 1 to 5 and 11, then Mondo Ramp's 3, The Alley's 11
	// and the 8 of each of Love Park, Havasu and Quillan.
	EXPECT_EQ(nDemonstrated, 75u + 6 * 16u + 3u + 11u + 3 * 8u);
}

struct RuleCase
{
	const char* szName;
	int nPark;
	const char* szFile;
	std::vector<DemonstrationEvent> events;
	std::vector<int> gaps;
	bool bHolds;
	std::vector<std::vector<std::string>> eventVolumes = {};
};

void PrintTo(const RuleCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class DemonstrationRuleCases : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(DemonstrationRuleCases, HoldOnlyForARunThatShowsTheMission)
{
	const RuleCase& c = GetParam();
	const DemonstrationRule* pRule = DemonstrationRules_Find(c.nPark, c.szFile);
	ASSERT_NE(pRule, nullptr);
	std::vector<std::string> gapNames;
	for (const GapInfo* pGap = g_pWorldInfo[c.nPark].pGapList; pGap->nId >= 0; ++pGap)
		gapNames.push_back(pGap->szName);
	std::string sReason;
	EXPECT_EQ(DemonstrationRule_Holds(*pRule, c.events, c.eventVolumes, c.gaps, gapNames, &sReason), c.bHolds) << sReason;
	EXPECT_EQ(sReason.empty(), c.bHolds) << "a failed rule says why";
}

constexpr uint8_t k_nTrick = k_nReplayEventTrick;
constexpr uint8_t k_nGrind = k_nReplayEventGrind;
constexpr uint8_t k_nLanded = k_nReplayComboLanded;
constexpr uint8_t k_nLost = k_nReplayComboLost;

// Gap indices of park 0's list: 0 "Over the Dip", 8 "Into Bowl 3", 11 "Out of Bowl", 14 "Big Bowl Gap";
// of park 1's: 0 "Up the high stairs", 4 "Jump to spine"; of park 2's: 9 "Over the bush", 27 "Long Jump";
// of park 4's: 9 "Ramp to Rail A", 12 "Ramp to Ledge", 14 "Bowl Hop A", 17 "To Stair Rail";
// of park 18's: 3 "Over the Barrels A", 5 "Ledge to Ledge A"; of park 20's: 6 "Tile Over Bin", 9 "Into The Fountain".
INSTANTIATE_TEST_SUITE_P(Table, DemonstrationRuleCases,
	::testing::Values(
		// The grind missions' old recordings: two pushes and an ollie or a kickflip.
		RuleCase{"BoardSlideOfAnOllie", 0, "mbs.bin", {{k_nTrick, 16}}, {}, false},
		RuleCase{"BoardSlideOfA5050", 0, "mbs.bin", {{k_nGrind, 1}}, {}, false},
		RuleCase{"BoardSlide", 0, "mbs.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true},
		RuleCase{"BoardSlideOfTheOtherVariant", 0, "mbs2.bin", {{k_nGrind, 4}, {k_nLanded, 0}}, {}, true},
		RuleCase{"FiftyFiftyOfAKickflip", 0, "mffg.bin", {{k_nTrick, 0}}, {}, false},
		RuleCase{"FiftyFifty", 0, "mffg.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {}, true},
		RuleCase{"SmithOfAFeeble", 0, "ms.bin", {{k_nGrind, 9}}, {}, false},
		RuleCase{"Feeble", 0, "mf.bin", {{k_nGrind, 9}, {k_nLanded, 0}}, {}, true},
		RuleCase{"GapWithoutAGap", 0, "mg.bin", {{k_nTrick, 16}}, {}, false},
		RuleCase{"Gap", 0, "mg.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {0}, true},
		RuleCase{"TripleJumpOfTwoGaps", 0, "mtj.bin", {}, {0, 0}, false},
		RuleCase{"TripleJump", 0, "mtj.bin", {}, {0, 2, 0}, true},
		RuleCase{"DoubleBoardSlideOfOne", 0, "mdbs.bin", {{k_nGrind, 3}}, {}, false},
		RuleCase{"HeelflipTo5050WithoutTheFlip", 0, "mht55.bin", {{k_nGrind, 1}}, {}, false},
		RuleCase{"HeelflipTo5050", 0, "mht55.bin", {{k_nTrick, 4}, {k_nGrind, 1}, {k_nLanded, 0}}, {}, true},
		RuleCase{"HardFlipOfAVarialFlip", 0, "mhf.bin", {{k_nTrick, 31}}, {}, false},
		RuleCase{"HardFlipMirrored", 0, "mhf.bin", {{k_nTrick, 25}, {k_nLanded, 0}}, {}, true},
		RuleCase{"FiveVarialKickflipsOfFour", 0, "m5vkf.bin",
			{{k_nTrick, 31}, {k_nTrick, 37}, {k_nTrick, 31}, {k_nTrick, 31}}, {}, false},
		RuleCase{"BowlRail", 0, "mbr.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {}, true, {{"F_BowlRail"}, {}}},
		RuleCase{"BowlRailOnTheLowRail", 0, "mbr.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {}, false, {{"G_Rail1_A"}, {}}},
		RuleCase{"LipGrind", 0, "mlg.bin", {{k_nGrind, 10}, {k_nLanded, 0}}, {}, true, {{"F_Ledge"}, {}}},
		RuleCase{"LipGrindOnTheBowlRail", 0, "mlg.bin", {{k_nGrind, 10}, {k_nLanded, 0}}, {}, false, {{"F_BowlRail"}, {}}},
		RuleCase{"UpTheStairs", 0, "muts.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, true, {{"F_Stairs"}, {}}},
		RuleCase{"UpTheStairsOverTheDip", 0, "muts.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false, {{"1_A", "1_B"}, {}}},
		RuleCase{"JumpTheRail", 0, "mjtr.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, true, {{"F_OverLowRail"}, {}}},
		RuleCase{"JumpTheRailUpTheStairs", 0, "mjtr.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false, {{"F_Stairs"}, {}}},
		RuleCase{"ShoveTheRail", 0, "mstr.bin", {{k_nTrick, 8}, {k_nLanded, 0}}, {}, true, {{"F_OverLowRail"}, {}}},
		RuleCase{"ShoveTheRailOverTheDip", 0, "mstr.bin", {{k_nTrick, 8}, {k_nLanded, 0}}, {}, false, {{"1_A", "1_B"}, {}}},
		RuleCase{"GrindUpTheStairs", 0, "mguts.bin", {{k_nGrind, 13}, {k_nLanded, 0}}, {}, true, {{"F_StairRail"}, {}}},
		RuleCase{"GrindUpTheStairsOnTheBowlRail", 0, "mguts.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {}, false, {{"F_BowlRail"}, {}}},
		RuleCase{"BigBowlJump", 0, "mbbj.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {14}, true,
			{{"B2_In"}, {"B2_In"}, {}}},
		RuleCase{"BigBowlJumpOverTheDip", 0, "mbbj.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {0}, false,
			{{"1_B"}, {}}},
		RuleCase{"HeelflipTheCorner", 0, "mhtc.bin", {{k_nTrick, 4}, {k_nLanded, 0}}, {8}, true,
			{{"F_Corner", "B3_In"}, {}}},
		RuleCase{"HeelflipOnTheFlat", 0, "mhtc.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false},
		RuleCase{"HeelflipIntoTheBigBowl", 0, "mhtc.bin", {{k_nTrick, 4}, {k_nLanded, 0}}, {}, false,
			{{"B1_E", "B1_In"}, {}}},
		RuleCase{"OllieTheDeepEnd", 0, "motde.bin",
			{{k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}}, {11}, true,
			{{"B1_In"}, {}, {"B1_In", "F_DeepEnd", "B1_Deck"}, {}}},
		RuleCase{"OllieOnTheFlat", 0, "motde.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false},
		RuleCase{"OllieOutOfTheBowlAwayFromItsDeepEnd", 0, "motde.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {11}, false,
			{{"B1_In", "B1_Deck"}, {}}},
		RuleCase{"OllieUpTheDeepEndAndBackIn", 0, "motde.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false,
			{{"F_DeepEnd"}, {}}},
		RuleCase{"BigDropIn", 0, "mbdi.bin", {{k_nGrind, 10}, {k_nLanded, 0}}, {}, true,
			{{"B1_E", "F_BigDrop", "B1_In"}, {}}},
		RuleCase{"BigDropInOnTheBowlRail", 0, "mbdi.bin", {{k_nTrick, 16}, {k_nGrind, 1}, {k_nLanded, 0}}, {}, false,
			{{"F_BowlRail"}, {"F_BowlRail"}, {}}},
		RuleCase{"BigDropInIntoTheSmallBowl", 0, "mbdi.bin", {{k_nGrind, 10}, {k_nLanded, 0}}, {}, false,
			{{"B3_Deck", "B3_In"}, {}}},
		RuleCase{"NoseSlideTheLip", 0, "mnstl.bin", {{k_nTrick, 16}, {k_nGrind, 6}, {k_nLanded, 0}}, {}, true,
			{{"F_Corner", "F_Lip", "B3_In"}, {"B3_In", "F_Lip"}, {}}},
		RuleCase{"NoseSlideOnTheHighRail", 0, "mnstl.bin", {{k_nTrick, 16}, {k_nGrind, 6}, {k_nLanded, 0}}, {}, false,
			{{"G_Rail2_A"}, {"G_Rail2_A"}, {}}},
		RuleCase{"TailSlideOnTheLip", 0, "mnstl.bin", {{k_nGrind, 5}, {k_nLanded, 0}}, {}, false,
			{{"F_Lip"}, {}}},
		RuleCase{"TailSlideTheLip", 0, "mtstl.bin", {{k_nTrick, 8}, {k_nGrind, 5}, {k_nLanded, 0}}, {}, true,
			{{"F_Corner", "F_Lip", "B3_In"}, {"B3_In", "F_Lip"}, {}}},
		RuleCase{"TailSlideOnTheHighRail", 0, "mtstl.bin", {{k_nTrick, 16}, {k_nGrind, 5}, {k_nLanded, 0}}, {}, false,
			{{"G_Rail2_A"}, {"G_Rail2_A"}, {}}},
		RuleCase{"NoseSlideOnTheLipForTheTail", 0, "mtstl.bin", {{k_nGrind, 6}, {k_nLanded, 0}}, {}, false,
			{{"F_Lip"}, {}}},
		RuleCase{"BigBowlJumpGrindingOutsideTheBowl", 0, "mbbj.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {14}, false,
			{{"G_Rail4"}, {}}},
		// The board round end over end once under the rider; its old run was two pushes and an ollie.
		RuleCase{"OllieImpossibleOfAnOllie", 0, "mimp.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false},
		RuleCase{"OllieImpossibleLost", 0, "mimp.bin", {{k_nTrick, 18}, {k_nLost, 0}}, {}, false},
		RuleCase{"OllieImpossible", 0, "mimp.bin", {{k_nTrick, 18}, {k_nLanded, 0}}, {}, true},
		RuleCase{"StairGapOverTheSpine", 1, "msg.bin", {{k_nGrind, 1}}, {4}, false},
		RuleCase{"StairGapGrindingAnotherRail", 1, "msg.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {0}, false,
			{{"F_StairsRail"}, {}}},
		RuleCase{"StairGap", 1, "msg.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {0}, true, {{"F_CornerRail"}, {}}},
		// Over the spine and onto its rail is another mission's line; an air over the pyramid ending in a grind elsewhere
		// never went over it on the board.
		RuleCase{"UpAndOverTheSpine", 1, "muao.bin", {{k_nTrick, 16}, {k_nGrind, 1}, {k_nLanded, 0}}, {}, false,
			{{"F_Spine"}, {"F_SpineRail"}, {}}},
		RuleCase{"UpAndOverGrindingTheLedgeBeyond", 1, "muao.bin", {{k_nTrick, 16}, {k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}},
			{}, false, {{"F_Pyramid"}, {}, {"F_Ledge"}, {}}},
		// Coast to coast: a wall ride on the east wall goes across no park; one on the north wall after a grind in
		// the middle of the park starts from no coast.
		RuleCase{"CoastToCoastToTheEastWall", 1, "mctc.bin", {{k_nGrind, 10}, {k_nLanded, 0}, {k_nTrick, 93}, {k_nLanded, 0}},
			{}, false, {{"F_DropLedge"}, {}, {"F_Wall"}, {}}},
		RuleCase{"CoastToCoastFromTheLedgeMidPark", 1, "mctc.bin", {{k_nGrind, 10}, {k_nLanded, 0}, {k_nTrick, 93}, {k_nLanded, 0}},
			{}, false, {{"F_Ledge"}, {}, {"F_NorthWall"}, {}}},
		RuleCase{"CoastToCoast", 1, "mctc.bin", {{k_nGrind, 10}, {k_nLanded, 0}, {k_nTrick, 93}, {k_nLanded, 0}}, {}, true,
			{{"F_DropLedge"}, {}, {"F_NorthWall"}, {}}},
		// Laps of the ledge and the quarter pipe: two laps, three slides without the quarter pipe, three grinds in the bowl.
		RuleCase{"ThreeLapsOfTwo", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 1}, {k_nLanded, 0},
				{k_nGrind, 5}, {k_nLanded, 0}},
			{}, false, {{"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}}},
		RuleCase{"ThreeLapsOfTheLedgeAlone", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}}, {}, false,
			{{"F_Ledge"}, {}, {"F_Ledge"}, {}, {"F_Ledge"}, {}}},
		RuleCase{"ThreeLapsRoundTheBowl", 1, "mtltg.bin",
			{{k_nGrind, 3}, {k_nLanded, 0}, {k_nGrind, 3}, {k_nLanded, 0}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_Bowl"}, {}, {"F_Bowl"}, {}, {"F_Bowl"}, {}}},
		RuleCase{"ThreeLaps", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 1}, {k_nLanded, 0},
				{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}},
			{}, true,
			{{"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}}},
		// Laps counted by combination, the ledge before the quarter each time round: grinds chained along the
		// ledge in one combination are one visit, the whole line in one combination one lap, the ledge three
		// times and then the quarter three times one lap; a combination that takes in both is a lap.
		RuleCase{"ThreeLapsWithTheLedgeGrindsInOneCombination", 1, "mtltg.bin",
			{{k_nGrind, 9}, {k_nGrind, 5}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0}, {k_nGrind, 1},
				{k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}},
			{}, false, {{"F_Ledge"}, {"F_Ledge"}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_LapQuarter"}, {}, {"F_LapQuarter"}, {}}},
		RuleCase{"ThreeLapsAllInOneCombination", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nGrind, 11}, {k_nGrind, 5}, {k_nGrind, 1}, {k_nGrind, 5}, {k_nGrind, 10}, {k_nLanded, 0}}, {},
			false, {{"F_Ledge"}, {"F_LapQuarter"}, {"F_Ledge"}, {"F_LapQuarter"}, {"F_Ledge"}, {"F_LapQuarter"}, {}}},
		RuleCase{"ThreeLapsTheLedgeThriceThenTheQuarterThrice", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0},
				{k_nGrind, 1}, {k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}},
			{}, false, {{"F_Ledge"}, {}, {"F_Ledge"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_LapQuarter"}, {}, {"F_LapQuarter"}, {}}},
		RuleCase{"ThreeLapsTheLastQuarterLost", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 1}, {k_nLanded, 0},
				{k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 10}, {k_nLost, 0}},
			{}, false, {{"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}}},
		// The recorded run's shape: two slides on the ledge in its first combination, a manual on into the quarter.
		RuleCase{"ThreeLapsTheFirstWithTwoLedgeGrinds", 1, "mtltg.bin",
			{{k_nTrick, 16}, {k_nGrind, 9}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nTrick, 126}, {k_nGrind, 11}, {k_nLanded, 0},
				{k_nTrick, 16}, {k_nGrind, 5}, {k_nLanded, 0}, {k_nGrind, 1}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 5},
				{k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}},
			{}, true,
			{{"F_Ledge"}, {"F_Ledge"}, {"F_Ledge"}, {}, {"F_Ledge", "F_LapQuarter"}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {"F_Ledge"}, {},
				{"F_LapQuarter"}, {}, {"F_Ledge"}, {"F_Ledge"}, {}, {"F_LapQuarter"}, {}}},
		RuleCase{"ThreeLapsEachInOneCombination", 1, "mtltg.bin",
			{{k_nGrind, 5}, {k_nGrind, 11}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nGrind, 1}, {k_nLanded, 0}, {k_nGrind, 5}, {k_nGrind, 10},
				{k_nLanded, 0}},
			{}, true, {{"F_Ledge"}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {"F_LapQuarter"}, {}, {"F_Ledge"}, {"F_LapQuarter"}, {}}},
		RuleCase{"UpAndOver", 1, "muao.bin", {{k_nTrick, 16}, {k_nLanded, 0}, {k_nGrind, 10}, {k_nLanded, 0}}, {}, true,
			{{"F_Pyramid"}, {}, {"F_Pyramid"}, {}}},
		RuleCase{"FollowWithoutAGrind", 3, "tw_uad.bin", {{k_nTrick, 0}}, {}, false},
		RuleCase{"Follow", 3, "tw_uad.bin", {{k_nGrind, 2}, {k_nLanded, 0}}, {}, true, {{"F_WestRail"}, {}}},
		// Ghosts followed on the wrong feature: a rail across the park, the stairs' other handrail.
		RuleCase{"FollowOnAnotherRail", 3, "tw_uad.bin", {{k_nGrind, 2}, {k_nLanded, 0}}, {}, false, {{"F_RampRail"}, {}}},
		RuleCase{"UseTheStairsOnTheOtherHandrail", 3, "tw_uts.bin", {{k_nGrind, 2}, {k_nLanded, 0}}, {}, false,
			{{"F_StairRail"}, {}}},
		RuleCase{"UseTheStairs", 3, "tw_uts.bin", {{k_nGrind, 2}, {k_nLanded, 0}}, {}, true, {{"F_StairRailWest"}, {}}},
		// Three benches: each ground once, or the first one three times.
		RuleCase{"TrippleBench", 3, "tw_tb.bin",
			{{k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 22}, {k_nLanded, 0}}, {}, true,
			{{"F_Bench1"}, {}, {"F_Bench2"}, {}, {"F_Bench3"}, {}}},
		RuleCase{"TrippleBenchOnOneBench", 3, "tw_tb.bin",
			{{k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 2}, {k_nLanded, 0}}, {}, false,
			{{"F_Bench1"}, {}, {"F_Bench1"}, {}, {"F_Bench1"}, {}}},
		RuleCase{"TrippleBenchWithTheLastLost", 3, "tw_tb.bin",
			{{k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 2}, {k_nLanded, 0}, {k_nGrind, 22}, {k_nLost, 0}}, {}, false,
			{{"F_Bench1"}, {}, {"F_Bench2"}, {}, {"F_Bench3"}, {}}},
		RuleCase{"CrookedRailOfA5050", 4, "di_cr.bin", {{k_nGrind, 1}}, {}, false},
		RuleCase{"CrookedRail", 4, "di_cr.bin", {{k_nTrick, 16}, {k_nGrind, 14}, {k_nLanded, 0}}, {}, true,
			{{}, {"F_CrookedRail"}, {}}},
		RuleCase{"CrookedGrindOnTheLedge", 4, "di_cr.bin", {{k_nTrick, 16}, {k_nGrind, 14}, {k_nLanded, 0}}, {}, false,
			{{}, {"F_OtherLedge"}, {}}},
		RuleCase{"BigStepsOnTheFlat", 4, "di_bs.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false},
		RuleCase{"BigSteps", 4, "di_bs.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, true, {{"F_Stairs"}, {}}},
		RuleCase{"BowlToBowlOverARampGap", 4, "di_btb.bin", {}, {9}, false},
		RuleCase{"BowlToBowl", 4, "di_btb.bin", {}, {14}, true},
		// The park's figure-of-eight: its old run was a slide on a rail pair; an air alone stays in one line.
		RuleCase{"DoubleInfinityOnTheRailPair", 4, "di_di.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{}, {"2_A"}, {}}},
		RuleCase{"DoubleInfinityAirWithoutTheCoping", 4, "di_di.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false,
			{{"F_Eight"}, {}}},
		RuleCase{"DoubleInfinity", 4, "di_di.bin", {{k_nTrick, 16}, {k_nLanded, 0}, {k_nGrind, 11}, {k_nLanded, 0}}, {}, true,
			{{"F_Eight"}, {}, {"F_Eight"}, {}}},
		// Slides and flat tricks of the park's old runs, done on a feature their missions do not ride.
		RuleCase{"SecondThoughtOnTheLowerRailPair", 4, "di_st.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{}, {"2_A"}, {}}},
		RuleCase{"SecondThoughtGrindOfA5050", 4, "di_st.bin", {{k_nTrick, 16}, {k_nGrind, 1}, {k_nLanded, 0}}, {}, false,
			{{}, {"F_RaisedRails"}, {}}},
		RuleCase{"SecondThought", 4, "di_st.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true,
			{{}, {"F_RaisedRails"}, {}}},
		// Back to Front: the board turned half round under the rider, on the east flat; its old run was an ollie.
		RuleCase{"BackToFrontOfAnOllie", 4, "di_btf.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false, {{"F_FlatEast"}, {}}},
		RuleCase{"BackToFrontOfAKickflip", 4, "di_btf.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false, {{"F_FlatEast"}, {}}},
		RuleCase{"BackToFrontOnTheWestFlat", 4, "di_btf.bin", {{k_nTrick, 9}, {k_nLanded, 0}}, {}, false, {{"F_Flat"}, {}}},
		RuleCase{"BackToFront", 4, "di_btf.bin", {{k_nTrick, 9}, {k_nLanded, 0}}, {}, true, {{"F_FlatEast"}, {}}},
		RuleCase{"BackToFrontMirrored", 4, "di_btf.bin", {{k_nTrick, 8}, {k_nLanded, 0}}, {}, true, {{"F_FlatEast"}, {}}},
		RuleCase{"InAroundAndOutOnTheRailPair", 4, "di_iaao.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{}, {"2_A", "3_B"}, {}}},
		RuleCase{"InAroundAndOutOnTheOtherBowlsCorner", 4, "di_iaao.bin", {{k_nTrick, 16}, {k_nGrind, 11}, {k_nLanded, 0}}, {},
			false, {{"F_Eight"}, {"F_EightCorner"}, {}}},
		RuleCase{"InAroundAndOut", 4, "di_iaao.bin", {{k_nTrick, 16}, {k_nGrind, 11}, {k_nLanded, 0}}, {}, true,
			{{"F_Eight"}, {"F_EightWestCorner"}, {}}},
		RuleCase{"GapStairAndRailOverTheRampToLedge", 4, "di_gsar.bin", {{k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {12},
			false, {{}, {"F_StairRail"}, {}}},
		RuleCase{"GapStairAndRailOnTheLedge", 4, "di_gsar.bin", {{k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {17}, false,
			{{}, {"F_OtherLedge"}, {}}},
		RuleCase{"GapStairAndRail", 4, "di_gsar.bin", {{k_nTrick, 16}, {k_nGrind, 2}, {k_nGrind, 14}, {k_nLanded, 0}}, {17},
			true, {{}, {"F_Stairs", "F_StairRail"}, {"F_StairRail"}, {}}},
		RuleCase{"CuttingCornersOnTheFlat", 4, "di_cc.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false, {{"F_Flat"}, {}}},
		RuleCase{"CuttingCornersAcrossTheEightsFloor", 4, "di_cc.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false,
			{{"F_Eight"}, {}}},
		RuleCase{"CuttingCorners", 4, "di_cc.bin", {{k_nGrind, 10}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}}, {}, true,
			{{"F_Eight"}, {}, {"F_EightCorner", "F_Eight"}, {}}},
		RuleCase{"FlatlandFunOnTheStairs", 4, "di_ff.bin", {{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}}, {},
			false, {{"F_Stairs"}, {}, {"F_Stairs"}, {}}},
		RuleCase{"FlatlandFunOfOneTrick", 4, "di_ff.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false, {{"F_Flat"}, {}}},
		// Flatland Fun: two tricks on the flat, each landed alone as the trick-counting missions count them.
		// Its old run's second kickflip was one combination with a 50-50 and a manual.
		RuleCase{"FlatlandFunSecondTrickOffTheFlat", 4, "di_ff.bin", {{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}},
			{}, false, {{"F_Flat"}, {}, {}, {}}},
		RuleCase{"FlatlandFunSecondTrickIntoAGrind", 4, "di_ff.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nGrind, 1}, {k_nLanded, 0}}, {}, false,
			{{"F_Flat"}, {}, {"F_Flat"}, {"F_Flat"}, {}}},
		RuleCase{"FlatlandFunSecondTrickIntoAManual", 4, "di_ff.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nTrick, 127}, {k_nLanded, 0}}, {}, false,
			{{"F_Flat"}, {}, {"F_Flat"}, {"F_Flat"}, {}}},
		RuleCase{"FlatlandFun", 4, "di_ff.bin", {{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 4}, {k_nLanded, 0}}, {}, true,
			{{"F_Flat"}, {}, {"F_Flat"}, {}}},
		RuleCase{"ABitNoseyOfFour", 5, "tf_abn.bin",
			{{k_nGrind, 13}, {k_nGrind, 6}, {k_nGrind, 13}, {k_nGrind, 6}, {k_nGrind, 5}}, {}, false},
		RuleCase{"ABitNosey", 5, "tf_abn.bin",
			{{k_nGrind, 13}, {k_nGrind, 6}, {k_nGrind, 13}, {k_nGrind, 6}, {k_nGrind, 13}, {k_nLanded, 0}}, {}, true,
			{{"F_SouthRailEast"}, {"F_SouthRailEast"}, {"F_SouthRailEast"}, {"F_SouthRailEast"}, {"F_SouthRailEast"}, {}}},
		RuleCase{"RafterRiderOnTheHighRail", 5, "tf_rr.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_HighRail"}, {"F_HighRail"}, {}}},
		RuleCase{"RafterRider", 5, "tf_rr.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true,
			{{"F_Rafter"}, {"F_Rafter"}, {}}},
		RuleCase{"HalfWayUpOnTheMiddleRail", 5, "tf_hwu.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_MiddleRailEast"}, {"F_MiddleRailEast"}, {}}},
		RuleCase{"HalfWayUp", 5, "tf_hwu.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true,
			{{"F_HalfWayUp"}, {"F_HalfWayUp"}, {}}},
		// The same slide popped from the floor goes up the rail, not back down it.
		RuleCase{"WayBackUpTheRail", 5, "tf_wb.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_HalfWayUp"}, {"F_HalfWayUp"}, {}}},
		RuleCase{"WayBack", 5, "tf_wb.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true,
			{{"F_HalfWayTop", "F_HalfWayUp"}, {"F_HalfWayUp"}, {}}},
		RuleCase{"FlipTheKinkOfAShoveIt", 11, "msps_ftk.bin", {{k_nTrick, 8}}, {}, false},
		RuleCase{"FlipTheKink", 11, "msps_ftk.bin", {{k_nTrick, 4}, {k_nLanded, 0}}, {}, true, {{"F_Kink"}, {}}},
		RuleCase{"FlipTheKinkOffTheKink", 11, "msps_ftk.bin", {{k_nTrick, 4}, {k_nLanded, 0}}, {}, false, {{"F_Ledge"}, {}}},
		// No trick is a casper; an ollie, which any trick had let through, is not its flip.
		RuleCase{"CasperOfAnOllie", 11, "msps_c.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false},
		RuleCase{"Casper", 11, "msps_c.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, true},
		RuleCase{"BalanceBeamOnTheRail", 11, "msps_bb.bin", {{k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_OverRail"}, {}}},
		RuleCase{"BalanceBeam", 11, "msps_bb.bin", {{k_nGrind, 3}, {k_nLanded, 0}}, {}, true, {{"F_Beam"}, {}}},
		RuleCase{"OverTheRailOnTheBeam", 11, "msps_otr.bin", {{k_nGrind, 3}, {k_nLanded, 0}}, {}, false,
			{{"F_Beam"}, {}}},
		RuleCase{"AcrossTheTopOnA5050", 11, "msps_att.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {}, false,
			{{"F_TopRail"}, {}}},
		RuleCase{"AcrossTheTop", 11, "msps_att.bin", {{k_nGrind, 3}, {k_nLanded, 0}}, {}, true, {{"F_TopRail"}, {}}},
		// An ollie from the flat onto the rail rides no wave.
		RuleCase{"RideTheWavesFromTheFlat", 11, "msps_rtw.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {},
			false, {{}, {"F_WaveRail"}, {}}},
		RuleCase{"RideTheWaves", 11, "msps_rtw.bin", {{k_nTrick, 16}, {k_nGrind, 3}, {k_nLanded, 0}}, {}, true,
			{{"F_Waves"}, {"F_WaveRail"}, {}}},
		// A grind on the arch's rail that stops short of the arch never passes through its window.
		RuleCase{"TheArchWindowShortOfTheArch", 11, "msps_taw.bin", {{k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {},
			false, {{}, {"F_WaveRail"}, {}}},
		RuleCase{"TheArchWindow", 11, "msps_taw.bin", {{k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {}, true,
			{{}, {"F_WaveRail", "F_ArchWindow"}, {}}},
		RuleCase{"CornerAndOutInTheOtherBowl", 11, "msps_cao.bin", {{k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {},
			false, {{}, {"F_Bowl"}, {}}},
		RuleCase{"CornerAndOut", 11, "msps_cao.bin", {{k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {}, true,
			{{}, {"F_BowlCorner"}, {}}},
		RuleCase{"MissingStoryOnTheFlat", 11, "msps_ms.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, false},
		RuleCase{"MissingStory", 11, "msps_ms.bin", {{k_nTrick, 0}, {k_nLanded, 0}}, {}, true, {{"F_TowerEdge"}, {}}},
		RuleCase{"OverTheRail", 11, "msps_otr.bin", {{k_nGrind, 3}, {k_nLanded, 0}}, {}, true, {{"F_OverRail"}, {}}},
		RuleCase{"LedgeToLedgeOverTheBarrels", 18, "mta_ltl.bin", {{k_nGrind, 1}}, {3}, false},
		RuleCase{"LedgeToLedge", 18, "mta_ltl.bin", {{k_nGrind, 1}, {k_nLanded, 0}}, {5}, true, {{"F_Ledges"}, {}}},
		RuleCase{"ManualFlipsWithoutTheManual", 18, "mta_mf.bin", {{k_nTrick, 0}}, {}, false},
		RuleCase{"ManualFlipsOffThePad", 18, "mta_mf.bin", {{k_nTrick, 127}, {k_nTrick, 4}, {k_nLanded, 0}}, {}, false,
			{{"F_Alley"}, {"F_Alley"}, {}}},
		RuleCase{"ManualFlips", 18, "mta_mf.bin", {{k_nTrick, 127}, {k_nTrick, 4}, {k_nLanded, 0}}, {}, true,
			{{"F_ManualPad"}, {"F_ManualPad"}, {}}},
		RuleCase{"TripleGrindOfTwo", 18, "mta_tg.bin", {{k_nGrind, 1}, {k_nGrind, 3}}, {}, false},
		RuleCase{"ThreeSixtyIntoFountainOverTheBin", 20, "lp_3if.bin", {{k_nTrick, 10}}, {6}, false},
		RuleCase{"ThreeSixtyIntoFountain", 20, "lp_3if.bin", {{k_nTrick, 10}, {k_nLanded, 0}}, {9}, true,
			{{"F_Fountain"}, {}}},
		RuleCase{"FiveNoseOrTailSlidesOfBoardSlides", 20, "lp_5nots.bin",
			{{k_nGrind, 5}, {k_nGrind, 6}, {k_nGrind, 3}, {k_nGrind, 6}, {k_nGrind, 3}}, {}, false},
		RuleCase{"FiveNoseOrTailSlides", 20, "lp_5nots.bin",
			{{k_nGrind, 5}, {k_nGrind, 6}, {k_nGrind, 5}, {k_nGrind, 6}, {k_nGrind, 5}, {k_nLanded, 0}}, {}, true},
		RuleCase{"ManualPadShoveItsOfOne", 24, "mb_mpsi.bin", {{k_nTrick, 126}, {k_nTrick, 8}}, {}, false},
		// The kickflip on the flat run-up to the long ledge, then an ollie onto it and a 5-0.
		RuleCase{"FlipAndGrind", 24, "mb_fag.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {}, true,
			{{"F_LedgeRunUp"}, {}, {"F_LedgeRunUp", "F_LongLedge"}, {"F_LongLedge"}, {}}},
		RuleCase{"FlipAndGrindOnTheShortLedge", 24, "mb_fag.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {}, false,
			{{"F_LedgeRunUp"}, {}, {}, {"13_A"}, {}}},
		RuleCase{"FlipAndGrindFlippedOnTheManualPad", 24, "mb_fag.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 2}, {k_nLanded, 0}}, {}, false,
			{{"F_ManualPad"}, {}, {"F_LongLedge"}, {"F_LongLedge"}, {}}},
		// Only landed combinations count: a wall ride the board came down from on its deck, or a
		// trick line whose last trick was lost, shows nothing the game scores.
		RuleCase{"WallRideThatEndsDown", 2, "ms_wr.bin", {{k_nTrick, 93}, {k_nLost, 0}}, {}, false},
		RuleCase{"WallRideStillRunningAtTheEnd", 2, "ms_wr.bin", {{k_nTrick, 93}}, {}, false},
		RuleCase{"WallRideOnAnotherWall", 2, "ms_wr.bin", {{k_nTrick, 93}, {k_nLanded, 0}}, {}, false, {{"F_Court"}, {}}},
		RuleCase{"WallRide", 2, "ms_wr.bin", {{k_nTrick, 93}, {k_nLanded, 0}}, {}, true, {{"F_Wall"}, {}}},
		// The hedge run: an ollie over the hedge and a grind on the long rail beyond it.
		RuleCase{"LongJumpOverTheHedge", 2, "ms_lj.bin", {{k_nTrick, 16}, {k_nGrind, 1}, {k_nLanded, 0}}, {9}, false,
			{{"F_Hedge", "10_A"}, {"10_B"}, {}}},
		RuleCase{"LongJumpThatComesDownShort", 2, "ms_lj.bin",
			{{k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {}, false,
			{{"F_LongJump"}, {}, {}, {"F_LongJumpRail"}, {}}},
		RuleCase{"LongJumpLostOnTheLanding", 2, "ms_lj.bin",
			{{k_nTrick, 16}, {k_nLost, 0}, {k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {}, false,
			{{"F_LongJump", "F_LongJumpLanding"}, {}, {}, {"F_LongJumpRail"}, {}}},
		RuleCase{"LongJumpWithoutTheGrind", 2, "ms_lj.bin", {{k_nTrick, 16}, {k_nLanded, 0}}, {}, false,
			{{"F_LongJump", "F_LongJumpLanding"}, {}}},
		// Two hops: one off the kicker that comes down on the flat, one from the flat onto the landing ramp.
		RuleCase{"LongJumpInTwoHops", 2, "ms_lj.bin",
			{{k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {},
			false, {{"F_LongJump"}, {}, {"F_LongJumpLanding"}, {}, {"F_LongJumpRail"}, {"F_LongJumpRail"}, {}}},
		RuleCase{"LongJump", 2, "ms_lj.bin",
			{{k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nGrind, 10}, {k_nLanded, 0}}, {}, true,
			{{"F_LongJump", "F_LongJumpLanding"}, {}, {"F_LongJumpLanding", "F_LongJumpRail"}, {"F_LongJumpRail"}, {}}},
		RuleCase{"ManualUpAndDownOnTheFlat", 22, "h_muad.bin", {{k_nTrick, 127}, {k_nLanded, 0}}, {}, false},
		RuleCase{"ManualUpAndDownOverTheRails", 22, "h_muad.bin", {{k_nTrick, 127}, {k_nLanded, 0}}, {}, false,
			{{"F_LineRails"}, {}}},
		RuleCase{"ManualUpAndDown", 22, "h_muad.bin", {{k_nTrick, 127}, {k_nLanded, 0}}, {}, true,
			{{"F_Pyramid"}, {}}},
		RuleCase{"ThreeTrickLineWithOneLost", 22, "h_ttl.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLost, 0}}, {}, false,
			{{"F_LineDeck"}, {}, {"F_LineRails"}, {}, {"F_LineStairs"}, {}}},
		RuleCase{"ThreeTrickLineOnTheOpenFlat", 22, "h_ttl.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}}, {}, false},
		RuleCase{"ThreeTrickLineOfTwoTricks", 22, "h_ttl.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}}, {}, false,
			{{"F_LineDeck"}, {}, {"F_LineRails", "F_LineStairs"}, {}}},
		RuleCase{"ThreeTrickLineMissingTheStairs", 22, "h_ttl.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 16}, {k_nLanded, 0}}, {}, false,
			{{"F_LineDeck"}, {}, {"F_LineRails"}, {}, {}, {}}},
		RuleCase{"ThreeTrickLine", 22, "h_ttl.bin",
			{{k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}, {k_nTrick, 0}, {k_nLanded, 0}}, {}, true,
			{{"F_LineDeck"}, {}, {"F_LineRails"}, {}, {"F_LineStairs"}, {}}},
		RuleCase{"PushAsksForNothing", 0, "m001.bin", {}, {}, true}),
	[](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.szName); });

// A need that names a volume counts only the events done in it: a board slide on the ledge is no
// board slide on the rail the mission names, and an event the run placed nowhere counts for no
// feature.
TEST(DemonstrationRules, ANeedOnAFeatureCountsOnlyWhatWasDoneOnIt)
{
	DemonstrationNeed need;
	need.eKind = DemonstrationNeedKind::eGrind;
	need.ids = {3, 4};
	need.sVolume = "G_Rail1_A";
	DemonstrationRule rule{0, "test.bin", "Board Slide the Low Rail", {need}};
	const std::vector<DemonstrationEvent> events = {
		{k_nReplayEventTrick, 16}, {k_nReplayEventGrind, 3}, {k_nReplayComboLanded, 0}};
	struct Case
	{
		const char* szName;
		std::vector<std::vector<std::string>> volumes;
		bool bHolds;
	};
	const Case cases[] = {
		{"OnTheRail", {{}, {"G_Rail1_A"}, {}}, true},
		{"OnTheRailAndTheLedge", {{}, {"G_Ledge1", "G_Rail1_A"}, {}}, true},
		{"OnTheLedge", {{}, {"G_Ledge1"}, {}}, false},
		{"TheOllieOnTheRailTheSlideElsewhere", {{"G_Rail1_A"}, {}, {}}, false},
		{"PlacedNowhere", {}, false},
	};
	for (const Case& c : cases)
	{
		std::string sReason;
		EXPECT_EQ(DemonstrationRule_Holds(rule, events, c.volumes, {}, {}, &sReason), c.bHolds) << c.szName;
		if (!c.bHolds)
		{
			EXPECT_NE(sReason.find("on G_Rail1_A"), std::string::npos) << c.szName << ": " << sReason;
		}
	}
}

// What a counting mission counts of a run is what the running game counts when each combination
// lands: a trick mission a combination that is its trick alone, a grind mission a combination that
// holds its grind, once however often. Five slides chained in one landed combination are one.
struct ComboCase
{
	const char* szName;
	MissionType eType;
	int nTrickA;
	int nTrickB;
	std::vector<DemonstrationEvent> events;
	int nCounted;
};

void PrintTo(const ComboCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class DemonstrationCombos : public ::testing::TestWithParam<ComboCase>
{
};

TEST_P(DemonstrationCombos, CountAsTheRunningMissionCountsThem)
{
	const ComboCase& c = GetParam();
	MissionInfo mission{};
	mission.eType = c.eType;
	mission.nTrickA = c.nTrickA;
	mission.nTrickB = c.nTrickB;
	EXPECT_EQ(Demonstration_CountedCombos(mission, c.events), c.nCounted);
}

constexpr DemonstrationEvent k_landed{k_nReplayComboLanded, 0};
constexpr DemonstrationEvent k_lost{k_nReplayComboLost, 0};

INSTANTIATE_TEST_SUITE_P(Table, DemonstrationCombos,
	::testing::Values(
		ComboCase{"FiveSlidesInOneCombination", eMissionGrindCount, 6, 5,
			{{k_nGrind, 6}, {k_nGrind, 5}, {k_nGrind, 6}, {k_nGrind, 5}, {k_nGrind, 6}, k_landed}, 1},
		ComboCase{"ThreeCombinationsEachWithASlide", eMissionGrindCount, 6, 5,
			{{k_nTrick, 16}, {k_nGrind, 6}, k_landed, {k_nGrind, 1}, {k_nGrind, 5}, k_landed, {k_nGrind, 6}, k_landed},
			3},
		ComboCase{"ACombinationWithoutTheGrind", eMissionGrindCount, 6, 5,
			{{k_nGrind, 6}, k_landed, {k_nTrick, 16}, {k_nGrind, 1}, k_landed}, 1},
		ComboCase{"ALostCombinationCountsNothing", eMissionGrindCount, 6, 5,
			{{k_nGrind, 6}, k_lost, {k_nGrind, 5}, k_landed}, 1},
		ComboCase{"TheLastCombinationNeverLanded", eMissionGrindCount, 6, 5,
			{{k_nGrind, 6}, k_landed, {k_nGrind, 5}}, 1},
		ComboCase{"AGrindMissionCountsATrickOfItsId", eMissionGrindCount, 3, 3, {{k_nTrick, 3}, k_landed}, 1},
		ComboCase{"TheTrickAlone", eMissionTrickCount, 31, 37, {{k_nTrick, 31}, k_landed, {k_nTrick, 37}, k_landed}, 2},
		ComboCase{"TheTrickInALongerCombination", eMissionTrickCount, 31, 37,
			{{k_nTrick, 31}, {k_nGrind, 1}, k_landed, {k_nTrick, 16}, {k_nTrick, 31}, k_landed}, 0},
		ComboCase{"TheTutorialsTrick", eMissionOllie, 16, 16, {{k_nTrick, 16}, k_landed, {k_nTrick, 0}, k_landed}, 1},
		ComboCase{"AFollowMissionIsNotCounted", eMissionFollowLeader, 6, 5, {{k_nGrind, 6}, k_landed}, 0}),
	[](const ::testing::TestParamInfo<ComboCase>& info) { return std::string(info.param.szName); });

TEST(DemonstrationDescription, NamesItsPark)
{
	TempFolders temp;
	const std::string sPath = temp.sRoot + "/d.touch";
	ASSERT_TRUE(TempFolders::WriteFile(sPath, "park 2\nstart 0 0.95 0 90\nframes 10\n"));
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
	EXPECT_EQ(description.nPark, 2);
	ASSERT_TRUE(TempFolders::WriteFile(sPath, "start 0 0.95 0 90\nframes 10\n"));
	ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
	EXPECT_EQ(description.nPark, 0) << "park 0 when none is named";
	for (const char* szBad : {"park 25\nstart 0 0.95 0 90\nframes 10\n", "park -1\nstart 0 0.95 0 90\nframes 10\n",
			 "park\nstart 0 0.95 0 90\nframes 10\n", "park 1 2\nstart 0 0.95 0 90\nframes 10\n"})
	{
		ASSERT_TRUE(TempFolders::WriteFile(sPath, szBad));
		EXPECT_FALSE(Demonstration_ReadDescription(sPath, &description, &sError)) << szBad;
	}
}

// The steering lesson asks for two fingers on the deck turned like a steering wheel, and its
// demonstration, the ghost the lesson's intro shows, does just that: two fingers pressed on the
// board together, the line between them turned one way and then the other while both stay down.
TEST(SteeringLessonDemonstration, TurnsTwoFingersOnTheDeckLikeAWheel)
{
	const WorldInfo& park = g_pWorldInfo[0];
	int nSteer = -1;
	for (int i = 0; i < park.nNumTutorialMissions && nSteer < 0; ++i)
		if (park.pMissionList[i].eType == eMissionSteer)
			nSteer = i;
	ASSERT_GE(nSteer, 0);
	std::string sStem = park.pMissionList[nSteer].szDemoFile;
	sStem.erase(sStem.rfind(".bin"));
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(Folder(0) + sStem + ".touch", &description, &sError)) << sError;

	// Each slot's board point (pixels off it) per frame, while it is down on the board.
	std::map<int, std::map<int, VL::Vec2>> fingers;
	std::map<int, VL::Vec2> down;
	std::map<int, bool> onBoard;
	int nFrame = 0;
	const auto Hold = [&](int nUpTo) {
		for (; nFrame < nUpTo; ++nFrame)
			for (const auto& [nSlot, v2] : down)
				if (onBoard[nSlot])
					fingers[nFrame][nSlot] = v2;
	};
	for (const ScenarioTouch& touch : description.touches)
	{
		Hold(touch.nFrame);
		if (touch.eAction == ScenarioAction::eRelease)
			down.erase(touch.nSlot);
		else if (touch.target.eKind != ScenarioTarget::eHere)
		{
			down[touch.nSlot] = touch.target.v2Pixels;
			onBoard[touch.nSlot] = touch.target.eKind == ScenarioTarget::eBoard;
		}
	}
	Hold(description.nFrames);

	int nTwoFingerFrames = 0;
	float fMost = 0.0f;
	float fLeast = 0.0f;
	for (const auto& [nAt, slots] : fingers)
	{
		if (slots.size() < 2)
			continue;
		++nTwoFingerFrames;
		const VL::Vec2 d = slots.begin()->second - std::next(slots.begin())->second;
		// The wheel's turn: the angle of the line between the fingers (screen y runs down).
		const float fTurn = std::atan2(d.x, -d.y);
		fMost = std::max(fMost, fTurn);
		fLeast = std::min(fLeast, fTurn);
	}
	EXPECT_GE(nTwoFingerFrames, 60) << "two fingers rest on the deck together";
	EXPECT_GT(fMost, 0.3f) << "the wheel turns one way";
	EXPECT_LT(fLeast, -0.3f) << "and the other";
}

// A downloadable park is installed from the archive the build made, as the park list's download
// installs it: afterwards its park file opens where the park-loading step looks for it.
TEST(DemonstrationPark, InstallsADownloadableParkFromItsPack)
{
	TempFolders temp;
	std::filesystem::create_directories(temp.sDocuments);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	for (int nPark : k_aRecordedParks)
	{
		if (nPark == 0)
			continue;
		const char* szParkFile = g_pWorldInfo[nPark].szParkFile;
		const char* szBefore = GetSupportPath(szParkFile);
		ASSERT_NE(szBefore, nullptr);
		EXPECT_FALSE(std::filesystem::exists(szBefore)) << "park " << nPark << " is not installed at first";
		std::string sError;
		ASSERT_TRUE(Demonstration_InstallPark(nPark, &sError)) << sError;
		const char* szAfter = GetSupportPath(szParkFile);
		ASSERT_NE(szAfter, nullptr);
		EXPECT_TRUE(std::filesystem::exists(szAfter)) << "park " << nPark;
	}
	std::string sError;
	EXPECT_TRUE(Demonstration_InstallPark(0, &sError)) << "the built-in park needs nothing";
	EXPECT_FALSE(Demonstration_InstallPark(25, &sError));
	EXPECT_FALSE(sError.empty());
	Folders_Reset();
}

namespace
{

struct RespawnCase
{
	const char* szName;
	const char* szDescription;
	bool bPutBack;
};

void PrintTo(const RespawnCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

constexpr const char* k_szPushedAlongTheGround =
	"start -190 0.95 -20 270\nframes 300\n5 0 press hud 560 500\n25 0 move hud 560 900\n26 0 release here\n";
constexpr const char* k_szDroppedAcrossARail = "start -92 6 -20 0\nframes 300\n";

class DemonstrationRuns : public DemonstrationPlayTest
{
protected:
	// The description played as demorec plays it; false with the reason when it does not play.
	bool Play(const char* szDescription, DemonstrationRun* pRun, DemonstrationDescription* pDescription,
		std::string* pError)
	{
		return Read(szDescription, pDescription, pError) && Demonstration_Play(*pDescription, pRun, pError);
	}

	bool Read(const char* szDescription, DemonstrationDescription* pDescription, std::string* pError)
	{
		const std::string sPath = Path();
		return TempFolders::WriteFile(sPath, szDescription) && Demonstration_ReadDescription(sPath, pDescription, pError);
	}

	std::string Path() const { return temp.sRoot + "/run.touch"; }

	// Two pushes from start nStart of the park (its first unless said), played for nFrames as a
	// fresh game plays them (a hard landing bails, and the run says at which frame): false (a
	// failure said) when the run does not play; a run the game had to put back is a failure too.
	bool PlayTwoPushes(int nPark, int nFrames, DemonstrationRun* pRun, int nStart = 0);
	// The same from a start frame of the park, the camera behind the board as a mission's start
	// places it.
	bool PlayTwoPushesFrom(int nPark, const VL::MFrame& start, int nFrames, DemonstrationRun* pRun);

	TempFolders temp;
};

class DemonstrationRespawns : public DemonstrationRuns, public ::testing::WithParamInterface<RespawnCase>
{
};

}   // namespace

// Each event of a run is placed in the park's volumes the board passed through since the event
// before it: an ollie over the dip west of the roll-in passes both of Over the Dip's volumes, so a
// rule can ask for a trick or a grind on the feature its mission names.
TEST_F(DemonstrationRuns, PlaceEachEventInTheVolumesTheBoardPassed)
{
	constexpr const char* k_szOllieOverTheDip =
		"start -215.000 0.950 10.000 270.00\nframes 302\n5 0 press hud 560 500\n25 0 move hud 560 900\n"
		"26 0 release here\n142 0 press hud 320 634\n146 0 move hud 320 784\n147 0 move hud 322 940\n"
		"250 0 release here\n";
	DemonstrationDescription description;
	DemonstrationRun run;
	std::string sError;
	ASSERT_TRUE(Play(k_szOllieOverTheDip, &run, &description, &sError)) << sError;
	ASSERT_EQ(run.eventVolumes.size(), run.events.size());
	ASSERT_FALSE(run.events.empty());
	ASSERT_EQ(run.events[0], (DemonstrationEvent{k_nReplayEventTrick, 16}));
	const std::vector<std::string>& volumes = run.eventVolumes[0];
	for (const char* szVolume : {"1_A", "1_B"})
		EXPECT_NE(std::find(volumes.begin(), volumes.end(), szVolume), volumes.end()) << szVolume;
	EXPECT_EQ(std::find(volumes.begin(), volumes.end(), "G_Ledge1"), volumes.end()) << "nowhere near the ledge";
}

// A run that bails is put back at the park's respawn by the game and recorded again from there:
// the run says so, with the frame, so that demorec writes no such recording and fails.
TEST_P(DemonstrationRespawns, ARunPutBackAtTheRespawnSaysWhen)
{
	const RespawnCase& c = GetParam();
	const std::string sPath = Path();
	DemonstrationDescription description;
	DemonstrationRun run;
	std::string sError;
	ASSERT_TRUE(Play(c.szDescription, &run, &description, &sError)) << sError;
	const std::string sNote = Demonstration_RespawnNote(sPath, run);
	if (!c.bPutBack)
	{
		EXPECT_EQ(run.nRespawns, 0);
		EXPECT_EQ(run.nFirstRespawnFrame, -1);
		EXPECT_EQ(sNote, "") << "a run that was never put back says nothing";
		return;
	}
	EXPECT_GE(run.nRespawns, 1);
	ASSERT_GT(run.nFirstRespawnFrame, 0);
	EXPECT_LT(run.nFirstRespawnFrame, description.nFrames);
	// The recording started again at the respawn: it holds only the frames after it.
	EXPECT_LE(run.nFrames, description.nFrames - run.nFirstRespawnFrame);
	EXPECT_NE(sNote.find(sPath), std::string::npos) << sNote;
	EXPECT_NE(sNote.find("respawn at frame " + std::to_string(run.nFirstRespawnFrame)), std::string::npos) << sNote;
}

INSTANTIATE_TEST_SUITE_P(Table, DemonstrationRespawns,
	::testing::Values(
		// Two pushes along park 0's start line: the board rolls on.
		RespawnCase{"PushedAlongTheGround", k_szPushedAlongTheGround, false},
		// Dropped across the first rail by the funbox: it falls off, lies still and the game puts it back.
		RespawnCase{"DroppedAcrossARail", k_szDroppedAcrossARail, true}),
	[](const ::testing::TestParamInfo<RespawnCase>& info) { return std::string(info.param.szName); });

// The game's count of respawns goes into a recording's header: a run recorded after one that bailed
// is the same file as when recorded first, with no respawn in its header.
TEST_F(DemonstrationRuns, ABailDoesNotReachTheNextRunsRecording)
{
	DemonstrationDescription description;
	DemonstrationRun first, bailed, after;
	std::string sError;
	ASSERT_TRUE(Play(k_szPushedAlongTheGround, &first, &description, &sError)) << sError;
	ASSERT_TRUE(Play(k_szDroppedAcrossARail, &bailed, &description, &sError)) << sError;
	ASSERT_GE(bailed.nRespawns, 1);
	ASSERT_TRUE(Play(k_szPushedAlongTheGround, &after, &description, &sError)) << sError;
	EXPECT_EQ(after.nRespawns, 0);
	ASSERT_GE(after.block.size(), sizeof(ReplayCompressedHeader));
	ReplayCompressedHeader header;
	std::memcpy(&header, after.block.data(), sizeof(header));
	EXPECT_EQ(header.nRespawnCount, 0);
	EXPECT_TRUE(after.block == first.block) << "the same description makes the same file";
}

namespace
{

// A description of nFrames frames from start nStart of the park, placed as the park load places the
// board, with two pushes on the ground beside it.
std::string TwoPushesFromAStart(int nPark, int nStart, int nFrames)
{
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[nStart];
	// The board's +z end points back at the camera; a push rolls it the other way.
	const float fHeading = std::atan2(start.v3CameraPosition.x - start.v3Position.x,
							   start.v3CameraPosition.z - start.v3Position.z) *
		57.29578f;
	char szStart[128];
	std::snprintf(szStart, sizeof(szStart), "start %.3f %.3f %.3f %.2f\n", start.v3Position.x, start.v3Position.y,
		start.v3Position.z, fHeading);
	return "park " + std::to_string(nPark) + "\n" + szStart + "frames " + std::to_string(nFrames) +
		"\n5 0 press hud 560 500\n25 0 move hud 560 800\n26 0 release here\n"
		"45 0 press hud 560 500\n65 0 move hud 560 800\n66 0 release here\n";
}

bool DemonstrationRuns::PlayTwoPushes(int nPark, int nFrames, DemonstrationRun* pRun, int nStart)
{
	DemonstrationDescription description;
	std::string sError;
	bool bPlayed = Read(TwoPushesFromAStart(nPark, nStart, nFrames).c_str(), &description, &sError);
	description.bCrashOption = true;
	bPlayed = bPlayed && Demonstration_Play(description, pRun, &sError);
	EXPECT_TRUE(bPlayed) << sError;
	EXPECT_EQ(pRun->nRespawns, 0) << Demonstration_RespawnNote(Path(), *pRun);
	return bPlayed;
}

bool DemonstrationRuns::PlayTwoPushesFrom(int nPark, const VL::MFrame& start, int nFrames, DemonstrationRun* pRun)
{
	DemonstrationDescription description;
	std::string sError;
	bool bPlayed = Read(TwoPushesFromAStart(nPark, 0, nFrames).c_str(), &description, &sError);
	description.start = start;
	description.bCrashOption = true;
	bPlayed = bPlayed && Demonstration_Play(description, pRun, &sError);
	EXPECT_TRUE(bPlayed) << sError;
	EXPECT_EQ(pRun->nRespawns, 0) << Demonstration_RespawnNote(Path(), *pRun);
	return bPlayed;
}

// How far along the ground the run ended from the park's first start.
float RolledFromTheFirstStart(int nPark, const DemonstrationRun& run)
{
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[0];
	const float fDx = run.v3End.x - start.v3Position.x, fDz = run.v3End.z - start.v3Position.z;
	return std::sqrt(fDx * fDx + fDz * fDz);
}

// The board's pose at every frame a run recorded, oldest first.
std::vector<VL::MFrame> RecordedPoses(const DemonstrationRun& run)
{
	std::vector<uint8_t> block = run.block;
	std::vector<VL::MFrame> poses;
	if (block.size() < sizeof(ReplayCompressedHeader) ||
		Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(block.data()), block.size()) != 1u)
		return poses;
	const int nFirst = g_buffer.nWriteIndex + k_nReplayFrames - g_buffer.nFrames;
	for (int i = 0; i < g_buffer.nFrames; ++i)
		poses.push_back(ReplayPose_Get(g_buffer.pFrames[(nFirst + i) % k_nReplayFrames]));
	return poses;
}

// True when the park's surface lies just under v3Board.
bool OnTheParksSurface(int nPark, const VL::Vec3& v3Board)
{
	return Park(nPark).TestSegment(v3Board + VL::Vec3(0.0f, 2.0f, 0.0f), v3Board - VL::Vec3(0.0f, 3.0f, 0.0f)).bHit;
}

}   // namespace

// A park's first start, as the park load places the board: standing still with the camera behind
// it, facing away from the camera. Two pushes must take the board down into the park on its
// wheels: a start on a high deck needs a way down, not a drop the board falls off upside down.
TEST_F(DemonstrationRuns, TwoPushesFromAHighFirstStartRideDownIntoThePark)
{
	for (int nPark : {24})
	{
		SCOPED_TRACE("park " + std::to_string(nPark));
		const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[0];
		DemonstrationRun run;
		ASSERT_TRUE(PlayTwoPushes(nPark, 420, &run));
		EXPECT_GT(RolledFromTheFirstStart(nPark, run), 40.0f) << "the board rolls on into the park";
		EXPECT_LT(run.v3End.y, start.v3Position.y - 20.0f) << "down from the deck";
	}
}


namespace
{

struct FirstStartCase
{
	const char* szName;
	int nPark;
	int nFrames;   // the run's length, the pushes' 66 frames and the rolling on
};

class FirstStartRuns : public DemonstrationRuns, public ::testing::WithParamInterface<FirstStartCase>
{
};

}   // namespace

// Two pushes from a park's first start, as the park load places the board (the camera behind it,
// the push away from the camera), and a few seconds of rolling on: the board is still on its wheels,
// on the park's surface and has not been put back, whatever the start stands on (a deck, a tower,
// the ground). A start facing off a deck's back, or over a coping into vert, loses the board
// within those seconds: it lands on its back, or lies there until the game puts it back.
TEST_P(FirstStartRuns, TwoPushesLeaveTheBoardRollingOnItsWheels)
{
	const FirstStartCase& c = GetParam();
	DemonstrationRun run;
	ASSERT_TRUE(PlayTwoPushes(c.nPark, c.nFrames, &run));
	EXPECT_EQ(run.nFirstCrashFrame, -1) << "the game took the board for crashed";
	EXPECT_GT(RolledFromTheFirstStart(c.nPark, run), 10.0f) << "the board rolls away from the start";

	// The recording's last frame is the board's pose at the end.
	const std::vector<VL::MFrame> poses = RecordedPoses(run);
	ASSERT_FALSE(poses.empty());
	const VL::MFrame& end = poses.back();
	EXPECT_GT(end.m33Rotation[1].y, 0.5f) << "the board ends on its wheels, at " << end.v3Translation.x << " "
										  << end.v3Translation.y << " " << end.v3Translation.z;
	EXPECT_TRUE(OnTheParksSurface(c.nPark, end.v3Translation))
		<< "the board ends on the park's surface, at y " << end.v3Translation.y;
	// Nowhere on the way is it high over the park: it rode down, rather than off an edge.
	constexpr float k_fMostOverThePark = 6.0f;
	for (size_t i = 0; i < poses.size(); ++i)
	{
		const VL::Vec3& v3Board = poses[i].v3Translation;
		if (!Park(c.nPark).TestSegment(v3Board, v3Board - VL::Vec3(0.0f, k_fMostOverThePark, 0.0f)).bHit)
		{
			ADD_FAILURE() << "recorded frame " << i << ": the board is over nothing, at " << v3Board.x << " "
						  << v3Board.y << " " << v3Board.z;
			break;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Parks, FirstStartRuns,
	::testing::Values(FirstStartCase{"TheSchoolyard", 2, 300}, FirstStartCase{"TheWarehouse", 3, 300},
		FirstStartCase{"TheFactory", 5, 300}, FirstStartCase{"MondoRamp", 15, 300},
		FirstStartCase{"TheQuillan", 24, 300}),
	[](const ::testing::TestParamInfo<FirstStartCase>& info) { return std::string(info.param.szName); });

// Mondo Ramp's tower start drops down its giant bank into the quarter at the bank's foot, faster
// than anywhere else in the game. The quarter has to send an unsteered board straight up and back
// down its wall: a board still turning as it leaves the coping keeps turning through the long
// flight, comes down on its back and the player's first run ends in a bail. The bank's foot has to
// curve into the flat: a kink there stops the board's fall within a step or two, and the crash
// check takes that for a bail. Two pushes, then about fifteen seconds: down the bank, up the
// quarter, back in on its wheels and rolling on across the park.
TEST_F(DemonstrationRuns, MondoRampsGiantBankSendsTheBoardUpItsQuarterAndBackIn)
{
	constexpr int k_nPark = 15;
	constexpr int k_nTowerStart = 3;
	constexpr int k_nFrames = 900;
	DemonstrationRun run;
	ASSERT_TRUE(PlayTwoPushes(k_nPark, k_nFrames, &run, k_nTowerStart));
	const std::vector<VL::MFrame> poses = RecordedPoses(run);
	ASSERT_FALSE(poses.empty());

	// Big air is the park's point: past the bank's foot, the top of the flight is far over the quarter.
	const auto foot = std::find_if(poses.begin(), poses.end(),
		[](const VL::MFrame& pose) { return pose.v3Translation.y < 5.0f; });
	ASSERT_NE(foot, poses.end()) << "the board rides down the bank";
	const auto top = std::max_element(foot, poses.end(),
		[](const VL::MFrame& a, const VL::MFrame& b) { return a.v3Translation.y < b.v3Translation.y; });
	// Down the bank, through its foot and up the quarter without a bail (the run's first frames,
	// before the recording starts, are not in it).
	const int nTopFrame = int(top - poses.begin()) + (k_nFrames - int(poses.size()));
	EXPECT_TRUE(run.nFirstCrashFrame < 0 || run.nFirstCrashFrame > nTopFrame)
		<< "the game took the board for crashed at frame " << run.nFirstCrashFrame << ", before the top of its flight";
	constexpr float k_fBigAir = 20.0f;
	const VL::Vec3& v3Top = top->v3Translation;
	EXPECT_FALSE(Park(k_nPark).TestSegment(v3Top, v3Top - VL::Vec3(0.0f, k_fBigAir, 0.0f)).bHit)
		<< "the board flies out of the quarter, to y " << v3Top.y;

	// Up the wall and back down it, never further over than on its side.
	for (size_t i = 0; i < poses.size(); ++i)
	{
		if (poses[i].m33Rotation[1].y < -0.5f)
		{
			const VL::Vec3& v3Board = poses[i].v3Translation;
			ADD_FAILURE() << "recorded frame " << i << ": the board is on its back, at " << v3Board.x << " "
						  << v3Board.y << " " << v3Board.z;
			break;
		}
	}
	const VL::MFrame& end = poses.back();
	EXPECT_GT(end.m33Rotation[1].y, 0.5f) << "the board ends on its wheels";
	const VL::Vec3& v3End = end.v3Translation;
	EXPECT_TRUE(OnTheParksSurface(k_nPark, v3End))
		<< "the board ends on the park's surface, at " << v3End.x << " " << v3End.y << " " << v3End.z;
}

// Mondo Ramp's timed score missions start the board on a tower's deck, the camera behind it: the
// player's first pushes have to take it down the tower's bank, over the park all the way, through
// the bank's foot without a bail and on towards the quarter. A start facing the deck's back edge
// drops the board a hundred and more onto the ground behind the tower.
TEST_F(DemonstrationRuns, MondoRampsTimedMissionsStartDownTheirTowersBanks)
{
	constexpr int k_nPark = 15;
	// Down the bank and past its foot, before the quarter sends the board up over its coping.
	constexpr int k_nFrames = 215;
	const WorldInfo& park = g_pWorldInfo[k_nPark];
	int nTimed = 0;
	for (int i = 0; i < park.nNumMissions; ++i)
	{
		const MissionInfo& mission = park.pMissionList[i];
		if (mission.eType != eMissionScore)
			continue;
		++nTimed;
		SCOPED_TRACE(Narrow(mission.name.GetChars()));
		const VL::Vec3& v3Start = mission.startFrame.v3Translation;
		DemonstrationRun run;
		ASSERT_TRUE(PlayTwoPushesFrom(k_nPark, mission.startFrame, k_nFrames, &run));
		EXPECT_EQ(run.nFirstCrashFrame, -1) << "the game took the board for crashed";
		const std::vector<VL::MFrame> poses = RecordedPoses(run);
		ASSERT_FALSE(poses.empty());

		EXPECT_TRUE(std::any_of(poses.begin(), poses.end(),
			[](const VL::MFrame& pose) { return pose.v3Translation.y < 2.0f; }))
			<< "the board rides down to the bank's foot";
		constexpr float k_fMostOverThePark = 6.0f;
		for (size_t f = 0; f < poses.size(); ++f)
		{
			const VL::Vec3& v3Board = poses[f].v3Translation;
			if (!Park(k_nPark).TestSegment(v3Board, v3Board - VL::Vec3(0.0f, k_fMostOverThePark, 0.0f)).bHit ||
				poses[f].m33Rotation[1].y < 0.0f)
			{
				ADD_FAILURE() << "recorded frame " << f << ": the board is over nothing or upside down, at "
							  << v3Board.x << " " << v3Board.y << " " << v3Board.z;
				break;
			}
		}
		const VL::MFrame& end = poses.back();
		EXPECT_GT(end.m33Rotation[1].y, 0.5f) << "the board ends on its wheels";
		EXPECT_TRUE(OnTheParksSurface(k_nPark, end.v3Translation))
			<< "the board ends on the park's surface, at y " << end.v3Translation.y;
		EXPECT_LT(end.v3Translation.y, v3Start.y - 100.0f) << "down from the deck";
		EXPECT_GT(end.v3Translation.x, v3Start.x + 100.0f) << "along the bank";
	}
	EXPECT_EQ(nTimed, 3) << "15, 30 and 60 seconds";
}

TEST(DemonstrationRespawnNote, NamesTheFirstRespawnAndHowManyThereWere)
{
	DemonstrationRun run;
	EXPECT_EQ(Demonstration_RespawnNote("a.touch", run), "");
	run.nRespawns = 1;
	run.nFirstRespawnFrame = 146;
	const std::string sOnce = Demonstration_RespawnNote("a.touch", run);
	EXPECT_EQ(sOnce.rfind("a.touch: the board was put back at the park's respawn at frame 146,", 0), 0u) << sOnce;
	EXPECT_EQ(sOnce.find("times in all"), std::string::npos) << sOnce;
	run.nRespawns = 3;
	EXPECT_NE(Demonstration_RespawnNote("a.touch", run).find("at frame 146 (3 times in all)"), std::string::npos);
}
