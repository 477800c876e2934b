#pragma once

#include <cstdarg>

#include <cstddef>
#include <cstdint>

// Wide text of 32-bit characters, carried by value through controls and screens. Most strings are
// built from literals or from the localised text table and only passed along, so the type shares
// constant text without copying it, and hands the buffer of a returned value (marked temporary)
// to the string that receives it instead of copying it again.
//
// Length word: bits 0-28 the number of characters (terminator not counted), then three marks:
//   not owned (0x20000000): someone else's characters, never freed; a copy takes its own buffer;
//   constant  (0x40000000): text that outlives the string; every copy shares the same pointer;
//   temporary (0x80000000): a value just returned; the next copy made from it takes its buffer.
// A string with neither of the first two marks owns a buffer of exactly length + 1 characters.
class WString
{
public:
	static constexpr uint32_t k_nLengthMask = 0x1FFFFFFF;
	static constexpr uint32_t k_nNotOwned = 0x20000000;
	static constexpr uint32_t k_nConstant = 0x40000000;
	static constexpr uint32_t k_nTemporary = 0x80000000;

	// The shared empty buffer: one zero character, never freed.
	static wchar_t* const s_pnZeroChars;
	static const WString EMPTY;

	WString();

	// From a literal or a constant table: shared, never copied. A writable buffer is refused at
	// compile time; assign it instead (operator=), which copies. Usable in constant initialisation,
	// so that tables of names (the park table's missions) are complete before any code runs.
	template <size_t N>
	constexpr WString(const wchar_t (&szLiteral)[N])
		: nLengthWord(LiteralLength(szLiteral, N) | k_nConstant), pChars(const_cast<wchar_t*>(szLiteral))
	{
	}
	template <size_t N>
	WString(wchar_t (&szBuffer)[N]) = delete;

	// Copy construction; a temporary source hands over its buffer and is left empty.
	WString(const WString& src);
	// Widens 8-bit text one byte to one character of the same value, except 0x80, the euro sign
	// of the game's 8-bit texts, which becomes U+20AC. Null gives the empty string.
	explicit WString(const char* szText);
	~WString();

	// A constant string over characters that outlive it (literals, the localised text table).
	static WString Constant(const wchar_t* szText);
	static WString Constant(const wchar_t* szText, uint32_t nLength);
	// A string over someone else's characters: never freed, and every copy takes its own buffer.
	static WString NotOwned(const wchar_t* szText, uint32_t nLength);

	// A constant source is shared; anything else is copied, reusing the own buffer when it has
	// exactly the right length and no mark.
	WString& operator=(const WString& src);
	// Copies the text; null empties the string.
	WString& operator=(const wchar_t* szText);

	// Appends a copy of the other text; every non-empty append reallocates to the exact size.
	WString& operator+=(const WString& other);
	WString& operator+=(const wchar_t* szText);

	// The text followed by the value in decimal, marked temporary.
	WString operator+(int nValue) const;

	uint32_t GetLength() const { return nLengthWord & k_nLengthMask; }
	uint32_t GetLengthWord() const { return nLengthWord; }
	const wchar_t* GetChars() const { return pChars; }
	bool IsEmpty() const { return GetLength() == 0; }

private:
	// Characters before the first zero, as the length of a constant string counts them.
	static constexpr uint32_t LiteralLength(const wchar_t* szText, size_t nSize)
	{
		uint32_t nLength = 0;
		while (nLength + 1 < nSize && szText[nLength] != 0)
			++nLength;
		return nLength & k_nLengthMask;
	}

	WString(const wchar_t* pText, uint32_t nWord);
	bool OwnsBuffer() const;
	void ReleaseBuffer();
	void CopyFrom(const wchar_t* pText, uint32_t nLength);
	void Append(const wchar_t* pText, uint32_t nLength);

	// Mutable because copying from a temporary takes its buffer even through a const reference.
	mutable uint32_t nLengthWord;
	mutable wchar_t* pChars;
};

// The game's 8-bit form of wide text, the reverse of the widening constructor: U+20AC becomes
// 0x80, a character of code 1 to 255 (but 0x80) becomes that byte, anything else '?'. At most
// nSize - 1 bytes, then zeros fill the buffer; nothing for a size of 0 or less.
void WString_ToGameBytes(const wchar_t* pChars, uint32_t nLength, char* pBuffer, int nSize);

// Formats wide text into dst: at most capacity - 1 characters and a terminating zero (nothing at
// all for capacity 0). Conversions: %d (int), %f (double, through single precision), %s (narrow
// text), %ls (wide text) and %% (a per-cent sign), with zero fill, width and precision; the h and l
// modifiers; every other flag or letter in a conversion is skipped.
void kwprintf(wchar_t* dst, unsigned long capacity, const wchar_t* format, ...);
// The same with the arguments of a caller's own variable list (read from a copy).
void vkwprintf(wchar_t* dst, unsigned long capacity, const wchar_t* format, va_list arguments);
