#pragma once

#include <cstdint>
#include <string>
#include <vector>

// WAV files built byte by byte, so that tests can make both good samples and every kind of bad one.
struct WavBytesFormat
{
	int nRate = 22050;
	int nChannels = 1;
	int nBits = 16;
	int nFormatTag = 1;   // 1 = integer PCM, 3 = float
};

// A whole RIFF/WAVE file holding pData as the data chunk.
std::vector<uint8_t> WavBytes_Make(const WavBytesFormat& format, const std::vector<uint8_t>& data);
// A 22050 Hz mono 16-bit file of the given frames.
std::vector<uint8_t> WavBytes_MakeMono16(const std::vector<int16_t>& frames);

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class WavTempFolder
{
public:
	WavTempFolder();
	~WavTempFolder();
	WavTempFolder(const WavTempFolder&) = delete;
	WavTempFolder& operator=(const WavTempFolder&) = delete;

	const std::string& GetPath() const { return sPath; }
	// Writes the bytes to the named file in the folder and returns its full path.
	std::string Write(const char* szName, const std::vector<uint8_t>& bytes) const;

private:
	std::string sPath;
};
