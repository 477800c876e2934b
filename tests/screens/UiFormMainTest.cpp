/*
 * Checks the main menu by setting the game's globals, opening the menu through the screen manager
 * and looking at its rows, its popups and the screen a tap asks for. The fixture starts from a
 * state that refuses nothing, and a test changes its globals before opening, or opens the menu
 * again to have them judged afresh. A tap runs the row's handler at once, so pending screens are
 * checked straight after it, while Steps lets slides and fades finish. The parameterised suites
 * share the fixture and vary only the state, and the last tests read back drawn pixels.
 */
#include "PopupSupport.h"

#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Tips.h"
#include "game/missions/GameChallenge.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "game/sound/GameSounds.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/SoundMgr.h"
#include "online/ChallengeInfo.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMain.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/online/UiFormLeaderboardList.h"
#include "screens/online/UiFormServerFirstLogin.h"
#include "support/FakeTransport.h"
#include "support/WavBytes.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Localisation ids of the row captions. A row's description can use the id after its caption, as
// restart does with 302 and 303. eLocked is the exception here: it is looked for as a description,
// never as a caption.
enum RowText : int
{
	eRestart = 302,
	eCancelChallenge = 304,
	eCancelMission = 307,
	eSkipTutorials = 309,
	eMissions = 311,
	eChallenges = 313,
	eSkateparks = 315,
	eLocked = 317,
	eCustomise = 318,
	eAchievements = 322,
	eNews = 324,
	eHelpAndOptions = 326,
	eTrickBook = 328,
	eGapBook = 330,
	eAccount = 332,
	eLeaderboards = 334,
	eReplay = 336,
	eWatchVideos = 338,
};

// These rows close the menu in every case of UiFormMainRows, so a case spells out only the rows
// above them.
const std::vector<int> k_anRowsFromSkateparks = {eSkateparks, eCustomise, eAchievements, eNews, eHelpAndOptions,
	eTrickBook, eGapBook, eAccount, eLeaderboards, eReplay, eWatchVideos};

// The head is taken by value and extended, which leaves the shared tail unchanged for the next
// case.
std::vector<int> Concat(std::vector<int> head, const std::vector<int>& tail)
{
	head.insert(head.end(), tail.begin(), tail.end());
	return head;
}

// The main menu over the first park in free skate with every option allowing everything, the
// tutorials settled, a social login and one stored account; each test changes what it needs.
class UiFormMainTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		VlServer_ResetState();
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = 0;
		g_game.bCrashCam = 1;
		g_bCheatGlitches = false;
		g_realism.bRealistic = 0;
		// With the flag set the menu does not lock rows over unfinished tutorials.
		// UiFormMainTutorialLock clears it to have the ranks judged.
		g_bTutorialCompleteThisRun = true;
		g_nNextTutorial = 0;
		g_eVlServerLoginType = eVlServerLoginType_Social;
		g_challenge.eState = eChallengeNew;
		g_missionState = MissionState();
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		// An id other than -1 makes this a stored account, so the account row leads to the login
		// and not to the first login.
		g_pAccountDetails[0].nUserId = 77;
		// The offset is static and survives the menu that stored it, so without this reset a test
		// would open scrolled to where the last one closed.
		UiFormMain::s_fMenuScrollPosition = 0.0f;
		UiFormServerFirstLogin::m_pBackForm = nullptr;
		UiFormLeaderboardList::s_nPreviousGameType = -1;
	}

	void TearDown() override
	{
		// A test's FakeTransport is a local that is already destroyed when TearDown runs, so the
		// pointer to it is dropped before the server state is reset.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		g_eCurrentWorld = nWorldBefore;
		g_bTutorialCompleteThisRun = bTutorialsBefore;
		g_nNextTutorial = 0;
		g_challenge.eState = eChallengeNew;
		g_missionState = MissionState();
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		g_game.pReplay = pReplayBefore;
		g_buffer.nFrames = 0;
		UiFormMain::s_fMenuScrollPosition = 0.0f;
		UiFormServerFirstLogin::m_pBackForm = nullptr;
		ScreenFixture::TearDown();
	}

	UiFormMain* OpenMenu() { return static_cast<UiFormMain*>(Open(&FormFactory_Main)); }

	// The first park's tutorial ranks.
	static void SetTutorialRanks(const std::vector<int32_t>& ranks)
	{
		// Fills missions from index 0 and leaves those beyond the list as they are. The list must
		// not be longer than the park's missions.
		for (size_t i = 0; i < ranks.size(); ++i)
			g_stats.aWorld[0].pMissions[i].nRank = ranks[i];
	}

	static std::vector<int32_t> TutorialRanks()
	{
		std::vector<int32_t> ranks;
		for (int i = 0; i < g_pWorldInfo[0].nNumTutorialMissions; ++i)
			ranks.push_back(g_stats.aWorld[0].pMissions[i].nRank);
		return ranks;
	}

	// The caption text ids of the menu's rows, top to bottom.
	static std::vector<int> RowIds(const UiFormMain& menu)
	{
		std::vector<int> ids;
		if (!menu.pPanel)
			return ids;
		// The panel's child order is taken as the order of the rows. Children that are not
		// buttons, or have no caption, are passed over.
		for (const UiControl* pControl : menu.pPanel->children)
		{
			const auto* pButton = dynamic_cast<const UiControlButton*>(pControl);
			if (!pButton || !pButton->pCaption)
				continue;
			int nFound = -1;
			// The search stops at the first id whose text matches. A button that matches none is
			// recorded as -1, so an unexpected row breaks the comparison instead of vanishing from
			// it.
			for (int nId = 302; nId <= 339 && nFound < 0; ++nId)
				nFound = ShowsText(*pButton->pCaption, nId) ? nId : -1;
			ids.push_back(nFound);
		}
		return ids;
	}

	static bool IsDimmed(const UiFormZembra::ButtonWidthDescription& row)
	{
		// Both parts must be at half alpha, so a row with only its button or only its description
		// dimmed counts as not dimmed. The exact comparison works because 0.5 has an exact float
		// value.
		return Alpha(row.button) == 0.5f && row.description.fAlpha == 0.5f;
	}

	// The message popup on top: its text and scale; empty when there is none.
	std::wstring TopMessage(float* pfScale = nullptr) const
	{
		UiForm* pTop = pManager->GetTopForm();
		if (!pTop || pTop->pIdentity != &FormFactory_PopupMessage)
			return L"";
		// Written only when the popup is on top; otherwise the caller's value stays as it was.
		if (pfScale)
			*pfScale = UiFormPopupMessage::s_fFontScale;
		return Text(UiFormPopupMessage::s_strMessage);
	}

	// These initialisers run when the fixture is constructed, before SetUp changes the globals, so
	// they hold the values TearDown has to put back.
	const int32_t nWorldBefore = g_eCurrentWorld;
	const bool bTutorialsBefore = g_bTutorialCompleteThisRun;
	Replay* const pReplayBefore = g_game.pReplay;
};

