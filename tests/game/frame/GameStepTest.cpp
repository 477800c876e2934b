#include "game/frame/GameStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Allocation.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/BoardOnGround.h"
#include "game/control/BoardContactCallback.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/hud/HudActions.h"
#include "game/hud/LoadScreen.h"
#include "game/sound/GameSounds.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "media/LocalisationManager.h"
#include "media/Sound.h"
#include "media/Texture.h"
#include "online/ChallengeInfo.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

using VL::Vec3;

// Everything the step reads or keeps, as a run in play starts it.
void ResetStepState()
{
	g_nFirstUpdate = 0;
	g_gameFrameTimes = GameFrameTimes();
	g_eGameMode = eGameModePlay;
	g_eGameType = eGameTypeFreeSkate;
	g_loadScreen.fAlpha = 0.0f;
	g_game.nPlayTick = 0;
	g_game.nTick = 0;
	g_game.bCrashed = 0;
	g_game.nServerLoginState = 0;
	g_game.pTouchEffect = nullptr;
	g_game.pHand = nullptr;
	g_fReadySetGoTime = 0.0f;
	g_fLevelTime = 0.0f;
	g_fAutoRespawnTime = 0.0f;
	g_nAttributeRespawnDelayedTimer = 0;
	g_nAttributeRespawnDelayedLastHitTick = 0;
	g_fOllieUpBoost = 0.0f;
	g_fOllieUpBoostApplied = 0.0f;
	g_nTimeOfLastOllieUpBoost = 0;
	g_realism.bRealistic = 0;
	g_bSkateboardRenderHack = false;
	g_fSkateboardRenderHackAmount = 0.0f;
	g_v3LastLinearVelocity = Vec3();
	g_bInertialMult = false;
	g_bPumpBoost = false;
	// A grind or a coping slide an earlier run was in lets the board slide sideways.
	g_grindState = GrindState();
	g_bCoapingGrindHackTail = false;
	g_bCoapingBoardSlideHack = false;
	BoardContactRecords_Clear();
	g_touchPanel = TouchPanel();
	// The crash judgement's memory of the board's last flight and tip: an earlier test's board
	// must not lend this one its steps.
	g_cameraStatics.Reset();
}

// The real board in the game's world, standing on flat ground in play; every test ends with the
// board and the world gone and checks that nothing was left behind.
class GameStep : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		// The shader cache keeps its programs for the whole process: a first board fills it before
		// anything is counted.
		delete new Skateboard(nullptr, 4);
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		ResetStepState();
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
	}
	void TearDown() override
	{
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		ResetStepState();
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
		Folders_Reset();
		GLTest::TearDown();
	}

	void PlaceBoard(const Vec3& v3Position, const Vec3& v3Velocity = Vec3())
	{
		BoardOnGround_Place(*pBody, v3Position, v3Velocity);
	}

	// Dropped from just above the ground, the board settles on its four wheels; the run's clocks
	// start again afterwards.
	void StandOnTheGround()
	{
		PlaceBoard(Vec3(0.0f, 1.5f, 0.0f));
		for (int n = 0; n < 125; ++n)
			g_game.StepAfterBoardControl(0.0f);
		ResetStepState();
		ASSERT_EQ(pBody->nWheelsOnGround, 4);
	}

	// High above the ground: nothing touches for a while.
	void FlyHigh(float fUpSpeed = 0.0f)
	{
		PlaceBoard(Vec3(0.0f, 60.0f, 0.0f), Vec3(0.0f, fUpSpeed, 0.0f));
	}

	TempFolders temp;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	int nTexturesAtStart = 0;
	int nEngineAtStart = 0;
};

