/*
 * Checks how panels clamp their scrolling, how scroll bars place and size their parts, and what
 * both of them draw. The first tests need no GL: they call the scroll functions and listener stubs
 * directly and look at the numbers. The drawing tests add a font and a manager, and turn the
 * renderer's queued vertices back into quads. The largest offset is the contents' extent minus the
 * panel's size, so it is negative when the contents are smaller, and then the minimum wins.
 * Listeners and hooks are plain function pointers, so results reach the tests through cast
 * pointers or statics.
 */
#include "UiTestManager.h"

#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiControlLabel.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Takes the place of the listening control. Its address is passed as a UiControl pointer and is
// only cast back in Listen().
struct Heard
{
	int nCalls = 0;
	UiPoint offset;
};

void Listen(UiControl* pListener, UiControl*, const UiPoint& offset)
{
	Heard* pHeard = reinterpret_cast<Heard*>(pListener);
	++pHeard->nCalls;
	pHeard->offset = offset;
}

struct ScrollCase
{
	const char* szName;
	// The panel is 300 high, so an extent of 900 gives a maximum offset of 600 and one of 100
	// gives -200.
	int nExtentMaxY;   // extents (0, 0, 0, this) on a 640 x 300 panel
	float fStartY;
	float fDx, fDy;
	int nExpectedY;
	bool bClampedX, bClampedY;
};

class UiPanelScroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(UiPanelScroll, MovesByWholeUnitsWithinTheExtents)
{
	const ScrollCase& c = GetParam();
	UiControlPanel panel(0, 0, 640, 300);
	panel.SetScrollExtents(0, 0, 0, c.nExtentMaxY);
	// Set directly and not by scrolling, so that the listener's count covers only the call under
	// test.
	panel.fScrollY = c.fStartY;
	Heard heard;
	panel.pfnScrollListener = Listen;
	panel.pScrollListener = reinterpret_cast<UiControl*>(&heard);
	// Both flags start as the opposite of what is expected, so Scroll() has to write each of them
	// to pass.
	bool bClampedX = !c.bClampedX, bClampedY = !c.bClampedY;
	panel.Scroll(c.fDx, c.fDy, &bClampedX, &bClampedY);
	EXPECT_EQ(panel.fScrollX, 0.0f);
	EXPECT_EQ(panel.fScrollY, float(c.nExpectedY));
	EXPECT_EQ(bClampedX, c.bClampedX);
	EXPECT_EQ(bClampedY, c.bClampedY);
	// The listener is told once per call, even if the offset did not change.
	EXPECT_EQ(heard.nCalls, 1);
	EXPECT_EQ(heard.offset.y, c.nExpectedY);
}

