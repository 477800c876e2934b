/*
 * Hands typing control to SDL, which holds the on/off state, and turns UTF-8 bytes into code
 * points in one forward pass that needs no SDL call.
 */
#include "platform/TextInput.h"

#include <SDL.h>

void TextInput_Start()
{
	SDL_StartTextInput();
}

void TextInput_Stop()
{
	SDL_StopTextInput();
}

bool TextInput_IsActive()
{
	return SDL_IsTextInputActive() == SDL_TRUE;
}

void TextInput_SetRectangle(int x, int y, int nWidth, int nHeight)
{
	SDL_Rect rect = {x, y, nWidth, nHeight};
	SDL_SetTextInputRect(&rect);
}

int TextInput_DecodeUtf8(const char* pText, size_t nBytes, char32_t* pOut, int nCapacity)
{
	constexpr char32_t k_nReplacement = 0xFFFD;
	if (!pText || !pOut || nCapacity <= 0)
		return 0;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(pText);
	size_t i = 0;
	int nOut = 0;
	while (i < nBytes && p[i] != 0 && nOut < nCapacity)
	{
		const unsigned char nLead = p[i];
		if (nLead < 0x80)
		{
			pOut[nOut++] = nLead;
			++i;
			continue;
		}
		// Length and the range the second byte must lie in, which rules out overlong forms,
		// surrogates and values beyond U+10FFFF at once.
		int nLength = 0;
		unsigned char nLow = 0x80, nHigh = 0xBF;
		char32_t nCode = 0;
		if (nLead >= 0xC2 && nLead <= 0xDF)
			nLength = 2, nCode = nLead & 0x1F;
		else if (nLead >= 0xE0 && nLead <= 0xEF)
		{
			nLength = 3, nCode = nLead & 0x0F;
			// E0 followed by 80 to 9F would be an overlong form, and ED followed by A0 to BF a
			// surrogate.
			if (nLead == 0xE0)
				nLow = 0xA0;
			else if (nLead == 0xED)
				nHigh = 0x9F;
		}
		else if (nLead >= 0xF0 && nLead <= 0xF4)
		{
			nLength = 4, nCode = nLead & 0x07;
			if (nLead == 0xF0)
				nLow = 0x90;
			else if (nLead == 0xF4)
				nHigh = 0x8F;
		}
		++i;
		bool bWellFormed = nLength > 0;
		for (int n = 1; bWellFormed && n < nLength; ++n)
		{
			// Past the end the byte counts as 0, below nLow, so a cut sequence fails without
			// reading beyond nBytes.
			const unsigned char nByte = i < nBytes ? p[i] : 0;
			if (nByte < nLow || nByte > nHigh)
			{
				// i stays on the offending byte, which is then tried as a lead: E2 41 gives
				// U+FFFD, then "A".
				bWellFormed = false;
				break;
			}
			nCode = (nCode << 6) | (nByte & 0x3F);
			// The narrowed range binds the second byte alone.
			nLow = 0x80;
			nHigh = 0xBF;
			++i;
		}
		pOut[nOut++] = bWellFormed ? nCode : k_nReplacement;
	}
	return nOut;
}
