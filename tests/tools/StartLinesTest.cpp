// A park's starts ridden as a player rides from them: the board put down at the start as a respawn
// leaves it (standing, facing away from the start's camera), two pushes, and an ollie at the frame
// the scene names (the tail, where the camera behind the board shows it, flicked down the screen
// and let go, then a finger held still on the deck, as the help page teaches and the missions'
// demonstrations pop). The game, with its crash option on as a fresh game has
// it, must count a gap, or a grind in a combination the board does not lose, and never put the
// board back at the respawn.
//
// A scene lists the lines it promises in "startLines": [{"start": 0, "pop": 150}, ...]; each entry
// is one case, so a scene joins by listing its starts. A start that stands right behind its feature
// names one push ("pushes": 1): a second would carry the board into the feature before it can pop.
// The sanitized tree, where a ride costs many times more, rides only the first line each scene lists.
#include "Demonstration.h"
#include "DemonstrationPlayTest.h"

#include "game/replay/Replay.h"
#include "support/Sanitized.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Frames the ride goes on after the pop: the ollie is in the air about 80, a grind or a second
// landing after it needs the rest.
constexpr int k_nFramesAfterPop = 240;

struct StartLineCase
{
	std::string sScene;
	int nPark = -1;
	int nStart = -1;
	int nPopFrame = -1;
	int nPushes = 2;
};

void PrintTo(const StartLineCase& c, std::ostream* pStream)
{
	*pStream << c.sScene << " start " << c.nStart << ", " << c.nPushes << " pushes, pop at frame " << c.nPopFrame;
}

struct Scene
{
	std::string sName;
	nlohmann::json scene;   // discarded when the file is no JSON object
};

// The scenes of content/parks, in name order, read once for every list of cases made from them.
const std::vector<Scene>& Scenes()
{
	static const std::vector<Scene> s_scenes = [] {
		std::vector<Scene> scenes;
		for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
		{
			if (entry.path().extension() != ".json")
				continue;
			nlohmann::json scene = nlohmann::json::parse(TempFolders::ReadFile(entry.path().string()), nullptr, false);
			if (!scene.is_object())
				scene = nlohmann::json(nlohmann::json::value_t::discarded);
			scenes.push_back(Scene{entry.path().filename().string(), std::move(scene)});
		}
		std::sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.sName < b.sName; });
		return scenes;
	}();
	return s_scenes;
}

// A whole number of an entry, nDefault when the entry has none, -1 when it is something else (the
// checks of the case then refuse it rather than the reading throwing).
int WholeNumber(const nlohmann::json& entry, const char* szKey, int nDefault)
{
	if (!entry.is_object() || !entry.contains(szKey))
		return nDefault;
	return entry[szKey].is_number_integer() ? entry[szKey].get<int>() : -1;
}

std::vector<StartLineCase> AllStartLines()
{
	std::vector<StartLineCase> cases;
	for (const Scene& scene : Scenes())
	{
		if (scene.scene.is_discarded())
		{
			// A scene that cannot be read is one failing case.
			cases.push_back(StartLineCase{scene.sName});
			continue;
		}
		const nlohmann::json& lines = scene.scene.value("startLines", nlohmann::json::array());
		for (const nlohmann::json& line : lines)
		{
			cases.push_back(StartLineCase{scene.sName, WholeNumber(scene.scene, "parkIndex", -1), WholeNumber(line, "start", -1),
				WholeNumber(line, "pop", -1), WholeNumber(line, "pushes", 2)});
			if (k_bSanitized)
				break;
		}
	}
	return cases;
}

std::string CaseName(const ::testing::TestParamInfo<StartLineCase>& info)
{
	if (info.param.nPark < 0)
		return "Unreadable" + std::to_string(info.index);
	return "Park" + std::to_string(info.param.nPark) + "Start" + std::to_string(info.param.nStart) + "Pop" +
		std::to_string(info.param.nPopFrame) + (info.param.nPushes == 2 ? "" : "Pushes" + std::to_string(info.param.nPushes));
}

