#include "game/frame/GameStep.h"

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/TrickState.h"
#include "engine/Physics.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/EndKnock.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/missions/TutorialStart.h"
#include "game/replay/GameGhost.h"
#include "game/replay/GamePlayback.h"
#include "game/replay/GameRecording.h"
#include "game/sound/GameContactSounds.h"
#include "game/sound/GameSounds.h"
#include "game/tricks/AchievementState.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/online/UiFormServerFirstLogin.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

uint32_t g_nWhichWheelsOnGround = 0;
int32_t g_nNumWheelsOnGround = 0;
bool g_bCollisionOccured = false;
float g_fAutoRespawnTime = 0.0f;
float g_fReadySetGoTime = 0.0f;
float g_fLevelTime = 0.0f;
int32_t g_nNumRespawns = 0;
float g_fLastRespawnTime = 0.0f;
float g_fOllieUpBoost = 0.0f;
float g_fOllieUpBoostApplied = 0.0f;
int32_t g_nTimeOfLastOllieUpBoost = 0;
bool g_bSoundLoopsOff = false;
bool g_bGoIntoTutorialWhenCameraSettles = false;
bool g_bResumeTutorial = false;
bool g_bTutorialCompleteThisRun = false;
int32_t g_nNextTutorial = 0;

namespace
{

// Two half steps of the physics world make one play step.
constexpr float k_fHalfStepSeconds = 0.008f;

// The steering filter keeps this much of the change each step.
constexpr float k_fSteerChangeKeep = 0.9f;

// Seconds counted towards an automatic respawn: a crashed board counts slowly whatever it does
// (2.0 / 0.0048, about 417 steps), a board lying still off its wheels counts real time (125 steps).
constexpr float k_fCrashedRespawnRate = 0.0048f;
constexpr float k_fAutoRespawnAfter = 2.0f;
// Squared speeds (linear and angular) below which a board lying off its wheels counts as still.
constexpr float k_fStillSquared = 0.1f;

// The pop's extra upward push starts this many steps after the pop, while the board rises slower
// than the cap.
constexpr int32_t k_nOllieBoostDelaySteps = 16;
constexpr float k_fOllieBoostMaxUpSpeed = 5.0f;
constexpr float k_fOllieBoostPerStep = 2.0f;
constexpr float k_fOllieBoostApplied = 0.5f;
constexpr float k_fRealisticOllieBoostApplied = 2.0f;
// With the realistic option each boost step slows the rise instead.
constexpr float k_fRealisticOllieUpSpeedChange = -1.5f;

// Steps after the last holding step at which the hand lets go.
constexpr uint32_t k_nHandHoldSteps = 3;

// Wheels whose flags say they touch, as a mask of wheel numbers; their count goes to nCount.
uint32_t WheelsOnGround(const VL::DynamicObjectSkateboard& body, int32_t& nCount)
{
	uint32_t nMask = 0;
	nCount = 0;
	const int32_t nWheels = std::min<int32_t>(body.wheels.GetCount(), 32);
	for (int32_t i = 0; i < nWheels; ++i)
		if (body.wheels[i].nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround)
		{
			nMask |= 1u << i;
			++nCount;
		}
	return nMask;
}

// A ten-second challenge is one unbroken run against its clock: a board lying still in it is left
// where it lies rather than sent back to the start, which would restart the clock and the recording.
bool InTenSecondChallenge()
{
	return g_eGameType == eGameTypeChallenge && g_challenge.eKind == 0;
}

void CountTowardsRespawn(Game& game, const VL::DynamicObjectSkateboard& body, bool bContactImpulse)
{
	if (game.bCrashed)
		g_fAutoRespawnTime += k_fCrashedRespawnRate;
	else if (bContactImpulse && g_nNumWheelsOnGround < 2 && g_eGameMode == eGameModePlay
		&& body.v3Velocity.Dot(body.v3Velocity) < k_fStillSquared
		&& body.v3AngularVelocity.Dot(body.v3AngularVelocity) < k_fStillSquared
		&& !InTenSecondChallenge())
		g_fAutoRespawnTime += k_fStepSeconds;
	else
		g_fAutoRespawnTime = 0.0f;

	if (g_fAutoRespawnTime > k_fAutoRespawnAfter)
	{
		game.ReSpawn();
		g_fAutoRespawnTime = 0.0f;
	}
}

// The rest of the pop's upward boost, given while the board flies free; any touch ends it.
void ApplyOllieUpBoost(const Game& game, VL::DynamicObjectSkateboard& body, bool bContactImpulse)
{
	if (int64_t(game.nPlayTick) - g_nTimeOfLastOllieUpBoost <= k_nOllieBoostDelaySteps)
		return;
	float fUpSpeed = body.v3Velocity.y;
	if (g_nNumWheelsOnGround > 0 || bContactImpulse)
	{
		g_fOllieUpBoost = 0.0f;
		g_fOllieUpBoostApplied = 0.0f;
	}
	else if (g_fOllieUpBoost > 0.0f && fUpSpeed < k_fOllieBoostMaxUpSpeed)
	{
		g_fOllieUpBoost -= k_fOllieBoostPerStep;
		if (g_realism.bRealistic)
		{
			g_fOllieUpBoostApplied += k_fRealisticOllieBoostApplied;
			fUpSpeed += k_fRealisticOllieUpSpeedChange;
		}
		else
		{
			g_fOllieUpBoostApplied += k_fOllieBoostApplied;
		}
	}
	body.v3Velocity.y = fUpSpeed;
}

// The hand lets go once no step has held the board for three steps.
void ExpireHandHold(const Game& game)
{
	Hand* pHand = game.pHand;
	if (pHand && pHand->bHolding && uint32_t(game.nPlayTick) - uint32_t(pHand->nHoldTick) >= k_nHandHoldSteps)
		pHand->bHolding = 0;
}

// The countdown's calls, each shown (and heard) in the step that passes its time in seconds.
struct CountdownCall
{
	float fAt;
	int nTextId;
	Sound* const* ppSound;
};
const CountdownCall k_pCountdownCalls[] = {
	{2.1375f, 266, &g_pSoundReadySet},
	{1.35f, 267, &g_pSoundReadySet},
	{0.5f, 268, &g_pSoundGo},
};
// The call's sound follows the text a little before it reaches the middle.
constexpr float k_fCountdownSoundDelay = -0.35f;

void AnnounceCountdown(float fBefore, float fAfter)
{
	for (const CountdownCall& call : k_pCountdownCalls)
	{
		if (fBefore > call.fAt && fAfter <= call.fAt)
			g_hud.AddMessage(g_localisationManager.GetText(call.nTextId).GetChars(), 0, *call.ppSound,
				k_fCountdownSoundDelay);
	}
}

// The step's play path around the physics world: the board's bookkeeping, the contact records
// made ready for the callback, the two half steps, and the run's clocks.
void StepBoardInPlay(Game& game, VL::DynamicObjectSkateboard& body)
{
	Game_StepSkateboardRenderHack();
	ExpireHandHold(game);

	// Only the contact scan, while the board's sounds run, finds a contact that carried an impulse.
	const bool bContactImpulse = GameContactSounds_Step(game, body);

	CountTowardsRespawn(game, body, bContactImpulse);
	g_bCollisionOccured = bContactImpulse;

	// The start countdown holds the board where it stands.
	if (g_fReadySetGoTime > 0.0f)
	{
		body.v3Velocity.SetZero();
		body.v3AngularVelocity.SetZero();
	}
	g_v3LastLinearVelocity = body.v3Velocity;

	body.UpdateForcePhysicsTo2D();
	// A board that grinds, slides on a coping or lies on its bottom slides sideways freely.
	if (g_grindState.eGrind != 0 || g_bCoapingBoardSlideHack || g_bBottomOfBoardCollision)
		body.fSideGrip = 0.01f;

	BoardContactRecords_Clear();
	ApplyOllieUpBoost(game, body, bContactImpulse);

	const VL::Vec3 v3VelocityBefore = body.v3Velocity;
	const int32_t nWheelsBefore = g_nNumWheelsOnGround;
	if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
	{
		pWorld->Update(k_fHalfStepSeconds);
		pWorld->Update(k_fHalfStepSeconds);
	}
	game.UpdateCopingGrindHack();
	// The rider come down from the air who rolls into a rail's end at speed is thrown off, as by a
	// landing too hard; with the bail option off, or pushed into it from standing, the board is
	// bumped round the post.
	if (EndKnock_Step(body, v3VelocityBefore, nWheelsBefore, game.bCrashCam != 0) && game.bCrashCam && !game.bCrashed)
		GameStepCamera_StartCrash(game);

	g_bDurorBoardWheelsCollided = g_pbCollided[k_nBoardPartRays] || g_pbCollided[k_nBoardPartWheel0]
		|| g_pbCollided[k_nBoardPartWheel0 + 1] || g_pbCollided[k_nBoardPartWheel0 + 2] || g_pbCollided[k_nBoardPartWheel0 + 3];
	g_bDurorBoardBodyCollided = g_pbCollided[k_nBoardPartDeck] || g_pbCollided[k_nBoardPartTruck0]
		|| g_pbCollided[k_nBoardPartTruck1] || g_pbCollided[k_nBoardPartDeckFront] || g_pbCollided[k_nBoardPartDeckBack];

	GameStepCamera_VertAssist(body);
	game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);

