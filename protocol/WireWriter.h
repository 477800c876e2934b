#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Builds a binary request or reply: little-endian values and texts written one after another.
// A text is an i32 byte count and the bytes; replies add a zero byte after the bytes, so that the
// reader can hand the text on as it lies.
class WireWriter
{
public:
	// Room for nLength bytes in all, so a large body is written without moving what came before.
	void Reserve(size_t nLength) { bytes.reserve(nLength); }
	void WriteI32(int32_t n);
	void WriteFloat(float f);
	void WriteBytes(const void* pData, size_t nLength);
	void WriteText(std::string_view s);             // count and bytes (request texts)
	void WriteTerminatedText(std::string_view s);   // count, bytes and a zero byte (reply texts)

	const std::vector<uint8_t>& Bytes() const { return bytes; }
	std::vector<uint8_t>& Bytes() { return bytes; }
	size_t Size() const { return bytes.size(); }

private:
	std::vector<uint8_t> bytes;
};
