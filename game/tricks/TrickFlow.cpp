/*
 * Resets, advances and closes the scoring run held in g_trickFlow. TrickFlow_Update gathers the
 * board's contacts, motion and trick state for TrickFlow_Step, and a true result closes the run
 * through TrickFlow_Finish, which pays credits and may queue a high score. TrickFlow_Reset copies
 * the game's start and floor ticks, so those must be set before it is called.
 */
#include "game/tricks/TrickFlow.h"

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickFlowStep.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/progress/Stats.h"
#include "world/WorldInfo.h"

#include <algorithm>

namespace
{
// A queued score is judged a second after the run ends, and its replay starts two seconds before
// the run began.
constexpr int32_t k_nDueSteps = 60;
constexpr int32_t k_nReplayLeadSteps = 120;
constexpr float k_fStarCreditsPerPoint = 0.0085f;
}   // namespace

void TrickFlow_Reset()
{
	TrickFlow& flow = g_trickFlow;
	flow = TrickFlow();
	flow.fMultiplier = 1.0f;
	flow.nStartTick = g_game.nRunStartTick;
	flow.nFloorTick = g_game.nReplayFloorTick;
	Tricks_ClearPath();
	Tricks_ClearRecentBuffer();
}

void TrickFlow_Finish(bool bCapDueTick)
{
	TrickFlow& flow = g_trickFlow;
	if (!flow.bActive)
		return;
	// Cleared at once so that a second call cannot multiply the score or pay credits again.
	flow.bActive = 0;
	// Both conversions truncate: a score of 500 with multiplier 2.9 becomes 1000, which pays 8
	// credits from 8.5.
	const int32_t nMultiplier = int32_t(flow.fMultiplier);
	flow.nFlowScore *= nMultiplier;
	g_stats.AddStarCredits(int32_t(float(flow.nFlowScore) * k_fStarCreditsPerPoint), true);

	Game& game = g_game;
	int32_t nDueTick = game.nPlayTick + k_nDueSteps;
	// At play tick 1000 with a run start of 900, the capped entry is due at 900 instead of 1060.
	if (bCapDueTick && game.nRunStartTick < nDueTick)
		nDueTick = game.nRunStartTick;
	if (game.bCrashCam && !g_bCheatGlitches)
	{
		Game::QueuedHighScoreAndReplay entry;
		entry.nScore = flow.nFlowScore;
		// Keeps the replay's start after the floor: start 100 and floor 0 give 1, not -20.
		entry.nStartTick = std::max(flow.nStartTick - k_nReplayLeadSteps, flow.nFloorTick + 1);
		entry.nDueTick = nDueTick;
		entry.eLeaderboard = eLeaderboardBestFlow;
		entry.eMode = g_realism.bRealistic;
		entry.nMultiplier = nMultiplier;
		game.QueueHighScore(entry);
	}
	Tricks_ClearRecentBuffer();
}

void TrickFlow_Update(float)
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	TrickFlowStepInput in;
	in.nWheelsOnGround = g_nNumWheelsOnGround;
	in.nWhichWheelsOnGround = uint32_t(g_nWhichWheelsOnGround);
	in.bCollision = g_bCollisionOccured;
	in.bGrinding = g_grindState.eGrind != 0;
	in.bTrickUnderWay = g_eTrickStart != 0;
	in.nTrickBufferSize = g_nTrickBufferSize;
	in.v3BoardUp = pBody->frame.m33Rotation[1];
	in.v3Velocity = pBody->v3Velocity;
	if (TrickFlow_Step(g_trickFlow, g_comboStatics.v3PreviousVelocity, in))
		TrickFlow_Finish(false);
}
