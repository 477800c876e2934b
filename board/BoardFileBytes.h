#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/common/Vec3.h"

// The board's files are small and plain little-endian: each is read whole and then parsed from
// memory, so every count can be checked against the bytes that are really left.

// The whole file at szPath; false when it does not open or cannot be read completely.
bool BoardFile_ReadWhole(const char* szPath, std::vector<uint8_t>& bytes);

// The documents-folder copy of a name when one exists, else the bundle resource; null when
// neither exists or the name is unsafe.
const char* BoardFile_FindPath(const char* szName);

// Sequential reads that fail (and keep failing) at the end of the bytes.
class BoardFileCursor
{
public:
	BoardFileCursor(const uint8_t* pBytes, size_t nSize) : pBytes(pBytes), nSize(nSize) {}

	bool HasFailed() const { return bFailed; }
	size_t GetBytesLeft() const { return nSize - nPosition; }

	bool ReadBytes(void* pOut, size_t nCount)
	{
		if (bFailed || nCount > GetBytesLeft())
		{
			bFailed = true;
			std::memset(pOut, 0, nCount);
			return false;
		}
		std::memcpy(pOut, pBytes + nPosition, nCount);
		nPosition += nCount;
		return true;
	}
	uint32_t ReadU32()
	{
		uint8_t b[4];
		ReadBytes(b, 4);
		return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	}
	int32_t ReadS32() { return static_cast<int32_t>(ReadU32()); }
	uint16_t ReadU16()
	{
		uint8_t b[2];
		ReadBytes(b, 2);
		return static_cast<uint16_t>(b[0] | (b[1] << 8));
	}
	float ReadFloat()
	{
		uint32_t n = ReadU32();
		float f;
		std::memcpy(&f, &n, 4);
		return f;
	}
	VL::Vec3 ReadVec3()
	{
		float x = ReadFloat();
		float y = ReadFloat();
		float z = ReadFloat();
		return VL::Vec3(x, y, z);
	}
	// True when the next four bytes are the magic.
	bool ReadMagic(const char (&szMagic)[4])
	{
		char b[4];
		return ReadBytes(b, 4) && std::memcmp(b, szMagic, 4) == 0;
	}
	// A count followed by nCount records of nRecordSize bytes: refused (failing the cursor) when it
	// is negative or the records would run past the end.
	int32_t ReadCount(size_t nRecordSize)
	{
		int32_t n = ReadS32();
		if (bFailed || n < 0 || static_cast<size_t>(n) > GetBytesLeft() / nRecordSize)
		{
			bFailed = true;
			return 0;
		}
		return n;
	}

private:
	const uint8_t* pBytes;
	size_t nSize;
	size_t nPosition = 0;
	bool bFailed = false;
};

// Appends little-endian values for the content tool's writers.
class BoardFileWriter
{
public:
	void WriteBytes(const void* p, size_t n)
	{
		const size_t nOld = bytes.size();
		bytes.resize(nOld + n);
		std::memcpy(bytes.data() + nOld, p, n);
	}
	void WriteU32(uint32_t n)
	{
		uint8_t b[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
		WriteBytes(b, 4);
	}
	void WriteS32(int32_t n) { WriteU32(static_cast<uint32_t>(n)); }
	void WriteU16(uint16_t n)
	{
		uint8_t b[2] = {uint8_t(n), uint8_t(n >> 8)};
		WriteBytes(b, 2);
	}
	void WriteFloat(float f)
	{
		uint32_t n;
		std::memcpy(&n, &f, 4);
		WriteU32(n);
	}
	void WriteVec3(const VL::Vec3& v3)
	{
		WriteFloat(v3.x);
		WriteFloat(v3.y);
		WriteFloat(v3.z);
	}
	// Writes the bytes to szPath through the game's file layer; false when that fails.
	bool Save(const char* szPath) const;

	std::vector<uint8_t> bytes;
};
