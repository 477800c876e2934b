#include "game/MissionStartFixture.h"

#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/missions/PlayerPositionBackup.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissionIntro.h"
#include "screens/UiFormMissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// The intro's ways out with the real board and camera behind it.
class UiFormMissionIntroPlay : public MissionStart
{
protected:
	void TearDown() override
	{
		UiFormMissions::s_eSavedTab = UiFormMissions::eTabNew;
		UiFormMissions::s_fSavedScrollPosition = 0.0f;
		g_game.nCameraMode = nCameraModeBefore;
		MissionStart::TearDown();
	}

	// The first mission of park 0 without a demonstration file: its intro and start need no file.
	void EnterWithoutFile()
	{
		EnterFirst([](const MissionInfo& m) { return m.szDemoFile == nullptr && m.eType != eMissionPush; });
	}

	UiForm* UpdateUntilTop(UiFormFactory* pFactory, int nMostSteps = 200)
	{
		for (int n = 0; n < nMostSteps; ++n)
		{
			Steps(1);
			UiForm* pTop = pManager->GetTopForm();
			if (pTop && pTop->pIdentity == pFactory && pTop->nState == UiForm::eState_Open)
				return pTop;
		}
		return nullptr;
	}

	UiFormMissionIntro* OpenIntro()
	{
		pManager->TransitionToForm(&FormFactory_MissionIntro, nullptr, false);
		return static_cast<UiFormMissionIntro*>(UpdateUntilTop(&FormFactory_MissionIntro));
	}

	bool AllDone(int nMostSteps = 200)
	{
		for (int n = 0; n < nMostSteps; ++n)
		{
			Steps(1);
			if (pManager->GetTopForm() == nullptr && pManager->pfnTransition == nullptr)
				return true;
		}
		return false;
	}

	const int32_t nCameraModeBefore = g_game.nCameraMode;
};

}   // namespace

TEST_F(UiFormMissionIntroPlay, PlayStartsTheMissionBehindTheClosedScreens)
{
	EnterWithoutFile();
	g_game.StartMissionIntro();
	ASSERT_NE(OpenIntro(), nullptr);
	UiFormMissionIntro::OnPlayMission(nullptr);
	ASSERT_TRUE(AllDone());
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nState, 2);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

// Back from an intro opened from play: out of the mission to free skate where the board is.
TEST_F(UiFormMissionIntroPlay, BackFromPlayLeavesTheMissionWhereTheBoardIs)
{
	EnterWithoutFile();
	g_missionState.bFromPlay = 1;
	ASSERT_NE(OpenIntro(), nullptr);
	g_eGameType = eGameTypeMission;
	g_fReadySetGoTime = 2.5f;
	g_nCurrentTrickScore = 700;
	const VL::Vec3 v3Board = pBody->frame.v3Translation;
	UiFormMissionIntro::OnBackPressed(nullptr);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
	ASSERT_TRUE(AllDone());
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	ExpectVec3Near(pBody->frame.v3Translation, v3Board, "the board stays");
}

