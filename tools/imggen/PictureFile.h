#pragma once

#include "Pictures.h"

#include <string>

// Writes a picture as PNG or as JPEG (quality 92, no chroma subsampling), chosen by the name's
// ending; false, with the reason on stderr, for any other name or when the file cannot be written.
bool Picture_WriteFile(const Picture& picture, const std::string& path);
