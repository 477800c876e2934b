// The game's frame in play with the board rolling on a flat park: one frame of one fixed step, a
// long frame of the most steps one frame runs (7), the board's half of a step alone, a step of a
// follow-the-leader mission with its ghost riding ahead, and a frame of the first park's intro
// fly-over. Reports CPU time and, in a build with a sanitizer runtime, the heap allocations, which
// must be none. Target: below 0.5 ms per step.
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameView.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "support/GameWorld.h"
#include "support/GhostRecording.h"
#include "support/HeapCounter.h"
#include "support/ParkMissions.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

// Half the side of the flat park; the board is put back to its start before it reaches the edge.
constexpr float k_fParkHalf = 1400.0f;
constexpr float k_fRollSpeed = 10.0f;

// The game's world with a flat park and the built-in board rolling across it, in play.
class FlatParkPlay
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state))
			return false;
		GameWorld_Create(Game_PreProcessCollisionCallBack);
		pGround = GameWorld_MakeGround(k_fParkHalf, 1);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
		if (!g_game.ReCreateSkateboard("") || !g_pSkateboard->IsComplete())
		{
			state.SkipWithError("the built-in board did not load");
			return false;
		}
		start.v3Translation = VL::Vec3(0.0f, 1.5f, -(k_fParkHalf - 100.0f));
		g_pDynamicObjectSkateboard->SetFrame(start);

		g_nFirstUpdate = 0;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_loadScreen.fAlpha = 0.0f;
		g_gameFrameTimes = GameFrameTimes();
		g_game.pTouchEffect = &effect;
		// Settled on its wheels before anything is measured.
		for (int n = 0; n < 125; ++n)
			g_game.StepAfterBoardControl(0.0f);
		return true;
	}

	~FlatParkPlay()
	{
		g_game.pTouchEffect = nullptr;
		if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
		{
			if (g_pDynamicObjectSkateboard)
			{
				pWorld->RemoveDynamicObject(g_pDynamicObjectSkateboard);
				g_pDynamicObjectSkateboard->Release();
				g_pDynamicObjectSkateboard = nullptr;
			}
			if (pGround)
			{
				pWorld->RemoveStaticObject(pGround);
				pGround->Release();
			}
		}
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GameWorld_Destroy();
	}

	// Keeps the board rolling at a steady speed inside the park.
	void KeepRolling(benchmark::State& state)
	{
		VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
		if (pBody->frame.v3Translation.z > k_fParkHalf - 100.0f)
		{
			state.PauseTiming();
			pBody->SetFrame(start);
			state.ResumeTiming();
		}
		pBody->v3Velocity.z = k_fRollSpeed;
	}

	const VL::MFrame& Start() const { return start; }

private:
	TouchEffect effect;
	VL::StaticObject* pGround = nullptr;
	VL::MFrame start;
};

void ReportCounts(benchmark::State& state, int32_t nSteps, int nAllocations)
{
	state.counters["steps/iteration"] = benchmark::Counter(double(nSteps), benchmark::Counter::kAvgIterations);
	if (HeapCounter_Available())
		state.counters["allocs/iteration"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
	state.counters["wheels_on_ground"] = g_pDynamicObjectSkateboard ? g_pDynamicObjectSkateboard->nWheelsOnGround : 0;
}

void RunFrames(benchmark::State& state, int nMilliseconds)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	const int32_t nFirstTick = g_game.nPlayTick;
	HeapCounter_Start();
	for (auto _ : state)
	{
		play.KeepRolling(state);
		g_game.Update(nMilliseconds);
		benchmark::ClobberMemory();
	}
	const int nAllocations = HeapCounter_Stop();
	ReportCounts(state, g_game.nPlayTick - nFirstTick, nAllocations);
}

// 16 ms frames: one fixed step each.
void OneStepFrame(benchmark::State& state)
{
	RunFrames(state, 16);
}

// A frame capped at 0.128 s: seven fixed steps.
void SevenStepFrame(benchmark::State& state)
{
	RunFrames(state, 200);
}

// The board's half of a step: steering, the two half steps of the physics world, the clocks.
void BoardStep(benchmark::State& state)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	int32_t nSteps = 0;
	HeapCounter_Start();
	for (auto _ : state)
	{
		play.KeepRolling(state);
		g_game.StepAfterBoardControl(0.3f);
		++nSteps;
	}
	const int nAllocations = HeapCounter_Stop();
	ReportCounts(state, nSteps, nAllocations);
}


