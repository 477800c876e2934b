#pragma once

// Set while the player's own respawn marker, placed from the options screen, replaces the park's
// start positions.
extern bool g_bCustomSessionMarker;
