/*
 * Tests HMAC-SHA-1 against the digests of RFC 2202 and at the edge of the 64-byte block. The
 * 20-byte digest goes into the caller's buffer and is compared as hex text, so a mismatch prints
 * readably.
 */
#include "protocol/HmacSha1.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct HmacCase
{
	const char* szLabel;
	std::string sKey;
	std::string sMessage;
	const char* szDigest;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// HmacCase. Failures then show the label instead of raw key bytes.
void PrintTo(const HmacCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class HmacSha1Vectors : public ::testing::TestWithParam<HmacCase>
{
};

TEST_P(HmacSha1Vectors, MatchRfc2202)
{
	const HmacCase& c = GetParam();
	uint8_t aDigest[20];
	HmacSha1_Compute(reinterpret_cast<const uint8_t*>(c.sKey.data()), c.sKey.size(),
		reinterpret_cast<const uint8_t*>(c.sMessage.data()), c.sMessage.size(), aDigest);
	EXPECT_EQ(HexText(aDigest, 20), c.szDigest);
}

INSTANTIATE_TEST_SUITE_P(Rfc2202, HmacSha1Vectors, ::testing::Values(
	HmacCase{"case 1", std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
	HmacCase{"case 2", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
	HmacCase{"case 3", std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
	HmacCase{"case 6, 80-byte key hashed first", std::string(80, '\xaa'),
		"Test Using Larger Than Block-Size Key - Hash Key First", "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
	HmacCase{"case 7, 80-byte key and 73-byte message", std::string(80, '\xaa'),
		"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
		"e8e99d0f45237d786d6bbaa7965c7808bbff1a91"}));

TEST(HmacSha1, AKeyOfExactlyOneBlockIsUsedAsItIs)
{
	// 64 bytes is the largest key taken as it stands; one more byte and it is hashed first, so the
	// two codes must differ even though the longer key only adds a zero byte.
	const std::string sKey64(64, 'k');
	// Keys shorter than a block are filled up with zeros. If the 65th byte were merely cut off,
	// both calls would work with the same key and the codes would match, so a difference shows
	// that the longer key was treated another way.
	const std::string sKey65 = sKey64 + '\0';
	const std::string sMessage = "message";
	uint8_t a64[20];
	uint8_t a65[20];
	HmacSha1_Compute(reinterpret_cast<const uint8_t*>(sKey64.data()), 64,
		reinterpret_cast<const uint8_t*>(sMessage.data()), sMessage.size(), a64);
	HmacSha1_Compute(reinterpret_cast<const uint8_t*>(sKey65.data()), 65,
		reinterpret_cast<const uint8_t*>(sMessage.data()), sMessage.size(), a65);
	EXPECT_NE(HexText(a64, 20), HexText(a65, 20));
}
}   // namespace
