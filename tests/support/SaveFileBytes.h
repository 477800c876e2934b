#pragma once

#include <cstdint>
#include <string>

// One stored byte of a scrambled save file: the plain byte at the running counter, which advances
// by File::k_nScrambleStep per byte from 0 at the first byte. Written out here, not taken from
// File, so that a change to File's formula shows as a test failure.
uint8_t SaveFileBytes_ScrambleByte(uint8_t nPlain, uint32_t nCounter);

// The plain fields of a save file, little-endian, built field by field from a format's tables;
// then the bytes as the file holds them.
class SaveFileBytes
{
public:
	SaveFileBytes& U8(uint8_t nValue);
	SaveFileBytes& U32(uint32_t nValue);
	SaveFileBytes& S32(int32_t nValue);
	SaveFileBytes& Float(float fValue);
	SaveFileBytes& Bytes(const std::string& sBytes);
	// The characters and a terminating zero byte.
	SaveFileBytes& String(const std::string& sText);

	// The plain bytes so far.
	const std::string& Plain() const { return sPlain; }
	size_t Size() const { return sPlain.size(); }

	// The plain bytes with the two-byte checksum trailer (sum A, then sum B) appended.
	std::string WithTrailer() const;
	// The bytes scrambled from the first one; with bTrailer the trailer is appended first and
	// scrambled with the rest.
	std::string Scrambled(bool bTrailer) const;

	std::string sPlain;
};

// Scrambles plain bytes from counter 0.
std::string SaveFileBytes_Scramble(const std::string& sPlain);
