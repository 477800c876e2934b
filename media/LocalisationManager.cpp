#include "media/LocalisationManager.h"

#include "media/File.h"
#include "media/LanguageFileFormat.h"

#include <cstring>

LocalisationManager g_localisationManager;

const char* const LocalisationManager::k_aszStandardFileNames[eLanguageCount] = {
	"text/english.bin",
	"text/french.bin",
	"",
	"text/german.bin",
	"text/spanish.bin",
	"text/schinese.bin",
	"text/tchinese.bin",
	"text/portuguese.bin",
	"text/japanese.bin",
	"text/korean.bin",
	"text/russian.bin",
	"text/indonesion.bin",
};

LocalisationManager::LocalisationManager()
{
	std::memset(aszFileNames, 0, sizeof(aszFileNames));
}

LocalisationManager::~LocalisationManager()
{
	Clear();
}

void LocalisationManager::SetFileName(Language eSlot, const char* szName)
{
	if (eSlot < 0 || eSlot >= eLanguageCount)
	{
		return;
	}
	char* szSlot = aszFileNames[eSlot];
	std::memset(szSlot, 0, k_nFileNameSize);
	if (szName != nullptr)
	{
		std::strncpy(szSlot, szName, k_nFileNameSize - 1);
	}
}

void LocalisationManager::Clear()
{
	delete[] pTable;
	delete[] pnTextBuffer;
	pTable = nullptr;
	pnTextBuffer = nullptr;
	nCount = 0;
}

void LocalisationManager::SetLanguage(Language eNewLanguage)
{
	eLanguage = eNewLanguage;
	Clear();
	const bool bKnownSlot = eNewLanguage >= 0 && eNewLanguage < eLanguageCount;
	const char* szName = bKnownSlot ? aszFileNames[eNewLanguage] : "";
	if (szName[0] != '\0' && LoadFile(szName))
	{
		return;
	}
	// Every text id is read without a check of its own: a language that cannot be read shows
	// English rather than gaps.
	if (eNewLanguage != eLanguageEnglish && aszFileNames[eLanguageEnglish][0] != '\0')
	{
		LoadFile(aszFileNames[eLanguageEnglish]);
	}
}

bool LocalisationManager::LoadFile(const char* szName)
{
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources))
	{
		return false;
	}
	const int nLength = file.GetSize();
	if (nLength < 4)
	{
		return false;
	}
	const int nUnits = (nLength - 4) / 2;
	// Zeros after the last unit: a damaged last text ending in a colour code (code 1 and its four
	// values) still has its values and a terminator inside the buffer when the UI font reads it.
	constexpr int k_nColourCodeTail = 5;
	pnTextBuffer = new wchar_t[static_cast<size_t>(nUnits) + 1 + k_nColourCodeTail]();
	pnTextBuffer[0] = static_cast<wchar_t>(file.ReadS32());
	for (int i = 1; i <= nUnits; i++)
	{
		pnTextBuffer[i] = static_cast<wchar_t>(file.ReadU16());
	}
	const bool bRead = !file.HasFailed();
	file.Close();

	// Every text holds at least its terminator, so a count above the units cannot be right.
	const int64_t nStoredCount = static_cast<int64_t>(pnTextBuffer[0]) - k_nLanguageFileStartValue;
	if (!bRead || nStoredCount < 0 || nStoredCount > nUnits)
	{
		Clear();
		return false;
	}
	const int nTexts = static_cast<int>(nStoredCount);
	pTable = new WString[static_cast<size_t>(nTexts)];
	uint32_t nPrevious = k_nLanguageFileStartValue;
	int nPosition = 1;
	for (int nId = 0; nId < nTexts; nId++)
	{
		const int nStart = nPosition;
		for (;;)
		{
			if (nPosition > nUnits)
			{
				Clear();   // the count promised more texts than the units hold
				return false;
			}
			const uint32_t nUnit = static_cast<uint32_t>(pnTextBuffer[nPosition]);
			const uint32_t nCharacter = (nUnit - nPrevious) & 0xFFFF;
			nPrevious = nUnit;
			pnTextBuffer[nPosition++] = static_cast<wchar_t>(nCharacter);
			if (nCharacter == 0)
			{
				break;
			}
		}
		pTable[nId] = WString::Constant(pnTextBuffer + nStart, static_cast<uint32_t>(nPosition - 1 - nStart));
	}
	nCount = nTexts;
	return true;
}