TEST_F(GameStep, TwoHalfStepsCountTheWheelsThatRest)
{
	StandOnTheGround();
	const uint32_t nStepsBefore = pWorld->nStepCount;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(pWorld->nStepCount, nStepsBefore + 2);
	EXPECT_EQ(g_nWhichWheelsOnGround, 0xFu);
	EXPECT_EQ(g_nNumWheelsOnGround, 4);

	// Only wheel parts touch the ground: the rays and the wheel spheres.
	bool bWheelPart = false;
	for (int k : {k_nBoardPartRays, k_nBoardPartWheel0, k_nBoardPartWheel0 + 1, k_nBoardPartWheel0 + 2, k_nBoardPartWheel0 + 3})
		bWheelPart = bWheelPart || g_pbCollided[k];
	EXPECT_TRUE(bWheelPart);
	for (int k : {k_nBoardPartDeck, k_nBoardPartTruck0, k_nBoardPartTruck1, k_nBoardPartDeckFront, k_nBoardPartDeckBack})
		EXPECT_FALSE(g_pbCollided[k]) << "part " << k;
	EXPECT_TRUE(g_bDurorBoardWheelsCollided);
	EXPECT_FALSE(g_bDurorBoardBodyCollided);
}

TEST_F(GameStep, TheBoardNeverFallsAsleep)
{
	StandOnTheGround();
	// Left to the engine, the still board goes to sleep...
	for (int n = 0; n < 600 && pBody->pMovingListEntry; ++n)
		pWorld->Update(0.008f);
	ASSERT_EQ(pBody->pMovingListEntry, nullptr);
	ASSERT_NE(pBody->nFlags & VL::DynamicObject::k_nResting, 0u);

	// ...the step wakes it, and keeps it awake however long it stands.
	for (int n = 0; n < 300; ++n)
	{
		pBody->fRestTime = 0.59f;
		g_game.StepAfterBoardControl(0.0f);
		ASSERT_NE(pBody->pMovingListEntry, nullptr) << "step " << n;
		ASSERT_EQ(pBody->nFlags & VL::DynamicObject::k_nResting, 0u) << "step " << n;
		ASSERT_EQ(pBody->nFlags & VL::DynamicObject::k_nAtRest, 0u) << "step " << n;
		ASSERT_LT(pBody->fRestTime, 0.59f) << "step " << n;
	}
}

TEST_F(GameStep, ABodyOutsideTheWorldIsLeftAsleep)
{
	// The world lets go of its own reference; the game's stays.
	pWorld->RemoveDynamicObject(pBody);
	ASSERT_FALSE(pBody->bInWorld);
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(pBody->pMovingListEntry, nullptr);
	pWorld->AddDynamicObject(pBody, true);
}

struct SteerCase
{
	const char* szName;
	float fSteer;        // the board control's value
	float fInput;        // what the body steers with
	float fChange1;      // the filtered change after the first step
	float fChange2;      // and after a second step with the same value
};

class GameStepSteering : public GameStep, public ::testing::WithParamInterface<SteerCase>
{
};

TEST_P(GameStepSteering, IsLimitedAndFiltered)
{
	const SteerCase& c = GetParam();
	StandOnTheGround();
	pBody->fSteerInput = 0.0f;
	pBody->fLastSteerInput = 0.0f;
	pBody->fSteerInputChange = 0.0f;
	for (float& f : pBody->pfDriveInput)
		f = 7.0f;
	pBody->nControlMode = 5;

	g_game.StepAfterBoardControl(c.fSteer);
	EXPECT_FLOAT_EQ(pBody->fSteerInput, c.fInput);
	EXPECT_FLOAT_EQ(pBody->fLastSteerInput, c.fInput);
	EXPECT_FLOAT_EQ(pBody->fSteerInputChange, c.fChange1);
	for (float f : pBody->pfDriveInput)
		EXPECT_EQ(f, 0.0f);
	EXPECT_EQ(pBody->nControlMode, -1);

	g_game.StepAfterBoardControl(c.fSteer);
	EXPECT_FLOAT_EQ(pBody->fSteerInput, c.fInput);
	EXPECT_FLOAT_EQ(pBody->fSteerInputChange, c.fChange2);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameStepSteering,
	::testing::Values(SteerCase{"AboveOne", 1.7f, 1.0f, -0.9f, -0.81f}, SteerCase{"BelowMinusOne", -3.0f, -1.0f, 0.9f, 0.81f},
		SteerCase{"WithinRange", 0.4f, 0.4f, -0.36f, -0.324f}, SteerCase{"None", 0.0f, 0.0f, 0.0f, 0.0f}),
	[](const ::testing::TestParamInfo<SteerCase>& info) { return std::string(info.param.szName); });

