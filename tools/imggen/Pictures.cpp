#include "Noise.h"
#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace
{

Picture MakePicture(int nWidth, int nHeight, int nChannels)
{
	Picture picture;
	picture.nWidth = nWidth;
	picture.nHeight = nHeight;
	picture.nChannels = nChannels;
	picture.pixels.assign(static_cast<size_t>(nWidth) * nHeight * nChannels, 0);
	return picture;
}

unsigned char ToByte(float f)
{
	return static_cast<unsigned char>(std::clamp(f, 0.0f, 255.0f) + 0.5f);
}

void Put(Picture& picture, int x, int y, float r, float g, float b)
{
	unsigned char* p = picture.pixels.data() + (static_cast<size_t>(y) * picture.nWidth + x) * picture.nChannels;
	p[0] = ToByte(r);
	p[1] = ToByte(g);
	p[2] = ToByte(b);
	if (picture.nChannels == 4)
		p[3] = 255;
}

float Mix(float a, float b, float t)
{
	return a + (b - a) * t;
}

// Sky colour in a direction: a gradient from a hazy horizon to a deep zenith, with clouds drawn
// from 3-D noise on the unit sphere so that neighbouring faces agree along their edges. Below
// the horizon (cube maps only) a dim ground.
void SkyColour(const Noise& noise, float x, float y, float z, float* pfColour)
{
	const float fLength = std::sqrt(x * x + y * y + z * z);
	x /= fLength;
	y /= fLength;
	z /= fLength;
	if (y < 0.0f)
	{
		const float fGround = 0.6f + 0.4f * noise.Fractal(x * 6.0f + 40.0f, y * 6.0f, z * 6.0f, 4);
		const float fFade = std::min(1.0f, -y * 8.0f);
		pfColour[0] = Mix(190.0f, 96.0f * fGround, fFade);
		pfColour[1] = Mix(200.0f, 90.0f * fGround, fFade);
		pfColour[2] = Mix(210.0f, 80.0f * fGround, fFade);
		return;
	}
	const float t = std::pow(y, 0.5f);
	float r = Mix(190.0f, 60.0f, t);
	float g = Mix(205.0f, 110.0f, t);
	float b = Mix(225.0f, 205.0f, t);
	const float fCloud = noise.Fractal(x * 3.0f + 10.0f, y * 3.0f + 10.0f, z * 3.0f + 10.0f, 5);
	const float fCover = std::clamp((fCloud - 0.5f) * 4.0f, 0.0f, 1.0f) * std::min(1.0f, y * 6.0f + 0.3f);
	r = Mix(r, 245.0f, fCover);
	g = Mix(g, 245.0f, fCover);
	b = Mix(b, 250.0f, fCover);
	pfColour[0] = r;
	pfColour[1] = g;
	pfColour[2] = b;
}

}

Picture Picture_TestPattern(int nWidth, int nHeight)
{
	static const float s_fBars[8][3] = {
		{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
		{255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0},
	};
	Picture picture = MakePicture(nWidth, nHeight, 3);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = (x + 0.5f) / nWidth;
			const float v = (y + 0.5f) / nHeight;
			if (v < 1.0f / 3.0f)
			{
				const float* c = s_fBars[std::min(7, x * 8 / nWidth)];
				Put(picture, x, y, c[0], c[1], c[2]);
			}
			else if (v < 2.0f / 3.0f)
			{
				const int nCell = std::max(1, nWidth / 16);
				const float f = ((x / nCell + y / nCell) & 1) ? 255.0f : 0.0f;
				Put(picture, x, y, f, f, f);
			}
			else
			{
				const int nBand = static_cast<int>((v - 2.0f / 3.0f) * 12.0f);
				const float f = u * 255.0f;
				Put(picture, x, y, nBand != 1 && nBand != 3 ? f : 0, nBand != 2 && nBand != 3 ? f : 0, nBand != 1 && nBand != 2 ? f : 0);
			}
		}
	}
	return picture;
}

