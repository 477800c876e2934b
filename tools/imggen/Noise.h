#pragma once

#include <cstdint>

// Seeded value noise, so every picture comes out the same on every machine.
class Noise
{
public:
	explicit Noise(uint32_t nSeed) : nSeed(nSeed) {}

	// Smooth noise in [0, 1] at a point; lattice cells are one unit wide. With nPeriod above 0
	// the noise repeats every nPeriod units along x and y, so pictures made from it tile.
	float At(float x, float y, float z, int nPeriod = 0) const;
	// nOctaves layers, each twice the frequency and half the amplitude of the one before; [0, 1].
	float Fractal(float x, float y, float z, int nOctaves, int nPeriod = 0) const;
	// A hash of a lattice point in [0, 1].
	float Lattice(int x, int y, int z) const;

private:
	uint32_t nSeed;
};
