#include "PopupSupport.h"

#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissionIntro.h"
#include "screens/UiFormMissions.h"
#include "screens/UiFormPopupMessage.h"
#include "ui/UiAnimator.h"
#include "world/WorldInfo.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::wstring T(int nTextId)
{
	return ScreenFixture::Text(g_localisationManager.GetText(nTextId));
}

const std::wstring B(k_szBronzeColour), S(k_szSilverColour), G(k_szGoldColour), R(k_szColourEnd);

// The intro over park 0 with fresh progress; the running mission, the stance and the park go back
// afterwards.
class UiFormMissionIntroTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_eCurrentWorld = 0;
		g_missionState = MissionState();
		g_pCamera = &camera;
	}

	void TearDown() override
	{
		pManager.reset();
		g_pCamera = nullptr;
		g_eCurrentWorld = nWorldBefore;
		g_missionState = MissionState();
		g_bIsGoofy = bGoofyBefore;
		g_fReadySetGoTime = 0.0f;
		g_game.nCameraMode = nCameraModeBefore;
		ScreenFixture::TearDown();
	}

	static int32_t& Rank(int i) { return g_stats.aWorld[0].pMissions[i].nRank; }
	static const MissionInfo& Mission(int i) { return g_pWorldInfo[0].pMissionList[i]; }

	// The first mission of park 0 with a reward, copied as the base of a made-up row: its index
	// keeps the gold reward the game computes.
	static int RewardedMission()
	{
		for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
			if (Mission(i).nReward >= 3)
				return i;
		return -1;
	}

	static std::wstring Format(const MissionInfo& mission, int nMission)
	{
		wchar_t szText[UiFormMissionIntro::k_nTextCapacity];
		UiFormMissionIntro::FormatText(mission, nMission, szText);
		return szText;
	}

	static std::wstring Rewards(int nReward)
	{
		const int nBronze = nReward / 3;
		return L"\n\n" + T(20) + L" -   " + B + T(258) + L": " + std::to_wstring(nBronze) + R + L"   " + S + T(257) +
			L": " + std::to_wstring(2 * nBronze) + R + L"   " + G + T(256) + L": " + std::to_wstring(nReward) + R;
	}

	static std::wstring Targets(const std::wstring& sSeparator, const std::wstring& sB, const std::wstring& sS,
		const std::wstring& sG)
	{
		return L"\n\n" + T(533) + L" -" + sSeparator + B + T(258) + L": " + sB + R + sSeparator + S + T(257) + L": " +
			sS + R + sSeparator + G + T(256) + L": " + sG + R;
	}

	UiFormMissionIntro* OpenIntro() { return static_cast<UiFormMissionIntro*>(Open(&FormFactory_MissionIntro)); }

	void LeaveIntro()
	{
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}

	Camera camera;
	const int32_t nWorldBefore = g_eCurrentWorld;
	const bool bGoofyBefore = g_bIsGoofy;
	const int32_t nCameraModeBefore = g_game.nCameraMode;
};

}   // namespace

TEST_F(UiFormMissionIntroTest, ANewMissionIsSeenAndSavedOnce)
{
	g_missionState.nMission = 7;
	Rank(7) = 1;
	ASSERT_NE(OpenIntro(), nullptr);
	EXPECT_EQ(Rank(7), 2);
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.sDocuments) / "stats.bin_rev1"));
	LeaveIntro();
	ASSERT_NE(OpenIntro(), nullptr);
	EXPECT_EQ(Rank(7), 2);
	EXPECT_EQ(g_stats.nRevision, 1) << "nothing to save the second time";
}

