// The compile flags this tree gave each object, read back from its compile_commands.json. The
// Release tree's demonstrations check is worth something only while every product library and tool
// still compiles at the build type's optimisation, and the sanitized tree only while they keep its
// sanitizers; the tests' own code is compiled with the test-code flags alone, the same command line
// in every tree, so that a second tree finds it all in the compiler cache.
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A command line split as the shell splits it: quotes group, a backslash takes the next character.
std::vector<std::string> ShellWords(const std::string& sCommand)
{
	std::vector<std::string> words;
	std::string sWord;
	bool bInWord = false;
	char cQuote = 0;
	for (size_t i = 0; i < sCommand.size(); ++i)
	{
		const char c = sCommand[i];
		if (c == '\\' && cQuote != '\'' && i + 1 < sCommand.size())
		{
			sWord += sCommand[++i];
			bInWord = true;
		}
		else if (cQuote != 0 && c == cQuote)
			cQuote = 0;
		else if (cQuote == 0 && (c == '"' || c == '\''))
		{
			cQuote = c;
			bInWord = true;
		}
		else if (cQuote == 0 && (c == ' ' || c == '\t' || c == '\n'))
		{
			if (bInWord)
				words.push_back(sWord);
			sWord.clear();
			bInWord = false;
		}
		else
		{
			sWord += c;
			bInWord = true;
		}
	}
	if (bInWord)
		words.push_back(sWord);
	return words;
}

// The optimisation the compiler keeps: the last -O option ("" when there is none).
std::string LastOptimisation(const std::vector<std::string>& words)
{
	std::string sLast;
	for (const std::string& sWord : words)
		if (sWord.rfind("-O", 0) == 0)
			sLast = sWord;
	return sLast;
}

// The object a compile command writes (the word after -o).
std::string OutputOf(const std::vector<std::string>& words)
{
	for (size_t i = 0; i + 1 < words.size(); ++i)
		if (words[i] == "-o")
			return words[i + 1];
	return "";
}

// The sanitizers the compiler keeps on: each -fsanitize= list adds its names, each -fno-sanitize=
// list takes them off again, in command-line order ("undefined" stays one name, as it was given).
std::vector<std::string> SanitizersOn(const std::vector<std::string>& words)
{
	std::vector<std::string> on;
	for (const std::string& sWord : words)
	{
		const bool bOn = sWord.rfind("-fsanitize=", 0) == 0;
		if (!bOn && sWord.rfind("-fno-sanitize=", 0) != 0)
			continue;
		std::string sList = sWord.substr(sWord.find('=') + 1) + ",";
		for (size_t at = sList.find(','); at != std::string::npos; at = sList.find(','))
		{
			const std::string sName = sList.substr(0, at);
			sList.erase(0, at + 1);
			std::erase(on, sName);
			if (bOn && !sName.empty())
				on.push_back(sName);
		}
	}
	std::sort(on.begin(), on.end());
	return on;
}

struct CompiledObject
{
	std::string sOutput;
	std::string sOptimisation;
	std::vector<std::string> sanitizers;
	std::vector<std::string> words;
};

// Every C++ or C compile of this tree, split into the tests' code (objects under tests/) and the rest.
// The thread tests (their own tree, under ThreadSanitizer) and the fuzz targets (a clang tree) build
// product sources into their programs with their own flags, and are neither.
void ReadCompiles(std::vector<CompiledObject>* pTestCode, std::vector<CompiledObject>* pOtherCode)
{
	const std::string sText = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/compile_commands.json");
	ASSERT_FALSE(sText.empty()) << "the tree writes no compile_commands.json";
	const nlohmann::json commands = nlohmann::json::parse(sText, nullptr, false);
	ASSERT_TRUE(commands.is_array());
	for (const nlohmann::json& entry : commands)
	{
		ASSERT_TRUE(entry.contains("command") && entry["command"].is_string());
		const std::vector<std::string> words = ShellWords(entry["command"].get<std::string>());
		CompiledObject object{OutputOf(words), LastOptimisation(words), SanitizersOn(words), words};
		ASSERT_FALSE(object.sOutput.empty()) << entry["command"];
		if (object.sOutput.rfind("tests/threads/", 0) == 0 || object.sOutput.rfind("tests/fuzz/", 0) == 0)
			continue;
		(object.sOutput.rfind("tests/", 0) == 0 ? pTestCode : pOtherCode)->push_back(object);
	}
}

const std::string k_sBuildTypeOptimisation = LastOptimisation(ShellWords(TestBuild_ProductFlags()));

// The words of the product's flags that make a tree's compile its own: optimisation, debugging
// information, definitions (NDEBUG) and sanitizers.
bool IsTreeFlag(const std::string& sWord)
{
	for (const char* szPrefix : {"-O", "-g", "-D", "-U", "-fsanitize", "-fno-sanitize"})
		if (sWord.rfind(szPrefix, 0) == 0)
			return true;
	return false;
}
}

