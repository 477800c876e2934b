/*
 * Tests a slider dragged along a track and a stepped variant that snaps to stops. Presses and
 * moves arrive in screen coordinates; a press near the thumb's centre starts a drag, moves then
 * place the thumb within the track, and a callback reports either a fraction of the track or a
 * stop index. Update ends a drag once enough time has passed. The callback's owner pointer carries
 * a Reports record in these tests, so the reports can be compared as plain lists.
 */
#include "ui/UiControlSlider.h"

#include "UiTestManager.h"
#include "support/GLTest.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlPanel.h"
#include "ui/UiForm.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Reports
{
	std::vector<float> values;
	std::vector<int> stops;
};

void OnValue(UiControl* pOwner, float fValue)
{
	// The owner is really a Reports disguised by Owner(), and casting back to the original type is
	// what makes this valid. The slider may pass the pointer on but must not use it as a control.
	reinterpret_cast<Reports*>(pOwner)->values.push_back(fValue);
}

void OnStop(UiControl* pOwner, int nStop)
{
	reinterpret_cast<Reports*>(pOwner)->stops.push_back(nStop);
}

// A child that notes the presses the slider passes on to its children.
class PressProbe : public UiControl
{
public:
	bool OnMouseDown(const UiPoint&) override
	{
		++nDowns;
		return true;
	}
	int nDowns = 0;
};

UiControl* Owner(Reports& reports)
{
	return reinterpret_cast<UiControl*>(&reports);
}

// The slider of a slider row on a screen: (52, 51, 451, 82), track (0, 47)-(451, 47), value 0.5.
struct SliderRow
{
	SliderRow()
		: slider({52, 51, 451, 82}, g_packedImageCoords_HorizontalSliderTick, UiPoint(0, 47), UiPoint(451, 47), 0.5f,
			  OnValue, Owner(reports))
	{
		screen.SetSize(640, 960);
		screen.AddControl(slider);
		// As large as the slider, so a press that is passed on falls within it.
		probe.SetSize(451, 82);
		slider.AddControl(probe);
	}

	// Declared before the slider so that it is destroyed after it; the slider's callback holds its
	// address.
	Reports reports;
	UiControl screen;
	UiControlSlider slider;
	PressProbe probe;
};

}

TEST(UiControlSlider, BuiltAtHalfPutsTheThumbMidTrackAndReportsNothing)
{
	SliderRow row;
	ASSERT_GE(row.slider.children.GetCount(), 1);
	EXPECT_EQ(row.slider.children[0], &row.slider.thumb);
	// Half of 451 is 225.5, truncated to 225.
	EXPECT_EQ(row.slider.thumb.nX, 225);
	EXPECT_EQ(row.slider.thumb.nY, 47);
	EXPECT_EQ(row.slider.thumb.nWidth, 32);
	EXPECT_TRUE(row.reports.values.empty());
}

TEST(UiControlSlider, APressWithinReachOfTheThumbCentreIsTaken)
{
	// Thumb centre: trunc(52 + 225 + 16) = 293.
	SliderRow row;
	// The reach ends just short of 60 units: 353 - 293 = 60 is refused, and 352, at 59, is taken
	// below.
	EXPECT_FALSE(row.slider.UpdateThumbPositionFromScreenCoordinates(UiPoint(353, 80)));
	row.slider.OnMouseDown(UiPoint(353, 80));
	EXPECT_EQ(row.probe.nDowns, 1) << "60 units away: the press goes to the children";
	EXPECT_FALSE(row.slider.bDragging);
	EXPECT_TRUE(row.reports.values.empty());

	EXPECT_TRUE(row.slider.OnMouseDown(UiPoint(352, 80)));
	EXPECT_EQ(row.probe.nDowns, 1);
	EXPECT_TRUE(row.slider.bDragging);
	ASSERT_EQ(row.reports.values.size(), 1u);
	// The thumb's left edge goes to the press relative to the slider, 352 - 52 = 300, and the
	// value is that offset over the track length.
	EXPECT_FLOAT_EQ(row.reports.values[0], 300.0f / 451.0f);
	EXPECT_EQ(row.slider.thumb.nX, 300);
}

