#pragma once
// A compressed replay block whose header is consistent with its length, for code that checks
// blocks without decoding them (the server, the wire tests). The body bytes are a fill pattern.
#include <cstdint>
#include <string>

// Version 4 with nRecords motion records (1 to 7200), as many frames and touch keys, nTrickBytes
// trick bytes and nChanges state changes (three of whose six bytes the length counts).
inline std::string ReplayBlobBytes(int nRecords = 1, int nTrickBytes = 0, int nChanges = 0, uint8_t nFill = 0x5A)
{
	auto put = [](std::string& s, size_t nAt, uint32_t n, int nBytes)
	{
		for (int i = 0; i < nBytes; ++i)
			s[nAt + size_t(i)] = char(uint8_t(n >> (8 * i)));
	};
	const size_t nLength = 144 + 20 * size_t(nRecords) + 2 * 3 * size_t(nRecords) + size_t(nTrickBytes) +
		3 * size_t(nChanges);
	std::string s(nLength + 3 * size_t(nChanges), char(nFill));
	for (size_t i = 0; i < 144; ++i)
		s[i] = 0;
	put(s, 0, 4, 4);
	put(s, 4, uint32_t(nRecords), 4);
	put(s, 8, uint32_t(nRecords), 4);
	put(s, 16, uint32_t(nRecords), 4);
	put(s, 20, uint32_t(nRecords), 4);
	put(s, 52, uint32_t(nTrickBytes), 4);
	put(s, 56, 640, 2);
	put(s, 58, 960, 2);
	s[136] = char(uint8_t(nChanges));
	return s;
}
