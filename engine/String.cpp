/*
 * Both assignments go through Assign, which owns the buffer; empty strings share one static zero
 * byte, so each free checks for it first.
 */
#include "engine/String.h"

#include "engine/Allocation.h"

#include <cstring>

namespace VL
{

namespace
{
char s_nZeroChar = 0;
}

// Constant-initialised, so strings built during static initialisation elsewhere can already point
// at it.
char* const pnZeroChars = &s_nZeroChar;

String const String::EMPTY;
String const k_strEmptyString;

String::~String()
{
	if (pData != nullptr && pData != pnZeroChars)
		Free(pData);
	pData = nullptr;
}

void String::Assign(char const* pChars, int32_t nNewLength)
{
	if (nNewLength != nLength || pData == nullptr)
	{
		char* pNew = nNewLength == 0 ? pnZeroChars : (char*)Allocate((size_t)nNewLength + 1);
		// The characters are copied before the old buffer goes, so a string may be assigned from a
		// part of itself.
		if (nNewLength > 0)
			std::memcpy(pNew, pChars, (size_t)nNewLength);
		pNew[nNewLength] = 0;
		if (pData != nullptr && pData != pnZeroChars)
			Free(pData);
		pData = pNew;
		nLength = nNewLength;
		return;
	}
	// The length is unchanged, so the buffer fits; memmove because the source may be this same
	// buffer, as in s = s.GetData().
	if (nNewLength > 0)
		std::memmove(pData, pChars, (size_t)nNewLength);
	pData[nNewLength] = 0;
}

String& String::operator=(String const& o)
{
	if (&o != this)
		Assign(o.pData, o.nLength);
	return *this;
}

String& String::operator=(char const* sz)
{
	if (sz == nullptr)
		sz = "";
	Assign(sz, (int32_t)std::strlen(sz));
	return *this;
}

bool String::operator==(String const& o) const
{
	// Lengths are compared first, so memcmp stays inside both buffers, and bytes after an embedded
	// zero count too.
	return nLength == o.nLength && std::memcmp(pData, o.pData, (size_t)nLength) == 0;
}

bool String::operator==(char const* sz) const
{
	if (sz == nullptr)
		return nLength == 0;
	return std::strcmp(pData, sz) == 0;
}

} // namespace VL
