#include "game/frame/Game.h"

#include "game/hud/Hud.h"
#include "game/frame/OptionsFile.h"
#include "game/replay/GameSlowMotion.h"
#include "media/Texture.h"
#include "online/ChallengeInfo.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"

#include <algorithm>

namespace
{

// The top row of buttons lies on the line from (W - 40, 5) to (40, 5).
constexpr float k_fTopRowInset = 40.0f;
constexpr float k_fTopRowY = 5.0f;
// The slow-motion button sits this far above the spin-camera button.
constexpr float k_fSlowMoAbove = 105.0f;
constexpr float k_fSideGroupInset = 20.0f;
constexpr float k_fAlertX = 60.0f;
constexpr float k_fAlertY = 205.0f;
constexpr float k_fAlertAlpha = 100.0f;

constexpr uint32_t k_nAnchorCentreTop = k_nHudButtonCentreX | k_nHudButtonTop;
constexpr uint32_t k_nAnchorCentre = k_nHudButtonCentreX | k_nHudButtonCentreY;

void Show(HudButton* pButton, bool bShow)
{
	if (!pButton)
		return;
	if (bShow)
		pButton->nFlags &= ~k_nHudButtonHidden;
	else
		pButton->nFlags |= k_nHudButtonHidden;
}

bool IsHidden(const HudButton* pButton)
{
	return pButton && (pButton->nFlags & k_nHudButtonHidden);
}

void SetAnchor(HudButton& button, uint32_t nAnchor)
{
	button.nFlags = (button.nFlags & ~(k_nHudButtonCentreX | k_nHudButtonCentreY)) | nAnchor;
}

// How far in from the side the spin-camera group's centres stand.
float SideGroupInset(const Hud& hud, const HudButton& slowMo, const HudButton& spinCam)
{
	const float fWidest = std::max(slowMo.GetImageWidth(), spinCam.GetImageWidth()) * hud.fButtonScale;
	return std::max(k_fSideGroupInset, 0.5f * fWidest);
}

// The point t of the way along the top row from its right end to its left.
float TopRowX(float fWidth, float t)
{
	const float fRight = fWidth - k_fTopRowInset;
	return fRight + (k_fTopRowInset - fRight) * t;
}

}

bool Hud_CreateGameButtons(Hud& hud, bool bSlowMoOnImage)
{
	struct ButtonRow
	{
		int eButton;
		PackedImageCoords image;
	};
	// The order the buttons take in the table, which is the order they are drawn and hit-tested in.
	const ButtonRow aRows[eHudButtonCount] = {
		{eHudButtonPause, g_packedImageCoords_hudButtonPause},
		{eHudButtonRewind, g_packedImageCoords_hudButtonRewind},
		{eHudButtonRecord, g_packedImageCoords_hudButtonRecord},
		{eHudButtonCamera, g_packedImageCoords_hudButtonCamera},
		{eHudButtonInstantReplay, g_packedImageCoords_hudButtonrInstantReplay},
		{eHudButtonReset, g_packedImageCoords_hudButtonReset},
		{eHudButtonSkip, g_packedImageCoords_hudButtonSkip},
		{eHudButtonSlowMo, bSlowMoOnImage ? g_packedImageCoords_hudButtonSlowMoOn : g_packedImageCoords_hudButtonSlowMoOff},
		{eHudButtonJoint, PackedImageCoords{0, 0, 8, 8}},
		{eHudButtonSpinCam, g_packedImageCoords_hudButtonSpinCam},
		{eHudButtonAlert, g_packedImageCoords_hudButtonAlert},
	};
	for (HudButton*& pButton : g_ppHudButtons)
		pButton = nullptr;
	for (const ButtonRow& row : aRows)
	{
		HudButton* pButton = hud.AddButton(row.image, 0, 0, 0);
		if (!pButton)
			return false;
		g_ppHudButtons[row.eButton] = pButton;
		SetAnchor(*pButton, row.eButton == eHudButtonJoint || row.eButton == eHudButtonAlert ? k_nAnchorCentre : k_nAnchorCentreTop);
	}

	const float W = hud.fWidth;
	const float H = hud.fHeight;
	const struct
	{
		int eButton;
		float x, y;
	} aPlaces[] = {
		{eHudButtonPause, TopRowX(W, 1.0f), k_fTopRowY},
		{eHudButtonCamera, TopRowX(W, 0.75f), k_fTopRowY},
		{eHudButtonReset, TopRowX(W, 0.5f), k_fTopRowY},
		{eHudButtonInstantReplay, TopRowX(W, 0.25f), k_fTopRowY},
		{eHudButtonRewind, TopRowX(W, 0.0f), k_fTopRowY},
		{eHudButtonRecord, TopRowX(W, 0.0f), k_fTopRowY},
		{eHudButtonSkip, TopRowX(W, 0.0f), H - k_fTopRowY},
		{eHudButtonAlert, k_fAlertX, k_fAlertY},
	};
	for (const auto& place : aPlaces)
	{
		g_ppHudButtons[place.eButton]->fX = place.x;
		g_ppHudButtons[place.eButton]->fY = place.y;
	}

	g_ppHudButtons[eHudButtonRecord]->nFlags |= k_nHudButtonHidden;
	HudButton& alert = *g_ppHudButtons[eHudButtonAlert];
	alert.nFlags |= k_nHudButtonHidden | k_nHudButtonPulsing;
	alert.fAlpha = k_fAlertAlpha;
	for (int eButton : {eHudButtonSlowMo, eHudButtonSpinCam, eHudButtonJoint})
		g_ppHudButtons[eButton]->nFlags |= k_nHudButtonNoHitTest;
	g_ppHudButtons[eHudButtonJoint]->nFlags |= k_nHudButtonNotDrawn;
	return true;
}

