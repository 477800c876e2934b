#pragma once

// The news screen. Play opens it when the server has an article the player has not read.
class UiFormNews
{
public:
	// Leaving the screen returns to play rather than to the main menu.
	static bool s_bExitToGame;
};
