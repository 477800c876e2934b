#pragma once
// The stand-in social network: identities log in with the server's local social secret and get an
// access token; "me" names the token's identity and "friends" lists every other identity of this
// server. Its replies are ordinary JSON, as a social network's would be.
#include "server/ServerExchange.h"
#include "server/ServerStore.h"

#include "protocol/FormBody.h"

#include <string>
#include <vector>

class SocialProvider
{
public:
	static constexpr int k_nMaxFriends = 100;

	bool Initialise(ServerStore* pStore, const std::string& sSecret);

	// sRoute is "login", "me" or "friends"; fields come from the body and the query together.
	void Handle(const std::string& sRoute, const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse);

	// The social identity behind an access token, for the game scripts that take one.
	bool FindByToken(const std::string& sToken, StoreSocialUser* pOut);

private:
	void Login(const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse);

	ServerStore* pStore = nullptr;
	std::string sSecret;
};
