#pragma once

// The replay editor. Play opens it from the instant-replay button.
class UiFormReplayEdit
{
public:
	// Leaving the editor returns to play rather than to the main menu.
	static bool s_bExitToGame;
};