// What the game is doing when the menu opens, and the rows it then shows.
struct RowsCase
{
	const char* szName;
	GameType eType;
	int32_t eChallengeState;
	std::vector<int32_t> tutorialRanks;
	std::vector<int> rows;
};

class UiFormMainRows : public UiFormMainTest, public ::testing::WithParamInterface<RowsCase>
{
};

}

TEST_P(UiFormMainRows, FollowTheRunningGame)
{
	const RowsCase& c = GetParam();
	g_eGameType = c.eType;
	g_challenge.eState = c.eChallengeState;
	// Mission 1 is among the first park's five tutorials in both mission cases, so the ranks alone
	// decide between the skip row and the cancel row.
	g_missionState.nMission = 1;
	SetTutorialRanks(c.tutorialRanks);
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(RowIds(*pMenu), c.rows);
}

// Rank 4 is enough to pass: {4, 5, 6, 6, 6} offers to cancel the mission, while {6, 0, 0, 0, 0}
// still offers to skip the tutorials. In a challenge the missions and challenges rows are gone,
// and restart shows only while recording.
INSTANTIATE_TEST_SUITE_P(Cases, UiFormMainRows, ::testing::Values(
	RowsCase{"FreeSkate", eGameTypeFreeSkate, eChallengeNew, {6, 6, 6, 6, 6},
		Concat({eMissions, eChallenges}, k_anRowsFromSkateparks)},
	RowsCase{"TutorialRunning", eGameTypeMission, eChallengeNew, {6, 0, 0, 0, 0},
		Concat({eRestart, eSkipTutorials, eChallenges}, k_anRowsFromSkateparks)},
	RowsCase{"TutorialsPassed", eGameTypeMission, eChallengeNew, {4, 5, 6, 6, 6},
		Concat({eRestart, eCancelMission, eChallenges}, k_anRowsFromSkateparks)},
	RowsCase{"ChallengePlaying", eGameTypeChallenge, eChallengePlaying, {6, 6, 6, 6, 6},
		Concat({eCancelChallenge}, k_anRowsFromSkateparks)},
	RowsCase{"ChallengeRecording", eGameTypeChallenge, eChallengeRecording, {6, 6, 6, 6, 6},
		Concat({eRestart, eCancelChallenge}, k_anRowsFromSkateparks)}),
	[](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.szName); });

