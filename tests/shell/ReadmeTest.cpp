// The README and the documents under docs/ name commands, flags, files and each other; a reader
// copies those straight into a shell. Each one must be what the tree holds and what the program
// takes, so that a script renamed, a flag added or a file moved fails here until the documents
// say so too.
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A terminal's screen, about: the two commands and the controls must be read before scrolling.
constexpr int k_nFirstScreenLines = 60;

// The section of the README whose list is the program's flags, one "- `--flag ...`" line each.
const char* const k_szFlagSection = "## Running zembra";

// The folders the scripts make, which a fresh clone does not have.
const char* const k_szBuildFolder = "build";

struct DocText
{
	std::string sPath;   // from the top of the source tree, as links are written
	std::string sText;
};

// README.md and every docs/*.md, in a fixed order.
std::vector<DocText> SourceDocuments()
{
	std::vector<DocText> documents{
	    {"README.md", TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/README.md")}};
	std::vector<std::string> names;
	std::error_code error;
	for (const auto& entry :
	     std::filesystem::directory_iterator(std::string(ZEMBRA_SOURCE_DIR) + "/docs", error))
		if (entry.path().extension() == ".md")
			names.push_back("docs/" + entry.path().filename().string());
	std::sort(names.begin(), names.end());
	for (const std::string& sName : names)
		documents.push_back({sName, TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/" + sName)});
	return documents;
}

std::vector<std::string> Lines(const std::string& sText)
{
	std::vector<std::string> lines;
	std::istringstream in(sText);
	for (std::string sLine; std::getline(in, sLine);)
		lines.push_back(sLine);
	return lines;
}

std::vector<std::string> Words(const std::string& sText)
{
	std::vector<std::string> words;
	std::istringstream in(sText);
	for (std::string sWord; in >> sWord;)
		words.push_back(sWord);
	return words;
}

bool StartsWith(const std::string& sText, const std::string& sStart)
{
	return sText.compare(0, sStart.size(), sStart) == 0;
}

// What a document gives as code: its inline `spans` (a span may wrap onto the next line) and the
// lines of its indented blocks without their comments.
std::vector<std::string> CodeOf(const std::string& sText)
{
	std::vector<std::string> code;
	for (size_t nOpen = sText.find('`'); nOpen != std::string::npos;)
	{
		const size_t nClose = sText.find('`', nOpen + 1);
		if (nClose == std::string::npos)
			break;
		std::string sSpan = sText.substr(nOpen + 1, nClose - nOpen - 1);
		std::replace(sSpan.begin(), sSpan.end(), '\n', ' ');
		code.push_back(sSpan);
		nOpen = sText.find('`', nClose + 1);
	}
	// An indented line opens a block only after a blank line: a list item's wrapped lines are
	// indented too, but follow their item.
	bool bInBlock = false;
	bool bAfterBlank = true;
	for (const std::string& sLine : Lines(sText))
	{
		const bool bIndented = StartsWith(sLine, "    ") && sLine.find_first_not_of(' ') != std::string::npos;
		bInBlock = bIndented && (bInBlock || bAfterBlank);
		bAfterBlank = sLine.find_first_not_of(' ') == std::string::npos;
		if (bInBlock)
			code.push_back(sLine.substr(0, sLine.find('#')));
	}
	return code;
}

// The --flags a text names.
std::set<std::string> FlagsIn(const std::string& sText)
{
	std::set<std::string> flags;
	for (size_t n = sText.find("--"); n != std::string::npos; n = sText.find("--", n + 2))
	{
		size_t nEnd = n + 2;
		while (nEnd < sText.size() &&
		       (std::islower(static_cast<unsigned char>(sText[nEnd])) || sText[nEnd] == '-'))
			++nEnd;
		if (nEnd > n + 2 && (n == 0 || sText[n - 1] != '-'))
			flags.insert(sText.substr(n, nEnd - n));
	}
	return flags;
}

bool IsExecutableScript(const std::string& sPath)
{
	struct stat info
	{
	};
	if (stat(sPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(sPath.c_str(), X_OK) != 0)
		return false;
	return StartsWith(TempFolders::ReadFile(sPath), "#!");
}

// Every scripts/<name> the documents give as code is a program there, and every program there is
// named somewhere. sScripts is the folder the names are looked up in.
std::vector<std::string> ScriptProblems(const std::vector<DocText>& documents, const std::string& sScripts)
{
	std::vector<std::string> problems;
	std::set<std::string> named;
	for (const DocText& document : documents)
		for (const std::string& sCode : CodeOf(document.sText))
			for (const std::string& sWord : Words(sCode))
			{
				// The folder itself, and the files in it that are no commands, are paths.
				const std::string sName = StartsWith(sWord, "scripts/") ? sWord.substr(8) : "";
				if (sName.empty() || sName.find('.') != std::string::npos)
					continue;
				if (!named.insert(sName).second)
					continue;
				if (!IsExecutableScript(sScripts + "/" + sName))
					problems.push_back(document.sPath + " names " + sWord +
					                   ", which is no executable script");
			}
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(sScripts, error))
	{
		const std::string sName = entry.path().filename().string();
		if (IsExecutableScript(entry.path().string()) && named.count(sName) == 0)
			problems.push_back("scripts/" + sName + " is named in no document");
	}
	return problems;
}

// The README's list of flags is the program's, both ways.
std::vector<std::string> FlagListProblems(const std::string& sReadme, const std::string& sHelp)
{
	std::vector<std::string> problems;
	bool bInSection = false;
	bool bFound = false;
	std::set<std::string> listed;
	for (const std::string& sLine : Lines(sReadme))
	{
		if (StartsWith(sLine, "## "))
		{
			bInSection = sLine == k_szFlagSection;
			bFound = bFound || bInSection;
		}
		else if (bInSection && StartsWith(sLine, "- `--"))
		{
			const std::set<std::string> flags = FlagsIn(sLine.substr(3, sLine.find('`', 3) - 3));
			if (!flags.empty())
				listed.insert(*flags.begin());
		}
	}
	if (!bFound)
		return {std::string("the README has no section \"") + k_szFlagSection + "\""};
	const std::set<std::string> taken = FlagsIn(sHelp);
	for (const std::string& sFlag : listed)
		if (taken.count(sFlag) == 0)
			problems.push_back("the README lists " + sFlag + ", which zembra --help does not");
	for (const std::string& sFlag : taken)
		if (listed.count(sFlag) == 0)
			problems.push_back("zembra --help lists " + sFlag + ", which the README's flags do not");
	return problems;
}

// Every command line of the game the documents give (zembra itself, or scripts/play, which passes
// its arguments on) uses flags the program takes.
std::vector<std::string> CommandProblems(const std::vector<DocText>& documents, const std::string& sHelp)
{
	std::vector<std::string> problems;
	const std::set<std::string> taken = FlagsIn(sHelp);
	for (const DocText& document : documents)
		for (const std::string& sCode : CodeOf(document.sText))
		{
			const std::vector<std::string> words = Words(sCode);
			if (words.empty())
				continue;
			const std::string& sCommand = words[0];
			const bool bGame =
			    sCommand == "zembra" || sCommand == "scripts/play" ||
			    (sCommand.size() > 7 && sCommand.compare(sCommand.size() - 7, 7, "/zembra") == 0);
			if (!bGame)
				continue;
			for (size_t i = 1; i < words.size(); ++i)
				if (StartsWith(words[i], "--") && taken.count(words[i]) == 0)
					problems.push_back(document.sPath + " gives zembra " + words[i] + " in `" + sCode + "`");
		}
	return problems;
}

// GitHub's anchor of a heading: lower case, spaces as hyphens, other punctuation dropped.
std::string AnchorOf(const std::string& sHeading)
{
	std::string sAnchor;
	for (const char c : sHeading.substr(sHeading.find(' ') + 1))
	{
		const unsigned char u = static_cast<unsigned char>(c);
		if (std::isalnum(u) || c == '-' || c == '_')
			sAnchor += char(std::tolower(u));
		else if (c == ' ')
			sAnchor += '-';
	}
	return sAnchor;
}

bool HasAnchor(const std::string& sText, const std::string& sAnchor)
{
	for (const std::string& sLine : Lines(sText))
		if (StartsWith(sLine, "#") && AnchorOf(sLine) == sAnchor)
			return true;
	return false;
}

// The targets of a document's links and pictures: [text](target) and src="target".
std::vector<std::string> LinkTargets(const std::string& sText)
{
	std::vector<std::string> targets;
	for (const std::string sOpen : {"](", "src=\""})
		for (size_t n = sText.find(sOpen); n != std::string::npos; n = sText.find(sOpen, n + 1))
		{
			const size_t nStart = n + sOpen.size();
			const size_t nEnd = sText.find_first_of(")\"", nStart);
			if (nEnd != std::string::npos)
				targets.push_back(sText.substr(nStart, nEnd - nStart));
		}
	return targets;
}

// Every path of the source tree the documents give as code exists (words with placeholders or
// patterns aside), and every link reaches its file and heading. sSource is the tree's top.
std::vector<std::string> PathProblems(const std::vector<DocText>& documents, const std::string& sSource)
{
	std::vector<std::string> problems;
	for (const DocText& document : documents)
	{
		for (const std::string& sCode : CodeOf(document.sText))
			for (std::string sWord : Words(sCode))
			{
				while (!sWord.empty() && std::string(",;:.)").find(sWord.back()) != std::string::npos)
					sWord.pop_back();
				const size_t nSlash = sWord.find('/');
				if (nSlash == std::string::npos || nSlash == 0 ||
				    sWord.find_first_of("<>*$~|=") != std::string::npos)
					continue;
				// Paths from the folder a command runs in, and the trees the scripts make, are no
				// paths of a fresh clone.
				const std::string sTop = sWord.substr(0, nSlash);
				if (sTop == "." || sTop == ".." || sTop == k_szBuildFolder ||
				    !std::filesystem::is_directory(sSource + "/" + sTop))
					continue;
				if (!std::filesystem::exists(sSource + "/" + sWord))
					problems.push_back(document.sPath + " names " + sWord + ", which the tree does not hold");
			}
		const std::string sFolder = std::filesystem::path(document.sPath).parent_path().string();
		for (const std::string& sTarget : LinkTargets(document.sText))
		{
			if (StartsWith(sTarget, "http://") || StartsWith(sTarget, "https://"))
				continue;
			const size_t nHash = sTarget.find('#');
			const std::string sFile = sTarget.substr(0, nHash);
			const std::string sPath =
			    sFile.empty() ? document.sPath
			                  : (std::filesystem::path(sFolder) / sFile).lexically_normal().string();
			if (!sFile.empty() && !std::filesystem::is_regular_file(sSource + "/" + sPath))
			{
				problems.push_back(document.sPath + " links to " + sTarget +
				                   ", which the tree does not hold");
				continue;
			}
			const std::string sLinked =
			    sFile.empty() ? document.sText : TempFolders::ReadFile(sSource + "/" + sPath);
			if (nHash != std::string::npos && !HasAnchor(sLinked, sTarget.substr(nHash + 1)))
				problems.push_back(document.sPath + " links to " + sTarget + ", a heading " + sPath +
				                   " does not have");
		}
	}
	return problems;
}

// No paragraph or list item of the README runs over this many lines: a longer one is skipped,
// not read.
constexpr int k_nMostLinesOfAParagraph = 12;

// The README's paragraphs and list items (a list item with its indented lines, a table row on its
// own) that run over k_nMostLinesOfAParagraph lines. Indented blocks of code are no paragraphs.
std::vector<std::string> LengthProblems(const std::string& sReadme)
{
	std::vector<std::string> problems;
	int nStart = 0;
	int nLength = 0;
	bool bAfterBlank = true;
	bool bInCode = false;
	const auto end = [&]() {
		if (nLength > k_nMostLinesOfAParagraph)
			problems.push_back("README.md line " + std::to_string(nStart + 1) + ": a paragraph or list item of " +
			                   std::to_string(nLength) + " lines");
		nLength = 0;
	};
	const std::vector<std::string> lines = Lines(sReadme);
	for (int i = 0; i < int(lines.size()); ++i)
	{
		const std::string& sLine = lines[i];
		const bool bBlank = sLine.find_first_not_of(' ') == std::string::npos;
		bInCode = !bBlank && StartsWith(sLine, "    ") && (bInCode || bAfterBlank);
		bAfterBlank = bBlank;
		if (bBlank || bInCode)
		{
			end();
			continue;
		}
		// A new item, row or heading starts a unit of its own.
		if (StartsWith(sLine, "- ") || StartsWith(sLine, "|") || StartsWith(sLine, "#") ||
		    (std::isdigit(static_cast<unsigned char>(sLine[0])) && sLine.find(". ") != std::string::npos))
			end();
		if (nLength == 0)
			nStart = i;
		++nLength;
	}
	end();
	return problems;
}

std::string Joined(const std::vector<std::string>& problems)
{
	std::string sAll;
	for (const std::string& sProblem : problems)
		sAll += sProblem + "\n";
	return sAll;
}

struct HelpRun
{
	int nExitCode = -1;
	std::string sOutput;
};

// zembra --help, its standard output.
HelpRun RunHelp()
{
	HelpRun run;
	const std::string sCommand = std::string("'") + TestBuild_BinaryDir() + "/zembra' --help 2>/dev/null";
	FILE* pPipe = popen(sCommand.c_str(), "r");
	if (!pPipe)
		return run;
	char buffer[4096];
	for (size_t nRead; (nRead = fread(buffer, 1, sizeof(buffer), pPipe)) > 0;)
		run.sOutput.append(buffer, nRead);
	const int nStatus = pclose(pPipe);
	run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
	return run;
}

}   // namespace

TEST(Readme, NamesOnlyScriptsThatRunAndEveryScriptThereIs)
{
	const std::vector<std::string> problems =
	    ScriptProblems(SourceDocuments(), std::string(ZEMBRA_SOURCE_DIR) + "/scripts");
	EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Readme, ListsTheFlagsZembraHelpListsAndGivesZembraNoOther)
{
	const HelpRun help = RunHelp();
	ASSERT_EQ(help.nExitCode, 0);
	ASSERT_NE(help.sOutput.find("usage: zembra"), std::string::npos) << help.sOutput;
	const std::vector<DocText> documents = SourceDocuments();
	std::vector<std::string> problems = FlagListProblems(documents[0].sText, help.sOutput);
	const std::vector<std::string> commands = CommandProblems(documents, help.sOutput);
	problems.insert(problems.end(), commands.begin(), commands.end());
	EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Readme, RunsNoParagraphOrListItemOverTwelveLines)
{
	const std::vector<std::string> problems = LengthProblems(SourceDocuments()[0].sText);
	EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Readme, NamesOnlyFilesAndHeadingsThatExist)
{
	const std::vector<std::string> problems = PathProblems(SourceDocuments(), ZEMBRA_SOURCE_DIR);
	EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// A reader meets the two commands and the whole of the controls before scrolling.
TEST(Readme, ShowsTheTwoCommandsAndTheControlsOnItsFirstScreen)
{
	const std::vector<std::string> lines = Lines(SourceDocuments()[0].sText);
	std::string sFirstScreen;
	int nControls = -1;
	int nControlsEnd = -1;
	for (int i = 0; i < int(lines.size()); ++i)
	{
		if (i < k_nFirstScreenLines)
			sFirstScreen += lines[i] + "\n";
		if (lines[i] == "## Controls")
			nControls = i;
		else if (nControls >= 0 && nControlsEnd < 0 && StartsWith(lines[i], "## "))
			nControlsEnd = i;
	}
	std::set<std::string> commands;
	for (const std::string& sCode : CodeOf(sFirstScreen))
		if (const std::vector<std::string> words = Words(sCode); !words.empty())
			commands.insert(words[0]);
	EXPECT_EQ(commands.count("scripts/play"), 1u);
	EXPECT_EQ(commands.count("scripts/test"), 1u);
	ASSERT_GE(nControls, 0) << "no section \"## Controls\"";
	ASSERT_GE(nControlsEnd, 0);
	EXPECT_LE(nControlsEnd, k_nFirstScreenLines);
}

// Each check finds the fault it is there for: a fixture document with one fault, checked in a
// fixture tree of two scripts ("run", a program; "notes", not one) against a help text of two
// flags.
struct ReadmeFaultCase
{
	const char* szName;
	const char* szDocument;
	const char* szProblem;   // a part of the problem reported
};

void PrintTo(const ReadmeFaultCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ReadmeFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/scripts/run", "#!/bin/sh\n"));
		ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/scripts/notes", "plain words\n"));
		ASSERT_EQ(chmod((temp.sRoot + "/scripts/run").c_str(), 0755), 0);
		ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/tools/kept.txt", "\n"));
	}

	std::vector<std::string> Problems(const std::string& sDocument) const
	{
		const std::vector<DocText> documents{{"README.md", sDocument}};
		const std::string sHelp = "usage: zembra\n  --headless  off screen\n  --park N  a park\n";
		std::vector<std::string> problems;
		for (const std::vector<std::string>& more :
		     {ScriptProblems(documents, temp.sRoot + "/scripts"), FlagListProblems(sDocument, sHelp),
		      CommandProblems(documents, sHelp), PathProblems(documents, temp.sRoot), LengthProblems(sDocument)})
			problems.insert(problems.end(), more.begin(), more.end());
		return problems;
	}

	TempFolders temp;
};

class ReadmeFault : public ReadmeFixture, public ::testing::WithParamInterface<ReadmeFaultCase>
{
};

// What every fixture document holds besides its fault: the flags, the script, a path.
const std::string k_sSoundDocument = "# Fixture\n\n## Running zembra\n\n- `--headless`: off screen;\n"
                                     "- `--park N`: a park.\n\nRun `scripts/run`; see `tools/kept.txt`.\n";

TEST_F(ReadmeFixture, FindsNothingInASoundDocument)
{
	const std::vector<std::string> problems = Problems(k_sSoundDocument);
	EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST_P(ReadmeFault, FindsTheFault)
{
	const std::vector<std::string> problems = Problems(k_sSoundDocument + GetParam().szDocument);
	EXPECT_NE(Joined(problems).find(GetParam().szProblem), std::string::npos) << Joined(problems);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadmeFault,
    ::testing::Values(
        ReadmeFaultCase{"MissingScript", "Then `scripts/runn`.\n", "names scripts/runn"},
        ReadmeFaultCase{"ScriptThatIsNoProgram", "Then `scripts/notes`.\n", "names scripts/notes"},
        ReadmeFaultCase{"ScriptInABlock", "\n    scripts/gone   # a comment\n", "names scripts/gone"},
        ReadmeFaultCase{"FlagTheProgramLacks", "\n## Running zembra\n\n- `--fly`: up.\n", "lists --fly"},
        ReadmeFaultCase{"CommandWithAnUnknownFlag", "For example `scripts/play --headless --fly 2`.\n",
                        "gives zembra --fly"},
        ReadmeFaultCase{"CommandOfTheBuiltProgram", "\n    build/release/zembra --size 64x96\n",
                        "gives zembra --size"},
        ReadmeFaultCase{"MissingPath", "See `tools/gone.txt`.\n", "names tools/gone.txt"},
        ReadmeFaultCase{"WrappedPath", "See `tools/kept.txt\ntools/lost.txt`.\n", "names tools/lost.txt"},
        ReadmeFaultCase{"MissingLink", "See [more](docs/more.md).\n", "links to docs/more.md"},
        ReadmeFaultCase{"MissingHeading", "See [flags](#flags).\n", "a heading README.md does not have"},
        ReadmeFaultCase{"MissingPicture", "<img src=\"docs/shot.png\">\n", "links to docs/shot.png"},
        ReadmeFaultCase{"LongParagraph", "\na\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n",
                        "line 10: a paragraph or list item of 13 lines"},
        ReadmeFaultCase{"LongListItem", "\n- a\n  b\n  c\n  d\n  e\n  f\n  g\n  h\n  i\n  j\n  k\n  l\n  m\n- n\n",
                        "line 10: a paragraph or list item of 13 lines"}));

// A flag the program takes and the README's list lacks, and a list that is gone.
TEST_F(ReadmeFixture, FindsAFlagTheListLacksAndAMissingList)
{
	const std::string sHelp = "  --headless\n  --park N\n  --help\n";
	EXPECT_NE(Joined(FlagListProblems(k_sSoundDocument, sHelp)).find("lists --help, which the README"),
	          std::string::npos);
	EXPECT_NE(Joined(FlagListProblems("# Fixture\n", sHelp)).find("no section"), std::string::npos);
}

// A program in scripts/ that no document names.
TEST_F(ReadmeFixture, FindsAScriptNoDocumentNames)
{
	const std::vector<std::string> problems =
	    ScriptProblems({{"README.md", "Nothing here.\n"}}, temp.sRoot + "/scripts");
	ASSERT_EQ(problems.size(), 1u) << Joined(problems);
	EXPECT_EQ(problems[0], "scripts/run is named in no document");
}