TEST(UiControlSlider, ADragFollowsTheFingerWithinTheTrack)
{
	SliderRow row;
	ASSERT_TRUE(row.slider.OnMouseDown(UiPoint(293, 80)));
	// Only x counts on this level track. 40 - 52 = -12 is held at 0, and 600 - 52 = 548 is held at
	// 451, whatever the y.
	EXPECT_TRUE(row.slider.OnMouseMoved(UiPoint(40, 300)));
	EXPECT_EQ(row.reports.values.back(), 0.0f);
	EXPECT_EQ(row.slider.thumb.nX, 0);
	EXPECT_EQ(row.slider.thumb.nY, 47);
	EXPECT_TRUE(row.slider.OnMouseMoved(UiPoint(600, -50)));
	EXPECT_EQ(row.reports.values.back(), 1.0f);
	EXPECT_EQ(row.slider.thumb.nX, 451);
	EXPECT_EQ(row.slider.thumb.nY, 47);
	EXPECT_EQ(row.slider.thumbPosition.x, 451);
}

TEST(UiControlSlider, TheDragLapsesATenthOfASecondAfterTheLastMove)
{
	SliderRow row;
	ASSERT_TRUE(row.slider.OnMouseDown(UiPoint(293, 80)));
	// Seven steps add up to 0.112 s and the drag still runs, which fits a limit compared before
	// the step is added: 0.096 at the seventh update, 0.112 at the eighth.
	for (int n = 0; n < 7; ++n)
		row.slider.Update(0.016f);
	EXPECT_TRUE(row.slider.bDragging);
	row.slider.Update(0.016f);
	EXPECT_FALSE(row.slider.bDragging);
	// The thumb is back within reach only: 100 units away is not the slider's.
	EXPECT_FALSE(row.slider.UpdateThumbPositionFromScreenCoordinates(UiPoint(393, 80)));
}

TEST(UiControlSlider, WithoutGrabThumbAnyTouchDrags)
{
	SliderRow row;
	row.slider.bGrabThumb = false;
	// 207 units from the thumb's centre at 293, far beyond the usual reach.
	EXPECT_TRUE(row.slider.UpdateThumbPositionFromScreenCoordinates(UiPoint(500, 80)));
	EXPECT_TRUE(row.slider.bDragging);
	row.slider.Update(0.05f);
	EXPECT_TRUE(row.slider.UpdateThumbPositionFromScreenCoordinates(UiPoint(60, 80)));
	EXPECT_FLOAT_EQ(row.slider.fDragTime, 0.05f) << "a running drag keeps its time";
	// The second touch places the thumb at 60 - 52 = 8.
	EXPECT_EQ(row.slider.thumb.nX, 8);
}

TEST(UiControlSlider, InAFlickPanelTheSliderTakesTheVerticalMove)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	UiTestManager manager;
	UiFormFactory factory;
	UiForm* pForm = new UiForm(&factory);
	UiControlPanel* pPanel = new UiControlPanel(0, 155, 640, 660);
	pPanel->bFlickScroll = true;
	pPanel->SetScrollExtents(0, 0, 0, 2000);
	Reports reports;
	UiControlSlider* pSlider = new UiControlSlider(
		{52, 51, 451, 82}, g_packedImageCoords_HorizontalSliderTick, UiPoint(0, 47), UiPoint(451, 47), 0.5f, OnValue,
		Owner(reports));
	pPanel->AddManagedControl(*pSlider);
	pForm->AddManagedControl(*pPanel);
	pForm->nState = UiForm::eState_Open;
	manager.formStack.Append(pForm);

	// The thumb's centre on the screen: (293, 155 + 51 + 47 + 8).
	manager.OnMousePressed(293, 261);
	for (int n = 1; n <= 4; ++n)
	{
		// Straight down, the direction in which this panel can scroll; the checks below show that
		// the slider keeps the capture and the panel stays at 0.
		manager.OnMouseMoved(293, 261 + 10 * n);
		manager.Update(0.016f);
	}
	EXPECT_EQ(pPanel->fScrollY, 0.0f);
	EXPECT_EQ(manager.pCapturedControl, pSlider);
	EXPECT_FALSE(manager.bDrag);
	EXPECT_TRUE(pSlider->bDragging);
	manager.OnMouseReleased(293, 301);
}

