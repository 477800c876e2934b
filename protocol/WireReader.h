#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Reads a binary request or reply with a bounds-checked cursor. Nothing is read outside the
// nLength bytes given; a read that does not fit leaves the cursor where it was.
//
// Replies are zero-terminated one byte past their end by whoever received them, and a reply's last
// text may rely on that zero: the reader counts the position just past the end as a zero byte
// without reading it.
class WireReader
{
public:
	WireReader(const uint8_t* pData, size_t nLength) : pData(pData), nLength(nLength) {}

	// The little-endian i32 at the cursor, or 0 (cursor unmoved) when fewer than 4 bytes remain.
	int32_t ReadI32();
	// The same, telling whether the value was there.
	bool TryReadI32(int32_t* pValue);

	// A reply text: an i32 count L >= 0, L bytes, then a zero byte within the reply (or the zero
	// just past its end). On success *pText holds the L bytes and the cursor moves past the zero.
	bool ReadTerminatedText(std::string_view* pText);
	// A request text: an i32 count L >= 0 and L bytes, no terminator.
	bool ReadText(std::string_view* pText);
	// The next nCount bytes, when they lie within the data.
	bool ReadBytes(size_t nCount, const uint8_t** ppBytes);

	size_t Position() const { return nPosition; }
	size_t Remaining() const { return nLength - nPosition; }

private:
	// The text's count and where its bytes begin, when the count is readable and not negative and
	// its bytes lie within the data.
	bool PeekTextBytes(size_t* pCount) const;

	const uint8_t* pData;
	size_t nLength;
	size_t nPosition = 0;
};
