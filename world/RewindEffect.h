#pragma once

// Strength of the rewind effect on the picture, 0 (none) to 1: the game's frame sets it while the
// board is being rewound and clears it in play; the park's drawing passes tint by it.
extern float g_fRewindSpecialFx;
