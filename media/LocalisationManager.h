#pragma once

#include "media/WString.h"

#include <cstdint>

// The table of localised texts of the current language, read by numeric text id. The texts are
// decoded once, in place, into one buffer that every table entry borrows from: entries (and
// plain copies of them) are valid until the next SetLanguage.
class LocalisationManager
{
public:
	enum Language : int32_t
	{
		eLanguageEnglish = 0,
		eLanguageFrench = 1,
		eLanguageNone = 2,   // no file
		eLanguageGerman = 3,
		eLanguageSpanish = 4,
		eLanguageSimplifiedChinese = 5,
		eLanguageTraditionalChinese = 6,
		eLanguagePortuguese = 7,
		eLanguageJapanese = 8,
		eLanguageKorean = 9,
		eLanguageRussian = 10,
		eLanguageIndonesian = 11,
		eLanguageCount = 12,
	};

	static constexpr int k_nFileNameSize = 180;

	// The shipped file of each slot, in slot order ("" for the slot without a language).
	static const char* const k_aszStandardFileNames[eLanguageCount];

	LocalisationManager();
	virtual ~LocalisationManager();
	LocalisationManager(const LocalisationManager&) = delete;
	LocalisationManager& operator=(const LocalisationManager&) = delete;

	// Drops the current table and loads the language's file (documents folder first, then the
	// bundle). A language whose file is missing or damaged falls back to English; when English
	// cannot be read either the table stays empty.
	void SetLanguage(Language eNewLanguage);

	// The text of an id; the empty text for an id outside the table.
	const WString& GetText(int nTextId) const
	{
		return nTextId >= 0 && nTextId < nCount ? pTable[nTextId] : WString::EMPTY;
	}

	// Sets the file name of a language slot (at most k_nFileNameSize - 1 characters).
	void SetFileName(Language eSlot, const char* szName);

	char aszFileNames[eLanguageCount][k_nFileNameSize];
	Language eLanguage = eLanguageEnglish;
	int nCount = 0;
	wchar_t* pnTextBuffer = nullptr;   // count word, then one cell per unit, decoded in place
	WString* pTable = nullptr;

private:
	void Clear();
	bool LoadFile(const char* szName);
};

extern LocalisationManager g_localisationManager;