TEST_F(UiFormMissionIntroTest, ButtonsFollowTheTutorialFlag)
{
	g_missionState.nMission = 2;
	for (uint8_t bTutorial : {uint8_t(0), uint8_t(1)})
	{
		g_missionState.bFromTutorial = bTutorial;
		UiFormMissionIntro* pIntro = OpenIntro();
		ASSERT_NE(pIntro, nullptr);
		ASSERT_NE(pIntro->pBottomLeftButton, nullptr);
		ASSERT_NE(pIntro->pBottomRightButton, nullptr);
		EXPECT_EQ(pIntro->backButton.pParent != nullptr, bTutorial == 0);
		EXPECT_TRUE(ShowsText(*pIntro->pBottomLeftButton->pCaption, bTutorial ? 4 : 1));
		EXPECT_EQ(pIntro->pBottomLeftButton->pfnClicked,
			bTutorial ? &UiFormMissionIntro::OnSkipPressed : &UiFormMissionIntro::OnBackPressed);
		if (!bTutorial)
		{
			EXPECT_EQ(pIntro->backButton.pfnClicked, &UiFormMissionIntro::OnBackPressed);
		}
		EXPECT_TRUE(ShowsText(*pIntro->pBottomRightButton->pCaption, 2));
		EXPECT_EQ(pIntro->pBottomRightButton->pfnClicked, &UiFormMissionIntro::OnPlayMission);
		EXPECT_TRUE(ShowsText(pIntro->title, 5));
		ASSERT_NE(pIntro->pNameLabel, nullptr);
		EXPECT_EQ(Text(pIntro->pNameLabel->text), T(Mission(2).nId));
		LeaveIntro();
	}
}

// A mission the park does not list: the title and the way back, nothing to play or to save.
TEST_F(UiFormMissionIntroTest, AMissionOutsideTheListShowsOnlyTheWayBack)
{
	for (int nMission : {-1, g_pWorldInfo[0].nNumMissions})
	{
		g_missionState.nMission = nMission;
		UiFormMissionIntro* pIntro = OpenIntro();
		ASSERT_NE(pIntro, nullptr);
		EXPECT_EQ(pIntro->pBottomRightButton, nullptr);
		EXPECT_EQ(pIntro->pNameLabel, nullptr);
		EXPECT_NE(pIntro->pBottomLeftButton, nullptr);
		EXPECT_EQ(g_stats.nRevision, 0);
		const UiForm* pTopBefore = pManager->GetTopForm();
		UiFormMissionIntro::OnPlayMission(nullptr);
		Steps(1);
		EXPECT_EQ(pManager->GetTopForm(), pTopBefore) << "play starts nothing";
		EXPECT_EQ(pManager->pfnTransition, nullptr);
		LeaveIntro();
	}
}

TEST_F(UiFormMissionIntroTest, TextsByMissionType)
{
	const int nIndex = RewardedMission();
	ASSERT_GE(nIndex, 0);
	const int nReward = Mission(nIndex).nReward;
	MissionInfo base = Mission(nIndex);
	base.nExtraTextId = 0;
	const std::wstring sExtra = T(31);   // any text will do as the extra line

	struct Case
	{
		const char* szName;
		MissionType eType;
		float fTimeLimit;
		int nBronze, nSilver, nGold;
		int nTrick, nCount;
		int nExtra;
		std::wstring sExpected;
	};
	const std::wstring sTimes = Targets(L"  ", L"01:30", L"01:00", L"00:30");
	const std::wstring sPercent = Targets(L"  ", L"50%", L"75%", L"100%");
	const std::vector<Case> cases = {
		{"Tricks", eMissionTrickCount, 0.0f, 90, 60, 30, 38, 3, 0,
			T(12) + L" " + T(574) + L", 3 " + T(13) + sTimes + Rewards(nReward)},
		{"TricksWithExtra", eMissionTrickCount, 0.0f, 90, 60, 30, 38, 3, 31,
			T(12) + L" " + T(574) + L", 3 " + T(13) + sTimes + Rewards(nReward) + L"\n\n" + sExtra},
		{"Grinds", eMissionGrindCount, 0.0f, 90, 60, 30, 5, 4, 0,
			T(12) + L" " + T(1260) + L", 4 " + T(13) + sTimes + Rewards(nReward)},
		{"Score", eMissionScore, 30.5f, 1000, 2000, 3000, 0, 0, 0,
			T(14) + L" 30 " + T(390) + Targets(L"   ", L"1000", L"2000", L"3000") + Rewards(nReward)},
		{"Follow", eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 31,
			T(15) + L"\n\n" + sExtra + sPercent + Rewards(nReward)},
		{"RepeatWithoutExtra", eMissionRepeatGhost, 0.0f, 50, 75, 100, 0, 0, 0,
			T(16) + sPercent + Rewards(nReward) + L"\n\n" + T(17)},
		{"RepeatWithExtra", eMissionRepeatGhost, 0.0f, 50, 75, 100, 0, 0, 31,
			T(16) + L"\n\n" + sExtra + sPercent + Rewards(nReward) + L"\n\n" + T(17)},
		{"StreetLeague", eMissionStreetLeague, 45.0f, 900, 12345, 20000, 0, 0, 31,
			T(18) + L"\n\n" + T(19) + L" 45 " + T(390) + Targets(L"   ", L"0.9", L"12.3", L"20.0") + Rewards(nReward)},
		{"Push", eMissionPush, 0.0f, 0, 0, 0, 0, 0, 31, T(6)},
		{"Kickflip", eMissionKickflip, 0.0f, 0, 0, 0, 0, 0, 0, T(10)},
		{"UnknownKind", MissionType(11), 0.0f, 1, 2, 3, 0, 0, 31, L""},
	};
	for (const Case& c : cases)
	{
		MissionInfo mission = base;
		mission.eType = c.eType;
		mission.fTimeLimit = c.fTimeLimit;
		mission.nBronze = c.nBronze;
		mission.nSilver = c.nSilver;
		mission.nGold = c.nGold;
		mission.nTrickA = c.nTrick;
		mission.nRequiredCount = c.nCount;
		mission.nExtraTextId = c.nExtra;
		EXPECT_EQ(Format(mission, nIndex), c.sExpected) << c.szName;
	}
}

