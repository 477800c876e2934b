#pragma once

#include <cstdint>

class Sound;

// Message flag bits.
constexpr uint32_t k_nHudMessageSticky = 0x1;      // held half way across until its group is closed
constexpr uint32_t k_nHudMessageHighlight = 0x2;   // drawn red
constexpr uint32_t k_nHudMessagePinned = 0x4;      // stays below the later messages of its group

// One text message of the HUD's stack.
struct HudMessage
{
	uint32_t nFlags = 0;
	int32_t nGroup = 0;     // the message group current when it was added
	int32_t nOffsetX = 0;   // -(text width) / 2, to centre it
	wchar_t szText[65] = {};   // at most 64 characters
};

class UiFont;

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
	// Queues a message of at most 64 characters, after fDelay seconds, playing pSound when shown;
	// its line number, or -1 when the HUD is off or already holds 8 messages. The messages are
	// not drawn yet: the HUD answers as one that is off.
	int AddMessage(const wchar_t* szText, int nFlags, Sound* pSound, float fDelay);

	int32_t nMessageCount = 0;              // live messages, oldest first
	HudMessage messages[k_nMaxMessages];
	int32_t nMessageGroup = 0;
	uint8_t bMessagesEnabled = 1;
	UiFont* pMessageFont = nullptr;         // null until the fonts are made
	float fMessageFontScale = 1.0f;

	// Replaces the text of the newest live message when it belongs to group nGroup (a running
	// message such as a combo's score), cut to 64 characters and centred again with the message
	// font at its scale; false, nothing changed, otherwise.
	bool ReplaceNewestMessageText(int32_t nGroup, const wchar_t* szText);
};

extern Hud g_hud;

// Told of every message asked for, shown or not (a test aid). Null (the default) tells no one.
using HudMessageListener = void (*)(const wchar_t* szText, int nFlags, void* pUser);
void Hud_SetMessageListener(HudMessageListener pfnListener, void* pUser);
