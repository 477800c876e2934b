/*
 * Runs the text-packing tool as a separate process on small sources, loads the binary it writes
 * through LocalisationManager, and compares the decoded strings with the expected ones. A second
 * group of tests reads the english.bin that the build itself produced and checks trick, grind and
 * message names through the game's own id lookups. In both groups the file name is set before the
 * language is selected, and a packed file has to exist before that selection, since the texts and
 * their count are read straight after it.
 */
#include "board/TrickTables.h"
#include "game/missions/MissionState.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace
{
// Builds the string from pointer and length. Each element holds one UTF-16 unit, so a character
// beyond the basic plane compares as two elements.
std::wstring WideText(const WString& s)
{
	return std::wstring(s.GetChars(), s.GetLength());
}

class LangPack : public ::testing::Test
{
protected:
	// Runs the tool on a source text (and trick-name rules when given); its exit status.
	int Pack(const std::string& sSource, const char* szRules = nullptr)
	{
		const std::string sSourcePath = folders.sRoot + "/english.txt";
		// EXPECT rather than ASSERT here and below: a fatal gtest assertion needs a function
		// returning void, and this one returns the status.
		EXPECT_TRUE(TempFolders::WriteFile(sSourcePath, sSource));
		const std::string sRulesPath = folders.sRoot + "/tricknames.rules";
		std::string sTricks;
		if (szRules)
		{
			EXPECT_TRUE(TempFolders::WriteFile(sRulesPath, szRules));
			sTricks = " --tricks '" + sRulesPath + "'";
		}
		// The single quotes keep a path with spaces as one argument. The tool's error output is
		// dropped because many cases make it fail on purpose; callers only compare the status with
		// zero.
		const std::string sCommand = std::string("'") + TestBuild_Langpack() + "'" + sTricks + " '" + sSourcePath + "' '" +
			sOutput + "' 2>/dev/null";
		return std::system(sCommand.c_str());
	}

	void SetUp() override
	{
		// The placeholder file puts res/text in place before the tool is asked to write its output
		// there.
		ASSERT_TRUE(TempFolders::WriteFile(folders.sBundle + "/res/text/.keep", ""));
		manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	}

	TempFolders folders;
	// Initialised from folders, so it must stay declared after it: members are constructed in
	// declaration order.
	const std::string sOutput = folders.sBundle + "/res/text/english.bin";
	LocalisationManager manager;
};

TEST_F(LangPack, OutputDecodesBackToTheSourceTexts)
{
	// One source mixes the accepted forms: a comment, a blank line, escapes, a CRLF ending,
	// multi-byte UTF-8, raw code units, an empty text, and a last line without a newline.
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
	// The count is the highest id plus one, not the number of source lines: ids 0 to 7 give 8,
	// although id 2 is absent.
	ASSERT_EQ(manager.nCount, 8);
	EXPECT_EQ(WideText(manager.GetText(0)), L"Play");
	EXPECT_EQ(WideText(manager.GetText(1)), L"Two\nlines, a tab\t and a backslash \\");
	EXPECT_EQ(WideText(manager.GetText(2)), L"");   // a gap in the ids
	EXPECT_EQ(WideText(manager.GetText(3)), L"\u00E9t\u00E9 \u20AC \u4E2D");
	EXPECT_EQ(WideText(manager.GetText(4)), std::wstring({1, 0xFF, 0x80, 0x40, 0xFF, L'R', L'e', L'd', 2}));
	// U+1F6F9 is four bytes in the source and comes back as a surrogate pair: less 0x10000 it is
	// 0xF6F9, whose upper bits 0x3D give 0xD83D and lower ten bits 0x2F9 give 0xDEF9.
	EXPECT_EQ(WideText(manager.GetText(5)), std::wstring({0xD83D, 0xDEF9, L' ', L'b', L'o', L'a', L'r', L'd'}));
	EXPECT_EQ(WideText(manager.GetText(6)), L"");
	EXPECT_EQ(WideText(manager.GetText(7)), L"Last");
}

// A source holding only comments is valid: the tool succeeds and writes a four-byte file with no
// texts.
TEST_F(LangPack, EmptySourceGivesAnEmptyTable)
{
	ASSERT_EQ(Pack("# nothing yet\n"), 0);
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	EXPECT_EQ(manager.nCount, 0);
	EXPECT_EQ(TempFolders::ReadFile(sOutput).size(), 4u);
}

TEST_F(LangPack, RefusesBrokenSourcesAndWritesNothing)
{
	// Each entry breaks one rule. For instance, C3 opens a two-byte sequence that never continues,
	// C0 AF spends two bytes on a '/' that fits in one, and the last source ends before its escape
	// is complete.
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

// Every rule gets a different one-character word, so an expected name spells out which rules were
// applied and in what order.
const char k_szTrickRules[] =
	"flip+\tK\nflip-\tH\ncount2\tD\ncount3\tT\ncount4\tQ\nturn1\t1\nturn2\t2\nturn3\t3\nturn4\t4\n"
	"spin\tS\nspin1\tP\nvarial\tV\nreverse\tR\nbody+\tB\nbody-\tF\nvertical\tU\nflipsonly\tI\n";

TEST_F(LangPack, TrickRulesNameEveryRotationInBothStances)
{
	ASSERT_EQ(Pack("1\tPlay\n552\tOllie\n", k_szTrickRules), 0);
	manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	// Regular names start at id 536 and goofy ones at 896, each indexed by trick number. The last
	// generated name is goofy trick 357, id 1253, which makes the count 1254.
	EXPECT_EQ(manager.nCount, 896 + 357 + 1);   // 358 and 359 are the source's to name
	EXPECT_EQ(WideText(manager.GetText(1)), L"Play");
	EXPECT_EQ(WideText(manager.GetText(552)), L"Ollie");
	EXPECT_EQ(WideText(manager.GetText(912)), L"");            // the source gives no goofy ollie
	EXPECT_EQ(WideText(manager.GetText(536 + 0)), L"K");
	EXPECT_EQ(WideText(manager.GetText(896 + 0)), L"H");
	EXPECT_EQ(WideText(manager.GetText(536 + 5)), L"D H");
	EXPECT_EQ(WideText(manager.GetText(536 + 9)), L"R P");
	// Three turns take a count and the plain spin word, "3 S", whereas the single turn of trick 9
	// above uses the spin1 word, "R P".
	EXPECT_EQ(WideText(manager.GetText(536 + 44)), L"3 S");
	EXPECT_EQ(WideText(manager.GetText(536 + 33)), L"V T K");
	EXPECT_EQ(WideText(manager.GetText(536 + 42)), L"R 2 V T H");
	EXPECT_EQ(WideText(manager.GetText(536 + 15)), L"F 2");
	EXPECT_EQ(WideText(manager.GetText(536 + 128)), L"B 1 2 S");
	EXPECT_EQ(WideText(manager.GetText(536 + 198)), L"B 1 2 V K");
	EXPECT_EQ(WideText(manager.GetText(536 + 94)), L"U V K");
	// The goofy name mirrors the regular one above: flip+ becomes flip- and the reverse word
	// appears, so "U V K" turns into "U R V H".
	EXPECT_EQ(WideText(manager.GetText(896 + 94)), L"U R V H");
	EXPECT_EQ(WideText(manager.GetText(536 + 52)), L"D I");
	EXPECT_EQ(WideText(manager.GetText(896 + 18)), L"I");
	EXPECT_EQ(WideText(manager.GetText(536 + 43)), L"");       // no rotation: the source names it
}

TEST_F(LangPack, RefusesBrokenTrickRules)
{
	std::string sMissing = k_szTrickRules;
	// Nine characters are the whole "varial" line: six letters, the tab, the one-letter word and
	// the newline.
	sMissing.erase(sMissing.find("varial"), 9);
	const std::string aBroken[] = {
		sMissing,
		std::string(k_szTrickRules) + "spin\tagain\n",
		std::string(k_szTrickRules) + "no tab\n",
		std::string(k_szTrickRules) + "empty\t\n",
	};
	for (const std::string& sRules : aBroken)
	{
		EXPECT_NE(Pack("1\tPlay\n", sRules.c_str()), 0) << sRules;
		EXPECT_FALSE(Folders_Exists(sOutput.c_str())) << sRules;
	}
	// A source may not give a name the rules make.
	EXPECT_NE(Pack("536\tKickflip\n", k_szTrickRules), 0);
	// english.txt is still there from the last Pack call, and its single line needs no rules, so
	// the failure expected here comes from the absent rules file.
	const std::string sCommand = std::string("'") + TestBuild_Langpack() + "' --tricks '" + folders.sRoot +
		"/none.rules' '" + folders.sRoot + "/english.txt' '" + sOutput + "' 2>/dev/null";
	EXPECT_NE(std::system(sCommand.c_str()), 0);
}

class ShippedNames : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Points the game at the build's directory for its resources while documents and caches
		// stay temporary. This has to come before the language is selected.
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
		manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		manager.SetLanguage(LocalisationManager::eLanguageEnglish);
	}
	// Goes through the game's own id lookup, so a wrong trick-to-id mapping fails as well as a
	// wrong text.
	std::wstring Name(int32_t nTrick, bool bGoofy) const { return WideText(manager.GetText(Trick_GetNameId(nTrick, bGoofy))); }

	TempFolders folders;
	LocalisationManager manager;
};