// The scenarios' pushes: a swipe down the screen beside the board, pressed at the first frame and
// let go at the second.
struct Push
{
	int nPress;
	int nRelease;
};
constexpr Push k_aPushes[] = {{5, 26}, {45, 66}};

// The description of a ride of nFrames: the start as the park load places the board, the
// scenarios' first nPushes pushes on the ground beside it.
std::string PushesFromStart(int nPark, int nStart, int nPushes, int nFrames)
{
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[nStart];
	// The board's +z end points back at the camera; a push rolls it the other way.
	const float fHeading = std::atan2(start.v3CameraPosition.x - start.v3Position.x,
							   start.v3CameraPosition.z - start.v3Position.z) *
		57.29578f;
	char szText[160];
	std::snprintf(szText, sizeof(szText), "park %d\nstart %.3f %.3f %.3f %.2f\nframes %d\n", nPark, double(start.v3Position.x),
		double(start.v3Position.y), double(start.v3Position.z), double(fHeading), nFrames);
	std::string sRide = szText;
	for (int i = 0; i < nPushes; ++i)
	{
		std::snprintf(szText, sizeof(szText), "%d 0 press hud 560 500\n%d 0 move hud 560 800\n%d 0 release here\n",
			k_aPushes[i].nPress, k_aPushes[i].nRelease - 1, k_aPushes[i].nRelease);
		sRide += szText;
	}
	return sRide;
}

// The line's ride: the pushes, then the ollie at nPop.
std::string RideFromStart(int nPark, int nStart, int nPushes, int nPop)
{
	char szText[200];
	std::snprintf(szText, sizeof(szText),
		"%d 0 press hud 320 634\n%d 0 move hud 320 784\n%d 0 move hud 322 940\n%d 0 release here\n"
		"%d 0 press hud 320 600\n%d 0 release here\n",
		nPop, nPop + 4, nPop + 5, nPop + 10, nPop + 12, nPop + 200);
	return PushesFromStart(nPark, nStart, nPushes, nPop + k_nFramesAfterPop) + szText;
}

// A grind counts unless the board fell off the combination it is in: a lost combination scores
// the player nothing. One still going when the ride ends is not lost yet, unless the board lies on
// its back: the game only takes a board for crashed when it lands hard, so one that tipped over
// slowly keeps its combination open until the player gives up and respawns.
bool ReachesTheLine(const DemonstrationRun& run)
{
	if (!run.gaps.empty())
		return true;
	bool bGrindInCombo = false;
	for (const DemonstrationEvent& event : run.events)
	{
		if (event.nKind == k_nReplayComboLanded || event.nKind == k_nReplayComboLost)
		{
			if (bGrindInCombo && event.nKind == k_nReplayComboLanded)
				return true;
			bGrindInCombo = false;
		}
		else if (event.nKind == k_nReplayEventGrind)
			bGrindInCombo = true;
	}
	return bGrindInCombo && run.v3EndUp.y > 0.0f;
}

class StartLines : public DemonstrationPlayTest, public ::testing::WithParamInterface<StartLineCase>
{
protected:
	TempFolders temp;
};

}   // namespace

