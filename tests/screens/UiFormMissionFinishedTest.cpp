/*
 * Checks the mission result screen: its texts, title, buttons, sounds, ways out and the record it
 * leaves behind. The fixture puts the game in park 0, and the tests set the running mission and
 * its outcome in g_missionState before a form is built, since the form takes its content from
 * those globals. The text tests need no open screen: they format made-up missions and states
 * directly. The button tests read what the handlers leave in the screen manager, namely the
 * pending factory, the transition function and the fader.
 */
#include "PopupSupport.h"

#include "board/TrickState.h"
#include "game/frame/GameFrame.h"
#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "game/sound/GameSounds.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/SoundMgr.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissionFinished.h"
#include "support/WavBytes.h"
#include "ui/UiAnimator.h"
#include "world/WorldInfo.h"

#include <string>
#include <vector>

namespace
{

// Expected strings are built from text ids, so they follow whatever wording the localisation
// manager has loaded.
std::wstring T(int nTextId)
{
	return ScreenFixture::Text(g_localisationManager.GetText(nTextId));
}

// Colour markers embedded in the texts. R closes the run that B, S or G opened, so a missing R
// shows up as a plain string mismatch.
const std::wstring B(k_szBronzeColour), S(k_szSilverColour), G(k_szGoldColour), R(k_szColourEnd);

// The result screen over park 0; the running mission, the score, the park and the last result go
// back afterwards.
class UiFormMissionFinishedTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_eCurrentWorld = 0;
		g_missionState = MissionState();
		g_nScore = 0;
	}

	void TearDown() override
	{
		// The manager goes first, so that open screens are destroyed while the mission state they
		// were built from is still in place; the base fixture is torn down last.
		pManager.reset();
		g_eCurrentWorld = nWorldBefore;
		g_missionState = MissionState();
		g_nScore = nScoreBefore;
		g_lastMissionResult = MissionResultRecord();
		TrickState_Reset();
		ScreenFixture::TearDown();
	}

	// Returns a reference into the saved progress, so a test can set a rank by assignment. Ranks
	// use another scale than MissionState::nState: a gold medal is rank 6, while state 6 is a
	// failure.
	static int32_t& Rank(int i) { return g_stats.aWorld[0].pMissions[i].nRank; }
	static const MissionInfo& Mission(int i) { return g_pWorldInfo[0].pMissionList[i]; }

	// Gives -1 when the park has no mission of that kind, so the index needs a check before it is
	// used on the list.
	static int FirstOfType(MissionType eType)
	{
		for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
			if (Mission(i).eType == eType)
				return i;
		return -1;
	}

	static std::wstring Result(const MissionInfo& mission, const MissionState& state, int nScore)
	{
		// The buffer starts uninitialised, so FormatResult has to terminate it even for a kind it
		// has no text for; the UnknownKind row relies on this and expects an empty string.
		wchar_t szText[UiFormMissionFinished::k_nTextCapacity];
		UiFormMissionFinished::FormatResult(mission, state, nScore, szText);
		return szText;
	}

	// Starts from a real mission so that the fields a test doesn't name hold usable values. For
	// timed kinds the limits fall towards gold (90, 60, 30 seconds), for scores and percentages
	// they rise.
	static MissionInfo Row(MissionType eType, int nBronze, int nSilver, int nGold)
	{
		MissionInfo mission = g_pWorldInfo[0].pMissionList[0];
		mission.eType = eType;
		mission.nBronze = nBronze;
		mission.nSilver = nSilver;
		mission.nGold = nGold;
		return mission;
	}

	// The outcome is in nState: 3 is gold, 4 silver, 5 bronze and 6 failed. fError is a share from
	// 0 to 1 that is taken off 100%, and fMatched is compared with nTricks.
	static MissionState State(int nState, float fTime = 0.0f, float fError = 0.0f, float fMatched = 0.0f, int nTricks = 0)
	{
		MissionState state;
		state.nState = nState;
		state.fMissionTime = fTime;
		state.fFollowError = fError;
		state.fMatchedTricks = fMatched;
		state.nGhostTricks = nTricks;
		return state;
	}

	bool Fading() const { return pManager->pFader->nState == UiFaderLinear::eState_Forward; }
	// Clears a fade left over from opening a screen, so that Fading() afterwards tells only what
	// the tested action started.
	void StopFader() { pManager->pFader->nState = UiFaderLinear::eState_Stopped; }

	UiFormMissionFinished* OpenResult() { return static_cast<UiFormMissionFinished*>(Open(&FormFactory_MissionFinished)); }

	// Initialised when the fixture object is built, which is before SetUp overwrites both globals;
	// reading them any later would save the test's own values.
	const int32_t nWorldBefore = g_eCurrentWorld;
	const int32_t nScoreBefore = g_nScore;
};

