// The saved-score work of play, on a full recording of 7200 frames (the riding scene with touches
// and events), with the crash option on, park 0, no account and no server:
//   ProcessQueuedScore/0  a new best: the statistics' revision file, one compression and the
//                         saved-score file written (the common case);
//   ProcessQueuedScore/1  a new best whose file cannot be written (its account folder is a plain
//                         file): the statistics' revision file, the compression (its block is
//                         posted as it is, not made again) and the post, which fails at once
//                         without a server (the most work a score can cost);
//   LoadSavedScores       the scan at start-up over eight saved-score files.
// A queued score is processed inside a play step, so its time counts against the frame.
#include "game/frame/Game.h"

#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/VlServer.h"
#include "support/ReplayScenes.h"
#include "support/TempFolders.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

constexpr int32_t k_nFrames = 7200;

bool RecordFullRun()
{
	ReplayScene scene;
	scene.nFrames = k_nFrames;
	scene.bTouches = true;
	scene.bEvents = true;
	if (!ReplayScenes_PlayScoredRun(scene))
		return false;
	for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		slot = Game::SavedScoreAndReplay();
	VlServer_ResetState();
	VlServer_nUserId = -1;
	return true;
}

// The account's folder of saved scores, from the documents folder.
std::filesystem::path AccountFolder(const TempFolders& folders)
{
	char szFolder[k_nSavedScoreNameSize];
	SavedScoreFile_FolderName(-1, szFolder, sizeof(szFolder));
	return std::filesystem::path(folders.sDocuments) / szFolder;
}

void ProcessQueuedScore(benchmark::State& state)
{
	TempFolders folders;
	if (!RecordFullRun())
	{
		state.SkipWithError("no replay buffers");
		return;
	}
	const bool bFileRefused = state.range(0) == 1;
	if (bFileRefused)
		TempFolders::WriteFile(AccountFolder(folders).string(), "in the way");

	Game::QueuedHighScoreAndReplay entry;
	entry.nScore = 12345;
	entry.nStartTick = 0;
	Stats::LeaderboardRecord& record = g_stats.aWorld[0].aLeaderboard[0];
	for (auto _ : state)
	{
		// Each run is a new best of the day again.
		record.anBest[0] = 0;
		record.anToday[0] = 0;
		g_game.ProccessQueuedHIghScoreAndReplay(entry);
	}
	int nUsed = 0;
	for (const Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		nUsed += slot.nTime != 0;
	state.counters["slots used"] = double(nUsed);
	g_game.ReleaseHighScoreRings();
	for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		slot = Game::SavedScoreAndReplay();
	g_eCurrentWorld = -1;
}

void LoadSavedScores(benchmark::State& state)
{
	TempFolders folders;
	if (!RecordFullRun())
	{
		state.SkipWithError("no replay buffers");
		return;
	}
	ReplayCompressedHeader* pBlock = Replay::Compress(0, 0);
	for (int nLevel = 0; nLevel < Game::k_nSavedScoreSlots; ++nLevel)
	{
		pBlock->nScore = 1000 + nLevel;
		if (!g_game.SaveScoreAndReplay(nLevel, 0, -1, 1000 + nLevel, pBlock))
		{
			state.SkipWithError("a saved score could not be written");
			return;
		}
	}
	for (auto _ : state)
		g_game.LoadSavedScoreAndReplays();
	int nUsed = 0;
	for (const Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		nUsed += slot.nTime != 0;
	state.counters["slots used"] = double(nUsed);
	for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		slot = Game::SavedScoreAndReplay();
	g_eCurrentWorld = -1;
}

}   // namespace

BENCHMARK(ProcessQueuedScore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSavedScores)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