namespace
{

struct DimCase
{
	const char* szName;
	uint8_t nCrash;
	bool bGlitches;
	uint8_t nRealistic;
	bool bMissionsDimmed;   // missions and challenges
	bool bLeaderboardsDimmed;
};

class UiFormMainDimming : public UiFormMainTest, public ::testing::WithParamInterface<DimCase>
{
};

}

TEST_P(UiFormMainDimming, FollowsTheOptions)
{
	const DimCase& c = GetParam();
	g_game.bCrashCam = c.nCrash;
	g_bCheatGlitches = c.bGlitches;
	g_realism.bRealistic = c.nRealistic;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(IsDimmed(pMenu->missions), c.bMissionsDimmed);
	EXPECT_EQ(IsDimmed(pMenu->challenges), c.bMissionsDimmed);
	EXPECT_EQ(IsDimmed(pMenu->leaderboards), c.bLeaderboardsDimmed);
	// The skateparks row serves as the control: none of these options may dim it.
	EXPECT_FALSE(IsDimmed(pMenu->skateparks));
	// IsDimmed is also false for an alpha other than 0.5, so full alpha is checked on its own.
	if (!c.bMissionsDimmed)
	{
		EXPECT_EQ(Alpha(pMenu->missions.button), 1.0f);
	}
}

// The crash and glitch options each dim all three rows by themselves. Realistic mode dims missions
// and challenges but leaves the leaderboards bright, which is why the case needs two expectations.
INSTANTIATE_TEST_SUITE_P(Options, UiFormMainDimming, ::testing::Values(
	DimCase{"AllAllowed", 1, false, 0, false, false},
	DimCase{"CrashOff", 0, false, 0, true, true},
	DimCase{"GlitchesOn", 1, true, 0, true, true},
	DimCase{"RealisticAlone", 1, false, 1, true, false}),
	[](const ::testing::TestParamInfo<DimCase>& info) { return std::string(info.param.szName); });

TEST_F(UiFormMainTest, RefusedRowsStillClickAndExplain)
{
	g_game.bCrashCam = 0;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	float fScale = 0.0f;
	// Kept to show that a refused tap opens the popup without asking for another screen.
	UiFormFactory* const pPendingBefore = pManager->pPendingFactory;
	Tap(pMenu->missions.button);
	EXPECT_EQ(TopMessage(&fScale), Text(g_localisationManager.GetText(293)));
	EXPECT_FLOAT_EQ(fScale, 0.7f);
	EXPECT_EQ(pManager->pPendingFactory, pPendingBefore);

	ASSERT_NE(OpenMenu(), nullptr);
	// The pointer is fetched again because the menu now on top need not be the one tapped before.
	pMenu = static_cast<UiFormMain*>(pManager->GetTopForm());
	Tap(pMenu->challenges.button);
	EXPECT_EQ(TopMessage(&fScale), Text(g_localisationManager.GetText(291)));
	EXPECT_FLOAT_EQ(fScale, 0.7f);
}

TEST_F(UiFormMainTest, LeaderboardsAskFirstAndYesTurnsTheOptionsRight)
{
	// Both options start out wrong, so a yes that corrected only one of them would fail below.
	g_game.bCrashCam = 0;
	g_bCheatGlitches = true;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->leaderboards.button);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_NE(pTop, nullptr);
	ASSERT_EQ(pTop->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion), Text(g_localisationManager.GetText(298)));
	auto* pQuestion = static_cast<UiFormPopupYesOrNo*>(pTop);

	// Gives the question time to slide in before its button is tapped.
	Steps(30);
	UiFormFactory* const pPendingBefore = pManager->pPendingFactory;
	Tap(pQuestion->noButton);
	EXPECT_EQ(g_game.bCrashCam, 0);
	EXPECT_TRUE(g_bCheatGlitches);
	EXPECT_EQ(pManager->pPendingFactory, pPendingBefore);

	// Answering no only closes the question. The same menu is still open beneath it, so pMenu can
	// be tapped again once the popup has gone.
	Steps(30);
	Tap(pMenu->leaderboards.button);
	pQuestion = static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	ASSERT_EQ(pQuestion->pIdentity, &FormFactory_YesOrNo);
	Steps(30);
	Tap(pQuestion->yesButton);
	EXPECT_EQ(g_game.bCrashCam, 1);
	EXPECT_FALSE(g_bCheatGlitches);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_LeaderboardList);
	// SetUp left this at -1, so the 0 was written on the way to the leaderboards.
	EXPECT_EQ(UiFormLeaderboardList::s_nPreviousGameType, 0);

	// The options file now holds them: reading it back over other values restores them.
	g_game.bCrashCam = 0;
	g_bCheatGlitches = true;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.bCrashCam, 1);
	EXPECT_FALSE(g_bCheatGlitches);
}

