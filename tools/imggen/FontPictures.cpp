/*
 * Clears the glyph atlas to transparent white, then shades the band rows near the bottom from
 * seeded Noise, so the same sizes and seed give the same pixels.
 */
#include "FontPictures.h"

#include "Noise.h"
#include "media/Font.h"

#include <algorithm>
#include <cmath>

Picture Picture_FontAtlas(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture;
	picture.nWidth = nWidth;
	picture.nHeight = nHeight;
	picture.nChannels = 4;
	picture.pixels.assign(size_t(nWidth) * size_t(nHeight) * 4, 255);
	for (size_t i = 3; i < picture.pixels.size(); i += 4)
		picture.pixels[i] = 0;

	const Noise noise(nSeed);
	const float fTop = Font::k_fBandTopV * float(nHeight);
	const float fBottom = float(nHeight - Font::k_nBandBottomTexels);
	const int nFirstRow = std::max(0, int(std::floor(fTop)));
	// Brush streaks run along x; the period makes them repeat exactly once across the picture.
	const int nPeriod = 16;
	for (int y = nFirstRow; y < nHeight; ++y)
	{
		// Taken at the pixel's centre: 0 at the band's top, 1 at its bottom. Rows outside that
		// range stay transparent white.
		const float t = (float(y) + 0.5f - fTop) / (fBottom - fTop);
		if (t <= 0.0f || t >= 1.0f)
			continue;
		// The 0.6 power steepens the fade: a tenth of the way in, the sine's 0.31 becomes about
		// 0.49.
		const float fProfile = std::pow(std::sin(3.14159265f * t), 0.6f);
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = float(x) / float(nWidth) * float(nPeriod);
			const float fStreak = noise.Fractal(u, t * 3.0f, 0.0f, 3, nPeriod);
			// The noise lies in 0..1, so a streak takes away at most a fifth of the alpha.
			const float fAlpha = 255.0f * fProfile * (0.8f + 0.2f * fStreak);
			const float fShade = 18.0f + 30.0f * fStreak;
			unsigned char* p = &picture.pixels[(size_t(y) * size_t(nWidth) + size_t(x)) * 4];
			p[0] = static_cast<unsigned char>(fShade * 0.8f);
			p[1] = static_cast<unsigned char>(fShade * 0.9f);
			p[2] = static_cast<unsigned char>(fShade);
			p[3] = static_cast<unsigned char>(std::clamp(fAlpha, 0.0f, 255.0f));
		}
	}
	return picture;
}
