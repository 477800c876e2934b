/*
 * Drives the per-step updates of the wall ride, the manual and the gap search on a board that no
 * physics moves. A test writes the values a physics step would leave behind (wheels down, wheel
 * mask, contact flag, ground normal, velocity or frame), then calls an update, once per simulated
 * step. Results are read from the HUD messages and replay events caught by listeners, and from the
 * global trick, combo and statistics state. That state is shared by the whole test program, so the
 * fixture resets it around each test, and loops that need a fresh start call TearDown and then
 * SetUp, in that order. A derived fixture adds a two-volume park for the gaps.
 */
#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/HeldTricks.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
StreetLeagueScoring s_savedStreetLeague;

// The listeners are plain functions registered without a context pointer, so what they catch is
// kept at file scope and emptied in SetUp.
std::vector<std::wstring> s_messages;
std::vector<uint64_t> s_events;

void RecordMessage(const wchar_t* szText, int, void*)
{
	s_messages.emplace_back(szText);
}

void RecordEvent(uint64_t nEvent, void*)
{
	s_events.push_back(nEvent);
}

std::wstring WideText(int32_t nId)
{
	return g_localisationManager.GetText(nId).GetChars();
}

// A board body (not in a physics world) with its wheels 0.8 apart across and 2 along, the step's
// contact records cleared, messages and replay events recorded.
class HeldTrickSteps : public ::testing::Test
{
protected:
	// Must be paired with TearDown before it runs again: a second call on its own would lose the
	// first board body and overwrite the saved street-league scoring with the cleared one.
	void SetUp() override
	{
		const VL::Vec3 centres[4] = {VL::Vec3(0.4f, 0.0f, 1.0f), VL::Vec3(-0.4f, 0.0f, 1.0f), VL::Vec3(0.4f, 0.0f, -1.0f),
			VL::Vec3(-0.4f, 0.0f, -1.0f)};
		const float radii[4] = {0.1f, 0.1f, 0.1f, 0.1f};
		VL::Vec3 points[18];
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		g_pDynamicObjectSkateboard = pBody;
		TrickState_Reset();
		// Street-league scoring left on by an earlier test would change every manual's thresholds.
		s_savedStreetLeague = g_slsScoring;
		g_slsScoring = StreetLeagueScoring();
		g_eTrickStart = 0;
		g_trickFlow = TrickFlow();
		g_comboStatics = ComboStatics();
		g_bLookingForGap = false;
		g_nNumWheelsOnGround = 0;
		g_nWhichWheelsOnGround = 0;
		g_bCollisionOccured = false;
		std::memset(g_pbCollided, 0, sizeof(g_pbCollided));
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_bIsGoofy = false;
		g_achievementState = AchievementState();
		s_messages.clear();
		s_events.clear();
		// Registered after the resets above, so a test starts with both lists empty.
		Hud_SetMessageListener(RecordMessage, nullptr);
		Replay_SetEventListener(RecordEvent, nullptr);
	}
	void TearDown() override
	{
		g_slsScoring = s_savedStreetLeague;
		Hud_SetMessageListener(nullptr, nullptr);
		Replay_SetEventListener(nullptr, nullptr);
		// The global pointer is cleared before the body is released, so it never points at a
		// released board.
		g_pDynamicObjectSkateboard = nullptr;
		pBody->Release();
		g_durorTouchPosFirst.Reset();
		TrickState_Reset();
		// A goofy case sets the stance; later tests of the program expect a regular one.
		g_bIsGoofy = false;
	}

	// On a wall facing +x: two wheels down, the ground normal level, sliding along z.
	void OnWall(bool bOnWall)
	{
		// A step off the wall has no wheels down and an upright normal, but keeps the same
		// velocity, so only the contact with the wall changes between the two cases.
		g_nNumWheelsOnGround = bOnWall ? 2 : 0;
		pBody->v3GroundNormal = bOnWall ? VL::Vec3(1.0f, 0.0f, 0.0f) : VL::Vec3(0.0f, 1.0f, 0.0f);
		pBody->v3Velocity = VL::Vec3(0.0f, 0.0f, 3.0f);
	}