// The player's own recording starts again from its start once the menu has closed.
TEST_F(UiFormMainTest, RestartRecordsTheChallengeAgain)
{
	g_eGameType = eGameTypeChallenge;
	g_challenge.eState = eChallengeRecording;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(Text(pMenu->restart.description.text), Text(g_localisationManager.GetText(303)));
	Tap(pMenu->restart.button);
	// The game type changes at the tap itself, while the retry is only stored as the transition
	// function. The invalid factory means that no screen follows the menu.
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	EXPECT_EQ(pManager->pfnTransition, Game_ChallengeSendRetry);
}

TEST_F(UiFormMainTest, ChallengesNeedTheSocialLogin)
{
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	// Dimmed here does not mean dead: the row still answers a tap with text 292, unlike a row
	// locked by the tutorials, which ignores it.
	EXPECT_TRUE(IsDimmed(pMenu->challenges));
	Tap(pMenu->challenges.button);
	EXPECT_EQ(TopMessage(), Text(g_localisationManager.GetText(292)));

	g_eVlServerLoginType = eVlServerLoginType_Social;
	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	pMenu = static_cast<UiFormMain*>(UpdateUntilOpen(&FormFactory_Main));
	ASSERT_NE(pMenu, nullptr);
	EXPECT_FALSE(IsDimmed(pMenu->challenges));
	Tap(pMenu->challenges.button);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Challenges);
}

namespace
{

struct ReplayCase
{
	const char* szName;
	GameType eType;
	bool bRecord;
	int32_t nFrames;
	int nMessage;          // -1: the editor opens
};

class UiFormMainReplay : public UiFormMainTest, public ::testing::WithParamInterface<ReplayCase>
{
};

}

TEST_P(UiFormMainReplay, OpensTheEditorOnlyWithARunToEdit)
{
	const ReplayCase& c = GetParam();
	Replay record;
	g_eGameType = c.eType;
	g_game.pReplay = c.bRecord ? &record : nullptr;
	g_buffer.nFrames = c.nFrames;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	// One value gives both expectations: a message id means the row is dimmed and explains itself,
	// -1 means it is bright and opens the editor.
	EXPECT_EQ(IsDimmed(pMenu->replay), c.nMessage >= 0);
	Tap(pMenu->replay.button);
	if (c.nMessage >= 0)
	{
		EXPECT_EQ(TopMessage(), Text(g_localisationManager.GetText(c.nMessage)));
		EXPECT_NE(pManager->pPendingFactory, &FormFactory_ReplayEdit);
	}
	else
	{
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ReplayEdit);
	}
	// The record is a local, while the manager and its screens live on until TearDown, so the game
	// must stop pointing at it here.
	g_game.pReplay = nullptr;
}

// The mission case has a record with 100 frames, so its message comes from the game type alone. In
// free skate both a record and frames are needed: 100 frames without a record give 295, and a
// single frame with one opens the editor.
INSTANTIATE_TEST_SUITE_P(Cases, UiFormMainReplay, ::testing::Values(
	ReplayCase{"InAMission", eGameTypeMission, true, 100, 294},
	ReplayCase{"NothingRecorded", eGameTypeFreeSkate, true, 0, 295},
	ReplayCase{"NoRecord", eGameTypeFreeSkate, false, 100, 295},
	ReplayCase{"FramesRecorded", eGameTypeFreeSkate, true, 1, -1}),
	[](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.szName); });

namespace
{

// One state of the first park's tutorials, whether the menu then locks its rows, and the ranks it
// leaves behind.
struct LockCase
{
	const char* szName;
	int32_t nWorld;
	std::vector<int32_t> ranks;
	int32_t nNextTutorial;
	bool bLocked;
	std::vector<int32_t> ranksAfter;
};

class UiFormMainTutorialLock : public UiFormMainTest, public ::testing::WithParamInterface<LockCase>
{
};

}

