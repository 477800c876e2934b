/*
 * Brings the one global video overlay up over a red view, then checks its pixels, its text, its
 * touches and its heap use. The fixture tears the overlay down completely around each test,
 * because its state outlives any single one. The page-loaded call reaches the delegate through the
 * main queue, so a test has to run a tick before it can see it. Touches go through free functions
 * whose result tells whether the overlay took them.
 */
#include "ui/VideoOverlay.h"

#include "UiTestManager.h"
#include "platform/MainQueue.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "support/HeapCounter.h"

#include <gtest/gtest.h>

namespace
{

// Counts the two calls the tests look at and lets every request through.
struct CountingDelegate : VideoOverlayDelegate
{
	void webViewDidFinishLoad() override { ++nLoaded; }
	void webViewDidFailLoadWithError(int) override {}
	bool webViewShouldStartLoadWithRequest(const char*) override { return true; }
	void close() override { ++nClosed; }
	int nLoaded = 0;
	int nClosed = 0;
};

// The overlay up over a red 320 x 480 view, its video at (5, 50, 309, 199) points.
class VideoOverlayDraw : public GLTest
{
public:
	VideoOverlayDraw() : GLTest(320, 480) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		g_videoOverlay.Remove();
		// At a scale of 1.0 points and pixels are the same, so tests use one set of coordinates
		// for both.
		g_videoOverlay.SetView(320.0f, 480.0f, 1.0);
		g_videoOverlay.pDelegate = &delegate;
		g_videoOverlay.MakeBlockingView();
		g_videoOverlay.MakeWebView(5.0f, 50.0f, 309.0f, 199.0f);
		g_videoOverlay.Show();
		glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	void TearDown() override
	{
		g_videoOverlay.Remove();
		// The delegate is a member of this fixture, so the global's pointer to it is cleared
		// before the queue runs what is left.
		g_videoOverlay.pDelegate = nullptr;
		g_videoOverlay.SetView(0.0f, 0.0f, 1.0);
		MainQueue_RunTick();
		// Set only by the test that makes a font. That font is a local of the test body, so it is
		// already gone when FreeType is shut down here.
		if (bFreeType)
		{
			Font::DeinitialiseFreeType();
			Folders_Reset();
		}
		GLTest::TearDown();
	}

	// A pixel's colour by its view point, from the top; the target's alpha is nobody's concern.
	Rgba At(int x, int y) const
	{
		Rgba pixel = ReadPixel(x, 479 - y);
		pixel.a = 255;
		return pixel;
	}

	CountingDelegate delegate;
	bool bFreeType = false;
};

TEST_F(VideoOverlayDraw, DimsTheViewAndDrawsTheBorderedVideo)
{
	VideoOverlay_Draw();
	EXPECT_TRUE(PixelNear(At(2, 10), Rgba{128, 0, 0, 255}, 8)) << "the game shows through at half";
	EXPECT_TRUE(PixelNear(At(160, 150), Rgba{0, 0, 0, 255})) << "the video is black";
	EXPECT_TRUE(PixelNear(At(160, 50), Rgba{204, 204, 204, 255}, 8)) << "a light grey border";
	EXPECT_TRUE(PixelNear(At(5, 150), Rgba{204, 204, 204, 255}, 8));
	g_videoOverlay.Remove();
	// Draw does not clear the target, so the red must be laid down again to show that nothing is
	// drawn over it.
	glClear(GL_COLOR_BUFFER_BIT);
	VideoOverlay_Draw();
	EXPECT_TRUE(PixelNear(At(2, 10), Rgba{255, 0, 0, 255})) << "nothing while it is down";
}

TEST_F(VideoOverlayDraw, TheLabelGivesWayToTheVideoIdAndIdleFramesAllocateNothing)
{
	TempFolders temp;
	std::unique_ptr<UiFont> pFont = GameUiFont_Make(temp);
	bFreeType = true;
	ASSERT_TRUE(pFont);
	UiTestManager manager(pFont.get());
	g_videoOverlay.LoadPage("/nowhere/tmpYT.html", "abc123");
	// The area stays inside the border, whose light grey would count as lit. The video itself is
	// black, so only text is counted.
	auto LitInVideo = [this] {
		int nLit = 0;
		for (int y = 60; y < 240; ++y)
			for (int x = 20; x < 300; ++x)
				nLit += At(x, y).g > 128 ? 1 : 0;
		return nLit;
	};
	// Two frames, so that the second is drawn after UpdateCache has run once; only that one is
	// counted.
	for (int i = 0; i < 2; ++i)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		VideoOverlay_Draw();
		pFont->UpdateCache();
	}
	EXPECT_GT(LitInVideo(), 20) << "\"Loading Video\"";
	// Loading a page does not call the delegate from inside LoadPage; the call waits for the next
	// tick.
	EXPECT_EQ(delegate.nLoaded, 0);
	MainQueue_RunTick();
	EXPECT_EQ(delegate.nLoaded, 1);
	g_videoOverlay.RemoveLoadingLabel();
	for (int i = 0; i < 2; ++i)
	{
		glClear(GL_COLOR_BUFFER_BIT);
		VideoOverlay_Draw();
		pFont->UpdateCache();
	}
	EXPECT_GT(LitInVideo(), 10) << "the video's id";

	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	// Counting starts after the earlier frames have drawn the same text, so only what an idle
	// frame costs is measured.
	HeapCounter_StartOwn();
	for (int i = 0; i < 10; ++i)
	{
		MainQueue_RunTick();
		VideoOverlay_Draw();
		pFont->UpdateCache();
	}
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

TEST_F(VideoOverlayDraw, PressedCloseDimsItsTitleAndATapOutsideAsksToClose)
{
	// The video ends at y = 50 + 199 = 249, so this point is just below it, on the close button.
	EXPECT_TRUE(VideoOverlay_OnPress(50.0f, 260.0f));
	EXPECT_TRUE(g_videoOverlay.bClosePressed);
	EXPECT_TRUE(VideoOverlay_OnRelease(50.0f, 260.0f));
	EXPECT_EQ(delegate.nClosed, 1);
	// The overlay takes a touch on the video, so it does not reach the game, yet asks for nothing.
	EXPECT_TRUE(VideoOverlay_OnPress(160.0f, 150.0f));
	EXPECT_TRUE(VideoOverlay_OnRelease(160.0f, 150.0f));
	EXPECT_EQ(delegate.nClosed, 1) << "a tap on the video does nothing";
	EXPECT_TRUE(VideoOverlay_OnPress(300.0f, 400.0f));
	EXPECT_TRUE(VideoOverlay_OnRelease(300.0f, 400.0f));
	EXPECT_EQ(delegate.nClosed, 2);
	g_videoOverlay.Remove();
	EXPECT_FALSE(VideoOverlay_OnPress(300.0f, 400.0f)) << "down: the touch is the game's";
	EXPECT_FALSE(VideoOverlay_OnRelease(300.0f, 400.0f));
}

}