Picture Picture_Concrete(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 8;
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = static_cast<float>(x) / nWidth * nPeriod;
			const float v = static_cast<float>(y) / nHeight * nPeriod;
			const float fBase = noise.Fractal(u, v, 0.0f, 6, nPeriod);
			const float fStain = noise.Fractal(u * 0.5f, v * 0.5f, 7.0f, 3, nPeriod / 2);
			const float fGrain = noise.Lattice(x, y, 3);
			float f = 120.0f + 70.0f * fBase - 40.0f * std::max(0.0f, fStain - 0.55f) * 3.0f + 18.0f * (fGrain - 0.5f);
			if (fGrain > 0.985f)
				f -= 45.0f;   // pits
			Put(picture, x, y, f, f * 0.98f, f * 0.95f);
		}
	}
	return picture;
}

Picture Picture_Wood(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 4;
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = static_cast<float>(x) / nWidth * nPeriod;
			const float v = static_cast<float>(y) / nHeight * nPeriod;
			// Rings are stretched along x: the noise bends the lines, the sine makes the rings.
			const float fBend = noise.Fractal(u * 0.5f, v * 2.0f, 1.0f, 4, nPeriod / 2);
			const float fRing = 0.5f + 0.5f * std::sin((v * 6.0f + fBend * 4.0f) * 3.14159265f);
			const float fFine = noise.Fractal(u * 8.0f, v * 64.0f, 2.0f, 2, nPeriod * 8);
			const float t = std::pow(fRing, 3.0f) * 0.7f + fFine * 0.3f;
			Put(picture, x, y, Mix(200.0f, 125.0f, t), Mix(155.0f, 82.0f, t), Mix(105.0f, 48.0f, t));
		}
	}
	return picture;
}

Picture Picture_Deck(int nWidth, int nHeight, uint32_t nSeed)
{
	// Maple grain along the deck (the picture's rows run along it), the printed graphic over it: a
	// red ring round a cream disc in the middle between two teal bands. The deck is about four times
	// as long as it is wide, so the ring is drawn four times as wide as high to look round.
	const Picture wood = Picture_Wood(nHeight, nWidth, nSeed);
	Picture picture = MakePicture(nWidth, nHeight, 3);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const unsigned char* pWood = wood.pixels.data() + (static_cast<size_t>(x) * wood.nWidth + y) * 3;
			float r = pWood[0];
			float g = pWood[1];
			float b = pWood[2];
			const float u = (static_cast<float>(x) + 0.5f) / nWidth - 0.5f;
			const float v = (static_cast<float>(y) + 0.5f) / nHeight - 0.5f;
			const float d = std::sqrt((u / 0.38f) * (u / 0.38f) + (v / 0.095f) * (v / 0.095f));
			const float fBand = std::fabs(std::fabs(v) - 0.21f);
			// Ink takes on a little of the grain below it.
			const float fGrain = 0.8f + 0.2f * (pWood[0] / 200.0f);
			if (d < 0.55f)
			{
				r = 236.0f * fGrain;
				g = 222.0f * fGrain;
				b = 184.0f * fGrain;
			}
			else if (d > 0.72f && d < 1.0f)
			{
				r = 176.0f * fGrain;
				g = 34.0f * fGrain;
				b = 42.0f * fGrain;
			}
			else if (fBand < 0.012f)
			{
				r = 22.0f * fGrain;
				g = 96.0f * fGrain;
				b = 104.0f * fGrain;
			}
			Put(picture, x, y, r, g, b);
		}
	}
	return picture;
}

Picture Picture_Sky(int nWidth, int nHeight, uint32_t nSeed, int nFace)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			// Texture coordinates of the pixel centre, then the hemicube point they map to.
			const float u = (x + 0.5f) / nWidth;
			const float v = (y + 0.5f) / nHeight;
			float px = 0.0f, py = 1.0f - v, pz = 0.0f;
			switch (nFace)
			{
			case 0: px = 2.0f * u - 1.0f; pz = -1.0f; break;
			case 1: px = 1.0f - 2.0f * u; pz = 1.0f; break;
			case 2: px = -1.0f; pz = 1.0f - 2.0f * u; break;
			case 3: px = 1.0f; pz = 2.0f * u - 1.0f; break;
			default: px = 2.0f * u - 1.0f; py = 1.0f; pz = 1.0f - 2.0f * v; break;
			}
			float fColour[3];
			SkyColour(noise, px, py, pz, fColour);
			Put(picture, x, y, fColour[0], fColour[1], fColour[2]);
		}
	}
	return picture;
}