TEST(UiControlSliderDiscrete, SnapsToTheNearestStopAndReportsEachNewStopOnce)
{
	Reports reports;
	UiControl screen;
	screen.SetSize(640, 960);
	UiControlSliderDiscrete slider({0, 0, 480, 82}, g_packedImageCoords_HorizontalSliderTick, UiPoint(0, 47),
		UiPoint(480, 47), OnStop, Owner(reports), 0);
	screen.AddControl(slider);
	// Nine stops, 60 apart, from x -1 to x 479. The slider itself sits at x 0, so screen and
	// slider coordinates are the same here.
	for (int n = 0; n < 9; ++n)
		slider.stops.Append(UiPoint(-1 + 60 * n, 39));
	slider.PlaceThumbOnStop(0);
	// Lets every press count regardless of its distance from the thumb, so only the choice of stop
	// is tested.
	slider.bGrabThumb = false;

	// The stops of a stepped slider of width 480: x 29 lies 30 from stop 0 (at -1) and 30 from
	// stop 1 (at 59): the left one wins.
	EXPECT_TRUE(slider.OnMouseDown(UiPoint(29, 50)));
	EXPECT_TRUE(reports.stops.empty());
	EXPECT_EQ(slider.thumb.nX, -1);
	EXPECT_EQ(slider.thumb.nY, 39);
	slider.OnMouseMoved(UiPoint(10, 50));
	EXPECT_TRUE(reports.stops.empty()) << "moves within the current stop's area";
	// x 30 is 31 from stop 0 and 29 from stop 1, so the thumb changes over. x 45 is still nearest
	// to stop 1 and adds no second report.
	slider.OnMouseMoved(UiPoint(30, 50));
	slider.OnMouseMoved(UiPoint(45, 50));
	EXPECT_EQ(reports.stops, std::vector<int>{1});
	EXPECT_EQ(slider.thumb.nX, 59);
	// Beyond the last stop at 479, which is still the nearest one.
	slider.OnMouseMoved(UiPoint(900, 50));
	EXPECT_EQ(reports.stops, (std::vector<int>{1, 8}));
	EXPECT_EQ(slider.nCurrentStop, 8);
}

TEST(UiControlSliderDiscrete, APlacedThumbStaysWithinTheStops)
{
	Reports reports;
	UiControlSliderDiscrete slider({0, 0, 480, 82}, g_packedImageCoords_HorizontalSliderTick, UiPoint(0, 47),
		UiPoint(480, 47), OnStop, Owner(reports), 12);
	slider.PlaceThumbOnStop(12);
	EXPECT_EQ(slider.nCurrentStop, 0) << "no stops";
	slider.stops.Append(UiPoint(-1, 39));
	slider.stops.Append(UiPoint(59, 39));
	// The index is held to the stops present: 12 becomes 1 with two stops, and -3 becomes 0.
	// Placing the thumb by code does not call the callback.
	slider.PlaceThumbOnStop(12);
	EXPECT_EQ(slider.nCurrentStop, 1);
	EXPECT_EQ(slider.thumb.nX, 59);
	slider.PlaceThumbOnStop(-3);
	EXPECT_EQ(slider.nCurrentStop, 0);
	EXPECT_TRUE(reports.stops.empty());
}

TEST(UiControlSliderDiscrete, AThumbStartedOnAStopReportsNothingUntilAnotherIsReached)
{
	Reports reports;
	UiControlSliderDiscrete slider({0, 0, 480, 82}, g_packedImageCoords_HorizontalSliderTick, UiPoint(0, 47),
		UiPoint(480, 47), OnStop, Owner(reports), 2);
	for (int n = 0; n < 9; ++n)
		slider.stops.Append(UiPoint(-1 + 60 * n, 39));
	slider.PlaceThumbOnStop(2);
	EXPECT_EQ(slider.thumb.nX, 119);
	// The thumb's centre is at 135: a press there and moves about it stay on stop 2.
	EXPECT_TRUE(slider.OnMouseDown(UiPoint(135, 50)));
	// Both moves stay nearest to stop 2 at 119: x 100 is 19 away against 41 to stop 1, and x 140
	// is 21 away against 39 to stop 3.
	slider.OnMouseMoved(UiPoint(100, 50));
	slider.OnMouseMoved(UiPoint(140, 50));
	EXPECT_TRUE(reports.stops.empty());
	// Now 4 from stop 3 at 179 and 56 from stop 2.
	slider.OnMouseMoved(UiPoint(175, 50));
	EXPECT_EQ(reports.stops, std::vector<int>{3});
}
