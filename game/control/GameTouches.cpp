#include "game/frame/Game.h"

#include "game/control/BoardPress.h"
#include "game/control/TouchPanel.h"
#include "game/control/TouchSteps.h"
#include "game/hud/TouchEffect.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Positions further off the screen than this many units are held at it: the board control and the
// screens take differences and doubles of positions in 32 bits.
constexpr int64_t k_nFarthestUnits = 1000000;

// A framebuffer coordinate in units of a space nUnits wide over nPixels, truncated; 0 when the
// framebuffer has no size yet.
int32_t ToUnits(int nCoordinate, int32_t nUnits, int32_t nPixels)
{
	if (nPixels == 0)
		return 0;
	return int32_t(std::clamp(int64_t(nUnits) * nCoordinate / nPixels, -k_nFarthestUnits, k_nFarthestUnits));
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

// The touch table's and the board's part of a press.
void ApplyPress(Game& game, int x, int y, int nTouch, float fForce)
{
	TouchPanelEntry* pEntry = Entry(nTouch);
	if (!pEntry)
		return;
	WritePosition(game, *pEntry, x, y, 1, fForce);
	pEntry->nPreviousX = pEntry->nPressX = pEntry->nX;
	pEntry->nPreviousY = pEntry->nPressY = pEntry->nY;
	BoardPress_OnPressed(game, x, y, nTouch, fForce);
}

void ApplyMove(const Game& game, int x, int y, int nTouch, float fForce)
{
	if (TouchPanelEntry* pEntry = Entry(nTouch))
		WritePosition(game, *pEntry, x, y, 1, fForce);
}

void ApplyRelease(const Game& game, int x, int y, int nTouch, float fForce)
{
	if (TouchPanelEntry* pEntry = Entry(nTouch))
	{
		WritePosition(game, *pEntry, x, y, 0, fForce);
		BoardPress_OnReleased(nTouch);
	}
}

// The table's and the board's part waits for its step when the operation carries a time.
bool Held(TimedTouch::Kind eKind, int x, int y, int nTouch, float fForce)
{
	TimedTouch touch;
	touch.eKind = eKind;
	touch.x = x;
	touch.y = y;
	touch.nTouch = nTouch;
	touch.fForce = fForce;
	touch.fTimeMs = g_touchSteps.GetEventTime();
	return g_touchSteps.Hold(touch, GameTouches_Apply);
}

}

void GameTouches_Apply(const TimedTouch& touch)
{
	switch (touch.eKind)
	{
	case TimedTouch::ePress:
		ApplyPress(g_game, touch.x, touch.y, touch.nTouch, touch.fForce);
		break;
	case TimedTouch::eMove:
		ApplyMove(g_game, touch.x, touch.y, touch.nTouch, touch.fForce);
		break;
	case TimedTouch::eRelease:
		ApplyRelease(g_game, touch.x, touch.y, touch.nTouch, touch.fForce);
		break;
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
	if (!Held(TimedTouch::ePress, x, y, nTouch, fForce))
		ApplyPress(*this, x, y, nTouch, fForce);
}

void Game::OnScreenMoved(int x, int y, int nTouch, float fForce)
{
	if (UiManagerBase* pManager = UiManagerForTouch(nTouch))
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		pManager->OnMouseMoved(ToUnits(x, renderer.nUiWidth, nFramebufferWidth),
			ToUnits(y, renderer.nUiHeight, nFramebufferHeight));
	}
	if (!Held(TimedTouch::eMove, x, y, nTouch, fForce))
		ApplyMove(*this, x, y, nTouch, fForce);
}

void Game::OnScreenReleased(int x, int y, int nTouch, float fForce)
{
	if (UiManagerBase* pManager = UiManagerForTouch(nTouch))
	{
		const UiRenderer& renderer = UiRenderer::GetInstance();
		pManager->OnMouseReleased(ToUnits(x, renderer.nUiWidth, nFramebufferWidth),
			ToUnits(y, renderer.nUiHeight, nFramebufferHeight));
	}
	if (!Held(TimedTouch::eRelease, x, y, nTouch, fForce))
		ApplyRelease(*this, x, y, nTouch, fForce);
}

void Game::ClearScreenPresses()
{
	// What the cancelled gesture did before the cancel still happens first, in its order.
	g_touchSteps.Flush(GameTouches_Apply);
	for (TouchPanelEntry& entry : g_touchPanel.entries)
		entry = TouchPanelEntry();
	BoardPress_Clear();
	// The trails record the cleared table at once.
	if (pTouchEffect)
		pTouchEffect->Update(g_touchPanel);
}
