// Sound samples as the mixer loads them.
#include "FuzzFiles.h"

#include "platform/SampleFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	const std::string sPath = FuzzFiles_Write("fuzz.wav", pData, nSize);
	SampleFile file;
	if (file.Open(sPath.c_str()))
	{
		// Sized from the frame count the opened file reports, so the read asks for as many frames
		// as the vector has elements.
		std::vector<int16_t> frames(size_t(file.GetFrameCount()));
		file.ReadFrames(frames.data(), file.GetFrameCount());
	}
	return 0;
}
