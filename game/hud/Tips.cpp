#include "game/hud/Tips.h"

#include <cmath>
#include <cstdlib>

#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

Tips g_tips;

const int32_t g_szTipsId[Tips::k_nNumTips] = {220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233,
	234, 235, 236, 237, 238, 239, 240, 241, 242, 243};

namespace
{

// The step time is averaged over the start value and this many measured updates.
constexpr int32_t k_nCalibrationUpdates = 9;
// A tip has left once its right end is this far past the left edge.
constexpr float k_fLeftMargin = 10.0f;

// The scroll step for the given step time: a tip crosses the screen in the same time whatever the
// framebuffer's width, measured against the UI's width once the UI manager exists. Worked in
// double precision, so a framebuffer as wide as the UI scrolls exactly 2 pixels a 0.016 s step.
float ScrollStep(double dStepTime)
{
	const int32_t nUiWidth = g_pUiManagerBase ? UiRenderer::GetInstance().nUiWidth : 0;
	const double dScale = nUiWidth > 0 ? 2.0 * double(g_game.nFramebufferWidth) / double(nUiWidth) : 2.0;
	return float(std::trunc(dStepTime * 62.5 * dScale));
}

}

void Tips::Reset()
{
	nTip = k_nNoTip;
	fX = 0.0f;
	fSpeed = ScrollStep(double(fStepTime));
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

void Tips::Update(float)
{
	if (nUpdates < k_nCalibrationUpdates)
	{
		fStepTime += k_fStepSeconds;
		if (++nUpdates == k_nCalibrationUpdates)
		{
			const float fSum = fStepTime;
			fStepTime = fSum / float(k_nCalibrationUpdates + 1);
			fSpeed = ScrollStep(double(fSum) / double(k_nCalibrationUpdates + 1));
		}
		return;
	}
	if (nTip >= k_nNoTip || nTip < 0 || !bEnabled)
		return;
	fX -= fSpeed;
	if (fX < -k_fLeftMargin - float(nTextWidth))
		Reset();
}