// Goofy riders read the goofy names; a trick id past the table or a grind kind past its 27 entries
// prints no name; 75 seconds read 01:15.
TEST_F(UiFormMissionIntroTest, NamesAndTimesAtTheEdges)
{
	const int nIndex = RewardedMission();
	ASSERT_GE(nIndex, 0);
	MissionInfo mission = Mission(nIndex);
	mission.eType = eMissionTrickCount;
	mission.nExtraTextId = 0;
	mission.nRequiredCount = 2;
	mission.nBronze = 75;
	mission.nSilver = 61;
	mission.nGold = 9;
	const std::wstring sTail = L", 2 " + T(13) + Targets(L"  ", L"01:15", L"01:01", L"00:09") + Rewards(mission.nReward);
	struct Case
	{
		MissionType eType;
		int nTrick;
		bool bGoofy;
		std::wstring sName;
	};
	for (const Case& c : {Case{eMissionTrickCount, 38, true, T(g_pszTrickNamesGoofyId[38])},
			 Case{eMissionTrickCount, 38, false, T(g_pszTrickNamesId[38])}, Case{eMissionTrickCount, 360, false, L""},
			 Case{eMissionTrickCount, -1, false, L""}, Case{eMissionGrindCount, 26, false, T(1281)},
			 Case{eMissionGrindCount, 27, false, L""}, Case{eMissionGrindCount, -5, false, L""}})
	{
		g_bIsGoofy = c.bGoofy;
		mission.eType = c.eType;
		mission.nTrickA = c.nTrick;
		EXPECT_EQ(Format(mission, nIndex), T(12) + L" " + c.sName + sTail) << c.nTrick;
	}
	EXPECT_NE(T(g_pszTrickNamesGoofyId[38]), T(g_pszTrickNamesId[38])) << "the stance case would prove nothing";
}

// Outside the list the bronze and silver rewards are 0, and so is gold.
TEST_F(UiFormMissionIntroTest, RewardsOfAMissionOutsideTheListAreNothing)
{
	MissionInfo mission = Mission(RewardedMission());
	mission.eType = eMissionFollowLeader;
	mission.nExtraTextId = 0;
	mission.nBronze = 50;
	mission.nSilver = 75;
	mission.nGold = 100;
	EXPECT_EQ(Format(mission, 999), T(15) + Targets(L"  ", L"50%", L"75%", L"100%") + Rewards(0));
}

// Play fades through black only for a mission with a demonstration file whose kind is not the
// first tutorial's.
TEST_F(UiFormMissionIntroTest, PlayFadesOnlyForDemonstratedMissionsPastTheFirst)
{
	int nPushWithFile = -1, nWithFile = -1, nWithoutFile = -1;
	for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
	{
		const MissionInfo& m = Mission(i);
		if (m.eType == eMissionPush && m.szDemoFile && nPushWithFile < 0)
			nPushWithFile = i;
		else if (m.eType != eMissionPush && m.szDemoFile && nWithFile < 0)
			nWithFile = i;
		else if (m.eType != eMissionPush && !m.szDemoFile && nWithoutFile < 0)
			nWithoutFile = i;
	}
	ASSERT_GE(nPushWithFile, 0);
	ASSERT_GE(nWithFile, 0);
	ASSERT_GE(nWithoutFile, 0);
	for (auto [nMission, bFade] : {std::pair{nPushWithFile, false}, {nWithFile, true}, {nWithoutFile, false}})
	{
		g_missionState.nMission = nMission;
		UiFormMissionIntro* pIntro = OpenIntro();
		ASSERT_NE(pIntro, nullptr);
		ASSERT_NE(pIntro->pBottomRightButton, nullptr);
		pManager->pFader->nState = UiFaderLinear::eState_Stopped;
		Tap(*pIntro->pBottomRightButton);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid) << nMission;
		EXPECT_EQ(pManager->pfnTransition, &Game_StartMission) << nMission;
		EXPECT_EQ(pManager->pFader->nState == UiFaderLinear::eState_Forward, bFade) << nMission;
		pManager->pfnTransition = nullptr;
		LeaveIntro();
	}
}

