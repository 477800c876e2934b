#include "game/frame/Game.h"

#include "game/control/BoardPress.h"
#include "game/control/TouchPanel.h"
#include "game/hud/TouchEffect.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <cstdint>

namespace
{

// A framebuffer coordinate in units of a space nUnits wide over nPixels, truncated; 0 when the
// framebuffer has no size yet.
int32_t ToUnits(int nCoordinate, int32_t nUnits, int32_t nPixels)
{
	if (nPixels == 0)
		return 0;
	return int32_t(int64_t(nUnits) * nCoordinate / nPixels);
}

// The touch of slot 0 is the UI's pointer; null when it goes nowhere.
UiManagerBase* UiManagerForTouch(int nTouch)
{
	return nTouch == 0 ? g_pUiManagerBase : nullptr;
}

// The touch-table entry of a slot; null for a slot the table does not have.
TouchPanelEntry* Entry(int nTouch)
{
	return nTouch >= 0 && nTouch < TouchPanel::k_nEntries ? &g_touchPanel.entries[nTouch] : nullptr;
}

void WritePosition(const Game& game, TouchPanelEntry& entry, int x, int y, int32_t nPressed, float fForce)
{
	entry.nX = ToUnits(x, g_touchPanel.nWidth, game.nFramebufferWidth);
	entry.nY = ToUnits(y, g_touchPanel.nHeight, game.nFramebufferHeight);
	entry.nPressed = nPressed;
	entry.fForce = fForce;
}

}

void Game::OnScreenPressed(int x, int y, int nTouch, float fForce)
{
	if (UiManagerBase* pManager = UiManagerForTouch(nTouch))
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		pManager->OnMousePressed(ToUnits(x, renderer.nUiWidth, nFramebufferWidth),
			ToUnits(y, renderer.nUiHeight, nFramebufferHeight));
	}
	TouchPanelEntry* pEntry = Entry(nTouch);
	if (!pEntry)
		return;
	WritePosition(*this, *pEntry, x, y, 1, fForce);
	pEntry->nPreviousX = pEntry->nPressX = pEntry->nX;
	pEntry->nPreviousY = pEntry->nPressY = pEntry->nY;
	BoardPress_OnPressed(*this, x, y, nTouch, fForce);
}

void Game::OnScreenMoved(int x, int y, int nTouch, float fForce)
{
	if (UiManagerBase* pManager = UiManagerForTouch(nTouch))
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		pManager->OnMouseMoved(ToUnits(x, renderer.nUiWidth, nFramebufferWidth),
			ToUnits(y, renderer.nUiHeight, nFramebufferHeight));
	}
	if (TouchPanelEntry* pEntry = Entry(nTouch))
		WritePosition(*this, *pEntry, x, y, 1, fForce);
}

void Game::OnScreenReleased(int x, int y, int nTouch, float fForce)
{
	if (UiManagerBase* pManager = UiManagerForTouch(nTouch))
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		pManager->OnMouseReleased(ToUnits(x, renderer.nUiWidth, nFramebufferWidth),
			ToUnits(y, renderer.nUiHeight, nFramebufferHeight));
	}
	if (TouchPanelEntry* pEntry = Entry(nTouch))
	{
		WritePosition(*this, *pEntry, x, y, 0, fForce);
		BoardPress_OnReleased(nTouch);
	}
}

void Game::ClearScreenPresses()
{
	for (TouchPanelEntry& entry : g_touchPanel.entries)
		entry = TouchPanelEntry();
	BoardPress_Clear();
	// The trails record the cleared table at once.
	if (pTouchEffect)
		pTouchEffect->Update(g_touchPanel);
}
