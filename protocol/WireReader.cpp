/*
 * Walks a cursor over a byte buffer that the caller owns, checking each length against what
 * remains before moving. Both text reads validate their count through PeekTextBytes, which leaves
 * the cursor alone, so a refused text can still be read another way. The texts and byte pointers
 * handed out point into that buffer and last only as long as it does.
 */
#include "protocol/WireReader.h"

namespace
{
int32_t LoadI32(const uint8_t* p)
{
	const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
		(static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
	return static_cast<int32_t>(u);
}
}   // namespace

bool WireReader::TryReadI32(int32_t* pValue)
{
	if (Remaining() < 4)
	{
		return false;
	}
	*pValue = LoadI32(pData + nPosition);
	nPosition += 4;
	return true;
}

int32_t WireReader::ReadI32()
{
	int32_t n = 0;
	TryReadI32(&n);
	return n;
}

bool WireReader::PeekTextBytes(size_t* pCount) const
{
	if (Remaining() < 4)
	{
		return false;
	}
	const int32_t nCount = LoadI32(pData + nPosition);
	// Subtracting from Remaining(), known to be at least 4 here, avoids a sum that could overflow
	// on a huge count.
	if (nCount < 0 || static_cast<size_t>(nCount) > Remaining() - 4)
	{
		return false;
	}
	*pCount = static_cast<size_t>(nCount);
	return true;
}

bool WireReader::ReadTerminatedText(std::string_view* pText)
{
	size_t nCount;
	if (!PeekTextBytes(&nCount))
	{
		return false;
	}
	const size_t nZero = nPosition + 4 + nCount;
	// nZero == nLength is the receiver's zero just past the reply.
	if (nZero < nLength && pData[nZero] != 0)
	{
		return false;
	}
	*pText = std::string_view(reinterpret_cast<const char*>(pData + nPosition + 4), nCount);
	// Stops at nLength when the zero lies past the end; one further and Remaining() would wrap to
	// a huge size.
	nPosition = nZero < nLength ? nZero + 1 : nLength;
	return true;
}

bool WireReader::ReadText(std::string_view* pText)
{
	size_t nCount;
	if (!PeekTextBytes(&nCount))
	{
		return false;
	}
	*pText = std::string_view(reinterpret_cast<const char*>(pData + nPosition + 4), nCount);
	nPosition += 4 + nCount;
	return true;
}

bool WireReader::ReadBytes(size_t nCount, const uint8_t** ppBytes)
{
	if (nCount > Remaining())
	{
		return false;
	}
	*ppBytes = pData + nPosition;
	nPosition += nCount;
	return true;
}