TEST_F(ShippedNames, EveryTrickAndGrindHasANameOfItsOwn)
{
	for (const bool bGoofy : {false, true})
	{
		// A fresh set for each stance, because the stances share names: trick 0 ridden goofy is
		// "Heelflip", as is trick 4 ridden regular.
		std::set<std::wstring> names;
		for (int32_t nTrick = 0; nTrick < k_nNumTricks; ++nTrick)
		{
			const std::wstring sName = Name(nTrick, bGoofy);
			EXPECT_FALSE(sName.empty()) << nTrick << (bGoofy ? " goofy" : "");
			EXPECT_TRUE(names.insert(sName).second) << nTrick << (bGoofy ? " goofy" : "") << " repeats a name";
		}
	}
	std::set<std::wstring> grinds;
	for (int32_t nId = 1256; nId <= 1281; ++nId)
	{
		EXPECT_FALSE(WideText(manager.GetText(nId)).empty()) << nId;
		EXPECT_TRUE(grinds.insert(WideText(manager.GetText(nId))).second) << nId;
	}
}

struct NameCase
{
	int32_t nTrick;
	const wchar_t* szRegular;
	const wchar_t* szGoofy;
};

// Takes the loaded texts from ShippedNames, which is already a gtest Test, so only the parameter
// interface is added.
class ShippedTrickName : public ShippedNames, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(ShippedTrickName, MirrorsForGoofyRiders)
{
	EXPECT_EQ(Name(GetParam().nTrick, false), GetParam().szRegular);
	EXPECT_EQ(Name(GetParam().nTrick, true), GetParam().szGoofy);
}

