/*
 * Checks which files of a named board are queued for download. A test puts board files into a
 * private documents folder, removes some, asks the game for the board and reads the waiting queue.
 * The server's raw file slot is marked busy, so the requests stay in the queue and nothing is
 * fetched. The queue and the server state are global, so they are cleared before and after each
 * test.
 */
#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "screens/UiFormPurchaseDecks.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* k_szBoard = "cruiser";

// Differs from the deck picker's callback, so a request that stored the caller's callback would be
// noticed.
void Unused(const char*, bool, void*)
{
}

// Private folders, and the download slot busy so that every download waits in the queue where a
// case can read it.
class GameBoardDownload : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VlServer_ResetState();
		ClearDownloads();
		g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_InProgress;
	}

	void TearDown() override
	{
		ClearDownloads();
		VlServer_ResetState();
	}

	static void ClearDownloads()
	{
		RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		queue.bRunning = false;
		queue.running = RawFileDownloadRequest();
		queue.waiting.Clear();
		queue.attached.Clear();
		queue.refused.Clear();
	}

	static std::string FileName(int i)
	{
		char szName[Skateboard::k_nFileNameSize];
		Skateboard::NamedBoardFile(k_szBoard, i, szName);
		return szName;
	}

	// The contents are plain text and no real board data; a download is decided by whether a file
	// is there, not by what it holds.
	void WriteAllFiles() const
	{
		for (int i = 0; i < Skateboard::k_nNamedBoardFiles; ++i)
			ASSERT_TRUE(temp.WriteDocument(FileName(i), "board file " + std::to_string(i)));
	}

	// The waiting paths, oldest first; every one must report to the deck picker's count.
	static std::vector<std::string> Waiting()
	{
		std::vector<std::string> paths;
		const VL::Array<RawFileDownloadRequest>& waiting = g_vlServerRawFileDownloadQueue.waiting;
		for (int32_t n = 0; n < waiting.GetCount(); ++n)
		{
			EXPECT_EQ(waiting[n].pfnCallback, UiFormPurchaseDecks::BoardFileDownloadedCallback);
			EXPECT_EQ(waiting[n].pUser, nullptr);
			EXPECT_EQ(waiting[n].szLocalName[0], '\0');
			paths.push_back(waiting[n].szRemotePath);
		}
		return paths;
	}

	TempFolders temp;
	// Its address is passed as the user value, while the queued requests must hold null.
	int nUser = 0;
};

TEST_F(GameBoardDownload, AWholeBoardQueuesNothing)
{
	WriteAllFiles();
	EXPECT_EQ(g_game.DownloadBoard(k_szBoard, Unused, &nUser), 0);
	EXPECT_TRUE(Waiting().empty());
}

TEST_F(GameBoardDownload, OnlyTheMissingFilesAreQueuedInTheBoardsOrder)
{
	WriteAllFiles();
	const std::string sTrucks = FileName(1);
	const std::string sGripDiffuse = FileName(8);
	ASSERT_EQ(sGripDiffuse, "cruiser_GripOutDiffuse.pvr");
	// The files are removed in the reverse of their board order, 8 before 1, so the order expected
	// below can only come from the board's own list.
	std::filesystem::remove(temp.sDocuments + "/" + sGripDiffuse);
	std::filesystem::remove(temp.sDocuments + "/" + sTrucks);
	// The callback and user value given are not the ones the downloads report to.
	EXPECT_EQ(g_game.DownloadBoard(k_szBoard, Unused, &nUser), 2);
	EXPECT_EQ(Waiting(), (std::vector<std::string>{"zembra-brand-decks/boards/cruiser_trucks.bin",
							 "zembra-brand-decks/boards/cruiser_GripOutDiffuse.pvr"}));
}

TEST_F(GameBoardDownload, ABoardThatFailedToLoadFetchesItsDeckAndTrucksAgain)
{
	WriteAllFiles();
	// Deleting a board removes only files 0 and 1, the deck and the trucks; the loop confirms that
	// the rest stay, so just two downloads are needed.
	g_game.DeleteBoard(k_szBoard);
	for (int i = 2; i < Skateboard::k_nNamedBoardFiles; ++i)
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + FileName(i))) << FileName(i);
	EXPECT_EQ(g_game.DownloadBoard(k_szBoard, nullptr, nullptr), 2);
	EXPECT_EQ(Waiting(), (std::vector<std::string>{"zembra-brand-decks/boards/cruiser_deck.bin",
							 "zembra-brand-decks/boards/cruiser_trucks.bin"}));
}

class GameBoardDownloadName : public GameBoardDownload, public ::testing::WithParamInterface<const char*>
{
};

// An unusable name is turned away before the queue: it appears neither among the waiting nor among
// the refused requests. The cases cover path parts, a space, 21 characters, a single character, an
// empty name and null.
TEST_P(GameBoardDownloadName, ANameThatIsNoBoardsQueuesNothing)
{
	EXPECT_EQ(g_game.DownloadBoard(GetParam(), nullptr, nullptr), 0);
	EXPECT_TRUE(Waiting().empty());
	EXPECT_TRUE(g_vlServerRawFileDownloadQueue.refused.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Names, GameBoardDownloadName,
	::testing::Values("../x", "a b", "abcdefghijklmnopqrstu", "x", "", "board/../../stats", nullptr));

}
