#pragma once
// The stand-in social network: an identity is registered with the server's local social secret and
// then logs in with a secret of its own, given once at registration; a login gets an access token; "me" names the token's identity and "friends" lists every other identity of this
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
	// Without bRoomForNew (the store at its cap) a new identity is answered "busy" (503).
	void Handle(const std::string& sRoute, const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse,
		bool bRoomForNew = true);

	// The social identity behind an access token, for the game scripts that take one.
	bool FindByToken(const std::string& sToken, StoreSocialUser* pOut);

private:
	void Login(const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse, bool bRoomForNew);
	bool IsRegistrationSecret(const std::string& sSent) const;

	ServerStore* pStore = nullptr;
	std::string sSecret;
};