// Both strings are computed while the table is built, so the loop only compares them; szName tells
// which row failed.
struct ResultCase
{
	const char* szName;
	std::wstring sActual;
	std::wstring sExpected;
};

}   // namespace

TEST_F(UiFormMissionFinishedTest, ResultTextsByMissionType)
{
	const std::wstring sPercent = L"\n\n" + T(533) + L" -  " + B + T(258) + L": 50%" + R + L"  " + S + T(257) + L" 75%" +
		R + L"  " + G + T(256) + L": 100%" + R;
	// With error 0.25 and 1.5 of 3 tricks matched, the lines read 75% and 50%, and the total (75 +
	// 50) / 2 = 62.5 is cut to 62. With no ghost tricks the breakdown gives way to a single
	// accuracy line.
	const MissionInfo follow = Row(eMissionFollowLeader, 50, 75, 100);
	// Here tricks weigh three times as much as the path: error 0.5 gives 50%, 1.5 of 2 tricks
	// gives 75%, and (50 + 225) / 4 = 68.75 is cut to 68.
	const MissionInfo repeat = Row(eMissionRepeatGhost, 50, 75, 100);
	// Times print as minutes, seconds and hundredths, cut and not rounded: 75.456 seconds reads
	// 01:15:45. Street League scores print in thousands with one decimal, so 7500 reads 7.5 and
	// 900 reads 0.9.
	const std::vector<ResultCase> cases = {
		{"TimedSilver", Result(Row(eMissionTrickCount, 90, 60, 30), State(4, 75.456f), 0),
			T(528) + L"\n" + T(255) + L": 01:15:45  " + S + T(524) + R + L"\n\n" + T(533) + L" -  " + B + T(258) +
				L": 01:30" + R + L"  " + S + T(257) + L": 01:00" + R + L"  " + G + T(256) + L": 00:30" + R},
		{"TimedFailed", Result(Row(eMissionGrindCount, 90, 60, 30), State(6, 125.0f), 0),
			T(530) + L"\n" + T(255) + L": 02:05:00\n\n" + T(533) + L" -  " + B + T(258) + L": 01:30" + R + L"  " + S +
				T(257) + L": 01:00" + R + L"  " + G + T(256) + L": 00:30" + R},
		{"ScoreFailed", Result(Row(eMissionScore, 1000, 2000, 4000), State(6), 1234),
			T(530) + L"\n\n" + T(252) + L":     1234\n\n" + T(533) + L" -   " + B + T(258) + L": 1000" + R + L"   " + S +
				T(257) + L": 2000" + R + L"   " + G + T(256) + L": 4000" + R},
		{"ScoreGold", Result(Row(eMissionScore, 1000, 2000, 4000), State(3), 4100),
			T(528) + L"\n" + T(252) + L": 4100  " + G + T(523) + R + L"\n\n" + T(533) + L" -   " + B + T(258) +
				L": 1000" + R + L"   " + S + T(257) + L": 2000" + R + L"   " + G + T(256) + L": 4000" + R},
		{"FollowBreakdown", Result(follow, State(5, 0.0f, 0.25f, 1.5f, 3), 0),
			T(531) + L": 75%\n" + T(532) + L": 50%\n" + T(534) + L": (75 + 50) \u00f7 2 = 62%\n\n" + T(528) + L"  " + B +
				T(525) + R + sPercent},
		{"FollowBreakdownFailed", Result(follow, State(6, 0.0f, 0.25f, 1.5f, 3), 0),
			T(531) + L": 75%\n" + T(532) + L": 50%\n" + T(534) + L": (75 + 50) \u00f7 2 = 62%\n\n" + T(530) + sPercent},
		{"FollowWithoutTricksPassed", Result(follow, State(4, 0.0f, 0.25f, 0.0f, 0), 0),
			T(528) + L"\n" + T(259) + L": 75%  " + S + T(524) + R + sPercent},
		{"FollowWithoutTricksFailed", Result(follow, State(6, 0.0f, 0.25f, 0.0f, 0), 0),
			T(530) + L"\nAccuracy:       75%" + sPercent},
		{"RepeatBreakdown", Result(repeat, State(3, 0.0f, 0.5f, 1.5f, 2), 0),
			T(531) + L": 50%\n" + T(535) + L": 75%\n" + T(534) + L": (50 + 75 \u00d7 3) \u00f7 4 = 68%\n\n" + T(528) + L"  " +
				G + T(523) + R + sPercent},
		{"RepeatWithoutTricks", Result(repeat, State(6, 0.0f, 0.5f, 0.0f, 0), 0),
			T(530) + L"\nAccuracy:       50%" + sPercent},
		{"StreetLeague", Result(Row(eMissionStreetLeague, 5000, 6500, 8000), State(4), 7500),
			T(528) + L"\n" + T(252) + L": 7.5  " + S + T(524) + R + L"\n\n" + T(533) + L" -   " + B + T(258) + L": 5.0" + R +
				L"   " + S + T(257) + L": 6.5" + R + L"   " + G + T(256) + L": 8.0" + R},
		{"StreetLeagueFailed", Result(Row(eMissionStreetLeague, 5000, 6500, 8000), State(6), 900),
			T(530) + L"\n\n" + T(252) + L": 0.9\n\n" + T(533) + L" -   " + B + T(258) + L": 5.0" + R + L"   " + S +
				T(257) + L": 6.5" + R + L"   " + G + T(256) + L": 8.0" + R},
		{"Push", Result(Row(eMissionPush, 0, 0, 0), State(3), 0), T(526)},
		{"Steer", Result(Row(eMissionSteer, 0, 0, 0), State(6), 0), T(527)},
		{"ShoveIt", Result(Row(eMissionShoveIt, 0, 0, 0), State(3), 0), T(528)},
		{"Kickflip", Result(Row(eMissionKickflip, 0, 0, 0), State(5), 0), T(529)},
		{"UnknownKind", Result(Row(MissionType(12), 1, 2, 3), State(3), 0), L""},
	};
	// EXPECT and not ASSERT, so one wrong text doesn't hide the rows after it.
	for (const ResultCase& c : cases)
		EXPECT_EQ(c.sActual, c.sExpected) << c.szName;
}

