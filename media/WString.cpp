/*
 * Builds, copies, assigns and joins wide strings, and formats wide text with the help of the
 * narrow snprintf. The marks in a string's length word choose the path: constant text is shared by
 * pointer, a temporary gives its buffer to the copy made from it, and other text is copied.
 * CopyFrom and Append build a fresh buffer, release the old one and store an unmarked length,
 * unless the length word already matches. Appending a number formats it with kwprintf, which
 * passes its arguments on to vkwprintf.
 */
#include "media/WString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace
{
// Unmarked empty strings point here, so GetChars yields terminated text without an allocation.
// OwnsBuffer recognises the address and keeps it from being deleted.
wchar_t s_aZeroChars[1] = {0};
constexpr int k_nNumberScratch = 128;
}   // namespace

wchar_t* const WString::s_pnZeroChars = s_aZeroChars;
const WString WString::EMPTY = WString::Constant(L"", 0);

WString::WString() : nLengthWord(0), pChars(s_pnZeroChars)
{
}

WString::WString(const char* szText) : nLengthWord(0), pChars(s_pnZeroChars)
{
	if (szText == nullptr)
		return;
	const uint32_t nLength = static_cast<uint32_t>(std::strlen(szText)) & k_nLengthMask;
	if (nLength == 0)
		return;
	pChars = new wchar_t[nLength + 1];
	for (uint32_t i = 0; i < nLength; ++i)
	{
		// Going through unsigned char widens bytes above 0x7F to 128..255 instead of negative
		// values: 0xE9 becomes U+00E9.
		const auto nByte = static_cast<unsigned char>(szText[i]);
		pChars[i] = nByte == 0x80 ? wchar_t(0x20AC) : static_cast<wchar_t>(nByte);
	}
	pChars[nLength] = 0;
	nLengthWord = nLength;
}

WString::WString(const wchar_t* pText, uint32_t nWord) : nLengthWord(nWord), pChars(const_cast<wchar_t*>(pText))
{
}

WString WString::Constant(const wchar_t* szText)
{
	if (szText == nullptr)
	{
		return WString();
	}
	return Constant(szText, static_cast<uint32_t>(std::wcslen(szText)));
}

WString WString::Constant(const wchar_t* szText, uint32_t nLength)
{
	return WString(szText, (nLength & k_nLengthMask) | k_nConstant);
}

WString WString::NotOwned(const wchar_t* szText, uint32_t nLength)
{
	if (szText == nullptr)
	{
		return WString();
	}
	return WString(szText, (nLength & k_nLengthMask) | k_nNotOwned);
}

WString::WString(const WString& src)
{
	// The mark is dropped with the transfer, so the new string is an ordinary owner. The source
	// keeps a null pointer, which OwnsBuffer rejects, so the buffer is freed once.
	if (src.nLengthWord & k_nTemporary)
	{
		nLengthWord = src.nLengthWord & k_nLengthMask;
		pChars = src.pChars;
		src.nLengthWord = 0;
		src.pChars = nullptr;
	}
	else if (src.nLengthWord & k_nConstant)
	{
		nLengthWord = src.nLengthWord;
		pChars = src.pChars;
	}
	else
	{
		const uint32_t nLength = src.GetLength();
		nLengthWord = nLength;
		if (nLength == 0)
		{
			pChars = s_pnZeroChars;
		}
		else
		{
			pChars = new wchar_t[nLength + 1];
			std::wmemcpy(pChars, src.pChars, nLength + 1);
		}
	}
}

WString::~WString()
{
	ReleaseBuffer();
	pChars = nullptr;
}

bool WString::OwnsBuffer() const
{
	// The temporary mark plays no part here: a returned value that nobody copies still frees its
	// own buffer.
	return pChars != nullptr && pChars != s_pnZeroChars && (nLengthWord & (k_nNotOwned | k_nConstant)) == 0;
}

void WString::ReleaseBuffer()
{
	if (OwnsBuffer())
	{
		delete[] pChars;
	}
}

// Copies nLength characters and a terminator. The source may lie in the own buffer (self
// assignment), so the old buffer is released only after the copy.
void WString::CopyFrom(const wchar_t* pText, uint32_t nLength)
{
	// The whole length word is compared, so a match also means that no mark is set and the
	// characters may be overwritten in place. wmemmove is needed because the source may overlap
	// the own buffer.
	if (nLengthWord == nLength && pChars != nullptr)
	{
		if (pChars != pText)
		{
			std::wmemmove(pChars, pText, nLength);
		}
		pChars[nLength] = 0;
		return;
	}
	wchar_t* pNew = s_pnZeroChars;
	if (nLength != 0)
	{
		pNew = new wchar_t[nLength + 1];
		std::wmemcpy(pNew, pText, nLength);
		pNew[nLength] = 0;
	}
	ReleaseBuffer();
	pChars = pNew;
	nLengthWord = nLength;
}

