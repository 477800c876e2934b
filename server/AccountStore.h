#pragma once
// What the store keeps of accounts and logins: users and their credentials (digests only), the
// stand-in social network's identities, when each account was made and last seen, and the
// accounts made from each client address.
#include <cstdint>
#include <string>
#include <vector>

// What the store knows of an account for its share of the store: when it was made and last logged
// in (seconds), and the bytes of replays its scores and challenges hold.
struct StoreAccount
{
	int64_t nCreated = 0;
	int64_t nSeen = 0;
	int64_t nHeldBytes = 0;
};

struct StoreSocialUser
{
	int64_t nId = 0;
	std::string sIdentity;
	std::string sName;
	int64_t nLinkedUserId = 0;   // 0 when linked to no game user
};

class AccountStore
{
public:
	static constexpr int k_nMaxCredentialsPerUser = 20;
	static constexpr int64_t k_nFirstSocialId = 100000001;
	static constexpr int64_t k_nMaxUserId = 2147483647;

	virtual ~AccountStore() = default;

	// Users and credentials (digests only, never a credential itself).
	virtual int64_t AddUser(const std::string& sName, int64_t nNow) = 0;   // 0 when full or on failure
	virtual bool GetUserName(int64_t nUserId, std::string* pName) = 0;
	virtual bool SetUserName(int64_t nUserId, const std::string& sName) = 0;
	virtual bool GetAccount(int64_t nUserId, StoreAccount* pOut) = 0;
	// Notes that the account logged in at nTime (a later note wins).
	virtual bool NoteSeen(int64_t nUserId, int64_t nTime) = 0;
	// The accounts and identities made from a client address: how many from nSince (not counted)
	// to nUntil, and one more made at nNow, forgetting those made before nForgetBefore. A store that
	// several daemons share counts every daemon's.
	virtual int CountAccountsMadeFrom(const std::string& sAddress, int64_t nSince, int64_t nUntil) = 0;
	virtual bool NoteAccountMadeFrom(const std::string& sAddress, int64_t nNow, int64_t nForgetBefore) = 0;
	// Keeps at most k_nMaxCredentialsPerUser per user, dropping the oldest.
	virtual bool AddCredential(int64_t nUserId, const uint8_t aDigest[32], int64_t nNow) = 0;
	virtual bool CheckCredential(int64_t nUserId, const uint8_t aDigest[32]) = 0;

	// The stand-in social network.
	// An identity is one player's whatever the case of its letters: a new one is not added (0) when
	// it differs from a known one only in case.
	virtual int64_t AddSocialUser(const std::string& sIdentity, const std::string& sName) = 0;
	// The identity spelt exactly so, or else the one that differs from it only in case. Identities
	// a store of before kept apart by case alone are each found by their own spelling only.
	enum class SocialMatch { None, Found, Ambiguous };
	virtual SocialMatch FindSocialUserByIdentity(const std::string& sIdentity, StoreSocialUser* pOut) = 0;
	virtual bool GetSocialUser(int64_t nSocialId, StoreSocialUser* pOut) = 0;
	virtual bool AddSocialToken(int64_t nSocialId, const uint8_t aDigest[32], int64_t nNow) = 0;
	virtual bool FindSocialUserByToken(const uint8_t aDigest[32], StoreSocialUser* pOut) = 0;
	virtual bool FindSocialUserOfUser(int64_t nUserId, StoreSocialUser* pOut) = 0;
	// Links the social user to the game user; the game user's earlier link, if any, is dropped.
	virtual bool LinkSocialUser(int64_t nSocialId, int64_t nUserId) = 0;
	virtual std::vector<StoreSocialUser> ListOtherSocialUsers(int64_t nSocialId, int nMax) = 0;
	// Each identity's own secret, as a digest: 1 when the digest is the identity's, 0 when the
	// identity has none yet, -1 when it has another (or there is no such identity).
	virtual bool SetSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]) = 0;
	virtual int CheckSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]) = 0;
};
