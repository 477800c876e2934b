#include "protocol/ReplayBlob.h"

#include "support/ReplayBlobBytes.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
const uint8_t* Bytes(const std::string& s)
{
	return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(ReplayBlob, StoredLengthCountsTheWholeStateChanges)
{
	const std::string sBlob = ReplayBlobBytes(2, 10, 3);
	ASSERT_EQ(sBlob.size(), 144u + 40 + 12 + 10 + 18);
	EXPECT_EQ(ReplayBlob_GetStoredLength(Bytes(sBlob)), sBlob.size());
	ReplayBlobLayout layout;
	ASSERT_TRUE(ReplayBlob_ReadLayout(Bytes(sBlob), sBlob.size(), layout));
	EXPECT_EQ(layout.nLength, sBlob.size() - 9);
	EXPECT_EQ(layout.nChangesHeld, 3);
}

struct WholeCase
{
	const char* szName;
	std::string sBlob;
	size_t nLength;   // bytes offered; 0 means the whole string
	bool bWhole;
};

class ReplayBlobWhole : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ReplayBlobWhole, OnlyExactBlocksOfKnownVersions)
{
	const WholeCase& c = GetParam();
	EXPECT_EQ(ReplayBlob_IsWhole(Bytes(c.sBlob), c.nLength ? c.nLength : c.sBlob.size()), c.bWhole) << c.szName;
}

std::string WithVersion(uint8_t nVersion)
{
	std::string s = ReplayBlobBytes(3);
	s[0] = char(nVersion);
	return s;
}

std::string WithExtraByte()
{
	return ReplayBlobBytes(3) + "x";
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReplayBlobWhole, ::testing::Values(
	WholeCase{"small", ReplayBlobBytes(1), 0, true},
	WholeCase{"largest run", ReplayBlobBytes(7200, 2048, 64), 0, true},
	WholeCase{"one byte short", ReplayBlobBytes(3), ReplayBlobBytes(3).size() - 1, false},
	WholeCase{"one byte more", WithExtraByte(), 0, false},
	WholeCase{"version 5", WithVersion(5), 0, false},
	WholeCase{"version 3 counts headings", WithVersion(3), 0, true},
	WholeCase{"header only", std::string(144, '\0'), 0, false},
	WholeCase{"shorter than a header", ReplayBlobBytes(1), 100, false}), CaseName());

// One float of the header replaced.
std::string WithFloat(size_t nOffset, float f)
{
	std::string s = ReplayBlobBytes(2);
	std::memcpy(s.data() + nOffset, &f, sizeof(f));
	return s;
}

struct StartCase
{
	const char* szName;
	size_t nOffset;
	float fValue;
	bool bWhole;
};

class ReplayBlobStart : public ::testing::TestWithParam<StartCase> {};

// A block places the board and camera at its start: every reader refuses one that is not finite or
// lies out of every park, and the server with them.
TEST_P(ReplayBlobStart, IsFiniteAndInsideTheParks)
{
	const StartCase& c = GetParam();
	const std::string sBlob = WithFloat(c.nOffset, c.fValue);
	ReplayBlobLayout layout;
	EXPECT_EQ(ReplayBlob_ReadLayout(Bytes(sBlob), sBlob.size(), layout), c.bWhole);
	EXPECT_EQ(ReplayBlob_IsWhole(Bytes(sBlob), sBlob.size()), c.bWhole);
	EXPECT_EQ(ReplayBlob_GetStoredLength(Bytes(sBlob)) != 0, c.bWhole);
}

INSTANTIATE_TEST_SUITE_P(Values, ReplayBlobStart, ::testing::Values(
	StartCase{"position in a park", 64, -249.0f, true},
	StartCase{"position NaN", 68, NAN, false},
	StartCase{"position infinite", 72, INFINITY, false},
	StartCase{"position far out", 64, -1.0e6f, false},
	StartCase{"angle of a turn", 80, 3.14f, true},
	StartCase{"angle NaN", 84, NAN, false},
	StartCase{"angle huge", 88, 1.0e20f, false},
	StartCase{"camera NaN", 96, NAN, false},
	StartCase{"camera infinite", 104, -INFINITY, false},
	StartCase{"the gaps between stay free", 76, NAN, true}), CaseName());

struct ChallengeCase
{
	const char* szName;
	float fDuration;
	float fClock;
	int32_t nRespawnLimit;
	int32_t nScore;
	bool bInRange;
};

class ReplayBlobChallenge : public ::testing::TestWithParam<ChallengeCase> {};

TEST_P(ReplayBlobChallenge, ValuesARunCanHave)
{
	const ChallengeCase& c = GetParam();
	std::string s = ReplayBlobBytes(1);
	std::memcpy(s.data() + 36, &c.fDuration, 4);
	std::memcpy(s.data() + 40, &c.fClock, 4);
	std::memcpy(s.data() + 44, &c.nRespawnLimit, 4);
	std::memcpy(s.data() + 48, &c.nScore, 4);
	EXPECT_EQ(ReplayBlob_ChallengeInRange(Bytes(s)), c.bInRange);
}

INSTANTIATE_TEST_SUITE_P(Values, ReplayBlobChallenge, ::testing::Values(
	ChallengeCase{"ten seconds", 10.0f, 10.008f, 10, 2500, true},
	ChallengeCase{"ended by a bail", 10.0f, 11.0f, 10, 0, true},
	ChallengeCase{"all zero", 0.0f, 0.0f, 0, 0, true},
	ChallengeCase{"longest", 120.0f, 122.0f, 1000, 2147483647, true},
	ChallengeCase{"duration NaN", NAN, 1.0f, 10, 0, false},
	ChallengeCase{"duration infinite", INFINITY, 1.0f, 10, 0, false},
	ChallengeCase{"duration negative", -1.0f, 0.0f, 10, 0, false},
	ChallengeCase{"duration huge", 3.0e38f, 1.0f, 10, 0, false},
	ChallengeCase{"clock NaN", 10.0f, NAN, 10, 0, false},
	ChallengeCase{"clock negative", 10.0f, -0.5f, 10, 0, false},
	ChallengeCase{"clock far past", 10.0f, 12.5f, 10, 0, false},
	ChallengeCase{"respawn limit negative", 10.0f, 10.0f, -1, 0, false},
	ChallengeCase{"respawn limit huge", 10.0f, 10.0f, 1001, 0, false},
	ChallengeCase{"score negative", 10.0f, 10.0f, 10, -1, false}), CaseName());

TEST(ReplayBlob, NoHeaderIsNoChallenge)
{
	EXPECT_FALSE(ReplayBlob_ChallengeInRange(nullptr));
}
}
