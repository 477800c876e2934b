#include "server/ServerLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace
{
struct AccessCase
{
	const char* szMethod;
	std::string sTarget;
	int nStatus;
	double fMilliseconds;
	std::string sLine;
};

class ServerLogAccess : public ::testing::TestWithParam<AccessCase> {};

// One line a request: what was asked and how it went, never the query (a storage download's
// signature rides in it) and never a byte that would start a line of its own or a terminal escape.
TEST_P(ServerLogAccess, NamesTheRequestAndNothingSecret)
{
	const AccessCase& c = GetParam();
	EXPECT_EQ(ServerLog_AccessLine(c.szMethod, c.sTarget, c.nStatus, c.fMilliseconds), c.sLine);
}

INSTANTIATE_TEST_SUITE_P(Requests, ServerLogAccess, ::testing::Values(
	AccessCase{"POST", "/login.php", 403, 2.04, "zembra-server: POST /login.php 403 2.0 ms"},
	AccessCase{"POST", "/postHighScore.php", 200, 12.5, "zembra-server: POST /postHighScore.php 200 12.5 ms"},
	AccessCase{"GET", "/storage/zembra-dlc/park.zip?Signature=c2VjcmV0&Expires=9", 200, 0.31,
		"zembra-server: GET /storage/zembra-dlc/park.zip 200 0.3 ms"},
	AccessCase{"GET", "/x\r\nzembra-server: forged\x1b[2J", 404, 1.0, "zembra-server: GET /x??zembra-server:?forged?[2J 404 1.0 ms"},
	AccessCase{"GE\nT", "/", 405, 0.0, "zembra-server: GE?T / 405 0.0 ms"},
	AccessCase{"POST", "/" + std::string(400, 'a'), 413, 0.5, "zembra-server: POST /" + std::string(159, 'a') + "... 413 0.5 ms"}));

TEST(ServerLog, StampsEveryLineWithItsUtcTime)
{
	EXPECT_EQ(ServerLog_Stamp(0), "1970-01-01T00:00:00.000Z");
	EXPECT_EQ(ServerLog_Stamp(1797506400123), "2026-12-17T11:20:00.123Z");
	int aPipe[2];
	ASSERT_EQ(pipe(aPipe), 0);
	FILE* pStream = ServerLog_StampedStream(aPipe[1]);
	ASSERT_NE(pStream, nullptr);
	// A line written in pieces is stamped once, at its start.
	std::fputs("zembra-server: one", pStream);
	std::fprintf(pStream, " and %d\nzembra-server: two\n", 1);
	std::fclose(pStream);
	close(aPipe[1]);
	std::string sRead;
	char aBuffer[256];
	ssize_t nRead = 0;
	while ((nRead = read(aPipe[0], aBuffer, sizeof aBuffer)) > 0)
		sRead.append(aBuffer, static_cast<size_t>(nRead));
	close(aPipe[0]);
	const std::regex stamped("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z zembra-server: one and 1\n"
		"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z zembra-server: two\n");
	EXPECT_TRUE(std::regex_match(sRead, stamped)) << sRead;
}
}
