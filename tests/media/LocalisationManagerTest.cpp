/*
 * Builds small language files byte by byte, writes them to temporary folders and checks the table
 * LocalisationManager makes of them. A file is a 32-bit count, offset by a start value, followed
 * by 16-bit running sums: a character is the difference between neighbouring units, and a repeated
 * unit ends a text. The helpers write that format, with RawUnits for the malformed files. The
 * fixture registers the standard file names before each test, then the test writes its files,
 * calls SetLanguage and reads the public fields and GetText.
 */
#include "media/LanguageFileFormat.h"
#include "media/LocalisationManager.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Low byte first, so 0x1234 becomes the bytes 34 12; bits above the low sixteen are dropped.
void PutU16(std::string& s, uint32_t n)
{
	s += static_cast<char>(n & 0xFF);
	s += static_cast<char>((n >> 8) & 0xFF);
}

// The low half goes first, which makes the two units one little-endian 32-bit word. Negative
// counts are allowed, so that a test can store a value below the start value.
std::string CountWord(int32_t nCount)
{
	std::string s;
	const uint32_t n = static_cast<uint32_t>(nCount + k_nLanguageFileStartValue);
	PutU16(s, n);
	PutU16(s, n >> 16);
	return s;
}

// A language file built by the format's rule, independently of the tool.
std::string LanguageFile(const std::vector<std::wstring>& texts)
{
	std::string s = CountWord(static_cast<int32_t>(texts.size()));
	uint32_t nSum = k_nLanguageFileStartValue;
	for (const std::wstring& sText : texts)
	{
		// Running one step past the last character adds zero, so the terminator repeats the sum
		// before it. "Hi" gives start + 72, start + 177, start + 177.
		for (size_t i = 0; i <= sText.size(); i++)
		{
			nSum = (nSum + static_cast<uint32_t>(i < sText.size() ? sText[i] : 0)) & 0xFFFF;
			PutU16(s, nSum);
		}
	}
	return s;
}

// The count is written as given and need not match the units, which lets a test describe a damaged
// file.
std::string RawUnits(int32_t nCount, const std::vector<uint32_t>& units)
{
	std::string s = CountWord(nCount);
	for (uint32_t nUnit : units)
	{
		PutU16(s, nUnit);
	}
	return s;
}

// Copies by length, not up to the first zero, so a wrong length shows up in the comparison.
std::wstring Text(const WString& s)
{
	return std::wstring(s.GetChars(), s.GetLength());
}

class LocalisationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		for (int i = 0; i < LocalisationManager::eLanguageCount; i++)
		{
			manager.SetFileName(static_cast<LocalisationManager::Language>(i),
				LocalisationManager::k_aszStandardFileNames[i]);
		}
	}

	TempFolders folders;
	LocalisationManager manager;
};

TEST_F(LocalisationTest, DecodesTextsInFileOrder)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin",
		LanguageFile({L"Options", L"", L"Back", L"\u00E9t\u00E9 \u20AC", L"\xD83D\xDEF9"})));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(manager.nCount, 5);
	EXPECT_EQ(Text(manager.GetText(0)), L"Options");
	EXPECT_EQ(Text(manager.GetText(1)), L"");   // two terminators in a row: an empty text
	EXPECT_EQ(Text(manager.GetText(2)), L"Back");
	EXPECT_EQ(Text(manager.GetText(3)), L"\u00E9t\u00E9 \u20AC");
	EXPECT_EQ(Text(manager.GetText(4)), L"\xD83D\xDEF9");
	// Entries borrow from the table: copies share the characters.
	EXPECT_TRUE(manager.GetText(0).GetLengthWord() & WString::k_nConstant);
	WString copy;
	copy = manager.GetText(2);
	EXPECT_EQ(copy.GetChars(), manager.GetText(2).GetChars());
}

TEST_F(LocalisationTest, UnitsWrapModulo65536)
{
	const uint32_t nFirst = k_nLanguageFileStartValue + 'A';
	// The differences are 'A', then 0xFFF0 - nFirst, then 0x0010 - 0xFFF0, which is 0x20 modulo
	// 65536. The second 0x0010 repeats its predecessor and so ends the text.
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", RawUnits(1, {nFirst, 0xFFF0, 0x0010, 0x0010})));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(manager.nCount, 1);
	const WString& text = manager.GetText(0);
	ASSERT_EQ(text.GetLength(), 3u);
	EXPECT_EQ(text.GetChars()[0], L'A');
	EXPECT_EQ(text.GetChars()[1], static_cast<wchar_t>((0xFFF0 - nFirst) & 0xFFFF));
	EXPECT_EQ(text.GetChars()[2], static_cast<wchar_t>(0x0020));
}

TEST_F(LocalisationTest, EmptyTableAndOddLength)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", CountWord(0)));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	EXPECT_EQ(manager.nCount, 0);
	EXPECT_EQ(manager.GetText(0).GetLength(), 0u);

	// The extra byte is half a unit and must be ignored. English is already selected here, so the
	// test also needs SetLanguage to read the file again for the same language.
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", LanguageFile({L"Hi"}) + "\x7F"));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(manager.nCount, 1);
	EXPECT_EQ(Text(manager.GetText(0)), L"Hi");
}

