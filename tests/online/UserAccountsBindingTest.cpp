// Which server a stored login belongs to: the origin a base address names, and the binding item
// that ties a group of keychain items to one server.
#include "media/Keychain.h"
#include "online/UserAccountsBinding.h"
#include "online/VlServer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct OriginCase
{
	const char* szBase;
	const char* szOrigin;
};

class UserAccountsBindingOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(UserAccountsBindingOrigin, NamesTheServerTheClientReaches)
{
	EXPECT_EQ(UserAccountsBinding_Origin(GetParam().szBase), GetParam().szOrigin) << GetParam().szBase;
}

INSTANTIATE_TEST_SUITE_P(Bases, UserAccountsBindingOrigin,
	::testing::Values(OriginCase{"https://game.example", "https://game.example:443"},
		OriginCase{"HTTPS://Game.Example:443/api/v2", "https://game.example:443"},
		OriginCase{"https://game.example:0443?q#f", "https://game.example:443"},
		OriginCase{"https://game.example:8443", "https://game.example:8443"},
		OriginCase{"https://someone:pw@game.example/", "https://game.example:443"},
		OriginCase{"https://[::1]:8443/x", "https://[::1]:8443"},
		OriginCase{"https://[::1]", "https://[::1]:443"},
		OriginCase{"local://game", "local://game"},
		OriginCase{"", ""},
		OriginCase{"game.example", ""},
		OriginCase{"https://", ""},
		OriginCase{"https://:443", ""},
		OriginCase{"https://game.example:44x3", ""},
		OriginCase{"https://game.example:123456", ""},
		OriginCase{"https://[::1:8443", ""},
		OriginCase{"ht tp://game.example", ""}));

class UserAccountsBindingSuffix : public ::testing::Test
{
protected:
	void TearDown() override { VlServer_SetBaseAddress(""); }

	static std::string Binding()
	{
		char szValue[64] = {};
		return Keychain_GetKey("group", "BIND", szValue, sizeof(szValue)) == 1 ? szValue : "<missing>";
	}

	TempFolders temp;
};

// The first server to read an unbound group adopts it; any other (another port included) gets its
// own group; without a server nothing is adopted.
TEST_F(UserAccountsBindingSuffix, TheFirstServerAdoptsAnUnboundGroupAndOthersGetTheirOwn)
{
	VlServer_SetBaseAddress("");
	EXPECT_EQ(UserAccountsBinding_Suffix("group", "BIND"), "");
	EXPECT_EQ(Binding(), "<missing>");

	VlServer_SetBaseAddress("https://a.example");
	EXPECT_EQ(UserAccountsBinding_Suffix("group", "BIND"), "");
	EXPECT_EQ(Binding(), "https://a.example:443");
	VlServer_SetBaseAddress("https://A.example:443/");
	EXPECT_EQ(UserAccountsBinding_Suffix("group", "BIND"), "");

	VlServer_SetBaseAddress("https://a.example:8443");
	EXPECT_EQ(UserAccountsBinding_Suffix("group", "BIND"), "|https://a.example:8443");
	EXPECT_EQ(Binding(), "https://a.example:443") << "the first server keeps its group";

	UserAccountsBinding_Bind("group", "BIND");
	EXPECT_EQ(UserAccountsBinding_Suffix("group", "BIND"), "");
}

}   // namespace
