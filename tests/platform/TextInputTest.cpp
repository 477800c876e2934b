/*
 * Tests the decoder that turns UTF-8 bytes into code points in the caller's buffer and returns how
 * many it wrote. Malformed bytes become U+FFFD instead of an error, and a zero byte ends the text.
 */
#include "platform/TextInput.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct DecodeCase
{
	const char* szName;
	std::string bytes;
	std::u32string expected;
};

class TextInputDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextInputDecode, GivesCodePointsAndReplacesWhatIsMalformed)
{
	const DecodeCase& c = GetParam();
	char32_t pOut[64] = {};
	const int nCount = TextInput_DecodeUtf8(c.bytes.data(), c.bytes.size(), pOut, 64);
	EXPECT_EQ(std::u32string(pOut, size_t(nCount)), c.expected);
}

// A sequence broken off after a valid start gives one U+FFFD: E2 82 before an a. Bytes that can
// never form a character give one each, so ED A0 80 gives three. "\x80" and "b" are separate
// literals because the escape would otherwise take in the b.
INSTANTIATE_TEST_SUITE_P(TextInput, TextInputDecode, ::testing::Values(
	DecodeCase{"Ascii", "abc", U"abc"},
	DecodeCase{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2\xF0\x9F\x9B\xB9", U"\u00E9\u20AC\u6F22\U0001F6F9"},
	DecodeCase{"StrayContinuation", "a\x80" "b", U"a\uFFFDb"},
	DecodeCase{"CutShortBeforeAnAsciiByte", "\xE2\x82" "a", U"\uFFFDa"},
	DecodeCase{"CutShortAtTheEnd", "x\xE6\xBC", U"x\uFFFD"},
	DecodeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"InvalidLeadBytes", "\xF8\xFF", U"\uFFFD\uFFFD"},
	DecodeCase{"StopsAtZero", std::string("ab\0cd", 5), U"ab"}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(TextInput, NeverWritesMoreThanItsCapacity)
{
	char32_t pOut[4] = {1, 2, 3, 4};
	EXPECT_EQ(TextInput_DecodeUtf8("abcdef", 6, pOut, 3), 3);
	EXPECT_EQ(pOut[2], U'c');
	// The fourth slot lies beyond the capacity of 3 and must keep its old value.
	EXPECT_EQ(pOut[3], char32_t(4));
	EXPECT_EQ(TextInput_DecodeUtf8("abc", 3, pOut, 0), 0);
	EXPECT_EQ(TextInput_DecodeUtf8(nullptr, 3, pOut, 4), 0);
}

}
