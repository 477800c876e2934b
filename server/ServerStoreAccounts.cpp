/*
 * Keeps the user accounts, their credentials, the social identities linked to them and a tally of
 * accounts made per address. A method that changes something opens a Write, runs its statements in
 * an inner block and commits after they have all succeeded, so a failed step ends in false or 0
 * with no commit. Lookups open no Write and report a missing row by their return value. Digests
 * are 32 bytes, and where one is checked here it is compared with CRYPTO_memcmp.
 */
#include "server/ServerStore.h"

#include "server/StoreQuery.h"
#include "server/StoreSchema.h"

#include <openssl/crypto.h>

// Returns the new id, or 0 when the write did not open, no row went in or the commit failed, so 0
// can't serve as a user id.
int64_t ServerStore::AddUser(const std::string& sName, int64_t nNow)
{
	Write write(*this);
	int64_t nUserId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddUser));
		query.Blob(1, sName).Int(2, nNow).Int(3, k_nMaxUserId);
		// The statement can run without inserting a row. LastInsertId would then still give the id
		// of an earlier insert, so the change count is tested first.
		if (query.Run() && pDb->Changes() == 1)
			nUserId = pDb->LastInsertId();
	}
	return nUserId && write.Commit() ? nUserId : 0;
}

bool ServerStore::GetUserName(int64_t nUserId, std::string* pName)
{
	StoreQuery query(Prepared(eGetUserName));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	*pName = query.ColumnBytes(0);
	return true;
}

// An update that matches no user still runs without error; the change count is what tells an
// unknown id from a stored name.
bool ServerStore::SetUserName(int64_t nUserId, const std::string& sName)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eSetUserName));
		query.Int(1, nUserId).Blob(2, sName);
		bOk = query.Run() && pDb->Changes() == 1;
	}
	return bOk && write.Commit();
}

// Reclaim reads nHeldBytes through this before it empties an account's replays, and adds it to the
// bytes it reports as freed.
bool ServerStore::GetAccount(int64_t nUserId, StoreAccount* pOut)
{
	StoreQuery query(Prepared(eGetAccount));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	pOut->nCreated = query.ColumnInt(0);
	pOut->nSeen = query.ColumnInt(1);
	pOut->nHeldBytes = query.ColumnInt(2);
	return true;
}

// The change count is not looked at: a statement that ran but altered nothing is a success too.
bool ServerStore::NoteSeen(int64_t nUserId, int64_t nTime)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eNoteSeen));
		query.Int(1, nUserId).Int(2, nTime);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

// The insert and the trim share one Write, so a failed trim also keeps the new credential from
// being committed.
bool ServerStore::AddCredential(int64_t nUserId, const uint8_t aDigest[32], int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddCredential));
		query.Int(1, nUserId).Blob(2, aDigest, 32).Int(3, nNow);
		bOk = query.Run();
	}
	if (bOk)
	{
		// Trimming after the insert lets the new credential count towards
		// k_nMaxCredentialsPerUser.
		StoreQuery trim(Prepared(eTrimCredentials));
		trim.Int(1, nUserId).Int(2, k_nMaxCredentialsPerUser);
		bOk = trim.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::CheckCredential(int64_t nUserId, const uint8_t aDigest[32])
{
	StoreQuery query(Prepared(eListCredentials));
	query.Int(1, nUserId);
	bool bMatch = false;
	while (query.Row())
	{
		// Every stored digest is compared in full, so the time taken tells nothing of a near match.
		const std::string sStored = query.ColumnBytes(0);
		// The length is tested first because the comparison reads 32 bytes whatever the stored
		// blob holds. A match does not end the loop.
		if (sStored.size() == 32 && CRYPTO_memcmp(sStored.data(), aDigest, 32) == 0)
			bMatch = true;
	}
	return bMatch;
}

// The lookup runs once the Write is open, so the check and the insert belong to the same write.
// Only None lets the insert go ahead: an ambiguous identity is refused just as a taken one is, and
// both return 0.
int64_t ServerStore::AddSocialUser(const std::string& sIdentity, const std::string& sName)
{
	Write write(*this);
	int64_t nSocialId = 0;
	StoreSocialUser existing;
	if (write.IsOpen() && FindSocialUserByIdentity(sIdentity, &existing) == SocialMatch::None)
	{
		StoreQuery query(Prepared(eAddSocialUser));
		query.Blob(1, sIdentity).Blob(2, sName).Int(3, k_nFirstSocialId);
		if (query.Run() && pDb->Changes() == 1)
			nSocialId = pDb->LastInsertId();
	}
	return nSocialId && write.Commit() ? nSocialId : 0;
}

// An exact match wins at once, even if other identities fold to the same form. Without one, a
// folded match is accepted when it is the only one. pOut is left alone on None and Ambiguous.
ServerStore::SocialMatch ServerStore::FindSocialUserByIdentity(const std::string& sIdentity, StoreSocialUser* pOut)
{
	{
		StoreQuery exact(Prepared(eSocialByIdentity));
		exact.Blob(1, sIdentity);
		if (exact.Row())
		{
			StoreQuery_ReadSocialUser(exact, pOut);
			return SocialMatch::Found;
		}
	}
	StoreQuery folded(Prepared(eSocialByFoldedIdentity));
	folded.Blob(1, sIdentity);
	if (!folded.Row())
		return SocialMatch::None;
	// The first row is copied out before Row() moves on, and reaches pOut only when no second row
	// follows. Two rows settle the matter, so a third is not read.
	StoreSocialUser first;
	StoreQuery_ReadSocialUser(folded, &first);
	if (folded.Row())
		return SocialMatch::Ambiguous;
	*pOut = first;
	return SocialMatch::Found;
}

bool ServerStore::GetSocialUser(int64_t nSocialId, StoreSocialUser* pOut)
{
	StoreQuery query(Prepared(eSocialById));
	query.Int(1, nSocialId);
	if (!query.Row())
		return false;
	StoreQuery_ReadSocialUser(query, pOut);
	return true;
}

// Works as AddCredential does, and shares its limit: k_nMaxCredentialsPerUser applies to the
// tokens of one social user as well.
bool ServerStore::AddSocialToken(int64_t nSocialId, const uint8_t aDigest[32], int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddSocialToken));
		query.Int(1, nSocialId).Blob(2, aDigest, 32).Int(3, nNow);
		bOk = query.Run();
	}
	if (bOk)
	{
		StoreQuery trim(Prepared(eTrimSocialTokens));
		trim.Int(1, nSocialId).Int(2, k_nMaxCredentialsPerUser);
		bOk = trim.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::FindSocialUserByToken(const uint8_t aDigest[32], StoreSocialUser* pOut)
{
	StoreQuery query(Prepared(eSocialByToken));
	query.Blob(1, aDigest, 32);
	if (!query.Row())
		return false;
	// Column 4 of this statement is the stored digest. It is compared again here before pOut is
	// filled, and a blob of another length counts as not found.
	const std::string sStored = query.ColumnBytes(4);
	if (sStored.size() != 32 || CRYPTO_memcmp(sStored.data(), aDigest, 32) != 0)
		return false;
	StoreQuery_ReadSocialUser(query, pOut);
	return true;
}

bool ServerStore::FindSocialUserOfUser(int64_t nUserId, StoreSocialUser* pOut)
{
	StoreQuery query(Prepared(eSocialOfUser));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	StoreQuery_ReadSocialUser(query, pOut);
	return true;
}

// Clears the user's present link, then sets the new one, in a single Write. If the second step
// matches no social user, the first is not committed either.
bool ServerStore::LinkSocialUser(int64_t nSocialId, int64_t nUserId)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery unlink(Prepared(eUnlinkUser));
		unlink.Int(1, nUserId);
		// No change count here: a user who had no link is the ordinary case for a first link.
		bOk = unlink.Run();
	}
	if (bOk)
	{
		StoreQuery link(Prepared(eLinkSocial));
		link.Int(1, nSocialId).Int(2, nUserId);
		bOk = link.Run() && pDb->Changes() == 1;
	}
	return bOk && write.Commit();
}