bool Game::InitialiseHud()
{
	Hud& hud = g_hud;
	g_textureHud.Release();
	g_textureHud.Load("hud.png", Texture::Properties());
	hud.pTexture = &g_textureHud;
	hud.pMessageFont = g_pUiFont;
	hud.fButtonScale = 1.0f;
	hud.nVertexCount = 0;
	hud.fWidth = 640.0f;
	hud.fHeight = nFramebufferWidth > 0 ? 640.0f * float(nFramebufferHeight) / float(nFramebufferWidth) : 0.0f;
	hud.fHideAmount = 1.0f;
	hud.fHideRate = 2.0f;
	hud.nHideDirection = 0;
	hud.fMessageSoundVolume = fSoundFxVolume * 0.5f;
	hud.fMessageFontScale = 1.0f;
	hud.nMessageAlpha = 255;
	hud.fClock = 0.0f;
	const bool bDrawing = hud.InitialiseDrawing();

	hud.nButtonCount = 0;
	// The slow-motion button shows its "on" picture while the automatic slow motion runs, or
	// while the option is off and the button works by holding it.
	if (!Hud_CreateGameButtons(hud, g_bAutoSlowMo || !g_bAutoSlowMotoinEnabled))
		return false;
	SetGrabAndSpinButtonPos();
	bShowTouchTrails = 1;
	if (!bHudMessages)
		hud.ApplyMessagesOption(false);
	return bDrawing;
}

void Game::SetButtonVisibility()
{
	HudButton** pp = g_ppHudButtons;
	// Skip, rewind, record, slow motion, reset, instant replay; -1 leaves a button as it is. The
	// instant replay returns to play as free skate, which would drop a challenge's run without a
	// word: a challenge does not offer it.
	struct Row
	{
		int nSkip, nRewind, nRecord, nSlowMo, nReset, nInstantReplay;
	};
	Row row = {-1, 1, 0, 1, 1, 1};
	if (g_eGameType == eGameTypeMission)
		row = {0, 0, 0, 0, 1, 1};
	else if (g_eGameType == eGameTypeChallenge && g_challenge.eState != eChallengeNew)
		row = {0, 0, 0, 0, 0, 0};
	else if (g_eGameType == eGameTypeChallenge)
		row = {0, 0, 1, 0, 1, 0};
	const struct
	{
		int eButton;
		int nShow;
	} aCells[] = {{eHudButtonSkip, row.nSkip}, {eHudButtonRewind, row.nRewind}, {eHudButtonRecord, row.nRecord},
		{eHudButtonSlowMo, row.nSlowMo}, {eHudButtonReset, row.nReset},
		{eHudButtonInstantReplay, row.nInstantReplay}};
	for (const auto& cell : aCells)
		if (cell.nShow >= 0)
			Show(pp[cell.eButton], cell.nShow != 0);

	if (bShowSpinCamButton)
		Show(pp[eHudButtonSpinCam], true);
	if (!bShowSlowMoButton)
		Show(pp[eHudButtonSlowMo], false);
}

void Game::SetGrabAndSpinButtonPos()
{
	HudButton* pSlowMo = g_ppHudButtons[eHudButtonSlowMo];
	HudButton* pSpinCam = g_ppHudButtons[eHudButtonSpinCam];
	HudButton* pJoint = g_ppHudButtons[eHudButtonJoint];
	if (!pSlowMo || !pSpinCam || !pJoint)
		return;
	const UiRenderer& renderer = UiRenderer::GetInstance();
	const float Wu = float(renderer.nUiWidth);
	const float Hu = float(renderer.nUiHeight);
	// The group stands at the side, its centres 20 in from the edge, but no closer than half its
	// widest picture: a centre at 20 would leave a third of the 64-unit pictures beyond the edge.
	const float fInset = SideGroupInset(g_hud, *pSlowMo, *pSpinCam);
	float x = fInset;
	float y = 500.0f;
	int32_t eSide = eHudButtonSideLeft;
	switch (nGrabMode)
	{
	case 2: x = Wu - fInset; eSide = eHudButtonSideRight; break;
	case 3: y = 220.0f; break;
	case 4: x = Wu - fInset; y = 220.0f; eSide = eHudButtonSideRight; break;
	case 5: y = Hu - 100.0f; break;
	case 6: x = Wu - fInset; y = Hu - 100.0f; eSide = eHudButtonSideRight; break;
	default: break;
	}

	pSpinCam->fX = x;
	pSpinCam->fY = y;
	pSpinCam->eSide = eSide;
	Show(pSpinCam, true);
	pSlowMo->fX = x;
	pSlowMo->fY = y - k_fSlowMoAbove;
	pSlowMo->eSide = eSide;
	pJoint->fX = x;
	pJoint->fY = 0.5f * (pSpinCam->GetCentreY(1.0f) + pSlowMo->GetCentreY(1.0f));
	pJoint->eSide = eSide;
	if (IsHidden(pSlowMo) || IsHidden(pSpinCam))
		pJoint->nFlags |= k_nHudButtonNoHitTest;
	else
		pJoint->nFlags &= ~k_nHudButtonNoHitTest;

	if (!bShowSpinCamButton)
		Show(pSpinCam, false);
	if (!bShowSlowMoButton)
		Show(pSlowMo, false);
}
