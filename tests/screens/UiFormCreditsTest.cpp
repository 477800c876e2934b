/*
 * Drives the credits screen with small credit texts and then holds the shipped credits file
 * against the libraries and fonts that ship. A test writes its own res/credits.txt and points the
 * folders at it before it opens the screen, then reads the labels back from the panel in child
 * order and compares text, position and scale. The last test reads the shipped file and the font
 * files directly, so a new font without a credit and a licence line fails here.
 */
#include "ScreenFixture.h"

#include "platform/Folders.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormCredits.h"
#include "support/TestBuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{

class UiFormCreditsTest : public ScreenFixture
{
protected:
	void UseCredits(const std::string& sCredits)
	{
		// ASSERT_TRUE returns from the function it stands in, so this helper has to return void.
		// The file must be written before the screen is opened.
		ASSERT_TRUE(temp.WriteBundle("res/credits.txt", sCredits));
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	}

	std::vector<UiControlLabel*> Lines(UiFormZembra& screen) const
	{
		std::vector<UiControlLabel*> lines;
		// The panel may hold other controls, so the cast keeps just the labels. Child order is
		// kept, and the tests index the result as the order of the file's lines.
		for (UiControl* pChild : screen.pPanel->children)
			if (auto* pLabel = dynamic_cast<UiControlLabel*>(pChild))
				lines.push_back(pLabel);
		return lines;
	}
};

std::vector<std::string> SplitList(const std::string& sList)
{
	std::vector<std::string> items;
	std::stringstream in(sList);
	std::string sItem;
	// "A|B" gives two items. An empty list gives none, and a separator at the very end adds no
	// empty item.
	while (std::getline(in, sItem, '|'))
		items.push_back(sItem);
	return items;
}

// The shipped file's heading and name lines in order, as "h ..." and "n ...".
std::vector<std::string> ShippedCreditLines()
{
	std::stringstream in(TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/credits.txt"));
	std::vector<std::string> lines;
	std::string sLine;
	// The "h ", "n " or "l " marker stays on the line, because the test below searches with it.
	while (std::getline(in, sLine))
		if (!sLine.empty() && sLine[0] != '#')
			lines.push_back(sLine);
	return lines;
}

// The family name each font file of the resources carries.
std::vector<std::string> ShippedFontFamilies()
{
	std::vector<std::string> families;
	FT_Library pLibrary = nullptr;
	// Without FreeType the list stays empty, which the caller's check for two fonts reports.
	if (FT_Init_FreeType(&pLibrary) != 0)
		return families;
	const std::string sFolder = std::string(TestBuild_BinaryDir()) + "/res";
	if (DIR* pDir = opendir(sFolder.c_str()))
	{
		while (dirent* pEntry = readdir(pDir))
		{
			const std::string sName = pEntry->d_name;
			// The length test comes first because size() - 4 would wrap for short entries such as
			// "..", and compare throws when its start is past the end.
			if (sName.size() < 4 || sName.compare(sName.size() - 4, 4, ".ttf") != 0)
				continue;
			FT_Face pFace = nullptr;
			if (FT_New_Face(pLibrary, (sFolder + "/" + sName).c_str(), 0, &pFace) == 0)
			{
				// A face may carry no family name, so the file name stands in. The text is copied
				// into the vector before FT_Done_Face frees the face that owns it.
				families.push_back(pFace->family_name ? pFace->family_name : sName);
				FT_Done_Face(pFace);
			}
			else
			{
				// An unreadable font still takes an entry, so it turns up in the failure text
				// instead of dropping out of the check.
				families.push_back(sName + " (unreadable)");
			}
		}
		closedir(pDir);
	}
	FT_Done_FreeType(pLibrary);
	return families;
}

}

// Headings advance 40 and names 80; empty and comment lines are skipped quietly, any other line
// with one console line.
TEST_F(UiFormCreditsTest, HeadingsAndNamesFollowTheFile)
{
	UseCredits("h A\n\n# a comment\nx B\nn C");
	testing::internal::CaptureStderr();
	auto* pCredits = static_cast<UiFormZembra*>(Open(&FormFactory_Credits));
	const std::string sErrors = testing::internal::GetCapturedStderr();
	ASSERT_NE(pCredits, nullptr);
	EXPECT_NE(FindLabel(441), nullptr);
	const std::vector<UiControlLabel*> lines = Lines(*pCredits);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(Text(lines[0]->text), L"A");
	EXPECT_EQ(Rect(*lines[0]).x - Rect(*pCredits->pPanel).x, 30);
	// The first line sits at 15 + 50 = 65; the heading's advance of 40 then puts the name at 105.
	EXPECT_EQ(lines[0]->nY, 65);
	EXPECT_EQ(lines[0]->fScaleY, 0.5f);
	EXPECT_EQ(Text(lines[1]->text), L"C");
	EXPECT_EQ(lines[1]->nX, 30);
	EXPECT_EQ(lines[1]->nY, 105);
	EXPECT_EQ(lines[1]->fScaleY, 0.9f);
	for (const UiControlLabel* pLine : lines)
	{
		EXPECT_EQ(pLine->nWidth, 570);
		EXPECT_EQ(pLine->nHeight, 92);
		EXPECT_EQ(pLine->nPaddingX, 20);
		EXPECT_EQ(pLine->nPaddingY, 38);
	}
	EXPECT_EQ(std::count(sErrors.begin(), sErrors.end(), '\n'), 1) << sErrors;
	// The reported number counts from one and includes the skipped lines: "x B" is the second line
	// with a marker but the fourth of the file.
	EXPECT_NE(sErrors.find("line 4"), std::string::npos) << sErrors;
	// Largest scroll offset plus panel height is the height of the whole content, here 335: a top
	// margin of 15, the two advances and 200 below the last line.
	EXPECT_EQ(pCredits->pPanel->scrollMaximumOffset.y + pCredits->pPanel->nHeight, 15 + 40 + 80 + 200);
}

