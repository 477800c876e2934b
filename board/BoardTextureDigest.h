#pragma once

#include <cstddef>
#include <cstdint>

// The board textures' two-byte digest, shared by the game's texture test and the build step that
// writes the expected values: x := x XOR b and s := s + x (8-bit) over every byte; (x, s).
inline void BoardTextureDigest(const uint8_t* pBytes, size_t nCount, uint8_t (&digest)[2])
{
	uint8_t x = 0;
	uint8_t s = 0;
	for (size_t i = 0; i < nCount; ++i)
	{
		x = static_cast<uint8_t>(x ^ pBytes[i]);
		s = static_cast<uint8_t>(s + x);
	}
	digest[0] = x;
	digest[1] = s;
}
