/*
 * Checks the word filter, which overwrites black-listed words with dashes in place and spares
 * those lying inside white-listed ones. Most tests write both list files, load them and send one
 * text through the byte and the wide variant, whose results must agree. The loaded lists are
 * globals that outlive a test, so each test has to end with LanguageFilter_Finalise; the fixture
 * does this in TearDown.
 */
#include "media/LanguageFilter.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::wstring Widen(const std::string& s)
{
	std::wstring sWide;
	// Unsigned, because a signed char would turn bytes from 0x80 up into negative values before
	// widening.
	for (unsigned char c : s)
	{
		// Byte 0x80 is the euro sign, as in Windows-1252; other bytes keep their value as the
		// character code.
		sWide += c == 0x80 ? static_cast<wchar_t>(0x20AC) : static_cast<wchar_t>(c);
	}
	return sWide;
}

std::string FilterBytes(const std::string& sText)
{
	std::string sBuffer = sText;
	// The filter writes into the buffer, so it gets a copy. Each character is replaced by one
	// dash, which keeps the length of the string right.
	LanguageFilter_ReplaceWithCharacter(sBuffer.data(), '-');
	return sBuffer;
}

std::wstring FilterWide(const std::wstring& sText)
{
	WString text;
	text = sText.c_str();
	LanguageFilter_ReplaceWithCharacter(text, L'-');
	return std::wstring(text.GetChars(), text.GetLength());
}

class LanguageFilterTest : public ::testing::Test
{
protected:
	void TearDown() override { LanguageFilter_Finalise(); }

	// The files must exist before LanguageFilter_Initialise reads them. A failed ASSERT leaves
	// only this helper, and the calling test goes on with the lists it has.
	void Load(const std::string& sBad, const std::string& sGood)
	{
		ASSERT_TRUE(folders.WriteBundle("res/badwords.txt", sBad));
		ASSERT_TRUE(folders.WriteBundle("res/goodwords.txt", sGood));
		LanguageFilter_Initialise();
	}

	// Both variants must give the same result.
	void ExpectFiltered(const std::string& sText, const std::string& sExpected)
	{
		EXPECT_EQ(FilterBytes(sText), sExpected) << "bytes: " << sText;
		EXPECT_EQ(FilterWide(Widen(sText)), Widen(sExpected)) << "wide: " << sText;
	}

	TempFolders folders;
};

