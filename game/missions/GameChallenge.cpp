#include "game/missions/GameChallenge.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/ChallengeInfo.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"

#include <cstring>

namespace
{

// Seconds of the countdown before a recorded run starts.
constexpr float k_fRecordCountdown = 2.25f;
// The result the server keeps for a reply that beat the challenger.
constexpr int k_nChallengeWon = 1;

// Every attempt is reported as not won when it starts; only the clock's end reports a win.
constexpr int k_nChallengeAttempt = -1;
// Below this squared distance the camera cannot tell where the start lies and keeps its rows.
constexpr float k_fStartLookMinimumSquared = 0.001f;

// Challenge values the sent run's header carries, at their byte offsets.
constexpr size_t k_nHeaderRunValue = 24;
constexpr size_t k_nHeaderKind = 28;
constexpr size_t k_nHeaderZero = 32;
constexpr size_t k_nHeaderDuration = 36;
constexpr size_t k_nHeaderClock = 40;
constexpr size_t k_nHeaderRespawnLimit = 44;
constexpr size_t k_nHeaderScore = 48;
constexpr size_t k_nHeaderStartPosition = 64;
constexpr size_t k_nHeaderStartAngles = 80;
constexpr size_t k_nHeaderStartCamera = 96;

void ClearRecordButton(HudButton& record)
{
	record.nFlags &= ~k_nHudButtonClicked;
	record.nTouchMask = 0;
}

// The Record button's click, taken once: the release that made it must not count again.
bool TakeRecordClick()
{
	HudButton* pRecord = g_ppHudButtons[eHudButtonRecord];
	if (pRecord == nullptr || (pRecord->nFlags & k_nHudButtonClicked) == 0)
		return false;
	ClearRecordButton(*pRecord);
	return true;
}

template <class T> void PutAt(ReplayCompressedHeader& header, size_t nOffset, T value)
{
	static_assert(sizeof(T) == 4);
	std::memcpy(reinterpret_cast<uint8_t*>(&header) + nOffset, &value, sizeof(value));
}

void PutVec3At(ReplayCompressedHeader& header, size_t nOffset, float x, float y, float z)
{
	PutAt(header, nOffset, x);
	PutAt(header, nOffset + 4, y);
	PutAt(header, nOffset + 8, z);
}

// The sender's run starts where the board stands, still, after the countdown; the recording and the
// run's scoring start from nothing. The run clock is marked so that leaving the challenge puts the
// free-skate clock back where the recording began.
void StartRecording(Game& game)
{
	ChallengeInfo& challenge = g_challenge;
	challenge.eState = eChallengeRecording;
	challenge.fClock = 0.0f;
	Replay::Reset();
	if (VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
	{
		pBoard->v3Velocity = VL::k_v3Zero;
		pBoard->v3AngularVelocity = VL::k_v3Zero;
		challenge.start.v3Position = pBoard->frame.v3Translation;
		challenge.start.angles.Initialise(pBoard->frame.m33Rotation);
	}
	if (g_pCamera)
		challenge.start.v3CameraPosition = g_pCamera->transform.v3Translation;
	g_fReadySetGoTime = k_fRecordCountdown;
	g_nScore = 0;
	Tricks_ClearRecentBuffer();
	game.BackupRunClock();
	// Record and Reset belong to the wait for Record: shown now, they would offer a second
	// recording and a reset in the middle of this one.
	game.SetButtonVisibility();
}

}   // namespace

void GameChallenge_Step(Game& game)
{
	if (g_eGameType != eGameTypeChallenge || g_fReadySetGoTime > 0.0f)
		return;
	ChallengeInfo& challenge = g_challenge;
	switch (challenge.eState)
	{
	case eChallengeNew:
		if (TakeRecordClick())
			StartRecording(game);
		break;
	case eChallengeRecording:
		challenge.fClock += k_fStepSeconds;
		if (challenge.fClock > challenge.fDuration)
		{
			challenge.eState = eChallengeRecorded;
			game.GoToMenuFromGame(&FormFactory_ChallengeSend);
		}
		break;
	case eChallengePlaying:
		challenge.fClock += k_fStepSeconds;
		if (challenge.fClock > challenge.fDuration)
		{
			if (g_nScore > challenge.nScoreToBeat)
			{
				challenge.eState = eChallengeWon;
				VlServer_SendChallengeResult(challenge.nChallengeId, k_nChallengeWon);
			}
			else
			{
				challenge.eState = eChallengeLost;
			}
			game.GoToMenuFromGame(&FormFactory_ChallengeSend);
		}
		break;
	default:
		break;
	}
}

void GameChallenge_PlaceAtStart()
{
	const StartPosition& start = g_challenge.start;
	if (VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
	{
		pBoard->Clear();
		pBoard->SetFrame(StartPlacement_StartFrame(start));
	}
	Camera* pCamera = g_pCamera;
	if (pCamera == nullptr)
		return;
	pCamera->transform.v3Translation = start.v3CameraPosition;
	pCamera->v3Anchor = start.v3CameraPosition;
	const VL::Vec3 d = start.v3Position - start.v3CameraPosition;
	if (d.Dot(d) > k_fStartLookMinimumSquared)
		pCamera->transform.m33Rotation = Camera_LookRows(-d / d.Length(), VL::k_v3UnitY);
	// Drawing must not sweep from where the camera was before.
	pCamera->transformPrevious = pCamera->transform;
}

void Game_StartChallengePlay()
{
	Game& game = g_game;
	ChallengeInfo& challenge = g_challenge;
	VlServer_SendChallengeResult(challenge.nChallengeId, k_nChallengeAttempt);
	game.Resume();
	g_eGameType = eGameTypeChallenge;
	game.SetButtonVisibility();
	challenge.fClock = 0.0f;
	challenge.eState = eChallengePlaying;
	g_fReadySetGoTime = k_fRecordCountdown;
	Tricks_ClearRecentBuffer();
	GameChallenge_PlaceAtStart();
	// The ghost keeps the challenger's run; only the recording starts again.
	Replay::Reset();
	g_nScore = 0;
	g_nNumRespawns = 0;
	game.ClearVariablesOnStartOrRestartOrRespawn();
}

void Game_ChallengeSendRetry()
{
	Game& game = g_game;
	ChallengeInfo& challenge = g_challenge;
	game.Resume();
	g_eGameType = eGameTypeChallenge;
	game.SetButtonVisibility();
	GameStepCamera_ClearCrash(game);
	g_fReadySetGoTime = 0.0f;
	if (HudButton* pRecord = g_ppHudButtons[eHudButtonRecord])
		ClearRecordButton(*pRecord);
	if (challenge.eState == eChallengeWon || challenge.eState == eChallengeLost)
	{
		VlServer_SendChallengeResult(challenge.nChallengeId, k_nChallengeAttempt);
		// A new attempt costs a respawn, without the limit's check.
		++g_nNumRespawns;
		challenge.eState = eChallengePlaying;
	}
	else
	{
		challenge.eState = eChallengeRecording;
	}
	challenge.fClock = 0.0f;
	Replay::Reset();
	if (VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
	{
		pBoard->v3Velocity = VL::k_v3Zero;
		pBoard->v3AngularVelocity = VL::k_v3Zero;
	}
	g_fReadySetGoTime = k_fRecordCountdown;
	g_nScore = 0;
	Tricks_ClearRecentBuffer();
	GameChallenge_PlaceAtStart();
	// The recording's start frame is taken where the board now stands.
	Replay::Reset();
	game.ClearVariablesOnStartOrRestartOrRespawn();
}

void Game::ExitChallenge(bool bRestorePosition)
{
	RestoreRunClock();
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->nViewPending = nCameraMode;
		pCamera->fViewBlendTime = 0.5f;
	}
	ResetTrickState();
	g_hud.NewMessageGroup();
	if (bRestorePosition)
		RestorePlayerPosition();
	ClearVariablesOnStartOrRestartOrRespawn();
	g_fReadySetGoTime = 0.0f;
	g_eGameType = eGameTypeFreeSkate;
	g_hud.ApplyMessagesOption(bHudMessages != 0);
	Tricks_ClearPath();
}

ChallengeSendResult Game::SendChallenge(VlServerFriend_* pFriends, int nCount)
{
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	if (pHeader == nullptr)
		return eChallengeSend_NothingRecorded;
	const ChallengeInfo& challenge = g_challenge;
	ReplayCompressedHeader& header = *pHeader;
	PutAt(header, k_nHeaderRunValue, int32_t(-1));
	PutAt(header, k_nHeaderKind, challenge.eKind);
	PutAt(header, k_nHeaderZero, int32_t(0));
	PutAt(header, k_nHeaderDuration, challenge.fDuration);
	PutAt(header, k_nHeaderClock, challenge.fClock);
	PutAt(header, k_nHeaderRespawnLimit, challenge.nRespawnLimit);
	PutAt(header, k_nHeaderScore, g_nScore);
	const StartPosition& start = challenge.start;
	PutVec3At(header, k_nHeaderStartPosition, start.v3Position.x, start.v3Position.y, start.v3Position.z);
	PutVec3At(header, k_nHeaderStartAngles, start.angles.x, start.angles.y, start.angles.z);
	PutVec3At(header, k_nHeaderStartCamera, start.v3CameraPosition.x, start.v3CameraPosition.y,
		start.v3CameraPosition.z);
	const uint64_t nLength = Replay_GetStoredLength(pHeader);
	if (nLength == 0)
		return eChallengeSend_NotPosted;
	return VlServer_PostSendChallenge(pFriends, nCount, g_eCurrentWorld, pHeader, size_t(nLength))
		? eChallengeSend_Posted
		: eChallengeSend_NotPosted;
}
