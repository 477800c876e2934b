/*
 * Runs whole frames of g_game and checks the upkeep they do beside the physics steps: wheel wear,
 * points of the trick path, dropping play sessions that have been uploaded, and fetching signage
 * pictures. This work is steered by globals, so each fixture sets them to a state where the work
 * is due, and a test changes one condition, runs a frame and reads the result from the globals or
 * the file. Random draws, the server and the folders are replaced by controlled ones. TearDown
 * puts the globals back, since they are shared by all tests of the program.
 */
#include "game/frame/GameAfterFrame.h"

#include "board/TrickPath.h"
#include "game/BoardOnGround.h"
#include "game/LocalZone.h"
#include "game/SessionValues.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/LoadScreen.h"
#include "game/park/Signage.h"
#include "game/progress/SessionFile.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using VL::Vec3;

// Each draw returns this same value, so a frame with two refreshes draws it twice and both draws
// have the same outcome.
int s_nRandom = 0;
int FixedRandom()
{
	return s_nRandom;
}

// The game's board on flat ground, after the steps of a play frame.
class AfterFrameBoard : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		g_eGameMode = eGameModePlay;
		g_pfnAfterFrameRand = FixedRandom;
		// One refresh means one wear draw for each UpdateAfterFrame, which the table of single
		// frames counts on.
		g_gameFrameTimes.nRefreshes = 1;
		Tricks_ClearPath();
	}
	void TearDown() override
	{
		g_gameFrameTimes.nRefreshes = 1;
		// The hook is a global function pointer; left in place, it would make the draws of later
		// tests constant.
		g_pfnAfterFrameRand = std::rand;
		g_nNumWheelsOnGround = 0;
		Tricks_ClearPath();
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		g_eGameMode = eGameModeStartUp;
		Folders_Reset();
		GLTest::TearDown();
	}

	TempFolders temp;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
};

// One frame of wheel wear. The wear rises by one when enough wheels touch the ground (two do, one
// does not), the squared speed is above 15, the draw is at most 0x1FFFFFE and the wear is still
// below 255. The rows that expect no wear each miss one of these conditions.
struct WheelWearCase
{
	const char* szName;
	int nWheels;
	float fSpeed;
	int nWear;
	int nRandom;
	int nWearAfter;
};

void PrintTo(const WheelWearCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class WheelWear : public AfterFrameBoard, public ::testing::WithParamInterface<WheelWearCase>
{
};

}

TEST_P(WheelWear, WearsOneStepOnALowDraw)
{
	const WheelWearCase& c = GetParam();
	g_nNumWheelsOnGround = c.nWheels;
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, c.fSpeed));
	// The wear is a single byte, which is why the table has rows at 254 and 255: a further step
	// from 255 would wrap to 0 and make worn wheels new.
	g_pSkateboard->nWheelWear = uint8_t(c.nWear);
	s_nRandom = c.nRandom;
	g_game.UpdateAfterFrame();
	EXPECT_EQ(g_pSkateboard->nWheelWear, c.nWearAfter);
}

// The wheels wear as fast at any frame rate: a draw per 60 Hz refresh of the frame's real time, none
// in a 120 Hz frame that holds none, two in a 30 Hz frame.
TEST_F(AfterFrameBoard, WheelsWearOnceForEachRefreshOfTheFrame)
{
	g_nNumWheelsOnGround = 4;
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 10.0f));
	g_pSkateboard->nWheelWear = 7;
	s_nRandom = 0;
	// The wear carries over from one pass to the next: 7 stays 7 with no refresh, one refresh
	// makes it 8, and two make it 10.
	const int32_t pnRefreshes[] = {0, 1, 2};
	const int pnWear[] = {7, 8, 10};
	for (int i = 0; i < 3; ++i)
	{
		g_gameFrameTimes.nRefreshes = pnRefreshes[i];
		g_game.UpdateAfterFrame();
		EXPECT_EQ(g_pSkateboard->nWheelWear, pnWear[i]) << pnRefreshes[i] << " refreshes";
	}
}

// Speed 3.875 squared is 15.015625, just above 15; 3.872 squared is 14.992, just below.
INSTANTIATE_TEST_SUITE_P(Table, WheelWear, ::testing::Values(
	WheelWearCase{"the highest draw that wears", 2, 3.875f, 7, 0x1FFFFFE, 8},
	WheelWearCase{"one above it", 2, 3.875f, 7, 0x1FFFFFF, 7},
	WheelWearCase{"a draw of 0", 4, 10.0f, 0, 0, 1},
	WheelWearCase{"254 reaches the top", 2, 10.0f, 254, 0, 255},
	WheelWearCase{"255 stays", 2, 10.0f, 255, 0, 255},
	WheelWearCase{"one wheel on the ground", 1, 10.0f, 7, 0, 7},
	WheelWearCase{"too slow", 4, 3.872f, 7, 0, 7}));

