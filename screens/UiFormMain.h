#pragma once

#include "screens/UiFormZembra.h"

// The main menu, opened when the player pauses play, and the hub of every other menu screen. Its
// rows are a snapshot of the game when it is built (game type, the first park's tutorials, the
// crash, glitches and realistic options, the server login); leaving it resumes play. Each opening
// asks the server for its status, and the list reopens where it was last scrolled to.
class UiFormMain : public UiFormZembra
{
public:
	UiFormMain();

	// The base update; the StarCredits counter follows credited gifts while the menu is on top.
	void Update(float fDt) override;
	// Slides out and plays the close sound, and keeps the list's scroll offset for the next opening.
	void OnClose() override;

	static void OnPlayResumeClicked(UiControlButton* pButton);
	static void OnRestartChallengeRecord(UiControlButton* pButton);
	static void OnCancelChallenge(UiControlButton* pButton);
	static void OnRestartMisison(UiControlButton* pButton);
	static void OnCancelMission(UiControlButton* pButton);
	static void OnSkipTutorials(UiControlButton* pButton);
	static void OnMissionClicked(UiControlButton* pButton);
	static void OnChallengesClicked(UiControlButton* pButton);
	static void OnLeaderboard(UiControlButton* pButton);
	static void OnReplayClicked(UiControlButton* pButton);
	static void OnWatchVideosClicked(UiControlButton* pButton);
	// The rows the first park's tutorials lock: their clicks do nothing.
	static void OnLeaderboardsLocked(UiControlButton* pButton);
	static void OnChallengesLocked(UiControlButton* pButton);
	static void OnLeaderboardDisabledMessage(bool bYes, void* pUser);
	static void DoSkipTutorials(void* pUser);

	// Missions and challenges are refused with crash off, glitches on or the realistic option.
	static bool AreMissionsRefused();

	// The list's vertical scroll offset when the menu last closed.
	static float s_fMenuScrollPosition;
	// Set once gifts were credited; the counter then follows the balance.
	static bool s_bRefreshSC;

	ButtonWidthDescription restart;
	ButtonWidthDescription cancelChallenge;
	ButtonWidthDescription skipTutorials;
	ButtonWidthDescription cancelMission;
	ButtonWidthDescription missions;
	ButtonWidthDescription challenges;
	ButtonWidthDescription skateparks;
	ButtonWidthDescription customise;
	ButtonWidthDescription achievements;
	ButtonWidthDescription news;
	ButtonWidthDescription helpAndOptions;
	ButtonWidthDescription trickBook;
	ButtonWidthDescription gapBook;
	ButtonWidthDescription account;
	ButtonWidthDescription leaderboards;
	ButtonWidthDescription replay;
	ButtonWidthDescription watchVideos;

private:
	void AddRowsOfTheRunningGame();
	// Locks the leaderboards and challenges rows while a tutorial of the first park is to come;
	// true when it locked them.
	bool ApplyTutorialLock();
	void RestoreScrollPosition();
};
