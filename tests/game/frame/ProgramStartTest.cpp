/*
 * Checks what the game module's globals hold when the process starts. Each entry of k_aStartValues
 * pairs an expression with the value it should have, and the expression is wrapped in a function
 * so that it can be read later. A gtest environment calls all these functions once before the
 * first test and keeps the results in s_afAtStart. Each ProgramStart test then finds its entry's
 * index and compares the kept result, never the live global, with the expected value.
 */
#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControl.h"
#include "game/control/ContactScan.h"
#include "game/control/GSensor.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Tips.h"
#include "game/missions/CheckPoint.h"
#include "game/missions/MissionState.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/missions/SessionMarker.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/GlobalStats.h"
#include "game/replay/GameSlowMotion.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/RewindNode.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/GameContactSounds.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "media/Sound.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "world/RewindEffect.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>

// Every member and global of the game module as the process starts, before the shell calls in.
// The table is read once before the first test of the process runs, so the cases hold whether ctest
// runs each alone or the whole program runs in one process after tests that change these globals.
namespace
{

// One entry of the table. Everything is compared as double, so that one type serves flags,
// counters, enums and floats.
struct StartValue
{
	// The text of the expression. Its address also serves as the key by which the test finds the
	// entry again.
	const char* szName;
	// A function rather than a value: the table is built during static initialisation, when
	// globals of other source files may not be set yet. The read waits until the snapshot calls
	// it.
	double (*pfnRead)();
	// A float has to be expected as a float: 1.35f widened to double is about 1.35000002, which is
	// not the double 1.35. Values such as 1.0 and 2.0 are exact in both types.
	double fExpected;
};

// gtest picks this up by the argument's type and shows the expression in its messages instead of
// the raw bytes of the struct.
void PrintTo(const StartValue& value, std::ostream* pStream)
{
	*pStream << value.szName;
}

// Turns a whole frame into one yes or no, which is what an entry of the table can hold. The
// comparison is against the library's identity frame.
bool IsIdentityAtOrigin(const VL::MFrame& frame)
{
	return frame == VL::k_mFrameIdentity;
}

// An exact test without tolerance: -0.0f passes as zero, while a NaN in any component fails.
bool IsZero(const VL::Vec3& v3)
{
	return v3.x == 0.0f && v3.y == 0.0f && v3.z == 0.0f;
}

// The array arrives as a bare pointer, so the caller has to give its true length, as 4 for the
// clear colour or 16 for a matrix. A count of 0 gives true.
bool AllZero(const float* pf, int nCount)
{
	for (int i = 0; i < nCount; ++i)
		if (pf[i] != 0.0f)
			return false;
	return true;
}

// Folds all rewind nodes into one table entry. A failure therefore says that some node is off, but
// not which node or member.
bool RewindNodesAtDefaults()
{
	for (const RewindNode& node : g_pRewindNodes)
	{
		// The ground normal is the exception among the vectors: it starts as the unit Y vector,
		// not as zero.
		if (!IsIdentityAtOrigin(node.boardFrame) || !IsIdentityAtOrigin(node.cameraFrame) || !IsZero(node.v3LinearVelocity)
			|| !IsZero(node.v3AngularVelocity) || !(node.v3GroundNormal == VL::k_v3UnitY) || node.fOllieUpBoost != 0.0f
			|| node.fOllieUpBoostApplied != 0.0f || node.fCameraSpin != 0.0f || node.bValid != 0 || node.nWheelsOnGround != 0
			|| node.nStateFlags != 0)
			return false;
	}
	return true;
}

// The # operator keeps the expression as written, which gives the entry its name. The lambda
// captures nothing, so it converts to the plain function pointer of StartValue. Bools become 0 or
// 1, but a pointer cannot be cast to double, so pointers are entered as comparisons with nullptr.
// A comma in an argument has to stand inside parentheses, as in AllZero(g_game.v4ClearColour, 4),
// or the preprocessor takes it for the next argument.
#define START_VALUE(expression, expected) \
	StartValue{#expression, [] { return static_cast<double>(expression); }, static_cast<double>(expected)}

// These are the values before start-up has set anything, so they differ from k_startValues in
// OptionsFileTest.cpp: fSwipePower is 0 here and 1.5 there, bCrashCam 0 here and 1 there. Some
// entries add up several members to check them at once, such as three ids of the leaderboard cache
// that together give -3. The position of an entry is also its index in s_afAtStart.
const StartValue k_aStartValues[] = {
	START_VALUE(g_game.nFramebufferWidth, 0),
	START_VALUE(g_game.nFramebufferHeight, 0),
	START_VALUE(g_game.fRenderScale, 1.0),
	START_VALUE(g_game.nDeviceKind, 0),
	START_VALUE(g_game.nPerformanceClass, 4),
	START_VALUE(g_game.bHighEnd, 0),

	START_VALUE(g_game.bCrashCam, 0),
	START_VALUE(g_game.bCrashed, 0),
	START_VALUE(g_game.fCrashTime, 0.0),
	START_VALUE(g_game.nGrabMode, 0),
	START_VALUE(g_game.bShowSpinCamButton, 0),
	START_VALUE(g_game.bShowSlowMoButton, 0),
	START_VALUE(g_game.nSignageVersion, 0),
	START_VALUE(g_game.pSkyCubeMap != nullptr, false),
	START_VALUE(g_game.pReflectionCubeMap != nullptr, false),
	START_VALUE(g_game.pTouchEffect != nullptr, false),
	START_VALUE(g_game.pSceneTarget != nullptr, false),
	START_VALUE(g_game.pHand != nullptr, false),
	START_VALUE(g_game.nPlayTick, 0),
	START_VALUE(g_game.pReplay != nullptr, false),
	START_VALUE(g_game.fSoundFxVolume, 0.0),
	START_VALUE(g_game.fAmbientVolume, 0.0),
	START_VALUE(g_game.fReservedVolume, 0.0),
	START_VALUE(g_game.fHudTransparency, 0.0),
	START_VALUE(g_game.bCloudEnabled, 0),
	START_VALUE(g_game.nServerLoginState, 0),
	START_VALUE(g_game.bHudMessages, 0),
	START_VALUE(g_game.fSwipePower, 0.0),
	START_VALUE(g_game.pWorldOverlay != nullptr, false),
	START_VALUE(g_game.bSavedScoresToPost, 0),
	START_VALUE(g_game.bShowTouchTrails, 0),
	START_VALUE(g_game.nCameraMode, 0),
	START_VALUE(g_game.nLastWorld, 0),
	START_VALUE(AllZero(g_game.v4ClearColour, 4), true),
	START_VALUE(g_game.bReservedFlag, 0),
	START_VALUE(g_game.pTextureCache != nullptr, false),
	START_VALUE(g_game.nLanguage, 0),
	START_VALUE(g_game.bLanguageChangePending, 0),
	START_VALUE(g_game.nPendingLanguage, 0),
	START_VALUE(g_game.nTick, 0),
	START_VALUE(g_game.pShaderTextured != nullptr, false),
	START_VALUE(g_game.pShaderVertexColour != nullptr, false),

	START_VALUE(g_eGameMode, eGameModeStartUp),
	START_VALUE(g_eGameType, eGameTypeFreeSkate),

	START_VALUE(g_realism.fPopScale, 1.0f),
	START_VALUE(g_realism.fGrindPopScale, 1.0f),
	START_VALUE(g_realism.fSpinScale, 1.35f),
	START_VALUE(g_realism.fBoostTotal, 0.0f),
	START_VALUE(g_realism.bEnabled, true),
	START_VALUE(g_realism.bRealistic, false),
	START_VALUE(g_realism.bBoostAdded, false),

	START_VALUE(g_loadScreen.texture.nId, Texture::k_nNoTexture),
	START_VALUE(g_loadScreen.bShown, true),
	START_VALUE(g_loadScreen.fAlpha, 1.0f),

	START_VALUE(g_nFirstUpdate, 3),
	START_VALUE(g_nFpsTimeCounter, 0),
	START_VALUE(g_nFpsFrameCounter, 0),
	START_VALUE(g_gameFrameTimes.fRealDt, 0.0f),
	START_VALUE(g_gameFrameTimes.fTotalDt, 0.0f),
	START_VALUE(g_gameFrameTimes.fSlowMoLag, 0.0f),
	START_VALUE(g_gameFrameTimes.bVlServerPromptFirstRun, false),
	START_VALUE(g_fSlowMoTime, 0.0f),
	START_VALUE(g_bIsSlowMo, false),
	START_VALUE(g_bTrickWasSlowMo, false),
	START_VALUE(g_bDisableRewind, false),
	START_VALUE(g_bRewind, false),
	START_VALUE(g_nTimeOfRewindButtonPressOrRelease, -100),
	START_VALUE(g_fRewindSpecialFx, 0.0f),
	START_VALUE(g_bCleanupWorldLoad, false),
	START_VALUE(g_bUpdateDeckImages, false),
	START_VALUE(g_bSkateboardRenderHack, false),
	START_VALUE(g_fSkateboardRenderHackAmount, 0.0f),
	START_VALUE(g_nScore, 0),
	START_VALUE(g_nSessionStartTime, 0),
	START_VALUE(g_bGrabMode, false),
	START_VALUE(g_bHackityHackHack, 0),
	START_VALUE(g_bPauseReplay, 0),
	START_VALUE(g_startUpStates.s_nInitialiseUpdateState, 1),
	START_VALUE(g_eCurrentWorld, -1),
	START_VALUE(g_nWhichWheelsOnGround, 0),
	START_VALUE(g_nNumWheelsOnGround, 0),
	START_VALUE(g_bCollisionOccured, false),
	START_VALUE(g_fAutoRespawnTime, 0.0f),
	START_VALUE(g_fReadySetGoTime, 0.0f),
	START_VALUE(g_fLevelTime, 0.0f),
	START_VALUE(g_nNumRespawns, 0),
	START_VALUE(g_buffer.pFrames != nullptr, false),
	START_VALUE(g_ghost.pFrames != nullptr, false),
	START_VALUE(g_buffer.nFrames, 0),
	START_VALUE(g_compressed.pBlock != nullptr, false),
	START_VALUE(g_compressed.nCapacity, 191492u),
	START_VALUE(g_bReplayJustRespawned, false),
	START_VALUE(s_nOffsetIndex, 0),
	START_VALUE(s_bNewTrickRepresentation, false),
	START_VALUE(g_bHasRotation, true),
	START_VALUE(g_fOllieUpBoost, 0.0f),
	START_VALUE(g_fOllieUpBoostApplied, 0.0f),
	START_VALUE(g_nTimeOfLastOllieUpBoost, 0),
	START_VALUE(g_bSoundLoopsOff, false),
	START_VALUE(g_bGoIntoTutorialWhenCameraSettles, false),
	START_VALUE(g_bResumeTutorial, false),
	START_VALUE(g_bTutorialCompleteThisRun, false),
	START_VALUE(g_nNextTutorial, 0),
	START_VALUE(g_pCamera == nullptr, true),
	START_VALUE(g_cameraStatics.fAmmount3, 0.0f),
	START_VALUE(g_cameraStatics.fForwardNudgeAmount, 0.0f),
	START_VALUE(g_cameraStatics.fSideNudgeAmount, 0.0f),
	START_VALUE(g_cameraStatics.s_nCurrentCrashVelocity, 0),
	START_VALUE(g_cameraStatics.s_nCrashCollisionLastTick, 0),
	START_VALUE(g_cameraStatics.s_nNumWheelsOnGroundLastFrame, 0),
	START_VALUE(g_bVertHit, false),
	START_VALUE(g_bVertHitCancelled, false),
	START_VALUE(g_v3VertNormal.x, 1.0f),
	START_VALUE(g_v3VertNormal.y, 0.0f),
	START_VALUE(g_v3VertNormal.z, 0.0f),
	START_VALUE(IsZero(g_v3VertPosition), true),
	START_VALUE(g_bFoundLandingAhead, false),
	START_VALUE(AllZero(g_fCrashLinearVelocityY, k_nCrashVelocityHistory), true),

	START_VALUE(g_touchPanel.nWidth, 320),
	START_VALUE(g_touchPanel.nHeight, 480),
	START_VALUE(g_touchPanel.entries[0].fForce, -1.0f),
	START_VALUE(g_touchPanel.entries[4].nPressed, 0),

	START_VALUE(g_bNotificationsEnabled, false),
	START_VALUE(g_bAutoSlowMotoinEnabled, false),
	START_VALUE(g_bTiltCameraUpHill, true),
	START_VALUE(g_bIsGoofy, false),
	START_VALUE(g_bCheatGlitches, false),
	START_VALUE(g_config.fGravityScale, 1.0f),
	START_VALUE(g_config.fPushSpeedScale, 1.0f),
	START_VALUE(g_config.fCameraValue1, 5.0f),
	START_VALUE(g_config.fCameraValue2, 1.25f),
	START_VALUE(g_config.fCameraValue3, 6.0f),
	START_VALUE(g_config.fFieldOfView, 105.0f),
	START_VALUE(g_config.fBoardUpdateScale, 1.0f),
	START_VALUE(g_pSkateboard == nullptr, true),
	START_VALUE(g_pDynamicObjectSkateboard == nullptr, true),
	START_VALUE(g_grindState.eGrind, 0),
	START_VALUE(g_grindState.bAsApproached, true),
	START_VALUE(g_bPumpBoost, false),
	START_VALUE(g_bInertialMult, false),
	START_VALUE(g_nCollidedAttributes, 0),
	START_VALUE(g_fCollisionZPositionMax, -10000.0f),
	START_VALUE(g_fCollisionZPositionMin, 10000.0f),
	START_VALUE(g_nAttributeRespawnDelayedLastHitTick, 0),
	START_VALUE(g_bRespawnCollisionPolygonHit, false),
	START_VALUE(g_pfnAchievementAchieved != nullptr, true),
	START_VALUE(g_tips.bEnabled, 1),
	START_VALUE(g_tips.fSpeed, 2.0),
	START_VALUE(g_tips.fX, 0.0),
	START_VALUE(g_tips.fStepTime, 0.016f),
	START_VALUE(g_tips.nUpdates, 0),
	START_VALUE(g_tips.nTip, 24),
	START_VALUE(g_tips.nLastTip, 24),
	START_VALUE(g_hud.nMessageCount, 0),
	START_VALUE(g_hud.nMessageGroup, 0),
	START_VALUE(g_hud.bMessagesEnabled, 1),
	START_VALUE(g_missionState.nMission, 0),
	START_VALUE(g_missionState.nState, 0),
	START_VALUE(g_missionState.bHasStart, 0),
	START_VALUE(g_bCustomSessionMarker, false),
	START_VALUE(IsIdentityAtOrigin(g_checkPointTransfrom), true),
	START_VALUE(IsIdentityAtOrigin(g_firstCheckPointTransfrom), true),
	START_VALUE(RewindNodesAtDefaults(), true),
	START_VALUE(g_nCurrentRewindNode, 0),
	START_VALUE(g_achievementState.nKickflipStreak + g_achievementState.nShoveItStreak, 0),
	START_VALUE(IsZero(g_achievementState.v3TakeOffPosition), true),
	START_VALUE(g_achievementState.nTakeOffTick, -1),
	START_VALUE(g_bAutoSlowMo, false),
	START_VALUE(g_bIgnorNextSloMobuttonTriggerUntilReleased, false),
	START_VALUE(g_fGhostTime, 0.0f),
	START_VALUE(g_bGhostAtEnd, false),
	START_VALUE(g_bGhostNextTrickSet || g_bGhostNextTrickStartSet, false),
	START_VALUE(g_fTimeLastOnGround + g_fTimeLastOnGround2 + g_fTimeofLastCollisionSound, 0.0f),
	START_VALUE(Sound_IsLoaded(g_pSoundLanding1) || Sound_IsLoaded(g_pSoundLanding3b)
		|| Sound_IsLoaded(g_ppSoundImpactsConcrete[0]) || Sound_IsLoaded(g_ppSoundImpactsWood[4])
		|| Sound_IsLoaded(g_ppSoundImpactsGrass[2]), false),
	START_VALUE(g_tiltControls.bOllieOnRampTiltControl, 1),
	START_VALUE(g_tiltControls.bSidewaysTiltControl, 1),
	START_VALUE(g_gSensorFilterAverageX0.fWindow, 0.0f),
	START_VALUE(g_gSensorFilterAverageZ2.fSum, 0.0f),

	START_VALUE(IsIdentityAtOrigin(g_playerPosBackUp.boardFrame), true),
	START_VALUE(IsZero(g_playerPosBackUp.v3BoardVelocity), true),
	START_VALUE(IsZero(g_playerPosBackUp.v3BoardAngularVelocity), true),
	START_VALUE(IsZero(g_playerPosBackUp.av3CameraAxes[0]) && IsZero(g_playerPosBackUp.av3CameraAxes[1])
		&& IsZero(g_playerPosBackUp.av3CameraAxes[2]), true),
	START_VALUE(IsZero(g_playerPosBackUp.v3CameraPosition), true),
	START_VALUE(g_playerPosBackUp.bCrashCam, false),
	START_VALUE(AllZero(g_playerPosBackUp.afCameraFollow, PlayerPositionBackup::k_nCameraFollowValues), true),

	START_VALUE(g_stats.szFileName[0], 0),
	START_VALUE(g_stats.aWorld[0].pMissions != nullptr, false),
	START_VALUE(g_stats.nBusy, 0),
	START_VALUE(g_stats.bLoaded, 0),
	START_VALUE(g_gameCenterStats.szPlayerId[0], 0),
	START_VALUE(g_gameCenterStats.szFileName[0], 0),
	START_VALUE(g_gameCenterStats.bClearOnSync, 0),
	START_VALUE(g_globalStats.nLastNewsId, -1),
	START_VALUE(g_globalStats.nVersion, -1),
	START_VALUE(g_globalStats.nEntryCount, 0),

	START_VALUE(g_eTrickStart, 0),
	START_VALUE(g_bTrickStartBoardReversed, false),
	START_VALUE(g_bLandingPending, false),
	START_VALUE(g_nInAirTime, 0),
	START_VALUE(g_flipTrickTracker.fImpossibleAngle, 0.0f),
	START_VALUE(g_nDroppingIn, 0),
	START_VALUE(IsZero(g_v3DroppingInAngle), true),
	START_VALUE(g_nPrimo, 0),
	START_VALUE(g_bCoapingGrindHackTail, false),
	START_VALUE(g_bCoapingBoardSlideHack, false),
	START_VALUE(g_copingAssist.nAge + g_copingAssist.nLastCorrectionTick + g_copingAssist.bStarted, 0),
	START_VALUE(g_trickPath.nCount + g_trickPath.nKeyCount + g_trickPath.nState + g_trickPath.nNext, 0),
	START_VALUE(g_bTouchesCancelled, false),
	START_VALUE(g_bFlickOccured, false),
	START_VALUE(g_bCancelStabalizeBoard, false),
	START_VALUE(g_bPressedBoardTop, false),
	START_VALUE(IsZero(g_v3SabalizeAngleAdjust), true),
	START_VALUE(g_bKickFlipFromGrind, false),
	START_VALUE(g_fStartUpVelocity, 0.0f),
	START_VALUE(g_fTotalAmmountDeckRoatedWithFeetWhileInAir, 0.0f),
	START_VALUE(g_fTwoFingerSteering, 0.0f),
	START_VALUE(g_v3MostUpFacingNormal.y, -1.0f),
	START_VALUE(g_fIntroFovInterpolate, 1.0f),
	START_VALUE(AllZero(s_pfViewMatrix, 16) && AllZero(s_pfProjectionMatrix, 16), true),
	START_VALUE(g_bUserSlowMo, false),
	START_VALUE(g_config.fPopScale, 1.0f),
	START_VALUE(Sound_IsLoaded(g_pSoundOllie1) || Sound_IsLoaded(g_ppSoundFootStepsGrass[2]), false),
	START_VALUE(g_ppSoundRollingList[0] == nullptr && g_pSkid == nullptr && g_pSkidWood == nullptr
		&& g_pSoundScrapeList[6] == nullptr && g_pSoundEnvironmental1 == nullptr && g_pSoundEnvironmental2 == nullptr,
		true),
	START_VALUE(g_pLoopingSoundRollingList[2].fLevel + g_loopingSoundSkid.fLevel + g_loopingSoundSkidWood.fLevel
		+ g_loopingSoundEnvironmental1.fLevel + g_loopingSoundEnvironmental2.fLevel + g_pLoopingSoundScrapeList[6].fLevel,
		0.0f),
	START_VALUE(g_pLoopingSoundRollingList[0].nHandle + g_loopingSoundSkid.nHandle + g_pLoopingSoundScrapeList[0].nHandle,
		0),
	START_VALUE(VlServer_nUserId, -1),
	START_VALUE(VlServer_nGameId, -1),
	START_VALUE(g_eVlServerLoginStatus + g_eVlServerLoginType, 0),
	START_VALUE(g_vlServerStatus.bAvailable + g_vlServerStatus.bPending, 0),
	START_VALUE(g_postStateDataArray[33].eType + g_postStateDataArray[13].eType, 46),
	START_VALUE(g_leaderboardCache.slots[5].nTime, 0),
	START_VALUE(g_leaderboardCache.slots[5].nLevelId + g_leaderboardCache.slots[0].nMode + g_leaderboardCache.slots[3].nPeriod,
		-3),
	START_VALUE(g_leaderboard.nPlayerRank, -1),
	START_VALUE(g_nVlServerUserUpdateStatus, -1),
	START_VALUE(g_highScoreCheck.nLevelId, -1),
	START_VALUE(g_requestedUserInfo.nUserId, -1),
	START_VALUE(Skateboard::s_nWearTime, 0),
};

#undef START_VALUE

// Taken from the table at compile time, so the array of results grows with it and both share one
// index.
constexpr size_t k_nStartValues = std::size(k_aStartValues);

// What each entry of the table read before the first test ran.
double s_afAtStart[k_nStartValues];

// Registered with gtest during static initialisation by the pointer below, which serves only to
// make that call happen. gtest owns the object from then on and runs its SetUp before the first
// test.
class StartValuesSnapshot : public ::testing::Environment
{
public:
	// Runs after static initialisation has finished, so every global has its start value, and
	// before a fixture or test can change one.
	void SetUp() override
	{
		// A repeated run (--gtest_repeat) sets the environments up again, after tests have run.
		if (bTaken)
			return;
		// Reads the whole table, even if only one test is selected to run.
		for (size_t i = 0; i < k_nStartValues; ++i)
			s_afAtStart[i] = k_aStartValues[i].pfnRead();
		bTaken = true;
	}

private:
	// A plain member is enough to remember this across repeated runs, because gtest keeps the same
	// environment object for all of them.
	bool bTaken = false;
};

::testing::Environment* const s_pSnapshot = ::testing::AddGlobalTestEnvironment(new StartValuesSnapshot);

// Needs no state or set-up of its own: the results come from the snapshot and the entry comes in
// as the parameter.
class ProgramStart : public ::testing::TestWithParam<StartValue>
{
};

// Compares the kept result instead of calling pfnRead, which by now could return what an earlier
// test left in the global.
TEST_P(ProgramStart, HoldsItsStartValue)
{
	const StartValue& value = GetParam();
	// The parameter is gtest's copy of the table's entry: found again by its name.
	size_t i = 0;
	// Compares addresses, not text. That works because copying a StartValue copies the pointer, so
	// the copy still points at the same literal as the table's entry.
	while (i < k_nStartValues && k_aStartValues[i].szName != value.szName)
		++i;
	// If no entry matches, i equals k_nStartValues and the next line would read past the end of
	// s_afAtStart. The ASSERT ends the test first.
	ASSERT_LT(i, k_nStartValues);
	// Exact equality is right here, since both sides were widened to double in the same way by
	// START_VALUE.
	EXPECT_EQ(s_afAtStart[i], value.fExpected) << value.szName;
}

// Test names from the expression: letters and digits kept, every other run of characters one '_'.
std::string NameOf(const ::testing::TestParamInfo<StartValue>& info)
{
	// For example, g_touchPanel.entries[0].fForce becomes g_touchPanel_entries_0_fForce: the
	// bracket and the dot after the 0 give a single '_'.
	std::string sName;
	for (const char* sz = info.param.szName; *sz; ++sz)
	{
		// The cast is needed because isalnum is undefined for negative values, which a plain char
		// can hold. An underscore is not alphanumeric, so it takes the other branch and is merged
		// with its neighbours too.
		if (std::isalnum(static_cast<unsigned char>(*sz)))
			sName += *sz;
		else if (!sName.empty() && sName.back() != '_')
			sName += '_';
	}
	// An expression that ends in a bracket leaves an underscore behind: IsZero(g_v3VertPosition)
	// gives IsZero_g_v3VertPosition_ before this.
	while (!sName.empty() && sName.back() == '_')
		sName.pop_back();
	// gtest refuses two equal names in one suite. Entries that differ only in punctuation would
	// collide: a comparison of g_pCamera with nullptr gives g_pCamera_nullptr for == and for !=
	// alike.
	return sName;
}

// Makes one test for each entry, so a new line in the table needs no other change. NameOf puts the
// expression into the test's name, which allows a single global to be picked with a filter.
INSTANTIATE_TEST_SUITE_P(GameModule, ProgramStart, ::testing::ValuesIn(k_aStartValues), NameOf);

}
