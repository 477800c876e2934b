#pragma once

// The UI image atlas: reads the list of pictures (name, rectangle, vector shapes), paints them
// white on transparent into a 256 x 512 RGBA picture and writes it as PNG, with the rectangles as
// g_packedImageCoords_ constants for the code. Refuses a list with a bad line, a rectangle outside
// the atlas, two overlapping rectangles or a picture that paints nothing.
bool HudAtlas_Make(const char* szListFile, const char* szPngFile, const char* szIncFile);
