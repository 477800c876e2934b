/*
 * Clips and optionally fades the children, and keeps the scroll offset within its extents. Render
 * narrows the clip rectangle, switches shaders for a fade, draws the children and undoes both.
 * Scroll and SetScrollExtents store their new values first and then tell their listeners, which is
 * how a scroll bar follows the panel.
 */
#include "ui/UiControlPanel.h"

#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <algorithm>

namespace
{

// Truncation toward zero, in 64 bits so that a wild fling cannot wrap around the integers.
int64_t Truncate(float f)
{
	// The negated test also catches NaN, which becomes 0.
	if (!(f > -1.0e18f))
		return f < 0.0f ? int64_t(-1.0e18) : 0;
	return f < 1.0e18f ? int64_t(f) : int64_t(1.0e18);
}

void OverrideFontShaders(Shader* pShader)
{
	if (!g_pUiManagerBase)
		return;
	const int nFonts = g_pUiManagerBase->GetNumFonts();
	for (int n = 0; n < nFonts; ++n)
		if (UiFont* pFont = g_pUiManagerBase->GetFont(n))
			pFont->OverrideShader(pShader);
}

}

UiControlPanel::UiControlPanel(int x, int y, int nPanelWidth, int nPanelHeight)
{
	nX = x;
	nY = y;
	nWidth = nPanelWidth;
	nHeight = nPanelHeight;
}

void UiControlPanel::Render()
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	const UiRectangle rect = GetAbsoluteRectangle();
	// What was batched before the panel must be drawn without its fade.
	if (bVerticalFade)
		renderer.Flush(true);

	UiRectangle clip = rect;
	if (const UiRectangle* pTop = renderer.GetClipRectangle())
	{
		// Nested panels clip to the overlap: a panel from 100 to 300 under a clip from 0 to 250
		// gets 100 to 250.
		const int nLeft = std::max(rect.x, pTop->x), nTop = std::max(rect.y, pTop->y);
		const int nRight = std::min(rect.x + rect.width, pTop->x + pTop->width);
		const int nBottom = std::min(rect.y + rect.height, pTop->y + pTop->height);
		clip = {nLeft, nTop, nRight - nLeft, nBottom - nTop};
	}
	renderer.PushClipRectangle(clip);

	if (bVerticalFade)
	{
		// The band uses the panel's full rectangle, not the clip, so the fade stays at the panel's
		// own edges.
		renderer.SetVerticalFadeBand(rect.y, rect.y + rect.height);
		renderer.SetCurrentShader(renderer.pFadeShader);
		OverrideFontShaders(renderer.pFadeShader);
	}

	UiControl::Render();

	// The faded contents must be drawn while the clip and the fade shader are still in force.
	if (bVerticalFade)
		renderer.Flush(true);
	renderer.PopClipRectangle();
	if (bVerticalFade)
	{
		renderer.SetCurrentShader(renderer.pPlainShader);
		OverrideFontShaders(nullptr);
	}
}

void UiControlPanel::Scroll(float fDx, float fDy, bool* pbClampedX, bool* pbClampedY)
{
	// Both parts lose their fraction: offset 10 plus 2.9 gives 12, and a delta below 1 moves
	// nothing.
	const int64_t nWantedX = Truncate(fScrollX) + Truncate(fDx);
	const int64_t nWantedY = Truncate(fScrollY) + Truncate(fDy);
	// The minimum is applied last and so wins: with minimum 0 and maximum offset -50 the result is
	// 0.
	const int x = int(std::max(std::min(nWantedX, int64_t(scrollMaximumOffset.x)), int64_t(scrollMinimum.x)));
	const int y = int(std::max(std::min(nWantedY, int64_t(scrollMaximumOffset.y)), int64_t(scrollMinimum.y)));
	if (pbClampedX)
		*pbClampedX = x != nWantedX;
	if (pbClampedY)
		*pbClampedY = y != nWantedY;
	fScrollX = float(x);
	fScrollY = float(y);
	if (pfnScrollListener)
		pfnScrollListener(pScrollListener, this, UiPoint(x, y));
}

void UiControlPanel::SetScrollExtents(int nMinX, int nMinY, int nMaxX, int nMaxY)
{
	scrollMinimum = UiPoint(nMinX, nMinY);
	// Contents 1000 high in a panel 400 high can scroll to 600. The panel's present size is used,
	// so a resized panel needs this call again.
	scrollMaximumOffset = UiPoint(nMaxX - nWidth, nMaxY - nHeight);
	if (pfnScrollExtentsListener)
		pfnScrollExtentsListener(pScrollExtentsListener, this, scrollMinimum, scrollMaximumOffset);
}