// The pairs work in both directions: 0 with 4, 8 with 9, 31 with 37. Names without a flip or turn
// direction, such as "Ollie" or "Impossible", stay the same in both stances.
INSTANTIATE_TEST_SUITE_P(Tricks, ShippedTrickName, ::testing::Values(
	NameCase{16, L"Ollie", L"Ollie"},
	NameCase{17, L"Nollie", L"Nollie"},
	NameCase{43, L"Late", L"Late"},
	NameCase{93, L"Wall Ride", L"Wall Ride"},
	NameCase{126, L"Manual", L"Manual"},
	NameCase{127, L"Nose Manual", L"Nose Manual"},
	NameCase{0, L"Kickflip", L"Heelflip"},
	NameCase{4, L"Heelflip", L"Kickflip"},
	NameCase{1, L"Double Kickflip", L"Double Heelflip"},
	NameCase{8, L"Pop Shove-it", L"Frontside Pop Shove-it"},
	NameCase{9, L"Frontside Pop Shove-it", L"Pop Shove-it"},
	NameCase{31, L"Varial Kickflip", L"Frontside Varial Heelflip"},
	NameCase{37, L"Frontside Varial Heelflip", L"Varial Kickflip"},
	NameCase{18, L"Impossible", L"Impossible"},
	NameCase{12, L"Backside 180", L"Frontside 180"}));

