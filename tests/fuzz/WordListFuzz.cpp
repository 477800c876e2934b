// The language filter's word lists: the bytes up to the first 0xFF are the black list, the rest the
// white list; both filter variants then run over a fixed text and over the input itself.
#include "FuzzFiles.h"

#include "media/LanguageFilter.h"
#include "media/WString.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	const uint8_t* pSplit = std::find(pData, pData + nSize, uint8_t(0xFF));
	FuzzFiles_Write("badwords.txt", pData, size_t(pSplit - pData));
	const uint8_t* pWhite = pSplit < pData + nSize ? pSplit + 1 : pSplit;
	FuzzFiles_Write("goodwords.txt", pWhite, size_t(pData + nSize - pWhite));
	LanguageFilter_Initialise();

	std::string sText = "That was a bad, BAD badge of xlolol and \x80uro words";
	sText.append(reinterpret_cast<const char*>(pData), std::min<size_t>(nSize, 200));
	sText.erase(std::remove(sText.begin(), sText.end(), '\0'), sText.end());
	std::string sBytes = sText;
	LanguageFilter_ReplaceWithCharacter(sBytes.data(), '-');
	std::wstring sWide(sText.begin(), sText.end());
	WString text;
	text = sWide.c_str();
	LanguageFilter_ReplaceWithCharacter(text, L'-');
	LanguageFilter_Finalise();
	return 0;
}
