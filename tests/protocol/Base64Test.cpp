/*
 * Tests Base64 in both directions with known pairs, then with text the decoder must refuse, then
 * with all 256 byte values.
 */
#include "protocol/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Base64Case
{
	std::string sBytes;
	const char* szText;
};

class Base64Vectors : public ::testing::TestWithParam<Base64Case>
{
};

TEST_P(Base64Vectors, EncodeAndDecodeAsRfc4648Shows)
{
	const Base64Case& c = GetParam();
	EXPECT_EQ(Base64_Encode(reinterpret_cast<const uint8_t*>(c.sBytes.data()), c.sBytes.size()), c.szText);
	std::vector<uint8_t> decoded;
	ASSERT_TRUE(Base64_Decode(c.szText, &decoded));
	EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.sBytes);
}

// The last pair yields both + and /, the two characters of the alphabet that are neither letters
// nor digits.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors, ::testing::Values(
	Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
	Base64Case{"foob", "Zm9vYg=="}, Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
	Base64Case{std::string("\xfb\xff\x00", 3), "+/8A"}));

TEST(Base64, DecodeRefusesWhatNoEncoderWrites)
{
	// Zh== would decode to the same f as Zg==, but its h sets a bit that belongs to no byte, so it
	// is refused; Zm9= fails likewise.
	for (const char* szText : {"Zg=", "Zg", "Zg=a", "Z===", "Zh==", "Zm9=", "Zg==Zg==", "Zm9v\n", "Zm-v", "Zm9v YmFy"})
	{
		// Filled beforehand, to show that a refusal empties the output.
		std::vector<uint8_t> decoded = {1, 2, 3};
		EXPECT_FALSE(Base64_Decode(szText, &decoded)) << szText;
		EXPECT_TRUE(decoded.empty()) << szText;
	}
}

TEST(Base64, EveryByteValueRoundTrips)
{
	std::vector<uint8_t> bytes;
	for (int i = 0; i < 256; i++)
	{
		bytes.push_back(static_cast<uint8_t>(i));
	}
	std::vector<uint8_t> decoded;
	ASSERT_TRUE(Base64_Decode(Base64_Encode(bytes.data(), bytes.size()), &decoded));
	EXPECT_EQ(decoded, bytes);
}
}   // namespace
