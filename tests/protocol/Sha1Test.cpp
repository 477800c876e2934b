#include "protocol/Sha1.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Digest of the message fed in pieces of nStep bytes (0: in one update).
std::string Digest(const std::string& sMessage, size_t nStep = 0)
{
	SHA1Context context;
	SHA1_init(&context);
	const unsigned char* p = reinterpret_cast<const unsigned char*>(sMessage.data());
	if (nStep == 0)
	{
		SHA1_update(&context, p, static_cast<uint32_t>(sMessage.size()));
	}
	else
	{
		for (size_t i = 0; i < sMessage.size(); i += nStep)
		{
			const size_t n = std::min(nStep, sMessage.size() - i);
			SHA1_update(&context, p + i, static_cast<uint32_t>(n));
		}
	}
	unsigned char aDigest[20];
	SHA1_final(aDigest, &context);
	return HexText(aDigest, 20);
}

struct DigestCase
{
	const char* szLabel;
	std::string sMessage;
	const char* szDigest;
};

void PrintTo(const DigestCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class Sha1Vectors : public ::testing::TestWithParam<DigestCase>
{
};

TEST_P(Sha1Vectors, MatchThePublishedDigestsWhateverTheSplit)
{
	const DigestCase& c = GetParam();
	EXPECT_EQ(Digest(c.sMessage), c.szDigest);
	for (size_t nStep : {1, 3, 55, 63, 64, 65})
	{
		EXPECT_EQ(Digest(c.sMessage, nStep), c.szDigest) << "pieces of " << nStep;
	}
}

INSTANTIATE_TEST_SUITE_P(Published, Sha1Vectors, ::testing::Values(
	DigestCase{"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
	DigestCase{"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
	DigestCase{"56 bytes, two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
		"84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
	DigestCase{"55 a", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
	DigestCase{"56 a", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
	DigestCase{"63 a", std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
	DigestCase{"64 a", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
	DigestCase{"RFC 3174 test 4", [] {
		std::string s;
		for (int i = 0; i < 10; i++)
		{
			s += "0123456701234567012345670123456701234567012345670123456701234567";
		}
		return s;
	}(), "dea356a2cddd90c7a7ecedc5ebb563934f460452"}));

TEST(Sha1, MillionAs)
{
	EXPECT_EQ(Digest(std::string(1000000, 'a'), 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, FinalClearsTheContext)
{
	SHA1Context context;
	SHA1_init(&context);
	SHA1_update(&context, reinterpret_cast<const unsigned char*>("secret"), 6);
	unsigned char aDigest[20];
	SHA1_final(aDigest, &context);
	EXPECT_EQ(context.count[0], 0u);
	EXPECT_EQ(context.count[1], 0u);
	for (unsigned char nByte : context.buffer)
	{
		EXPECT_EQ(nByte, 0);
	}
}
}   // namespace
