/*
 * Passes every message request to the registered listener, if there is one, and queues nothing:
 * AddMessage answers -1 each time. A null text reaches the listener as an empty string.
 */
#include "game/Hud.h"

namespace
{
HudMessageListener s_pfnMessageListener = nullptr;
void* s_pMessageListenerUser = nullptr;
}   // namespace

int Hud::AddMessage(const wchar_t* szText, int nFlags, Sound*, float)
{
	if (s_pfnMessageListener)
		s_pfnMessageListener(szText ? szText : L"", nFlags, s_pMessageListenerUser);
	return -1;
}

void Hud_SetMessageListener(HudMessageListener pfnListener, void* pUser)
{
	s_pfnMessageListener = pfnListener;
	s_pMessageListenerUser = pUser;
}
