#include "server/ServerCoreFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{
using namespace ServerTest;

class SocialScripts : public ServerCoreFixture
{
protected:
	nlohmann::json Social(const std::string& sRoute, const std::string& sBody, int nExpectedStatus = 200)
	{
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/social/" + sRoute;
		request.sBody = sBody;
		ServerResponse response;
		core.Handle(request, &response);
		EXPECT_EQ(response.nStatus, nExpectedStatus) << sRoute << " " << response.sBody;
		EXPECT_EQ(response.sContentType, "application/json");
		return nlohmann::json::parse(response.sBody, nullptr, false);
	}
};

class SocialTest : public SocialScripts, public ::testing::WithParamInterface<StoreEngine>
{
protected:
	StoreEngine Engine() const override { return GetParam(); }
};
INSTANTIATE_OVER_STORE_ENGINES(SocialTest);


TEST_P(SocialTest, TheLocalSecretRegistersAnIdentityOnceAndItsOwnSecretLogsItIn)
{
	Social("login", "identity=dana&secret=" + std::string(32, 'd'), 403);
	Social("login", "identity=dana", 403);
	const nlohmann::json first = Social("login", "identity=dana&name=Dana%20%E2%82%AC&secret=" + k_sSocialSecret);
	ASSERT_TRUE(first.is_object());
	const std::string sToken = first.value("access_token", "");
	EXPECT_EQ(sToken.size(), 32u);
	EXPECT_EQ(first.value("name", ""), "Dana \xE2\x82\xAC");
	EXPECT_EQ(first.value("id", ""), std::to_string(ServerStore::k_nFirstSocialId + 3));
	const std::string sOwnSecret = first.value("secret", "");
	EXPECT_EQ(sOwnSecret.size(), 32u) << "the identity's own secret, given once";
	const nlohmann::json again = Social("login", "identity=dana&secret=" + sOwnSecret);
	EXPECT_EQ(again.value("id", ""), first.value("id", ""));
	EXPECT_FALSE(again.contains("secret"));
	EXPECT_NE(again.value("access_token", ""), sToken);

	// Both tokens stay good.
	EXPECT_EQ(Social("me", "access_token=" + sToken).value("name", ""), "Dana \xE2\x82\xAC");
	EXPECT_EQ(Social("me", "access_token=" + again.value("access_token", "")).value("id", ""), first.value("id", ""));
	Social("me", "access_token=" + std::string(32, '0'), 403);
	Social("login", "identity=bad%20identity&secret=" + k_sSocialSecret, 400);
}

// Whoever holds the shared secret (every client.conf has it) cannot log in as somebody known.
TEST_P(SocialTest, TheSharedSecretNeverLogsInAsAKnownIdentity)
{
	const nlohmann::json dana = Social("login", "identity=dana&secret=" + k_sSocialSecret);
	const nlohmann::json finn = Social("login", "identity=finn&secret=" + k_sSocialSecret);
	const std::string sDana = dana.value("secret", "");
	const std::string sFinn = finn.value("secret", "");
	ASSERT_EQ(sDana.size(), 32u);
	ASSERT_EQ(sFinn.size(), 32u);
	EXPECT_NE(sDana, sFinn);
	Social("login", "identity=dana&secret=" + k_sSocialSecret, 403);
	Social("login", "identity=dana&secret=" + sFinn, 403);
	Social("login", "identity=dana&secret=" + sDana.substr(0, 31), 403);
	EXPECT_EQ(Social("login", "identity=dana&secret=" + sDana).value("id", ""), dana.value("id", ""));
	EXPECT_EQ(Social("login", "identity=finn&secret=" + sFinn).value("id", ""), finn.value("id", ""));
}

// An identity is one player's whatever the case of its letters: the shared secret cannot register
// another spelling of a known one, and the identity's own secret logs it in by any spelling.
TEST_P(SocialTest, AnIdentityDifferingOnlyInCaseIsTheKnownOne)
{
	const nlohmann::json dana = Social("login", "identity=Dana.K&name=Dana&secret=" + k_sSocialSecret);
	const std::string sOwn = dana.value("secret", "");
	ASSERT_EQ(sOwn.size(), 32u);
	for (const char* szVariant : {"dana.k", "DANA.K", "dAnA.k"})
	{
		Social("login", std::string("identity=") + szVariant + "&name=Other&secret=" + k_sSocialSecret, 403);
		const nlohmann::json again = Social("login", std::string("identity=") + szVariant + "&secret=" + sOwn);
		EXPECT_EQ(again.value("id", ""), dana.value("id", "")) << szVariant;
		EXPECT_EQ(again.value("name", ""), "Dana");
	}
	StoreSocialUser user;
	ASSERT_EQ(core.StoreForTests().FindSocialUserByIdentity("dana.k", &user), ServerStore::SocialMatch::Found);
	EXPECT_EQ(user.sIdentity, "Dana.K");
}

