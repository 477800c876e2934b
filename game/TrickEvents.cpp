/*
 * Packs each trick or grind report into a TrickEvent and hands it to the listener within the same
 * call; with no listener set, the report is dropped.
 */
#include "game/TrickEvents.h"

namespace
{
TrickEventListener s_pfnListener = nullptr;
void* s_pListenerUser = nullptr;

void Tell(TrickEventKind eKind, int32_t nId, uint32_t nQuality)
{
	if (!s_pfnListener)
		return;
	TrickEvent event;
	event.eKind = eKind;
	event.nId = nId;
	event.nQuality = nQuality;
	// The event is a local, so a listener must copy what it wants to keep.
	s_pfnListener(event, s_pListenerUser);
}
}   // namespace

void TrickEvents_AddTrick(int32_t nTrick, uint8_t nQuality)
{
	Tell(eTrickEventTrick, nTrick, nQuality);
}

void TrickEvents_AddGrind(int32_t nGrind, uint16_t nQuality)
{
	Tell(eTrickEventGrind, nGrind, nQuality);
}

void TrickEvents_AddGrindStart()
{
	Tell(eTrickEventGrindStart, 0, 0);
}

void TrickEvents_AddLateTrickStart()
{
	Tell(eTrickEventLateTrickStart, 0, 0);
}

void TrickEvents_SetListener(TrickEventListener pfnListener, void* pUser)
{
	// There is one slot: a new listener and its pUser replace the earlier pair.
	s_pfnListener = pfnListener;
	s_pListenerUser = pUser;
}
