#pragma once
// The stand-in social network: an identity is registered with the server's local social secret and
// then logs in with a secret of its own, given once at registration; a login gets an access token;
// "me" names the token's identity and "friends" lists every other identity of this server. Its
// replies are ordinary JSON, as a social network's would be.
//
// An identity registered before identities had secrets of their own is given one at its owner's
// next login, and only its owner can prove to be that: by the credential of the game account the
// identity is linked to, which only the owner's game holds. The shared secret, which every
// client.conf carries, never logs in as it; an identity linked to no account cannot be taken.
#include "server/ServerExchange.h"
#include "server/StoreOperations.h"

#include "protocol/FormBody.h"

#include <string>
#include <vector>

class SocialProvider
{
public:
	static constexpr int k_nMaxFriends = 100;

	bool Initialise(StoreOperations* pStore, const std::string& sSecret);

	// sRoute is "login", "me" or "friends"; fields come from the body and the query together. A
	// new identity is refused with nNewRefused when that is not 0 (503 for a full store, 429 past
	// the identities its address may make). True when a new identity was registered.
	bool Handle(const std::string& sRoute, const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse,
		int nNewRefused = 0);

	// The social identity behind an access token, for the game scripts that take one.
	bool FindByToken(const std::string& sToken, StoreSocialUser* pOut);

private:
	bool Login(const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse, int nNewRefused);
	bool IsRegistrationSecret(const std::string& sSent) const;
	// True when the fields carry the credential of the game account nLinkedUserId (above 0).
	bool IsOwnersAccount(const std::vector<FormField>& fields, int64_t nLinkedUserId) const;

	StoreOperations* pStore = nullptr;
	std::string sSecret;
};
