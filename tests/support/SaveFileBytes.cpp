/*
 * Builds the expected bytes of a save file in memory: the field writers append to one plain string
 * and return the object so that calls chain, and the checksum and scrambling work on copies,
 * leaving the plain bytes open to more fields.
 */
#include "support/SaveFileBytes.h"

#include "media/File.h"

#include <cstring>

uint8_t SaveFileBytes_ScrambleByte(uint8_t nPlain, uint32_t nCounter)
{
	// Only the counter's low two bytes matter: plain 0x41 at counter 0x0102 gives 0x43 ^ 0x01 =
	// 0x42.
	return static_cast<uint8_t>((nPlain + nCounter) ^ (nCounter >> 8));
}

std::string SaveFileBytes_Scramble(const std::string& sPlain)
{
	std::string sStored(sPlain.size(), '\0');
	uint32_t nCounter = 0;
	for (size_t i = 0; i < sPlain.size(); ++i)
	{
		sStored[i] = static_cast<char>(SaveFileBytes_ScrambleByte(static_cast<uint8_t>(sPlain[i]), nCounter));
		nCounter += File::k_nScrambleStep;
	}
	return sStored;
}

SaveFileBytes& SaveFileBytes::U8(uint8_t nValue)
{
	sPlain += static_cast<char>(nValue);
	return *this;
}

SaveFileBytes& SaveFileBytes::U32(uint32_t nValue)
{
	for (int i = 0; i < 4; ++i)
		sPlain += static_cast<char>((nValue >> (8 * i)) & 0xFF);
	return *this;
}

SaveFileBytes& SaveFileBytes::S32(int32_t nValue)
{
	return U32(static_cast<uint32_t>(nValue));
}

SaveFileBytes& SaveFileBytes::Float(float fValue)
{
	uint32_t nBits = 0;
	std::memcpy(&nBits, &fValue, sizeof(nBits));
	return U32(nBits);
}

SaveFileBytes& SaveFileBytes::Bytes(const std::string& sBytes)
{
	sPlain += sBytes;
	return *this;
}

SaveFileBytes& SaveFileBytes::String(const std::string& sText)
{
	sPlain += sText;
	sPlain += '\0';
	return *this;
}

std::string SaveFileBytes::WithTrailer() const
{
	uint8_t nSumA = 0;
	uint8_t nSumB = 0;
	for (char c : sPlain)
	{
		// B sums the running values of A, so it depends on byte order: bytes 1, 2 give A = 3 and B
		// = 1 + 3 = 4.
		nSumA ^= static_cast<uint8_t>(c);
		nSumB = static_cast<uint8_t>(nSumB + nSumA);
	}
	std::string sBytes = sPlain;
	sBytes += static_cast<char>(nSumA);
	sBytes += static_cast<char>(nSumB);
	return sBytes;
}

std::string SaveFileBytes::Scrambled(bool bTrailer) const
{
	return SaveFileBytes_Scramble(bTrailer ? WithTrailer() : sPlain);
}
