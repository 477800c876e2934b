#include "game/frame/Game.h"

#include "game/progress/GameSavedScores.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"

namespace
{

// The server judges a delayed score against this board of the park's level.
constexpr const char* k_szDelayedLeaderboard = "LEADERBOARD_5";
// The key the server answers with: the level in the low ten bits, the park above them.
constexpr int k_nWorldKeyShift = 10;
// Carried into the save and the today score in place of a mission index.
constexpr int k_nNoMission = -1;

int32_t KeyOf(const Game::DelayedHighScorePost& entry)
{
	return entry.eLeaderboard | (entry.nWorld << k_nWorldKeyShift);
}

}

void Game::UpdateDelayedHighScorePosts()
{
	if (nDelayedHighScores <= 0 || nDelayedHighScoreCapacity < 1 ||
		nDelayedHighScoreCapacity > k_nDelayedHighScoreCapacity)
		return;
	const VlServerPost& question = g_postStateDataArray[eVlServerPost_CanPostHighScore];
	if (question.eState == eVlServerPostState_InProgress)
		return;

	if (pDelayedHighScorePost == nullptr)
	{
		DelayedHighScorePost& entry = pDelayedHighScores[nDelayedHighScoreFirst % nDelayedHighScoreCapacity];
		pDelayedHighScorePost = &entry;
		bDelayedHighScoreAsked = 0;
		if (g_eVlServerLoginStatus == eVlServerLogin_LoggedOut)
			return;
		bDelayedHighScoreAsked =
			VlServer_PostCanPostHighScore(KeyOf(entry), 0, k_szDelayedLeaderboard, entry.nScore) ? 1 : 0;
		return;
	}

	DelayedHighScorePost& entry = *pDelayedHighScorePost;
	// A "done" that another question left in the slot is not this entry's answer: an entry whose
	// question never went out is kept for a later post, as when the question failed.
	const bool bAnswered = bDelayedHighScoreAsked && question.eState == eVlServerPostState_Done;
	if (!bAnswered)
	{
		GameSavedScores_Save(*this, entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nMode, entry.nScore, entry.pReplay);
		UpdateLocalTodayScore(entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nScore, k_nNoMission);
	}
	else if (g_highScoreCheck.nLevelId == KeyOf(entry))
	{
		if (g_highScoreCheck.bCanUpdate)
		{
			UpdateLocalTodayScore(entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nScore, k_nNoMission);
			GameSavedScores_Save(*this, entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nMode, entry.nScore,
				entry.pReplay);
		}
		else
		{
			UpdateLocalTodayScore(entry.nWorld, entry.eLeaderboard, entry.eMode, g_highScoreCheck.nTodayScore,
				k_nNoMission);
		}
	}

	delete[] entry.pReplay;
	entry.pReplay = nullptr;
	nDelayedHighScoreFirst = (nDelayedHighScoreFirst + 1) % nDelayedHighScoreCapacity;
	--nDelayedHighScores;
	pDelayedHighScorePost = nullptr;
	bDelayedHighScoreAsked = 0;
}