TEST_F(GameStep, ThePumpAndGlitchFlagsReachTheBody)
{
	StandOnTheGround();
	g_bPumpBoost = true;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_TRUE(pBody->bPumpBoost);
	g_bPumpBoost = false;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_FALSE(pBody->bPumpBoost);
}

// The countdown's messages are due at the steps that cross these marks.
struct CountdownMark
{
	float fThreshold;
	int nStep;
};
constexpr CountdownMark k_aCountdownMarks[] = {{2.1375f, 54}, {1.35f, 104}, {0.5f, 157}};

TEST_F(GameStep, TheCountdownHoldsTheBoardAndTheClock)
{
	StandOnTheGround();
	const Vec3 v3Start = pBody->frame.v3Translation;
	g_fReadySetGoTime = 3.0f;
	int anCrossedAt[3] = {};
	for (int nStep = 1; nStep <= 188; ++nStep)
	{
		// A push the countdown must take away again.
		pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
		pBody->v3AngularVelocity = Vec3(0.0f, 2.0f, 0.0f);
		const float fBefore = g_fReadySetGoTime;
		g_game.StepAfterBoardControl(0.0f);
		ASSERT_EQ(g_v3LastLinearVelocity, Vec3()) << "step " << nStep;
		for (int i = 0; i < 3; ++i)
			if (fBefore > k_aCountdownMarks[i].fThreshold && g_fReadySetGoTime <= k_aCountdownMarks[i].fThreshold)
				anCrossedAt[i] = nStep;
		if (nStep < 188)
		{
			ASSERT_GT(g_fReadySetGoTime, 0.0f) << "step " << nStep;
			ASSERT_EQ(g_fLevelTime, 0.0f) << "step " << nStep;
		}
	}
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(anCrossedAt[i], k_aCountdownMarks[i].nStep) << "threshold " << k_aCountdownMarks[i].fThreshold;
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_FLOAT_EQ(g_fLevelTime, 0.016f);
	const Vec3 v3Moved = pBody->frame.v3Translation - v3Start;
	EXPECT_LT(std::fabs(v3Moved.x) + std::fabs(v3Moved.z), 0.01f);

	// Afterwards the clock runs and the board moves.
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_FLOAT_EQ(g_fLevelTime, 0.032f);
	EXPECT_GT(g_v3LastLinearVelocity.z, 4.0f);
	EXPECT_GT(pBody->frame.v3Translation.z - v3Start.z, 0.05f);
}

// A landing far from a take-off long ago completes the long jump, but only once the countdown has
// run out and never while the board is rewound.
struct AchievementCheckCase
{
	const char* szName;
	float fReadySetGo;
	bool bRewind;
	bool bChecked;
};

class GameStepAchievements : public GameStep, public ::testing::WithParamInterface<AchievementCheckCase>
{
protected:
	static void Record(AchievementType eType, float fProgress)
	{
		if (eType == eAchievementLongJump)
			s_fLongJump = fProgress;
	}
	static inline float s_fLongJump = 0.0f;
};