TEST_P(UiFormMainTutorialLock, FollowsTheFirstParksTutorials)
{
	const LockCase& c = GetParam();
	// The cases list five ranks and TutorialRanks reads as many as the park has tutorials, so
	// another count would make the comparison meaningless.
	ASSERT_EQ(g_pWorldInfo[0].nNumTutorialMissions, 5);
	g_eCurrentWorld = c.nWorld;
	g_bTutorialCompleteThisRun = false;
	g_nNextTutorial = c.nNextTutorial;
	// Without the social login the challenges row is dimmed whether locked or not, so its handler
	// and description have to tell the two apart.
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	SetTutorialRanks(c.ranks);
	// Saved first so that there is a file to compare. The unchanged time and size below show that
	// opening the menu settles ranks in memory without writing the statistics.
	ASSERT_TRUE(g_stats.Save(g_stats.szFileName));
	const std::filesystem::path file = std::filesystem::path(temp.sDocuments) / g_stats.szFileName;
	const auto fileTime = std::filesystem::last_write_time(file);
	const auto nFileSize = std::filesystem::file_size(file);

	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(TutorialRanks(), c.ranksAfter);
	EXPECT_EQ(g_bTutorialCompleteThisRun, !c.bLocked);
	// The lock is seen in the handler itself, since dimming can have other causes.
	EXPECT_EQ(pMenu->leaderboards.button.pfnClicked == UiFormMain::OnLeaderboardsLocked, c.bLocked);
	EXPECT_EQ(pMenu->challenges.button.pfnClicked == UiFormMain::OnChallengesLocked, c.bLocked);
	EXPECT_EQ(ShowsText(pMenu->leaderboards.description, eLocked), c.bLocked);
	EXPECT_EQ(ShowsText(pMenu->challenges.description, eLocked), c.bLocked);
	EXPECT_EQ(IsDimmed(pMenu->leaderboards), c.bLocked);
	// Step 11 dims the challenges row for the missing social login, unless the lock came first
	// (and dimmed it anyway).
	EXPECT_TRUE(IsDimmed(pMenu->challenges));
	EXPECT_EQ(std::filesystem::last_write_time(file), fileTime);
	EXPECT_EQ(std::filesystem::file_size(file), nFileSize);
	if (!c.bLocked)
		return;

	// Locked rows ignore clicks, and the next opening checks again.
	UiFormFactory* const pPendingBefore = pManager->pPendingFactory;
	Tap(pMenu->leaderboards.button);
	Tap(pMenu->challenges.button);
	EXPECT_EQ(pManager->GetTopForm(), pMenu);
	EXPECT_EQ(pManager->pPendingFactory, pPendingBefore);
	SetTutorialRanks({6, 6, 6, 6, 6});
	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	pMenu = static_cast<UiFormMain*>(UpdateUntilOpen(&FormFactory_Main));
	ASSERT_NE(pMenu, nullptr);
	EXPECT_TRUE(g_bTutorialCompleteThisRun);
	EXPECT_FALSE(IsDimmed(pMenu->leaderboards));
}

// With tutorial 2 next, missions 0 and 1 are raised to rank 6, but 2 to 4 stay at 0 and keep the
// lock. Ranks of 4 and above all pass and are not raised. In park 3 nothing is settled and nothing
// locked, although the first park's ranks are all 0.
INSTANTIATE_TEST_SUITE_P(Cases, UiFormMainTutorialLock, ::testing::Values(
	LockCase{"FirstTutorialToCome", 0, {0, 0, 0, 0, 0}, 0, true, {0, 0, 0, 0, 0}},
	LockCase{"EarlierOnesSettled", 0, {0, 0, 0, 0, 0}, 2, true, {6, 6, 0, 0, 0}},
	LockCase{"AllPassed", 0, {4, 5, 6, 4, 6}, 1, false, {4, 5, 6, 4, 6}},
	LockCase{"AnotherPark", 3, {0, 0, 0, 0, 0}, 2, false, {0, 0, 0, 0, 0}}),
	[](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.szName); });

TEST_F(UiFormMainTest, TheAccountRowOpensTheFirstLoginWithoutAStoredAccount)
{
	// SetUp reset the other accounts, so this leaves none stored.
	g_pAccountDetails[0].nUserId = -1;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(UiFormServerFirstLogin::m_pBackForm, &FormFactory_Main);
	EXPECT_EQ(pMenu->account.button.pUser, &FormFactory_ServerFirstLogin);
	Tap(pMenu->account.button);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerFirstLogin);

	// An account in a later slot counts too, so the whole list is searched and not just its first
	// entry.
	g_pAccountDetails[3].nUserId = 12;
	// Cleared so that the check below can tell that the menu leaves it alone when an account
	// exists.
	UiFormServerFirstLogin::m_pBackForm = nullptr;
	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	pMenu = static_cast<UiFormMain*>(UpdateUntilOpen(&FormFactory_Main));
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(UiFormServerFirstLogin::m_pBackForm, nullptr);
	Tap(pMenu->account.button);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerLogin);
}

