/*
 * Turns bytes into Base64 text and back, three bytes to four symbols, through a 24-bit group with
 * the first byte on top. Encoding fills missing bytes with zero bits, which is the form the
 * decoder insists on, so encoded text decodes to the same bytes.
 */
#include "protocol/Base64.h"

namespace
{
const char k_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SymbolValue(char c)
{
	if (c >= 'A' && c <= 'Z')
	{
		return c - 'A';
	}
	if (c >= 'a' && c <= 'z')
	{
		return c - 'a' + 26;
	}
	if (c >= '0' && c <= '9')
	{
		return c - '0' + 52;
	}
	if (c == '+')
	{
		return 62;
	}
	if (c == '/')
	{
		return 63;
	}
	return -1;
}
}   // namespace

std::string Base64_Encode(const uint8_t* pData, size_t nLength)
{
	std::string s;
	// Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
	s.reserve((nLength + 2) / 3 * 4);
	for (size_t i = 0; i < nLength; i += 3)
	{
		const size_t nLeft = nLength - i;
		const uint32_t nGroup = (static_cast<uint32_t>(pData[i]) << 16) |
			(nLeft > 1 ? static_cast<uint32_t>(pData[i + 1]) << 8 : 0) | (nLeft > 2 ? pData[i + 2] : 0);
		s += k_szAlphabet[(nGroup >> 18) & 63];
		s += k_szAlphabet[(nGroup >> 12) & 63];
		s += nLeft > 1 ? k_szAlphabet[(nGroup >> 6) & 63] : '=';
		s += nLeft > 2 ? k_szAlphabet[nGroup & 63] : '=';
	}
	return s;
}

bool Base64_Decode(std::string_view sText, std::vector<uint8_t>* pOut)
{
	pOut->clear();
	if (sText.size() % 4 != 0)
	{
		return false;
	}
	pOut->reserve(sText.size() / 4 * 3);
	for (size_t i = 0; i < sText.size(); i += 4)
	{
		const bool bLast = i + 4 == sText.size();
		int nPadding = 0;
		if (bLast && sText[i + 3] == '=')
		{
			// An "=" anywhere else is not counted here and reaches SymbolValue, which refuses it.
			nPadding = sText[i + 2] == '=' ? 2 : 1;
		}
		uint32_t nGroup = 0;
		for (int j = 0; j < 4; j++)
		{
			int nValue = 0;
			if (j < 4 - nPadding)
			{
				nValue = SymbolValue(sText[i + j]);
				if (nValue < 0)
				{
					pOut->clear();
					return false;
				}
			}
			// Padding shifts in zeros, so the group is 24 bits wide in every case.
			nGroup = (nGroup << 6) | static_cast<uint32_t>(nValue);
		}
		// Bits the padding hides must be zero, so every byte string has exactly one text.
		const uint32_t nHiddenMask = nPadding == 2 ? 0xFFFF : (nPadding == 1 ? 0xFF : 0);
		// "QQ==" gives 0x410000 and passes as one byte, 0x41; "QR==" gives 0x411000 and is
		// refused.
		if ((nGroup & nHiddenMask) != 0)
		{
			pOut->clear();
			return false;
		}
		pOut->push_back(static_cast<uint8_t>(nGroup >> 16));
		if (nPadding < 2)
		{
			pOut->push_back(static_cast<uint8_t>(nGroup >> 8));
		}
		if (nPadding < 1)
		{
			pOut->push_back(static_cast<uint8_t>(nGroup));
		}
	}
	return true;
}