TEST_P(StartLines, APushedBoardReachesAGapOrAGrind)
{
	const StartLineCase& c = GetParam();
	ASSERT_GE(c.nPark, 0) << c.sScene << " cannot be read";
	ASSERT_GE(c.nStart, 0) << "a start line names no start";
	ASSERT_LT(c.nStart, g_pWorldInfo[c.nPark].nNumStartPositions) << "park " << c.nPark << " has no such start";
	ASSERT_GE(c.nPushes, 1) << "a line starts with a push";
	ASSERT_LE(c.nPushes, int(std::size(k_aPushes))) << "the scenarios push at most twice";
	ASSERT_GT(c.nPopFrame, k_aPushes[c.nPushes - 1].nRelease) << "the ollie comes after the pushes";

	const std::string sPath = temp.sRoot + "/line.touch";
	ASSERT_TRUE(TempFolders::WriteFile(sPath, RideFromStart(c.nPark, c.nStart, c.nPushes, c.nPopFrame)));
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
	description.bCrashOption = true;
	DemonstrationRun run;
	ASSERT_TRUE(Demonstration_Play(description, &run, &sError)) << sError;

	EXPECT_EQ(run.nRespawns, 0) << Demonstration_RespawnNote(sPath, run);
	EXPECT_TRUE(ReachesTheLine(run))
		<< "park " << c.nPark << " start " << c.nStart << ": no gap and no grind that was not lost; the board ended at (" << run.v3End.x
		<< ", " << run.v3End.y << ", " << run.v3End.z << ") with its deck's up axis at " << run.v3EndUp.y;
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartLines, ::testing::ValuesIn(AllStartLines()), CaseName);

namespace
{

// Frames a put-down board is watched for: the first push is let go at 26, and a board that took it
// has rolled well clear of its start by then.
constexpr int k_nPutDownFrames = 45;
// How far a board that took the first push has rolled from its start by then, at the least.
constexpr float k_fPushedDistance = 1.0f;

struct PutDownCase
{
	int nPark;
	int nStart;
	// Why the board locks there, where the scene lists the start as one that does.
	std::string sLocksBecause;
	// What is wrong with a scene's lockingStarts entry that is a case of its own, failing.
	std::string sBadEntry;
};

void PrintTo(const PutDownCase& c, std::ostream* pStream)
{
	*pStream << "park " << c.nPark << " start " << c.nStart;
}

// Every start of every park, with the reasons scenes give for starts that lock the board
// ("lockingStarts": [{"start": 0, "why": "..."}]); an entry that names no start of its park or gives
// no reason is a failing case, never passed over.
std::vector<PutDownCase> AllStarts()
{
	std::vector<std::vector<std::string>> reasons(k_nNumWorlds);
	for (int nPark = 0; nPark < k_nNumWorlds; ++nPark)
		reasons[size_t(nPark)].resize(size_t(g_pWorldInfo[nPark].nNumStartPositions));
	std::vector<PutDownCase> cases;
	for (const Scene& scene : Scenes())
	{
		const int nPark = scene.scene.is_discarded() ? -1 : WholeNumber(scene.scene, "parkIndex", -1);
		if (nPark < 0 || nPark >= k_nNumWorlds)
			continue;
		for (const nlohmann::json& locking : scene.scene.value("lockingStarts", nlohmann::json::array()))
		{
			const int nStart = WholeNumber(locking, "start", -1);
			const bool bReason = locking.is_object() && locking.contains("why") && locking["why"].is_string() &&
				!locking["why"].get<std::string>().empty();
			if (nStart < 0 || nStart >= g_pWorldInfo[nPark].nNumStartPositions || !bReason)
				cases.push_back(PutDownCase{nPark, nStart, "",
					scene.sName + ": a lockingStarts entry must name a start of park " + std::to_string(nPark) +
						" and say why it locks: " + locking.dump()});
			else
				reasons[size_t(nPark)][size_t(nStart)] = locking["why"].get<std::string>();
		}
	}
	for (int nPark = 0; nPark < k_nNumWorlds; ++nPark)
		for (int nStart = 0; nStart < g_pWorldInfo[nPark].nNumStartPositions; ++nStart)
		{
			cases.push_back(PutDownCase{nPark, nStart, reasons[size_t(nPark)][size_t(nStart)], ""});
			if (k_bSanitized)
				break;
		}
	return cases;
}

class StartPutDown : public DemonstrationPlayTest, public ::testing::WithParamInterface<PutDownCase>
{
protected:
	TempFolders temp;
};

}   // namespace

