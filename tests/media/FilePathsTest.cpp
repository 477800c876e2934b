/*
 * Checks how a plain file name becomes a full path in the bundle, documents or support folder,
 * which copy wins when several exist, and which names are refused. The path functions are asked
 * directly, and File is then opened with the matching location to show that loading follows the
 * same rules. Two globals steer the lookup, the location override and the system version flag, so
 * a test that changes them depends on the fixture to put them back. The last part maps language
 * tags and the LANGUAGE variable to a game language.
 */
#include "media/File.h"
#include "media/FilePaths.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class FilePathsTest : public ::testing::Test
{
protected:
	// Both globals outlive the test; a value left behind would move the paths in whatever test
	// runs next.
	void TearDown() override
	{
		PathOverRideWithLocation = 0;
		g_bIsiOS5_0_1OrLater = true;
	}

	// What a read through File finds under the name: the file's text, or "<none>".
	static std::string ReadText(const char* szName, File::FileLocation eLocation)
	{
		File file;
		if (!file.Load(szName, File::eModeRead, eLocation))
		{
			return "<none>";
		}
		// The string is given its full size first, because Read fills memory that must already be
		// there.
		std::string sText(static_cast<size_t>(file.GetSize()), '\0');
		file.Read(sText.data(), static_cast<int>(sText.size()));
		return sText;
	}

	TempFolders folders;
};

TEST_F(FilePathsTest, BundleResourceUnderResWinsOverTheTopLevel)
{
	ASSERT_TRUE(folders.WriteBundle("res/pic.png", "res copy"));
	ASSERT_TRUE(folders.WriteBundle("pic.png", "top copy"));
	// This one has no copy under res, so it shows the fallback to the top level.
	ASSERT_TRUE(folders.WriteBundle("top.png", "top only"));
	EXPECT_EQ(std::string(GetResPath("pic.png")), folders.sBundle + "/res/pic.png");
	EXPECT_EQ(std::string(GetResPath("top.png")), folders.sBundle + "/top.png");
	EXPECT_EQ(ReadText("pic.png", File::eLocationOverride), "res copy");
}

TEST_F(FilePathsTest, MissingResourceGivesNullAndAFailedOpen)
{
	EXPECT_EQ(GetResPath("missing.png"), nullptr);
	EXPECT_EQ(GetPath("missing.png", ""), nullptr);
	File file;
	EXPECT_FALSE(file.Load("missing.png", File::eModeRead, File::eLocationOverride));
	EXPECT_FALSE(file.Load("missing.png", File::eModeRead, File::eLocationDocumentsThenResources));
	EXPECT_FALSE(file.IsOpen());
}

TEST_F(FilePathsTest, DocumentsCopyOverridesTheBundleForLocation4)
{
	ASSERT_TRUE(folders.WriteBundle("res/text/english.bin", "bundle"));
	ASSERT_TRUE(folders.WriteDocument("text/english.bin", "documents"));
	EXPECT_EQ(ReadText("text/english.bin", File::eLocationDocumentsThenResources), "documents");
	// The result is checked because a copy left in documents would win again and the fallback to
	// the bundle would go untested.
	ASSERT_EQ(std::remove((folders.sDocuments + "/text/english.bin").c_str()), 0);
	EXPECT_EQ(ReadText("text/english.bin", File::eLocationDocumentsThenResources), "bundle");

	// Writing with location 4 always makes the documents copy.
	ASSERT_TRUE(folders.WriteBundle("res/options.bin", "bundle"));
	{
		// The block ends the File's life and so commits the write before the folders are read
		// back.
		File file;
		ASSERT_TRUE(file.Load("options.bin", File::eModeWrite, File::eLocationDocumentsThenResources));
		file.Write("new", 3);
	}
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/options.bin"), "new");
	EXPECT_EQ(TempFolders::ReadFile(folders.sBundle + "/res/options.bin"), "bundle");
	EXPECT_EQ(ReadText("options.bin", File::eLocationDocuments), "new");
}

TEST_F(FilePathsTest, OverrideMovesLocationZeroLoads)
{
	ASSERT_TRUE(folders.WriteBundle("res/park.bin", "bundle"));
	ASSERT_TRUE(folders.WriteDocument("park.bin", "support"));
	// Override 2 selects the support folder, which is the documents folder unless the system is
	// old. That is why a file written to documents is found here.
	PathOverRideWithLocation = 2;
	EXPECT_EQ(ReadText("park.bin", File::eLocationOverride), "support");
	PathOverRideWithLocation = 1;
	EXPECT_EQ(std::string(GetPath("park.bin", "")), folders.sDocuments + "/park.bin");
	PathOverRideWithLocation = 0;
	// The documents copy is still there but is not read: without an override, location zero goes
	// to the bundle only, unlike eLocationDocumentsThenResources.
	EXPECT_EQ(ReadText("park.bin", File::eLocationOverride), "bundle");
}

TEST_F(FilePathsTest, SupportFolderIsTheDocumentsFolderUnlessTheSystemIsOld)
{
	EXPECT_EQ(std::string(GetSupportPath("pack.bin")), folders.sDocuments + "/pack.bin");
	g_bIsiOS5_0_1OrLater = false;
	// Held as a string of its own, so the later comparison does not depend on how long the
	// returned pointer stays good.
	const std::string sOld = GetSupportPath("pack.bin");
	EXPECT_EQ(sOld, folders.sCaches + "/net.zembra.game/pack.bin");
	{
		File file;
		ASSERT_TRUE(file.Load("pack.bin", File::eModeWrite, File::eLocationSupport));
		file.Write("old", 3);
	}
	EXPECT_EQ(TempFolders::ReadFile(sOld), "old");
	EXPECT_EQ(std::string(GetSupportPathForCopy("x")), folders.sCaches + "/net.zembra.game/x");
}

