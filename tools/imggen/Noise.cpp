/*
 * Seeded value noise: hashed lattice values are blended smoothly between grid points, and octaves
 * of that are summed. Nothing is stored but the seed, so a point's value does not depend on call
 * order.
 */
#include "Noise.h"

#include <cmath>

namespace
{

// The slope is zero at 0 and 1, so neighbouring cells join without a crease.
float Smooth(float t)
{
	return t * t * (3.0f - 2.0f * t);
}

float Mix(float a, float b, float t)
{
	return a + (b - a) * t;
}

}

float Noise::Lattice(int x, int y, int z) const
{
	uint32_t n = nSeed;
	n ^= static_cast<uint32_t>(x) * 0x8DA6B343u;
	n ^= static_cast<uint32_t>(y) * 0xD8163841u;
	n ^= static_cast<uint32_t>(z) * 0xCB1AB31Fu;
	n ^= n >> 15;
	n *= 0x2C1B3C6Du;
	n ^= n >> 12;
	n *= 0x297A2D39u;
	n ^= n >> 15;
	// The top 24 bits fit a float exactly and give 0 to 1 inclusive.
	return static_cast<float>(n >> 8) / 16777215.0f;
}

float Noise::At(float x, float y, float z, int nPeriod) const
{
	const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
	int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
	const int iz = static_cast<int>(fz);
	const float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
	int ix1 = ix + 1, iy1 = iy + 1;
	if (nPeriod > 0)
	{
		// The remainder of a negative number is negative, so it is shifted: -1 with period 16
		// becomes 15. z never wraps.
		ix = ((ix % nPeriod) + nPeriod) % nPeriod;
		iy = ((iy % nPeriod) + nPeriod) % nPeriod;
		ix1 = (ix + 1) % nPeriod;
		iy1 = (iy + 1) % nPeriod;
	}

	const float c00 = Mix(Lattice(ix, iy, iz), Lattice(ix1, iy, iz), tx);
	const float c10 = Mix(Lattice(ix, iy1, iz), Lattice(ix1, iy1, iz), tx);
	const float c01 = Mix(Lattice(ix, iy, iz + 1), Lattice(ix1, iy, iz + 1), tx);
	const float c11 = Mix(Lattice(ix, iy1, iz + 1), Lattice(ix1, iy1, iz + 1), tx);
	return Mix(Mix(c00, c10, ty), Mix(c01, c11, ty), tz);
}

float Noise::Fractal(float x, float y, float z, int nOctaves, int nPeriod) const
{
	float fSum = 0.0f;
	float fAmplitude = 1.0f;
	float fTotal = 0.0f;
	for (int i = 0; i < nOctaves; ++i)
	{
		fSum += At(x, y, z, nPeriod) * fAmplitude;
		// Doubles with the coordinates, so each octave repeats over the same span.
		nPeriod *= 2;
		fTotal += fAmplitude;
		x *= 2.0f;
		y *= 2.0f;
		z *= 2.0f;
		fAmplitude *= 0.5f;
	}
	return fSum / fTotal;
}
