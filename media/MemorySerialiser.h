#pragma once

#include "engine/Serialiser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A shape stream held in memory: either collecting what shapes write, or handing out the bytes of a
// block that was read from somewhere else. A read past the end fails (and yields zeros) and the
// failure sticks, so a caller may check once at the end.
class MemorySerialiser : public VL::Serialiser
{
public:
	// An empty stream for saving.
	MemorySerialiser() = default;
	// A stream for loading that reads a copy of the given bytes.
	MemorySerialiser(void const* pData, size_t nSize);

	bool IsLoading() const override { return bLoading; }
	bool IsSaving() const override { return !bLoading; }
	bool SerialiseBytes(void* pData, int nByteCount) override;

	// What was written (saving) or the block being read (loading).
	std::vector<uint8_t> const& GetBytes() const { return bytes; }
	size_t GetReadPosition() const { return nReadPosition; }
	bool IsAtEnd() const { return nReadPosition == bytes.size(); }
	bool HasFailed() const { return bFailed; }

private:
	std::vector<uint8_t> bytes;
	size_t nReadPosition = 0;
	bool bLoading = false;
	bool bFailed = false;
};
