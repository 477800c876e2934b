/*
 * Tests the control tree and the button built on it: hit tests, layout, clipping, ownership,
 * animators, and the passing of alpha and clicks. A call made on a parent travels down to its
 * children, whose positions are relative to it, and Probe counts what arrives. Controls joined
 * with AddControl stay owned by the test and live on its stack, while AddManagedControl hands
 * deletion to the parent. Animators are advanced by fixed steps of 0.016 s, so the step in which
 * one ends can be worked out.
 */
#include "ui/UiControl.h"
#include "ui/UiControlButton.h"
#include "ui/UiControlImage.h"
#include "ui/UiControlLabel.h"
#include "ui/UiRenderer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// Counts what the tree does to it.
class Probe : public UiControl
{
public:
	// The counter is optional and belongs to the caller; it must outlive the probe, whose
	// destructor writes to it.
	explicit Probe(int* pnDeleted = nullptr) : pnDeleted(pnDeleted) {}
	~Probe() override
	{
		if (pnDeleted)
			++*pnDeleted;
	}
	void Render() override
	{
		// Counted before the base call, which carries on down the tree.
		++nRenders;
		UiControl::Render();
	}
	void Update(float fDt) override
	{
		++nUpdates;
		UiControl::Update(fDt);
	}
	void FindCollision(const UiPoint& point, UiCollision& record) override
	{
		// Counts being asked, whether or not the point then hits; this is how a skipped subtree
		// shows.
		++nVisits;
		UiControl::FindCollision(point, record);
	}

	int* pnDeleted;
	int nRenders = 0;
	int nUpdates = 0;
	int nVisits = 0;
};