// The trick line without compared tricks shows the grade's own value, never a division by zero.
TEST_F(UiFormMissionFinishedTest, TrickLineWithoutComparedTricksShowsTheGradesValue)
{
	const MissionState state = State(6, 0.0f, 0.37f, 1.5f, 0);
	// The expected number comes from the grading function itself, so the test ties the text to the
	// grade and not to a fixed figure.
	const std::wstring sGrade = std::to_wstring(MissionState_FollowScore(eMissionRepeatGhost, state));
	const std::wstring sText = Result(Row(eMissionRepeatGhost, 50, 75, 100), state, 0);
	// The 19 characters are the line break, "Accuracy: " with its 10, and a field of 8 in which
	// the number is right-aligned. The percentage sign and the targets after it are left out of
	// the comparison.
	EXPECT_EQ(sText.substr(0, T(530).size() + 19), T(530) + L"\nAccuracy: " + std::wstring(8 - sGrade.size(), L' ') + sGrade);
}

TEST_F(UiFormMissionFinishedTest, TitleAndButtonsFollowTheOutcome)
{
	const int nTutorials = g_pWorldInfo[0].nNumTutorialMissions;
	const int nLater = FirstOfType(eMissionScore);
	// Makes sure the score mission lies past the tutorials, and also catches a -1 from
	// FirstOfType.
	ASSERT_GE(nLater, nTutorials);
	struct Case
	{
		int nMission;
		int nState;
		int nTitle;
		int nLeft;    // 0: none
		int nRight;
	};
	// After a failure the retry button (417) is on the right and continue (412) on the left, for a
	// tutorial too. A pass swaps them, and a passed tutorial offers continue alone.
	for (const Case& c : {Case{nLater, 6, 521, 412, 417}, Case{0, 6, 521, 412, 417}, Case{nLater, 4, 522, 417, 412},
			 Case{1, 3, 522, 0, 412}})
	{
		SCOPED_TRACE(testing::Message() << "mission " << c.nMission << " state " << c.nState);
		g_missionState.nMission = c.nMission;
		g_missionState.nState = c.nState;
		UiFormMissionFinished* pResult = OpenResult();
		ASSERT_NE(pResult, nullptr);
		EXPECT_TRUE(ShowsText(pResult->title, c.nTitle));
		EXPECT_EQ(pResult->backButton.pParent, nullptr) << "no back button";
		ASSERT_NE(pResult->pBottomRightButton, nullptr);
		EXPECT_TRUE(ShowsText(*pResult->pBottomRightButton->pCaption, c.nRight));
		if (c.nLeft == 0)
		{
			EXPECT_EQ(pResult->pBottomLeftButton, nullptr);
		}
		else
		{
			ASSERT_NE(pResult->pBottomLeftButton, nullptr);
			EXPECT_TRUE(ShowsText(*pResult->pBottomLeftButton->pCaption, c.nLeft));
		}
		ASSERT_NE(pResult->pNameLabel, nullptr);
		EXPECT_EQ(Text(pResult->pNameLabel->text), T(Mission(c.nMission).nId));
		// Moving to a plain screen closes the result, so the next round builds a new form from the
		// new state.
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

// A failure plays its sound at the full effects volume, a success the finished sound at a quarter
// (the voice keeps volume / 256).
TEST_F(UiFormMissionFinishedTest, TheOutcomesSoundPlaysAtItsVolume)
{
	InAudioMixer mixer;
	ASSERT_TRUE(mixer.Initialise());
	SoundMgr soundMgr;
	WavTempFolder folder;
	const int nFailed = mixer.LoadSample(
		folder.Write("failed.wav", WavBytes_MakeMono16(std::vector<int16_t>(2000, 1000))).c_str(), 128, 16);
	const int nFinished = mixer.LoadSample(
		folder.Write("finished.wav", WavBytes_MakeMono16(std::vector<int16_t>(2000, 900))).c_str(), 128, 16);
	ASSERT_GE(nFailed, 0);
	ASSERT_GE(nFinished, 0);
	Sound* const pFailedBefore = g_pSoundFailed;
	Sound* const pFinishedBefore = g_pSoundFinsihed;
	g_pSoundFailed = Sound_FromSlot(nFailed);
	g_pSoundFinsihed = Sound_FromSlot(nFinished);
	g_pSoundMgr = &soundMgr;
	g_game.fSoundFxVolume = 0.5f;
	g_missionState.nMission = FirstOfType(eMissionScore);
	// An effects volume of 0.5 is 32768 on the mixer's scale, which the voice keeps as 128; a
	// quarter of it, 8192, is kept as 32.
	for (auto [nState, nVolume] : {std::pair{6, 32768 >> 8}, {4, 8192 >> 8}})
	{
		// Silences what the previous round started, otherwise the count below would include its
		// voice.
		for (MixerVoice& voice : mix.voices)
			mix.StopVoice(int(&voice - mix.voices));
		g_missionState.nState = nState;
		// Constructing the form is enough to start the sound; it needs no manager and no opening.
		UiFormMissionFinished result;
		int nPlaying = 0;
		for (MixerVoice& voice : mix.voices)
		{
			// A voice without a sample is idle.
			if (!voice.pSample.load())
				continue;
			++nPlaying;
			EXPECT_EQ(voice.nVolume.load(), nVolume) << nState;
		}
		EXPECT_EQ(nPlaying, 1) << nState;
	}
	// soundMgr lives on this test's stack, so the global pointer must be cleared before the
	// function returns.
	g_pSoundMgr = nullptr;
	g_pSoundFailed = pFailedBefore;
	g_pSoundFinsihed = pFinishedBefore;
	mixer.Finalise();
}

TEST_F(UiFormMissionFinishedTest, RetryPlaysTheMissionAgainFromItsIntro)
{
	g_missionState.nMission = FirstOfType(eMissionScore);
	g_missionState.nState = 6;
	g_missionState.bFromTutorial = 1;
	UiFormMissionFinished* pResult = OpenResult();
	ASSERT_NE(pResult, nullptr);
	StopFader();
	Tap(*pResult->pBottomRightButton);
	// Retry drops the tutorial flag and marks the intro as opened from play, which decides where
	// the intro's back button leads.
	EXPECT_EQ(g_missionState.bFromTutorial, 0);
	EXPECT_EQ(g_missionState.bFromPlay, 1);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
	EXPECT_EQ(pManager->pfnTransition, &Game_StartMissionIntro);
	EXPECT_TRUE(Fading());
}

// Continue moves through the first tutorial kinds while the next one is not passed, and
// otherwise leaves the mission for free skate.
TEST_F(UiFormMissionFinishedTest, ContinueGoesToTheNextTutorialOrLeaves)
{
	const int nLast = g_pWorldInfo[0].nNumMissions - 1;
	struct Case
	{
		int nMission;
		int nState;
		int nNextRank;
		bool bNext;
	};
	// Ranks 0, 3 and 9 count as not passed and 4 as passed. Mission 4 leaves although the next
	// rank is 0, because the chain of tutorials ends there, and the last mission has no next row
	// to look at. A failed outcome, as in the second case, doesn't hold the player back.
	for (const Case& c : {Case{0, 3, 0, true}, Case{2, 6, 3, true}, Case{3, 5, 4, false}, Case{4, 3, 0, false},
			 Case{1, 3, 9, true}, Case{nLast, 6, 0, false}})
	{
		SCOPED_TRACE(testing::Message() << "mission " << c.nMission << " next rank " << c.nNextRank);
		// All missions start as passed, so the next one's rank is the only reason to go on.
		for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
			Rank(i) = 6;
		if (c.nMission + 1 < g_pWorldInfo[0].nNumMissions)
			Rank(c.nMission + 1) = c.nNextRank;
		g_missionState = MissionState();
		g_missionState.nMission = c.nMission;
		g_missionState.nState = c.nState;
		g_missionState.bFromTutorial = 1;
		g_eGameType = eGameTypeMission;
		g_nCurrentTrickScore = 250;
		StopFader();
		UiFormMissionFinished::OnContinue(nullptr);
		if (c.bNext)
		{
			EXPECT_EQ(g_missionState.nMission, c.nMission + 1);
			// Unlike retry, moving on keeps bFromTutorial, so the next intro still offers skip in
			// place of back.
			EXPECT_EQ(g_missionState.bFromTutorial, 1) << "the flags stay";
			EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
			EXPECT_EQ(pManager->pfnTransition, &Game_StartMissionIntro);
			EXPECT_TRUE(Fading());
			EXPECT_EQ(g_eGameType, eGameTypeMission);
		}
		else
		{
			EXPECT_EQ(g_missionState.nMission, c.nMission);
			EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
			EXPECT_EQ(g_nCurrentTrickScore, 0);
			// With FormFactory_Invalid pending no screen follows, and Game_Resume hands control
			// back to play.
			EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
			EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
			EXPECT_FALSE(Fading());
		}
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

TEST_F(UiFormMissionFinishedTest, TheRunKeepsItsLastResult)
{
	// Values other than zero, so that a record left at zero can't pass. No button is tapped:
	// opening the screen alone has to store the result.
	g_missionState.nMission = 22;
	g_missionState.nState = 6;
	g_nScore = 321;
	ASSERT_NE(OpenResult(), nullptr);
	EXPECT_EQ(g_lastMissionResult.nPark, 0);
	EXPECT_EQ(g_lastMissionResult.nMission, 22);
	EXPECT_EQ(g_lastMissionResult.nState, 6);
	EXPECT_EQ(g_lastMissionResult.nScore, 321);
}