// Only whole units of a request count: -0.9 moves nothing, and 30.7 moves 50 to 80. A request on
// an axis that has no range is reported as clamped, but a request of zero is not.
INSTANTIATE_TEST_SUITE_P(UiPanel, UiPanelScroll, ::testing::Values(
	// Maximum offset x is 0 - 640: any horizontal request is clamped back to the minimum 0.
	ScrollCase{"LessThanAUnitMovesNothing", 900, 50.0f, 0.0f, -0.9f, 50, false, false},
	ScrollCase{"WithinRange", 900, 50.0f, 0.0f, 30.7f, 80, false, false},
	ScrollCase{"BeyondTheMaximum", 900, 550.0f, 0.0f, 80.0f, 600, false, true},
	ScrollCase{"BelowTheMinimum", 900, 10.0f, 0.0f, -20.0f, 0, false, true},
	ScrollCase{"HorizontalIsAlwaysClamped", 900, 0.0f, 5.0f, 0.0f, 0, true, false},
	// A fling far beyond the integers still stops at the limit it runs into.
	ScrollCase{"WildFlingDownStopsAtTheMaximum", 900, 550.0f, 0.0f, 3.0e9f, 600, false, true},
	ScrollCase{"WildFlingUpStopsAtTheMinimum", 900, 550.0f, 0.0f, -3.0e9f, 0, false, true},
	// Contents smaller than the panel: maximum offset (-640, -200), the minimum wins.
	ScrollCase{"SmallContentsStayAtTheOrigin", 100, 0.0f, 10.0f, 10.0f, 0, true, true},
	ScrollCase{"SmallContentsNoRequestNoClamp", 100, 0.0f, 0.0f, 0.0f, 0, false, false}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(UiPanel, ExtentsGiveTheMaximumOffsetAndTellTheListener)
{
	UiControlPanel panel(0, 0, 640, 300);
	panel.fScrollY = 50.0f;
	// Static because the lambda can't capture.
	static UiPoint s_minimum, s_maximum;
	panel.pfnScrollExtentsListener = [](UiControl*, UiControl*, const UiPoint& minimum, const UiPoint& maximum) {
		s_minimum = minimum;
		s_maximum = maximum;
	};
	panel.SetScrollExtents(0, 0, 0, 100);
	// The offsets are 0 - 640 = -640 and 100 - 300 = -200. The listener gets these values and not
	// the raw extents.
	EXPECT_EQ(panel.scrollMaximumOffset.x, -640);
	EXPECT_EQ(panel.scrollMaximumOffset.y, -200);
	EXPECT_EQ(s_maximum.y, -200);
	EXPECT_EQ(s_minimum.x, 0);
	EXPECT_EQ(panel.fScrollY, 50.0f);   // not clamped until the next scroll
}

TEST(UiScrollBar, ThumbLengthFollowsTheScrollRange)
{
	// Thumb 32 high at track start (600, 10), end (600, 278): track bottom 310, length 300.
	UiControlScrollBar bar(UiPoint(0, 0), PackedImageCoords{224, 0, 240, 32}, UiPoint(600, 10), UiPoint(600, 278));
	bar.thumb.bStretch = true;
	EXPECT_EQ(bar.thumb.nX, 600);
	EXPECT_EQ(bar.nWidth, 0);
	UiControlScrollBar::OnScrollExtentsSetStub(&bar, nullptr, UiPoint(0, 0), UiPoint(-640, 600));
	// The thumb shows the visible share of the track: 300 x 300 / (300 + 600) = 100. The end of
	// its travel moves up to match, 310 - 100 = 210.
	EXPECT_EQ(bar.thumb.nHeight, 100);
	EXPECT_EQ(bar.thumb.nWidth, 16);
	EXPECT_EQ(bar.trackEnd.y, 210);

	// Halfway through the range the thumb is halfway along its travel.
	UiControlScrollBar::OnScrollOffsetChangedStub(&bar, nullptr, UiPoint(0, 300));
	// The travel is 210 - 10 = 200, so offset 300 of 600 puts the thumb 100 below its start, at
	// 110.
	EXPECT_EQ(bar.thumb.nY, 10 + 300 * 200 / 600);

	UiControlScrollBar::OnScrollExtentsSetStub(&bar, nullptr, UiPoint(0, 0), UiPoint(-640, 0));
	// With a range of 0 the thumb fills the whole track and its travel shrinks to nothing. An
	// offset sent now must not be divided by that range.
	EXPECT_EQ(bar.thumb.nHeight, 300);
	EXPECT_EQ(bar.trackEnd.y, 10);
	const int nY = bar.thumb.nY;
	UiControlScrollBar::OnScrollOffsetChangedStub(&bar, nullptr, UiPoint(0, 50));
	EXPECT_EQ(bar.thumb.nY, nY);   // no range: the thumb stays
}

TEST(UiScrollBar, CapsSitAtTheEndsOfTheTrack)
{
	UiControlScrollBar bar(UiPoint(0, 0), PackedImageCoords{224, 0, 240, 32}, UiPoint(600, 20), UiPoint(600, 268));
	bar.topCap.SetTexture(PackedImageCoords{240, 0, 256, 12});
	bar.topCap.SetSizeFromTexture();
	bar.bottomCap.SetTexture(PackedImageCoords{240, 12, 256, 24});
	bar.bottomCap.SetSizeFromTexture();
	bar.topCapOffset = UiPoint(1, 2);
	// The caps get their places in this callback, so their textures, sizes and offset must be set
	// before it.
	UiControlScrollBar::OnScrollExtentsSetStub(&bar, nullptr, UiPoint(0, 0), UiPoint(0, 600));
	EXPECT_EQ(bar.topCap.nX, 601);
	// The top cap is 12 high and ends where the track begins, moved by its own offset: 2 + 20 - 12
	// = 10. The bottom cap starts below a 32-high thumb at the track's end, 268 + 32 = 300.
	EXPECT_EQ(bar.topCap.nY, 2 + 20 - 12);
	EXPECT_EQ(bar.bottomCap.nY, 268 + 32);
}

}

// Drawing panels and bars, reading the renderer's batch back.
class UiPanelDrawTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(Font::InitialiseFreeType());
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		pManager = std::make_unique<UiTestManager>(pFont.get());
		atlas.nWidth = 256;   // only its size matters for the coordinates read back
		atlas.nHeight = 512;
		UiRenderer::GetInstance().pCurrentTexture = &atlas;
		MatrixStack_Reset();
	}
	void TearDown() override
	{
		UiRenderer::GetInstance().pCurrentTexture = nullptr;
		// The tests leave their quads undrawn, and the renderer is shared, so the next test would
		// otherwise find them in its batch.
		UiRenderer::GetInstance().nQueuedVertices = 0;
		pManager.reset();
		pFont.reset();
		GLTest::TearDown();
	}

	struct Quad
	{
		float fTop, fBottom, fV0, fV1;
		uint8_t nAlpha;
	};
	// Each quad takes four vertices, the first being its top left and the second its bottom left
	// corner. In a vertex, float 1 is y and float 3 is v, which times the atlas height of 512
	// gives texture rows again.
	static std::vector<Quad> Quads()
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		std::vector<Quad> quads;
		for (uint32_t n = 0; n < renderer.nQueuedVertices; n += 4)
		{
			float pfTopLeft[6], pfBottomLeft[6];
			memcpy(pfTopLeft, renderer.quadBuffer.pVertexData + n * UiRenderer::k_nStride, sizeof pfTopLeft);
			memcpy(pfBottomLeft, renderer.quadBuffer.pVertexData + (n + 1) * UiRenderer::k_nStride, sizeof pfBottomLeft);
			// Six floats fill the first 24 bytes and the colour follows, so its fourth byte,
			// alpha, is byte 27.
			const uint8_t nAlpha = renderer.quadBuffer.pVertexData[n * UiRenderer::k_nStride + 27];
			quads.push_back({pfTopLeft[1], pfBottomLeft[1], pfTopLeft[3] * 512.0f, pfBottomLeft[3] * 512.0f, nAlpha});
		}
		return quads;
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiTestManager> pManager;
	Texture atlas;
};

