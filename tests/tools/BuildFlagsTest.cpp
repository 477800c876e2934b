// The compile flags this tree gave each object, read back from its compile_commands.json. A tree
// may compile the tests' own code with flags of its own (ZEMBRA_TEST_CODE_FLAGS), cheaper to build;
// the Release tree's demonstrations check is worth something only while every product library and
// tool still compiles at the build type's optimisation, which is what these tests hold.
#include "support/TempFolders.h"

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
};

// Every C++ or C compile of this tree, split into the tests' code (objects under tests/) and the rest.
void ReadCompiles(std::vector<CompiledObject>* pTestCode, std::vector<CompiledObject>* pOtherCode)
{
	const std::string sText = TempFolders::ReadFile(std::string(ZEMBRA_BINARY_DIR) + "/compile_commands.json");
	ASSERT_FALSE(sText.empty()) << "the tree writes no compile_commands.json";
	const nlohmann::json commands = nlohmann::json::parse(sText, nullptr, false);
	ASSERT_TRUE(commands.is_array());
	for (const nlohmann::json& entry : commands)
	{
		ASSERT_TRUE(entry.contains("command") && entry["command"].is_string());
		const std::vector<std::string> words = ShellWords(entry["command"].get<std::string>());
		CompiledObject object{OutputOf(words), LastOptimisation(words), SanitizersOn(words)};
		ASSERT_FALSE(object.sOutput.empty()) << entry["command"];
		(object.sOutput.rfind("tests/", 0) == 0 ? pTestCode : pOtherCode)->push_back(object);
	}
}

const std::string k_sBuildTypeOptimisation = LastOptimisation(ShellWords(ZEMBRA_BUILD_TYPE_FLAGS));
const std::string k_sTestCodeFlags = ZEMBRA_TEST_CODE_FLAGS_TEXT;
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

// A tree may spare the tests' own code a sanitizer's instrumentation (a cheaper compile), never the
// product's: every product object and tool keeps the sanitizers the tree was configured with, and
// the tests' code keeps AddressSanitizer wherever the product has it, so that a test's own
// overrun still fails under it.
TEST(BuildFlags, ProductCodeKeepsTheTreesSanitizers)
{
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(otherCode.empty());
	const std::vector<std::string> expected = otherCode.front().sanitizers;
	for (const CompiledObject& object : otherCode)
		EXPECT_EQ(object.sanitizers, expected) << object.sOutput;
	if (std::find(expected.begin(), expected.end(), "address") == expected.end())
		return;
	for (const CompiledObject& object : testCode)
		EXPECT_NE(std::find(object.sanitizers.begin(), object.sanitizers.end(), "address"), object.sanitizers.end())
			<< object.sOutput;
}

TEST(BuildFlags, TestCodeTakesTheTestCodeFlags)
{
	std::vector<CompiledObject> testCode, otherCode;
	ASSERT_NO_FATAL_FAILURE(ReadCompiles(&testCode, &otherCode));
	ASSERT_FALSE(testCode.empty());
	const std::string sTestOptimisation = LastOptimisation(ShellWords(k_sTestCodeFlags));
	const std::string sExpected = sTestOptimisation.empty() ? k_sBuildTypeOptimisation : sTestOptimisation;
	for (const CompiledObject& object : testCode)
		EXPECT_EQ(object.sOptimisation, sExpected) << object.sOutput;
}
