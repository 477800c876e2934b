/*
 * Tests writing and reading of form bodies. FormBody joins key=value pairs with &, FormBody_Decode
 * splits such text into fields in their order, and FormBody_Find looks one up by key. A blank is
 * written as %20, but a plus is read as a blank too, so a real plus has to travel as %2B.
 */
#include "protocol/FormBody.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct EncodeCase
{
	std::string sValue;
	const char* szEncoded;
};

class PercentEncoding : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(PercentEncoding, KeepsOnlyTheUnreservedBytes)
{
	std::string s;
	FormBody_PercentEncode(&s, GetParam().sValue);
	EXPECT_EQ(s, GetParam().szEncoded);
}

// Bytes are escaped one for one with upper-case digits: EB becomes %EB and is not turned into
// UTF-8 first.
INSTANTIATE_TEST_SUITE_P(Values, PercentEncoding, ::testing::Values(
	EncodeCase{"Zo\xEB & Co=1%", "Zo%EB%20%26%20Co%3D1%25"},
	EncodeCase{"a-b_c.d~e", "a-b_c.d~e"},
	EncodeCase{"\x80", "%80"},
	EncodeCase{"", ""},
	EncodeCase{std::string("a\0b", 3), "a%00b"},
	EncodeCase{"+/?#\xFF", "%2B%2F%3F%23%FF"}));

TEST(FormBody, WritesFieldsInOrderWithDecimalNumbers)
{
	FormBody body;
	// 5000000000 does not fit in 32 bits, so it shows that numbers keep their full width.
	body.Add("userId", int64_t{-1}).Add("userSuh", "a&b=c").Add("big", int64_t{5000000000}).Add("empty", "");
	EXPECT_EQ(body.Text(), "userId=-1&userSuh=a%26b%3Dc&big=5000000000&empty=");
	EXPECT_EQ(body.Size(), body.Text().size());
	EXPECT_EQ(FormBody().Text(), "");
}

TEST(FormBody, DecodeReadsPlusAsSpaceAndEscapesAsBytes)
{
	std::vector<FormField> fields;
	// The empty parts at the start and between && give no field, which leaves four. A part without
	// = gets an empty value, and x=a=b splits at the first = only.
	ASSERT_TRUE(FormBody_Decode("&gameId=0&name=Zo%eb+%26+Co%3D1%25&flag&&x=a=b", &fields));
	ASSERT_EQ(fields.size(), 4u);
	EXPECT_EQ(fields[0].sKey, "gameId");
	EXPECT_EQ(fields[0].sValue, "0");
	EXPECT_EQ(fields[1].sValue, "Zo\xEB & Co=1%");
	EXPECT_EQ(fields[2].sKey, "flag");
	EXPECT_EQ(fields[2].sValue, "");
	EXPECT_EQ(fields[3].sKey, "x");
	EXPECT_EQ(fields[3].sValue, "a=b");
	ASSERT_NE(FormBody_Find(fields, "name"), nullptr);
	// Find returns a pointer into the vector itself, so it is valid only while the vector is left
	// unchanged.
	EXPECT_EQ(FormBody_Find(fields, "name"), &fields[1]);
	EXPECT_EQ(FormBody_Find(fields, "Name"), nullptr);
}

TEST(FormBody, DecodeRefusesAPercentWithoutTwoHexDigits)
{
	for (const char* szBody : {"a=%", "a=%4", "a=%4G", "a=%G4", "a=1&b=%%41", "%zz=1", "a=b%"})
	{
		// The output is emptied on refusal, even for "a=1&b=%%41", where a good field comes before
		// the bad one.
		std::vector<FormField> fields = {{"left", "over"}};
		EXPECT_FALSE(FormBody_Decode(szBody, &fields)) << szBody;
		EXPECT_TRUE(fields.empty()) << szBody;
	}
}

TEST(FormBody, EveryByteSurvivesEncodingAndDecoding)
{
	std::string sValue;
	for (int i = 0; i < 256; i++)
	{
		sValue += static_cast<char>(i);
	}
	FormBody body;
	body.Add("v", sValue).Add("w", "+");
	std::vector<FormField> fields;
	ASSERT_TRUE(FormBody_Decode(body.Text(), &fields));
	ASSERT_EQ(fields.size(), 2u);
	EXPECT_EQ(fields[0].sValue, sValue);
	EXPECT_EQ(fields[1].sValue, "+");
}
}   // namespace