// Skip: every tutorial of park 0 without a medal becomes gold, saved once, the chosen camera
// view comes back, and the message's OK resumes play.
TEST_F(UiFormMissionIntroTest, SkipSettlesTheTutorialsAndResumesAtOk)
{
	const std::vector<int32_t> before = {0, 4, 2, 5, 3};
	for (size_t i = 0; i < before.size(); ++i)
		Rank(int(i)) = before[i];
	g_missionState.nMission = 1;
	g_missionState.bFromTutorial = 1;
	g_eGameType = eGameTypeMission;
	g_fReadySetGoTime = 2.0f;
	g_game.nCameraMode = 3;
	camera.nViewPending = 9;
	camera.fViewBlendTime = 0.0f;
	UiFormMissionIntro* pIntro = OpenIntro();
	ASSERT_NE(pIntro, nullptr);
	ASSERT_NE(pIntro->pBottomLeftButton, nullptr);
	Tap(*pIntro->pBottomLeftButton);
	std::vector<int32_t> after;
	for (int i = 0; i < 5; ++i)
		after.push_back(Rank(i));
	EXPECT_EQ(after, (std::vector<int32_t>{6, 4, 6, 5, 6}));
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(camera.nViewPending, 3);
	EXPECT_EQ(camera.fViewBlendTime, 0.5f);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_NE(pTop, nullptr);
	ASSERT_EQ(pTop->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), T(11));
	EXPECT_EQ(pManager->pfnTransition, nullptr) << "play resumes only at OK";
	Steps(30);
	Tap(static_cast<UiFormPopupMessage*>(pTop)->okButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
	EXPECT_EQ(g_stats.nRevision, 1);
}

// Each lesson's intro tells the gesture its meter counts: the steer lesson fills only while the
// board's steering value turns it, which the two-finger wheel sets; a finger on an end carves the
// board without filling the meter, and the lesson has no gates to ride through. The kickflip lesson
// counts only a kickflip, made by a flick off the deck's side, and a flipped board nobody catches
// goes on turning into a triple.
TEST_F(UiFormMissionIntroTest, EachLessonDescribesTheGestureItsMeterCounts)
{
	struct Case
	{
		MissionType eType;
		const wchar_t* szNamed;
		const wchar_t* szNotNamed;
	};
	const Case cases[] = {
		{eMissionPush, L"beside the board", L"along the deck"},
		{eMissionSteer, L"two fingers", L"gates"},
		{eMissionSteer, L"right button", L"near the nose or the tail"},
		// The second finger counts only when it starts on the board: a press off it is a push.
		{eMissionSteer, L"left button down on the deck", nullptr},
		{eMissionOllie, L"tail", L"nose"},
		{eMissionShoveIt, L"sideways", L"nose"},
		// A swipe across the nose spins the board as a shove-it does; a flick off the deck's side
		// flips it.
		{eMissionKickflip, L"off one side of the deck", L"across the nose"},
		{eMissionKickflip, L"catch", nullptr},
	};
	for (const Case& c : cases)
	{
		MissionInfo mission = Mission(0);
		mission.eType = c.eType;
		const std::wstring sText = Format(mission, 0);
		const std::string sShown(sText.begin(), sText.end());
		EXPECT_NE(sText.find(c.szNamed), std::wstring::npos) << int(c.eType) << ": " << sShown;
		if (c.szNotNamed)
		{
			EXPECT_EQ(sText.find(c.szNotNamed), std::wstring::npos) << int(c.eType) << ": " << sShown;
		}
	}
}
