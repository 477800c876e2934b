#pragma once

#include "ui/UiControlImage.h"

// The vertical indicator beside a scrolling panel: a thumb that moves along a track between a top
// and a bottom cap. The panel tells it its extents (which size a stretching thumb) and every new
// offset (which moves the thumb) through its two listeners; the bar is the panel's sibling, added
// after it so that it is drawn over it. The bar itself is 0 x 0: only its pictures show.
class UiControlScrollBar : public UiControl
{
public:
	// The thumb; with bStretch it is drawn as a top, a stretched middle row and a bottom, so that one
	// picture serves any length, and the bar sizes it from the scroll range.
	class UiControlImageThumb : public UiControlImage
	{
	public:
		using UiControlImage::UiControlImage;
		void Render() override;

		bool bStretch = false;
	};

	UiControlScrollBar(const UiPoint& position, const PackedImageCoords& thumbImage, const UiPoint& trackStartIn,
		const UiPoint& trackEndIn);

	// The thumb and the bar take alpha a; the thumb, also a child of the bar, shows at a x a.
	virtual void SetAlpha(float a);

	// The panel's listeners: the listener control is the bar.
	static void OnScrollExtentsSetStub(UiControl* pBar, UiControl* pPanel, const UiPoint& minimum,
		const UiPoint& maximumOffset);
	static void OnScrollOffsetChangedStub(UiControl* pBar, UiControl* pPanel, const UiPoint& offset);

	UiControlImageThumb thumb;
	UiControlImage topCap;
	UiControlImage bottomCap;
	UiPoint thumbPosition;
	UiPoint trackStart;   // the thumb's top-left corner at the scroll minimum
	UiPoint trackEnd;     // ... and at the maximum offset
	UiPoint scrollMinimum;
	UiPoint scrollMaximumOffset;
	UiPoint topCapOffset;      // the top cap's bottom edge sits at track start + this
	UiPoint bottomCapOffset;   // the bottom cap's top edge sits at the track's lower end + this
};
