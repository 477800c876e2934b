/*
 * Tests SHA-1 against known digests, with each message hashed in one update and again in pieces of
 * several sizes. The digests are compared as lowercase hex. An HMAC built from the same init,
 * update and final calls is checked against published results, which also exercises reuse of a
 * context. The last test looks into the context after the final call to see that its counters and
 * buffer are zero.
 */
#include "media/Sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// High half of each byte first, so 0x0b becomes "0b" and a 20-byte digest 40 characters.
std::string Hex(const unsigned char* p, size_t n)
{
	static const char k_aHex[] = "0123456789abcdef";
	std::string s;
	for (size_t i = 0; i < n; i++)
	{
		s += k_aHex[p[i] >> 4];
		s += k_aHex[p[i] & 15];
	}
	return s;
}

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
		// An empty message gets no update at all here, only init and final, and must still give
		// the digest of nothing.
		for (size_t i = 0; i < sMessage.size(); i += nStep)
		{
			// The last piece may be short: 56 bytes in steps of 55 go in as 55 and 1.
			const size_t n = std::min(nStep, sMessage.size() - i);
			SHA1_update(&context, p + i, static_cast<uint32_t>(n));
		}
	}
	unsigned char aDigest[20];
	SHA1_final(aDigest, &context);
	return Hex(aDigest, 20);
}

struct DigestCase
{
	const char* szLabel;
	std::string sMessage;
	const char* szDigest;
};

// The labels contain spaces, so they serve only for printing; the suite has no name generator and
// gtest numbers the cases.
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
	// The sizes lie around the 64-byte block, so pieces end before, on and after its edge.
	for (size_t nStep : {1, 3, 55, 63, 64, 65})
	{
		EXPECT_EQ(Digest(c.sMessage, nStep), c.szDigest) << "pieces of " << nStep;
	}
}

// Padding needs one byte and an 8-byte length. After 55 bytes that just fills the block (55 + 1 +
// 8 = 64); from 56 on it spills into a second one.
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
			// Ten times 64 bytes are 640, ten full blocks, so the padding takes a block of its
			// own.
			s += "0123456701234567012345670123456701234567012345670123456701234567";
		}
		return s;
	}(), "dea356a2cddd90c7a7ecedc5ebb563934f460452"}));

TEST(Sha1, MillionAs)
{
	// 1000 is 15 blocks and 40 bytes, so most updates start in the middle of a block.
	EXPECT_EQ(Digest(std::string(1000000, 'a'), 1000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// HMAC-SHA1 as the storage signing builds it on these operations.
std::string HmacSha1(std::string sKey, const std::string& sMessage)
{
	// A key longer than a block is replaced by its digest; a key of exactly 64 bytes is used as it
	// is.
	if (sKey.size() > 64)
	{
		SHA1Context context;
		SHA1_init(&context);
		SHA1_update(&context, reinterpret_cast<const unsigned char*>(sKey.data()), static_cast<uint32_t>(sKey.size()));
		unsigned char aKeyDigest[20];
		SHA1_final(aKeyDigest, &context);
		sKey.assign(reinterpret_cast<char*>(aKeyDigest), 20);
	}
	unsigned char aInner[64] = {};
	unsigned char aOuter[64] = {};
	for (size_t i = 0; i < 64; i++)
	{
		// Shorter keys are filled up to the block with zeros. The cast keeps bytes such as 0xaa
		// from being sign-extended.
		const unsigned char k = i < sKey.size() ? static_cast<unsigned char>(sKey[i]) : 0;
		aInner[i] = k ^ 0x36;
		aOuter[i] = k ^ 0x5C;
	}
	SHA1Context context;
	SHA1_init(&context);
	SHA1_update(&context, aInner, 64);
	SHA1_update(&context, reinterpret_cast<const unsigned char*>(sMessage.data()), static_cast<uint32_t>(sMessage.size()));
	unsigned char aInnerDigest[20];
	SHA1_final(aInnerDigest, &context);
	// The context was used up by the inner hash and must be initialised again before the outer
	// one.
	SHA1_init(&context);
	SHA1_update(&context, aOuter, 64);
	SHA1_update(&context, aInnerDigest, 20);
	unsigned char aDigest[20];
	SHA1_final(aDigest, &context);
	return Hex(aDigest, 20);
}

TEST(Sha1, HmacReproducesRfc2202)
{
	EXPECT_EQ(HmacSha1(std::string(20, '\x0b'), "Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00");
	EXPECT_EQ(HmacSha1("Jefe", "what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
	EXPECT_EQ(HmacSha1(std::string(20, '\xaa'), std::string(50, '\xdd')), "125d7342b9ac11cd91a39af48aa17b4f63f175d3");
	// The 80-byte key is the one that takes the hashing branch above.
	EXPECT_EQ(HmacSha1(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
		"aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Sha1, FinalClearsTheContext)
{
	SHA1Context context;
	SHA1_init(&context);
	// Six bytes do not fill a block, so the context has to hold them until the final call; none
	// may remain afterwards.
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
