/*
 * Checks JsonWriter's output byte for byte, and that one text it cannot write makes the whole
 * object fail.
 */
#include "server/JsonWriter.h"

#include <gtest/gtest.h>

namespace
{
TEST(JsonWriter, WritesOneCompactFlatObject)
{
	std::string sOut;
	ASSERT_TRUE(JsonWriter().Int("userId", 5).Text("userSuh", "0123abcd").Text("displayName", "Zo\xEB \x80")
		.Int("newUser", -1).Finish(&sOut));
	EXPECT_EQ(sOut, "{\"userId\":5,\"userSuh\":\"0123abcd\",\"displayName\":\"Zo\xEB \x80\",\"newUser\":-1}");
	ASSERT_TRUE(JsonWriter().Finish(&sOut));
	EXPECT_EQ(sOut, "{}");
	// The lowest 64-bit value has no positive counterpart in its type, so negating it first would
	// overflow.
	ASSERT_TRUE(JsonWriter().Int("n", INT64_MIN).Finish(&sOut));
	EXPECT_EQ(sOut, "{\"n\":-9223372036854775808}");
}

struct RefusedCase { const char* szName; std::string sText; };
class JsonWriterRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JsonWriterRefuses, TextsTheFinderCannotRead)
{
	// The valid field comes first, so a partly written object would replace this marker.
	std::string sOut = "untouched";
	EXPECT_FALSE(JsonWriter().Int("ok", 1).Text("displayName", GetParam().sText).Finish(&sOut));
	EXPECT_EQ(sOut, "untouched");
	EXPECT_FALSE(JsonWriter::IsWritableText(GetParam().sText));
}

// The zero byte case gives its length, 5, because the literal alone would end after "An".
INSTANTIATE_TEST_SUITE_P(Texts, JsonWriterRefuses, ::testing::Values(
	RefusedCase{"quote", "An\"na"},
	RefusedCase{"line feed", "An\nna"},
	RefusedCase{"zero byte", std::string("An\0na", 5)},
	RefusedCase{"unit separator", "An\x1Fna"}));
}
