#include "game/hud/Hud.h"

#include "game/frame/GameFrame.h"
#include "media/SoundMgr.h"
#include "ui/UiFont.h"

#include <cwchar>

namespace
{

HudMessageListener s_pfnMessageListener = nullptr;
void* s_pMessageListenerUser = nullptr;

// A message comes to the middle at this age, where a sticky one waits for its group to close.
constexpr float k_fMiddleAge = 0.75f;
// A message that is not sticky has crossed the screen at this age.
constexpr float k_fLeaveAge = 1.5f;
// A message line is this many 256ths of the font's height.
constexpr int32_t k_nLineHeight256ths = 350;

// A message never comes closer than this to either side of the HUD while it stands in the middle.
constexpr float k_fMessageSideMargin = 16.0f;

constexpr size_t k_nTextCapacity = sizeof(HudMessage::szText) / sizeof(HudMessage::szText[0]);

void CopyText(HudMessage& message, const wchar_t* szText)
{
	wmemset(message.szText, 0, k_nTextCapacity);
	wcsncpy(message.szText, szText, k_nTextCapacity - 1);
}

}

float Hud_MessageFit(float fHudWidth, int32_t nTextWidth)
{
	const float fRoom = fHudWidth - 2.0f * k_fMessageSideMargin;
	if (nTextWidth <= 0 || fRoom <= 0.0f || float(nTextWidth) <= fRoom)
		return 1.0f;
	return fRoom / float(nTextWidth);
}

void Hud::CentreMessage(HudMessage& message, int32_t nTextWidth) const
{
	message.fFit = Hud_MessageFit(fWidth, nTextWidth);
	const int32_t nDrawn = message.fFit < 1.0f ? int32_t(float(nTextWidth) * message.fFit) : nTextWidth;
	message.nOffsetX = -nDrawn >> 1;
}

Font::Rect Hud_MeasureText(UiFont* pFont, float fScale, const wchar_t* szText)
{
	Font::Rect rect;
	if (!pFont || !szText)
		return rect;
	const float fScaleX = pFont->fScaleX;
	const float fScaleY = pFont->fScaleY;
	pFont->fScaleX = fScale;
	pFont->fScaleY = fScale;
	pFont->GetTextRectangle(szText, &rect);
	pFont->fScaleX = fScaleX;
	pFont->fScaleY = fScaleY;
	return rect;
}

int Hud::AddMessage(const wchar_t* szText, int nFlags, Sound* pSound, float fDelay)
{
	if (!szText)
		szText = L"";
	if (s_pfnMessageListener)
		s_pfnMessageListener(szText, nFlags, s_pMessageListenerUser);
	if (!bMessagesEnabled || nMessageCount < 0 || nMessageCount >= k_nMaxMessages)
		return -1;

	// A pinned message stays the newest: the new one takes its slot and it moves up one.
	int nSlot = nMessageCount;
	const bool bInFrontOfPinned = !(uint32_t(nFlags) & k_nHudMessagePinned) && nMessageCount > 0
		&& (messages[nMessageCount - 1].nFlags & k_nHudMessagePinned);
	if (bInFrontOfPinned)
	{
		messages[nMessageCount] = messages[nMessageCount - 1];
		nSlot = nMessageCount - 1;
	}
	++nMessageCount;

	HudMessage& message = messages[nSlot];
	message.fAge = 0.0f;
	CopyText(message, szText);
	message.nPendingSlide = 0;
	const Font::Rect size = Hud_MeasureText(pMessageFont, fMessageFontScale, message.szText);
	CentreMessage(message, size.width);
	const int32_t nLine = (size.height * k_nLineHeight256ths) >> 8;
	if (bInFrontOfPinned)
	{
		HudMessage& pinned = messages[nSlot + 1];
		message.nY = pinned.nY;
		message.nPendingSlide = pinned.nPendingSlide;
		pinned.nPendingSlide += nLine;
	}
	else
	{
		message.nY = nMessageCount >= 2 ? messages[nSlot - 1].nY + nLine : 0;
	}
	message.nFlags = uint32_t(nFlags);
	message.pSound = pSound;
	message.fSoundTime = fDelay + k_fMiddleAge;
	message.nGroup = nMessageGroup;
	return nMessageGroup;
}

bool Hud::ReplaceNewestMessageText(int32_t nGroup, const wchar_t* szText)
{
	if (nMessageCount < 1 || nMessageCount > k_nMaxMessages || !szText)
		return false;
	HudMessage& message = messages[nMessageCount - 1];
	if (message.nGroup != nGroup)
		return false;
	CopyText(message, szText);
	CentreMessage(message, Hud_MeasureText(pMessageFont, fMessageFontScale, message.szText).width);
	return true;
}

void Hud::UpdateMessages()
{
	if (nMessageCount > k_nMaxMessages)
		nMessageCount = k_nMaxMessages;
	int nOlderSticky = 0;
	int nOlderHeld = 0;
	int i = 0;
	while (i < nMessageCount)
	{
		HudMessage& message = messages[i];
		message.fAge += k_fStepSeconds;
		if (message.pSound && message.fAge > message.fSoundTime)
		{
			if (g_pSoundMgr)
				g_pSoundMgr->PlaySound(message.pSound, int(fMessageSoundVolume * 65536.0f), 0);
			message.pSound = nullptr;
		}
		if (message.nPendingSlide >= 1)
		{
			const int32_t nStep = message.nPendingSlide >= 2 ? 2 : 1;
			message.nY += nStep;
			message.nPendingSlide -= nStep;
		}
		if (message.nFlags & k_nHudMessageSticky)
		{
			bool bHeld = false;
			if (message.fAge > k_fMiddleAge)
			{
				message.fAge = k_fMiddleAge;
				bHeld = true;
			}
			if (message.nGroup < nMessageGroup)
			{
				++nOlderSticky;
				if (bHeld)
					++nOlderHeld;
			}
		}
		else if (message.fAge > k_fLeaveAge)
		{
			for (int j = i + 1; j < nMessageCount; ++j)
				messages[j - 1] = messages[j];
			--nMessageCount;
			continue;
		}
		++i;
	}

	// The held messages of closed groups leave together, once every one of them is waiting.
	if (nOlderHeld >= 1 && nOlderHeld == nOlderSticky)
		for (int j = 0; j < nMessageCount; ++j)
			if ((messages[j].nFlags & k_nHudMessageSticky) && messages[j].nGroup < nMessageGroup)
				messages[j].nFlags &= ~k_nHudMessageSticky;
}

void Hud_SetMessageListener(HudMessageListener pfnListener, void* pUser)
{
	s_pfnMessageListener = pfnListener;
	s_pMessageListenerUser = pUser;
}
