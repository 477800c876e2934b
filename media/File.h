#pragma once

#include <cstdint>
#include <cstdio>

// The one binary-file primitive: little-endian fields over a buffered stream, with an optional
// byte scramble driven by a running counter and an optional running two-byte checksum that a file
// can end with. Every Load starts both afresh, so each file scrambles and checksums from its own
// first byte.
//
// Files opened for writing are written under a temporary name and only renamed over the real one
// by a successful Close, so a crash or a full disk never destroys the previous good copy.
//
// Reads past the end of the file give zero bytes and mark the file as failed; callers reject such
// files through their own checks and the trailer.
class File
{
public:
	enum Mode : int32_t
	{
		eModeWrite = 0,
		eModeRead = 1,   // every nonzero value reads
	};

	enum FileLocation : int32_t
	{
		eLocationOverride = 0,                // wherever PathOverRideWithLocation points
		eLocationDocuments = 1,
		eLocationSupport = 2,
		eLocationDocumentsThenResources = 4,  // reading falls back to the bundle resources
	};

	// Advance of the scramble counter per byte. Shared by every writer and reader of scrambled
	// files, the packing tools included: files only read back with the value that wrote them.
	static constexpr uint32_t k_nScrambleStep = 0x3B;

	// Longest name a packed data file may carry.
	static constexpr int k_nPackedNameMax = 511;

	File() = default;
	~File();
	File(const File&) = delete;
	File& operator=(const File&) = delete;

	// Closes any open stream, resolves the name for the location and opens it. Success shows as a
	// non-null pStream.
	bool Load(const char* szName, Mode eMode, FileLocation eLocation);

	// Opens a full path (tools and tests); same state reset as Load.
	bool LoadFromPath(const char* szPath, Mode eMode);

	// Closes the stream. A file being written replaces the real name only when every byte reached
	// the disk; the result tells whether it did (always true for reading).
	bool Close();

	bool IsOpen() const { return pStream != nullptr; }

	// True after a short read or a failed write since the last Load.
	bool HasFailed() const { return bFailed; }

	uint8_t ReadU8();
	void WriteU8(uint8_t nValue);
	uint16_t ReadU16();
	uint32_t ReadU32();
	int32_t ReadS32();
	float ReadFloat();
	void WriteU32(uint32_t nValue);
	void WriteS32(int32_t nValue);
	void WriteFloat(float fValue);
	void Read(void* pBuffer, int nCount);
	void Write(const void* pBuffer, int nCount);

	// Writes the two-byte trailer (sum A then sum B, through the scrambler); checksumming stops.
	void WriteCheckSum();
	// Reads the trailer and tells whether it matches the running sums; checksumming stops.
	bool ReadCheckSum();

	// A length-prefixed string padded to a multiple of 4 bytes. The caller frees the result with
	// delete[]. Null when the length is negative or runs past the end of the file.
	char* ReadString32BitAligned();

	// Length of the file in bytes, the position unchanged; -1 when it cannot be told.
	int GetSize();
	int Seek(long nOffset, int nOrigin);
	long Tell();

	// On a file just opened for reading: reads and checks a packed data file's header (version 1,
	// a name equal to szExpectedName), turning both flags on. *pnDataSize gets the bytes that
	// follow the header: payload and trailer.
	bool ReadHeaderOfCreatedWithEncryptionTool(const char* szExpectedName, int* pnDataSize);

	// Reads a whole packed data file from the documents folder, else the bundle resources. The
	// caller frees *ppData with delete[].
	static bool DecrypteFileCreatedWithEncryptionTool(const char* szName, unsigned char** ppData, int* pnSize);

	FILE* pStream = nullptr;
	Mode eMode = eModeRead;
	bool bCheckSum = false;
	bool bScramble = false;
	uint32_t nScrambleCounter = 0;
	uint8_t nSumA = 0;
	uint8_t nSumB = 0;

private:
	bool Open(const char* szPath, Mode eMode);
	void ResetState();
	void DecodeInPlace(uint8_t* pBytes, int nCount);
	uint8_t Encode(uint8_t nPlain);

	bool bFailed = false;
	char* szFinalPath = nullptr;       // the real name while writing under the temporary one
	char* szTemporaryPath = nullptr;
};