bool ServerStore::SetSocialSecret(int64_t nSocialId, const uint8_t aDigest[32])
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eSetSocialSecret));
		query.Int(1, nSocialId).Blob(2, aDigest, 32);
		bOk = query.Run() && pDb->Changes() == 1;
	}
	return bOk && write.Commit();
}

// Returns 1 for a match, 0 when the social user has no secret set, and -1 for a mismatch, an
// unknown id or a stored blob that is not 32 bytes. As -1 is true in a condition, compare the
// result with a number.
int ServerStore::CheckSocialSecret(int64_t nSocialId, const uint8_t aDigest[32])
{
	StoreQuery query(Prepared(eGetSocialSecret));
	query.Int(1, nSocialId);
	if (!query.Row())
		return -1;
	if (query.ColumnIsNull(0))
		return 0;
	const std::string sStored = query.ColumnBytes(0);
	return sStored.size() == 32 && CRYPTO_memcmp(sStored.data(), aDigest, 32) == 0 ? 1 : -1;
}

std::vector<StoreSocialUser> ServerStore::ListOtherSocialUsers(int64_t nSocialId, int nMax)
{
	std::vector<StoreSocialUser> users;
	StoreQuery query(Prepared(eOtherSocialUsers));
	query.Int(1, nSocialId).Int(2, nMax);
	while (query.Row())
	{
		// The element is added first and filled in place. The pointer to it holds only until the
		// next emplace_back may move the vector.
		users.emplace_back();
		StoreQuery_ReadSocialUser(query, &users.back());
	}
	return users;
}

// A count that can't be read comes back as INT32_MAX, so a caller testing it against a limit sees
// the limit reached, not an address with no accounts.
int ServerStore::CountAccountsMadeFrom(const std::string& sAddress, int64_t nSince, int64_t nUntil)
{
	StoreQuery query(Prepared(eCountMadeFrom));
	query.Blob(1, sAddress).Int(2, nSince).Int(3, nUntil);
	return query.Row() ? static_cast<int>(query.ColumnInt(0)) : INT32_MAX;
}

bool ServerStore::NoteAccountMadeFrom(const std::string& sAddress, int64_t nNow, int64_t nForgetBefore)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery forget(Prepared(eForgetMade));
		forget.Int(1, nForgetBefore);
		StoreQuery note(Prepared(eNoteMadeFrom));
		note.Blob(1, sAddress).Int(2, nNow);
		// The old entries go first; if that fails, the new one is not written and nothing is
		// committed.
		bOk = forget.Run() && note.Run();
	}
	return bOk && write.Commit();
}