TEST_F(AfterFrameBoard, TheTrickPathTakesAPointEveryTwentyUnits)
{
	g_nNumWheelsOnGround = 0;
	Tricks_AddPathPoint(Vec3(0.0f, 1.0f, 0.0f), TrickPath::eNodeLineStart);
	ASSERT_EQ(g_trickPath.nCount, 1);
	// 19.99 from the line start is just short of 20, so no point is added.
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.0f, 19.99f));
	g_game.UpdateAfterFrame();
	EXPECT_EQ(g_trickPath.nCount, 1);
	// The distance is measured across both axes: 12 squared plus 16.01 squared is 400.32, a
	// distance of about 20.008, although neither axis alone reaches 20.
	BoardOnGround_Place(*pBody, Vec3(12.0f, 1.0f, 16.01f));
	g_game.UpdateAfterFrame();
	ASSERT_EQ(g_trickPath.nCount, 2);
	EXPECT_EQ(g_trickPath.points[g_trickPath.nLast].v3Position, Vec3(12.0f, 1.0f, 16.01f));
	EXPECT_EQ(g_trickPath.points[g_trickPath.nLast].eType, TrickPath::eNodeOrdinary);
	// The board has not moved, so it is 0 from the newest point but still 20.008 from the line
	// start. A distance taken from the start would add a third point here.
	g_game.UpdateAfterFrame();
	EXPECT_EQ(g_trickPath.nCount, 2) << "measured from the newest point";
}

namespace
{

// The play-session file in a zone nine hours east of UTC (LocalZone), a logged-in player and a finished upload
// of the first day.
class PlaySessions : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = 5;
		// In spite of its name, this flag stays true while an upload is still running and is false
		// when none was started. Together with the Done state below and a logged-in player, it
		// tells the next frame that the first day has gone up and can be dropped.
		g_bFinishedSendingSessionData = true;
		g_postStateDataArray[eVlServerPost_PostSessionTimes].eState = eVlServerPostState_Done;
	}
	void TearDown() override
	{
		// The transport is a member of the fixture, so the server code has to let go of its
		// address before the fixture is destroyed.
		VlServer_SetTransport(nullptr);
		g_bFinishedSendingSessionData = false;
		VlServer_nUserId = -1;
		VlServer_ResetState();
	}

	// The uploads of a day's sessions started so far.
	int Uploads() const
	{
		// Requests are told apart by the script in their address, so other calls to the server do
		// not count.
		int nCount = 0;
		for (const FakeTransport::Started& s : transport.started)
			nCount += s.request.sUrl.find("/postSessionTimes.php") != std::string::npos ? 1 : 0;
		return nCount;
	}

	// Stores the times as 32-bit values in exactly the order given, without sorting or checking,
	// so a test can also write a file the game must reject.
	bool WriteSessions(const std::vector<uint32_t>& values) const
	{
		SaveFileBytes bytes;
		for (int32_t n : values)
			bytes.S32(n);
		return folders.WriteDocument("st.bin", bytes.Scrambled(true));
	}

	// Reads through the game's own reader, which gives an empty list for an invalid file. A test
	// that needs to know whether the file is still there has to ask Exists instead.
	static std::vector<uint32_t> Sessions() { return SessionValues_Read(); }

	bool Exists() const { return std::filesystem::exists(folders.sDocuments + "/st.bin"); }

	static constexpr int32_t k_nMidnight = LocalZone::k_nMidnight;
	static constexpr int32_t k_nDay = 86400;

	LocalZone zone;
	TempFolders folders;
	FakeTransport transport;
};

}

TEST_F(PlaySessions, AFinishedUploadDropsTheFirstLocalDay)
{
	// The day before ends at 23:59; the two sessions after midnight and the third day stay.
	const int32_t m = k_nMidnight;
	// Two values make a session, so this is two sessions before local midnight, two after it and
	// one on the third day. Nine hours east of UTC, local midnight is 15:00 UTC, and the first
	// eight values all fall on one UTC day; a split by UTC days would drop the sessions after
	// midnight too.
	ASSERT_TRUE(WriteSessions({m - 3600, m - 1800, m - 1200, m - 60, m + 60, m + 600, m + 900, m + 1000,
		m + k_nDay + 5, m + k_nDay + 50}));
	g_game.UpdateAfterFrame();
	const std::vector<uint32_t> expected = {m + 60, m + 600, m + 900, m + 1000, m + k_nDay + 5, m + k_nDay + 50};
	EXPECT_EQ(Sessions(), expected);
	EXPECT_EQ(Uploads(), 1) << "the next day goes up";
	EXPECT_TRUE(g_bFinishedSendingSessionData) << "its upload is awaited";

	g_game.UpdateAfterFrame();
	EXPECT_EQ(Sessions(), expected) << "one finished upload drops one day";
}