TEST_F(UiFormMainTest, EachOpeningAsksForTheServerStatusUnlessAskingAlready)
{
	FakeTransport transport;
	VlServer_SetBaseAddress("https://game.invalid");
	VlServer_SetTransport(&transport);
	ASSERT_NE(OpenMenu(), nullptr);
	const VlServerPost& slot = g_postStateDataArray[eVlServerPost_GetServerStatus];
	// The fake transport is never told to answer, so the request is still in progress at the
	// second opening, which therefore starts no other.
	EXPECT_EQ(slot.eState, eVlServerPostState_InProgress);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 1);
	ASSERT_EQ(transport.started.size(), size_t(1));
	EXPECT_EQ(transport.started[0].request.sUrl, "https://game.invalid/getServerStatus.php");
	EXPECT_TRUE(transport.started[0].request.body.empty());
	EXPECT_EQ(slot.nConnection, transport.started[0].id);

	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_Main), nullptr);
	EXPECT_EQ(transport.started.size(), size_t(1));
}

TEST_F(UiFormMainTest, WithTheServerOffTheStatusFailsAtOnce)
{
	// With no transport to carry the request, the slot goes straight to failed and the status
	// stays unavailable.
	VlServer_SetTransport(nullptr);
	ASSERT_NE(OpenMenu(), nullptr);
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetServerStatus].eState, eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
}

// The bar hears of the restored offset: its thumb stands lower than at offset 0.
TEST_F(UiFormMainTest, TheRestoredOffsetReachesTheScrollBar)
{
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	ASSERT_NE(pMenu->pScrollBar, nullptr);
	// An int copy is taken because this menu, and its scroll bar with it, is replaced below.
	const int nThumbAtTop = pMenu->pScrollBar->thumb.nY;
	UiFormMain::s_fMenuScrollPosition = 480.0f;
	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	// Closing keeps the closing menu's own offset; the test wants 480 for the next one.
	UiFormMain::s_fMenuScrollPosition = 480.0f;
	pMenu = static_cast<UiFormMain*>(UpdateUntilOpen(&FormFactory_Main));
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(pMenu->pPanel->fScrollY, 480.0f);
	EXPECT_GT(pMenu->pScrollBar->thumb.nY, nThumbAtTop);
}

// Closing plays the back sound at a quarter of the effects volume (the voice keeps volume / 256).
TEST_F(UiFormMainTest, ClosingPlaysTheBackSound)
{
	InAudioMixer mixer;
	ASSERT_TRUE(mixer.Initialise());
	SoundMgr soundMgr;
	WavTempFolder folder;
	const int nSlot = mixer.LoadSample(
		folder.Write("back.wav", WavBytes_MakeMono16(std::vector<int16_t>(2000, 1000))).c_str(), 128, 16);
	ASSERT_GE(nSlot, 0);
	Sound* const pBackBefore = g_pSoundBack;
	g_pSoundBack = Sound_FromSlot(nSlot);
	g_pSoundMgr = &soundMgr;
	g_game.fSoundFxVolume = 1.0f;
	UiFormMain* pMenu = OpenMenu();
	// Silences whatever opening the menu started, so that the voice found after OnClose is the
	// back sound. The pointer difference gives the voice's index.
	for (MixerVoice& voice : mix.voices)
		mix.StopVoice(int(&voice - mix.voices));
	ASSERT_NE(pMenu, nullptr);
	// The closing state is set and OnClose called by hand, so no transition or other screen adds
	// sounds of its own.
	pMenu->nState = UiForm::eState_Closing;
	pMenu->OnClose();
	int32_t nVolume = -1;
	for (MixerVoice& voice : mix.voices)
		if (voice.pSample.load())
			nVolume = voice.nVolume.load();
	// 16384 is a quarter of 65536, and shifted down by 8 it gives 64. The -1 set above would
	// remain if no voice had a sample.
	EXPECT_EQ(nVolume, 16384 >> 8);
	// The manager and the mixer are locals of this test, so the global pointers are put back
	// before they go.
	g_pSoundMgr = nullptr;
	g_pSoundBack = pBackBefore;
	mixer.Finalise();
}

// A shorter menu than at its last close opens clamped to its own end, not past it.
TEST_F(UiFormMainTest, AShorterListOpensClampedToItsExtents)
{
	UiFormMain::s_fMenuScrollPosition = 5000.0f;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(pMenu->pPanel->fScrollY, float(pMenu->pPanel->scrollMaximumOffset.y));
	EXPECT_LT(pMenu->pPanel->fScrollY, 5000.0f);
}

namespace
{

struct TipCase
{
	const char* szName;
	uint8_t bEnabled;
	int32_t nTipShowing;   // k_nNoTip: none
	bool bTipSet;
};

class UiFormMainResume : public UiFormMainTest, public ::testing::WithParamInterface<TipCase>
{
};

}