Picture Picture_CubeFace(int nWidth, int nHeight, uint32_t nSeed, int nFace)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			// GL's cube-map face axes: s across, t down, both from -1 to 1.
			const float s = 2.0f * (x + 0.5f) / nWidth - 1.0f;
			const float t = 2.0f * (y + 0.5f) / nHeight - 1.0f;
			float dx, dy, dz;
			switch (nFace)
			{
			case 0: dx = 1.0f; dy = -t; dz = -s; break;
			case 1: dx = -1.0f; dy = -t; dz = s; break;
			case 2: dx = s; dy = 1.0f; dz = t; break;
			case 3: dx = s; dy = -1.0f; dz = -t; break;
			case 4: dx = s; dy = -t; dz = 1.0f; break;
			default: dx = -s; dy = -t; dz = -1.0f; break;
			}
			float fColour[3];
			SkyColour(noise, dx, dy, dz, fColour);
			Put(picture, x, y, fColour[0], fColour[1], fColour[2]);
		}
	}
	return picture;
}

Picture Picture_LoadScreen(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = (x + 0.5f) / nWidth;
			const float v = (y + 0.5f) / nHeight;
			float r = Mix(40.0f, 230.0f, v * v);
			float g = Mix(30.0f, 120.0f, v * v);
			float b = Mix(90.0f, 70.0f, v);
			// Flat ground below 70 % of the height and a quarter pipe rising on the right: the solid
			// part of the ramp's square is what lies outside the arc centred on its top-left corner.
			const float fRadius = 0.35f;
			const float fDx = u - (1.0f - fRadius);
			const float fDy = v - (0.7f - fRadius);
			const bool bRamp = v > 0.7f || (fDx >= 0.0f && fDy >= 0.0f && fDx * fDx + fDy * fDy > fRadius * fRadius);
			if (bRamp)
			{
				const float f = 25.0f + 20.0f * noise.Fractal(u * 40.0f, v * 40.0f, 5.0f, 3);
				r = f;
				g = f;
				b = f * 1.2f;
			}
			Put(picture, x, y, r, g, b);
		}
	}
	return picture;
}

Picture Picture_Spot(int nWidth, int nHeight)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float dx = 2.0f * (x + 0.5f) / nWidth - 1.0f;
			const float dy = 2.0f * (y + 0.5f) / nHeight - 1.0f;
			const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
			const float f = 255.0f * (1.0f - d * d * (3.0f - 2.0f * d));
			Put(picture, x, y, f, f, f);
		}
	}
	return picture;
}

Picture Picture_BoardShadow(int nWidth, int nHeight)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float dx = std::fabs(2.0f * (x + 0.5f) / nWidth - 1.0f);
			const float dy = std::fabs(2.0f * (y + 0.5f) / nHeight - 1.0f);
			// A squircle's radius: round corners, straight-ish sides along the quad's edges.
			const float d = std::sqrt(std::sqrt(dx * dx * dx * dx + dy * dy * dy * dy));
			const float t = std::clamp((d - 0.6f) / 0.38f, 0.0f, 1.0f);
			const float f = 255.0f * (1.0f - t * t * (3.0f - 2.0f * t));
			Put(picture, x, y, f, f, f);
		}
	}
	return picture;
}

Picture Picture_Flat(int nWidth, int nHeight, uint32_t nColour, int nChannels, uint8_t nAlpha)
{
	Picture picture = MakePicture(nWidth, nHeight, nChannels);
	for (int y = 0; y < nHeight; ++y)
		for (int x = 0; x < nWidth; ++x)
		{
			Put(picture, x, y, static_cast<float>((nColour >> 16) & 255), static_cast<float>((nColour >> 8) & 255), static_cast<float>(nColour & 255));
			if (nChannels == 4)
				picture.pixels[(static_cast<size_t>(y) * nWidth + x) * 4 + 3] = nAlpha;
		}
	return picture;
}