// A follow-the-leader mission of the park table on the flat park: the ghost rides straight ahead
// of the board as fast as the board rolls, so every step runs the mission's distance and gate
// tests, the ghost's playback and the rest of the play step.
class FollowMission
{
public:
	bool Initialise(benchmark::State& state, const VL::MFrame& start)
	{
		if (!Replay_InitialiseBuffers() || !ParkMissions_Find(eMissionFollowLeader, nWorld, nMission))
		{
			state.SkipWithError("no replay rings or no follow-the-leader mission");
			return false;
		}
		v3GhostStart = start.v3Translation + VL::Vec3(0.0f, -0.9f, 6.0f);
		GhostRecording_Record(k_nGhostFrames, v3GhostStart, VL::Vec3(0.0f, 0.0f, k_fRollSpeed * 0.016f));
		g_game.pReplay = &g_buffer;
		Restart(start);
		return true;
	}

	~FollowMission()
	{
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = -1;
		g_missionState = MissionState();
		g_game.pReplay = nullptr;
		Replay_FinaliseBuffers();
	}

	// The board, the ghost and the mission back at their start.
	void Restart(const VL::MFrame& start)
	{
		g_pDynamicObjectSkateboard->SetFrame(start);
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeMission;
		g_eCurrentWorld = nWorld;
		g_missionState = MissionState();
		g_missionState.nMission = nMission;
		g_missionState.nState = 2;
		g_ghost.nPlayIndex = 0;
		g_bGhostAtEnd = false;
		g_fGhostTime = 0.0f;
		g_ghostTransform = VL::k_mFrameIdentity;
		g_ghostTransform.v3Translation = v3GhostStart;
		g_ghostTransformInterpolated = g_ghostTransform;
	}

	// Before the ghost reaches its end, or whenever the run has left play.
	bool NeedsRestart() const
	{
		return g_ghost.nPlayIndex > k_nGhostFrames - 100 || g_missionState.nState != 2 || g_eGameMode != eGameModePlay;
	}

private:
	static constexpr int32_t k_nGhostFrames = 7200;
	int nWorld = 0;
	int nMission = 0;
	VL::Vec3 v3GhostStart;
};

// One 16 ms frame (one step) of the mission per iteration.
void FollowMissionStep(benchmark::State& state)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	FollowMission mission;
	if (!mission.Initialise(state, play.Start()))
		return;
	const int32_t nFirstTick = g_game.nPlayTick;
	HeapCounter_Start();
	for (auto _ : state)
	{
		if (mission.NeedsRestart())
		{
			state.PauseTiming();
			mission.Restart(play.Start());
			state.ResumeTiming();
		}
		play.KeepRolling(state);
		g_game.Update(16);
		benchmark::ClobberMemory();
	}
	const int nAllocations = HeapCounter_Stop();
	ReportCounts(state, g_game.nPlayTick - nFirstTick, nAllocations);
	state.counters["failure_meter"] = g_missionState.fFollowError;
}

// One 16 ms frame of the first park's fly-over per iteration, its camera placed on the path (and,
// over its last two segments, blended with the follow camera behind the board); the path starts
// again when it ends.
void IntroFrame(benchmark::State& state)
{
	FlatParkPlay play;
	if (!play.Initialise(state))
		return;
	Camera camera;
	g_pCamera = &camera;
	g_eCurrentWorld = 0;
	const auto enter = [] {
		g_eGameMode = eGameModeIntro;
		g_pCurrentCamPath = g_pWorldInfo[0].pCamPath;
		g_nCamPathPos = 0;
		g_fCamPosTime = 0.0f;
	};
	enter();
	int nFrames = 0;
	HeapCounter_Start();
	for (auto _ : state)
	{
		if (g_eGameMode != eGameModeIntro)
		{
			state.PauseTiming();
			enter();
			state.ResumeTiming();
		}
		g_game.Update(16);
		++nFrames;
		benchmark::ClobberMemory();
	}
	const int nAllocations = HeapCounter_Stop();
	state.counters["frames/iteration"] = benchmark::Counter(double(nFrames), benchmark::Counter::kAvgIterations);
	if (HeapCounter_Available())
		state.counters["allocs/iteration"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
	g_pCurrentCamPath = nullptr;
	g_eCurrentWorld = -1;
	g_pCamera = nullptr;
}

}

BENCHMARK(OneStepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SevenStepFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(FollowMissionStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(IntroFrame)->Unit(benchmark::kMicrosecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"OneStepFrame", 500.0},
		{"SevenStepFrame", 7 * 500.0},
		{"BoardStep", 500.0},
		{"FollowMissionStep", 500.0}},
		{{"OneStepFrame", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"SevenStepFrame", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"BoardStep", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"FollowMissionStep", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"IntroFrame", "allocs/iteration", BenchRelation::Exactly, 0.0}});
}
