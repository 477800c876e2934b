#pragma once

#include <cstddef>
#include <string>

// Lower-case hex of a digest, as the published test vectors write them.
inline std::string HexText(const unsigned char* p, size_t n)
{
	static const char k_szHex[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; i++)
	{
		s += k_szHex[p[i] >> 4];
		s += k_szHex[p[i] & 15];
	}
	return s;
}
