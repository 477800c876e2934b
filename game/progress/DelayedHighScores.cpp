#include "game/frame/Game.h"

#include "game/progress/GameSavedScores.h"
#include "online/UserAccounts.h"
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

// The player may have switched accounts in the menus since the run: the run stays the skater's.
bool SkatedByCurrentAccount(const Game::DelayedHighScorePost& entry)
{
	return entry.nUserId == VlServer_nUserId;
}

// The score with its replay, for the account it was skated under; today's score only goes into the
// progress record when that is the current account's. Another account's score is dropped once
// that account is no longer stored here (forgotten: nothing more is written for it).
void SaveForSkater(Game& game, const Game::DelayedHighScorePost& entry)
{
	if (SkatedByCurrentAccount(entry))
	{
		GameSavedScores_Save(game, entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nMode, entry.nScore,
			entry.pReplay);
		game.UpdateLocalTodayScore(entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nScore, k_nNoMission);
		return;
	}
	if (entry.nUserId == -1 || UserAccount_Find(entry.nUserId) >= 0)
		GameSavedScores_SaveForAccount(game, entry.nUserId, entry.nWorld, entry.eLeaderboard, entry.eMode, entry.nMode,
			entry.nScore, entry.pReplay);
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
		// The question carries the current login: never asked for another account's run.
		if (g_eVlServerLoginStatus == eVlServerLogin_LoggedOut || !SkatedByCurrentAccount(entry))
			return;
		bDelayedHighScoreAsked =
			VlServer_PostCanPostHighScore(KeyOf(entry), 0, k_szDelayedLeaderboard, entry.nScore) ? 1 : 0;
		return;
	}

	DelayedHighScorePost& entry = *pDelayedHighScorePost;
	// A "done" that another question left in the slot is not this entry's answer: an entry whose
	// question never went out is kept for a later post, as when the question failed.
	const bool bAnswered = bDelayedHighScoreAsked && question.eState == eVlServerPostState_Done;
	if (!bAnswered || (g_highScoreCheck.nLevelId == KeyOf(entry) && g_highScoreCheck.bCanUpdate))
	{
		SaveForSkater(*this, entry);
	}
	else if (g_highScoreCheck.nLevelId == KeyOf(entry) && SkatedByCurrentAccount(entry))
	{
		UpdateLocalTodayScore(entry.nWorld, entry.eLeaderboard, entry.eMode, g_highScoreCheck.nTodayScore,
			k_nNoMission);
	}

	delete[] entry.pReplay;
	entry.pReplay = nullptr;
	nDelayedHighScoreFirst = (nDelayedHighScoreFirst + 1) % nDelayedHighScoreCapacity;
	--nDelayedHighScores;
	pDelayedHighScorePost = nullptr;
	bDelayedHighScoreAsked = 0;
}