// A board put down at a start stands a little above the deck and drops onto it; one that comes down
// on a grindable edge locks into a grind, and the game takes no push while a grind holds, so the
// player's first push would do nothing for half a second. Every start must take it, but for those
// its scene lists with the reason: they must still lock, so the list stays true.
TEST_P(StartPutDown, TheFirstPushRollsTheBoard)
{
	const PutDownCase& c = GetParam();
	ASSERT_TRUE(c.sBadEntry.empty()) << c.sBadEntry;
	const StartPosition& start = g_pWorldInfo[c.nPark].pStartPositions[c.nStart];
	const std::string sPath = temp.sRoot + "/putdown.touch";
	ASSERT_TRUE(TempFolders::WriteFile(sPath, PushesFromStart(c.nPark, c.nStart, 1, k_nPutDownFrames)));
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
	DemonstrationRun run;
	// A board that never moves records nothing; any other failure (a park that does not load) is one.
	const bool bRecorded = Demonstration_Play(description, &run, &sError);
	ASSERT_TRUE(bRecorded || sError == k_szDemonstrationNothingRecorded) << sError;
	const float fRolled =
		bRecorded ? std::hypot(run.v3End.x - start.v3Position.x, run.v3End.z - start.v3Position.z) : 0.0f;
	if (c.sLocksBecause.empty())
	{
		EXPECT_GT(fRolled, k_fPushedDistance) << "park " << c.nPark << " start " << c.nStart << ": the board rolled "
											  << fRolled << " after the first push";
	}
	else
	{
		EXPECT_LE(fRolled, k_fPushedDistance) << "park " << c.nPark << " start " << c.nStart
											  << " is listed as locking the board, but it rolled " << fRolled
											  << " after the first push: take it off the scene's lockingStarts";
	}
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartPutDown, ::testing::ValuesIn(AllStarts()),
	[](const ::testing::TestParamInfo<PutDownCase>& info) {
		if (!info.param.sBadEntry.empty())
			return "Park" + std::to_string(info.param.nPark) + "BadLockingStart" + std::to_string(info.index);
		return "Park" + std::to_string(info.param.nPark) + "Start" + std::to_string(info.param.nStart);
	});

namespace
{

struct LineEndCase
{
	const char* szName;
	std::vector<DemonstrationEvent> events;
	std::vector<int> gaps;
	float fEndUpY;
	bool bReached;
};

constexpr DemonstrationEvent k_ollie{0x00, 1};
constexpr DemonstrationEvent k_grind{k_nReplayEventGrind, 1};
constexpr DemonstrationEvent k_landed{k_nReplayComboLanded, 0};
constexpr DemonstrationEvent k_lost{k_nReplayComboLost, 0};

}   // namespace

TEST(StartLineEnd, CountsWhatScoresThePlayer)
{
	const LineEndCase cases[] = {
		{"a gap", {k_ollie, k_landed}, {3}, 1.0f, true},
		{"a grind landed", {k_ollie, k_grind, k_landed}, {}, 1.0f, true},
		{"a grind lost", {k_ollie, k_grind, k_lost}, {}, 1.0f, false},
		{"a lost grind, then a trick landed", {k_grind, k_lost, k_ollie, k_landed}, {}, 1.0f, false},
		{"a grind still going, board on its wheels", {k_ollie, k_grind}, {}, 0.9f, true},
		{"a grind still going, board on its back", {k_ollie, k_grind}, {}, -0.95f, false},
		{"a landed grind, board then on its back", {k_grind, k_landed, k_ollie}, {}, -1.0f, true},
		{"only a trick", {k_ollie, k_landed}, {}, 1.0f, false},
	};
	for (const LineEndCase& c : cases)
	{
		DemonstrationRun run;
		run.events = c.events;
		run.gaps = c.gaps;
		run.v3EndUp = VL::Vec3(0.0f, c.fEndUpY, 0.0f);
		EXPECT_EQ(ReachesTheLine(run), c.bReached) << c.szName;
	}
}
