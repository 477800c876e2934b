/*
 * Follows a panel's vertical scrolling with a thumb. The extents callback stores the range, sizes
 * a stretching thumb and places the caps; the offset callback then maps an offset to a place on
 * the track. Extents must arrive before offsets, since the mapping uses the stored range and the
 * track end that the sizing moves. The thumb draws itself in three pieces when it is taller than
 * its picture.
 */
#include "ui/UiControlScrollBar.h"

#include "ui/UiRenderer.h"

UiControlScrollBar::UiControlScrollBar(const UiPoint& position, const PackedImageCoords& thumbImage,
	const UiPoint& trackStartIn, const UiPoint& trackEndIn)
	: thumb(trackStartIn, thumbImage), trackStart(trackStartIn), trackEnd(trackEndIn)
{
	nX = position.x;
	nY = position.y;
	nWidth = 0;
	nHeight = 0;
	AddControl(thumb);
}

void UiControlScrollBar::SetAlpha(float a)
{
	// The thumb's children get the alpha it had inherited before this call, times the new one; the
	// bar passes its own alpha down afterwards.
	thumb.fAlpha = a;
	for (UiControl* pChild : thumb.ownedChildren)
		pChild->SetAlphaParent(a * thumb.fAlphaInherited);
	for (UiControl* pChild : thumb.children)
		pChild->SetAlphaParent(a * thumb.fAlphaInherited);
	fAlpha = a;
	for (UiControl* pChild : ownedChildren)
		pChild->SetAlphaParent(a * fAlphaInherited);
	for (UiControl* pChild : children)
		pChild->SetAlphaParent(a * fAlphaInherited);
}

void UiControlScrollBar::OnScrollExtentsSetStub(UiControl* pControl, UiControl*, const UiPoint& minimum,
	const UiPoint& maximumOffset)
{
	UiControlScrollBar& bar = *static_cast<UiControlScrollBar*>(pControl);
	UiControlImageThumb& thumb = bar.thumb;
	if (thumb.bStretch)
	{
		// The track's lower end is the thumb's bottom edge at full scroll. It stays the same from
		// call to call, because the end moves up by as much as the thumb grows.
		const int nTrackBottom = bar.trackEnd.y + thumb.nHeight;
		const int nTrackLength = nTrackBottom - bar.trackStart.y;
		const int nRange = maximumOffset.y - minimum.y;
		// The thumb takes the share length / (range + length) of the track: length 200 and range
		// 600 give 200 x 200 / 800 = 50. With nothing to scroll it fills the track.
		const int nThumbHeight = nRange < 1 ? nTrackLength : int(int64_t(nTrackLength) * nTrackLength / (int64_t(nRange) + nTrackLength));
		bar.trackEnd.y = nTrackBottom - nThumbHeight;
		thumb.nWidth = thumb.image.nRight - thumb.image.nLeft;
		thumb.nHeight = nThumbHeight;
	}
	bar.scrollMinimum = minimum;
	bar.scrollMaximumOffset = maximumOffset;
	// The caps come after the sizing, since the lower one depends on the new track end and thumb
	// height.
	bar.topCap.nX = bar.topCapOffset.x + bar.trackStart.x;
	bar.topCap.nY = bar.topCapOffset.y + bar.trackStart.y - bar.topCap.nHeight;
	bar.bottomCap.nX = bar.bottomCapOffset.x + bar.trackEnd.x;
	bar.bottomCap.nY = bar.bottomCapOffset.y + bar.trackEnd.y + thumb.nHeight;
}

void UiControlScrollBar::OnScrollOffsetChangedStub(UiControl* pControl, UiControl*, const UiPoint& offset)
{
	UiControlScrollBar& bar = *static_cast<UiControlScrollBar*>(pControl);
	const int nRange = bar.scrollMaximumOffset.y - bar.scrollMinimum.y;
	// No range means nothing to map, and the division below would be by zero.
	if (nRange == 0)
		return;
	const int nTravel = bar.trackEnd.y - bar.trackStart.y;
	// With a travel of 150 and a range of 600, an offset 300 past the minimum puts the thumb 75
	// below the track start. The product is formed in 64 bits so that it cannot overflow.
	bar.thumbPosition = UiPoint(bar.trackStart.x,
		bar.trackStart.y + int(int64_t(offset.y - bar.scrollMinimum.y) * nTravel / nRange));
	bar.thumb.nX = bar.thumbPosition.x;
	bar.thumb.nY = bar.thumbPosition.y;
}

void UiControlScrollBar::UiControlImageThumb::Render()
{
	if (!bStretch)
	{
		UiControlImage::Render();
		return;
	}
	UiRenderer& renderer = UiRenderer::GetInstance();
	const UiRectangle d = GetAbsoluteRectangle();
	const UiRectangle& s = sourceRect;
	UiColour drawn = colour;
	drawn.a *= fAlpha * fAlphaInherited;
	auto quad = [&](const UiRectangle& rect, const UiRectangle& source) {
		renderer.DrawRectangle(rect, fRotation, &image, nullptr, source, drawn, drawn, drawn, drawn);
	};
	if (s.height < d.height)
	{
		// The ends keep the picture's height and the middle takes the rest: a picture 20 high
		// drawn 50 high gives pieces of 10, 30 and 10. The middle's source has height 0, so it
		// repeats one line of the picture.
		const int nHalf = s.height / 2;
		const int nMid = (s.height + 2 * s.y) / 2;
		quad({d.x, d.y, d.width, nHalf}, {s.x, s.y, s.width, nMid - s.y});
		quad({d.x, d.y + nHalf, d.width, d.height - 2 * nHalf}, {s.x, nMid, s.width, 0});
		quad({d.x, d.y + d.height - nHalf, d.width, nHalf}, {s.x, nMid, s.width, s.y + s.height - nMid});
	}
	else
	{
		quad(d, s);
	}
	UiControl::Render();
}
