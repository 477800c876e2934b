// Localised text tables, as a language change loads them.
#include "FuzzFiles.h"

#include "media/LocalisationManager.h"

// Points the English slot at a file of the input's bytes, then asks for texts by identifiers from
// -1 to 1048576.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Write("fuzz.lang", pData, nSize);
	LocalisationManager manager;
	manager.SetFileName(LocalisationManager::eLanguageEnglish, "fuzz.lang");
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	for (int nId : {-1, 0, 1, 2, 100, 1000, 65535, 1 << 20})
	{
		const WString& text = manager.GetText(nId);
		// The volatile store keeps the length read from being optimised away.
		volatile size_t nLength = text.GetLength();
		(void)nLength;
	}
	return 0;
}
