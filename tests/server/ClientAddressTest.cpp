/*
 * Checks two address functions against tables of cases. ClientAddress_Key turns an address into
 * the text a client is counted under, and ClientAddress_Of picks the client's address from a
 * request's peer and headers. Each table row runs as a test of its own, so a failing row doesn't
 * hide the others.
 */
#include "server/ClientAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct KeyCase
{
	const char* szAddress;
	const char* szKey;
};

class ClientAddressKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ClientAddressKey, CountsEachClientOnce)
{
	EXPECT_EQ(ClientAddress_Key(GetParam().szAddress), GetParam().szKey) << GetParam().szAddress;
}

// IPv6 rows keep the first four groups: 2001:db8:1:2::5 and 2001:db8:1:2:ffff:ffff:ffff:ffff share
// one key, while 2001:db8:1:3::5 gets another. An IPv4 address mapped into IPv6 must give the same
// key as its plain form.
INSTANTIATE_TEST_SUITE_P(Addresses, ClientAddressKey, ::testing::Values(
	KeyCase{"", "this machine"},
	KeyCase{"127.0.0.1", "this machine"},
	KeyCase{"::1", "this machine"},
	KeyCase{"::ffff:127.0.0.1", "this machine"},
	KeyCase{"127.0.0.2", "other loopback addresses"},
	KeyCase{"127.200.3.4", "other loopback addresses"},
	KeyCase{"192.0.2.7", "192.0.2.7"},
	KeyCase{"::ffff:192.0.2.7", "192.0.2.7"},
	KeyCase{"2001:db8:1:2::5", "2001:0db8:0001:0002::/64"},
	KeyCase{"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:0db8:0001:0002::/64"},
	KeyCase{"2001:db8:1:3::5", "2001:0db8:0001:0003::/64"},
	KeyCase{"local", "local"}));

struct ForwardCase
{
	const char* szPeer;
	std::vector<std::pair<std::string, std::string>> headers;
	const char* szClient;
};

class ClientAddressOf : public ::testing::TestWithParam<ForwardCase> {};

TEST_P(ClientAddressOf, TrustsOnlyTheNamedProxysOwnEntry)
{
	ServerRequest request;
	request.sPeer = GetParam().szPeer;
	request.headers = GetParam().headers;
	EXPECT_EQ(ClientAddress_Of(request, {"127.0.0.1", "::1"}), GetParam().szClient);
}

INSTANTIATE_TEST_SUITE_P(Requests, ClientAddressOf, ::testing::Values(
	ForwardCase{"127.0.0.1", {{"X-Forwarded-For", "198.51.100.7"}}, "198.51.100.7"},
	ForwardCase{"127.0.0.1", {{"x-forwarded-for", " 203.0.113.9 ,198.51.100.7 "}}, "198.51.100.7"},
	ForwardCase{"127.0.0.1", {{"X-Forwarded-For", "203.0.113.9"}, {"X-Forwarded-For", "198.51.100.7"}}, "198.51.100.7"},
	ForwardCase{"127.0.0.1", {{"X-Forwarded-For", "2001:db8::5"}}, "2001:db8::5"},
	ForwardCase{"127.0.0.1", {{"X-Forwarded-For", "198.51.100.7, unknown"}}, "127.0.0.1"},
	ForwardCase{"127.0.0.1", {{"X-Forwarded-For", "198.51.100.7\r\nX-Evil: 1"}}, "127.0.0.1"},
	ForwardCase{"127.0.0.1", {}, "127.0.0.1"},
	ForwardCase{"127.0.0.2", {{"X-Forwarded-For", "198.51.100.7"}}, "127.0.0.2"},
	ForwardCase{"", {{"X-Forwarded-For", "198.51.100.7"}}, ""}));
}
