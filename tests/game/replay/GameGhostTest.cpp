#include "game/replay/GameGhost.h"

#include <gtest/gtest.h>

#include <string>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "support/GhostRecording.h"
#include "world/WorldInfo.h"

namespace
{

using VL::Vec3;

// A park and one of its missions of the kind that follows the first ghost-kind mission found.
bool FindFollowMission(int32_t& nWorld, int32_t& nMission)
{
	for (int32_t w = 0; w < k_nNumWorlds; ++w)
		for (int32_t m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			if (g_pWorldInfo[w].pMissionList[m].eType == eMissionFollowLeader)
			{
				nWorld = w;
				nMission = m;
				return true;
			}
	return false;
}

// A running follow mission whose ghost is a straight ride along x, one unit a frame, recorded
// through the recorder's own step and moved into the ghost ring.
class GameGhost : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Replay_InitialiseBuffers());
		ASSERT_TRUE(FindFollowMission(nWorld, nMission));
		nWorldBefore = g_eCurrentWorld;
		g_eCurrentWorld = nWorld;
		g_missionState = MissionState();
		g_missionState.nMission = nMission;
		g_missionState.nState = 2;
		g_eGameType = eGameTypeMission;
		g_game.pReplay = &g_buffer;
		g_bGhostAtEnd = false;
		g_fGhostTime = 0.0f;
		g_bGhostNextTrickSet = false;
		g_bGhostNextTrickStartSet = false;
		g_nGhostNextTrickColour = 0;
		g_ghostTransform = VL::MFrame();
		g_ghostTransformInterpolated = VL::MFrame();
		Replay::Reset();
	}
	void TearDown() override
	{
		g_eCurrentWorld = nWorldBefore;
		g_missionState = MissionState();
		g_eGameType = eGameTypeFreeSkate;
		g_game.pReplay = nullptr;
		g_nCurrentTrickScore = 0;
		g_bGhostAtEnd = false;
		g_fGhostTime = 0.0f;
		Replay_FinaliseBuffers();
	}

	// nFrames frames at x = 0, 1, 2 ...; pfnEvents adds the events of a frame after recording it.
	void RecordGhost(int32_t nFrames, void (*pfnEvents)(int32_t nFrame) = nullptr)
	{
		GhostRecording_Record(nFrames, Vec3(), Vec3(1.0f, 0.0f, 0.0f), pfnEvents);
	}

	// The player this far behind the drawn ghost, along x.
	void PlayerBehind(float fDistance)
	{
		body.frame.v3Translation = g_ghostTransformInterpolated.v3Translation - Vec3(fDistance, 0.0f, 0.0f);
	}

	int32_t nWorld = 0;
	int32_t nMission = 0;
	int32_t nWorldBefore = 0;
	VL::DynamicObjectSkateboard body;
};

struct PaceCase
{
	const char* szName;
	float fBehind;
	float fMissionTime;
	float fPace;
};

class GameGhostPace : public GameGhost, public ::testing::WithParamInterface<PaceCase>
{
};

}

TEST_P(GameGhostPace, KeepsAboutEighteenUnitsAhead)
{
	const PaceCase& c = GetParam();
	RecordGhost(100);
	g_missionState.fMissionTime = c.fMissionTime;
	PlayerBehind(c.fBehind);
	GameGhost_Step(g_game, body);
	// Frames the ghost moved on: the whole ones it passed and the fraction towards the next.
	EXPECT_NEAR(float(g_ghost.nPlayIndex) + g_fGhostTime, c.fPace, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameGhostPace,
	::testing::Values(PaceCase{"AtTheLead", 18.0f, 5.0f, 0.96f}, PaceCase{"CloseInTheFirstSecond", 13.0f, 0.5f, 0.96f * 2.7182818f},
		PaceCase{"CloseLater", 13.0f, 5.0f, 1.152f}, PaceCase{"FarBehind", 30.0f, 5.0f, 0.96f * 0.0907180f}),
	[](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.szName); });

