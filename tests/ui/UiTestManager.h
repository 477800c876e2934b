#pragma once

// A UI manager for tests: the game's manager serves its own font slots, these tests only need one
// font (or none) and a count of the font flushes. The UI space is 640 x 960 and the fader takes
// 0.4 s, as in the game.

#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

class UiTestManager : public UiManagerBase
{
public:
	static constexpr int k_nUiWidth = 640;
	static constexpr int k_nUiHeight = 960;

	explicit UiTestManager(UiFont* pFontIn = nullptr)
		: pFont(pFontIn)
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = k_nUiWidth;
		renderer.nUiHeight = k_nUiHeight;
		pFader->fRate = k_fGameFaderRate;
	}

	UiFont* GetDefaultFont() override { return pFont; }
	int GetNumFonts() override { return pFont ? 1 : 0; }
	UiFont* GetFont(int) override { return pFont; }
	void FlushFonts() override
	{
		++nFontFlushes;
		if (!pFont)
			return;
		pFont->End();
		pFont->bInBatch = 1;
		if (pFont->pFallback)
			pFont->pFallback->bInBatch = 1;
	}
	void OnMouseClickedControl() override { ++nClickedControl; }

	UiFont* pFont;
	int nFontFlushes = 0;
	int nClickedControl = 0;
};
