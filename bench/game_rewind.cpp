// The rewind ring, the recording and its playback on a flat park: one rewind step (two nodes back,
// each with a 0.008 s update of the physics world), one recorded step (the rewind node and the
// recorded frame), one playback step (with its 0.016 s physics update) and the contact scan with
// its sounds of a board lying on its deck. Reports CPU time per call and, in a build with a
// sanitizer runtime, the heap allocations, which must be none.
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/control/ContactScan.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/replay/GamePlayback.h"
#include "game/replay/GameRecording.h"
#include "game/replay/GameRewind.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"
#include "game/sound/GameContactSounds.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr float k_fParkHalf = 400.0f;
// The board moves this far between recorded steps, so that every step stores a rewind node.
constexpr float k_fStepMove = 0.2f;

// The game's world with a flat park, the built-in board standing on it, a camera and a recording.
class FlatParkRewind
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state))
			return false;
		if (!Replay_InitialiseBuffers())
		{
			state.SkipWithError("no replay buffers");
			return false;
		}
		GameWorld_Create(Game_PreProcessCollisionCallBack);
		pGround = GameWorld_MakeGround(k_fParkHalf, 1);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
		if (!g_game.ReCreateSkateboard("") || !g_pSkateboard->IsComplete())
		{
			state.SkipWithError("the built-in board did not load");
			return false;
		}
		start.v3Translation = VL::Vec3(0.0f, 1.5f, -(k_fParkHalf - 50.0f));
		g_pDynamicObjectSkateboard->SetFrame(start);
		world.nLoadState = World::k_nLoadStateLoaded;
		g_pWorld = &world;
		g_pCamera = &camera;
		g_game.pReplay = &g_buffer;
		g_game.nPlayTick = 100;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		for (int n = 0; n < 125; ++n)
			g_game.StepAfterBoardControl(0.0f);
		Replay::Reset();
		return true;
	}

	~FlatParkRewind()
	{
		g_game.pReplay = nullptr;
		g_pWorld = nullptr;
		g_pCamera = nullptr;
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
		Replay_FinaliseBuffers();
	}

	// The board rolls on along z; back to the start before the park's edge.
	void MoveOn(benchmark::State& state)
	{
		VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
		pBody->v3Velocity.z = 10.0f;
		pBody->frame.v3Translation.z += k_fStepMove;
		if (pBody->frame.v3Translation.z > k_fParkHalf - 50.0f)
		{
			state.PauseTiming();
			pBody->SetFrame(start);
			state.ResumeTiming();
		}
	}

	// Fills the whole rewind ring with the board rolling.
	void FillRing(benchmark::State& state)
	{
		for (int n = 0; n < k_nNumRewindNodes; ++n)
		{
			MoveOn(state);
			Game_CaptureRewindNode(g_game, *g_pDynamicObjectSkateboard, &camera);
		}
	}

private:
	World world{0};
	Camera camera;
	VL::StaticObject* pGround = nullptr;
	VL::MFrame start;
};

void ReportAllocations(benchmark::State& state, int nAllocations)
{
	if (HeapCounter_Available())
		state.counters["allocs/iteration"] = benchmark::Counter(double(nAllocations), benchmark::Counter::kAvgIterations);
}

// Two nodes back with their physics updates, as one rewinding step does.
void RewindStep(benchmark::State& state)
{
	FlatParkRewind park;
	if (!park.Initialise(state))
		return;
	park.FillRing(state);
	HeapCounter_Start();
	for (auto _ : state)
	{
		// The ring runs out after 300 steps: it is filled again outside the timing.
		if (g_nCurrentRewindNode < 2)
		{
			state.PauseTiming();
			g_nCurrentRewindNode = 0;
			park.FillRing(state);
			state.ResumeTiming();
		}
		GameRewind_StepBack(g_game);
		GameRewind_StepBack(g_game);
	}
	ReportAllocations(state, HeapCounter_Stop());
}

// The rewind node and the recorded frame of one play step.
void RecordedStep(benchmark::State& state)
{
	FlatParkRewind park;
	if (!park.Initialise(state))
		return;
	HeapCounter_Start();
	for (auto _ : state)
	{
		park.MoveOn(state);
		Game_RecordStep(g_game, *g_pDynamicObjectSkateboard);
		benchmark::ClobberMemory();
	}
	ReportAllocations(state, HeapCounter_Stop());
}

// One recorded frame played back: the board placed or blended and the physics world stepped.
void PlaybackStep(benchmark::State& state)
{
	FlatParkRewind park;
	if (!park.Initialise(state))
		return;
	for (int n = 0; n < 600; ++n)
	{
		park.MoveOn(state);
		Game_RecordStep(g_game, *g_pDynamicObjectSkateboard);
	}
	g_eGameType = eGameTypeReplay;
	HeapCounter_Start();
	for (auto _ : state)
		GamePlayback_Step(g_game, *g_pDynamicObjectSkateboard);
	ReportAllocations(state, HeapCounter_Stop());
	g_eGameType = eGameTypeFreeSkate;
}

// The contact scan and the contact sounds of a board lying on its deck, its contacts counted.
void ContactScanStep(benchmark::State& state)
{
	FlatParkRewind park;
	if (!park.Initialise(state))
		return;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	VL::MFrame upsideDown;
	upsideDown.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	upsideDown.v3Translation = pBody->frame.v3Translation + VL::Vec3(0.0f, 1.0f, 0.0f);
	pBody->SetFrame(upsideDown);
	for (int n = 0; n < 60; ++n)
		g_game.StepAfterBoardControl(0.0f);
	g_bSoundLoopsOff = true;
	HeapCounter_Start();
	for (auto _ : state)
		benchmark::DoNotOptimize(GameContactSounds_Step(g_game, *pBody));
	ReportAllocations(state, HeapCounter_Stop());
	g_bSoundLoopsOff = false;
}

}

BENCHMARK(RewindStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordedStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaybackStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContactScanStep)->Unit(benchmark::kMicrosecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"RewindStep", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"RecordedStep", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"PlaybackStep", "allocs/iteration", BenchRelation::Exactly, 0.0},
		{"ContactScanStep", "allocs/iteration", BenchRelation::Exactly, 0.0}});
}