TEST_F(GameGhost, StopsOnItsLastFrame)
{
	RecordGhost(5);
	g_missionState.fMissionTime = 5.0f;
	for (int n = 0; n < 20; ++n)
	{
		PlayerBehind(0.0f);
		GameGhost_Step(g_game, body);
	}
	EXPECT_TRUE(g_bGhostAtEnd);
	EXPECT_EQ(g_fGhostTime, 0.0f);
	EXPECT_EQ(g_ghost.nPlayIndex, 4);
	EXPECT_EQ(g_ghostTransformInterpolated.v3Translation.x, 4.0f);
}

TEST_F(GameGhost, AGhostWithoutFramesIsAtItsEnd)
{
	g_ghost.nFrames = 0;
	g_ghost.nPlayIndex = 0;
	GameGhost_Step(g_game, body);
	EXPECT_TRUE(g_bGhostAtEnd);
	EXPECT_EQ(g_fGhostTime, 0.0f);
}

TEST_F(GameGhost, TheDrawnPoseBlendsTowardsTheNextFrame)
{
	RecordGhost(10);
	g_missionState.fMissionTime = 0.5f;
	// 18 behind: 0.96 a step; the second step passes frame 0 with 0.92 to go towards frame 1.
	PlayerBehind(18.0f);
	GameGhost_Step(g_game, body);
	EXPECT_EQ(g_ghost.nPlayIndex, 0);
	g_ghostTransformInterpolated.v3Translation = Vec3();
	PlayerBehind(18.0f);
	GameGhost_Step(g_game, body);
	EXPECT_EQ(g_ghost.nPlayIndex, 1);
	EXPECT_NEAR(g_ghostTransformInterpolated.v3Translation.x, 0.92f, 1e-4f);
}

namespace
{

void TrickOnFrame2(int32_t nFrame)
{
	if (nFrame == 2)
		Replay::AddTrick(5, 200);
	if (nFrame == 4)
		Replay::AddTrickStart();
	if (nFrame == 5)
		Replay::AddLateTrickStart();
	if (nFrame == 6)
		Replay::AddComboEnd(k_nReplayComboLanded);
}

}

TEST_F(GameGhost, ItsEventsSetTheMarkersAndEndThePlayersCombo)
{
	RecordGhost(10, TrickOnFrame2);
	g_missionState.fMissionTime = 5.0f;
	// Steps of exactly one frame each: 18 units behind after the first second is 0.96; the pace
	// is set directly instead.
	auto StepOneFrame = [this]() {
		g_fGhostTime = 0.5f;
		PlayerBehind(18.0f);
		GameGhost_Step(g_game, body);
	};
	StepOneFrame();
	StepOneFrame();
	EXPECT_FALSE(g_bGhostNextTrickSet);
	StepOneFrame();
	EXPECT_TRUE(g_bGhostNextTrickSet);
	EXPECT_EQ(g_ghostNextTrickTransform.v3Translation.x, 2.0f);
	EXPECT_EQ(g_nGhostNextTrickColour, 0xffffffu);
	StepOneFrame();
	EXPECT_FALSE(g_bGhostNextTrickStartSet);
	StepOneFrame();
	EXPECT_TRUE(g_bGhostNextTrickStartSet);
	EXPECT_EQ(g_ghostNextTrickStartTransform.v3Translation.x, 4.0f);
	StepOneFrame();
	EXPECT_EQ(g_ghostNextTrickStartTransform.v3Translation.x, 4.0f) << "a late start sets no marker";
	g_nCurrentTrickScore = 700;
	const int32_t nGroup = g_hud.nMessageGroup;
	StepOneFrame();
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_hud.nMessageGroup, nGroup + 1);
}

TEST_F(GameGhost, OnlyARunningGhostMissionMovesIt)
{
	RecordGhost(10);
	g_missionState.nState = 1;
	PlayerBehind(18.0f);
	GameGhost_Step(g_game, body);
	EXPECT_EQ(g_fGhostTime, 0.0f);
	g_missionState.nState = 2;
	g_eGameType = eGameTypeFreeSkate;
	GameGhost_Step(g_game, body);
	EXPECT_EQ(g_fGhostTime, 0.0f);
}
