/*
 * Moves bytes between memory and a buffered stream; the typed fields all go through Read or Write.
 * A write sums the plain byte and then scrambles it, and a read unscrambles and then sums, so both
 * sides sum the same bytes. The counter, the sums and the failure flag carry over from call to
 * call, so fields have to be read in the order they were written. Opening first closes the earlier
 * file, and Close decides whether a written one is kept.
 */
#include "media/File.h"

#include "media/FilePaths.h"

#include <cstring>
#include <unistd.h>

namespace
{
char* CopyString(const char* szText)
{
	const size_t nLength = std::strlen(szText);
	char* szCopy = new char[nLength + 1];
	std::memcpy(szCopy, szText, nLength + 1);
	return szCopy;
}
}   // namespace

File::~File()
{
	// The result is lost here, so a writer that must know whether its file was kept calls Close
	// itself.
	Close();
}

void File::ResetState()
{
	bCheckSum = false;
	bScramble = false;
	nScrambleCounter = 0;
	nSumA = 0;
	nSumB = 0;
	bFailed = false;
}

bool File::Open(const char* szPath, Mode eNewMode)
{
	// Must come before the reset: Close still needs the earlier file's bFailed and paths to decide
	// whether that file is kept.
	Close();
	eMode = eNewMode;
	ResetState();
	if (szPath == nullptr || szPath[0] == '\0')
	{
		return false;
	}
	if (eMode != eModeWrite)
	{
		pStream = std::fopen(szPath, "rb");
		return pStream != nullptr;
	}
	const size_t nLength = std::strlen(szPath);
	szTemporaryPath = new char[nLength + 5];
	std::memcpy(szTemporaryPath, szPath, nLength);
	std::memcpy(szTemporaryPath + nLength, ".tmp", 5);
	pStream = std::fopen(szTemporaryPath, "wb");
	if (pStream == nullptr)
	{
		delete[] szTemporaryPath;
		szTemporaryPath = nullptr;
		return false;
	}
	szFinalPath = CopyString(szPath);
	return true;
}

bool File::Load(const char* szName, Mode eNewMode, FileLocation eLocation)
{
	const bool bRead = eNewMode != eModeWrite;
	switch (eLocation)
	{
	case eLocationDocuments:
		return Open(GetDocumentsPath(szName), eNewMode);
	case eLocationSupport:
		return Open(GetSupportPath(szName), eNewMode);
	case eLocationDocumentsThenResources:
		// A write never falls back to the resources: when the documents open fails, !bRead ends
		// the search and IsOpen gives false.
		if (Open(GetDocumentsPath(szName), eNewMode) || !bRead)
		{
			return IsOpen();
		}
		return Open(GetResPath(szName), eNewMode);
	default:
		return Open(GetPath(szName, ""), eNewMode);
	}
}

bool File::LoadFromPath(const char* szPath, Mode eNewMode)
{
	return Open(szPath, eNewMode);
}

bool File::Close()
{
	bool bOk = true;
	if (pStream != nullptr)
	{
		if (szTemporaryPath != nullptr)
		{
			// Only a file that fully reached the disk may replace the previous copy.
			bOk = !bFailed && std::fflush(pStream) == 0 && std::ferror(pStream) == 0 &&
				fsync(fileno(pStream)) == 0;
			// fclose stands first so that the stream is released even when bOk is already false;
			// the other order would short-circuit past it.
			bOk = std::fclose(pStream) == 0 && bOk;
			// Only this rename touches the real name, so after any earlier failure the previous
			// copy is still there.
			bOk = bOk && std::rename(szTemporaryPath, szFinalPath) == 0;
			if (!bOk)
			{
				std::remove(szTemporaryPath);
			}
		}
		else
		{
			std::fclose(pStream);
		}
		pStream = nullptr;
	}
	delete[] szTemporaryPath;
	delete[] szFinalPath;
	szTemporaryPath = nullptr;
	szFinalPath = nullptr;
	return bOk;
}

uint8_t File::Encode(uint8_t nPlain)
{
	// Plain bytes 1, 2 give A = 1, B = 1 and then A = 3, B = 4. In the order 2, 1 A again ends at
	// 3 but B at 5, so B notices swapped bytes where A does not.
	if (bCheckSum)
	{
		nSumA ^= nPlain;
		nSumB = static_cast<uint8_t>(nSumB + nSumA);
	}
	if (!bScramble)
	{
		return nPlain;
	}
	// The counter starts at 0, so the first byte is stored unchanged; a second byte 0x41 becomes
	// 0x7C. The counter's higher bits join in from the sixth byte, where it is 0x127.
	const uint8_t nStored = static_cast<uint8_t>((nPlain + nScrambleCounter) ^ (nScrambleCounter >> 8));
	nScrambleCounter += k_nScrambleStep;
	return nStored;
}

