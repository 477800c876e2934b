#include "protocol/ReplayBlob.h"

#include "support/ReplayBlobBytes.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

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
}
