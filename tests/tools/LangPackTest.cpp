#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::wstring Text(const WString& s)
{
	return std::wstring(s.GetChars(), s.GetLength());
}

class LangPack : public ::testing::Test
{
protected:
	// Runs the tool on a source text; its exit status.
	int Pack(const std::string& sSource)
	{
		const std::string sSourcePath = folders.sRoot + "/english.txt";
		EXPECT_TRUE(TempFolders::WriteFile(sSourcePath, sSource));
		const std::string sCommand = std::string("'") + ZEMBRA_LANGPACK + "' '" + sSourcePath + "' '" + sOutput +
			"' 2>/dev/null";
		return std::system(sCommand.c_str());
	}

	void SetUp() override
	{
		ASSERT_TRUE(TempFolders::WriteFile(folders.sBundle + "/res/text/.keep", ""));
		manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	}

	TempFolders folders;
	const std::string sOutput = folders.sBundle + "/res/text/english.bin";
	LocalisationManager manager;
};

TEST_F(LangPack, OutputDecodesBackToTheSourceTexts)
{
	ASSERT_EQ(Pack("# comment line\n"
				   "0\tPlay\n"
				   "\n"
				   "1\tTwo\\nlines, a tab\\t and a backslash \\\\\r\n"
				   "3\t\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\n"
				   "4\t\\u0001\\u00FF\\u0080\\u0040\\u00FFRed\\u0002\n"
				   "5\t\xF0\x9F\x9B\xB9 board\n"
				   "6\t\n"
				   "7\tLast"),
		0);
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(manager.nCount, 8);
	EXPECT_EQ(Text(manager.GetText(0)), L"Play");
	EXPECT_EQ(Text(manager.GetText(1)), L"Two\nlines, a tab\t and a backslash \\");
	EXPECT_EQ(Text(manager.GetText(2)), L"");   // a gap in the ids
	EXPECT_EQ(Text(manager.GetText(3)), L"\u00E9t\u00E9 \u20AC \u4E2D");
	EXPECT_EQ(Text(manager.GetText(4)), std::wstring({1, 0xFF, 0x80, 0x40, 0xFF, L'R', L'e', L'd', 2}));
	EXPECT_EQ(Text(manager.GetText(5)), std::wstring({0xD83D, 0xDEF9, L' ', L'b', L'o', L'a', L'r', L'd'}));
	EXPECT_EQ(Text(manager.GetText(6)), L"");
	EXPECT_EQ(Text(manager.GetText(7)), L"Last");
}

TEST_F(LangPack, EmptySourceGivesAnEmptyTable)
{
	ASSERT_EQ(Pack("# nothing yet\n"), 0);
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	EXPECT_EQ(manager.nCount, 0);
	EXPECT_EQ(TempFolders::ReadFile(sOutput).size(), 4u);
}

TEST_F(LangPack, RefusesBrokenSourcesAndWritesNothing)
{
	const char* aszBroken[] = {
		"1\tbad utf-8 \xC3\n",
		"1\toverlong \xC0\xAF\n",
		"1\tone\n1\ttwo\n",
		"1\tunknown escape \\q\n",
		"1\tshort \\u12\n",
		"1\tzero \\u0000\n",
		"x\tnot a number\n",
		"no tab at all\n",
		"99999999\ttoo large\n",
		"1\tends in a backslash \\",
	};
	for (const char* szSource : aszBroken)
	{
		EXPECT_NE(Pack(szSource), 0) << szSource;
		EXPECT_FALSE(Folders_Exists(sOutput.c_str())) << szSource;
	}
}

TEST(ShippedTexts, EnglishFileOfTheBuildLoads)
{
	TempFolders folders;
	Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), ZEMBRA_BINARY_DIR);
	LocalisationManager manager;
	manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	manager.SetLanguage(LocalisationManager::eLanguageFrench);   // no French yet: English
	EXPECT_EQ(Text(manager.GetText(252)), L"Score");
	EXPECT_EQ(Text(manager.GetText(0)), L"");
}
}   // namespace