TEST_F(UiPanelDrawTest, StretchedThumbIsTopMiddleAndBottom)
{
	UiControlScrollBar bar(UiPoint(0, 0), PackedImageCoords{224, 0, 240, 32}, UiPoint(600, 10), UiPoint(600, 278));
	bar.thumb.bStretch = true;
	bar.thumb.nHeight = 100;
	bar.thumb.Render();
	std::vector<Quad> quads = Quads();
	ASSERT_EQ(quads.size(), 3u);
	// The 32 rows of the picture are split at 16: the top and bottom halves keep their size, and
	// the middle takes the rest, 100 - 16 - 16 = 68.
	EXPECT_EQ(quads[0].fTop, 10.0f);
	EXPECT_EQ(quads[0].fBottom, 26.0f);
	EXPECT_EQ(quads[1].fBottom - quads[1].fTop, 68.0f);
	EXPECT_EQ(quads[1].fV0, 16.0f);   // the middle row, stretched
	EXPECT_EQ(quads[1].fV1, 16.0f);
	EXPECT_EQ(quads[2].fTop, 94.0f);
	EXPECT_EQ(quads[2].fBottom, 110.0f);
	EXPECT_EQ(quads[2].fV1, 32.0f);
	UiRenderer::GetInstance().nQueuedVertices = 0;

	// Less than the 32 rows of the two halves together, so the thumb is drawn as one quad with the
	// whole picture squeezed into it.
	bar.thumb.nHeight = 20;
	bar.thumb.Render();
	quads = Quads();
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_EQ(quads[0].fBottom - quads[0].fTop, 20.0f);
	EXPECT_EQ(quads[0].fV0, 0.0f);
	EXPECT_EQ(quads[0].fV1, 32.0f);
}

