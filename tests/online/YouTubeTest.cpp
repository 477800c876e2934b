/*
 * Drives the video overlay from launch to close and checks what the game, the server and the page
 * on disk see of it. A launch checks the id, reports the view to the server, writes an HTML page
 * into the caches folder and shows the overlay; the page's load report then waits in the main
 * queue until a tick runs it. Launch rectangles are given in pixels, while frames and taps are in
 * points. The overlay and the flag that holds touches back are globals shared by the tests, so the
 * fixture sets the view before each test and puts both back afterwards.
 */
#include "online/YouTube.h"

#include "VlServerFixture.h"
#include "game/frame/GameBase.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// The overlay on a view of 320 x 480 points at two pixels a point, with the server client on its
// scripted transport and private folders.
class VideoPlayer : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		LogIn();
		g_videoOverlay.SetView(320.0f, 480.0f, 2.0);
	}
	void TearDown() override
	{
		// Closing comes before the tick: a load report the test left queued then finds its page
		// closed and is dropped, instead of reaching the overlay of the next test.
		YouTube_CloseView();
		MainQueue_RunTick();
		g_videoOverlay.SetView(0.0f, 0.0f, 1.0);
		g_bPreventGameTouches = 0;
		VlServerFixture::TearDown();
	}

	// Counts the view reports started so far, finished or not, by the script's name in the URL.
	size_t ViewedPosts() const
	{
		size_t n = 0;
		for (const FakeTransport::Started& started : transport.started)
			n += started.request.sUrl.find("/videoViewed.php") != std::string::npos;
		return n;
	}

	TempFolders folders;
};

TEST_F(VideoPlayer, ALaunchPlacesTheVideoInPointsAndCloseBelowIt)
{
	// Pixels are halved, and the size then loses one more point: x 10 / 2 = 5, y 100 / 2 = 50,
	// width 620 / 2 - 1 = 309, height 400 / 2 - 1 = 199.
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123_-XY");
	ASSERT_TRUE(YouTube_IsViewActive());
	EXPECT_EQ(g_videoOverlay.fFrameX, 5.0f);
	EXPECT_EQ(g_videoOverlay.fFrameY, 50.0f);
	EXPECT_EQ(g_videoOverlay.fFrameWidth, 309.0f);
	EXPECT_EQ(g_videoOverlay.fFrameHeight, 199.0f);
	// Close starts at the frame's bottom left corner, y 50 + 199 = 249, and is 100 by 40 points.
	// Its left and top edges belong to it; its right edge at x 105 and its bottom edge at y 289 do
	// not.
	EXPECT_TRUE(g_videoOverlay.IsCloseAt(5.0f, 249.0f));
	EXPECT_TRUE(g_videoOverlay.IsCloseAt(104.9f, 288.9f));
	EXPECT_FALSE(g_videoOverlay.IsCloseAt(105.0f, 260.0f));
	EXPECT_FALSE(g_videoOverlay.IsCloseAt(50.0f, 289.0f));
}

TEST_F(VideoPlayer, ALaunchReportsTheViewWritesThePageAndKeepsTouchesFromTheGame)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	EXPECT_EQ(ViewedPosts(), 1u);
	EXPECT_NE(LastBody().find("videoId=abc123"), std::string::npos);
	EXPECT_EQ(g_bPreventGameTouches, 1);
	const std::string sPage = TempFolders::ReadFile(YouTube_PagePath());
	EXPECT_EQ(YouTube_PagePath(), folders.sCaches + "/" + Folders_GetBundleIdentifier() + "/tmpYT.html");
	EXPECT_NE(sPage.find("videoId: 'abc123'"), std::string::npos);
	// The player in the page must have the size of the overlay's frame, in whole points.
	EXPECT_NE(sPage.find("width: '309', height: '199'"), std::string::npos);
	EXPECT_NE(sPage.find("'callback:closing'"), std::string::npos);

	// The label stays until the page reports it has loaded, at the next tick.
	EXPECT_TRUE(g_videoOverlay.bLoadingLabel);
	MainQueue_RunTick();
	EXPECT_FALSE(g_videoOverlay.bLoadingLabel);
	EXPECT_TRUE(g_videoOverlay.bPageLoaded);
	EXPECT_STREQ(g_videoOverlay.szVideoId, "abc123");
}

struct TapCase
{
	float x;
	float y;
	bool bCloses;
};

class VideoPlayerTaps : public VideoPlayer, public ::testing::WithParamInterface<TapCase> {};

TEST_P(VideoPlayerTaps, CloseAndOutsideCloseInsideDoesNothing)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	// While the overlay is up both calls return true wherever the touch lands, even when the
	// release closes it.
	EXPECT_TRUE(VideoOverlay_OnPress(GetParam().x, GetParam().y));
	EXPECT_TRUE(VideoOverlay_OnRelease(GetParam().x, GetParam().y));
	EXPECT_EQ(YouTube_IsViewActive(), !GetParam().bCloses);
	EXPECT_EQ(g_bPreventGameTouches, GetParam().bCloses ? 0 : 1);
	EXPECT_EQ(g_videoOverlay.bShown, !GetParam().bCloses);
	if (GetParam().bCloses)
	{
		EXPECT_FALSE(VideoOverlay_OnPress(GetParam().x, GetParam().y)) << "touches go to the game again";
	}
}