	// The run's clock starts when the countdown has run out.
	if (g_eGameMode == eGameModePlay)
	{
		const float fBefore = g_fReadySetGoTime;
		g_fReadySetGoTime -= k_fStepSeconds;
		AnnounceCountdown(fBefore, g_fReadySetGoTime);
		if (g_fReadySetGoTime <= 0.0f)
		{
			g_fReadySetGoTime = 0.0f;
			g_fLevelTime += k_fStepSeconds;
			Game_RecordStep(game, body);
			GameGhost_Step(game, body);
			if (!g_bRewind)
				AchievementState_Step(game.nPlayTick, body.frame.v3Translation, g_nNumWheelsOnGround > 0, bContactImpulse);
		}
	}
}

enum class PromptTest
{
	eNotLooked,     // asked before, or the player has answered
	eLooked,        // looked at this step, nothing opened
	eOpened,        // the first-login screen opened: the frame's steps stop here
};

// The server-login prompt is looked at once per run of the program, in the first step after the
// player has never been asked: a server that answers and no account open the first-login screen
// over play.
PromptTest PromptFirstServerLogin(Game& game)
{
	GameFrameTimes& times = g_gameFrameTimes;
	if (times.bVlServerPromptFirstRun || game.nServerLoginState)
		return PromptTest::eNotLooked;
	times.bVlServerPromptFirstRun = true;
	if (g_vlServerStatus.bAvailable == 0 || VlServer_nUserId != -1)
		return PromptTest::eLooked;
	UiFormServerFirstLogin::m_pBackForm = nullptr;
	game.GoToMenuFromGame(&FormFactory_ServerFirstLogin);
	return PromptTest::eOpened;
}

