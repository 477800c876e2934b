#pragma once

class Game;

// The board half of the touch operations: a press during play becomes one of the three board
// fingers, according to where its line through the camera meets the board; a release frees the
// fingers of its slot; a cancelled gesture frees them all.

// After the touch table has the press. nTouch must be a slot 0..4.
void BoardPress_OnPressed(Game& game, int x, int y, int nTouch, float fForce);
void BoardPress_OnReleased(int nTouch);
void BoardPress_Clear();
