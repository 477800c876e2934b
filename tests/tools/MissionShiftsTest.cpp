// Whether a player who copies a mission's demonstration still does the mission: the pushes that
// open the run are easy to copy, but no player pops on the demonstration's frame, so every touch
// after them is moved 5 frames earlier and 5 frames later, and the run played again on the game
// must still show what its mission asks for (its trick, grind, gap and count, on its feature).
//
// A measure for the parks' work rather than a check the build holds yet: it runs only when asked,
//
//     build/<tree>/tests/tools/tools_tests --gtest_also_run_disabled_tests --gtest_filter='*MissionShifts*'
//
// and prints, per park, each demonstrated mission's answer unshifted (which must hold: the
// demonstration check asks it too) and at both shifts, and how many hold at both. The mission types that ask for no feature (pushing, steering) are printed but not counted.
#include "Demonstration.h"
#include "DemonstrationPlayTest.h"

#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The parks whose demonstrations are recorded, as the demonstration check lists them.
constexpr int k_aRecordedParks[] = {0, 1, 2, 3, 4, 5, 11, 15, 18, 20, 22, 24};
// The demonstration as recorded first, as a control: it shows its mission, or the check says why.
constexpr int k_anShifts[] = {0, -5, 5};
// A push is a swipe beside the board, pressed on the screen's right part.
constexpr float k_fPushPressX = 480.0f;

bool IsPushPress(const ScenarioTouch& touch)
{
	return touch.eAction == ScenarioAction::ePress && touch.target.eKind == ScenarioTarget::eHud &&
		touch.target.v3Point.x >= k_fPushPressX;
}

// The touches after a run's opening pushes moved by nShift frames (never onto or before the last
// frame of a touch before them): the opening pushes are every push pressed before the first other
// press, each with its moves and its release. *pnFrom is that first other press's frame (-1 when
// there is none).
std::vector<ScenarioTouch> MissionShifts_Shift(const std::vector<ScenarioTouch>& touches, int nShift, int* pnFrom)
{
	int nFrom = -1;
	for (const ScenarioTouch& touch : touches)
		if (touch.eAction == ScenarioAction::ePress && !IsPushPress(touch) && (nFrom < 0 || touch.nFrame < nFrom))
			nFrom = touch.nFrame;
	*pnFrom = nFrom;
	std::vector<ScenarioTouch> shifted = touches;
	if (nFrom < 0)
		return shifted;
	// The slots still pushing at nFrom keep their touches up to their release.
	std::vector<ScenarioTouch*> order;
	for (ScenarioTouch& touch : shifted)
		order.push_back(&touch);
	std::stable_sort(order.begin(), order.end(), [](const ScenarioTouch* a, const ScenarioTouch* b) { return a->nFrame < b->nFrame; });
	int nFloor = 0;
	for (const ScenarioTouch* pTouch : order)
		if (pTouch->nFrame < nFrom)
			nFloor = pTouch->nFrame + 1;
	bool abPushing[8] = {};
	for (ScenarioTouch* pTouch : order)
	{
		const size_t nSlot = size_t(std::clamp(pTouch->nSlot, 0, 7));
		if (pTouch->nFrame < nFrom)
		{
			if (pTouch->eAction == ScenarioAction::ePress)
				abPushing[nSlot] = true;
			else if (pTouch->eAction == ScenarioAction::eRelease)
				abPushing[nSlot] = false;
			continue;
		}
		if (abPushing[nSlot])
		{
			if (pTouch->eAction == ScenarioAction::eRelease)
				abPushing[nSlot] = false;
			continue;
		}
		pTouch->nFrame = std::max(nFloor, pTouch->nFrame + nShift);
	}
	return shifted;
}

ScenarioTouch Touch(int nFrame, int nSlot, ScenarioAction eAction, float x = 0.0f)
{
	ScenarioTouch touch;
	touch.nFrame = nFrame;
	touch.nSlot = nSlot;
	touch.eAction = eAction;
	touch.target = eAction == ScenarioAction::eRelease ? ScenarioTarget::Here() : ScenarioTarget::Hud(x, 500.0f);
	return touch;
}

}   // namespace

