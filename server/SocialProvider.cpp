/*
 * Answers the routes of a small social network from decoded form fields. Handle passes "login" to
 * Login; for "me" and "friends" it first turns the access token into an identity through
 * FindByToken. Login looks the identity up, decides who may act as it, and stores any new
 * identity, secret and token under one store write, replying with them only once Commit has
 * succeeded. Secrets and tokens reach the store only as 32-byte digests. Initialise must have
 * returned true before the other methods run, since they use pStore unchecked.
 */
#include "server/SocialProvider.h"

#include "server/SecretDigest.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

namespace
{
// Both limits count bytes, not letters: 128 bytes hold 64 two-byte UTF-8 letters.
const size_t k_nMaxIdentityBytes = 64;
const size_t k_nMaxNameBytes = 128;

void Reply(ServerResponse* pResponse, const nlohmann::json& body)
{
	pResponse->nStatus = 200;
	pResponse->sContentType = "application/json";
	// Names come from clients: bytes that are not UTF-8 are replaced rather than thrown on.
	pResponse->sBody = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body is the same for every refusal, so the status alone tells the caller what kind it was.
void Refuse(ServerResponse* pResponse, int nStatus)
{
	pResponse->nStatus = nStatus;
	pResponse->sContentType = "application/json";
	pResponse->sBody = "{\"error\":{\"message\":\"refused\"}}";
}

bool IsValidIdentity(const std::string& s)
{
	return !s.empty() && s.size() <= k_nMaxIdentityBytes &&
		s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._@-") == std::string::npos;
}

// A name is shown by other players' games and terminals: any length up to the limit, but no
// control bytes (terminal escapes among them).
bool IsValidName(const std::string& s)
{
	if (s.size() > k_nMaxNameBytes)
		return false;
	for (char c : s)
	{
		// Where char is signed, a UTF-8 byte such as 0xC3 is negative and would fall below 0x20;
		// the cast keeps accented names valid.
		const unsigned char n = static_cast<unsigned char>(c);
		if (n < 0x20 || n == 0x7F)
			return false;
	}
	// An empty name passes too: Login then registers the identity under its own spelling.
	return true;
}

// A missing field and an empty one look the same to the callers.
std::string Field(const std::vector<FormField>& fields, const char* szKey)
{
	const FormField* pField = FormBody_Find(fields, szKey);
	return pField ? pField->sValue : std::string();
}
}

// The store is kept as a bare pointer and must outlive this object. An empty secret is refused
// because IsRegistrationSecret would match it with a login that sends none.
bool SocialProvider::Initialise(StoreOperations* pStoreIn, const std::string& sSecretIn)
{
	pStore = pStoreIn;
	sSecret = sSecretIn;
	return pStore && !sSecret.empty();
}

bool SocialProvider::FindByToken(const std::string& sToken, StoreSocialUser* pOut)
{
	if (!SecretDigest_IsWellFormed(sToken))
		return false;
	uint8_t aDigest[32];
	SecretDigest_Compute(sToken, aDigest);
	return pStore->FindSocialUserByToken(aDigest, pOut);
}

bool SocialProvider::IsRegistrationSecret(const std::string& sSent) const
{
	// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both;
	// its time does not depend on where they differ.
	return sSent.size() == sSecret.size() && CRYPTO_memcmp(sSent.data(), sSecret.data(), sSecret.size()) == 0;
}

bool SocialProvider::IsOwnersAccount(const std::vector<FormField>& fields, int64_t nLinkedUserId) const
{
	const std::string sUserId = Field(fields, "userId");
	const std::string sCredential = Field(fields, "userSuh");
	// The id is compared as text, so for account 7 only "7" matches, not "07" or "+7".
	if (nLinkedUserId <= 0 || sUserId != std::to_string(nLinkedUserId) || !SecretDigest_IsWellFormed(sCredential))
		return false;
	uint8_t aDigest[32];
	SecretDigest_Compute(sCredential, aDigest);
	return pStore->CheckCredential(nLinkedUserId, aDigest);
}

// True means only that a new identity was registered. A known identity that logs in well also
// gives false, so success is read from the response's status.
bool SocialProvider::Login(const std::vector<FormField>& fields, int64_t nNow, ServerResponse* pResponse, int nNewRefused)
{
	const std::string sIdentity = Field(fields, "identity");
	const std::string sSent = Field(fields, "secret");
	const std::string sName = Field(fields, "name");
	if (sSent.empty() && Field(fields, "userSuh").empty())
	{
		Refuse(pResponse, 403);
		return false;
	}
	if (!IsValidIdentity(sIdentity))
	{
		// Only a caller holding the registration secret learns that the identity is malformed;
		// others get the ordinary 403.
		Refuse(pResponse, IsRegistrationSecret(sSent) ? 400 : 403);
		return false;
	}
	// Opened before the lookup, so that the decision "known or new" and the rows written because
	// of it belong to one write.
	StoreOperations::Write write(*pStore);
	StoreSocialUser social;
	const AccountStore::SocialMatch eMatch = pStore->FindSocialUserByIdentity(sIdentity, &social);
	// A spelling that could be either of two identities kept apart before is neither of them, nor
	// a new one.
	if (eMatch == AccountStore::SocialMatch::Ambiguous)
	{
		Refuse(pResponse, 403);
		return false;
	}
	const bool bKnown = eMatch == AccountStore::SocialMatch::Found;
	// A known identity logs in with its own secret, or takes one through its owner's account when it
	// has none yet. The server's shared secret only registers a new identity, so whoever holds it
	// cannot log in as somebody already known.
	int nOwnSecret = -1;
	if (bKnown)
	{
		uint8_t aSent[32];
		SecretDigest_Compute(sSent, aSent);
		nOwnSecret = pStore->CheckSocialSecret(social.nId, aSent);
		// A match counts only when the text sent has the form of a made secret. It becomes -1, not
		// 0, because 0 would open the way through the owner's account.
		if (nOwnSecret == 1 && !SecretDigest_IsWellFormed(sSent))
			nOwnSecret = -1;
	}
	// A known identity with nOwnSecret at -1 is refused even if the shared secret was sent, as
	// IsRegistrationSecret is asked only for unknown ones.
	const bool bAllowed = bKnown ? nOwnSecret == 1 || (nOwnSecret == 0 && IsOwnersAccount(fields, social.nLinkedUserId))
		: IsRegistrationSecret(sSent);
	if (!bAllowed)
	{
		Refuse(pResponse, 403);
		return false;
	}
	if (!bKnown)
	{
		if (!IsValidName(sName))
		{
			Refuse(pResponse, 400);
			return false;
		}
		// Checked only for new identities, and after their secret and name, so a limit on
		// registrations does not stop known ones from logging in.
		if (nNewRefused != 0)
		{
			Refuse(pResponse, nNewRefused);
			return false;
		}
		const int64_t nId = pStore->AddSocialUser(sIdentity, sName.empty() ? sIdentity : sName);
		// Reading the row back fills social, whose id and name the steps below need; for a known
		// identity the lookup has already done so.
		if (!nId || !pStore->GetSocialUser(nId, &social))
		{
			Refuse(pResponse, 500);
			return false;
		}
	}
	// An identity that proved its own secret keeps it, and its reply has no "secret".
	const bool bGivesSecret = !bKnown || nOwnSecret == 0;
	std::string sIdentitySecret;
	if (bGivesSecret)
	{
		uint8_t aSecretDigest[32];
		if (!SecretDigest_MakeSecret(&sIdentitySecret))
		{
			Refuse(pResponse, 500);
			return false;
		}
		SecretDigest_Compute(sIdentitySecret, aSecretDigest);
		if (!pStore->SetSocialSecret(social.nId, aSecretDigest))
		{
			Refuse(pResponse, 500);
			return false;
		}
	}
	std::string sToken;
	uint8_t aDigest[32];
	if (!SecretDigest_MakeSecret(&sToken))
	{
		Refuse(pResponse, 500);
		return false;
	}
	SecretDigest_Compute(sToken, aDigest);
	// Commit comes last and before any reply: when it fails, neither the token nor the new secret
	// is handed out.
	if (!pStore->AddSocialToken(social.nId, aDigest, nNow) || !write.Commit())
	{
		Refuse(pResponse, 500);
		return false;
	}
	nlohmann::json reply = {{"access_token", sToken}, {"name", social.sName}, {"id", std::to_string(social.nId)}};
	// Shown once: the server keeps only its digest, the player's game keeps the secret.
	if (bGivesSecret)
		reply["secret"] = sIdentitySecret;
	Reply(pResponse, reply);
	return !bKnown;
}

bool SocialProvider::Handle(const std::string& sRoute, const std::vector<FormField>& fields, int64_t nNow,
	ServerResponse* pResponse, int nNewRefused)
{
	if (sRoute == "login")
		return Login(fields, nNow, pResponse, nNewRefused);
	StoreSocialUser social;
	// An unknown route gets 404 before the token is looked at.
	if (sRoute != "me" && sRoute != "friends")
	{
		Refuse(pResponse, 404);
		return false;
	}
	if (!FindByToken(Field(fields, "access_token"), &social))
	{
		Refuse(pResponse, 403);
		return false;
	}
	if (sRoute == "me")
	{
		Reply(pResponse, {{"name", social.sName}, {"id", std::to_string(social.nId)}});
		return false;
	}
	// Made an array from the start, so that a lone identity gets {"data":[]}; a default JSON value
	// would be written as null.
	nlohmann::json friends = nlohmann::json::array();
	for (const StoreSocialUser& other : pStore->ListOtherSocialUsers(social.nId, k_nMaxFriends))
		friends.push_back({{"name", other.sName}, {"id", std::to_string(other.nId)}});
	Reply(pResponse, {{"data", friends}});
	return false;
}
