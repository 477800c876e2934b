#include "game/GameWorldLoadFixture.h"

#include <cstring>
#include <string>

#include "game/camera/GameStepCamera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/missions/SessionMarker.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"

namespace
{

// A downloaded park whose pictures come only with its pack, which no test installs here (park 1's
// load screens ship with the game).
constexpr int k_nPackOnlyPark = 2;


using VL::Vec3;

// A run in progress: recorded frames, stored rewind nodes, a mission, a marker, pinned messages.
class GameChangeWorld : public GameWorldLoad
{
protected:
	void SetUp() override
	{
		GameWorldLoad::SetUp();
		// The rings are blocks of the process, made once and kept, as start-up makes them.
		const int32_t nBeforeRings = VL::s_nNumAllocationsUnFreed;
		ASSERT_TRUE(Replay_InitialiseBuffers());
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBeforeRings;
		g_buffer.nFrames = 40;
		g_buffer.nWriteIndex = 40;
		for (RewindNode& node : g_pRewindNodes)
			node.bValid = 1;
		g_eGameType = eGameTypeMission;
		g_missionState.nMission = 3;
		g_bCustomSessionMarker = true;
		g_hud = Hud();
		g_hud.nMessageGroup = 2;
		g_hud.nMessageCount = 2;
		g_hud.messages[0] = HudMessage{k_nHudMessagePinned, 2};
		g_hud.messages[1] = HudMessage{k_nHudMessagePinned | k_nHudMessageSticky, 1};
		g_game.bHudMessages = 1;
		g_game.nLastWorld = 7;
		for (float& f : g_fCrashLinearVelocityY)
			f = -3.0f;
	}

	void TearDown() override
	{
		g_buffer.nFrames = 0;
		g_buffer.nWriteIndex = 0;
		for (RewindNode& node : g_pRewindNodes)
			node.bValid = 0;
		g_missionState = MissionState();
		g_bCustomSessionMarker = false;
		g_hud = Hud();
		g_game.bCrashed = 0;
		g_game.fCrashTime = 0.0f;
		g_game.bHudMessages = 0;
		g_game.nLastWorld = 0;
		memset(g_fCrashLinearVelocityY, 0, sizeof(g_fCrashLinearVelocityY));
		GameWorldLoad::TearDown();
	}

	std::string OptionsBytes() const { return TempFolders::ReadFile(temp.sDocuments + "/options.bin"); }

	// The last park the options file on disk holds.
	static int StoredLastPark()
	{
		g_game.nLastWorld = -5;
		if (!OptionsFile_Read())
			return -5;
		return g_game.nLastWorld;
	}

	static int ValidRewindNodes()
	{
		int nValid = 0;
		for (const RewindNode& node : g_pRewindNodes)
			nValid += node.bValid;
		return nValid;
	}
};

TEST_F(GameChangeWorld, AFailedLoadChangesNothingElse)
{
	ASSERT_TRUE(OptionsFile_Write());
	const std::string sOptions = OptionsBytes();
	g_game.bCrashed = 1;
	g_game.ChangeWorld(k_nPackOnlyPark);
	EXPECT_EQ(g_pWorld->nErrorCode, 1);
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nMission, 3);
	EXPECT_TRUE(g_bCustomSessionMarker);
	EXPECT_EQ(g_game.bCrashed, 1);
	EXPECT_EQ(g_buffer.nFrames, 40);
	EXPECT_EQ(ValidRewindNodes(), k_nNumRewindNodes);
	EXPECT_EQ(g_hud.nMessageGroup, 2);
	EXPECT_EQ(g_game.nLastWorld, 7);
	EXPECT_EQ(OptionsBytes(), sOptions);

	// Out of the table: not even the load.
	g_game.ChangeWorld(25);
	EXPECT_EQ(g_eCurrentWorld, k_nPackOnlyPark);
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(OptionsBytes(), sOptions);
}

struct ChangeCase
{
	const char* szName;
	GameType eType;
	bool bCrashed;
	bool bHudMessages;
	bool bReplayKept;
};

void PrintTo(const ChangeCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GameChangeWorldRuns : public GameChangeWorld, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(GameChangeWorldRuns, StartAFreshRunInFreeSkate)
{
	const ChangeCase& c = GetParam();
	g_eGameType = c.eType;
	g_game.bCrashed = c.bCrashed;
	g_game.fCrashTime = c.bCrashed ? 1.5f : 0.0f;
	g_pCamera->bCrashView = c.bCrashed;
	g_game.bHudMessages = c.bHudMessages;
	g_hud.bMessagesEnabled = !c.bHudMessages;

	g_game.ChangeWorld(0);
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_eCurrentWorld, 0);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_missionState.nMission, 0);
	EXPECT_FALSE(g_bCustomSessionMarker);
	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(g_game.fCrashTime, 0.0f);
	EXPECT_EQ(g_pCamera->bCrashView, 0);
	for (float f : g_fCrashLinearVelocityY)
		EXPECT_EQ(f, c.bCrashed ? 0.0f : -3.0f) << "cleared only when a crash was in progress";
	EXPECT_EQ(ValidRewindNodes(), 0);
	EXPECT_EQ(g_buffer.nFrames, c.bReplayKept ? 40 : 0);

	// The run reset closes the group once; with messages off it is closed again and stays shut.
	EXPECT_EQ(g_hud.bMessagesEnabled, c.bHudMessages ? 1 : 0);
	EXPECT_EQ(g_hud.nMessageGroup, c.bHudMessages ? 3 : 4);
	EXPECT_EQ(g_hud.messages[0].nFlags, 0u);
	EXPECT_EQ(g_hud.messages[1].nFlags, k_nHudMessageSticky);

	EXPECT_EQ(g_game.nLastWorld, 0);
	EXPECT_EQ(StoredLastPark(), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, GameChangeWorldRuns, ::testing::Values(
	ChangeCase{"MissionWithMessages", eGameTypeMission, false, true, false},
	ChangeCase{"FreeSkateCrashedWithoutMessages", eGameTypeFreeSkate, true, false, false},
	ChangeCase{"ChallengeKeepsItsReplay", eGameTypeChallenge, true, true, true},
	ChangeCase{"ReplayViewing", eGameTypeReplay, false, false, false}));

