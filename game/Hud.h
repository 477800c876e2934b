#pragma once

#include <cstdint>

// Message flag bits.
constexpr uint32_t k_nHudMessageSticky = 0x1;      // held half way across until its group is closed
constexpr uint32_t k_nHudMessageHighlight = 0x2;   // drawn red
constexpr uint32_t k_nHudMessagePinned = 0x4;      // stays below the later messages of its group

// One text message of the HUD's stack.
struct HudMessage
{
	uint32_t nFlags = 0;
	int32_t nGroup = 0;     // the message group current when it was added
};

// The in-game overlay's message stack. Messages belong to groups: a run, a park or a mission opens
// a new group, and what the old group pinned or held lets go.
class Hud
{
public:
	static constexpr int k_nMaxMessages = 8;

	// Closes the current message group: the group number grows by 1 and every live message of the
	// groups up to the old number loses its pinned bit.
	void NewMessageGroup();
	// The HUD-messages option applied: on enables messages; off closes the group and disables them,
	// so that nothing already queued stays pinned and nothing new is added.
	void ApplyMessagesOption(bool bShowMessages);

	int32_t nMessageCount = 0;              // live messages, oldest first
	HudMessage messages[k_nMaxMessages];
	int32_t nMessageGroup = 0;
	uint8_t bMessagesEnabled = 1;
};

extern Hud g_hud;