// The wheel count of the previous playback step, for the take-off sound.
int32_t s_nLastWheelsOnGround = 0;

// The step's playback path: the recording moves the board, the contact scan and the board's sounds
// follow it.
void StepBoardInPlayback(Game& game, VL::DynamicObjectSkateboard& body)
{
	GamePlayback_Step(game, body);
	// Nothing respawns a recorded board: the scan only feeds the camera and the sounds.
	GameContactSounds_Step(game, body);
	game.UpdateCopingGrindHack();
	std::fill(std::begin(g_pnCollidedCount), std::end(g_pnCollidedCount), 0);
	if (g_bSoundLoopsOff)
	{
		GameContactSounds_PlaybackTakeOff(game, body, s_nLastWheelsOnGround);
		game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	}
	s_nLastWheelsOnGround = g_nNumWheelsOnGround;
	g_v3LastLinearVelocity = body.v3Velocity;
}

}

void Game_HandSteeringToBody(VL::DynamicObjectSkateboard& body, float fSteer, float fLastDriveWord)
{
	body.fSteerInput = std::clamp(fSteer, -2.0f, 2.0f);
	std::fill(std::begin(body.pfDriveInput), std::end(body.pfDriveInput), 0.0f);
	body.pfDriveInput[std::size(body.pfDriveInput) - 1] = fLastDriveWord;
	body.nControlMode = -1;
	body.fSteerInputChange = (body.fLastSteerInput - body.fSteerInput + body.fSteerInputChange) * k_fSteerChangeKeep;
	body.fLastSteerInput = body.fSteerInput;
}

void Game_KeepBoardAwake(VL::DynamicObjectSkateboard& body)
{
	if ((body.nFlags & VL::DynamicObject::k_nStatic) || !body.bInWorld)
		return;
	if (body.pMovingListEntry == nullptr && VL::Physics::s_pPhysics)
		VL::Physics::s_pPhysics->AddDynamicObjectToMovingList(&body, 0);
	if (body.pMovingListEntry)
	{
		body.fRestTime = 0.0f;
		body.nFlags &= ~VL::DynamicObject::k_nResting;
	}
}

bool Game::StepAfterBoardControl(float fSteer)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody == nullptr)
		return true;

	int32_t nWheels = 0;
	g_nWhichWheelsOnGround = WheelsOnGround(*pBody, nWheels);
	g_nNumWheelsOnGround = nWheels;

	// A recording moves the board in replays, a challenger's run and a mission's demonstration.
	if (GamePlayback_IsActive())
	{
		StepBoardInPlayback(*this, *pBody);
	}
	else
	{
		// The body steers no further than the board control turns.
		Game_HandSteeringToBody(*pBody, std::clamp(fSteer, -1.0f, 1.0f), 0.0f);
		HandBoardFlagsToBody();
		Game_KeepBoardAwake(*pBody);
		StepBoardInPlay(*this, *pBody);
	}

	const PromptTest ePrompt = PromptFirstServerLogin(*this);
	if (ePrompt == PromptTest::eOpened)
		return false;
	// The tutorial waits for a step in which the prompt was not in question.
	if (ePrompt == PromptTest::eNotLooked)
		TutorialStart_Step(*this);

	GameStepCamera_Update(*pBody);
	return true;
}
