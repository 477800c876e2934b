/*
 * Turns touches into a thumb position on a horizontal track and reports it. Mouse down and move
 * share one path: TakeTouch decides whether the touch counts, TrackX converts it to the track, and
 * the thumb moves before the owner is called. The plain slider reports a fraction from 0 to 1, the
 * discrete one the index of the nearest stop. A touch that is not taken goes on to UiControl.
 */
#include "ui/UiControlSlider.h"

#include <cstdlib>

UiControlSlider::UiControlSlider(const UiRectangle& rect, const PackedImageCoords& thumbImage,
	const UiPoint& trackStartIn, const UiPoint& trackEndIn, float fValue, ChangeCallback pfnOnChangeIn,
	UiControl* pOwnerIn)
	: thumb(UiPoint(0, 0), thumbImage), trackStart(trackStartIn), trackEnd(trackEndIn), pfnOnChange(pfnOnChangeIn),
	  pOwner(pOwnerIn)
{
	nX = rect.x;
	nY = rect.y;
	nWidth = rect.width;
	nHeight = rect.height;
	// The value is a fraction of the track: 0.25 on a track from 20 to 120 puts the thumb at 45.
	// The owner is not called for it.
	thumb.nX = int(float(trackStart.x) + float(trackEnd.x - trackStart.x) * fValue);
	thumb.nY = int(float(trackStart.y) + float(trackEnd.y - trackStart.y) * fValue);
	AddControl(thumb);
}

void UiControlSlider::Update(float fDt)
{
	UiControl::Update(fDt);
	if (!bDragging)
		return;
	// A drag lapses by time. The time is tested before this frame's share is added, so it ends on
	// an update after the limit was passed.
	if (fDragTime > k_fDragLapse)
		bDragging = false;
	else
		fDragTime += fDt;
}

bool UiControlSlider::OnMouseDown(const UiPoint& point)
{
	return UpdateThumbPositionFromScreenCoordinates(point) || UiControl::OnMouseDown(point);
}

bool UiControlSlider::OnMouseMoved(const UiPoint& point)
{
	return UpdateThumbPositionFromScreenCoordinates(point) || UiControl::OnMouseMoved(point);
}

bool UiControlSlider::TakeTouch(int x)
{
	// Without grabbing, a touch anywhere is taken, and the timer restarts only when a new drag
	// begins.
	if (!bGrabThumb)
	{
		if (!bDragging)
		{
			bDragging = true;
			fDragTime = 0.0f;
		}
		return true;
	}
	const int nThumbLeft = thumb.GetAbsoluteRectangle().x;
	const int nCentre = int(float(nThumbLeft) + 0.5f * float(thumb.nWidth));
	// A drag in progress keeps its touch however far the finger runs ahead of the thumb; only its
	// start must be near the thumb's centre.
	if (std::abs(int64_t(nCentre) - int64_t(x)) > k_nGrabReach && !bDragging)
		return false;
	bDragging = true;
	fDragTime = 0.0f;
	return true;
}

int UiControlSlider::TrackX(const UiPoint& point) const
{
	const int nLeft = GetAbsoluteRectangle().x;
	// Screen to slider coordinates, then clamped: a slider at 100 with a track from 20 to 220
	// turns a touch at 350 into 250 and then 220.
	const int64_t x = int64_t(point.x) - int64_t(nLeft);
	if (x < trackStart.x)
		return trackStart.x;
	return x < trackEnd.x ? int(x) : trackEnd.x;
}

bool UiControlSlider::UpdateThumbPositionFromScreenCoordinates(const UiPoint& point)
{
	if (!TakeTouch(point.x))
		return false;
	const int x = TrackX(point);
	thumbPosition = UiPoint(x, trackStart.y);
	thumb.nX = x;
	thumb.nY = trackStart.y;
	if (pfnOnChange)
	{
		// On that track, x = 120 reports 100 / 200 = 0.5. A track without length reports 0 instead
		// of dividing by zero.
		const int nSpan = trackEnd.x - trackStart.x;
		pfnOnChange(pOwner, nSpan != 0 ? float(x - trackStart.x) / float(nSpan) : 0.0f);
	}
	return true;
}

UiControlSliderDiscrete::UiControlSliderDiscrete(const UiRectangle& rect, const PackedImageCoords& thumbImage,
	const UiPoint& trackStartIn, const UiPoint& trackEndIn, StopCallback pfnOnStopIn, UiControl* pOwnerIn,
	int nInitialStop)
	: UiControlSlider(rect, thumbImage, trackStartIn, trackEndIn, 0.0f, nullptr, pOwnerIn),
	  nCurrentStop(nInitialStop), pfnOnStop(pfnOnStopIn)
{
	stops.Reserve(20, 5);
}

UiControlSliderDiscrete::~UiControlSliderDiscrete()
{
	stops.Destroy();
}

// Moves the thumb without calling the owner. An index out of range goes to the nearest end, so 7
// of 5 stops means stop 4.
void UiControlSliderDiscrete::PlaceThumbOnStop(int nStop)
{
	if (stops.IsEmpty())
	{
		nCurrentStop = 0;
		return;
	}
	nStop = nStop < 0 ? 0 : (nStop >= stops.GetCount() ? stops.GetCount() - 1 : nStop);
	nCurrentStop = nStop;
	thumb.nX = stops[nStop].x;
	thumb.nY = stops[nStop].y;
	thumbPosition = stops[nStop];
}

bool UiControlSliderDiscrete::UpdateThumbPositionFromScreenCoordinates(const UiPoint& point)
{
	if (!TakeTouch(point.x))
		return false;
	const int x = TrackX(point);
	int nBest = 0;
	int64_t nBestDistance = 9999;
	for (int32_t n = 0; n < stops.GetCount(); ++n)
	{
		const int64_t nDistance = std::abs(int64_t(stops[n].x) - int64_t(x));
		// The strict comparison gives a tie to the earlier stop: with stops at 0, 100 and 200, a
		// touch at 150 picks 100. If no stop is closer than 9999, the first one is taken.
		if (nDistance < nBestDistance)
		{
			nBestDistance = nDistance;
			nBest = n;
		}
	}
	if (!stops.IsEmpty())
	{
		thumb.nX = stops[nBest].x;
		thumb.nY = stops[nBest].y;
		thumbPosition = stops[nBest];
	}
	// The owner hears only of a change, so dragging around within one stop's reach is silent. The
	// index is stored first, so the callback already finds the new stop.
	if (nBest != nCurrentStop)
	{
		nCurrentStop = nBest;
		if (pfnOnStop)
			pfnOnStop(pOwner, nBest);
	}
	return true;
}
