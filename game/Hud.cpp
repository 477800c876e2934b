/*
 * Keeps the HUD's message stack: it closes groups, switches messages on and off and rewrites the
 * newest text. The group number only grows here, so comparing numbers tells old messages from new
 * ones.
 */
#include "game/Hud.h"

#include "ui/UiFont.h"

#include <cwchar>

Hud g_hud;

void Hud::NewMessageGroup()
{
	// With group 3 current, nClosed is 3 and the counter moves to 4, so messages numbered 3 or
	// lower lose their pin.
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

bool Hud::ReplaceNewestMessageText(int32_t nGroup, const wchar_t* szText)
{
	if (nMessageCount < 1 || nMessageCount > k_nMaxMessages || !szText)
		return false;
	HudMessage& message = messages[nMessageCount - 1];
	if (message.nGroup != nGroup)
		return false;
	const size_t nCapacity = sizeof(message.szText) / sizeof(message.szText[0]);
	wcsncpy(message.szText, szText, nCapacity - 1);
	// wcsncpy writes no terminator when the text fills all the room it is given.
	message.szText[nCapacity - 1] = 0;
	int32_t nWidth = 0;
	if (pMessageFont)
	{
		// The font's own scale is kept and put back, since the font is only borrowed here for
		// measuring.
		const float fScaleX = pMessageFont->fScaleX;
		const float fScaleY = pMessageFont->fScaleY;
		pMessageFont->fScaleX = fMessageFontScale;
		pMessageFont->fScaleY = fMessageFontScale;
		nWidth = pMessageFont->GetTextWidth(message.szText);
		pMessageFont->fScaleX = fScaleX;
		pMessageFont->fScaleY = fScaleY;
	}
	// The minus applies before the shift, so a width of 100 gives -50 and 101 gives -51; without a
	// font the offset is 0.
	message.nOffsetX = -nWidth >> 1;
	return true;
}
