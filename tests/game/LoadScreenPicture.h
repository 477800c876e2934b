#pragma once

#include <vector>

#include "game/hud/LoadScreen.h"
#include "support/GLTest.h"

// The load-screen pictures are padded into a 1024 x 1024 texture from its top-left corner: the phone
// picture is 640 wide, the tablet picture 768, so column 700 tells them apart.
inline bool LoadScreenIsTabletPicture()
{
	const std::vector<Rgba> pixels = GLTest_ReadTexture(g_loadScreen.texture.nId, 1024, 1024);
	if (pixels.size() != 1024u * 1024u)
		return false;
	const Rgba& pixel = pixels[100 * 1024 + 700];
	return pixel.r + pixel.g + pixel.b > 30;
}
