#pragma once

#include <turbojpeg.h>

#include <fstream>
#include <string>
#include <vector>

// Writes w x h RGB pixels as a JPEG file of the quality a downloaded picture has; false when it
// cannot be encoded or written.
inline bool BenchSupport_WriteJpeg(const std::string& sPath, const std::vector<unsigned char>& rgb, int w, int h)
{
	tjhandle handle = tjInitCompress();
	unsigned char* pJpeg = nullptr;
	unsigned long nSize = 0;
	const bool bOk = tjCompress2(handle, rgb.data(), w, 0, h, TJPF_RGB, &pJpeg, &nSize, TJSAMP_420, 90, 0) == 0;
	tjDestroy(handle);
	if (!bOk)
		return false;
	std::ofstream out(sPath, std::ios::binary);
	out.write(reinterpret_cast<const char*>(pJpeg), static_cast<std::streamsize>(nSize));
	tjFree(pJpeg);
	return static_cast<bool>(out);
}