// What moves: everything from the first press that is no push on, but a push still held then.
TEST(MissionShifts, MoveEveryTouchAfterTheOpeningPushes)
{
	using A = ScenarioAction;
	struct Case
	{
		const char* szName;
		std::vector<ScenarioTouch> touches;
		int nShift;
		int nFrom;
		std::vector<int> frames;
	};
	const Case cases[] = {
		{"two pushes, then an ollie, later",
			{Touch(5, 0, A::ePress, 560), Touch(26, 0, A::eRelease), Touch(45, 0, A::ePress, 560), Touch(66, 0, A::eRelease),
				Touch(120, 0, A::ePress, 320), Touch(130, 0, A::eRelease)},
			5, 120, {5, 26, 45, 66, 125, 135}},
		{"two pushes, then an ollie, earlier",
			{Touch(5, 0, A::ePress, 560), Touch(26, 0, A::eRelease), Touch(45, 0, A::ePress, 560), Touch(66, 0, A::eRelease),
				Touch(120, 0, A::ePress, 320), Touch(130, 0, A::eRelease)},
			-5, 120, {5, 26, 45, 66, 115, 125}},
		{"a push after the first trick moves with it",
			{Touch(5, 0, A::ePress, 560), Touch(26, 0, A::eRelease), Touch(100, 0, A::ePress, 320), Touch(110, 0, A::eRelease),
				Touch(150, 0, A::ePress, 560), Touch(170, 0, A::eRelease)},
			5, 100, {5, 26, 105, 115, 155, 175}},
		{"a push held over the first trick keeps its release",
			{Touch(5, 0, A::ePress, 560), Touch(40, 0, A::eRelease), Touch(30, 1, A::ePress, 320), Touch(50, 1, A::eRelease)},
			5, 30, {5, 40, 35, 55}},
		{"no push: everything moves", {Touch(10, 0, A::ePress, 320), Touch(20, 0, A::eRelease)}, 5, 10, {15, 25}},
		{"never into the pushes",
			{Touch(5, 0, A::ePress, 560), Touch(26, 0, A::eRelease), Touch(29, 0, A::ePress, 320), Touch(40, 0, A::eRelease)},
			-5, 29, {5, 26, 27, 35}},
		{"only pushes: nothing moves", {Touch(5, 0, A::ePress, 560), Touch(26, 0, A::eRelease)}, 5, -1, {5, 26}},
	};
	for (const Case& c : cases)
	{
		int nFrom = 0;
		const std::vector<ScenarioTouch> shifted = MissionShifts_Shift(c.touches, c.nShift, &nFrom);
		EXPECT_EQ(nFrom, c.nFrom) << c.szName;
		std::vector<int> frames;
		for (const ScenarioTouch& touch : shifted)
			frames.push_back(touch.nFrame);
		EXPECT_EQ(frames, c.frames) << c.szName;
	}
}

namespace
{

class MissionShifts : public DemonstrationPlayTest, public ::testing::WithParamInterface<int>
{
};

}   // namespace

TEST_P(MissionShifts, DISABLED_PrintWhichMissionsHoldWhenTheTouchesComeFiveFramesOff)
{
	const int nPark = GetParam();
	const WorldInfo& park = g_pWorldInfo[nPark];
	const std::string sFolder = std::string(ZEMBRA_SOURCE_DIR) + "/content/missions/" + Demonstration_Folder(nPark) + "/";
	int nCounted = 0;
	int nHeld = 0;
	for (int i = 0; i < park.nNumMissions; ++i)
	{
		const MissionInfo& mission = park.pMissionList[i];
		if (mission.szDemoFile == nullptr)
			continue;
		std::string sStem = mission.szDemoFile;
		sStem.erase(sStem.rfind(".bin"));
		const std::string sDescription = sFolder + sStem + ".touch";
		if (!std::filesystem::exists(sDescription))
			continue;
		DemonstrationDescription description;
		std::string sError;
		ASSERT_TRUE(Demonstration_ReadDescription(sDescription, &description, &sError)) << sError;
		const bool bCounted = mission.eType != eMissionPush && mission.eType != eMissionSteer;
		std::string sLine;
		bool bAll = true;
		for (int nShift : k_anShifts)
		{
			DemonstrationDescription shifted = description;
			int nFrom = -1;
			shifted.touches = MissionShifts_Shift(description.touches, nShift, &nFrom);
			shifted.nFrames = std::min(k_nDemonstrationMostFrames, description.nFrames + std::max(nShift, 0));
			DemonstrationRun run;
			std::string sReason;
			const bool bShows = Demonstration_Play(shifted, &run, &sError) && run.nRespawns == 0 &&
				Demonstration_ShowsMission(nPark, mission, run, &sReason);
			if (nShift == 0)
			{
				EXPECT_TRUE(bShows) << sStem << " unshifted: " << sReason << sError;
			}
			else
				bAll = bAll && bShows;
			char szPart[64];
			std::snprintf(szPart, sizeof(szPart), "  %+d from %d: %s", nShift, nFrom, bShows ? "holds" : "fails");
			sLine += szPart;
			if (!bShows)
				sLine += " (" + (run.nRespawns > 0 ? std::string("put back") : sReason.empty() ? sError : sReason) + ")";
		}
		if (bCounted)
		{
			++nCounted;
			nHeld += bAll ? 1 : 0;
		}
		std::printf("park %d %s%s:%s\n", nPark, sStem.c_str(), bCounted ? "" : " (not counted)", sLine.c_str());
	}
	std::printf("park %d: %d of %d missions hold at both shifts\n", nPark, nHeld, nCounted);
}

INSTANTIATE_TEST_SUITE_P(Parks, MissionShifts, ::testing::ValuesIn(k_aRecordedParks),
	[](const ::testing::TestParamInfo<int>& info) { return "Park" + std::to_string(info.param); });