namespace
{

// Calls fnTexel(x, y, u, v) for every texel, u and v running from 0 to fPeriod across the picture.
template <typename Fn>
void ForEachTexel(const Picture& picture, float fPeriod, Fn fnTexel)
{
	for (int y = 0; y < picture.nHeight; ++y)
		for (int x = 0; x < picture.nWidth; ++x)
			fnTexel(x, y, static_cast<float>(x) / picture.nWidth * fPeriod, static_cast<float>(y) / picture.nHeight * fPeriod);
}

void PutAlpha(Picture& picture, int x, int y, float a)
{
	picture.pixels[(static_cast<size_t>(y) * picture.nWidth + x) * 4 + 3] = ToByte(a);
}

// 0 below fEdge0, 1 above fEdge1, a smooth ramp between.
float SmoothStep(float fEdge0, float fEdge1, float f)
{
	const float t = std::clamp((f - fEdge0) / (fEdge1 - fEdge0), 0.0f, 1.0f);
	return t * t * (3.0f - 2.0f * t);
}

// Distance from v to the nearest multiple of fPeriod.
float ToNearest(float v, float fPeriod)
{
	const float f = v - fPeriod * std::floor(v / fPeriod + 0.5f);
	return std::fabs(f);
}

}

Picture Picture_Asphalt(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 8;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		const float fBase = noise.Fractal(u, v, 0.0f, 5, nPeriod);
		// Stones: bright grains where the fine lattice hash is high, darker tar between.
		const float fGrain = noise.Lattice(x, y, 11);
		const float fStone = noise.At(u * 4.0f, v * 4.0f, 3.0f, nPeriod * 4);
		float f = 52.0f + 30.0f * fBase + 14.0f * (fGrain - 0.5f);
		if (fStone > 0.72f)
			f += 40.0f * (fStone - 0.72f) * 3.5f;
		if (fGrain > 0.992f)
			f += 60.0f;
		Put(picture, x, y, f, f * 0.99f, f * 1.02f);
	});
	return picture;
}

Picture Picture_Steel(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 4;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		// Brushing runs along x: noise stretched 64 times across.
		const float fBrush = noise.Fractal(u * 0.25f, v * 32.0f, 0.0f, 3, nPeriod * 8);
		const float fSmudge = noise.Fractal(u, v, 5.0f, 3, nPeriod);
		const float f = 150.0f + 50.0f * fBrush - 30.0f * fSmudge;
		Put(picture, x, y, f * 0.97f, f, f * 1.04f);
	});
	return picture;
}

Picture Picture_PaintedSteel(int nWidth, int nHeight, uint32_t nSeed)
{
	// Dark or deep colours that stand off pale paving and grey concrete: a rail a few pixels wide
	// on the screen reads by its colour, not by its brushing.
	static const float s_afPaints[][3] = {
		{34.0f, 36.0f, 40.0f},     // black
		{150.0f, 34.0f, 28.0f},    // red
		{30.0f, 58.0f, 140.0f},    // blue
		{224.0f, 168.0f, 20.0f},   // yellow
		{32.0f, 96.0f, 52.0f},     // green
	};
	const float* pfPaint = s_afPaints[nSeed % (sizeof(s_afPaints) / sizeof(s_afPaints[0]))];
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 4;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		// Gloss brushed along x, and the paint scraped to bare steel in a few thin streaks where
		// boards have ground it.
		const float fBrush = noise.Fractal(u * 0.25f, v * 32.0f, 0.0f, 3, nPeriod * 8);
		const float fScrape = noise.Fractal(u * 0.5f, v * 8.0f, 7.0f, 3, nPeriod * 2);
		const float fShade = 0.85f + 0.3f * fBrush;
		const float fBare = std::clamp((fScrape - 0.72f) * 8.0f, 0.0f, 0.6f);
		const float fSteel = 120.0f + 40.0f * fBrush;
		Put(picture, x, y, Mix(pfPaint[0] * fShade, fSteel, fBare), Mix(pfPaint[1] * fShade, fSteel, fBare),
			Mix(pfPaint[2] * fShade, fSteel * 1.04f, fBare));
	});
	return picture;
}

Picture Picture_Roof(int nWidth, int nHeight, uint32_t nSeed)
{
	// An arena's roof seen from the floor: dark and even, its trusses twice a repeat each way only a
	// shade darker and soft-edged, and nothing of the floor's grain, so it reads as a ceiling, not a
	// second floor. A hard line repeated over a roof 64 wide a picture shimmers into a grid that
	// draws the eye up and away from the course.
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 2;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		const float fU = u / float(nPeriod) * 2.0f, fV = v / float(nPeriod) * 2.0f;
		const float fBeam = std::min(std::fabs(fU - std::round(fU)), std::fabs(fV - std::round(fV)));
		const float fShadow = 1.0f - SmoothStep(0.01f, 0.05f, fBeam);
		const float fHaze = noise.Fractal(u, v, 3.0f, 2, nPeriod);
		const float f = 40.0f - 7.0f * fShadow + 3.0f * fHaze;
		Put(picture, x, y, f, f * 1.03f, f * 1.12f);
	});
	return picture;
}

