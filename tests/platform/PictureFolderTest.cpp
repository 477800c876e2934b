/*
 * Tests how the pictures folder is found, overridden and listed. PictureFolder_Find works from the
 * home and config folders it is given, so its tests need no real user settings. PictureFolder_Set
 * puts a path in front of whatever PictureFolder_GetPath would otherwise return, until it is
 * called with null. PictureFolder_Scan replaces the contents of a vector with paths relative to
 * the scanned folder and returns their number.
 */
#include "platform/PictureFolder.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct FindCase
{
	// Becomes part of the test's name, so it must be unique and made of letters and digits.
	const char* szName;
	const char* szDirsFile;     // the user-dirs.dirs text; null: no file
	const char* szExpected;     // relative to HOME
};

class PictureFolderFind : public ::testing::TestWithParam<FindCase>
{
protected:
	TempFolders temp;
};

TEST_P(PictureFolderFind, TakesTheDesktopsPicturesFolderOrHomePictures)
{
	const FindCase& c = GetParam();
	const std::string sHome = temp.sRoot + "/home";
	if (c.szDirsFile)
	{
		ASSERT_TRUE(TempFolders::WriteFile(sHome + "/.config/user-dirs.dirs", c.szDirsFile));
	}
	// With a null config folder, Find looks in .config under the home folder, where the file was
	// just written.
	EXPECT_EQ(PictureFolder_Find(sHome.c_str(), nullptr), sHome + c.szExpected);
}

// A value counts only if it is quoted, closed, and either absolute or led by $HOME; otherwise the
// answer is Pictures under the home folder. Blanks before the name are allowed, an escaped quote
// loses its backslash, and a slash at the end is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, PictureFolderFind,
	::testing::Values(FindCase{"TheDesktopsFolder", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
													"XDG_PICTURES_DIR=\"$HOME/Shots\"\n", "/Shots"},
		FindCase{"NoFile", nullptr, "/Pictures"},
		FindCase{"NotNamed", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/Pictures"},
		FindCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Shots\n", "/Pictures"},
		FindCase{"Unended", "XDG_PICTURES_DIR=\"$HOME/Shots\n", "/Pictures"},
		FindCase{"Relative", "XDG_PICTURES_DIR=\"Shots\"\n", "/Pictures"},
		FindCase{"OtherVariablesStayUnexpanded", "XDG_PICTURES_DIR=\"$USER/Shots\"\n", "/Pictures"},
		FindCase{"EscapedQuoteAndTrailingSlash", "  XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"/\"\n", "/My \"Shots\""}),
	[](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.szName); });

TEST(PictureFolder, AnAbsoluteValueAndTheConfigFolderOfTheEnvironment)
{
	TempFolders temp;
	const std::string sConfig = temp.sRoot + "/elsewhere";
	ASSERT_TRUE(TempFolders::WriteFile(sConfig + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/pictures\"\n"));
	// The test creates neither /home/rider nor /srv/pictures: Find names the folder without asking
	// whether it exists.
	EXPECT_EQ(PictureFolder_Find("/home/rider", sConfig.c_str()), "/srv/pictures");
	// A relative XDG_CONFIG_HOME is ignored, as the desktop's rules say.
	EXPECT_EQ(PictureFolder_Find("/home/rider", "elsewhere"), "/home/rider/Pictures");
	EXPECT_EQ(PictureFolder_Find(nullptr, nullptr), "");
	EXPECT_EQ(PictureFolder_Find("relative", nullptr), "");
}

TEST(PictureFolder, AnInjectedFolderWinsUntilForgotten)
{
	TempFolders temp;
	PictureFolder_Set(temp.sRoot.c_str());
	EXPECT_EQ(std::string(PictureFolder_GetPath()), temp.sRoot);
	EXPECT_TRUE(PictureFolder_Exists(PictureFolder_GetPath()));
	// Null forgets the folder. Otherwise later tests would still get the path of this test's
	// temporary folder.
	PictureFolder_Set(nullptr);
	EXPECT_NE(std::string(PictureFolder_GetPath()), temp.sRoot);
	EXPECT_FALSE(PictureFolder_Exists((temp.sRoot + "/none").c_str()));
	EXPECT_FALSE(PictureFolder_Exists(""));
	EXPECT_FALSE(PictureFolder_Exists(nullptr));
}

class PictureFolderScan : public ::testing::Test
{
protected:
	void Add(const std::string& sRelative) const
	{
		ASSERT_TRUE(TempFolders::WriteFile(sFolder + "/" + sRelative, "x"));
	}

	TempFolders temp;
	// Must stay below temp, because members are initialised in the order of declaration and this
	// one reads temp.sRoot.
	const std::string sFolder = temp.sRoot + "/Pictures";
};

TEST_F(PictureFolderScan, ListsPicturesOfTheFolderAndItsSubfoldersSortedWithoutCase)
{
	// The 4 is the length of ".png": the first name comes out exactly at the limit, the second one
	// character over it.
	const std::string sLongest(k_nPictureFolderLongestPath - 4, 'l');
	const std::string sTooLong(k_nPictureFolderLongestPath + 1 - 4, 'm');
	for (const char* szName : {"b.jpeg", "a.PNG", "sub/c.jpg", "C.Jpg", ".hidden.png", "notes.txt", "png",
			 "sub/deeper/d.png", ".secret/e.png", "sub/.f.jpg", "jpg.gif"})
		Add(szName);
	Add(sLongest + ".png");
	Add(sTooLong + ".png");
	std::filesystem::create_directories(sFolder + "/folder.png");
	std::filesystem::create_symlink(sFolder + "/a.PNG", sFolder + "/linked.png");

	std::vector<std::string> paths{"left over"};
	ASSERT_EQ(PictureFolder_Scan(sFolder.c_str(), paths), 6);
	// Left out are hidden files and folders, other endings, the bare name png, the folder called
	// folder.png, anything two levels down, and the name that is too long. The link to a picture
	// counts. C.Jpg sorts after b.jpeg because case is ignored, and "left over" is gone.
	const std::vector<std::string> expected{"a.PNG", "b.jpeg", "C.Jpg", "linked.png", sLongest + ".png", "sub/c.jpg"};
	EXPECT_EQ(paths, expected);
}

TEST_F(PictureFolderScan, KeepsTheFirstThousand)
{
	char szName[32];
	for (int n = 0; n < k_nPictureFolderMostEntries + 5; ++n)
	{
		// Names are created in falling order: with a limit of 1000, the first is p1004.jpg and the
		// last p0000.jpg. The five dropped are thus the first ones created, so the cut must go by
		// sorted name and not by the order of creation.
		snprintf(szName, sizeof szName, "p%04d.jpg", k_nPictureFolderMostEntries + 4 - n);
		Add(szName);
	}
	std::vector<std::string> paths;
	ASSERT_EQ(PictureFolder_Scan(sFolder.c_str(), paths), k_nPictureFolderMostEntries);
	EXPECT_EQ(paths.front(), "p0000.jpg");
	EXPECT_EQ(paths.back(), "p0999.jpg");
}

TEST_F(PictureFolderScan, NoFolderNoPictures)
{
	std::vector<std::string> paths{"left over"};
	EXPECT_EQ(PictureFolder_Scan((temp.sRoot + "/none").c_str(), paths), 0);
	EXPECT_TRUE(paths.empty());
	Add("file.png");
	// A path that names a file instead of a folder gives 0, as does null.
	EXPECT_EQ(PictureFolder_Scan((sFolder + "/file.png").c_str(), paths), 0);
	EXPECT_EQ(PictureFolder_Scan(nullptr, paths), 0);
}

}
