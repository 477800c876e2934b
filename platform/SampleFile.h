#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_RWops;

// The only sample format the mixer plays: files hold it as stored and nothing is converted.
constexpr int k_nSampleFileRate = 22050;
constexpr int k_nSampleFileChannels = 1;
constexpr int k_nSampleFileBits = 16;
// Mixer positions are 22.10 fixed point in 32 bits, so a sample must stay below 2^21 frames.
constexpr int k_nSampleFileMaxFrames = 2097152;

// One whole sample file read into memory: opened, asked for its frame count, read, closed. Only
// 22050 Hz mono signed 16-bit files of 1 to k_nSampleFileMaxFrames - 1 frames open; anything else
// (other rate, channels, depth or encoding, a truncated or damaged file) fails to open.
class SampleFile
{
public:
	SampleFile() = default;
	~SampleFile();
	SampleFile(const SampleFile&) = delete;
	SampleFile& operator=(const SampleFile&) = delete;

	bool Open(const char* szPath);
	// The same from a whole file already in memory (the bytes are copied; szName is for messages).
	bool OpenBytes(const uint8_t* pBytes, size_t nBytes, const char* szName);
	void Close();

	// -1 when no file is open.
	int GetFrameCount() const;
	// Copies the first nFrames frames (at most the frame count) into pDst; false when none is open.
	bool ReadFrames(int16_t* pDst, int nFrames) const;

private:
	// Checks and reads the stream, and closes it.
	bool OpenStream(SDL_RWops* pFile, const char* szName);

	uint8_t* pData = nullptr;   // owned by the WAV reader, released in Close
	int nFrames = -1;
};
