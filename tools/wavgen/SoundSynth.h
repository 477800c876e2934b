#pragma once

#include "SoundRecipe.h"

#include <cstdint>
#include <vector>

// The frames of a recipe at 22050 Hz, mono, signed 16-bit. The same recipe always gives the same
// frames. A loop's last frame runs on into its first: its end is cross-faded into its start; a
// one-shot ends in silence.
// nClipped counts frames that had to be clipped to full scale.
std::vector<int16_t> SoundSynth_Make(const SoundRecipe& recipe, int& nClipped);