	// Filters by event kind, because the replay listener receives every event and not just tricks.
	// The order of recording is kept.
	std::vector<int32_t> RecordedTricks() const
	{
		std::vector<int32_t> tricks;
		for (uint64_t nEvent : s_events)
		{
			if (ReplayEvent_Kind(nEvent) == k_nReplayEventTrick)
				tricks.push_back(ReplayEvent_Id(nEvent));
		}
		return tricks;
	}

	VL::DynamicObjectSkateboard* pBody = nullptr;
};
}   // namespace

TEST_F(HeldTrickSteps, WallRideShowsItsNameAndEndsAsItsOwnCombo)
{
	g_achievementState.nKickflipStreak = 3;
	// Nine steps stay silent and the tenth names the trick, so the loop stops one short of the
	// threshold.
	for (int i = 0; i < 9; ++i)
	{
		OnWall(true);
		g_game.UpdateWallRide();
	}
	EXPECT_TRUE(s_messages.empty());
	OnWall(true);
	g_game.UpdateWallRide();
	ASSERT_EQ(s_messages.size(), 1u);
	EXPECT_EQ(s_messages[0], WideText(Trick_GetNameId(k_nTrickWallRide, false)));
	for (int i = 0; i < 4; ++i)
	{
		OnWall(true);
		g_game.UpdateWallRide();
	}
	// The ride is recorded only after eleven steps in a row off the wall.
	for (int i = 0; i < 11; ++i)
	{
		OnWall(false);
		g_game.UpdateWallRide();
	}
	ASSERT_EQ(s_events.size(), 1u);
	EXPECT_EQ(ReplayEvent_Id(s_events[0]), k_nTrickWallRide);
	// Quality is 5 plus one for each moving step after the tenth: 10 + 4 steps on the wall give 5
	// + 4 = 9.
	EXPECT_EQ(ReplayEvent_Quality(s_events[0]), 9u);
	// The whole combo: landed at once (the kickflip streak is broken) and emptied.
	EXPECT_EQ(g_achievementState.nKickflipStreak, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
}

TEST_F(HeldTrickSteps, WallRideInsideACombo)
{
	// With a trick already in the buffer, the wall ride joins that combo as its second entry
	// instead of landing by itself. The combo stays open, which is why the kickflip streak is
	// still 3 at the end.
	Combo_AppendTrick(0, VL::Vec3());
	g_achievementState.nKickflipStreak = 3;
	for (int i = 0; i < 12; ++i)
	{
		OnWall(true);
		g_game.UpdateWallRide();
	}
	for (int i = 0; i < 11; ++i)
	{
		OnWall(false);
		g_game.UpdateWallRide();
	}
	ASSERT_EQ(g_nTrickBufferSize, 2);
	// 186 is twice 93, the wall ride's trick number.
	EXPECT_EQ(g_pCurrentTrickBuffer[1].nCode, 186u);
	EXPECT_EQ(g_achievementState.nKickflipStreak, 3);
}

TEST_F(HeldTrickSteps, NotOnAWall)
{
	// Each case breaks one condition of a wall ride and keeps the others met, so a failure points
	// at that condition. The slope's normal has an upward part of 0.01, which is already too much
	// for a wall.
	struct Case { const char* szName; int nWheels; VL::Vec3 v3Normal; bool bContact; int32_t nGrind; uint32_t nAttribute; };
	const Case cases[] = {
		{"a wheel on a no-wall surface", 2, VL::Vec3(1.0f, 0.0f, 0.0f), false, 0, 0x400},
		{"grinding", 2, VL::Vec3(1.0f, 0.0f, 0.0f), false, 3, 0},
		{"another contact", 2, VL::Vec3(1.0f, 0.0f, 0.0f), true, 0, 0},
		{"a slope", 2, VL::Vec3(0.99995f, 0.01f, 0.0f), false, 0, 0},
		{"one wheel", 1, VL::Vec3(1.0f, 0.0f, 0.0f), false, 0, 0},
	};
	for (const Case& c : cases)
	{
		TearDown();
		SetUp();
		// Twenty steps are twice the ten that would name a wall ride, and the step count must
		// still be 0 after them.
		for (int i = 0; i < 20; ++i)
		{
			g_nNumWheelsOnGround = c.nWheels;
			pBody->v3GroundNormal = c.v3Normal;
			g_bCollisionOccured = c.bContact;
			g_grindState.eGrind = c.nGrind;
			// The wheel is flagged as on the ground so that its ground attribute belongs to a
			// wheel in contact.
			pBody->wheels[0].nFlags |= VL::DynamicObjectSkateboard::k_nWheelOnGround;
			pBody->wheels[0].nGroundAttribute = c.nAttribute;
			g_game.UpdateWallRide();
		}
		EXPECT_EQ(g_wallRideState.nWallSteps, 0) << c.szName;
	}
}

TEST_F(HeldTrickSteps, DeckFingerPressesTheBoardOnTheWallForItsFirst120Steps)
{
	g_durorTouchPosFirst.nTouch = 0;
	g_durorTouchPosFirst.eKind = 3;
	for (int i = 1; i <= 121; ++i)
	{
		// OnWall sets the velocity anew with x at 0, so the x read below is the work of this one
		// step. The wall faces +x, so -5 pushes into it: steps 1 to 119 give -5, steps 120 and 121
		// leave 0.
		OnWall(true);
		g_game.UpdateWallRide();
		EXPECT_FLOAT_EQ(pBody->v3Velocity.x, i < 120 ? -5.0f : 0.0f) << i;
	}
	// Another finger kind presses nothing.
	TearDown();
	SetUp();
	g_durorTouchPosFirst.nTouch = 0;
	g_durorTouchPosFirst.eKind = 5;
	OnWall(true);
	g_game.UpdateWallRide();
	EXPECT_FLOAT_EQ(pBody->v3Velocity.x, 0.0f);
}

TEST_F(HeldTrickSteps, ManualShowsItsNameAndIsRecorded)
{
	// The shown name depends on the stance, while the recorded trick number is 126 for both.
	for (bool bGoofy : {false, true})
	{
		TearDown();
		SetUp();
		g_bIsGoofy = bGoofy;
		pBody->v3Velocity = VL::Vec3(0.0f, 0.0f, 4.0f);
		for (int i = 0; i < 40; ++i)
		{
			g_nNumWheelsOnGround = 2;
			// Bits 0 and 1 are the wheels at z +1, so the board rolls on one truck.
			g_nWhichWheelsOnGround = 0x3;
			g_game.UpdateManual();
		}
		ASSERT_EQ(s_messages.size(), 1u);
		EXPECT_EQ(s_messages[0], WideText(Trick_GetNameId(126, bGoofy)));
		// Five steps in a row without the manual's wheel pair end it.
		for (int i = 0; i < 5; ++i)
		{
			g_nNumWheelsOnGround = 4;
			g_nWhichWheelsOnGround = 0xf;
			g_game.UpdateManual();
		}
		ASSERT_EQ(RecordedTricks(), std::vector<int32_t>{126});
		// The manual registers at its 32nd step, and step k after that earns 50/k points with the
		// fraction carried over. Steps 33 to 40 add 1.52 + 1.47 + ... + 1.25 = 11.002, so 11 whole
		// points.
		EXPECT_EQ(ReplayEvent_Quality(s_events[0]), 11u);
	}
}

namespace
{
// A park of two volumes, 1_A at x -10 and 1_B at x 10 (each 4 wide, 2 high, 4 deep), with the
// first park's gap list.
class GapSearch : public HeldTrickSteps
{
protected:
	// The base fixture goes first, since the gap search needs its board and cleared state. The
	// statistics are initialised here so that no gap counts as landed yet.
	void SetUp() override
	{
		HeldTrickSteps::SetUp();
		// The game's English texts from the build's resources; saves go to the temporary documents.
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		g_stats.Initialise();
		pWorld = new World(0);
		pWorld->nVolumeCount = 2;
		pWorld->pVolumes = new World::Volume[2];
		pWorld->pVolumeTree = new VL::AABBTree;
		pWorld->pVolumeTree->Initialise(2);
		const char* aszNames[2] = {"1_A", "1_B"};
		const VL::Vec3 centres[2] = {VL::Vec3(-10.0f, 1.0f, 0.0f), VL::Vec3(10.0f, 1.0f, 0.0f)};
		for (int i = 0; i < 2; ++i)
		{
			World::Volume& volume = pWorld->pVolumes[i];
			volume.szName = new char[4];
			// Four bytes take the three characters and the terminating zero.
			std::memcpy(volume.szName, aszNames[i], 4);
			// The matrix rows hold half sizes, matching the box given to the tree: 1_A spans x -12
			// to -8 and 1_B spans 8 to 12, both from y 0 to 2. Place puts the board at y 0.5,
			// inside that height.
			World_SetVolumeFrame(volume, centres[i], VL::Mat33(VL::Vec3(2, 0, 0), VL::Vec3(0, 1, 0), VL::Vec3(0, 0, 2)));
			pWorld->pVolumeTree->AddItem(&volume, VL::AABB(centres[i], VL::Vec3(2, 1, 2)));
		}
		pWorld->pVolumeTree->BuildTree();
		g_pWorld = pWorld;
		g_eCurrentWorld = 0;
		g_pGapList = g_pWorldInfo[0].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	}
	void TearDown() override
	{
		// The global is cleared before the park is deleted, so it never points at a deleted park.
		g_pWorld = nullptr;
		delete pWorld;
		g_pGapList = nullptr;
		g_nNumGaps = 0;
		HeldTrickSteps::TearDown();
	}

	// Board pointing along x at x, its wheels (two trucks) as given.
	void Place(float x, int nWheels, bool bContact = false)
	{
		pBody->frame = VL::MFrame(VL::Mat33(VL::Vec3(0, 0, -1), VL::Vec3(0, 1, 0), VL::Vec3(1, 0, 0)), VL::Vec3(x, 0.5f, 0.0f));
		g_nNumWheelsOnGround = nWheels;
		g_bCollisionOccured = bContact;
	}

	// Take-off at x -10, nAirSteps in the air, then down at xLand on four wheels.
	void Jump(float xLand, int nAirSteps = 20)
	{
		Place(-10.0f, 4);
		g_game.UpdateGapSearch();
		for (int i = 0; i < nAirSteps; ++i)
		{
			// x 0 lies between the volumes, so the air steps touch neither of them.
			Place(0.0f, 0);
			g_game.UpdateGapSearch();
		}
		Place(xLand, 4);
		g_game.UpdateGapSearch();
	}

	World* pWorld = nullptr;
	TempFolders folders;
};
}   // namespace

TEST_F(GapSearch, FirstJumpMarksTheGapAndSavesOnce)
{
	// Guards the comparisons below: with empty or equal texts, a new gap and a known one could not
	// be told apart.
	ASSERT_FALSE(WideText(281).empty());
	ASSERT_NE(WideText(281), WideText(282));
	// A known starting revision makes the save visible: the first landing moves it from 7 to 8,
	// and the repeat leaves it at 8.
	g_stats.nRevision = 7;
	Jump(10.0f);
	ASSERT_EQ(s_messages.size(), 1u);
	EXPECT_EQ(s_messages[0], WideText(281) + L": Over the Dip");
	EXPECT_EQ(g_stats.aWorld[0].pnGapLanded[0], 1u);
	EXPECT_EQ(g_stats.nRevision, 8);

	Jump(10.0f);
	ASSERT_EQ(s_messages.size(), 2u);
	EXPECT_EQ(s_messages[1], WideText(282) + L": Over the Dip");
	EXPECT_EQ(g_stats.nRevision, 8);

	// Landing outside 1_B.
	Jump(30.0f);
	EXPECT_EQ(s_messages.size(), 2u);
}

TEST_F(GapSearch, ContactsInTheAirCancelTheSearchAtTheFourth)
{
	// Three contact steps still let the gap be named, the fourth drops the search. Both runs take
	// off and land at the same places, so the contact count alone decides.
	for (int nContacts : {3, 4})
	{
		TearDown();
		SetUp();
		Place(-10.0f, 4);
		g_game.UpdateGapSearch();
		Place(0.0f, 0);
		g_game.UpdateGapSearch();
		for (int i = 0; i < nContacts; ++i)
		{
			Place(0.0f, 0, true);
			g_game.UpdateGapSearch();
		}
		Place(10.0f, 4);
		g_game.UpdateGapSearch();
		EXPECT_EQ(s_messages.size(), nContacts == 3 ? 1u : 0u) << nContacts;
	}
}

TEST_F(GapSearch, LeavingAGrindKeepsItsLastFrameAsTheTakeOff)
{
	Place(-10.0f, 0);
	g_grindState.eGrind = 3;
	g_game.UpdateGapSearch();
	EXPECT_TRUE(g_bGapStartWasGrind);
	EXPECT_FLOAT_EQ(g_transformLookingForGapStart.v3Translation.x, -10.0f);
	// The grind ends at x -5, but the search must start from x -10, the last frame still on the
	// grind.
	g_grindState.eGrind = 0;
	Place(-5.0f, 0);
	g_game.UpdateGapSearch();
	EXPECT_TRUE(g_bLookingForGap);
	EXPECT_TRUE(g_bGapStartWasGrind);
	EXPECT_FLOAT_EQ(g_transformLookingForGapStart.v3Translation.x, -10.0f);
}

TEST_F(GapSearch, AParkWithoutVolumesReportsNothing)
{
	delete pWorld->pVolumeTree;
	// Cleared after the delete so that neither the search nor the park's own teardown meets the
	// freed tree.
	pWorld->pVolumeTree = nullptr;
	Jump(10.0f);
	EXPECT_TRUE(s_messages.empty());
	// Only the global is cleared; the fixture still holds the park and deletes it in TearDown.
	g_pWorld = nullptr;
	Jump(10.0f);
	EXPECT_TRUE(s_messages.empty());
}

TEST_F(HeldTrickSteps, TenThousandSteadyStepsAllocateNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no sanitizer runtime to count allocations";
	// A manual held for the whole run: registered, earning and shown, the wall-ride and gap steps
	// looking on, the flow stepping; no trick lands and nothing is saved.
	Hud_SetMessageListener(nullptr, nullptr);
	Replay_SetEventListener(nullptr, nullptr);
	g_eGameType = eGameTypeFreeSkate;
	g_game.bCrashed = 0;
	pBody->v3Velocity = VL::Vec3(0.0f, 0.0f, 4.0f);
	int nAllocations = 0;
	for (int i = 0; i < 10000; ++i)
	{
		g_nNumWheelsOnGround = 2;
		g_nWhichWheelsOnGround = 0x3;
		++g_game.nPlayTick;
		// Counting covers just the two update calls, so the test's own setup of the step stays out
		// of it.
		HeapCounter_Start();
		g_game.UpdateDurorBoardTrickDetector();
		TrickFlow_Update(0.016f);
		nAllocations += HeapCounter_Stop();
	}
	// Phase 2 shows the manual is still being held, so the run measured steady steps and not an
	// ended trick.
	EXPECT_EQ(g_manualState.eManualPhase, 2);
	// The harmonic series: about 50 ln(10000 / 32) points.
	EXPECT_NEAR(g_manualState.nManualPoints, 287, 2);
	EXPECT_EQ(nAllocations, 0);
}
