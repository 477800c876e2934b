/*
 * Feeds small JSON texts to JsonExtract and checks what it leaves in the caller's item array. An
 * item goes in with its key and a 0 or 1 for number or text, and comes back with the found flag,
 * the value pointer and, for numbers, the integer. The call returns 0 when the text was well
 * formed up to its end and each item was found, otherwise 1. It writes into the text it reads, so
 * each test hands it a local string that must outlive the pointers.
 */
#include "online/JsonExtract.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct JsonCase
{
	const char* szLabel;
	std::string sText;
	int nResult;
	int64_t nFirst;            // the first item's integer, when found
	const char* szSecond;      // the second item's text, null when it must not be found
};

void PrintTo(const JsonCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class JsonExtractCases : public ::testing::TestWithParam<JsonCase>
{
};

// Two items: "rank" (number) and "name" (text); a case without "name" expects 1 unless malformed
// texts are the point.
TEST_P(JsonExtractCases, FollowTheFinderRules)
{
	const JsonCase& c = GetParam();
	// A private copy, because the parameter is const and the finder changes its text.
	std::string sText = c.sText;
	// The -7 is a marker: if it survives in the second item, the finder left a text item's integer
	// alone.
	JsonItem items[] = {{"rank", 0, -7, nullptr, 0}, {"name", 1, -7, nullptr, 0}};
	EXPECT_EQ(JsonExtract(items, 2, sText.data()), c.nResult);
	if (items[0].bFound)
	{
		EXPECT_EQ(items[0].nValue, c.nFirst);
	}
	if (c.szSecond != nullptr)
	{
		// Stops here when the item is missing, before its text pointer is compared.
		ASSERT_TRUE(items[1].bFound);
		EXPECT_STREQ(items[1].szValue, c.szSecond);
		EXPECT_EQ(items[1].nValue, -7) << "text items keep their integer";
	}
	else
	{
		EXPECT_FALSE(items[1].bFound);
	}
}

// Finding both items does not guarantee a 0: in "bare value runs off the end" both are filled, yet
// the missing brace makes the result 1. Numbers too large for 64 bits stop at the nearest limit
// instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Cases, JsonExtractCases, ::testing::Values(
	JsonCase{"compact", R"({"rank":12,"name":"Zo"})", 0, 12, "Zo"},
	JsonCase{"space after the colon stays in the bare value", R"({"name":"a","rank": 12})", 0, 12, "a"},
	JsonCase{"space before the colon", R"({"rank" :12,"name":"a"})", 1, 0, nullptr},
	JsonCase{"a space in a bare value before its comma", R"({"rank":12 ,"name":"a"})", 0, 12, "a"},
	JsonCase{"a space after a text value", R"({"name":"a" ,"rank":12})", 1, 0, "a"},
	JsonCase{"quoted number", R"({"rank":"42","name":"a"})", 0, 42, "a"},
	JsonCase{"a word reads 0", R"({"rank":true,"name":"a"})", 0, 0, "a"},
	JsonCase{"negative", R"({"rank":-5,"name":"a"})", 0, -5, "a"},
	JsonCase{"beyond 64 bits", R"({"rank":99999999999999999999,"name":"a"})", 0, INT64_MAX, "a"},
	JsonCase{"below 64 bits", R"({"rank":-99999999999999999999,"name":"a"})", 0, INT64_MIN, "a"},
	JsonCase{"object value hides its keys", R"({"o":{"name":"in"},"rank":1,"name":"out"})", 0, 1, "out"},
	JsonCase{"only inside an object", R"({"o":{"name":"in"},"rank":1})", 1, 1, nullptr},
	JsonCase{"lines between pairs", "{\"rank\":3,\n\"name\":\"x\"\r\n}", 0, 3, "x"},
	JsonCase{"a second object is never reached", R"({"rank":3}{"name":"x"})", 1, 3, nullptr},
	JsonCase{"unterminated key", R"({"rank)", 1, 0, nullptr},
	JsonCase{"unterminated text", R"({"rank":1,"name":"abc)", 1, 1, nullptr},
	JsonCase{"bare value runs off the end", R"({"name":"a","rank":12)", 1, 12, "a"},
	JsonCase{"empty text", "", 1, 0, nullptr},
	JsonCase{"a bracket after a value", R"({"name":"a"],"rank":1})", 1, 0, "a"},
	JsonCase{"a colon after a value", R"({"name":"a":"rank":1})", 1, 0, "a"}));

TEST(JsonExtract, ValuesAreTerminatedInPlaceAndUnknownKeysSkipped)
{
	std::string sText = R"({"other":"x","name":"Zo","rank":7})";
	JsonItem items[] = {{"name", 1, 0, nullptr, 0}, {"rank", 0, 0, nullptr, 0}};
	ASSERT_EQ(JsonExtract(items, 2, sText.data()), 0);
	// The value is not copied out. Offset 21 is the Z of Zo: the opening quote of that value
	// stands at 20.
	EXPECT_EQ(items[0].szValue, sText.data() + 21);
	EXPECT_STREQ(items[0].szValue, "Zo");
	// A number item gets its text as well, ended where the closing brace stood.
	EXPECT_STREQ(items[1].szValue, "7");
	EXPECT_EQ(items[1].nValue, 7);
}

TEST(JsonExtract, TheFirstItemWithTheKeyWins)
{
	std::string sText = R"({"rank":1})";
	JsonItem items[] = {{"rank", 0, 0, nullptr, 0}, {"rank", 0, 0, nullptr, 0}};
	// One key in the text fills one item, so the second stays unfound and the result is 1 although
	// the text is well formed.
	EXPECT_EQ(JsonExtract(items, 2, sText.data()), 1);
	EXPECT_TRUE(items[0].bFound);
	EXPECT_FALSE(items[1].bFound);
}
}   // namespace
