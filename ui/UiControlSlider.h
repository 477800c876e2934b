#pragma once

#include "engine/Array.h"
#include "ui/UiControlImage.h"

// A horizontal slider: a thumb image that a touch drags along a track, reporting the value 0..1
// (the thumb's place between the track's ends) to its owner. A touch must start within reach of
// the thumb; once dragging, the thumb follows the finger anywhere until moves stop coming for a
// tenth of a second.
class UiControlSlider : public UiControl
{
public:
	using ChangeCallback = void (*)(UiControl* pOwner, float fValue);

	// Touches this far (UI units) from the thumb's centre grab it.
	static constexpr int k_nGrabReach = 59;
	// A drag ends this long after the last move that kept it going.
	static constexpr float k_fDragLapse = 0.1f;

	// The thumb sits at trackStart + (trackEnd - trackStart) x fValue and is the only child; the
	// callback is not called.
	UiControlSlider(const UiRectangle& rect, const PackedImageCoords& thumbImage, const UiPoint& trackStartIn,
		const UiPoint& trackEndIn, float fValue, ChangeCallback pfnOnChangeIn, UiControl* pOwnerIn);

	// Animators and children, then the drag lapse.
	void Update(float fDt) override;
	bool OnMouseDown(const UiPoint& point) override;
	bool OnMouseMoved(const UiPoint& point) override;
	bool PreventsFlickScroll() const override { return true; }
	bool HandlesClicks() const override { return true; }

	// Moves the thumb under the touch and reports the value; false when the touch is not the
	// slider's (too far from the thumb while not dragging).
	virtual bool UpdateThumbPositionFromScreenCoordinates(const UiPoint& point);

	UiControlImage thumb;
	UiControlImage startCap;
	UiControlImage endCap;
	UiPoint thumbPosition;
	UiPoint trackStart;   // the thumb's top-left corner, relative to the slider, at value 0
	UiPoint trackEnd;     // ... at value 1
	ChangeCallback pfnOnChange = nullptr;
	UiControl* pOwner = nullptr;
	UiPoint startCapOffset;   // the start cap's right edge sits at track start + this
	UiPoint endCapOffset;     // the end cap's left edge sits at track end + this + thumb width
	bool bDragging = false;
	bool bGrabThumb = true;
	float fDragTime = 0.0f;

protected:
	// Starts or keeps the drag for a touch at x (UI units); false when the touch is not taken.
	bool TakeTouch(int x);
	// The touch's x relative to the slider, held within the track.
	int TrackX(const UiPoint& point) const;
};

// A slider that snaps to a row of stops and reports the index of the stop it reaches. The screen
// that builds it fills the stops (thumb positions, left to right).
class UiControlSliderDiscrete : public UiControlSlider
{
public:
	using StopCallback = void (*)(UiControl* pOwner, int nStop);

	// The thumb at the track start; no stops yet.
	UiControlSliderDiscrete(const UiRectangle& rect, const PackedImageCoords& thumbImage, const UiPoint& trackStartIn,
		const UiPoint& trackEndIn, StopCallback pfnOnStopIn, UiControl* pOwnerIn, int nInitialStop);
	~UiControlSliderDiscrete() override;

	// The nearest stop (the left one of two equally near); its index is reported when it changes.
	bool UpdateThumbPositionFromScreenCoordinates(const UiPoint& point) override;
	// Puts the thumb on a stop (held within the stops) without reporting it.
	void PlaceThumbOnStop(int nStop);

	VL::Array<UiPoint> stops;
	int32_t nCurrentStop = 0;
	StopCallback pfnOnStop = nullptr;
};
