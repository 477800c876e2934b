#pragma once

#include <cstdint>

// Shows a trick's or grind's name on the HUD.
void TrickScoring_ShowName(int32_t nTextId);
// Adds a trick (id x 2) or grind (kind x 2 + 1) to the running combo where the board is, and to
// the recent tricks; nothing once the combo holds its 128.
void TrickScoring_Buffer(uint32_t nCode);