TEST_F(GameChangeWorld, TheCurrentParkIsNotReloadedButThePlayStateIsReset)
{
	ASSERT_TRUE(g_game.LoadWorld(0, true));
	World* pWorld = g_pWorld;
	const float fCameraTime = g_pCamera->fTime;
	g_game.ChangeWorld(0);
	EXPECT_EQ(g_pWorld, pWorld);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(ValidRewindNodes(), 0);
	EXPECT_EQ(g_buffer.nFrames, 0);
	EXPECT_GE(g_pCamera->fTime, fCameraTime + 33.0f) << "one settling step of 33 s";
	EXPECT_EQ(StoredLastPark(), 0);
}

// Start-up and a park change with everything real.
class ParkSwitchScenario : public GameChangeWorld
{
protected:
	// The park's loading step once a frame until it stops; the number of frames.
	static int LoadToTheEnd()
	{
		int nFrames = 0;
		while (nFrames < 1000 && g_game.KeepLoadingWorld() == 0)
			++nFrames;
		return nFrames + 1;
	}

	// Height of the board above the park's surface below it; -1 with nothing below.
	float HeightAboveGround() const
	{
		const Vec3 v3Position = pBoard->frame.v3Translation;
		VL::Collision hit;
		hit.fFraction = 1.0f;
		pPhysics->TestLineForCollision(v3Position, v3Position - Vec3(0.0f, 10.0f, 0.0f), hit, 2);
		return (hit.nFlags & VL::k_nCollisionLineHit) ? v3Position.y - hit.v3Position.y : -1.0f;
	}

	static int StaticObjects(const VL::Physics& physics)
	{
		int nCount = 0;
		for (const VL::StaticObjectListNode* pNode = physics.GetStaticObjectList(); pNode; pNode = pNode->pNext)
			++nCount;
		return nCount;
	}

	// Start-up as it runs: the load screen up, the park loaded to the end, the board dropped and its
	// checkpoint stored, the game in play.
	void StartUp()
	{
		g_loadScreen.texture.Load("loadscreen.jpg", Texture::Properties());
		ASSERT_TRUE(g_game.LoadWorld(0, true));
		LoadToTheEnd();
		ASSERT_EQ(g_pWorld->nLoadState, World::k_nLoadStateLoaded);
		g_game.MoveCarToGround();
		g_game.CreateRespawnPointAtStart();
		g_eGameMode = eGameModePlay;
	}

	void Ride(int nSteps)
	{
		for (int i = 0; i < nSteps; ++i)
			g_game.StepAfterBoardControl(0.0f);
	}
};

TEST_F(ParkSwitchScenario, TheBoardStartsOnTheTowerAndComesToRestOnItsWheels)
{
	StartUp();
	EXPECT_NEAR(HeightAboveGround(), 1.0f, 0.01f);
	EXPECT_EQ(g_checkPointTransfrom.m33Rotation[1], VL::k_v3UnitY) << "a level checkpoint";
	EXPECT_EQ(g_checkPointTransfrom.v3Translation, pBoard->frame.v3Translation);
	Ride(120);
	EXPECT_EQ(pBoard->nWheelsOnGround, 4);
	// Standing on its wheels the board sinks as deep as the engine lets contacts overlap: 2 % of
	// the body's size.
	EXPECT_NEAR(HeightAboveGround(), 1.0f - 0.02f * pBoard->fScale, 0.02f);
}

TEST_F(ParkSwitchScenario, AFailedChangeThenTheFirstParkAgainLeavesNothingBehind)
{
	StartUp();
	// The physics world frees the pair records of a moved body at its next step: count after one.
	Ride(1);
	const int nTexturesLoaded = Texture::s_nTextureCount;
	const int32_t nEngineLoaded = VL::s_nNumAllocationsUnFreed;
	Ride(119);
	// The first park's collision mesh, the pieces it keeps in a static body of their own, and the
	// seventeen start lines that each have a body of their own.
	constexpr int k_nFirstParkStatics = 19;
	ASSERT_EQ(StaticObjects(*pPhysics), k_nFirstParkStatics);

	g_game.ChangeWorld(k_nPackOnlyPark);
	EXPECT_EQ(g_eCurrentWorld, k_nPackOnlyPark);
	EXPECT_EQ(g_pWorld->nErrorCode, 1);
	EXPECT_EQ(StaticObjects(*pPhysics), 0) << "the first park's record went";
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);

	// As the loading step calls it after a failed park.
	g_game.ChangeWorld(0);
	ASSERT_EQ(g_eCurrentWorld, 0);
	LoadToTheEnd();
	EXPECT_EQ(g_pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_EQ(StaticObjects(*pPhysics), k_nFirstParkStatics);
	Ride(1);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineLoaded);
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesLoaded);
	EXPECT_EQ(StoredLastPark(), 0);
}

} // namespace