TEST_P(GameStepAchievements, RunAfterTheCountdownOutsideARewind)
{
	const AchievementCheckCase& c = GetParam();
	StandOnTheGround();
	const AchievementProgressFunction pfnProgress = g_pfnAchievementProgress;
	const AchievementAchievedFunction pfnAchieved = g_pfnAchievementAchieved;
	g_pfnAchievementProgress = [](AchievementType) { return 0.0f; };
	g_pfnAchievementAchieved = Record;
	s_fLongJump = 0.0f;
	g_game.nPlayTick = 200;
	g_achievementState.nTakeOffTick = 100;
	g_achievementState.v3TakeOffPosition = pBody->frame.v3Translation + Vec3(100.0f, 0.0f, 0.0f);
	g_fReadySetGoTime = c.fReadySetGo;
	g_bRewind = c.bRewind;

	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(s_fLongJump, c.bChecked ? 1.0f : 0.0f);
	EXPECT_EQ(g_achievementState.nTakeOffTick, c.bChecked ? 200 : 100);

	g_bRewind = false;
	g_achievementState = AchievementState();
	g_pfnAchievementProgress = pfnProgress;
	g_pfnAchievementAchieved = pfnAchieved;
}

INSTANTIATE_TEST_SUITE_P(Gates, GameStepAchievements, ::testing::Values(
	AchievementCheckCase{"InPlay", 0.0f, false, true},
	AchievementCheckCase{"DuringTheCountdown", 1.0f, false, false},
	AchievementCheckCase{"WhileRewinding", 0.0f, true, false}),
	[](const ::testing::TestParamInfo<AchievementCheckCase>& info) { return std::string(info.param.szName); });

// The countdown calls out its three marks on the HUD, the last with the go sound.
TEST_F(GameStep, TheCountdownCallsOutItsMarks)
{
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	Sound* const pReadySetBefore = g_pSoundReadySet;
	Sound* const pGoBefore = g_pSoundGo;
	g_pSoundReadySet = Sound_FromSlot(5);
	g_pSoundGo = Sound_FromSlot(6);
	const Hud hudBefore = g_hud;
	g_hud.nMessageCount = 0;
	g_hud.bMessagesEnabled = 1;

	StandOnTheGround();
	g_fReadySetGoTime = 3.0f;
	int anAddedAt[3] = {};
	for (int nStep = 1; nStep <= 200; ++nStep)
	{
		const int nBefore = g_hud.nMessageCount;
		g_game.StepAfterBoardControl(0.0f);
		for (int i = nBefore; i < g_hud.nMessageCount && i < 3; ++i)
			anAddedAt[i] = nStep;
	}
	ASSERT_EQ(g_hud.nMessageCount, 3);
	for (int i = 0; i < 3; ++i)
	{
		const HudMessage& message = g_hud.messages[i];
		EXPECT_EQ(anAddedAt[i], k_aCountdownMarks[i].nStep) << "mark " << i;
		const WString& text = g_localisationManager.GetText(266 + i);
		EXPECT_FALSE(text.IsEmpty());
		EXPECT_EQ(std::wstring(message.szText), std::wstring(text.GetChars(), text.GetLength())) << "mark " << i;
		EXPECT_EQ(message.pSound, i < 2 ? Sound_FromSlot(5) : Sound_FromSlot(6)) << "mark " << i;
		EXPECT_EQ(message.nFlags, 0u);
	}

	g_hud = hudBefore;
	g_pSoundReadySet = pReadySetBefore;
	g_pSoundGo = pGoBefore;
}

// Only play runs the countdown and the run's clock; the hold on the board is the same in any mode.
TEST_F(GameStep, OutsidePlayTheCountdownWaits)
{
	StandOnTheGround();
	for (GameMode eMode : {eGameModeIntro, eGameModeMenus})
	{
		g_eGameMode = eMode;
		g_fReadySetGoTime = 3.0f;
		pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
		g_game.StepAfterBoardControl(0.0f);
		EXPECT_EQ(g_fReadySetGoTime, 3.0f) << "mode " << eMode;
		EXPECT_EQ(g_fLevelTime, 0.0f) << "mode " << eMode;
		EXPECT_EQ(g_v3LastLinearVelocity, Vec3()) << "mode " << eMode;
	}
	g_eGameMode = eGameModeIntro;
	g_fReadySetGoTime = 0.0f;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fLevelTime, 0.0f);
}

