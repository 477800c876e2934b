#include "game/GameChallenge.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "game/Camera.h"
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/GameStep.h"
#include "game/Hud.h"
#include "game/Replay.h"
#include "online/ChallengeInfo.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"

namespace
{

// Seconds of the countdown before a recorded run starts.
constexpr float k_fRecordCountdown = 2.25f;
// The result the server keeps for a reply that beat the challenger.
constexpr int k_nChallengeWon = 1;

// The Record button's click, taken once: the release that made it must not count again.
bool TakeRecordClick()
{
	HudButton* pRecord = g_ppHudButtons[eHudButtonRecord];
	if (pRecord == nullptr || (pRecord->nFlags & k_nHudButtonClicked) == 0)
		return false;
	pRecord->nFlags &= ~k_nHudButtonClicked;
	pRecord->nTouchMask = 0;
	return true;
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