void File::DecodeInPlace(uint8_t* pBytes, int nCount)
{
	// Most files are plain: a pass over every byte of every read would be the whole cost of a small one.
	if (!bScramble && !bCheckSum)
	{
		return;
	}
	for (int i = 0; i < nCount; i++)
	{
		uint8_t nPlain = pBytes[i];
		if (bScramble)
		{
			// Undoes Encode's steps in reverse, XOR before subtraction: 0x7C at counter 0x3B gives
			// 0x41 again.
			nPlain = static_cast<uint8_t>((nPlain ^ (nScrambleCounter >> 8)) - nScrambleCounter);
			nScrambleCounter += k_nScrambleStep;
		}
		if (bCheckSum)
		{
			nSumA ^= nPlain;
			nSumB = static_cast<uint8_t>(nSumB + nSumA);
		}
		pBytes[i] = nPlain;
	}
}

void File::Read(void* pBuffer, int nCount)
{
	if (nCount <= 0 || pBuffer == nullptr)
	{
		return;
	}
	uint8_t* pBytes = static_cast<uint8_t*>(pBuffer);
	size_t nGot = 0;
	if (pStream != nullptr && eMode != eModeWrite)
	{
		nGot = std::fread(pBytes, 1, static_cast<size_t>(nCount), pStream);
	}
	if (nGot < static_cast<size_t>(nCount))
	{
		// Reading a file opened for writing ends up here too, and the flag then makes Close
		// discard that file.
		bFailed = true;
		std::memset(pBytes + nGot, 0, static_cast<size_t>(nCount) - nGot);
	}
	// Only bytes that arrived are decoded and summed: with 10 wanted and 6 read, the last 4 stay
	// zero and leave the sums alone.
	DecodeInPlace(pBytes, static_cast<int>(nGot));
	// Bytes past the end read as plain zeros; the counter still moves so positions stay aligned.
	if (bScramble)
	{
		nScrambleCounter += k_nScrambleStep * static_cast<uint32_t>(static_cast<size_t>(nCount) - nGot);
	}
}

void File::Write(const void* pBuffer, int nCount)
{
	if (nCount <= 0 || pBuffer == nullptr)
	{
		return;
	}
	const uint8_t* pBytes = static_cast<const uint8_t*>(pBuffer);
	uint8_t aChunk[512];
	for (int nDone = 0; nDone < nCount; )
	{
		const int nChunk = nCount - nDone < static_cast<int>(sizeof(aChunk)) ? nCount - nDone : static_cast<int>(sizeof(aChunk));
		for (int i = 0; i < nChunk; i++)
		{
			aChunk[i] = Encode(pBytes[nDone + i]);
		}
		if (pStream == nullptr || eMode != eModeWrite ||
			std::fwrite(aChunk, 1, static_cast<size_t>(nChunk), pStream) != static_cast<size_t>(nChunk))
		{
			// The loop goes on after a failure, so the counter and sums still cover nCount bytes;
			// the flag stays set until the next open.
			bFailed = true;
		}
		nDone += nChunk;
	}
}

uint8_t File::ReadU8()
{
	uint8_t nValue = 0;
	Read(&nValue, 1);
	return nValue;
}

void File::WriteU8(uint8_t nValue)
{
	Write(&nValue, 1);
}

uint16_t File::ReadU16()
{
	uint8_t a[2];
	Read(a, 2);
	return static_cast<uint16_t>(a[0] | (a[1] << 8));
}

uint32_t File::ReadU32()
{
	uint8_t a[4];
	Read(a, 4);
	return static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) |
		(static_cast<uint32_t>(a[2]) << 16) | (static_cast<uint32_t>(a[3]) << 24);
}

int32_t File::ReadS32()
{
	return static_cast<int32_t>(ReadU32());
}

float File::ReadFloat()
{
	const uint32_t nBits = ReadU32();
	float fValue;
	std::memcpy(&fValue, &nBits, sizeof(fValue));
	return fValue;
}

void File::WriteU32(uint32_t nValue)
{
	const uint8_t a[4] = {static_cast<uint8_t>(nValue), static_cast<uint8_t>(nValue >> 8),
		static_cast<uint8_t>(nValue >> 16), static_cast<uint8_t>(nValue >> 24)};
	Write(a, 4);
}

void File::WriteS32(int32_t nValue)
{
	WriteU32(static_cast<uint32_t>(nValue));
}