Picture Picture_Crowd(int nWidth, int nHeight, uint32_t nSeed)
{
	// The stands round an arena's course, dimmed as the lights leave them: two tiers of seated
	// shapes a repeat, soft-edged and only a little lighter than the seating behind them, in
	// colours drained to near grey. Small hard-edged heads and shirts in bright colours flickered
	// into static on the far walls and pulled the eye off the lit course.
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 4;
	constexpr int k_nRows = 2;
	constexpr int k_nSeats = 4;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		const float fRow = v / float(nPeriod) * float(k_nRows);
		const int nRow = int(std::floor(fRow));
		const float fSeat = u / float(nPeriod) * float(k_nSeats) + ((nRow & 1) ? 0.5f : 0.0f);
		const int nSeat = int(std::floor(fSeat));
		const float fInRow = fRow - float(nRow), fInSeat = fSeat - float(nSeat);
		const int nSeatKey = nSeat & (k_nSeats - 1), nRowKey = nRow & (k_nRows - 1);
		// Each seat is taken or not; a person is one soft shape of head and shoulders.
		const float fWho = noise.Lattice(nSeatKey, nRowKey, 17);
		const float fHead = std::hypot((fInSeat - 0.5f) * 1.6f, (fInRow - 0.32f) * 2.0f);
		const float fShoulders = std::hypot((fInSeat - 0.5f) * 1.1f, std::max(0.0f, 0.72f - fInRow) * 1.4f);
		const float fPerson = fWho > 0.3f && fInRow > 0.12f ? 1.0f - SmoothStep(0.2f, 0.34f, std::min(fHead, fShoulders)) : 0.0f;
		// The tier's step: a faint lighter edge along the top of each row's seating.
		const float fStep = 1.0f - SmoothStep(0.0f, 0.06f, fInRow);
		const float fGrain = noise.Fractal(u * 2.0f, v * 2.0f, 9.0f, 2, nPeriod * 2);
		const float fBase = 24.0f + 4.0f * fStep + 3.0f * fGrain;
		const float fTint = noise.Lattice(nSeatKey, nRowKey, 29);
		const float fLit = 38.0f + 6.0f * fWho;
		Put(picture, x, y, Mix(fBase, fLit + 4.0f * fTint, fPerson), Mix(fBase * 1.02f, fLit, fPerson),
			Mix(fBase * 1.15f, fLit + 4.0f * (1.0f - fTint), fPerson));
	});
	return picture;
}

Picture Picture_PaintedConcrete(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = Picture_Concrete(nWidth, nHeight, nSeed);
	const Noise noise(nSeed + 101);
	const int nPeriod = 4;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		// Paint worn through where the noise is low, so the concrete shows in patches.
		const float fWear = noise.Fractal(u, v, 0.0f, 5, nPeriod);
		const float fPaint = std::clamp((fWear - 0.35f) * 6.0f, 0.0f, 1.0f);
		const unsigned char* p = picture.pixels.data() + (static_cast<size_t>(y) * nWidth + x) * 3;
		const float fShade = p[0] / 160.0f;
		Put(picture, x, y, Mix(p[0], 60.0f * fShade, fPaint), Mix(p[1], 120.0f * fShade, fPaint), Mix(p[2], 150.0f * fShade, fPaint));
	});
	return picture;
}

Picture Picture_Brick(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 8;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		// Eight courses a tile, every other one set half a brick over, with pale mortar between.
		const float fRow = v * 8.0f / float(nPeriod);
		const int nRow = int(std::floor(fRow));
		const float fColumn = u * 4.0f / float(nPeriod) + ((nRow & 1) ? 0.5f : 0.0f);
		const bool bMortar = fRow - float(nRow) < 0.12f || fColumn - std::floor(fColumn) < 0.06f;
		const float fGrain = noise.Fractal(u, v, 0.0f, 4, nPeriod);
		const float fBrick = noise.Fractal(std::floor(fColumn) * 3.1f, float(nRow) * 1.7f, 0.5f, 1, nPeriod);
		if (bMortar)
			Put(picture, x, y, 150.0f + 40.0f * fGrain, 145.0f + 40.0f * fGrain, 135.0f + 40.0f * fGrain);
		else
			Put(picture, x, y, 120.0f + 60.0f * fBrick + 30.0f * fGrain, 55.0f + 25.0f * fBrick + 20.0f * fGrain,
				40.0f + 15.0f * fBrick + 15.0f * fGrain);
	});
	return picture;
}