TEST_F(PlaySessions, TheLastDayTakesTheFileWithIt)
{
	// The last value is 23:59 of the same local day, so dropping that day leaves no session, and
	// the file is removed rather than written back empty.
	ASSERT_TRUE(WriteSessions({k_nMidnight + 60, k_nMidnight + 70, k_nMidnight + 80, k_nMidnight + k_nDay - 60}));
	g_game.UpdateAfterFrame();
	EXPECT_FALSE(Exists());
	EXPECT_EQ(Uploads(), 0) << "nothing is left to go up";
}

TEST_F(PlaySessions, AnInvalidFileIsLeftAndTheNextUploadAsked)
{
	// The second time is earlier than the first, which makes the file invalid. The finished upload
	// must not lead to such a file being rewritten or deleted.
	ASSERT_TRUE(WriteSessions({k_nMidnight + 60, k_nMidnight + 30}));
	g_game.UpdateAfterFrame();
	EXPECT_TRUE(Exists());
	EXPECT_EQ(Uploads(), 0) << "a file that reads as empty has nothing to go up";
}

// One situation in which no day may be dropped. Each row changes the player, the flag or the
// upload's state from what the fixture sets up, and the last field is the flag expected after the
// frame: a failed upload clears it, the other rows leave it as it was.
struct UpkeepCase
{
	const char* szName;
	int64_t nUserId;
	bool bUploading;
	int32_t eState;
	bool bUploadingAfter;
};

void PrintTo(const UpkeepCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class PlaySessionsKept : public PlaySessions, public ::testing::WithParamInterface<UpkeepCase>
{
};

TEST_P(PlaySessionsKept, LeavesTheFileAsItIs)
{
	const UpkeepCase& c = GetParam();
	VlServer_nUserId = c.nUserId;
	g_bFinishedSendingSessionData = c.bUploading;
	g_postStateDataArray[eVlServerPost_PostSessionTimes].eState = c.eState;
	// The last session starts and ends in the same second, exactly at the next midnight. Equal
	// times are valid, so the file reads back whole and the check does not pass or fail because of
	// a rejected file.
	const std::vector<uint32_t> values = {k_nMidnight + 60, k_nMidnight + 70, k_nMidnight + k_nDay, k_nMidnight + k_nDay};
	ASSERT_TRUE(WriteSessions(values));
	g_game.UpdateAfterFrame();
	EXPECT_EQ(Sessions(), values);
	EXPECT_EQ(Uploads(), 0);
	EXPECT_EQ(g_bFinishedSendingSessionData, c.bUploadingAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaySessionsKept, ::testing::Values(
	UpkeepCase{"the upload failed: the flag clears", 5, true, eVlServerPostState_Failed, false},
	UpkeepCase{"the upload runs", 5, true, eVlServerPostState_InProgress, true},
	UpkeepCase{"no upload started", 5, false, eVlServerPostState_Done, false},
	UpkeepCase{"no player logged in", -1, true, eVlServerPostState_Done, true}));

namespace
{

// Frames of play with the server reporting signage version 1 and no transport: every download
// the refresh starts fails at once, so slot 29 is free again for the next frame.
class SignageRefresh : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VlServer_ResetState();
		ClearDownloads();
		// No storage: every download start fails at once, as a failed connection would.
		VlServer_SetStorage(StorageCredentials());
		s_signageStarts.clear();
		g_nFirstUpdate = 0;
		g_gameFrameTimes = GameFrameTimes();
		g_eGameMode = eGameModePlay;
		g_loadScreen.fAlpha = 0.0f;
		g_game.pTouchEffect = nullptr;
		g_game.nSignageVersion = 0;
		// A refresh is due because the server's version 1 differs from the game's 0. The count
		// below is the position in the table of pictures, so it starts at the first one.
		s_nSignageServerVersion = 1;
		s_nSignageAssetUpdateCount = 0;
	}
	void TearDown() override
	{
		ClearDownloads();
		VlServer_ResetState();
		s_nSignageServerVersion = 0;
		// Setting the count back to 0 would leave a refresh ready to begin at the first picture,
		// as SetUp does on purpose.
		s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
		g_eGameMode = eGameModeStartUp;
		g_game.nTick = 0;
		g_game.nPlayTick = 0;
	}

	// One frame; a download the refresh started in it is noted by its file name. Each fails at
	// once, and the refresh's callback hears of it.
	static void Frame()
	{
		// The running request keeps its path after it has failed, so a start shows as a change of
		// path between before and after the frame. This relies on neighbouring pictures in the
		// table having different paths.
		const std::string sBefore = g_vlServerRawFileDownloadQueue.running.szRemotePath;
		g_game.Update(16);
		const RawFileDownloadRequest& running = g_vlServerRawFileDownloadQueue.running;
		const std::string sPath = running.szRemotePath;
		if (sPath.empty() || sPath == sBefore)
			return;
		EXPECT_EQ(running.pfnCallback, &UpdateSignageAssetCallback);
		// Keeps what follows the last slash; for a path without one, the search result plus one
		// wraps to 0 and the whole path is kept.
		s_signageStarts.push_back(sPath.substr(sPath.rfind('/') + 1));
	}

	// The pictures whose downloads started, by file name.
	static std::vector<std::string> s_signageStarts;

	// Replacing the running request also empties its path, which Frame needs: a path left from an
	// earlier test could hide the start of the first picture.
	static void ClearDownloads()
	{
		g_vlServerRawFileDownloadQueue.bRunning = false;
		g_vlServerRawFileDownloadQueue.running = RawFileDownloadRequest();
		while (!g_vlServerRawFileDownloadQueue.waiting.IsEmpty())
			g_vlServerRawFileDownloadQueue.waiting.RemoveLast();
	}
};

}

