#pragma once

struct BoardDrawInputs;

// The follow mission's ghost board shows: a running follow or repeat mission in play, after the
// start countdown, with the replay buffers made.
bool Game_IsGhostBoardShown();

// The board drawing steps' inputs from this frame's game state: camera, park light, brightness,
// slow motion, the board preview, the ghost frame (when shown) and the cube maps.
void Game_FillBoardDrawInputs(BoardDrawInputs& inputs);