TEST_F(UiFormCreditsTest, AMissingFileGivesEmptyCredits)
{
	// The folders point at the test's bundle with no credits file written to it.
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	testing::internal::CaptureStderr();
	auto* pCredits = static_cast<UiFormZembra*>(Open(&FormFactory_Credits));
	// The capture must be ended even though its text is not compared; this also keeps it out of
	// the test output.
	testing::internal::GetCapturedStderr();
	ASSERT_NE(pCredits, nullptr);
	EXPECT_TRUE(Lines(*pCredits).empty());
	EXPECT_EQ(pCredits->pPanel->scrollMaximumOffset.y + pCredits->pPanel->nHeight, 15 + 200);
}

// A licence line sits right under its name, small as a heading, 40 above where a heading would go
// and 80 above the next name: it belongs to the name before it, never to the one after.
TEST_F(UiFormCreditsTest, ALicenceLineSitsUnderItsOwnName)
{
	UseCredits("h Built with\nn First\nl First Licence\nn Second\nl Second Licence\nh After");
	auto* pCredits = static_cast<UiFormZembra*>(Open(&FormFactory_Credits));
	ASSERT_NE(pCredits, nullptr);
	const std::vector<UiControlLabel*> lines = Lines(*pCredits);
	ASSERT_EQ(lines.size(), 6u);
	// A name followed by its licence advances 40 instead of 80, and the licence advances 80: 65 +
	// 40 = 105, + 40 = 145, + 80 = 225, + 40 = 265, + 80 = 345. A name with a licence thus takes
	// 120 in all.
	const int aY[6] = {65, 105, 145, 225, 265, 345};
	const float afScale[6] = {0.5f, 0.9f, 0.5f, 0.9f, 0.5f, 0.5f};
	for (size_t i = 0; i < 6; ++i)
	{
		EXPECT_EQ(lines[i]->nY, aY[i]) << i;
		EXPECT_EQ(lines[i]->fScaleY, afScale[i]) << i;
	}
	EXPECT_EQ(Text(lines[2]->text), L"First Licence");
	// Each licence is nearer its own name than the next one.
	EXPECT_LT(lines[2]->nY - lines[1]->nY, lines[3]->nY - lines[2]->nY);
	EXPECT_EQ(pCredits->pPanel->scrollMaximumOffset.y + pCredits->pPanel->nHeight, 15 + 40 + 2 * 120 + 40 + 200);
}

// The team first; then every shipped library and font by name, each followed by its licence.
TEST_F(UiFormCreditsTest, TheShippedCreditsNameEveryLibraryAndFontWithItsLicence)
{
	const std::vector<std::string> lines = ShippedCreditLines();
	ASSERT_GE(lines.size(), 2u);
	EXPECT_EQ(lines[0], "h Zembra was developed by");
	EXPECT_EQ(lines[1], "n the Zembra team");
	std::vector<std::string> credited = SplitList(ZEMBRA_CREDITED_LIBRARIES);
	// A lower bound keeps an empty or badly split list from passing the loop below without
	// checking anything.
	EXPECT_GE(credited.size(), 10u);
	const std::vector<std::string> fonts = ShippedFontFamilies();
	EXPECT_EQ(fonts.size(), 2u);
	credited.insert(credited.end(), fonts.begin(), fonts.end());
	for (const std::string& sName : credited)
	{
		size_t n = 0;
		// The whole line must match, marker included. n ends at lines.size() when the name is
		// missing, which the next check catches before lines[n + 1] is read.
		while (n < lines.size() && lines[n] != "n " + sName)
			++n;
		ASSERT_LT(n, lines.size()) << sName << " is not credited";
		ASSERT_LT(n + 1, lines.size()) << sName << " has no licence line";
		// rfind with position 0 tests for a prefix; the size check after it asks for text behind
		// the marker.
		EXPECT_EQ(lines[n + 1].rfind("l ", 0), 0u) << sName << " has no licence line";
		EXPECT_GT(lines[n + 1].size(), 2u) << sName;
	}

	auto* pCredits = static_cast<UiFormZembra*>(Open(&FormFactory_Credits));
	ASSERT_NE(pCredits, nullptr);
	// One label per kept line: a line the screen skipped as malformed would make the counts
	// differ.
	EXPECT_EQ(Lines(*pCredits).size(), lines.size());
}