Picture Picture_Paving(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = Picture_Concrete(nWidth, nHeight, nSeed);
	const Noise noise(nSeed + 57);
	ForEachTexel(picture, 1.0f, [&](int x, int y, float u, float v) {
		// Four slabs a tile, each a little lighter or darker, with a dark joint between them.
		const float fU = u * 2.0f, fV = v * 2.0f;
		const float fJoint = std::min(std::min(fU - std::floor(fU), std::ceil(fU) - fU), std::min(fV - std::floor(fV), std::ceil(fV) - fV));
		const float fSlab = 0.85f + 0.3f * noise.Fractal(std::floor(fU) * 0.37f, std::floor(fV) * 0.53f, 0.25f, 1, 8);
		const float fShade = fJoint < 0.012f ? 0.45f : fSlab;
		const unsigned char* p = picture.pixels.data() + (static_cast<size_t>(y) * nWidth + x) * 3;
		Put(picture, x, y, std::min(255.0f, p[0] * fShade), std::min(255.0f, p[1] * fShade), std::min(255.0f, p[2] * fShade * 0.96f));
	});
	return picture;
}

Picture Picture_Grass(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const Noise noise(nSeed);
	const int nPeriod = 16;
	ForEachTexel(picture, nPeriod, [&](int x, int y, float u, float v) {
		// Blades in fine noise over broad patches of lusher and drier green.
		const float fPatch = noise.Fractal(u * 0.25f, v * 0.25f, 0.0f, 3, nPeriod / 4);
		const float fBlade = noise.Fractal(u * 4.0f, v * 4.0f, 0.5f, 2, nPeriod * 4);
		Put(picture, x, y, 50.0f + 50.0f * fPatch + 30.0f * fBlade, 90.0f + 50.0f * fPatch + 50.0f * fBlade,
			30.0f + 20.0f * fBlade);
	});
	return picture;
}

Picture Picture_Markings(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 4);
	const Noise noise(nSeed);
	const int nPeriod = 8;
	ForEachTexel(picture, 1.0f, [&](int x, int y, float u, float v) {
		// A yellow stripe along each edge of the tile (so two tiles meet in one double line) and a
		// white dashed line down the middle.
		const bool bYellow = ToNearest(v, 1.0f) < 0.035f;
		const bool bWhite = std::fabs(v - 0.5f) < 0.02f && std::fmod(u * 4.0f, 1.0f) < 0.6f;
		const float fWear = noise.Fractal(u * nPeriod, v * nPeriod, 0.0f, 4, nPeriod);
		// Clear texels keep a paint colour, so that filtering does not darken the edges.
		float r = 235.0f, g = 220.0f, b = 180.0f, a = 0.0f;
		if (bYellow)
		{
			g = 190.0f;
			b = 40.0f;
			a = 255.0f;
		}
		else if (bWhite)
		{
			g = b = 235.0f;
			a = 255.0f;
		}
		a *= std::clamp((fWear - 0.25f) * 4.0f, 0.0f, 1.0f);
		Put(picture, x, y, r, g, b);
		PutAlpha(picture, x, y, a);
	});
	return picture;
}

Picture Picture_Fence(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 4);
	const Noise noise(nSeed);
	// Eight diamonds across: two families of diagonal wires, a little rust on the metal.
	const float fCells = 8.0f;
	const float fWire = 0.07f;
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			const float u = (x + 0.5f) / nWidth * fCells;
			const float v = (y + 0.5f) / nHeight * fCells;
			const float d = std::min(ToNearest(u + v, 1.0f), ToNearest(u - v, 1.0f));
			const float fCover = std::clamp((fWire - d) / 0.03f + 0.5f, 0.0f, 1.0f);
			const float fRust = noise.Fractal(u, v, 2.0f, 3, int(fCells));
			const float f = 150.0f + 60.0f * (1.0f - std::fabs(d / fWire));
			Put(picture, x, y, f + 30.0f * fRust, f + 10.0f * fRust, f - 10.0f * fRust);
			PutAlpha(picture, x, y, 255.0f * fCover);
		}
	}
	return picture;
}