TEST_F(UiPanelDrawTest, HalfAlphaBarDrawsCapsAtHalfAndTheThumbAtAQuarter)
{
	UiControl screen;
	screen.SetSize(640, 960);
	UiControlScrollBar bar(UiPoint(0, 0), PackedImageCoords{224, 0, 240, 32}, UiPoint(600, 20), UiPoint(600, 268));
	bar.topCap.SetTexture(PackedImageCoords{240, 0, 256, 12});
	bar.topCap.SetSizeFromTexture();
	// Only the top cap is added as a child, so thumb and cap give two quads.
	bar.AddControl(bar.topCap);
	UiControlScrollBar::OnScrollExtentsSetStub(&bar, nullptr, UiPoint(0, 0), UiPoint(0, 600));
	screen.AddControl(bar);
	bar.SetAlpha(0.5f);
	// The bar is 0 x 0: draw its pictures directly, as its parent's loop would only skip the bar.
	bar.UiControl::Render();
	std::vector<Quad> quads = Quads();
	ASSERT_EQ(quads.size(), 2u);
	// The thumb has half of the bar's alpha: 0.5 x 0.5 x 255 = 63.75, cut to 63. The cap's 127.5
	// becomes 127.
	EXPECT_EQ(quads[0].nAlpha, 63);    // thumb: 0.25 x 255
	EXPECT_EQ(quads[1].nAlpha, 127);   // cap: 0.5 x 255
}

TEST_F(UiPanelDrawTest, PanelClipsItsChildrenAndFadesItsTexts)
{
	UiControl screen;
	screen.SetSize(640, 960);
	UiControlPanel panel(0, 100, 640, 300);
	panel.bVerticalFade = true;
	// In the panel's 300 units, the first image covers 10 to 74 and the second 280 to 344, across
	// the lower edge. The third starts exactly at 300, so it only touches the edge and must be
	// skipped.
	UiControlImage inside(UiPoint(10, 10), PackedImageCoords{0, 128, 64, 192});
	UiControlImage stickingOut(UiPoint(10, 280), PackedImageCoords{64, 128, 128, 192});
	UiControlImage outside(UiPoint(10, 300), PackedImageCoords{128, 128, 192, 192});
	struct Seen
	{
		Shader* pFontShader = nullptr;
		const UiRectangle* pClip = nullptr;
		UiRectangle clip;
	};
	static Seen s_seen;
	static UiFont* s_pFont;
	s_pFont = pFont.get();
	UiControlLabel label;
	label.SetPosition(0, 100);
	label.SetSize(300, 80);
	label.text = L"Row";
	// The hook runs while the panel draws its children, the only time when its clip and fade
	// shader are set. The rectangle is copied because the clip is gone again after the render.
	label.pfnPreRender = [](UiControl*, const UiRectangle&) {
		s_seen.pFontShader = s_pFont->pCurrentShader;
		s_seen.pClip = UiRenderer::GetInstance().GetClipRectangle();
		if (s_seen.pClip)
			s_seen.clip = *s_seen.pClip;
	};
	for (UiControl* pChild : {(UiControl*)&inside, (UiControl*)&stickingOut, (UiControl*)&outside, (UiControl*)&label})
		panel.AddControl(*pChild);
	screen.AddControl(panel);

	UiRenderer& renderer = UiRenderer::GetInstance();
	const uint32_t nDrawCalls = renderer.nDrawCalls;
	const int nFlushes = pManager->nFontFlushes;
	screen.Render();
	EXPECT_EQ(renderer.nDrawCalls - nDrawCalls, 1u);   // the two images that overlap, in one batch
	// Two flushes keep text drawn under the panel's clip and shader apart from the text outside
	// it.
	EXPECT_EQ(pManager->nFontFlushes - nFlushes, 2);
	EXPECT_EQ(s_seen.pFontShader, renderer.pFadeShader);
	ASSERT_NE(s_seen.pClip, nullptr);
	EXPECT_EQ(s_seen.clip.y, 100);
	EXPECT_EQ(s_seen.clip.height, 300);
	// After drawing, the clip and both shaders must be back to normal, or whatever is drawn next
	// would be cut and faded as well.
	EXPECT_EQ(renderer.GetClipRectangle(), nullptr);
	EXPECT_EQ(pFont->pCurrentShader, pFont->pDefaultShader);
	EXPECT_EQ(renderer.pCurrentShader, renderer.pPlainShader);
	// The fade limits are screen positions: the panel's y of 100, and 100 + 300 = 400.
	EXPECT_EQ(renderer.nFadeTop, 100);
	EXPECT_EQ(renderer.nFadeBottom, 400);
}
