/*
 * Checks the file of play sessions, a flat row of 32-bit start and end times, and the test for two
 * times falling on one local day. SessionBytes builds the expected or damaged file, and ReadBack
 * reads it through both overloads of GetExistingSessionData and requires the same answer from
 * them. A file that breaks a rule reads as no sessions at all, with -1 as the first start.
 */
#include "game/progress/SessionFile.h"

#include "game/LocalZone.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The bytes of "st.bin" with these values, scrambled, with the trailer.
std::string SessionBytes(const std::vector<uint32_t>& values)
{
	SaveFileBytes bytes;
	for (uint32_t n : values)
		bytes.U32(n);
	return bytes.Scrambled(true);
}

class SessionFile : public ::testing::Test
{
protected:
	// The values read back; empty when the reader rejected the file.
	static std::vector<uint32_t> ReadBack(int64_t* pnFirst = nullptr)
	{
		uint32_t* pValues = nullptr;
		// -7 is an answer the reader has no reason to give, so a byte count it forgot to set shows
		// up in the checks below.
		int nBytes = -7;
		const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
		if (pnFirst)
			*pnFirst = nFirst;
		std::vector<uint32_t> values;
		if (pValues)
			values.assign(pValues, pValues + nBytes / 4);
		else
			EXPECT_EQ(nBytes, 0);
		delete[] pValues;

		// The form that hands back the values gives the same answer.
		int nOtherBytes = -7;
		long nOldest = -7;
		// This overload hands out signed ints, so a time past 2^31 arrives negative; assigning it
		// to uint32_t brings the same 32 bits back as the unsigned time.
		int* pOther = GetExistingSessionData(nOtherBytes, nOldest);
		std::vector<uint32_t> other;
		if (pOther)
			other.assign(pOther, pOther + nOtherBytes / 4);
		delete[] pOther;
		EXPECT_EQ(other, values);
		EXPECT_EQ(nOtherBytes, int(values.size() * 4));
		EXPECT_EQ(nOldest, values.empty() ? -1L : long(values.front()));
		return values;
	}

	bool Exists() const { return std::filesystem::exists(folders.sDocuments + "/st.bin"); }

	TempFolders folders;
};

}

TEST_F(SessionFile, WrittenSessionsReadBackWithTheFirstStart)
{
	// Past 19 January 2038 (2^31 s) a start is still later than the ones before it.
	const std::vector<uint32_t> values = {5, 10, 10, 400, 401, 2147483647u, 2147483648u, 4294967295u};
	ASSERT_TRUE(SessionFile_Write(values.data(), int(values.size())));
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/st.bin"), SessionBytes(values));
	int64_t nFirst = 0;
	EXPECT_EQ(ReadBack(&nFirst), values);
	EXPECT_EQ(nFirst, 5);
	SessionFile_Delete();
	EXPECT_FALSE(Exists());
}

struct DamagedCase
{
	const char* szName;
	std::string sBytes;
};

void PrintTo(const DamagedCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SessionFileDamage : public SessionFile, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(SessionFileDamage, ReadsAsNoSessions)
{
	ASSERT_TRUE(folders.WriteDocument("st.bin", GetParam().sBytes));
	int64_t nFirst = 0;
	EXPECT_TRUE(ReadBack(&nFirst).empty());
	EXPECT_EQ(nFirst, -1);
}

std::string BadChecksum()
{
	std::string s = SessionBytes({1, 2});
	s.back() = char(s.back() ^ 0x01);
	return s;
}

std::string OneByteTooMany()
{
	SaveFileBytes bytes;
	// Two whole values and one byte more, nine bytes before the trailer. The trailer is made over
	// them as they are, so the length is the only thing wrong.
	bytes.S32(1).S32(2).U8(3);
	return bytes.Scrambled(true);
}

// The order must be checked on unsigned values. Read as signed, 2147483648 and 2147483649 would be
// large negative numbers in front of 5 and 6, and that file would look well ordered. In {1, 50,
// 49, 60} both sessions are sound alone, but 49 comes before the earlier end 50.
INSTANTIATE_TEST_SUITE_P(Files, SessionFileDamage, ::testing::Values(
	DamagedCase{"only the trailer", SessionBytes({})},
	DamagedCase{"8N + 3 bytes", OneByteTooMany()},
	DamagedCase{"half a session", SessionBytes({1})},
	DamagedCase{"an end before its start", SessionBytes({100, 99})},
	DamagedCase{"a later session starting before an earlier end", SessionBytes({1, 50, 49, 60})},
	DamagedCase{"a value past 2^31 before a smaller one", SessionBytes({2147483648u, 2147483649u, 5, 6})},
	DamagedCase{"a bad checksum", BadChecksum()},
	DamagedCase{"empty", std::string()}));

// A file of sessions after 2038 reads whole, and its first start is never taken for "none".
TEST_F(SessionFile, SessionsPast2038ReadBackWithTheirStart)
{
	const std::vector<uint32_t> values = {4294967295u, 4294967295u};
	ASSERT_TRUE(folders.WriteDocument("st.bin", SessionBytes(values)));
	int64_t nFirst = 0;
	EXPECT_EQ(ReadBack(&nFirst), values);
	// In 32 bits 4294967295 has the same bits as -1, the answer for no sessions, which is why the
	// first start is returned in 64 bits.
	EXPECT_EQ(nFirst, 4294967295LL);
}

TEST_F(SessionFile, AMissingFileReadsAsNoSessions)
{
	int64_t nFirst = 0;
	EXPECT_TRUE(ReadBack(&nFirst).empty());
	EXPECT_EQ(nFirst, -1);
}

// Local days in a zone other than UTC.
class SessionDays : public ::testing::Test
{
protected:
	LocalZone zone;
};

TEST_F(SessionDays, MidnightOfTheLocalZoneSeparatesDays)
{
	const time_t nMidnight = LocalZone::k_nMidnight;
	EXPECT_FALSE(SessionFile_SameLocalDay(nMidnight - 60, nMidnight + 60)) << "23:59 and 00:01";
	EXPECT_TRUE(SessionFile_SameLocalDay(nMidnight + 60, nMidnight + 86340)) << "00:01 and 23:59";
	EXPECT_FALSE(SessionFile_SameLocalDay(nMidnight + 60, nMidnight + 86400 + 60)) << "a day apart";
	// 2024 is a leap year, so 365 days before 1 March 2024 is 2 March 2023. Both are the 61st day
	// of their year, and a comparison that left out the year would take them for one day.
	EXPECT_FALSE(SessionFile_SameLocalDay(nMidnight + 60, nMidnight + 60 - 365 * 86400)) << "a year apart";
}
