/*
 * Loads a whole resource file into memory and splits it into lines, clearing the caller's vector
 * first so that a failure returns no old lines.
 */
#include "screens/ResourceLines.h"

#include "media/File.h"
#include "media/FilePaths.h"

bool ResourceLines_Read(const char* szName, int nMostBytes, std::vector<std::string>& lines)
{
	lines.clear();
	const char* szPath = GetResPath(szName);
	File file;
	if (szPath == nullptr || !file.LoadFromPath(szPath, File::eModeRead))
		return false;
	const int nSize = file.GetSize();
	if (nSize < 0 || nSize > nMostBytes)
		return false;
	std::string sBytes(size_t(nSize), '\0');
	file.Read(sBytes.data(), nSize);
	if (file.HasFailed())
		return false;
	size_t nAt = 0;
	while (nAt < sBytes.size())
	{
		size_t nEnd = sBytes.find('\n', nAt);
		if (nEnd == std::string::npos)
			nEnd = sBytes.size();
		std::string sLine = sBytes.substr(nAt, nEnd - nAt);
		if (!sLine.empty() && sLine.back() == '\r')
			sLine.pop_back();
		lines.push_back(std::move(sLine));
		// Steps past the newline: "a\n\nb" gives "a", "" and "b", while a newline ending the file
		// adds no empty line.
		nAt = nEnd + 1;
	}
	return true;
}
