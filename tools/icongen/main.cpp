// icongen: makes the game's desktop icon, a skateboard seen from above, crossing a rounded square
// of evening sky, as an RGBA PNG of any square size.
//
//   icongen <side> <out.png>
//
// The same side always gives the same bytes. Every shape is a distance field, so its edges are
// smoothed over one pixel at any size.
#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

struct Colour
{
	float r, g, b;
};

Colour Mix(const Colour& a, const Colour& b, float t)
{
	return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distance to a rounded box of half sizes (fHalfX, fHalfY) and corner radius fRadius.
float RoundedBox(float x, float y, float fHalfX, float fHalfY, float fRadius)
{
	const float qx = std::fabs(x) - fHalfX + fRadius;
	const float qy = std::fabs(y) - fHalfY + fRadius;
	const float fOutside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
	return fOutside + std::min(std::max(qx, qy), 0.0f) - fRadius;
}

// How much of a pixel a shape covers, from its distance in pixels.
float Cover(float fDistancePixels)
{
	return std::clamp(0.5f - fDistancePixels, 0.0f, 1.0f);
}

}

int main(int nArgs, char** ppszArgs)
{
	const long nSide = nArgs == 3 ? std::strtol(ppszArgs[1], nullptr, 10) : 0;
	if (nSide < 16 || nSide > 1024)
	{
		std::fprintf(stderr, "usage: icongen <side, 16 to 1024> <out.png>\n");
		return 2;
	}
	const float fPixel = 2.0f / float(nSide);   // one pixel in the picture's -1..1 units
	const Colour skyTop{0.98f, 0.55f, 0.20f};
	const Colour skyBottom{0.56f, 0.18f, 0.42f};
	const Colour grip{0.13f, 0.13f, 0.15f};
	const Colour gripEdge{0.93f, 0.90f, 0.84f};
	const Colour wheel{0.99f, 0.86f, 0.33f};
	const Colour truck{0.70f, 0.72f, 0.75f};
	// The board lies corner to corner, nose to the top right.
	const float fCos = std::cos(0.785398f);
	const float fSin = std::sin(0.785398f);

	std::vector<unsigned char> pixels(size_t(nSide) * size_t(nSide) * 4);
	for (long y = 0; y < nSide; ++y)
	{
		for (long x = 0; x < nSide; ++x)
		{
			const float px = (float(x) + 0.5f) * fPixel - 1.0f;
			const float py = (float(y) + 0.5f) * fPixel - 1.0f;
			// The tile: the sky's gradient from top to bottom, with a low sun.
			const float fTile = RoundedBox(px, py, 0.94f, 0.94f, 0.22f);
			const float fAlpha = Cover(fTile / fPixel);
			Colour colour = Mix(skyTop, skyBottom, (py + 1.0f) * 0.5f);
			const float fSun = std::hypot(px + 0.45f, py - 0.35f) - 0.28f;
			colour = Mix(colour, Colour{1.0f, 0.86f, 0.55f}, 0.6f * Cover(fSun / fPixel));

			// Board space: u along the board, v across it.
			const float u = px * fCos - py * fSin;
			const float v = px * fSin + py * fCos;
			const float fShadow = RoundedBox(u - 0.04f, v - 0.05f, 0.78f, 0.25f, 0.25f);
			colour = Mix(colour, Colour{0.10f, 0.04f, 0.10f}, 0.35f * Cover(fShadow / (6.0f * fPixel)));
			// Wheels, just beyond the deck's sides near each end, with the trucks between them.
			for (const float fEnd : {-0.50f, 0.50f})
			{
				const float fTruck = RoundedBox(u - fEnd, v, 0.05f, 0.30f, 0.03f);
				colour = Mix(colour, truck, Cover(fTruck / fPixel));
				for (const float fSide : {-0.30f, 0.30f})
				{
					const float fWheel = RoundedBox(u - fEnd, v - fSide, 0.09f, 0.07f, 0.04f);
					colour = Mix(colour, wheel, Cover(fWheel / fPixel));
				}
			}
			// The deck: a light edge round the dark grip tape, its two kicked ends rounded.
			const float fDeck = RoundedBox(u, v, 0.80f, 0.23f, 0.23f);
			colour = Mix(colour, gripEdge, Cover(fDeck / fPixel));
			colour = Mix(colour, grip, Cover((fDeck + 0.035f) / fPixel));
			// Four bolts over each truck.
			for (const float fEnd : {-0.50f, 0.50f})
				for (const float fdU : {-0.045f, 0.045f})
					for (const float fdV : {-0.07f, 0.07f})
					{
						const float fBolt = std::hypot(u - fEnd - fdU, v - fdV) - 0.022f;
						colour = Mix(colour, truck, Cover(fBolt / fPixel));
					}

			unsigned char* pOut = pixels.data() + (size_t(y) * size_t(nSide) + size_t(x)) * 4;
			pOut[0] = static_cast<unsigned char>(std::clamp(colour.r, 0.0f, 1.0f) * 255.0f + 0.5f);
			pOut[1] = static_cast<unsigned char>(std::clamp(colour.g, 0.0f, 1.0f) * 255.0f + 0.5f);
			pOut[2] = static_cast<unsigned char>(std::clamp(colour.b, 0.0f, 1.0f) * 255.0f + 0.5f);
			pOut[3] = static_cast<unsigned char>(fAlpha * 255.0f + 0.5f);
		}
	}
	const unsigned nError = lodepng::encode(ppszArgs[2], pixels, unsigned(nSide), unsigned(nSide), LCT_RGBA, 8);
	if (nError != 0)
	{
		std::fprintf(stderr, "icongen: cannot write %s: %s\n", ppszArgs[2], lodepng_error_text(nError));
		return 1;
	}
	return 0;
}