TEST_P(UiFormMainResume, SchedulesATipOnlyWhenTipsAreOnAndNoneShows)
{
	const TipCase& c = GetParam();
	// A scheduled tip starts 30 beyond this width: 640 + 30 gives the 670 expected below.
	g_game.nFramebufferWidth = 640;
	g_tips.bEnabled = c.bEnabled;
	g_tips.nTip = c.nTipShowing;
	// A marker that scheduling would overwrite, so finding it unchanged shows that no tip was
	// started.
	g_tips.fX = -5.0f;
	// The first draw of this seed, made the last tip: the chooser has to draw again.
	std::srand(99);
	const int nFirst = std::rand() % Tips::k_nNumTips;
	const int nSecond = std::rand() % Tips::k_nNumTips;
	std::srand(99);
	g_tips.nLastTip = nFirst;
	g_eGameMode = eGameModeMenus;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	// Seeded again right before the tap, so that random draws made while the menu opened cannot
	// shift the sequence. The chooser then draws nFirst, rejects it as the last tip and takes
	// nSecond.
	std::srand(99);
	Tap(*FindButton(301));
	if (c.bTipSet)
	{
		// The prediction holds only if the two draws differ; with equal ones the chooser would
		// need a third.
		ASSERT_NE(nSecond, nFirst);
		EXPECT_EQ(g_tips.nTip, nSecond);
		EXPECT_EQ(g_tips.nLastTip, nSecond);
		EXPECT_EQ(g_tips.fX, 670.0f);
	}
	else
	{
		EXPECT_EQ(g_tips.nTip, c.nTipShowing);
		EXPECT_EQ(g_tips.fX, -5.0f);
	}
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormMainResume, ::testing::Values(
	TipCase{"TipsOnNoneShowing", 1, Tips::k_nNoTip, true},
	TipCase{"TipsOff", 0, Tips::k_nNoTip, false},
	TipCase{"TipShowing", 1, 7, false}),
	[](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.szName); });

TEST_F(UiFormMainTest, RestartFadesToTheMissionIntro)
{
	g_eGameType = eGameTypeMission;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->restart.button);
	EXPECT_EQ(g_missionState.bFromPlay, 1);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
	EXPECT_EQ(pManager->pfnTransition, &Game_StartMissionIntro) << "the mission is set up behind the black";
	// The intro screen is made only once the picture is black.
	float fMostFade = 0.0f;
	// The total of noted screens rises when a screen is made, so stepping one update at a time
	// until it changes catches the fade at that moment. The limit of 200 ends the loop if none is
	// made.
	const int32_t nNotedBefore = ScreenFactories_GetNotedTotal();
	for (int n = 0; n < 200 && ScreenFactories_GetNotedTotal() == nNotedBefore; ++n)
	{
		Steps(1);
		fMostFade = std::max(fMostFade, pManager->fFadeAmount);
	}
	ASSERT_GT(ScreenFactories_GetNotedTotal(), nNotedBefore);
	EXPECT_EQ(fMostFade, 1.0f);
	// Until the ring is full, the new entry stands at the index equal to the old total, for
	// example index 3 after three screens. Once it is full, the newest is at the last index.
	EXPECT_EQ(ScreenFactories_GetNoted(std::min(nNotedBefore, k_nScreenRingSize - 1)), &FormFactory_MissionIntro);
}

TEST_F(UiFormMainTest, CancelMissionLeavesForFreeSkate)
{
	g_eGameType = eGameTypeMission;
	// With all tutorials passed the menu offers to cancel the mission instead of skipping the
	// tutorials.
	SetTutorialRanks({6, 6, 6, 6, 6});
	g_eGameMode = eGameModeMenus;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->cancelMission.button);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

TEST_F(UiFormMainTest, SkipTutorialsAsksThenSettlesThemAndLeaves)
{
	g_eGameType = eGameTypeMission;
	g_missionState.nMission = 0;
	// A mix of ranks on both sides of the pass mark: 0, 2 and 3 are to be raised to 6, while 5 and
	// 6 must stay.
	SetTutorialRanks({0, 5, 2, 6, 3});
	g_stats.nStarCredits = 40;
	g_stats.nRevision = 7;
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->skipTutorials.button);
	EXPECT_EQ(TopMessage(), Text(g_localisationManager.GetText(290)));
	// The tap on the row only asks. Nothing may change until the popup's button is tapped.
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{0, 5, 2, 6, 3}));
	auto* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	Steps(30);
	Tap(pPopup->okButton);
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{6, 5, 6, 6, 6}));
	// The revision going from 7 to 8 and the file checked below show that the settled ranks were
	// saved.
	EXPECT_EQ(g_stats.nRevision, 8);
	EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.sDocuments) / "stats.bin_rev0"));
	// Skipping earns nothing: the credits stay as they were although three ranks went up.
	EXPECT_EQ(g_stats.nStarCredits, 40);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
}

