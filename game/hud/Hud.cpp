/*
 * Places the HUD's image buttons, turns touches into button flags, and steps the hide animation
 * and message groups. UpdateButtons first ages the held state, then gives each active touch to the
 * nearest button in reach, and last drops stale press flags. CoupleJointArea works on the flags
 * that pass leaves, so it belongs after it in a step. The game reaches its buttons through
 * g_ppHudButtons, whose entries may be null.
 */
#include "game/hud/Hud.h"

#include "game/frame/GameFrame.h"
#include "game/control/TouchPanel.h"
#include "media/Texture.h"
#include "ui/PackedImageCoords.inc"

Hud g_hud;
HudButton* g_ppHudButtons[eHudButtonCount] = {};
Texture g_textureHud;
HoldSpinner g_spinner = {0, 0, 0.0f, g_packedImageCoords_spinner, g_packedImageCoords_spinnerBackground, 0};

namespace
{

// A touch reaches a button within twice its image width: 16 radius squared.
constexpr float k_fReachSquaredInRadii = 16.0f;

}

// The centre value is both edge bits together, so the masked field is compared whole rather than
// bit by bit. A right-anchored button at x 630, 40 wide at scale 1, has its centre at 610.
float HudButton::GetCentreX(float fScale) const
{
	const float fHalf = GetImageWidth() * fScale * 0.5f;
	switch (nFlags & k_nHudButtonCentreX)
	{
	case k_nHudButtonCentreX:
		return fX;
	case k_nHudButtonRight:
		return fX - fHalf;
	default:
		return fX + fHalf;
	}
}

float HudButton::GetCentreY(float fScale) const
{
	const float fHalf = GetImageHeight() * fScale * 0.5f;
	switch (nFlags & k_nHudButtonCentreY)
	{
	case k_nHudButtonCentreY:
		return fY;
	case k_nHudButtonBottom:
		return fY - fHalf;
	default:
		return fY + fHalf;
	}
}

HudButton* Hud::AddButton(const PackedImageCoords& image, int x, int y, int)
{
	// A fixed table: the game keeps pointers to its buttons, which growing would leave dangling.
	if (nButtonCount < 0 || nButtonCount >= k_nMaxButtons)
		return nullptr;
	HudButton& button = buttons[nButtonCount++];
	button = HudButton();
	button.fImageLeft = float(image.nLeft);
	button.fImageTop = float(image.nTop);
	button.fImageRight = float(image.nRight);
	button.fImageBottom = float(image.nBottom);
	button.fX = float(x);
	button.fY = float(y);
	const float fWidth = button.GetImageWidth();
	const float fHeight = button.GetImageHeight();
	// Half the longer side for now; the first hit test replaces it with half the width.
	button.fRadius = 0.5f * (fWidth > fHeight ? fWidth : fHeight);
	return &button;
}

void Hud::NewMessageGroup()
{
	const int32_t nClosed = nMessageGroup++;
	for (int i = 0; i < nMessageCount && i < k_nMaxMessages; ++i)
	{
		if (messages[i].nGroup <= nClosed)
			messages[i].nFlags &= ~k_nHudMessagePinned;
	}
}

void Hud::ApplyMessagesOption(bool bShowMessages)
{
	if (bShowMessages)
	{
		bMessagesEnabled = 1;
		return;
	}
	NewMessageGroup();
	bMessagesEnabled = 0;
}

void Hud::Update(float)
{
	fClock += k_fStepSeconds;
	// Any direction other than 0 or 1 leaves the amount where it is. At rate 2 a 0.016 s step
	// moves it by 0.032, so a full hide takes 32 steps, the last one clamped.
	if (nHideDirection == 1)
	{
		fHideAmount += fHideRate * k_fStepSeconds;
		if (fHideAmount > 1.0f)
			fHideAmount = 1.0f;
	}
	else if (nHideDirection == 0)
	{
		fHideAmount -= fHideRate * k_fStepSeconds;
		if (fHideAmount < 0.0f)
			fHideAmount = 0.0f;
	}
	UpdateMessages();
}

