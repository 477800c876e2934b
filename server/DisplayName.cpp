/*
 * Checks names against the game's byte set and converts UTF-8 into it. Both public functions rely
 * on IsAllowedByte, so a converted name passes DisplayName_IsValid.
 */
#include "server/DisplayName.h"

namespace
{
bool IsAllowedByte(unsigned char c)
{
	return c >= 0x20 && c != 0x7F && !(c >= 0x81 && c <= 0x9F) && c != '"';
}

// The next code point of sText at *pAt, or -1 for a byte that does not start a valid sequence
// (which then counts as one character).
long NextCodePoint(std::string_view sText, size_t* pAt)
{
	const unsigned char c = static_cast<unsigned char>(sText[*pAt]);
	int nMore = 0;
	long nCode = 0;
	if (c < 0x80)
	{
		++*pAt;
		return c;
	}
	if ((c & 0xE0) == 0xC0)
	{
		nMore = 1;
		nCode = c & 0x1F;
	}
	else if ((c & 0xF0) == 0xE0)
	{
		nMore = 2;
		nCode = c & 0x0F;
	}
	else if ((c & 0xF8) == 0xF0)
	{
		nMore = 3;
		nCode = c & 0x07;
	}
	else
	{
		++*pAt;
		return -1;
	}
	// A sequence cut off by the end uses up one byte only: a final E2 82 gives -1 twice.
	if (*pAt + static_cast<size_t>(nMore) >= sText.size())
	{
		++*pAt;
		return -1;
	}
	for (int i = 1; i <= nMore; ++i)
	{
		const unsigned char d = static_cast<unsigned char>(sText[*pAt + static_cast<size_t>(i)]);
		if ((d & 0xC0) != 0x80)
		{
			++*pAt;
			return -1;
		}
		// Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
		nCode = (nCode << 6) | (d & 0x3F);
	}
	*pAt += static_cast<size_t>(nMore) + 1;
	return nCode;
}
}

bool DisplayName_IsValid(std::string_view sName)
{
	if (sName.empty() || sName.size() > k_nDisplayNameMaxBytes)
		return false;
	for (char c : sName)
	{
		if (!IsAllowedByte(static_cast<unsigned char>(c)))
			return false;
	}
	return true;
}

std::string DisplayName_FromUtf8(std::string_view sUtf8)
{
	std::string sName;
	size_t nAt = 0;
	// Each pass adds one byte, so the cut never splits a character.
	while (nAt < sUtf8.size() && sName.size() < k_nDisplayNameMaxBytes)
	{
		const long nCode = NextCodePoint(sUtf8, &nAt);
		unsigned char c = '?';
		// The range is tested before the cast, which would turn 0x141 into 0x41, an 'A'.
		if (nCode == 0x20AC)
			c = 0x80;
		else if (nCode >= 0 && nCode <= 0xFF && IsAllowedByte(static_cast<unsigned char>(nCode)))
			c = static_cast<unsigned char>(nCode);
		sName.push_back(static_cast<char>(c));
	}
	return sName.empty() ? std::string("Player") : sName;
}