// Shared by all tests of the fixture because the static Frame writes to it, so SetUp has to empty
// it each time.
std::vector<std::string> SignageRefresh::s_signageStarts;

TEST_F(SignageRefresh, OnePictureAFrameThirteenInAll)
{
	// Checking the size after each frame proves one start per frame, not just the right total. A
	// failed download is not tried again: the next frame moves on to the next picture, and the
	// five frames after the thirteenth start nothing.
	for (int n = 1; n <= 13; ++n)
	{
		Frame();
		ASSERT_EQ(s_signageStarts.size(), size_t(n));
		EXPECT_EQ(g_postStateDataArray[eVlServerPost_RawFile].eState, eVlServerPostState_Failed);
	}
	for (int n = 0; n < 5; ++n)
		Frame();
	EXPECT_EQ(s_signageStarts.size(), 13u);
	EXPECT_EQ(s_signageStarts.front(), "KansasCityCourse_signage.pvr");
	EXPECT_EQ(s_signageStarts.back(), "signage_universal.jpg");
	for (int i = 0; i < k_nSignageAssets; ++i)
	{
		const std::string sPath = pAssets[i].szRemotePath;
		EXPECT_EQ(sPath.rfind("zembra-raw-files/signage/", 0), 0u) << sPath;
		EXPECT_EQ(sPath.substr(sPath.rfind('/') + 1), s_signageStarts[size_t(i)]) << "asked for in the table's order";
	}
}

TEST_F(SignageRefresh, TheParksOwnPicturesComeFirst)
{
	// The first six rows each name a park; from index 6 on the value is -1, for pictures that
	// belong to no single park.
	const int anParks[6] = {6, 8, 7, 9, 10, 13};
	for (int i = 0; i < k_nSignageAssets; ++i)
		EXPECT_EQ(pAssets[i].nPark, i < 6 ? anParks[i] : -1) << i;
}

TEST_F(SignageRefresh, NothingOutsidePlayAndMenusNorWhileTheSlotIsBusy)
{
	g_eGameMode = eGameModeIntro;
	Frame();
	EXPECT_TRUE(s_signageStarts.empty()) << "the intro without a path runs play frames";

	g_eGameMode = eGameModePlay;
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_InProgress;
	Frame();
	EXPECT_TRUE(s_signageStarts.empty());
	EXPECT_EQ(s_nSignageAssetUpdateCount, 0) << "the count waits for the slot";

	// The slot is freed again, and the count is still 0, so the equal versions set below are the
	// only thing left that can hold the refresh back.
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_Idle;
	g_game.nSignageVersion = 1;
	Frame();
	EXPECT_TRUE(s_signageStarts.empty()) << "the park's signage is up to date";
}
