/*
 * Appends to or reads from one byte vector, depending on the direction fixed at construction.
 */
#include "media/MemorySerialiser.h"

#include <cstring>

MemorySerialiser::MemorySerialiser(void const* pData, size_t nSize)
	: bytes(static_cast<uint8_t const*>(pData), static_cast<uint8_t const*>(pData) + nSize), bLoading(true)
{
}

bool MemorySerialiser::SerialiseBytes(void* pData, int nByteCount)
{
	if (nByteCount < 0 || (nByteCount > 0 && pData == nullptr))
	{
		bFailed = true;
		return false;
	}
	size_t nBytes = (size_t)nByteCount;
	if (!bLoading)
	{
		uint8_t const* p = static_cast<uint8_t const*>(pData);
		bytes.insert(bytes.end(), p, p + nBytes);
		return true;
	}
	// The read position never passes the size, so the subtraction cannot wrap: with 10 bytes, 8
	// read, asking for 4 fails since 2 < 4.
	if (bFailed || bytes.size() - nReadPosition < nBytes)
	{
		if (nBytes > 0)
			std::memset(pData, 0, nBytes);
		bFailed = true;
		return false;
	}
	if (nBytes > 0)
		std::memcpy(pData, bytes.data() + nReadPosition, nBytes);
	nReadPosition += nBytes;
	return true;
}