TEST_F(LocalisationTest, IdsOutsideTheTableGiveTheEmptyText)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", LanguageFile({L"One", L"Two"})));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	// 2 is the first id past the end. The last value is the smallest int, written as a subtraction
	// because 2147483648 does not fit an int.
	for (int nId : {-1, 2, 1000000, -2147483647 - 1})
	{
		EXPECT_EQ(manager.GetText(nId).GetLength(), 0u) << nId;
		// The empty text still has readable characters, starting with a terminator, so callers
		// need no null check.
		EXPECT_EQ(manager.GetText(nId).GetChars()[0], 0);
	}
}

TEST_F(LocalisationTest, DocumentsCopyOverridesTheShippedOne)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/french.bin", LanguageFile({L"Bundle"})));
	ASSERT_TRUE(folders.WriteDocument("text/french.bin", LanguageFile({L"Documents"})));
	manager.SetLanguage(LocalisationManager::eLanguageFrench);
	EXPECT_EQ(Text(manager.GetText(0)), L"Documents");
}

TEST_F(LocalisationTest, SwitchingLanguageReplacesTheTable)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", LanguageFile({L"Yes", L"No", L"Back"})));
	ASSERT_TRUE(folders.WriteBundle("res/text/japanese.bin", LanguageFile({L"\u306F\u3044", L"\u3044\u3044\u3048"})));
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	// Kept only to compare addresses; nothing reads through it after the switch.
	const wchar_t* pEnglishBuffer = manager.pnTextBuffer;
	manager.SetLanguage(LocalisationManager::eLanguageJapanese);
	EXPECT_EQ(manager.eLanguage, LocalisationManager::eLanguageJapanese);
	ASSERT_EQ(manager.nCount, 2);
	EXPECT_NE(manager.pnTextBuffer, pEnglishBuffer);
	EXPECT_EQ(Text(manager.GetText(0)), L"\u306F\u3044");
	EXPECT_EQ(Text(manager.GetText(1)), L"\u3044\u3044\u3048");
	// Id 2 existed in English, so an entry left over from the longer table would show here.
	EXPECT_EQ(manager.GetText(2).GetLength(), 0u);
}

// One reason why the requested language cannot be read, with the bytes of the French file that
// cause it.
struct FallbackCase
{
	const char* szLabel;
	LocalisationManager::Language eLanguage;
	std::string sFrenchFile;   // "" = no file
};

// googletest finds this by argument type and prints the label instead of the raw bytes of the
// case.
void PrintTo(const FallbackCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class LanguageFallback : public LocalisationTest, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(LanguageFallback, ReadsEnglishInstead)
{
	const FallbackCase& c = GetParam();
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", LanguageFile({L"Start", L"Quit"})));
	if (!c.sFrenchFile.empty())
	{
		ASSERT_TRUE(folders.WriteBundle("res/text/french.bin", c.sFrenchFile));
	}
	manager.SetLanguage(c.eLanguage);
	// The manager keeps the language that was asked for, even though the texts come from the
	// English file.
	EXPECT_EQ(manager.eLanguage, c.eLanguage) << c.szLabel;
	ASSERT_EQ(manager.nCount, 2) << c.szLabel;
	EXPECT_EQ(Text(manager.GetText(1)), L"Quit");
}

// The last case has enough units for its count of 3, but their differences are 1, 0, 1, 1: one
// terminator where three are needed. The cases with counts 5 and 0x7FFF0000 already ask for more
// texts than their two units could hold.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageFallback, ::testing::Values(
	FallbackCase{"missing file", LocalisationManager::eLanguageFrench, ""},
	FallbackCase{"slot without a file", LocalisationManager::eLanguageNone, ""},
	FallbackCase{"slot out of range", static_cast<LocalisationManager::Language>(40), ""},
	FallbackCase{"shorter than the count", LocalisationManager::eLanguageFrench, "\x01\x02\x03"},
	FallbackCase{"count below the start value", LocalisationManager::eLanguageFrench, RawUnits(-1, {1, 1})},
	FallbackCase{"count above the units", LocalisationManager::eLanguageFrench, RawUnits(5, {1, 1})},
	FallbackCase{"huge count", LocalisationManager::eLanguageFrench, RawUnits(0x7FFF0000, {1, 1})},
	FallbackCase{"too few terminators", LocalisationManager::eLanguageFrench,
		RawUnits(3, {k_nLanguageFileStartValue + 1u, k_nLanguageFileStartValue + 1u,
			k_nLanguageFileStartValue + 2u, k_nLanguageFileStartValue + 3u})}));

TEST_F(LocalisationTest, NothingReadableLeavesAnEmptyTable)
{
	// English claims nine texts but holds one unit, and German has no file, so the fallback fails
	// as well. The table must then be null with a count of zero, and GetText must still answer.
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", RawUnits(9, {1})));
	manager.SetLanguage(LocalisationManager::eLanguageGerman);
	EXPECT_EQ(manager.nCount, 0);
	EXPECT_EQ(manager.pTable, nullptr);
	EXPECT_EQ(manager.pnTextBuffer, nullptr);
	EXPECT_EQ(manager.GetText(0).GetLength(), 0u);
}
}   // namespace
