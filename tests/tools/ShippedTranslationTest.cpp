#include "board/TrickTables.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// The translations the game ships, checked against the English table they translate and against
// the files the content build packed from them.

namespace
{
using SourceTable = std::map<int, std::string>;

constexpr int k_nFirstLanguageName = 1708;
constexpr int k_nLastLanguageName = 1718;

// The "<id><TAB><text>" lines of a text source, texts still escaped.
SourceTable ReadSource(const std::string& sLanguage)
{
	SourceTable table;
	std::ifstream stream(std::string(ZEMBRA_SOURCE_DIR) + "/content/text/" + sLanguage + ".txt", std::ios::binary);
	std::string sLine;
	while (std::getline(stream, sLine))
	{
		if (sLine.empty() || sLine[0] == '#')
			continue;
		const size_t nTab = sLine.find('\t');
		if (nTab == std::string::npos)
		{
			ADD_FAILURE() << sLanguage << ": no tab in \"" << sLine << "\"";
			continue;
		}
		table[std::stoi(sLine.substr(0, nTab))] = sLine.substr(nTab + 1);
	}
	return table;
}

// A source text as the game holds it: UTF-16 units, escapes resolved. The raw units are listed
// apart too (in order), and so are the characters a font has to draw.
struct DecodedText
{
	std::u16string sUnits;
	std::vector<char16_t> rawUnits;
	std::vector<char32_t> drawnCharacters;
	bool bMalformed = false;
};

DecodedText Decode(const std::string& s)
{
	DecodedText text;
	for (size_t i = 0; i < s.size();)
	{
		const unsigned char c = static_cast<unsigned char>(s[i]);
		if (c == '\\' && i + 1 < s.size())
		{
			const char cNext = s[i + 1];
			if (cNext == 'u' && i + 6 <= s.size())
			{
				const char16_t nUnit = static_cast<char16_t>(std::stoul(s.substr(i + 2, 4), nullptr, 16));
				text.sUnits += nUnit;
				text.rawUnits.push_back(nUnit);
				i += 6;
				continue;
			}
			text.sUnits += cNext == 'n' ? u'\n' : cNext == 't' ? u'\t' : static_cast<char16_t>(cNext);
			if (cNext != 'n' && cNext != 't')
				text.drawnCharacters.push_back(static_cast<char32_t>(cNext));
			i += 2;
			continue;
		}
		const int nMore = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
		if (nMore < 0)
		{
			text.bMalformed = true;
			return text;
		}
		char32_t nCode = nMore == 0 ? c : c & (0x3F >> nMore);
		for (int k = 1; k <= nMore; k++)
		{
			if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
			{
				text.bMalformed = true;
				return text;
			}
			nCode = (nCode << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
		}
		i += nMore + 1;
		if (nCode >= 0x10000)
		{
			text.sUnits += static_cast<char16_t>(0xD800 + ((nCode - 0x10000) >> 10));
			text.sUnits += static_cast<char16_t>(0xDC00 + ((nCode - 0x10000) & 0x3FF));
		}
		else
		{
			text.sUnits += static_cast<char16_t>(nCode);
		}
		text.drawnCharacters.push_back(nCode);
	}
	return text;
}

std::u16string Units(const WString& s)
{
	std::u16string sUnits;
	for (uint32_t i = 0; i < s.GetLength(); i++)
		sUnits += static_cast<char16_t>(s.GetChars()[i]);
	return sUnits;
}

std::string Hex(const std::vector<char16_t>& units)
{
	std::string s;
	char szUnit[8];
	for (char16_t nUnit : units)
	{
		std::snprintf(szUnit, sizeof(szUnit), "%04X ", static_cast<unsigned>(nUnit));
		s += szUnit;
	}
	return s;
}

struct Translation
{
	const char* szLanguage;
	LocalisationManager::Language eSlot;
	// The fonts that draw the language, in the order the game asks them for a glyph.
	std::vector<const char*> fonts;
	// Whether its rotation tricks have names of their own or share the English words.
	bool bOwnTrickWords;
};

void PrintTo(const Translation& translation, std::ostream* pStream)
{
	*pStream << translation.szLanguage;
}

class ShippedTranslation : public ::testing::TestWithParam<Translation>
{
protected:
	void SetUp() override
	{
		english = ReadSource("english");
		translated = ReadSource(GetParam().szLanguage);
		ASSERT_FALSE(english.empty());
	}

	// Loads a table the build packed (the build tree as bundle, no English to fall back on);
	// false when it cannot be read. The folders are forgotten again with the test's.
	bool LoadBuilt(LocalisationManager& manager, LocalisationManager::Language eSlot)
	{
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		manager.SetFileName(eSlot, LocalisationManager::k_aszStandardFileNames[eSlot]);
		manager.SetLanguage(eSlot);
		return manager.nCount > 0;
	}

	TempFolders temp;
	SourceTable english;
	SourceTable translated;
};

TEST_P(ShippedTranslation, TranslateEveryEnglishTextAndNothingElse)
{
	std::set<int> missing;
	std::set<int> extra;
	for (const auto& [nId, sText] : english)
		if (translated.count(nId) == 0)
			missing.insert(nId);
	for (const auto& [nId, sText] : translated)
	{
		if (english.count(nId) == 0)
			extra.insert(nId);
		EXPECT_FALSE(sText.empty()) << "text " << nId << " is empty";
		EXPECT_FALSE(Decode(sText).bMalformed) << "text " << nId << " is not UTF-8";
	}
	EXPECT_TRUE(missing.empty()) << missing.size() << " English texts untranslated, the first " << *missing.begin();
	EXPECT_TRUE(extra.empty()) << extra.size() << " texts that English lacks, the first " << *extra.begin();
}

TEST_P(ShippedTranslation, KeepTheRawUnitsOfEveryTextInOrder)
{
	for (const auto& [nId, sText] : english)
	{
		const auto it = translated.find(nId);
		if (it == translated.end())
			continue;   // reported by the completeness test
		EXPECT_EQ(Hex(Decode(it->second).rawUnits), Hex(Decode(sText).rawUnits)) << "text " << nId;
	}
}

// The language screen tells the languages apart by their names.
TEST_P(ShippedTranslation, NameEveryLanguageDifferently)
{
	if (english.count(k_nFirstLanguageName) == 0)
		GTEST_SKIP() << "the English table has no language names yet";
	std::map<std::string, int> names;
	for (int nId = k_nFirstLanguageName; nId <= k_nLastLanguageName; nId++)
	{
		const auto it = translated.find(nId);
		ASSERT_NE(it, translated.end()) << "language name " << nId;
		const auto [itName, bNew] = names.emplace(it->second, nId);
		EXPECT_TRUE(bNew) << "texts " << itName->second << " and " << nId << " are both \"" << it->second << "\"";
	}
}

TEST_P(ShippedTranslation, ThePackedTableHoldsEveryTextAndEveryTrickName)
{
	LocalisationManager manager;
	ASSERT_TRUE(LoadBuilt(manager, GetParam().eSlot)) << GetParam().szLanguage << " was not packed";
	for (const auto& [nId, sText] : translated)
		EXPECT_TRUE(Units(manager.GetText(nId)) == Decode(sText).sUnits) << "text " << nId;

	// The names of the tricks with a rotation come from word rules, not from the source.
	LocalisationManager englishManager;
	ASSERT_TRUE(LoadBuilt(englishManager, LocalisationManager::eLanguageEnglish));
	int nNamed = 0;
	for (int32_t nTrick = 0; nTrick < k_nNumTricks; nTrick++)
	{
		if (!Trick_FindDesc(nTrick))
			continue;
		for (const bool bGoofy : {false, true})
		{
			const int32_t nId = Trick_GetNameId(nTrick, bGoofy);
			const std::u16string sName = Units(manager.GetText(nId));
			const std::u16string sEnglish = Units(englishManager.GetText(nId));
			EXPECT_FALSE(sName.empty()) << "trick " << nTrick << (bGoofy ? " goofy" : "");
			EXPECT_EQ(sName != sEnglish, GetParam().bOwnTrickWords) << "trick " << nTrick << (bGoofy ? " goofy" : "");
			nNamed++;
		}
	}
	EXPECT_GT(nNamed, 100);
}

// Every character has a glyph in one of the language's fonts, so no text shows a gap.
TEST_P(ShippedTranslation, EveryCharacterHasAGlyph)
{
	FT_Library pLibrary = nullptr;
	ASSERT_EQ(FT_Init_FreeType(&pLibrary), 0);
	std::vector<FT_Face> faces;
	for (const char* szFont : GetParam().fonts)
	{
		FT_Face pFace = nullptr;
		const std::string sPath = std::string(TestBuild_BinaryDir()) + "/res/" + szFont;
		EXPECT_EQ(FT_New_Face(pLibrary, sPath.c_str(), 0, &pFace), 0) << sPath;
		if (pFace)
			faces.push_back(pFace);
	}
	std::set<char32_t> checked;
	for (const auto& [nId, sText] : translated)
	{
		for (const char32_t nCode : Decode(sText).drawnCharacters)
		{
			if (!checked.insert(nCode).second)
				continue;
			bool bFound = false;
			for (FT_Face pFace : faces)
				bFound = bFound || FT_Get_Char_Index(pFace, nCode) != 0;
			EXPECT_TRUE(bFound) << "U+" << std::hex << static_cast<unsigned>(nCode) << std::dec << " of text " << nId;
		}
	}
	EXPECT_GT(checked.size(), 20u);
	for (FT_Face pFace : faces)
		FT_Done_Face(pFace);
	FT_Done_FreeType(pLibrary);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedTranslation,
	::testing::Values(Translation{"french", LocalisationManager::eLanguageFrench, {"LiberationSansRegular.ttf"}, false},
		Translation{"japanese", LocalisationManager::eLanguageJapanese,
			{"LiberationSansRegular.ttf", "DroidSansFallback.ttf"}, true}),
	[](const ::testing::TestParamInfo<Translation>& info) { return std::string(info.param.szLanguage); });

// The decoder the checks above stand on, against texts whose units are known.
TEST(ShippedTranslationDecode, ResolvesEscapesAndMultiByteCharacters)
{
	const DecodedText text = Decode("a\\n\\u0001\\u00F7\\\\\xC3\xA9\xE3\x83\x9C\xF0\x9F\x9B\xB9");
	EXPECT_FALSE(text.bMalformed);
	EXPECT_TRUE(text.sUnits == std::u16string(u"a\n\u0001\u00F7\\\u00E9\u30DC\U0001F6F9"));
	EXPECT_EQ(Hex(text.rawUnits), "0001 00F7 ");
	EXPECT_EQ(text.drawnCharacters, (std::vector<char32_t>{U'a', U'\\', 0xE9, 0x30DC, 0x1F6F9}));
	EXPECT_TRUE(Decode("\xE3\x83").bMalformed);
	EXPECT_TRUE(Decode("\xFF").bMalformed);
}
}   // namespace
