// The leaderboard screens against the game's own server, in process: a score posted with its
// replay shows in its table, and its replay, fetched from that table, plays as it was posted.
#include "online/VlServerRequests.h"
#include "screens/online/LeaderboardFixture.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"

#include <cstring>

namespace
{

class LeaderboardServer : public LeaderboardScreens
{
protected:
	// The core is initialised before the transport is given its address, and the transport is
	// installed last, so no request can reach a server that is not ready. A failed assertion here
	// skips the test body, but TearDown still runs.
	void SetUp() override
	{
		LeaderboardScreens::SetUp();
		ASSERT_TRUE(ServerTest::InitialiseTestCore(core));
		ASSERT_TRUE(server.InitialiseStepped(&core, 1));
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&server);
	}

	void TearDown() override
	{
		// The screens go while the transport is still installed. The global pointer is then
		// cleared before the server it names is finalised, so nothing can post to a finalised
		// server.
		pManager.reset();
		VlServer_SetTransport(nullptr);
		server.Finalise();
		LeaderboardScreens::TearDown();
	}

	// Shell frames until the slot's request has ended.
	static int32_t Await(VlServerPostType eType)
	{
		// Twenty ticks at most: a request that never ends returns InProgress and fails the
		// caller's comparison instead of hanging the run.
		for (int i = 0; i < 20 && g_postStateDataArray[eType].eState == eVlServerPostState_InProgress; ++i)
			MainQueue_RunTick();
		return g_postStateDataArray[eType].eState;
	}

	// Declared before the server that is given its address, so it is destroyed after it.
	ServerCore core;
	InProcessTransport server;
};

TEST_F(LeaderboardServer, APostedScoreIsRankedAndItsReplayPlaysAsPosted)
{
	ASSERT_TRUE(VlServer_PostAddUser());
	ASSERT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	ASSERT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	const int64_t nUserId = VlServer_nUserId;

	const std::vector<uint8_t> posted = RecordedBlock(150);
	ASSERT_FALSE(posted.empty());
	// What the posted run decodes to, for the comparison at the end.
	std::vector<uint8_t> decodable = posted;
	// Decompress takes a non-const header, so it gets the copy, and `posted` keeps the bytes to
	// compare with the fetched ones.
	ASSERT_EQ(Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(decodable.data()), decodable.size()), 1u);
	const std::vector<ReplayFrame> expected(g_buffer.pFrames, g_buffer.pFrames + g_buffer.nFrames);
	// The frames were copied out first, because the same global buffer is read again for the
	// fetched replay.
	Replay::Reset();
	ASSERT_TRUE(VlServer_PostHighScoreForLevel("LEADERBOARD_5", 4321, k_nLevelId, 0, posted.data(),
		int(posted.size()), true, 0));
	ASSERT_EQ(Await(eVlServerPost_PostHighScore), eVlServerPostState_Done);

	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	for (int i = 0; i < 20 && pScreen->nRequestStatus == UiFormLeaderboard::eRequest_Waiting; ++i)
		Pump();
	ASSERT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Shown);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), Caption(1, std::wstring(VlServer_szDisplayName,
		VlServer_szDisplayName + std::strlen(VlServer_szDisplayName)), nUserId));
	EXPECT_EQ(Text(pScreen->rows[0].row.description.text), T(252) + L": 4321");
	EXPECT_EQ(CaptionOf(pScreen->ownRow), T(506) + L"1");

	Tap(pScreen->rows[0].row.button);
	for (int i = 0; i < 20 && Slot(eVlServerPost_GetLeaderboardUserData).eState == eVlServerPostState_InProgress; ++i)
		Pump();
	Steps(1);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_ReplayScore), nullptr);
	EXPECT_EQ(g_leaderboardUserData, posted);
	EXPECT_EQ(g_eGameType, eGameTypeReplay);
	// The count is asserted first because the memcmp below reads that many frames from the buffer.
	ASSERT_EQ(g_buffer.nFrames, int32_t(expected.size()));
	EXPECT_EQ(std::memcmp(g_buffer.pFrames, expected.data(), expected.size() * sizeof(ReplayFrame)), 0);
}

}   // namespace
