#pragma once

#include "ui/UiControl.h"

// The scrolling container of the game's screens: its rows move by the scroll offset that flick
// scrolling drives, children outside its rectangle are not drawn, and with vertical fade its
// contents (pictures and texts) fade out towards its top and bottom edges.
class UiControlPanel : public UiControl
{
public:
	using ScrollExtentsListener = void (*)(UiControl* pListener, UiControl* pPanel, const UiPoint& minimum,
		const UiPoint& maximumOffset);

	UiControlPanel(int x, int y, int nPanelWidth, int nPanelHeight);

	void Render() override;
	bool HandlesFlickScroll() const override { return bFlickScroll; }
	// Moves the offset by the truncated deltas within the extents (the minimum wins when the
	// contents are smaller than the panel); the listener hears of every call, moved or not.
	void Scroll(float fDx, float fDy, bool* pbClampedX, bool* pbClampedY) override;

	// The offset may go from (minX, minY) to (maxX - width, maxY - height); the current offset is
	// not clamped again here.
	void SetScrollExtents(int nMinX, int nMinY, int nMaxX, int nMaxY);

	UiPoint scrollMinimum;
	UiPoint scrollMaximumOffset;
	bool bFlickScroll = false;
	bool bVerticalFade = false;
	ScrollExtentsListener pfnScrollExtentsListener = nullptr;
	UiControl* pScrollExtentsListener = nullptr;
};