// Names that come from files or downloads must never reach outside their folder.
class UnsafeName : public ::testing::TestWithParam<const char*>
{
protected:
	TempFolders folders;
};

TEST_P(UnsafeName, IsRefusedEverywhere)
{
	const char* szName = GetParam();
	// A file is planted so that a name that climbs out of its folder has something to find; a null
	// result then means more than a missing file.
	ASSERT_TRUE(folders.WriteBundle("res/secret", "x"));
	EXPECT_FALSE(FilePaths_IsSafeName(szName));
	EXPECT_EQ(GetDocumentsPath(szName), nullptr);
	EXPECT_EQ(GetResPath(szName), nullptr);
	EXPECT_EQ(GetSupportPath(szName), nullptr);
	EXPECT_EQ(GetSupportPathForCopy(szName), nullptr);
	File file;
	// Opening for write does not need an existing file, so for a name like "../secret" the failure
	// comes from the name and not from a missing target.
	EXPECT_FALSE(file.Load(szName, File::eModeWrite, File::eLocationDocuments));
	EXPECT_FALSE(file.Load(szName, File::eModeRead, File::eLocationDocumentsThenResources));
}

// The names cover "..", alone, leading, trailing and in the middle, and an absolute path.
// "a/../../secret" goes down one level and up two, so it ends outside although it starts inside.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeName, ::testing::Values("", "..", "../secret", "../bundle/res/secret",
	"a/../../secret", "text/..", "/etc/passwd"));

TEST(FilePathsNames, OrdinaryNamesAreSafe)
{
	// Two dots are refused only as a whole path part. "..a" and "a..b/c" merely contain them, and
	// a single leading dot is an ordinary name.
	for (const char* szName : {"options.bin", "text/english.bin", "shaders/a.vert", "..a", "a..b/c", ".hidden"})
	{
		EXPECT_TRUE(FilePaths_IsSafeName(szName)) << szName;
	}
	EXPECT_FALSE(FilePaths_IsSafeName(nullptr));
}

TEST_F(FilePathsTest, PathsStayValidWhileOthersAreAsked)
{
	const std::string sFirst = GetDocumentsPath("a.bin");
	// The pointer is kept across two more calls, which fails if the function hands out one buffer
	// that it overwrites each time. Callers may hold a few paths at once.
	const char* szFirst = GetDocumentsPath("a.bin");
	GetDocumentsPath("b.bin");
	GetDocumentsPath("c.bin");
	EXPECT_EQ(std::string(szFirst), sFirst);
}
}   // namespace

namespace
{
struct TagCase
{
	const char* szTag;
	LocalisationManager::Language eLanguage;
};

// GoogleTest finds this overload by the argument's type and prints the tag instead of the raw
// bytes of the struct.
void PrintTo(const TagCase& c, std::ostream* pStream)
{
	*pStream << '"' << c.szTag << '"';
}

class LanguageCode : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(LanguageCode, FirstContainedTextDecides)
{
	EXPECT_EQ(GetLanguageCodeForTag(GetParam().szTag), GetParam().eLanguage) << GetParam().szTag;
}

// The region does not matter for "es-419" or "pt-BR", but for Chinese the script part decides
// between simplified and traditional. Languages without texts of their own, such as "it-IT" and
// "nl-NL", fall back to English.
INSTANTIATE_TEST_SUITE_P(Tags, LanguageCode, ::testing::Values(
	TagCase{"it-IT", LocalisationManager::eLanguageEnglish},
	TagCase{"en-GB", LocalisationManager::eLanguageEnglish},
	TagCase{"zh-Hans-CN", LocalisationManager::eLanguageSimplifiedChinese},
	TagCase{"zh-Hant-HK", LocalisationManager::eLanguageTraditionalChinese},
	TagCase{"es-419", LocalisationManager::eLanguageSpanish},
	TagCase{"pt-BR", LocalisationManager::eLanguagePortuguese},
	TagCase{"ja-JP", LocalisationManager::eLanguageJapanese},
	TagCase{"fr-CA", LocalisationManager::eLanguageFrench},
	TagCase{"de-AT", LocalisationManager::eLanguageGerman},
	TagCase{"ko-KR", LocalisationManager::eLanguageKorean},
	TagCase{"id-ID", LocalisationManager::eLanguageIndonesian},
	TagCase{"ru-RU", LocalisationManager::eLanguageRussian},
	TagCase{"nl-NL", LocalisationManager::eLanguageEnglish},
	TagCase{"", LocalisationManager::eLanguageEnglish}));

TEST(LanguageCodeFromEnvironment, ReadsTheLocaleVariables)
{
	const char* szSaved = std::getenv("LANGUAGE");
	// Copied before the first setenv, which may make the pointer from getenv invalid. The checks
	// below do not stop the test when they fail, so the restoring code is still reached.
	const std::string sSaved = szSaved != nullptr ? szSaved : "";
	setenv("LANGUAGE", "zh_TW.UTF-8", 1);
	EXPECT_EQ(GetLanguageCode(), LocalisationManager::eLanguageTraditionalChinese);
	setenv("LANGUAGE", "de_CH", 1);
	EXPECT_EQ(GetLanguageCode(), LocalisationManager::eLanguageGerman);
	// A variable that was not set must be removed again, because an empty value is not the same as
	// none.
	if (szSaved != nullptr)
	{
		setenv("LANGUAGE", sSaved.c_str(), 1);
	}
	else
	{
		unsetenv("LANGUAGE");
	}
}
}   // namespace
