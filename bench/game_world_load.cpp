// The park switch as the menus run it: Game::LoadWorld of the first park with a new load-screen
// picture, alternating with park 1, whose files are not installed and which fails fast. Reported
// apart: the first park's octree read, its five sky pictures and its load-screen picture. The call
// runs inside one frame while the load screen shows: target below 50 ms for the first park. Then the
// whole park change, frame by frame (BM_ParkChangeFrames).
//
// Runs from the build folder, whose res/ is the bundle; the documents folder is a private one.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/hud/LoadScreen.h"
#include "game/replay/Replay.h"
#include "media/File.h"
#include "media/SkyBox.h"
#include "platform/Folders.h"
#include "support/GameWorld.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

// The game as a park change meets it: the physics world, the built-in board, the camera, GL.
class ParkSwitch
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state))
			return false;
		if (!folders.Initialise(state))
			return false;
		if (!std::filesystem::exists("res/octtree.bin"))
		{
			state.SkipWithError("run from the build folder: res/octtree.bin not found");
			return false;
		}
		GameWorld_Create(Game_PreProcessCollisionCallBack);
		if (!g_game.ReCreateSkateboard(""))
		{
			state.SkipWithError("the built-in board did not load");
			return false;
		}
		g_pCamera = new Camera;
		g_game.nFramebufferWidth = 750;
		g_game.nFramebufferHeight = 1334;
		g_eCurrentWorld = -1;
		return true;
	}

	~ParkSwitch()
	{
		delete g_pWorld;
		g_pWorld = nullptr;
		delete g_pSkyBox;
		g_pSkyBox = nullptr;
		g_loadScreen.texture.Release();
		delete g_pCamera;
		g_pCamera = nullptr;
		if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
		{
			if (g_pDynamicObjectSkateboard)
			{
				pWorld->RemoveDynamicObject(g_pDynamicObjectSkateboard);
				g_pDynamicObjectSkateboard->Release();
				g_pDynamicObjectSkateboard = nullptr;
			}
		}
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GameWorld_Destroy();
		g_eCurrentWorld = -1;
	}

	// Last to go: the park above is released while its folders are still set.
	BenchFolders folders;
};

void BM_LoadWorldFirstPark(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state))
		return;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(g_game.LoadWorld(0, false));
		state.PauseTiming();
		g_game.LoadWorld(1, false);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LoadWorldFirstPark)->Unit(benchmark::kMillisecond);

// A park change to the first park as play meets it, a frame at a time: the frame of ChangeWorld,
// then one UpdateWorldLoading a frame until play. The longest call of each kind, in CPU time of the
// calling thread as game_startup counts it: the change, the signage and sky pictures, the park
// record's steps, and the calls after the park has loaded (the cube maps, then the start of play;
// with no mixer here the ambience loads nothing, and its samples are timed in game_startup's state
// 13). Target: every call at most 33 ms.
void BM_ParkChangeFrames(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state) || !Replay_InitialiseBuffers())
		return;
	double fChangeMs = 0.0, fPiecesMs = 0.0, fRecordMs = 0.0, fFinishMs = 0.0;
	int nCalls = 0, nFinishCalls = 0, nRuns = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		g_game.LoadWorld(1, false);
		g_eGameMode = eGameModePlay;
		state.ResumeTiming();
		const double fChangeStart = BenchSupport_ThreadCpuMs();
		g_game.ChangeWorld(0);
		fChangeMs = std::max(fChangeMs, BenchSupport_ThreadCpuMs() - fChangeStart);
		for (int nCall = 0; nCall < 100000 && g_eGameMode == eGameModeParkLoading; ++nCall)
		{
			const bool bPiece = g_game.nWorldPiece < Game::k_nWorldPieces;
			const bool bLoaded = g_pWorld && g_pWorld->nLoadState == World::k_nLoadStateLoaded;
			const double fStart = BenchSupport_ThreadCpuMs();
			g_game.UpdateWorldLoading();
			const double fMs = BenchSupport_ThreadCpuMs() - fStart;
			double& fKind = bPiece ? fPiecesMs : (bLoaded ? fFinishMs : fRecordMs);
			fKind = std::max(fKind, fMs);
			nFinishCalls += bLoaded;
			++nCalls;
		}
		++nRuns;
	}
	Replay_FinaliseBuffers();
	if (nRuns == 0)
		return;
	state.counters["change_ms"] = fChangeMs;
	state.counters["pictures_longest_ms"] = fPiecesMs;
	state.counters["record_longest_ms"] = fRecordMs;
	state.counters["after_load_longest_ms"] = fFinishMs;
	state.counters["calls"] = double(nCalls) / nRuns;
	state.counters["after_load_calls"] = double(nFinishCalls) / nRuns;
	BenchTarget target;
	target.AtMost("longest call ms", std::max({fChangeMs, fPiecesMs, fRecordMs, fFinishMs}), 33.0);
	target.Report(state);
}
BENCHMARK(BM_ParkChangeFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadWorldMissingPark(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state))
		return;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(g_game.LoadWorld(1, false));
		state.PauseTiming();
		g_game.LoadWorld(0, false);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LoadWorldMissingPark)->Unit(benchmark::kMillisecond);

void BM_FirstParkOctree(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state))
		return;
	for (auto _ : state)
	{
		World world(0);
		File file;
		if (file.Load(g_pWorldInfo[0].szOctreeFile, File::eModeRead, world.eFileLocation))
		{
			benchmark::DoNotOptimize(world.ReadOctreeFile(file));
			file.Close();
		}
	}
}
BENCHMARK(BM_FirstParkOctree)->Unit(benchmark::kMillisecond);

void BM_FirstParkSky(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state))
		return;
	const char* const* pszFaces = g_pWorldInfo[0].pszSkyImages;
	for (auto _ : state)
	{
		SkyBox sky;
		sky.LoadHemiCube(pszFaces[0], pszFaces[1], pszFaces[2], pszFaces[3], pszFaces[4]);
	}
}
BENCHMARK(BM_FirstParkSky)->Unit(benchmark::kMillisecond);

void BM_FirstParkLoadScreen(benchmark::State& state)
{
	ParkSwitch park;
	if (!park.Initialise(state))
		return;
	for (auto _ : state)
		benchmark::DoNotOptimize(LoadScreen_LoadParkPicture(g_pWorldInfo[0], false));
	g_loadScreen.texture.Release();
}
BENCHMARK(BM_FirstParkLoadScreen)->Unit(benchmark::kMillisecond);

} // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_LoadWorldFirstPark", 50000.0}});
}
