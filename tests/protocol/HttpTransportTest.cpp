#include "protocol/HttpTransport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
TEST(HttpTransport, EveryFailureHasItsOwnDiagnosticName)
{
	std::set<std::string> names;
	const HttpFailure aFailures[] = {HttpFailure::Unstartable, HttpFailure::Connect, HttpFailure::Security,
		HttpFailure::TimedOut, HttpFailure::TooLarge, HttpFailure::Transfer, HttpFailure::OutOfMemory};
	for (HttpFailure eFailure : aFailures)
	{
		const std::string sName = HttpFailure_Name(eFailure);
		EXPECT_NE(sName, "unknown");
		names.insert(sName);
	}
	EXPECT_EQ(names.size(), std::size(aFailures));
}

TEST(HttpTransport, ARequestDefaultsToAGameServerPost)
{
	const HttpRequest request;
	EXPECT_EQ(request.sMethod, "POST");
	EXPECT_EQ(request.eKind, HttpKind::GameServer);
	EXPECT_EQ(HttpResponse().nExpectedLength, -1);
}
}   // namespace