namespace
{

// Three saturated band colours and a letter colour per brand set; none of them occurs in the park's
// own surfaces, so a sign is easy to tell from the park in a picture.
struct BannerPalette
{
	float pfBands[3][3];
	float pfLetters[3];
};

const BannerPalette k_pBannerPalettes[] = {
	{{{225, 30, 185}, {20, 190, 225}, {245, 140, 20}}, {250, 250, 245}},
	{{{40, 200, 70}, {235, 215, 30}, {120, 40, 200}}, {20, 20, 30}},
	{{{230, 40, 40}, {30, 60, 210}, {250, 250, 250}}, {15, 15, 15}},
	{{{255, 110, 0}, {0, 150, 140}, {180, 0, 90}}, {255, 255, 255}},
};

// A blocky made-up word mark: letters of 3 x 5 cells from a small set of shapes, seeded.
bool LetterCell(uint32_t nShape, int cx, int cy)
{
	static const uint16_t k_pnShapes[8] = {
		0x7B6F, // a box
		0x7C9F, // a Z-like zigzag
		0x5BED, // an H
		0x7A4F, // a C with a bar
		0x2EBA, // a diamond
		0x749F, // an E-like comb
		0x5F7D, // a broad M
		0x3AD6, // an S-like wave
	};
	const uint16_t nBits = k_pnShapes[nShape & 7];
	return (nBits >> (cy * 3 + cx)) & 1;
}

} // namespace

Picture Picture_SignageBanner(int nWidth, int nHeight, uint32_t nSeed)
{
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const BannerPalette& palette = k_pBannerPalettes[nSeed % (sizeof(k_pBannerPalettes) / sizeof(k_pBannerPalettes[0]))];
	const int nBandHeight = std::max(1, nHeight / 3);
	for (int y = 0; y < nHeight; ++y)
	{
		const int nBand = std::min(2, y / nBandHeight);
		const int yIn = y - nBand * nBandHeight;
		// Each band carries a word of five letters, centred, the letters two thirds of its height.
		const int nCell = std::max(1, nBandHeight * 2 / 3 / 5);
		const int nLetterWidth = nCell * 4;
		const int nWordWidth = nLetterWidth * 5;
		const int x0 = (nWidth - nWordWidth) / 2;
		const int y0 = (nBandHeight - nCell * 5) / 2;
		for (int x = 0; x < nWidth; ++x)
		{
			const float* pfColour = palette.pfBands[nBand];
			float fShade = 1.0f - 0.12f * float(yIn) / float(nBandHeight);
			const int lx = x - x0, ly = yIn - y0;
			if (lx >= 0 && lx < nWordWidth && ly >= 0 && ly < nCell * 5)
			{
				const int nLetter = lx / nLetterWidth;
				const int cx = (lx % nLetterWidth) / nCell;
				const int cy = ly / nCell;
				if (cx < 3 && LetterCell(nSeed * 7 + uint32_t(nBand) * 3 + uint32_t(nLetter) * 5, cx, cy))
				{
					pfColour = palette.pfLetters;
					fShade = 1.0f;
				}
			}
			Put(picture, x, y, pfColour[0] * fShade, pfColour[1] * fShade, pfColour[2] * fShade);
		}
	}
	return picture;
}

Picture Picture_SignageAlpha(int nWidth, int nHeight)
{
	// Opaque banners with a thin clear seam between them, so each band reads as a sign of its own.
	Picture picture = MakePicture(nWidth, nHeight, 3);
	const int nBandHeight = std::max(1, nHeight / 3);
	for (int y = 0; y < nHeight; ++y)
	{
		const int yIn = y % nBandHeight;
		const float fAlpha = (yIn < 2 || yIn >= nBandHeight - 2) ? 0.0f : 255.0f;
		for (int x = 0; x < nWidth; ++x)
			Put(picture, x, y, fAlpha, fAlpha, fAlpha);
	}
	return picture;
}
