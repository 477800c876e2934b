#pragma once

#include "media/WString.h"

// A text waiting to be shown to the player (one of the game's own constant texts), null when
// none; the after-frame tasks show it.
extern const char* g_pErrorMessageToShow;

// Shows a text to the player: in the menus as a message popup at once; in play as the same popup
// over the pass-through screen, which resumes play when the popup is closed; otherwise, or when
// no popup can open, it waits as g_pErrorMessageToShow unless a text waits already.
void Game_ShowErrorMessage(const char* szText);

// A text of the language tables waiting the same way, by its id; 0 when none.
extern int g_nErrorTextToShow;

// Game_ShowErrorMessage for a text of the language tables, by its id: it waits as
// g_nErrorTextToShow unless one waits already.
void Game_ShowErrorText(int nTextId);

// The popup's text: one character per byte, byte 0x80 the euro sign.
WString Game_ErrorMessageText(const char* szText);
