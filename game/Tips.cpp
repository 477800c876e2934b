#include "game/Tips.h"

#include <cmath>
#include <cstdlib>

#include "game/Game.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

Tips g_tips;

namespace
{

// The scroll step for a step time: a tip crosses the screen in the same time whatever the
// framebuffer's width, measured against the UI's width once the UI manager exists.
float ScrollStep(float fStepTime)
{
	const int32_t nUiWidth = g_pUiManagerBase ? UiRenderer::GetInstance().nUiWidth : 0;
	if (nUiWidth <= 0)
		return std::trunc(fStepTime * 125.0f);
	const float fScale = 2.0f * float(g_game.nFramebufferWidth) / float(nUiWidth);
	return std::trunc(fStepTime * 62.5f * fScale);
}

}

void Tips::Reset()
{
	nTip = k_nNoTip;
	fX = 0.0f;
	fSpeed = ScrollStep(fStepTime);
}

void Tips::StartRandomTip()
{
	int32_t nDrawn = rand() % k_nNumTips;
	while (nDrawn == nLastTip)
		nDrawn = rand() % k_nNumTips;
	if (!bEnabled || nTip != k_nNoTip)
		return;
	nTip = nDrawn;
	nLastTip = nDrawn;
	fX = float(g_game.nFramebufferWidth + 30);
}