namespace
{
// The lit pixels of a rectangle of UI units in a 96 x 144 read-back of the 640 x 960 UI, and
// the red summed over the whole rectangle (the black around the text adds nothing).
struct Lit
{
	// Counts pixels whose red is above 40, so faint edges do not pass for text. nRed takes in
	// every pixel, faint ones too.
	int nCount = 0;
	int nRed = 0;
};

// Both axes shrink by 0.15. The rectangle {30, 170, 590, 50} covers columns 4 to 92 and rows 25 to
// 32, the far edges being excluded.
Lit LitIn(const std::vector<Rgba>& pixels, const UiRectangle& rect)
{
	constexpr float k_fScale = 96.0f / 640.0f;
	Lit lit;
	for (int y = int(float(rect.y) * k_fScale); y < int(float(rect.y + rect.height) * k_fScale); ++y)
	{
		for (int x = int(float(rect.x) * k_fScale); x < int(float(rect.x + rect.width) * k_fScale); ++x)
		{
			// The read-back starts with the bottom row, so y is flipped: UI row 25 is found in
			// pixel row 118.
			const Rgba& pixel = pixels[size_t((143 - y) * 96 + x)];
			lit.nCount += pixel.r > 40 ? 1 : 0;
			lit.nRed += pixel.r;
		}
	}
	return lit;
}
}

// The first row, missions, sits at (30, 170) in the open menu: its caption is drawn there, and
// nothing lights the band left of it.
TEST_F(UiFormMainTest, TheFirstRowsCaptionIsDrawnInsideItsRow)
{
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	// Lets the menu settle before its position and pixels are read.
	Steps(20);
	const UiRectangle row = Rect(pMenu->missions.button);
	EXPECT_EQ(row.x, 30);
	EXPECT_EQ(row.y, 170);
	const std::vector<Rgba> pixels = RenderScreens(*pManager, *pFont, 0.0f);
	ASSERT_EQ(pixels.size(), size_t(96 * 144));
	EXPECT_GT(LitIn(pixels, UiRectangle{30, 170, 590, 50}).nCount, 10);
	// The band ends at 28 and not at 30, so it covers columns 0 to 3 and stays clear of column 4,
	// where the caption's rectangle begins.
	EXPECT_EQ(LitIn(pixels, UiRectangle{0, 170, 28, 92}).nCount, 0);
}

// A button's alpha reaches its caption twice (the caption's own alpha and the one it inherits from
// the button), so a caption dimmed to 0.5 is drawn at a quarter; its description, a plain label,
// at a half.
TEST_F(UiFormMainTest, ADimmedRowIsDrawnDarker)
{
	UiFormMain* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Steps(20);
	const UiRectangle caption{30, 170, 590, 50};
	const Lit bright = LitIn(RenderScreens(*pManager, *pFont, 0.0f), caption);
	const UiRectangle description{30, 222, 590, 40};
	const Lit brightDescription = LitIn(RenderScreens(*pManager, *pFont, 0.0f), description);
	// Turning crashes off dims the missions row, the first one, so the same two rectangles can be
	// measured again.
	g_game.bCrashCam = 0;
	pManager->TransitionToForm(&FormFactory_Main, nullptr, false);
	pMenu = static_cast<UiFormMain*>(UpdateUntilOpen(&FormFactory_Main));
	ASSERT_NE(pMenu, nullptr);
	Steps(20);
	const std::vector<Rgba> dimPixels = RenderScreens(*pManager, *pFont, 0.0f);
	const Lit dim = LitIn(dimPixels, caption);
	const Lit dimDescription = LitIn(dimPixels, description);
	// These checks also keep the divisors below above zero, as each counted pixel adds more than
	// 40 to the red.
	ASSERT_GT(bright.nCount, 10);
	ASSERT_GT(brightDescription.nCount, 10);
	// Summed red is compared, not the pixel count, because dimming can push pixels under the
	// threshold of 40. The two accepted ranges, around 0.25 and 0.5, meet at 0.35 without
	// overlapping, so a caption drawn at a half would fail.
	const float fCaptionRatio = float(dim.nRed) / float(bright.nRed);
	EXPECT_GT(fCaptionRatio, 0.15f);
	EXPECT_LT(fCaptionRatio, 0.35f);
	const float fDescriptionRatio = float(dimDescription.nRed) / float(brightDescription.nRed);
	EXPECT_GT(fDescriptionRatio, 0.35f);
	EXPECT_LT(fDescriptionRatio, 0.65f);
}