WString& WString::operator=(const WString& src)
{
	if (src.nLengthWord & k_nConstant)
	{
		if (&src != this)
		{
			ReleaseBuffer();
			nLengthWord = src.nLengthWord;
			pChars = src.pChars;
		}
		return *this;
	}
	if (src.pChars == nullptr)
	{
		// A temporary whose buffer was already taken holds nothing.
		return *this = static_cast<const wchar_t*>(nullptr);
	}
	// A temporary source is copied here, not emptied: only copy construction takes a buffer.
	CopyFrom(src.pChars, src.GetLength());
	return *this;
}

WString& WString::operator=(const wchar_t* szText)
{
	if (szText == nullptr)
	{
		ReleaseBuffer();
		nLengthWord = 0;
		pChars = s_pnZeroChars;
		return *this;
	}
	CopyFrom(szText, static_cast<uint32_t>(std::wcslen(szText)));
	return *this;
}

// Appends nLength characters; the text may be the string's own (self append), so the old buffer is
// released only after both parts are copied.
void WString::Append(const wchar_t* pText, uint32_t nLength)
{
	const uint32_t nOwn = GetLength();
	const uint32_t nTotal = nOwn + nLength;
	// Equal words mean an unmarked string and an empty addition. A marked string goes on even when
	// nothing is added and gets its own buffer: constant "AB" plus empty text becomes an owned
	// "AB".
	if (nLengthWord == nTotal && pChars != nullptr)
	{
		pChars[nTotal] = 0;
		return;
	}
	wchar_t* pNew = s_pnZeroChars;
	if (nTotal != 0)
	{
		pNew = new wchar_t[nTotal + 1];
		if (nOwn != 0)
		{
			std::wmemcpy(pNew, pChars, nOwn);
		}
		if (nLength != 0)
		{
			std::wmemcpy(pNew + nOwn, pText, nLength);
		}
		pNew[nTotal] = 0;
	}
	ReleaseBuffer();
	pChars = pNew;
	nLengthWord = nTotal;
}

WString& WString::operator+=(const WString& other)
{
	if (other.pChars == nullptr)
	{
		Append(nullptr, 0);
		return *this;
	}
	Append(other.pChars, other.GetLength());
	return *this;
}

WString& WString::operator+=(const wchar_t* szText)
{
	Append(szText, szText != nullptr ? static_cast<uint32_t>(std::wcslen(szText)) : 0);
	return *this;
}

WString WString::operator+(int nValue) const
{
	// The copy may share constant text, but appending the digits moves it to an owned buffer, so
	// the temporary mark set below covers memory that a later copy may take.
	WString result(*this);
	wchar_t szNumber[k_nNumberScratch];
	kwprintf(szNumber, k_nNumberScratch, L"%d", nValue);
	result += szNumber;
	result.nLengthWord |= k_nTemporary;
	return result;
}

namespace
{
constexpr int k_nNarrowScratch = 1024;
constexpr int k_nSpecificationMax = 32;
}   // namespace

void kwprintf(wchar_t* dst, unsigned long capacity, const wchar_t* format, ...)
{
	va_list args;
	va_start(args, format);
	vkwprintf(dst, capacity, format, args);
	va_end(args);
}