TEST(BuildFlagsWords, SplitAsTheShellSplitsThem)
{
	EXPECT_EQ(ShellWords("c++ -DA=\\\"x y\\\" '-DB=\"-O0\"'  -O3 -o out.o"),
		(std::vector<std::string>{"c++", "-DA=\"x", "y\"", "-DB=\"-O0\"", "-O3", "-o", "out.o"}));
	EXPECT_EQ(LastOptimisation(ShellWords("c++ -g1 -O1 -Wall -O0 -o x.o -c x.cpp")), "-O0");
	EXPECT_EQ(LastOptimisation(ShellWords("c++ -g -o x.o")), "");
	EXPECT_EQ(OutputOf(ShellWords("c++ -o tests/a/b.o -c b.cpp")), "tests/a/b.o");
	EXPECT_EQ(SanitizersOn(ShellWords("c++ -fsanitize=undefined,address -fno-sanitize-recover=undefined -c x.cpp")),
		(std::vector<std::string>{"address", "undefined"}));
	EXPECT_EQ(SanitizersOn(ShellWords("c++ -fsanitize=address,undefined -O0 -fno-sanitize=undefined -c x.cpp")),
		(std::vector<std::string>{"address"}));
	EXPECT_EQ(SanitizersOn(ShellWords("c++ -fno-sanitize=address -fsanitize=address -c x.cpp")),
		(std::vector<std::string>{"address"}));
	EXPECT_TRUE(SanitizersOn(ShellWords("c++ -g -O2 -c x.cpp")).empty());
}

TEST(BuildFlags, ProductCodeKeepsTheBuildTypesOptimisation)
{
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(otherCode.empty());
	for (const CompiledObject& object : otherCode)
		EXPECT_EQ(object.sOptimisation, k_sBuildTypeOptimisation) << object.sOutput;
}

// The last -ffp-contract= setting of a command line ("" when there is none: the compiler's own,
// which fuses multiplies and adds wherever the target can).
std::string FloatContraction(const std::vector<std::string>& words)
{
	std::string sLast;
	for (const std::string& sWord : words)
		if (sWord.rfind("-ffp-contract=", 0) == 0)
			sLast = sWord.substr(sWord.find('=') + 1);
	return sLast;
}

// Every product object and tool rounds each multiply and each add on its own, whatever compiler and
// processor the tree is for: a fused multiply-add there (FMA, at places each compiler picks for
// itself) makes the same touches another run, and the narrow phase's four-lane pre-check round
// otherwise than the scalar test it stands for.
TEST(BuildFlags, ProductCodeNeverFusesAMultiplyAndAnAdd)
{
	EXPECT_EQ(FloatContraction(ShellWords("c++ -ffp-contract=fast -O2 -ffp-contract=off -c x.cpp")), "off");
	EXPECT_EQ(FloatContraction(ShellWords("c++ -O2 -c x.cpp")), "");
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(otherCode.empty());
	for (const CompiledObject& object : otherCode)
		EXPECT_EQ(FloatContraction(object.words), "off") << object.sOutput;
}

// Every product object and tool keeps the sanitizers the tree was configured with; the tests' own
// code has none of them (the program links them, and they check the product's code and every
// allocation), so that it compiles alike in every tree.
TEST(BuildFlags, ProductCodeKeepsTheTreesSanitizers)
{
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(otherCode.empty());
	const std::vector<std::string> expected = otherCode.front().sanitizers;
	for (const CompiledObject& object : otherCode)
		EXPECT_EQ(object.sanitizers, expected) << object.sOutput;
	EXPECT_EQ(expected.empty(), !TestBuild_Sanitized()) << TestBuild_ProductFlags();
	for (const CompiledObject& object : testCode)
		EXPECT_TRUE(object.sanitizers.empty()) << object.sOutput;
}

// The test code's flags are the test-code flags alone: no optimisation, debugging level, definition
// or sanitizer of the product's that the test-code flags do not name too, and nothing that names
// this tree's folder, either of which would make its compile this tree's own.
TEST(BuildFlags, TestCodeTakesTheTestCodeFlagsAlone)
{
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(testCode.empty());
	const std::vector<std::string> testFlags = ShellWords(TestBuild_TestCodeFlags());
	std::vector<std::string> treeFlags;
	for (const std::string& sWord : ShellWords(TestBuild_ProductFlags()))
		if (IsTreeFlag(sWord) && std::find(testFlags.begin(), testFlags.end(), sWord) == testFlags.end())
			treeFlags.push_back(sWord);
	const std::string sFolder = TestBuild_BinaryDir();
	for (const CompiledObject& object : testCode)
	{
		EXPECT_EQ(object.sOptimisation, LastOptimisation(testFlags)) << object.sOutput;
		for (const std::string& sFlag : testFlags)
			EXPECT_NE(std::find(object.words.begin(), object.words.end(), sFlag), object.words.end())
				<< object.sOutput << " lacks " << sFlag;
		for (const std::string& sFlag : treeFlags)
			EXPECT_EQ(std::find(object.words.begin(), object.words.end(), sFlag), object.words.end())
				<< object.sOutput << " has the product's " << sFlag;
		for (const std::string& sWord : object.words)
			if (sWord.rfind("-D", 0) == 0)
			{
				EXPECT_EQ(sWord.find(sFolder), std::string::npos) << object.sOutput << " has " << sWord;
			}
	}
}
