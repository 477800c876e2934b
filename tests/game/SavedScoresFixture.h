/*
 * Gives each test one scored run as the current recording, then lets it compress that recording
 * into blocks, save them through g_game and read the resulting files back. The state lives in
 * globals (g_game, the recording, the VlServer variables and the current world), so SetUp and
 * TearDown both reset what the tests touch. Block and Save work on the recording made in SetUp, so
 * a test that resets the replay can no longer use them.
 */
#pragma once

// Saved scores of park 0 on a recorded straight ride, shared by the tests of the saved and the
// delayed scores.

#include "game/frame/Game.h"

#include "game/frame/OptionsFile.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/VlServer.h"
#include "support/FakeTransport.h"
#include "support/ReplayScenes.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Being in an unnamed namespace, each source file that includes this header gets its own copy. A
// test moves time by assigning it, and SetUp puts the start value back.
int32_t s_nNow = 1700000000;

int32_t FakeNow()
{
	return s_nNow;
}

using Bytes = std::vector<uint8_t>;

inline int32_t ScoreOf(const uint8_t* pBlock)
{
	int32_t nScore = 0;
	// Copied bytewise because a block read from a file or vector carries no alignment promise for
	// an int32_t.
	std::memcpy(&nScore, pBlock + offsetof(ReplayCompressedHeader, nScore), sizeof(nScore));
	return nScore;
}

// Saved scores of park 0 on a recorded straight ride of 300 steps, with the crash option on,
// glitches off, no account and no server.
class SavedScores : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ReplayScene scene;
		scene.ePath = ReplayScenePath::Straight;
		scene.nFrames = 300;
		ASSERT_TRUE(ReplayScenes_PlayScoredRun(scene));
		g_game.ReleaseHighScoreRings();
		g_game.nDelayedHighScoreCapacity = Game::k_nDelayedHighScoreCapacity;
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		g_game.bSavedScoresAllLoaded = 1;
		Game::s_pfnProcessQueuedHighScore = nullptr;
		VlServer_ResetState();
		// The .invalid domain is reserved and never resolves, so a request can't reach a real
		// host.
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_nUserId = -1;
		s_nNow = 1700000000;
		SavedScoreFile_SetClock(FakeNow);
	}

	void TearDown() override
	{
		g_game.ReleaseHighScoreRings();
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		SavedScoreFile_SetClock(nullptr);
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		g_eCurrentWorld = -1;
	}

	static void LogIn()
	{
		// Sets the logged-in state directly, with no request; files of this account need nUser 5
		// in FileName.
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	}

	// The recording compressed, its header carrying nScore.
	static Bytes Block(int32_t nScore, int nFrames = 0)
	{
		ReplayCompressedHeader* pHeader = Replay::Compress(nFrames, 0);
		// EXPECT, since ASSERT can't be used in a function that returns a value; hence the return
		// by hand below.
		EXPECT_NE(pHeader, nullptr);
		if (pHeader == nullptr)
			return Bytes();
		pHeader->nScore = nScore;
		const uint8_t* p = reinterpret_cast<const uint8_t*>(pHeader);
		return Bytes(p, p + Replay_GetStoredLength(pHeader));
	}

	static std::string FileName(int nWorld, int nLevel, int nVariant, int64_t nUser = -1)
	{
		char sz[k_nSavedScoreNameSize];
		EXPECT_TRUE(SavedScoreFile_RelativeName(nUser, nWorld, nLevel, nVariant, sz, sizeof(sz)));
		return sz;
	}

	std::string Path(const std::string& sName) const { return folders.sDocuments + "/" + sName; }
	bool Exists(const std::string& sName) const { return std::filesystem::exists(Path(sName)); }

	// The file's content; the replay is dropped.
	static SavedScoreFileContent Read(const std::string& sName)
	{
		SavedScoreFileContent content;
		EXPECT_EQ(SavedScoreFile_Read(sName.c_str(), true, content), eSavedScoreRead_Ok) << sName;
		if (content.pReplay != nullptr)
		{
			// From here nReplayLength holds the frame count, 300 for the whole ride, and no longer
			// the block's length. It must be read before the block is deleted.
			content.nReplayLength = ReplayFrames(content.pReplay);
			delete[] content.pReplay;
			content.pReplay = nullptr;
		}
		return content;
	}

	static int32_t ReplayFrames(const uint8_t* pBlock)
	{
		int32_t nFrames = 0;
		std::memcpy(&nFrames, pBlock + offsetof(ReplayCompressedHeader, nFrameCount), sizeof(nFrames));
		return nFrames;
	}

	static int UsedSlots()
	{
		int n = 0;
		for (const Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			n += slot.nTime != 0;
		return n;
	}

	// Saves a score for park nWorld, level 0, variant 0 as play would.
	static bool Save(int nWorld, int32_t nScore)
	{
		// The world isn't an argument of SaveScoreAndReplay, so it is set first; it stays set
		// until TearDown.
		g_eCurrentWorld = nWorld;
		const Bytes block = Block(nScore);
		return g_game.SaveScoreAndReplay(0, 0, -1, nScore, block.data());
	}

	TempFolders folders;
};

}   // namespace