// Back to the list: the board and the camera return to the backup taken before the
// demonstration, the camera settles with one follow step, and the run is forgotten.
TEST_F(UiFormMissionIntroPlay, BackToTheListPutsBoardAndCameraBack)
{
	EnterWithoutFile();
	const VL::MFrame boardBefore = pBody->frame;
	pBody->v3Velocity = VL::Vec3(1.0f, 0.0f, 2.0f);
	pBody->v3AngularVelocity = VL::Vec3(0.0f, 0.5f, 0.0f);
	g_game.StartMissionIntro();   // the backup, then the board at the start frame
	ASSERT_GT((pBody->frame.v3Translation - boardBefore.v3Translation).Length(), 1.0f);
	const PlayerPositionBackup backup = g_playerPosBackUp;
	ASSERT_NE(OpenIntro(), nullptr);
	g_game.nCameraMode = 2;
	g_nCurrentTrickScore = 300;
	g_hud.bMessagesEnabled = 0;

	// What one follow step from the backup makes of the camera, on a copy.
	Camera expected = camera;
	for (int a = 0; a < 3; ++a)
		expected.transform.m33Rotation[a] = backup.av3CameraAxes[a];
	expected.transform.v3Translation = backup.v3CameraPosition;
	expected.v3Anchor = backup.v3CameraPosition;
	expected.nViewPending = 2;
	expected.fViewBlendTime = 0.5f;

	// The follow step on the copy, from the board the backup holds; the board then goes back to
	// where the demonstration left it.
	const VL::MFrame boardNow = pBody->frame;
	const VL::Vec3 v3VelocityNow = pBody->v3Velocity, v3SpinNow = pBody->v3AngularVelocity;
	pBody->SetFrame(backup.boardFrame);
	pBody->v3Velocity = backup.v3BoardVelocity;
	pBody->v3AngularVelocity = backup.v3BoardAngularVelocity;
	expected.Update(1.0f / 60.0f, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
	pBody->SetFrame(boardNow);
	pBody->v3Velocity = v3VelocityNow;
	pBody->v3AngularVelocity = v3SpinNow;
	const int32_t nUpdatesBefore = camera.nUpdateCount;

	UiFormMissionIntro::OnBackPressed(nullptr);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Missions);
	EXPECT_EQ(pManager->pfnTransition, &Game_MissionIntroBack);
	ASSERT_NE(UpdateUntilTop(&FormFactory_Missions), nullptr);
	ExpectVec3Near(pBody->frame.v3Translation, backup.boardFrame.v3Translation, "board back");
	ExpectVec3Near(pBody->v3Velocity, backup.v3BoardVelocity, "velocity back");
	ExpectVec3Near(pBody->v3AngularVelocity, backup.v3BoardAngularVelocity, "spin back");
	// One follow step from the backup's view, fed the ground's normal (the board body's smoothing
	// keeps the two runs from agreeing to the last bit).
	ExpectVec3Near(camera.transform.v3Translation, expected.transform.v3Translation, "camera eye", 0.1f);
	for (int a = 0; a < 3; ++a)
		ExpectVec3Near(camera.transform.m33Rotation[a], expected.transform.m33Rotation[a], "camera axes", 0.01f);
	EXPECT_EQ(camera.nViewPending, 2);
	EXPECT_EQ(camera.nUpdateCount, nUpdatesBefore + 1);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_hud.bMessagesEnabled, 1);
}

namespace
{

void NoteTrick(uint64_t nEvent, void* pUser)
{
	if (ReplayEvent_Kind(nEvent) == k_nReplayEventTrick)
		static_cast<std::vector<int32_t>*>(pUser)->push_back(ReplayEvent_Id(nEvent));
}

}   // namespace

// The kickflip tutorial's committed demonstration plays behind its intro, and its ghost flips.
TEST_F(UiFormMissionIntroPlay, TheKickflipTutorialShowsItsDemonstration)
{
	Enter(0, 4);
	ASSERT_STREQ(Running().szDemoFile, "m005.bin");
	g_game.StartMissionIntro();
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nState, 1) << "the demonstration plays";
	std::vector<int32_t> tricks;
	Replay_ForEachEvent(g_ghost, NoteTrick, &tricks);
	const MissionInfo& mission = Running();
	EXPECT_TRUE(std::find(tricks.begin(), tricks.end(), mission.nTrickA) != tricks.end() ||
		std::find(tricks.begin(), tricks.end(), mission.nTrickB) != tricks.end())
		<< "the ghost lands a kickflip";
}

// Follow the Leader from the list: its committed demonstration plays behind the intro, and the
// ghost grinds (a follow mission counts the grinds alone).
TEST_F(UiFormMissionIntroPlay, FollowTheLeaderShowsItsDemonstration)
{
	EnterFirst([](const MissionInfo& m) { return m.eType == eMissionFollowLeader && m.szDemoFile != nullptr; });
	g_game.StartMissionIntro();
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nState, 1) << "the demonstration plays";
	EXPECT_GE(g_missionState.nGhostTricks, 1);
}
