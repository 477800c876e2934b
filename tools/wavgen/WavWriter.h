#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the frames as a 22050 Hz mono signed 16-bit PCM WAV file, the one format the game's
// sample loader takes. Written under a temporary name and renamed, so a failed run leaves no half
// file behind. False when the file cannot be written.
bool WavWriter_Write(const std::string& sPath, const std::vector<int16_t>& frames);