void Place(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

// A screen of buttons laid out for the hit-test rules.
struct HitScene
{
	// Each pair of rectangles isolates one rule: a and b overlap, c and d coincide, e and f differ
	// in priority, and inner fills outer. Points are chosen so that neighbouring groups do not
	// interfere.
	HitScene()
	{
		Place(root, 0, 0, 640, 960);
		Place(lone, 100, 100, 50, 50);
		Place(loneInside, 0, 0, 50, 50);   // a plain control: never a hit of its own
		lone.AddControl(loneInside);
		Place(a, 300, 100, 100, 100);
		Place(b, 350, 100, 100, 100);
		Place(c, 300, 300, 100, 100);
		Place(d, 300, 300, 100, 100);
		Place(e, 300, 500, 100, 100);
		Place(f, 390, 500, 100, 100);
		f.nPriority = 1;
		Place(hidden, 100, 700, 50, 50);
		hidden.bVisible = 0;
		Place(outer, 100, 800, 60, 60);
		Place(inner, 0, 0, 60, 60);   // the same rectangle one level down
		outer.AddControl(inner);
		// The order of adding matters: c goes in before d, and the earlier sibling wins their tie.
		// The casts give the list one element type.
		for (UiControl* pControl : {(UiControl*)&lone, (UiControl*)&a, (UiControl*)&b, (UiControl*)&c, (UiControl*)&d,
				 (UiControl*)&e, (UiControl*)&f, (UiControl*)&hidden, (UiControl*)&outer})
			root.AddControl(*pControl);
		names = {{&lone, "lone"}, {&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}, {&e, "e"}, {&f, "f"}, {&hidden, "hidden"},
			{&outer, "outer"}, {&inner, "inner"}, {nullptr, "none"}};
	}

	std::string Hit(int x, int y)
	{
		// The search starts from the lowest priority, a reach of 20 units outside a control and no
		// control found, and replaces the record as better hits turn up.
		UiControl::UiCollision record = {INT32_MIN, 20, nullptr};
		root.FindCollision(UiPoint(x, y), record);
		// A question mark means that a control without a name here was hit, such as root or
		// loneInside, so the case fails instead of passing as a miss.
		return names.count(record.pControl) ? names[record.pControl] : "?";
	}

	UiControl root;
	UiControlButton lone, a, b, c, d, e, f, hidden, outer, inner;
	Probe loneInside;
	std::map<UiControl*, std::string> names;
};

struct HitCase
{
	const char* szName;
	int x, y;
	const char* szExpected;
};

class UiControlHitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(UiControlHitTest, FindsTheBestClickableControl)
{
	HitScene scene;
	EXPECT_EQ(scene.Hit(GetParam().x, GetParam().y), GetParam().szExpected);
}

// Depth is the distance to the nearest edge. At (392, 550) e is 8 deep and f only 2, yet f wins by
// priority. At (130, 830) outer and inner are both 30 deep and the child takes the tie, whereas
// between the siblings c and d the first one keeps it.
INSTANTIATE_TEST_SUITE_P(UiControl, UiControlHitTest, ::testing::Values(
	HitCase{"TwentyUnitsLeftStillHits", 80, 125, "lone"},
	HitCase{"TwentyOneUnitsLeftMisses", 79, 125, "none"},
	// 40 units deep in a, 10 in b; then the other way round.
	HitCase{"DeeperWinsInTheOverlap", 360, 150, "a"},
	HitCase{"DeeperWinsTheOtherSide", 390, 150, "b"},
	HitCase{"EqualDepthGoesToTheEarlierSibling", 350, 350, "c"},
	HitCase{"HigherPriorityBeatsADeeperHit", 392, 550, "f"},
	HitCase{"InvisibleControlsAreFound", 125, 725, "hidden"},
	HitCase{"EqualDepthGoesToTheDescendant", 130, 830, "inner"}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(UiControl, AMissSkipsTheWholeSubtree)
{
	HitScene scene;
	// 21 units outside lone, so its child must not be asked at all. The counter is not cleared
	// between the two calls, so the 1 below comes from the second.
	scene.Hit(79, 125);
	EXPECT_EQ(scene.loneInside.nVisits, 0);
	scene.Hit(80, 125);
	EXPECT_EQ(scene.loneInside.nVisits, 1);
}

TEST(UiControl, ContentsOriginFollowsParentsAndTruncatedScroll)
{
	UiControl screen, panel, row;
	Place(screen, 5, 7, 640, 960);
	Place(panel, 10, 20, 300, 300);
	// Scroll is subtracted after truncation toward zero: 1.9 takes off 1 and -30.7 adds 30, where
	// rounding down would add 31. The row ends up at (17, 61).
	panel.fScrollX = 1.9f;
	panel.fScrollY = -30.7f;
	Place(row, 3, 4, 50, 60);
	screen.AddControl(panel);
	panel.AddControl(row);
	const UiRectangle rect = row.GetAbsoluteRectangle();
	EXPECT_EQ(rect.x, 5 + 10 - 1 + 3);
	EXPECT_EQ(rect.y, 7 + 20 + 30 + 4);
	EXPECT_EQ(rect.width, 50);
	EXPECT_EQ(rect.height, 60);
}

// Lists take rows out while open: the rest keep their order, the row its freedom, and a control
// that belongs elsewhere stays where it is.
TEST(UiControl, RemovingAChildKeepsTheOthersInOrder)
{
	UiControl panel, other, a, b, c, stranger;
	panel.AddControl(a);
	panel.AddControl(b);
	panel.AddControl(c);
	other.AddControl(stranger);
	// Taking the middle child shows that the later one moves up to close the gap.
	panel.RemoveControl(b);
	ASSERT_EQ(panel.children.GetCount(), 2);
	EXPECT_EQ(panel.children[0], &a);
	EXPECT_EQ(panel.children[1], &c);
	EXPECT_EQ(b.pParent, nullptr);
	panel.RemoveControl(stranger);
	EXPECT_EQ(panel.children.GetCount(), 2);
	EXPECT_EQ(stranger.pParent, &other);
	panel.RemoveControl(c);
	panel.RemoveControl(a);
	EXPECT_EQ(panel.children.GetCount(), 0);
}

TEST(UiControl, DrawsOnlyVisibleChildrenThatOverlapTheClipStrictly)
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	// Covers 100 to 300 on both axes; the probes below are placed against those edges.
	renderer.PushClipRectangle({100, 100, 200, 200});
	UiControl parent;
	Place(parent, 0, 0, 640, 960);
	Probe touchingRight, touchingTop, overlapping, inside, hidden;
	Place(touchingRight, 300, 150, 20, 20);   // left edge on the clip's right edge
	Place(touchingTop, 150, 80, 20, 20);      // bottom edge on the clip's top edge
	Place(overlapping, 290, 290, 40, 40);     // mostly outside
	Place(inside, 150, 150, 20, 20);
	Place(hidden, 150, 150, 20, 20);
	hidden.bVisible = 0;
	for (Probe* pProbe : {&touchingRight, &touchingTop, &overlapping, &inside, &hidden})
		parent.AddControl(*pProbe);
	parent.Render();
	// The clip belongs to the shared renderer and would otherwise stay in force for later tests.
	renderer.PopClipRectangle();
	EXPECT_EQ(touchingRight.nRenders, 0);
	EXPECT_EQ(touchingTop.nRenders, 0);
	EXPECT_EQ(overlapping.nRenders, 1);
	EXPECT_EQ(inside.nRenders, 1);
	EXPECT_EQ(hidden.nRenders, 0);
}

TEST(UiControl, AManagedChildIsDrawnAndUpdatedOnceAndDeletedOnce)
{
	int nDeleted = 0;
	{
		// The inner scope destroys the parent, and the child with it, before the count is read;
		// nDeleted lives outside because the child's destructor writes to it.
		UiControl parent;
		Place(parent, 0, 0, 640, 960);
		Probe* pChild = new Probe(&nDeleted);
		Place(*pChild, 10, 10, 10, 10);
		parent.AddManagedControl(*pChild);
		EXPECT_EQ(pChild->pParent, &parent);
		parent.Render();
		parent.Update(0.016f);
		EXPECT_EQ(pChild->nRenders, 1);
		EXPECT_EQ(pChild->nUpdates, 1);

		// Alpha reaches it through both lists, with the same value.
		parent.fAlpha = 0.5f;
		parent.SetAlphaParent(0.8f);
		// 0.8 x 0.5. The product is assigned, not multiplied in, so a second pass does not darken
		// the child further.
		EXPECT_FLOAT_EQ(pChild->fAlphaInherited, 0.4f);
	}
	EXPECT_EQ(nDeleted, 1);
}

TEST(UiControl, ElasticSlideTruncatesAndStopsInItsSixteenthStep)
{
	UiControl control;
	Place(control, 100, 40, 10, 10);
	// The mover ends at the x the control has now, 100, and begins at 1024. Creating it leaves the
	// control in place until the animators are executed.
	UiMoverElastic* pMover = control.CreateElasticMoverToCurrentX(1024, 0.25f);
	EXPECT_EQ(pMover->nState, UiMoverElastic::eState_Stopped);
	EXPECT_FALSE(control.IsAnimating());

	control.ExecuteAnimators(false, false);
	EXPECT_EQ(control.nX, 1024);
	EXPECT_EQ(control.nY, 40);
	// Half way: 1024 - 924 x sin(pi/4) = 1024 - 653.37; the product truncates toward zero. A quarter
	// of the way, -924 x sin(pi/8) = -353.6 truncates to -353 where rounding would give -354.
	EXPECT_EQ(pMover->GetValueAtTime(0.5f).x, 371);
	EXPECT_EQ(pMover->GetValueAtTime(0.25f).x, 671);
	EXPECT_EQ(pMover->GetValueAtTime(1.0f).x, 100);

	// Fifteen steps make 0.240 s of 0.25, the sixteenth 0.256. At the fifteenth, 924 x sin(0.96 x
	// pi/2) truncates to 922, so x is 102 and still above its target.
	for (int nStep = 1; nStep <= 15; ++nStep)
	{
		control.Update(0.016f);
		ASSERT_TRUE(control.IsAnimating()) << nStep;
		ASSERT_GT(control.nX, 100) << nStep;
	}
	control.Update(0.016f);
	EXPECT_FALSE(control.IsAnimating());
	EXPECT_EQ(control.nX, 100);

	// A second mover replaces the first; backward from t = 0 stops at once at its start.
	UiMoverElastic* pOther = control.CreateElasticMoverToCurrentX(-1024, 0.25f);
	EXPECT_EQ(control.pPositionAnimator, pOther);
	pOther->nState = UiMoverElastic::eState_Backward;
	control.Update(0.016f);
	EXPECT_TRUE(pOther->IsStopped());
	EXPECT_EQ(control.nX, -1024);
}

TEST(UiControl, AlphaAnimatorPassesItsValueDown)
{
	UiControl parent;
	Probe child;
	parent.AddControl(child);
	parent.pAlphaAnimator = new UiFaderLinear(1.0f, 0.0f, 0.5f);
	parent.ExecuteAnimators(false, true);
	for (int n = 0; n < 16; ++n)
		parent.Update(0.016f);
	// The fade covers 1 in half a second, so each step takes off 2 x 0.016 and sixteen steps take
	// off 32 x 0.016, leaving 0.488.
	EXPECT_NEAR(parent.fAlpha, 1.0f - 32 * 0.016f, 1e-5f);
	EXPECT_NEAR(child.fAlphaInherited, parent.fAlpha, 1e-6f);
	// 36 steps in all make 0.576 s, past the end of the fade, so alpha has to stop at 0 and not go
	// below.
	for (int n = 0; n < 20; ++n)
		parent.Update(0.016f);
	EXPECT_FLOAT_EQ(parent.fAlpha, 0.0f);
	EXPECT_FALSE(parent.IsAnimating());
}

struct PressCase
{
	const char* szName;
	UiColour normal;
	UiColour pressed;
};

class UiControlButtonPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(UiControlButtonPress, CaptionTakesThePressedColourAndGetsItsOwnBack)
{
	UiControlButton button;
	button.SetSize(200, 80);
	UiControlLabel::ConstructionProperties settings;
	settings.text = L"Play";
	settings.colour = GetParam().normal;
	// The size is set first, because the caption takes over the button's size.
	button.SetLabel(settings);
	ASSERT_NE(button.pCaption, nullptr);
	EXPECT_EQ(button.pCaption->nWidth, 200);
	EXPECT_EQ(button.pCaption->nHeight, 80);

	EXPECT_TRUE(button.OnMouseDown(UiPoint(10, 10)));
	EXPECT_TRUE(button.bPressed);
	EXPECT_EQ(button.pCaption->colour, GetParam().pressed);
	// Pressing again while pressed (the finger moving inside) keeps the colour to restore.
	button.OnMouseDown(UiPoint(11, 10));
	EXPECT_EQ(button.pCaption->colour, GetParam().pressed);
	EXPECT_TRUE(button.OnMouseUp(UiPoint(10, 10)));
	EXPECT_FALSE(button.bPressed);
	EXPECT_EQ(button.pCaption->colour, GetParam().normal);
	EXPECT_FALSE(button.pCaption->bPressedMark);
}

// The last case starts from the pressed yellow itself; white is used instead, so that the press
// can still be seen.
INSTANTIATE_TEST_SUITE_P(UiControlButton, UiControlButtonPress, ::testing::Values(
	PressCase{"White", {1, 1, 1, 1}, {0.95f, 0.95f, 0, 1}},
	PressCase{"Red", {1, 0, 0, 1}, {0.95f, 0.95f, 0, 1}},
	PressCase{"AlreadyThePressedYellow", {0.95f, 0.95f, 0, 1}, {1, 1, 1, 1}}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(UiControlButton, SecondLabelKeepsTheFirstCaption)
{
	UiControlButton button;
	UiControlLabel::ConstructionProperties first;
	first.text = L"First";
	button.SetLabel(first);
	UiControlLabel* pFirst = button.pCaption;
	UiControlLabel::ConstructionProperties second;
	second.text = L"Second";
	// A button that has a caption ignores a further SetLabel: pointer, text and child count stay
	// the same. To change the words, set the caption's text.
	button.SetLabel(second);
	EXPECT_EQ(button.pCaption, pFirst);
	EXPECT_STREQ(button.pCaption->text.GetChars(), L"First");
	EXPECT_EQ(button.children.GetCount(), 1);
}

TEST(UiControlButton, BackgroundSizesTheButtonAndShowsThePressedPicture)
{
	UiControlButton button;
	button.SetBackgroundImage({64, 256, 128, 320});
	ASSERT_NE(button.pBackground, nullptr);
	// Taken from the picture: 128 - 64 wide and 320 - 256 high.
	EXPECT_EQ(button.nWidth, 64);
	EXPECT_EQ(button.nHeight, 64);
	EXPECT_EQ(button.defaultBackground, (UiTexture{1, 64, 256, 128, 320}));

	// The pressed picture is separate from the default one, and the release restores whatever
	// defaultBackground remembers.
	button.pressedBackground = {1, 0, 0, 64, 64};
	button.OnMouseDown(UiPoint(0, 0));
	EXPECT_EQ(button.pBackground->image, button.pressedBackground);
	EXPECT_TRUE(button.pBackground->bPressed);
	button.OnMouseUp(UiPoint(0, 0));
	EXPECT_EQ(button.pBackground->image, button.defaultBackground);
	EXPECT_FALSE(button.pBackground->bPressed);

	// Without changing the default: the picture changes, the remembered one does not.
	button.SetBackgroundImageWithoutChangingDefaultTexture({1, 128, 128, 192, 192});
	EXPECT_EQ(button.pBackground->image, (UiTexture{1, 128, 128, 192, 192}));
	EXPECT_EQ(button.defaultBackground, (UiTexture{1, 64, 256, 128, 320}));
}

TEST(UiControlButton, ClickGoesToTheCallbackElseToTheChildren)
{
	// Static because pfnClicked takes a lambda without captures. It is zeroed on each run, as a
	// repeated test would otherwise carry on from the old count.
	static int s_nClicks = 0;
	s_nClicks = 0;
	UiControlButton outer, inner;
	Place(outer, 0, 0, 100, 100);
	Place(inner, 10, 10, 20, 20);
	outer.AddControl(inner);
	inner.pfnClicked = [](UiControlButton*) { ++s_nClicks; };
	// outer has no callback of its own, so it passes the click down; (20, 20) lies within inner,
	// which spans 10 to 30.
	EXPECT_TRUE(outer.OnMouseClicked(UiPoint(20, 20)));
	EXPECT_EQ(s_nClicks, 1);
	// 40 units outside the child still reaches it; 41 does not.
	EXPECT_TRUE(outer.OnMouseClicked(UiPoint(70, 20)));
	EXPECT_FALSE(outer.OnMouseClicked(UiPoint(71, 20)));
	// The click at x 71 was 41 units past the edge at 30 and added nothing.
	EXPECT_EQ(s_nClicks, 2);
}

TEST(UiControlButton, AlphaReachesCaptionAndPictureTwice)
{
	UiControlButton button;
	button.SetBackgroundImage({0, 0, 64, 64});
	UiControlLabel::ConstructionProperties settings;
	button.SetLabel(settings);
	button.SetAlphaParent(0.8f);
	// The button's alpha reaches each part both as the part's own value and inside the inherited
	// one: 0.5 x (0.5 x 0.8) = 0.2, not the 0.4 of a single pass.
	button.SetAlpha(0.5f);
	EXPECT_FLOAT_EQ(button.GetAlpha(), 0.5f);
	EXPECT_FLOAT_EQ(button.fAlpha, 0.5f);
	for (UiControl* pPart : {(UiControl*)button.pCaption, (UiControl*)button.pBackground})
	{
		EXPECT_FLOAT_EQ(pPart->fAlpha, 0.5f);
		EXPECT_FLOAT_EQ(pPart->fAlpha * pPart->fAlphaInherited, 0.5f * 0.5f * 0.8f);
	}
}

}
