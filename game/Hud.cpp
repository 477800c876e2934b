#include "game/Hud.h"

Hud g_hud;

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