void File::WriteFloat(float fValue)
{
	uint32_t nBits;
	std::memcpy(&nBits, &fValue, sizeof(nBits));
	WriteU32(nBits);
}

void File::WriteCheckSum()
{
	// Cleared first so that writing the trailer does not change the sums; scrambling stays as it
	// was.
	bCheckSum = false;
	const uint8_t a[2] = {nSumA, nSumB};
	Write(a, 2);
}

bool File::ReadCheckSum()
{
	bCheckSum = false;
	uint8_t a[2];
	Read(a, 2);
	return a[0] == nSumA && a[1] == nSumB;
}

char* File::ReadString32BitAligned()
{
	const int32_t nLength = ReadS32();
	const long nPosition = Tell();
	const int nSize = GetSize();
	// Tested before allocating, so a corrupt length cannot ask for a huge block: at position 20 of
	// a 100-byte file, 80 is the longest accepted.
	if (nLength < 0 || nPosition < 0 || nSize < 0 || nLength > nSize - nPosition)
	{
		bFailed = true;
		return nullptr;
	}
	char* szText = new char[static_cast<size_t>(nLength) + 1];
	Read(szText, nLength);
	szText[nLength] = '\0';
	if (nLength % 4 != 0)
	{
		uint8_t aPadding[4];
		// A length of 5 is followed by 3 padding bytes. Reading them, rather than seeking, keeps
		// the counter and sums in step.
		Read(aPadding, 4 - nLength % 4);
	}
	return szText;
}

int File::GetSize()
{
	if (pStream == nullptr)
	{
		return -1;
	}
	const long nPosition = std::ftell(pStream);
	if (nPosition < 0 || std::fseek(pStream, 0, SEEK_END) != 0)
	{
		return -1;
	}
	const long nSize = std::ftell(pStream);
	std::fseek(pStream, nPosition, SEEK_SET);
	if (nSize < 0 || nSize > 0x7FFFFFFF)
	{
		return -1;
	}
	return static_cast<int>(nSize);
}

int File::Seek(long nOffset, int nOrigin)
{
	return pStream != nullptr ? std::fseek(pStream, nOffset, nOrigin) : -1;
}

long File::Tell()
{
	return pStream != nullptr ? std::ftell(pStream) : -1;
}

bool File::ReadHeaderOfCreatedWithEncryptionTool(const char* szExpectedName, int* pnDataSize)
{
	// Both flags go on before the first read because the header itself is scrambled and summed.
	bCheckSum = true;
	bScramble = true;
	if (pnDataSize != nullptr)
	{
		*pnDataSize = 0;
	}
	const int nFileLength = GetSize();
	if (ReadU32() != 1)
	{
		return false;
	}
	int32_t nNameLength = ReadS32();
	if (nNameLength > k_nPackedNameMax)
	{
		return false;
	}
	if (nNameLength < 0)
	{
		nNameLength = 0;
	}
	if (nFileLength < 8 + nNameLength)
	{
		return false;
	}
	char szName[k_nPackedNameMax + 1] = {};
	Read(szName, nNameLength);
	if (szExpectedName == nullptr || std::strcmp(szName, szExpectedName) != 0)
	{
		return false;
	}
	// The 8 is the version and length fields: a 30-byte file with a 6-byte name leaves 16.
	if (pnDataSize != nullptr)
	{
		*pnDataSize = nFileLength - 8 - nNameLength;
	}
	return true;
}

bool File::DecrypteFileCreatedWithEncryptionTool(const char* szName, unsigned char** ppData, int* pnSize)
{
	if (ppData == nullptr || pnSize == nullptr)
	{
		return false;
	}
	File file;
	if (!file.Load(szName, eModeRead, eLocationDocumentsThenResources))
	{
		return false;
	}
	int nDataSize = 0;
	if (!file.ReadHeaderOfCreatedWithEncryptionTool(szName, &nDataSize) || nDataSize < 3)
	{
		file.Close();
		return false;
	}
	const int nPayload = nDataSize - 2;
	unsigned char* pData = new unsigned char[static_cast<size_t>(nPayload)];
	file.Read(pData, nPayload);
	// HasFailed is asked as well because missing bytes read as zeros, which could happen to match
	// the sums. The outputs are set only after both checks, so a failure leaves the caller's
	// variables untouched.
	if (!file.ReadCheckSum() || file.HasFailed())
	{
		delete[] pData;
		file.Close();
		return false;
	}
	file.Close();
	*ppData = pData;
	*pnSize = nPayload;
	return true;
}