struct FilterCase
{
	std::string sText;
	std::string sExpected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of FilterCase.
void PrintTo(const FilterCase& c, std::ostream* pStream)
{
	*pStream << '\'' << c.sText << '\'';
}

class BadAndBadge : public LanguageFilterTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(BadAndBadge, ReplacesFreeOccurrencesOnly)
{
	Load("bad\n", "badge\n");
	ExpectFiltered(GetParam().sText, GetParam().sExpected);
}

// Matching ignores case, while spared text keeps its own. No word boundary is needed: "badbad" is
// two occurrences and gives six dashes.
INSTANTIATE_TEST_SUITE_P(Cases, BadAndBadge, ::testing::Values(
	FilterCase{"That was BAD", "That was ---"},
	FilterCase{"bad badge", "--- badge"},
	FilterCase{"badge bad", "badge ---"},
	FilterCase{"bad bad", "--- ---"},
	FilterCase{"BaDgE", "BaDgE"},
	FilterCase{"badbad", "------"},
	FilterCase{"good", "good"},
	FilterCase{"", ""}));

// An occurrence that starts inside a protected one and ends behind it is free; one that lies
// inside a white word found earlier in the text stays protected.
struct ListsCase
{
	std::string sBad;
	std::string sGood;
	std::string sText;
	std::string sExpected;
};

class StraddlingOccurrences : public LanguageFilterTest, public ::testing::WithParamInterface<ListsCase>
{
};

TEST_P(StraddlingOccurrences, AreFound)
{
	Load(GetParam().sBad, GetParam().sGood);
	ExpectFiltered(GetParam().sText, GetParam().sExpected);
}

// In "xlolol" the white word "xlol" covers indexes 0 to 3. The "lol" at 1 to 3 is protected, but
// the one at 3 to 5 ends outside and is replaced, giving "xlo---". With "lolol" also on the white
// list, 1 to 5 is covered and nothing changes.
INSTANTIATE_TEST_SUITE_P(Cases, StraddlingOccurrences, ::testing::Values(
	ListsCase{"lol\n", "xlol\n", "xlolol", "xlo---"},
	ListsCase{"aa\n", "xaa\n", "xaaa", "xa--"},
	ListsCase{"aa\n", "xaa\n", "xaa xaa", "xaa xaa"},
	ListsCase{"lol\n", "xlolol\n", "xlolol", "xlolol"},
	ListsCase{"lol\n", "xlol\nlolol\n", "xlolol", "xlolol"}));

TEST_F(LanguageFilterTest, LineBreaksOfTheListFiles)
{
	Load("bad\r\nugly\r\n", "badge\r\n");
	EXPECT_EQ(LanguageFilter_nBlackListCount, 2);
	ExpectFiltered("bad ugly badge", "--- ---- badge");

	// CR alone ends no line: the list is empty.
	Load("bad\rugly\r", "");
	EXPECT_EQ(LanguageFilter_nBlackListCount, 0);
	ExpectFiltered("bad ugly", "bad ugly");
}

TEST_F(LanguageFilterTest, EmptyLinesAndAnUnendedLastLineGiveNoWords)
{
	// Only a line feed completes a word, so "ugly" at the end of the file is dropped. A line
	// holding just CR counts as empty too.
	Load("\n\nbad\n\r\n\nugly", "\n");
	EXPECT_EQ(LanguageFilter_nBlackListCount, 1);
	EXPECT_EQ(LanguageFilter_nWhiteListCount, 0);
	ExpectFiltered("bad ugly", "--- ugly");
}

TEST_F(LanguageFilterTest, ListsAreLowerCasedAndTheEuroSignIsKept)
{
	// The euro byte is one character in both variants, so the three-character word becomes three
	// dashes.
	Load("BaD\nx\x80y\n", "");
	EXPECT_EQ(std::wstring(LanguageFilter_pstrBlackList[0].GetChars()), L"bad");
	EXPECT_EQ(std::wstring(LanguageFilter_pstrBlackList[1].GetChars()), L"x\u20ACy");
	ExpectFiltered("pay X\x80Y now", "pay --- now");
}

TEST_F(LanguageFilterTest, LongWordsMatchOnTheirFirst31Characters)
{
	// 36 characters long. The text below holds the first 31 followed by "!", so it matches only if
	// the listed word was cut to 31.
	const std::string sLong = "abcdefghijklmnopqrstuvwxyz0123456789";
	Load(sLong + "\n", "");
	ExpectFiltered("<" + sLong.substr(0, 31) + "!>", "<" + std::string(31, '-') + "!>");
}

TEST_F(LanguageFilterTest, WordsOfDashesNeverLoop)
{
	// A word of dashes still matches after it has been replaced, so a search repeated until
	// nothing is found would never end. "bad", listed after them, must still be reached.
	Load("-\n--\nbad\n", "");
	ExpectFiltered("a - b -- bad", "a - b -- ---");
}

// The loader never makes an empty word, but the lists are open globals: an empty black or white
// word put there by other code is found at every position and must be passed over, not looped on.
TEST_F(LanguageFilterTest, EmptyWordsInTheListsNeverLoop)
{
	// Drops any loaded lists before the pointers are overwritten. The new arrays are not deleted
	// here but left to the call in TearDown.
	LanguageFilter_Finalise();
	LanguageFilter_pstrBlackList = new WString[3];
	LanguageFilter_pstrBlackList[0] = L"";
	LanguageFilter_pstrBlackList[1] = L"bad";
	LanguageFilter_pstrBlackList[2] = L"\u4E2D";   // no byte form: passed over by the byte variant
	LanguageFilter_nBlackListCount = 3;
	// The default-constructed WString serves as the empty white word.
	LanguageFilter_pstrWhiteList = new WString[1];
	LanguageFilter_nWhiteListCount = 1;
	ExpectFiltered("so bad", "so ---");
	// Wide variant only, since Widen cannot produce this character; being one character, it
	// becomes one dash.
	EXPECT_EQ(FilterWide(L"bad \u4E2D"), L"--- -");
}

TEST_F(LanguageFilterTest, ReplacedCharactersAreDashesWhateverTheCharacterAsked)
{
	Load("bad\n", "");
	std::string sBytes = "so bad";
	LanguageFilter_ReplaceWithCharacter(sBytes.data(), '*');
	EXPECT_EQ(sBytes, "so ---");
	WString text;
	text = L"so bad";
	LanguageFilter_ReplaceWithCharacter(text, L'*');
	EXPECT_EQ(std::wstring(text.GetChars(), text.GetLength()), L"so ---");
}

TEST_F(LanguageFilterTest, NullEmptyAndMissingListsLeaveTextsAlone)
{
	LanguageFilter_Initialise();   // no files anywhere
	EXPECT_EQ(LanguageFilter_nBlackListCount, 0);
	EXPECT_EQ(LanguageFilter_nWhiteListCount, 0);
	ExpectFiltered("bad words", "bad words");
	LanguageFilter_ReplaceWithCharacter(static_cast<char*>(nullptr), '-');
	WString empty;
	LanguageFilter_ReplaceWithCharacter(empty, L'-');
	EXPECT_EQ(empty.GetLength(), 0u);
}

TEST_F(LanguageFilterTest, DocumentsListOverridesTheShippedOne)
{
	// The documents copy is used instead of the bundled list and not merged with it, so "bad"
	// stays in the text.
	ASSERT_TRUE(folders.WriteDocument("badwords.txt", "ugly\n"));
	Load("bad\n", "");
	ExpectFiltered("bad ugly", "bad ----");
}

TEST(ShippedWordLists, LoadFromTheBuild)
{
	TempFolders folders;
	// Only the third folder points at the build. The documents folder stays temporary, so no list
	// there can take the place of the shipped one.
	Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
	LanguageFilter_Initialise();
	EXPECT_GT(LanguageFilter_nBlackListCount, 5);
	EXPECT_GT(LanguageFilter_nWhiteListCount, 5);
	EXPECT_EQ(FilterBytes("Crap class"), "---- class");
	// There is no fixture here to release the lists. The checks above are EXPECTs, so this line is
	// reached even when one fails.
	LanguageFilter_Finalise();
}
}   // namespace
