/*
 * Checks the per-user folders and the preferred language tag, both worked out from environment
 * variables. The environment belongs to the whole process, so a test that changes it first makes a
 * guard, whose destructor restores the saved variables and then resets the folder module so that
 * temporary paths are not kept. The language cases form a table run through one parameterised
 * test.
 */
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// Puts environment variables back as they were.
class EnvironmentGuard
{
public:
	explicit EnvironmentGuard(std::initializer_list<const char*> names)
	{
		for (const char* szName : names)
		{
			const char* szValue = std::getenv(szName);
			// A variable set to an empty string differs from an unset one, so bSet keeps that
			// apart. The value is copied because a later setenv may invalidate the pointer from
			// getenv.
			saved.push_back({szName, szValue != nullptr, szValue != nullptr ? szValue : ""});
		}
	}
	~EnvironmentGuard()
	{
		for (const Saved& s : saved)
		{
			if (s.bSet)
			{
				setenv(s.sName.c_str(), s.sValue.c_str(), 1);
			}
			else
			{
				unsetenv(s.sName.c_str());
			}
		}
		Folders_Reset();
	}

private:
	struct Saved
	{
		std::string sName;
		bool bSet;
		std::string sValue;
	};
	std::vector<Saved> saved;
};

TEST(Folders, ComeFromTheEnvironmentAndAreCreatedPrivateOnFirstUse)
{
	EnvironmentGuard guard({"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"});
	std::string sRoot = (std::filesystem::temp_directory_path() / "zembra-folders-XXXXXX").string();
	// mkdtemp replaces the X's in place, so sRoot holds the real folder name from here on.
	ASSERT_NE(mkdtemp(sRoot.data()), nullptr);
	setenv("XDG_DATA_HOME", (sRoot + "/data").c_str(), 1);
	setenv("XDG_CACHE_HOME", (sRoot + "/cache").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (sRoot + "/config").c_str(), 1);
	Folders_InitialiseFromEnvironment();

	EXPECT_EQ(std::string(Folders_GetDocuments()), sRoot + "/data/zembra");
	EXPECT_EQ(std::string(Folders_GetCaches()), sRoot + "/cache/zembra");
	EXPECT_EQ(std::string(Folders_GetConfig()), sRoot + "/config/zembra");
	for (const char* szFolder : {"/data/zembra", "/config/zembra"})
	{
		struct stat info;
		ASSERT_EQ(stat((sRoot + szFolder).c_str(), &info), 0) << szFolder;
		EXPECT_TRUE(S_ISDIR(info.st_mode)) << szFolder;
		// Only the owner may have access. Folders made with mode 0777 under a umask of 022 would
		// show 0755 here.
		EXPECT_EQ(info.st_mode & 0777, 0700u) << szFolder;
	}
	EXPECT_TRUE(Folders_Exists((sRoot + "/cache/zembra").c_str()));
	std::filesystem::remove_all(sRoot);
}

TEST(Folders, BundleIsFoundNextToTheBuildTree)
{
	Folders_Reset();
	// The test programs run from the build tree, whose content step made res/.
	const std::string sBundle = Folders_GetBundle();
	if (!std::filesystem::is_directory(std::string(TestBuild_BinaryDir()) + "/res"))
	{
		GTEST_SKIP() << "no res/ in the build tree";
	}
	// Both paths are made canonical, so links or a different spelling of the same folder do not
	// matter.
	EXPECT_EQ(std::filesystem::canonical(sBundle), std::filesystem::canonical(TestBuild_BinaryDir()));
}

TEST(Folders, InjectedFoldersReplaceTheEnvironment)
{
	// /dev/null is a device, so no folder can be made below it. An empty string and a null pointer
	// must both read back as an empty string.
	Folders_Set("/dev/null/documents", "", nullptr);
	EXPECT_STREQ(Folders_GetDocuments(), "");   // cannot be created: unusable
	EXPECT_STREQ(Folders_GetCaches(), "");
	EXPECT_STREQ(Folders_GetBundle(), "");
	Folders_Reset();
}

// A null pointer means the variable is unset, which is not the same as an empty string.
struct LocaleCase
{
	const char* szLanguage;
	const char* szLcAll;
	const char* szLang;
	const char* szTag;
};

void PrintTo(const LocaleCase& c, std::ostream* pStream)
{
	*pStream << c.szTag;
}

class LocaleTag : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocaleTag, ComesFromTheFirstVariableSet)
{
	EnvironmentGuard guard({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
	const LocaleCase& c = GetParam();
	// The table has no column for this variable, so a value from the machine running the tests
	// must not decide the result.
	unsetenv("LC_MESSAGES");
	for (auto [szName, szValue] : {std::pair{"LANGUAGE", c.szLanguage}, std::pair{"LC_ALL", c.szLcAll},
			 std::pair{"LANG", c.szLang}})
	{
		if (szValue != nullptr)
		{
			setenv(szName, szValue, 1);
		}
		else
		{
			unsetenv(szName);
		}
	}
	char szTag[32];
	Locale_GetPreferredLanguageTag(szTag, sizeof(szTag));
	EXPECT_STREQ(szTag, c.szTag);
}

// LANGUAGE goes before LC_ALL, and LC_ALL before LANG. An empty LANGUAGE is passed over, but POSIX
// in LC_ALL gives "en" and does not fall through to fr_FR. The list "de_DE:fr" gives its first
// entry. Chinese gains a script: Hans for CN, Hant for TW and HK. What follows a dot or an @ is
// dropped.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleTag, ::testing::Values(
	LocaleCase{nullptr, nullptr, nullptr, "en"},
	LocaleCase{nullptr, nullptr, "C", "en"},
	LocaleCase{nullptr, "POSIX", "fr_FR.UTF-8", "en"},
	LocaleCase{"", nullptr, "fr_FR.UTF-8", "fr-FR"},
	LocaleCase{"de_DE:fr", "it_IT.UTF-8", nullptr, "de-DE"},
	LocaleCase{nullptr, nullptr, "zh_CN.UTF-8", "zh-Hans-CN"},
	LocaleCase{nullptr, nullptr, "zh_TW.UTF-8", "zh-Hant-TW"},
	LocaleCase{nullptr, nullptr, "zh_HK", "zh-Hant-HK"},
	LocaleCase{nullptr, nullptr, "ca_ES@valencia", "ca-ES"},
	LocaleCase{"pt_BR", nullptr, "en_US.UTF-8", "pt-BR"}));

TEST(Locale, TagIsCutToTheBuffer)
{
	EnvironmentGuard guard({"LANGUAGE"});
	setenv("LANGUAGE", "zh_TW", 1);
	// Prefilled so that an untouched buffer fails. Five bytes hold four characters and the
	// terminator, so "zh-Hant-TW" is cut to "zh-H".
	char szTag[5] = "xxxx";
	Locale_GetPreferredLanguageTag(szTag, sizeof(szTag));
	EXPECT_STREQ(szTag, "zh-H");
}
}   // namespace
