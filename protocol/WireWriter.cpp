/*
 * Appends values to one growing byte vector, with texts and floats going through WriteI32 so that
 * the byte order is decided in one place.
 */
#include "protocol/WireWriter.h"

#include <cstring>

void WireWriter::WriteI32(int32_t n)
{
	const uint32_t u = static_cast<uint32_t>(n);
	// Shifts fix the order whatever the host's own: 0x01020304 goes out as 04 03 02 01.
	const uint8_t a[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
		static_cast<uint8_t>(u >> 24)};
	bytes.insert(bytes.end(), a, a + 4);
}

void WireWriter::WriteFloat(float f)
{
	uint32_t u;
	std::memcpy(&u, &f, 4);
	WriteI32(static_cast<int32_t>(u));
}

void WireWriter::WriteBytes(const void* pData, size_t nLength)
{
	const uint8_t* p = static_cast<const uint8_t*>(pData);
	bytes.insert(bytes.end(), p, p + nLength);
}

void WireWriter::WriteText(std::string_view s)
{
	WriteI32(static_cast<int32_t>(s.size()));
	WriteBytes(s.data(), s.size());
}

void WireWriter::WriteTerminatedText(std::string_view s)
{
	WriteText(s);
	bytes.push_back(0);
}
