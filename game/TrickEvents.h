#pragma once

#include <cstdint>

// The events the trick detector reports for the replay: tricks with their quality byte, grinds
// with theirs, and the starts of late tricks and of tricks out of a grind. The replay keeps them
// with its newest recorded frame; there is no recording yet, so they are dropped, as while no
// frame is recorded. A listener (for tests) hears every one.

enum TrickEventKind : int32_t
{
	eTrickEventTrick = 0,
	eTrickEventGrind = 1,
	eTrickEventGrindStart = 2,
	eTrickEventLateTrickStart = 3,
};

struct TrickEvent
{
	TrickEventKind eKind = eTrickEventTrick;
	int32_t nId = 0;          // trick id or grind kind
	uint32_t nQuality = 0;    // the byte of a trick, the 16 bits of a grind
};

void TrickEvents_AddTrick(int32_t nTrick, uint8_t nQuality);
void TrickEvents_AddGrind(int32_t nGrind, uint16_t nQuality);
void TrickEvents_AddGrindStart();
void TrickEvents_AddLateTrickStart();

using TrickEventListener = void (*)(const TrickEvent& event, void* pUser);
// Null (the default) tells no one.
void TrickEvents_SetListener(TrickEventListener pfnListener, void* pUser);