// Identities registered before they had secrets of their own (the fixture's) take one at their
// owner's next login, through the game account the identity is linked to, whose credential only
// the owner's game holds; the shared secret, which every client.conf carries, never logs in as
// them (it would take over the account linked to them), before or after.
TEST_P(SocialTest, AnIdentityWithoutASecretTakesOneOnlyThroughItsOwnersAccount)
{
	StoreSocialUser bob, cleo;
	ASSERT_TRUE(core.StoreForTests().GetSocialUser(nSocialB, &bob));
	ASSERT_TRUE(core.StoreForTests().GetSocialUser(nSocialC, &cleo));
	const std::string sBob = "identity=" + bob.sIdentity;
	const std::string sOwnersAccount = "&userId=" + std::to_string(nUserB) + "&userSuh=" + k_sCredentialB;
	Social("login", sBob + "&secret=" + k_sSocialSecret, 403);
	Social("login", sBob + "&secret=" + k_sSocialSecret + "&userId=" + std::to_string(nUserA) + "&userSuh=" + k_sCredentialA,
		403);
	Social("login", sBob + "&userId=" + std::to_string(nUserB) + "&userSuh=" + k_sCredentialA, 403);
	// One linked to no account has no owner who could prove it: nobody takes it.
	Social("login", "identity=" + cleo.sIdentity + "&secret=" + k_sSocialSecret, 403);
	Social("login", "identity=" + cleo.sIdentity + "&secret=" + k_sSocialSecret + sOwnersAccount, 403);

	const nlohmann::json first = Social("login", sBob + "&secret=" + k_sSocialSecret + sOwnersAccount);
	EXPECT_EQ(first.value("id", ""), std::to_string(nSocialB));
	const std::string sOwn = first.value("secret", "");
	ASSERT_EQ(sOwn.size(), 32u);
	// From then on its own secret alone logs it in.
	Social("login", sBob + sOwnersAccount, 403);
	Social("login", sBob + "&secret=" + k_sSocialSecret, 403);
	EXPECT_EQ(Social("login", sBob + "&secret=" + sOwn).value("id", ""), std::to_string(nSocialB));
}

struct NameCase
{
	const char* szName;
	std::string sEncodedName;
	int nStatus;
};

class SocialNames : public SocialScripts, public ::testing::WithParamInterface<NameCase> {};

TEST_P(SocialNames, ANameWithControlBytesIsRefused)
{
	Social("login", "identity=newcomer&secret=" + k_sSocialSecret + "&name=" + GetParam().sEncodedName, GetParam().nStatus);
	StoreSocialUser user;
	EXPECT_EQ(core.StoreForTests().FindSocialUserByIdentity("newcomer", &user) == ServerStore::SocialMatch::Found,
		GetParam().nStatus == 200);
}

INSTANTIATE_TEST_SUITE_P(Names, SocialNames, ::testing::Values(
	NameCase{"Plain", "Nia%20N", 200},
	NameCase{"Utf8", "N%C3%ADa", 200},
	NameCase{"TerminalEscape", "%1B%5B2J", 400},
	NameCase{"Newline", "Nia%0AAdmin", 400},
	NameCase{"Delete", "Nia%7F", 400},
	NameCase{"Nul", "Nia%00", 400}),
	[](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.szName); });

TEST_P(SocialTest, FriendsAreEveryOtherIdentityByName)
{
	const nlohmann::json friends = Social("friends", "access_token=" + k_sTokenA);
	ASSERT_TRUE(friends.contains("data"));
	ASSERT_EQ(friends["data"].size(), 2u);
	EXPECT_EQ(friends["data"][0].value("name", ""), "Bob");
	EXPECT_EQ(friends["data"][0].value("id", ""), std::to_string(nSocialB));
	EXPECT_EQ(friends["data"][1].value("name", ""), "Cleo");
	Social("friends", "", 403);
	Social("unknown", "access_token=" + k_sTokenA, 404);
}

TEST_P(SocialTest, AddUserWithATokenTwiceGivesOneUserAndTwoWorkingCredentials)
{
	const nlohmann::json login = Social("login", "identity=eve&name=%C3%89ve%20%22Q%22%20%E2%98%83&secret=" + k_sSocialSecret);
	const std::string sBody = "facebookAT=" + login.value("access_token", "") + "&gameId=0";
	const ServerResponse first = Post("addUser", sBody);
	const ServerResponse second = Post("addUser", sBody);
	// The social name in the game's bytes: no quote, '?' for what Latin-1 cannot hold.
	ASSERT_EQ(first.sBody.substr(0, 23), "{\"userId\":3,\"userSuh\":\"");
	EXPECT_EQ(first.sBody.substr(55), "\",\"displayName\":\"\xC9ve ?Q? ?\",\"newUser\":1}");
	EXPECT_EQ(second.sBody.substr(55), "\",\"displayName\":\"\xC9ve ?Q? ?\",\"newUser\":0}");
	const std::string sFirst = first.sBody.substr(23, 32), sSecond = second.sBody.substr(23, 32);
	EXPECT_NE(sFirst, sSecond);
	for (const std::string& sCredential : {sFirst, sSecond})
		EXPECT_EQ(Post("login", "userId=3&userSuh=" + sCredential + "&gameId=0").nStatus, 200);
}
}