void vkwprintf(wchar_t* dst, unsigned long capacity, const wchar_t* format, va_list arguments)
{
	// The capacity is a 32-bit signed count: only 0 leaves the buffer untouched, any other count
	// without room for a character still gets its terminator.
	const int32_t nCapacity = static_cast<int32_t>(capacity);
	if (dst == nullptr || nCapacity == 0)
	{
		return;
	}
	if (format == nullptr || nCapacity < 2)
	{
		dst[0] = 0;
		return;
	}
	// One place is held back for the terminator: capacity 4 gives a limit of 3, and 12345 through
	// %d ends up as "123".
	const int32_t nLimit = nCapacity - 1;
	int32_t nCount = 0;

	va_list args;
	va_copy(args, arguments);
	const wchar_t* pFormat = format;
	while (*pFormat != 0 && nCount < nLimit)
	{
		if (*pFormat != L'%')
		{
			dst[nCount++] = *pFormat++;
			continue;
		}
		pFormat++;

		// Only zero fill, width, precision and (for numbers) h reach the narrow printf: anything
		// else there would change what argument it reads.
		char szSpecification[k_nSpecificationMax] = "%";
		int nSpecificationLength = 1;
		bool bWide = false;
		int nShort = 0;
		bool bEnded = false;
		// Reads one conversion up to its closing d, f, s or per-cent sign. An unknown letter does
		// not close it, so the text after that letter is swallowed up to the next closing
		// character.
		for (;;)
		{
			const wchar_t c = *pFormat;
			if (c == 0)
			{
				bEnded = true;
				break;
			}
			pFormat++;
			if (c == L'%')
			{
				dst[nCount++] = L'%';
				break;
			}
			if (c == L'd' || c == L'f' || c == L's')
			{
				// Wide text is copied character by character, so width and precision have no
				// effect on it.
				if (c == L's' && bWide)
				{
					const wchar_t* szText = va_arg(args, const wchar_t*);
					for (; szText != nullptr && *szText != 0 && nCount < nLimit; szText++)
					{
						dst[nCount++] = *szText;
					}
					break;
				}
				// h and hh narrow the value as printf does; more than two would not be a printf length.
				for (int n = 0; c == L'd' && n < nShort && nSpecificationLength < k_nSpecificationMax - 2; ++n)
				{
					szSpecification[nSpecificationLength++] = 'h';
				}
				szSpecification[nSpecificationLength++] = static_cast<char>(c);
				szSpecification[nSpecificationLength] = '\0';

				char szNarrow[k_nNarrowScratch];
				int nWritten = -1;
				if (c == L'd')
				{
					nWritten = std::snprintf(szNarrow, sizeof(szNarrow), szSpecification, va_arg(args, int));
				}
				else if (c == L'f')
				{
					// Rounding to single precision shows in long output: 0.1 with %.10f prints
					// 0.1000000015.
					const double fValue = static_cast<float>(va_arg(args, double));
					nWritten = std::snprintf(szNarrow, sizeof(szNarrow), szSpecification, fValue);
				}
				else
				{
					const char* szText = va_arg(args, const char*);
					nWritten = std::snprintf(szNarrow, sizeof(szNarrow), szSpecification, szText != nullptr ? szText : "");
				}
				// snprintf returns the length the full text would have had, so it is cut to what
				// szNarrow holds. A negative result writes nothing.
				if (nWritten > k_nNarrowScratch - 1)
				{
					nWritten = k_nNarrowScratch - 1;
				}
				for (int i = 0; i < nWritten && nCount < nLimit; i++)
				{
					dst[nCount++] = static_cast<wchar_t>(static_cast<signed char>(szNarrow[i]));
				}
				break;
			}
			if ((c >= L'0' && c <= L'9') || c == L'.')
			{
				// Digits stop at length 29, which leaves room in the 32 bytes for an h, the letter
				// and the terminator.
				if (nSpecificationLength < k_nSpecificationMax - 3)
				{
					szSpecification[nSpecificationLength++] = static_cast<char>(c);
				}
			}
			else if (c == L'l')
			{
				bWide = true;
			}
			else if (c == L'h')
			{
				nShort = nShort < 2 ? nShort + 1 : nShort;
			}
		}
		if (bEnded)
		{
			break;
		}
	}
	va_end(args);
	dst[nCount] = 0;
}

void WString_ToGameBytes(const wchar_t* pChars, uint32_t nLength, char* pBuffer, int nSize)
{
	if (!pBuffer || nSize <= 0)
		return;
	// Zeroing the whole buffer first supplies the terminator and the tail, so the loop writes
	// characters only.
	std::memset(pBuffer, 0, size_t(nSize));
	if (!pChars)
		return;
	for (uint32_t n = 0; n < nLength && int64_t(n) < int64_t(nSize) - 1; ++n)
	{
		// The unsigned cast sends negative characters to '?' along with the large ones. Code 0x80
		// also becomes '?', since that byte stands for the euro sign.
		const uint32_t nCode = uint32_t(pChars[n]);
		char nByte = '?';
		if (nCode == 0x20AC)
			nByte = char(0x80);
		else if (nCode >= 1 && nCode <= 255 && nCode != 0x80)
			nByte = char(nCode);
		pBuffer[n] = nByte;
	}
}