TEST_F(GameStep, ACrashedBoardCountsTowardsItsRespawn)
{
	StandOnTheGround();
	g_game.bCrashed = 1;
	for (int nStep = 1; nStep <= 416; ++nStep)
	{
		g_game.StepAfterBoardControl(0.0f);
		ASSERT_NEAR(g_fAutoRespawnTime, 0.0048f * float(nStep), 1e-3f) << "step " << nStep;
	}
	EXPECT_GT(g_fAutoRespawnTime, 1.99f);
	const int32_t nRespawns = g_nNumRespawns;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fAutoRespawnTime, 0.0f) << "passed 2.0 at step 417";
	EXPECT_EQ(g_nNumRespawns, nRespawns + 1) << "and the rider respawned";
	EXPECT_EQ(g_game.bCrashed, 0);
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fAutoRespawnTime, 0.0f) << "the crash is over";

	// A board that has not crashed and stands on its wheels counts nothing.
	g_game.bCrashed = 0;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fAutoRespawnTime, 0.0f);
}

struct StillBoardCase
{
	const char* szName;
	GameType eType;
	int32_t eChallengeKind;
	bool bRespawns;
};

void PrintTo(const StillBoardCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class GameStepStillBoard : public GameStep, public ::testing::WithParamInterface<StillBoardCase>
{
protected:
	void TearDown() override
	{
		g_challenge = ChallengeInfo();
		g_bSoundLoopsOff = false;
		GameStep::TearDown();
	}
};

// A board lying upside down on the ground, still, with its deck pressed on the ground and no wheel
// touching: in play it is sent back after two seconds, but a ten-second challenge leaves it lying.
TEST_P(GameStepStillBoard, LyingOffItsWheelsRespawnsOutsideATenSecondChallenge)
{
	const StillBoardCase& c = GetParam();
	VL::MFrame upsideDown;
	upsideDown.m33Rotation = VL::Mat33(Vec3(-1.0f, 0.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
	upsideDown.v3Translation = Vec3(0.0f, 1.0f, 0.0f);
	pBody->SetFrame(upsideDown);
	pBody->v3Velocity = Vec3();
	pBody->v3AngularVelocity = Vec3();
	for (int n = 0; n < 125; ++n)
		g_game.StepAfterBoardControl(0.0f);
	ResetStepState();
	ASSERT_LT(pBody->nWheelsOnGround, 2) << "the board lies on its deck";
	g_eGameType = c.eType;
	g_challenge.eKind = c.eChallengeKind;
	g_challenge.eState = eChallengeRecording;
	// The contact scan that finds the contacts' impulses runs with the board's sounds.
	g_bSoundLoopsOff = true;
	const int32_t nRespawns = g_nNumRespawns;
	bool bCounted = false;
	for (int n = 0; n < 200; ++n)
	{
		g_game.StepAfterBoardControl(0.0f);
		bCounted = bCounted || g_fAutoRespawnTime > 0.0f;
	}
	EXPECT_EQ(bCounted, c.bRespawns) << "the still steps count towards a respawn";
	EXPECT_EQ(g_nNumRespawns > nRespawns, c.bRespawns);
}

INSTANTIATE_TEST_SUITE_P(GameTypes, GameStepStillBoard, ::testing::Values(
	StillBoardCase{"free play: respawned", eGameTypeFreeSkate, 0, true},
	StillBoardCase{"ten-second challenge: left lying", eGameTypeChallenge, 0, false},
	StillBoardCase{"another kind of challenge: respawned", eGameTypeChallenge, 1, true}));

struct BoostCase
{
	const char* szName;
	bool bRealistic;
	int nStepsSincePop;
	float fUpSpeed;
	float fBoost;
	float fBoostAfter;
	float fAppliedAfter;      // from 0.25
	float fUpSpeedChange;     // against the same step without a boost
};

class GameStepOllieBoost : public GameStep, public ::testing::WithParamInterface<BoostCase>
{
protected:
	// One step of the board flying free; returns its upward speed after the step.
	float FlyOneStep(float fBoost, float fUpSpeed, int nStepsSincePop)
	{
		FlyHigh(fUpSpeed);
		g_game.nPlayTick = 1000;
		g_nTimeOfLastOllieUpBoost = 1000 - nStepsSincePop;
		g_fOllieUpBoost = fBoost;
		g_fOllieUpBoostApplied = 0.25f;
		g_game.StepAfterBoardControl(0.0f);
		return pBody->v3Velocity.y;
	}
};

TEST_P(GameStepOllieBoost, GivesTheRestOfThePopInTheAir)
{
	const BoostCase& c = GetParam();
	g_realism.bRealistic = c.bRealistic ? 1 : 0;
	const float fWithout = FlyOneStep(0.0f, c.fUpSpeed, c.nStepsSincePop);
	ASSERT_EQ(g_nNumWheelsOnGround, 0);
	const float fWith = FlyOneStep(c.fBoost, c.fUpSpeed, c.nStepsSincePop);
	EXPECT_FLOAT_EQ(g_fOllieUpBoost, c.fBoostAfter);
	EXPECT_FLOAT_EQ(g_fOllieUpBoostApplied, c.fAppliedAfter);
	EXPECT_NEAR(fWith - fWithout, c.fUpSpeedChange, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameStepOllieBoost,
	::testing::Values(BoostCase{"SeventeenStepsAfterThePop", false, 17, 0.0f, 3.0f, 1.0f, 0.75f, 0.0f},
		BoostCase{"Realistic", true, 17, 0.0f, 3.0f, 1.0f, 2.25f, -1.5f},
		BoostCase{"RealisticRisingSlowly", true, 40, 4.9f, 0.5f, -1.5f, 2.25f, -1.5f},
		BoostCase{"SixteenStepsAfterThePop", true, 16, 0.0f, 3.0f, 3.0f, 0.25f, 0.0f},
		BoostCase{"RisingFast", true, 17, 5.0f, 3.0f, 3.0f, 0.25f, 0.0f},
		BoostCase{"NothingLeft", true, 17, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f}),
	[](const ::testing::TestParamInfo<BoostCase>& info) { return std::string(info.param.szName); });

TEST_F(GameStep, ATouchingWheelEndsTheBoost)
{
	StandOnTheGround();
	g_game.nPlayTick = 1000;
	g_nTimeOfLastOllieUpBoost = 1000 - 17;
	g_fOllieUpBoost = 3.0f;
	g_fOllieUpBoostApplied = 1.0f;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fOllieUpBoost, 0.0f);
	EXPECT_EQ(g_fOllieUpBoostApplied, 0.0f);

	// Within 16 steps of the pop even a landing leaves it.
	g_nTimeOfLastOllieUpBoost = 1000 - 16;
	g_fOllieUpBoost = 3.0f;
	g_fOllieUpBoostApplied = 1.0f;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_fOllieUpBoost, 3.0f);
	EXPECT_EQ(g_fOllieUpBoostApplied, 1.0f);
}

TEST_F(GameStep, AContactUnderTheDeckLetsItSlideSideways)
{
	for (bool bBottom : {true, false})
	{
		FlyHigh();
		pBody->fSideGrip = 4.7f;
		g_bBottomOfBoardCollision = bBottom;
		g_game.StepAfterBoardControl(0.0f);
		EXPECT_FLOAT_EQ(pBody->fSideGrip, bBottom ? 0.01f : 4.7f) << "bottom contact " << bBottom;
	}
}

TEST_F(GameStep, TheContactRecordsStartEmptyForThePhysicsStep)
{
	FlyHigh();
	for (int k = 0; k < k_nBoardParts; ++k)
	{
		g_pbCollided[k] = true;
		g_pnCollided[k] = 3;
		g_pnCollidedTop[k] = 5;
		g_pnCollidedBottom[k] = 9;
		g_pnCollidedCount[k] = 2;
		g_pv3CollidedAccumulatedNormals[k] = Vec3(1.0f, 2.0f, 3.0f);
		g_pv3CollidedBottomAccumulatedNormals[k] = Vec3(0.0f, -1.0f, 0.0f);
		g_pv3CollidedPos[k] = Vec3(4.0f, 5.0f, 6.0f);
	}
	g_nCollidedAttributes = 0x80000001u;
	g_fCollisionZPositionMax = 2.0f;
	g_fCollisionZPositionMin = -2.0f;
	g_bBottomOfBoardCollision = g_bPopOffCollision = g_bTwoWayPopOffCollision = true;
	g_bDurorBoardWheelsCollided = g_bDurorBoardBodyCollided = true;

	// Nothing touches the flying board, so what the step leaves is what it cleared.
	g_game.StepAfterBoardControl(0.0f);
	for (int k = 0; k < k_nBoardParts; ++k)
	{
		EXPECT_FALSE(g_pbCollided[k]) << "part " << k;
		EXPECT_EQ(g_pnCollided[k] | g_pnCollidedTop[k] | g_pnCollidedBottom[k], 0u) << "part " << k;
		EXPECT_EQ(g_pnCollidedCount[k], 0) << "part " << k;
		EXPECT_EQ(g_pv3CollidedAccumulatedNormals[k], Vec3()) << "part " << k;
		EXPECT_EQ(g_pv3CollidedBottomAccumulatedNormals[k], Vec3()) << "part " << k;
		EXPECT_EQ(g_pv3CollidedPos[k], Vec3()) << "part " << k;
	}
	EXPECT_EQ(g_nCollidedAttributes, 0u);
	EXPECT_EQ(g_fCollisionZPositionMax, -10000.0f);
	EXPECT_EQ(g_fCollisionZPositionMin, 10000.0f);
	EXPECT_FALSE(g_bBottomOfBoardCollision || g_bPopOffCollision || g_bTwoWayPopOffCollision);
	EXPECT_FALSE(g_bDurorBoardWheelsCollided || g_bDurorBoardBodyCollided);
}

TEST_F(GameStep, TheBoardFadeMovesTowardsItsRequest)
{
	FlyHigh();
	g_bSkateboardRenderHack = true;
	g_fSkateboardRenderHackAmount = 0.96f;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_FLOAT_EQ(g_fSkateboardRenderHackAmount, 1.0f);
	g_bSkateboardRenderHack = false;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_FLOAT_EQ(g_fSkateboardRenderHackAmount, 0.936f);
}

struct HoldCase
{
	const char* szName;
	int32_t nPlayTick;
	int32_t nHoldTick;
	uint8_t bHolding;
	uint8_t bHoldingAfter;
};

class GameStepHand : public GameStep, public ::testing::WithParamInterface<HoldCase>
{
};

// A hold that no step has renewed for three steps ends.
TEST_P(GameStepHand, LetsGoThreeStepsAfterTheLastHold)
{
	const HoldCase& c = GetParam();
	FlyHigh();
	Hand hand;
	hand.bHolding = c.bHolding;
	hand.nHoldTick = c.nHoldTick;
	g_game.pHand = &hand;
	g_game.nPlayTick = c.nPlayTick;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(hand.bHolding, c.bHoldingAfter);
	EXPECT_EQ(hand.nHoldTick, c.nHoldTick);
	g_game.pHand = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, GameStepHand,
	::testing::Values(HoldCase{"TwoStepsAfter", 102, 100, 1, 1}, HoldCase{"ThreeStepsAfter", 103, 100, 1, 0},
		HoldCase{"LongAfter", 5000, 100, 1, 0}, HoldCase{"NotHolding", 103, 100, 0, 0},
		HoldCase{"AcrossTheTickWrap", INT32_MIN + 1, INT32_MAX - 1, 1, 0}),
	[](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.szName); });

// Replay viewing moves the board from its recording: the step only counts the wheels.
TEST_F(GameStep, ReplayViewingLeavesTheBoardToThePlayback)
{
	StandOnTheGround();
	g_eGameType = eGameTypeReplay;
	g_fReadySetGoTime = 3.0f;
	pBody->fSteerInput = 0.25f;
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
	const uint32_t nStepsBefore = pWorld->nStepCount;
	g_nNumWheelsOnGround = 0;
	g_game.StepAfterBoardControl(1.0f);
	EXPECT_EQ(pWorld->nStepCount, nStepsBefore);
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
	EXPECT_EQ(g_nWhichWheelsOnGround, 0xFu);
	EXPECT_EQ(pBody->fSteerInput, 0.25f);
	EXPECT_EQ(pBody->v3Velocity, Vec3(0.0f, 0.0f, 5.0f));
	EXPECT_EQ(g_fReadySetGoTime, 3.0f);
}

struct PromptCase
{
	uint8_t nServerLoginState;
	bool bLookedAt;
};

class GameStepLoginPrompt : public GameStep, public ::testing::WithParamInterface<PromptCase>
{
};

// The first play step looks at the login prompt once for the program's run, unless the player was
// asked before.
TEST_P(GameStepLoginPrompt, IsLookedAtOnce)
{
	FlyHigh();
	g_game.nServerLoginState = GetParam().nServerLoginState;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_gameFrameTimes.bVlServerPromptFirstRun, GetParam().bLookedAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameStepLoginPrompt, ::testing::Values(PromptCase{0, true}, PromptCase{1, false}));

// The step as stage 15 of the frame's fixed step.
TEST_F(GameStep, EveryPlayFrameStepsTheBoard)
{
	StandOnTheGround();
	g_touchPanel.entries[1].nX = 120;
	g_touchPanel.entries[1].nY = 300;
	g_touchPanel.entries[1].nPressed = 1;
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 4.0f);
	const uint32_t nStepsBefore = pWorld->nStepCount;
	const VL::MFrame frameBefore = pBody->frame;

	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, 1);
	EXPECT_EQ(pWorld->nStepCount, nStepsBefore + 2);
	// The renderer's previous frame is where the step started.
	EXPECT_EQ(g_pSkateboard->previousFrame.v3Translation, frameBefore.v3Translation);
	EXPECT_NE(pBody->frame.v3Translation, frameBefore.v3Translation);
	EXPECT_FLOAT_EQ(g_fLevelTime, 0.016f);
	for (const TouchPanelEntry& entry : g_touchPanel.entries)
	{
		EXPECT_EQ(entry.nPreviousX, entry.nX);
		EXPECT_EQ(entry.nPreviousY, entry.nY);
		EXPECT_EQ(entry.nPreviouslyPressed, entry.nPressed);
	}

	// A frame of three steps.
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 4);
	EXPECT_EQ(pWorld->nStepCount, nStepsBefore + 8);
}

TEST_F(GameStep, WithoutABoardTheFrameStillConsumesItsSteps)
{
	VL::DynamicObjectSkateboard* pKept = g_pDynamicObjectSkateboard;
	g_pDynamicObjectSkateboard = nullptr;
	const uint32_t nStepsBefore = pWorld->nStepCount;
	g_game.Update(50);
	EXPECT_EQ(g_game.nPlayTick, 3);
	EXPECT_EQ(pWorld->nStepCount, nStepsBefore);
	EXPECT_LT(g_gameFrameTimes.fTotalDt, 0.016f);
	EXPECT_EQ(g_fLevelTime, 0.0f);
	g_pDynamicObjectSkateboard = pKept;
}

TEST_F(GameStep, AThousandBoardStepsAllocateNothing)
{
	StandOnTheGround();
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 6.0f);
	g_game.Update(16);
	const int nEngineBefore = VL::s_nNumAllocationsUnFreed;
	HeapCounter_Start();
	for (int n = 0; n < 1000; ++n)
		g_game.Update(16);
	const int nHeap = HeapCounter_Stop();
	EXPECT_EQ(g_game.nPlayTick, 1001);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineBefore);
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nHeap, 0) << "largest " << HeapCounter_Largest() << " bytes";
	}
}

}