// The frame covers x 5 to 314 and y 50 to 249. The taps are on Close, below the frame but right of
// Close, above and left of the frame, and inside the video.
INSTANTIATE_TEST_SUITE_P(Places, VideoPlayerTaps,
	::testing::Values(TapCase{50.0f, 260.0f, true}, TapCase{300.0f, 400.0f, true}, TapCase{2.0f, 10.0f, true},
		TapCase{150.0f, 150.0f, false}));

TEST_F(VideoPlayer, APressThatLeavesCloseDoesNotClose)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	VideoOverlay_OnPress(50.0f, 260.0f);
	EXPECT_TRUE(g_videoOverlay.bClosePressed);
	// The release point decides: this one is inside the video, so nothing closes, yet the pressed
	// state must still be cleared.
	VideoOverlay_OnRelease(150.0f, 150.0f);
	EXPECT_TRUE(YouTube_IsViewActive());
	EXPECT_FALSE(g_videoOverlay.bClosePressed);
}

TEST_F(VideoPlayer, ASecondLaunchRewritesThePageButKeepsTheFirstFrame)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "first");
	MainQueue_RunTick();
	ASSERT_FALSE(g_videoOverlay.bLoadingLabel);
	// The new size reaches only the page, as 300 / 2 - 1 = 149 and 200 / 2 - 1 = 99. The overlay's
	// y stays 50, not 20 / 2 = 10.
	YouTube_LaunchVideo(10, 20, 300, 200, "second");
	EXPECT_EQ(ViewedPosts(), 1u) << "the first report still holds its request slot, so the second is dropped";
	const std::string sPage = TempFolders::ReadFile(YouTube_PagePath());
	EXPECT_NE(sPage.find("videoId: 'second'"), std::string::npos);
	EXPECT_NE(sPage.find("width: '149', height: '99'"), std::string::npos);
	EXPECT_EQ(g_videoOverlay.fFrameY, 50.0f);
	EXPECT_EQ(g_videoOverlay.fFrameWidth, 309.0f);
	EXPECT_FALSE(g_videoOverlay.bLoadingLabel) << "a removed label does not come back";
	MainQueue_RunTick();
	EXPECT_STREQ(g_videoOverlay.szVideoId, "second");
}

TEST_F(VideoPlayer, AnUnwritablePageClosesAtOnceAfterTheReport)
{
	// The application's folder in the caches is a file: nothing can be made inside it.
	ASSERT_TRUE(TempFolders::WriteFile(folders.sCaches + "/" + Folders_GetBundleIdentifier(), "x"));
	// The report goes out before the page is written, so it counts even though the launch fails.
	// Touches must be released as well, or the game would get none with no overlay to close.
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	EXPECT_EQ(ViewedPosts(), 1u);
	EXPECT_FALSE(YouTube_IsViewActive());
	EXPECT_FALSE(g_videoOverlay.bShown);
	EXPECT_FALSE(g_videoOverlay.bBlockingView);
	EXPECT_EQ(g_bPreventGameTouches, 0);
}

TEST_F(VideoPlayer, ThePagesCallbackAddressClosesOthersAreAllowed)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	// The result says whether the address may load. The page's own closing address is refused, and
	// closing the view is its side effect.
	EXPECT_TRUE(g_videoOverlay.Navigate("https://video.invalid/embed/abc123"));
	EXPECT_TRUE(YouTube_IsViewActive());
	EXPECT_FALSE(g_videoOverlay.Navigate("callback:closing"));
	EXPECT_FALSE(YouTube_IsViewActive());
	EXPECT_EQ(g_bPreventGameTouches, 0);
	YouTube_CloseView();   // nothing when not up
	EXPECT_FALSE(YouTube_IsViewActive());
}

TEST_F(VideoPlayer, AForeignIdIsRefusedBeforeAnything)
{
	// The id is put between single quotes in the page's script, where a quote would end the string
	// early. The long id here has 40 characters; the limit is 32, checked from both sides below.
	for (const char* szId : {"a'b", "x y", "0123456789012345678901234567890123456789", "", "<script>", "id\n"})
	{
		YouTube_LaunchVideo(10, 100, 620, 400, szId);
		EXPECT_FALSE(YouTube_IsViewActive()) << szId;
	}
	YouTube_LaunchVideo(10, 100, 620, 400, nullptr);
	EXPECT_EQ(ViewedPosts(), 0u);
	EXPECT_FALSE(Folders_Exists(YouTube_PagePath().c_str()));
	EXPECT_FALSE(g_videoOverlay.bShown);
	EXPECT_EQ(g_bPreventGameTouches, 0);
	EXPECT_TRUE(YouTube_IsVideoIdValid(std::string(32, 'a').c_str()));
	EXPECT_FALSE(YouTube_IsVideoIdValid(std::string(33, 'a').c_str()));
}

TEST_F(VideoPlayer, ALoadReportForAClosedPageIsDropped)
{
	YouTube_LaunchVideo(10, 100, 620, 400, "abc123");
	// No tick has run since the launch, so the load report is still queued when the view closes.
	YouTube_CloseView();
	MainQueue_RunTick();
	EXPECT_FALSE(g_videoOverlay.bPageLoaded);
}

}