void Hud::UpdateButtons(const TouchPanel& panel, float)
{
	const int nCount = nButtonCount < k_nMaxButtons ? nButtonCount : k_nMaxButtons;
	for (int b = 0; b < nCount; ++b)
	{
		HudButton& button = buttons[b];
		// Last step's held state must move to WasHeld before the touches set Held afresh.
		if (button.nFlags & k_nHudButtonHeld)
			button.nFlags = (button.nFlags & ~k_nHudButtonHeld) | k_nHudButtonWasHeld;
		else
			button.nFlags &= ~k_nHudButtonWasHeld;
	}

	for (int t = 0; t < TouchPanel::k_nEntries; ++t)
	{
		const TouchPanelEntry& entry = panel.entries[t];
		if (!entry.nPressed && !entry.nPreviouslyPressed)
			continue;
		const uint32_t nBit = 1u << t;
		HudButton* pNearest = nullptr;
		float fBest = 0.0f;
		for (int b = 0; b < nCount; ++b)
		{
			HudButton& button = buttons[b];
			if (button.nFlags & (k_nHudButtonHidden | k_nHudButtonNoHitTest))
				continue;
			button.fRadius = button.GetImageWidth() * 0.5f;
			const float dx = float(entry.nX) - button.GetCentreX(fButtonScale);
			const float dy = float(entry.nY) - button.GetCentreY(fButtonScale);
			const float fDistance = dx * dx + dy * dy;
			// An image 40 wide has radius 20 and a limit of 16 * 400 = 6400, so it is reached from
			// less than 80 units away. On equal distances the earlier button wins.
			if ((!pNearest || fDistance < fBest) && fDistance < k_fReachSquaredInRadii * button.fRadius * button.fRadius)
			{
				pNearest = &button;
				fBest = fDistance;
			}
		}
		if (pNearest)
		{
			if (entry.nPressed)
			{
				pNearest->nFlags |= k_nHudButtonHeld;
				// Only a touch that starts here claims the button; one that slides on sets Held
				// alone and cannot click it.
				if (!entry.nPreviouslyPressed)
				{
					pNearest->nTouchMask |= nBit;
					pNearest->nFlags |= k_nHudButtonPressedDown;
				}
			}
			else if (pNearest->nTouchMask & nBit)
			{
				pNearest->nFlags |= k_nHudButtonClicked;
			}
		}
		// Cleared on every button, as the finger may lift away from the one it claimed, and only
		// after the click test has read the bit.
		if (!entry.nPressed)
			for (int b = 0; b < nCount; ++b)
				buttons[b].nTouchMask &= ~nBit;
	}

	// PressedDown outlives the hold by one step, so the release can still be seen with it.
	for (int b = 0; b < nCount; ++b)
		if (!(buttons[b].nFlags & (k_nHudButtonHeld | k_nHudButtonWasHeld)))
			buttons[b].nFlags &= ~k_nHudButtonPressedDown;
}

void Hud::CoupleJointArea()
{
	HudButton* pSlowMo = g_ppHudButtons[eHudButtonSlowMo];
	HudButton* pSpinCam = g_ppHudButtons[eHudButtonSpinCam];
	HudButton* pJoint = g_ppHudButtons[eHudButtonJoint];
	if (!pSlowMo || !pSpinCam || !pJoint)
		return;
	constexpr uint32_t k_nNewlyPressed = k_nHudButtonPressedDown | k_nHudButtonHeld;
	if ((pJoint->nFlags & k_nNewlyPressed) == k_nNewlyPressed)
	{
		pSlowMo->nFlags |= k_nHudButtonPressedDown;
		pSpinCam->nFlags |= k_nHudButtonPressedDown;
	}
	// The flag passed on lacks Held, so a press handed over by the joint area does not count here
	// as a press of its own.
	if ((pSlowMo->nFlags & k_nNewlyPressed) == k_nNewlyPressed || (pSpinCam->nFlags & k_nNewlyPressed) == k_nNewlyPressed)
		pJoint->nFlags |= k_nHudButtonPressedDown;
}

uint32_t Hud_GetButtonTouchMask(int nButton)
{
	if (nButton < 0 || nButton >= eHudButtonCount || !g_ppHudButtons[nButton])
		return 0;
	return g_ppHudButtons[nButton]->nTouchMask;
}
