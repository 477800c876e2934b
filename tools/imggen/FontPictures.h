#pragma once

#include "Pictures.h"

#include <cstdint>

// The start picture of a glyph atlas (RGBA): transparent white where glyphs go, and in the bottom
// rows the band the text's background strip samples: a dark, softly brushed stroke whose alpha
// rises from nothing at the band's top to full in its middle and falls to nothing again 5 texels
// above the bottom edge. It tiles along x (the strip wraps in u).
Picture Picture_FontAtlas(int nWidth, int nHeight, uint32_t nSeed);
