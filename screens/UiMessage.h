#pragma once

// The message popup with one of the game's texts and only OK to close it, over whatever screen is
// open; nothing happens before the UI manager is up.
void UiMessage_Show(int nTextId);