// The park table's trick missions accept a trick and its mirror: the regular name of the first is
// the goofy name of the second, and the mission's title names it.
TEST_F(ShippedNames, TrickMissionsAcceptTheTrickInBothStances)
{
	int32_t nChecked = 0;
	for (const WorldInfo& world : g_pWorldInfo)
	{
		for (int32_t i = 0; i < world.nNumMissions; ++i)
		{
			const MissionInfo& mission = world.pMissionList[i];
			// The range test relies on the trick missions being consecutive in the mission type
			// enum; a type placed between these two bounds is checked too.
			if (mission.eType < eMissionOllie || mission.eType > eMissionTrickCount)
				continue;
			EXPECT_EQ(Name(mission.nTrickA, false), Name(mission.nTrickB, true)) << mission.nId;
			++nChecked;
		}
	}
	// Without a minimum the loop would pass even if it matched no mission. The literal names after
	// it show that the lookups return real texts, since two empty names would also compare equal.
	EXPECT_GE(nChecked, 5);
	EXPECT_EQ(Name(16, false), L"Ollie");
	EXPECT_EQ(Name(31, false), L"Varial Kickflip");
}

TEST_F(ShippedNames, GrindMissionKindsAreNamedAsTheirTitles)
{
	const struct
	{
		// Kinds 3 and 4 share a title, so names need not be unique per kind, unlike the grind
		// texts compared by id above.
		int32_t nKind;
		const wchar_t* szName;
	} aKinds[] = {{1, L"50-50"}, {3, L"Board Slide"}, {4, L"Board Slide"}, {5, L"Tailslide"}, {6, L"Noseslide"},
		{10, L"Smith"}, {13, L"Nosegrind"}, {15, L"Salad"}};
	for (const auto& kind : aKinds)
		EXPECT_EQ(WideText(manager.GetText(Grind_GetNameId(kind.nKind))), kind.szName) << kind.nKind;
}

// The restart message must be a text of its own, never one of the names the tool makes.
TEST_F(ShippedNames, MissionRestartMessageIsNoTrickOrGrindName)
{
	const std::wstring sMessage = WideText(manager.GetText(k_nTextMissionRestarted));
	EXPECT_FALSE(sMessage.empty());
	for (int32_t nTrick = 0; nTrick < k_nNumTricks; ++nTrick)
	{
		for (const bool bGoofy : {false, true})
			EXPECT_NE(sMessage, Name(nTrick, bGoofy)) << nTrick << (bGoofy ? " goofy" : "");
	}
	// The same id range that the uniqueness test walks for grinds; both loops must change together
	// if grind names are added.
	for (int32_t nId = 1256; nId <= 1281; ++nId)
		EXPECT_NE(sMessage, WideText(manager.GetText(nId))) << nId;
}

TEST(ShippedTexts, EnglishFileOfTheBuildLoads)
{
	TempFolders folders;
	Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
	LocalisationManager manager;
	manager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	manager.SetLanguage(LocalisationManager::eLanguageFrench);   // no French file named: English
	EXPECT_EQ(WideText(manager.GetText(252)), L"Score");
	EXPECT_EQ(WideText(manager.GetText(0)), L"");
}
}   // namespace
