#include "server/ScriptContext.h"

#include "server/SecretDigest.h"
#include "server/StoreRoom.h"

#include "protocol/ReplayBlob.h"

#include <algorithm>
#include <cstring>

namespace
{
// An account's first day, in which it holds no more than its small share of the store.
const int64_t k_nFirstDaySeconds = 86400;

enum class Identity { User, Anonymous, Refused };

// The user a request speaks for. A user id above 0 must come with one of that user's
// credentials; an id of 0 or less is nobody, which only some scripts accept.
Identity CheckUser(StoreOperations& store, int64_t nUserId, std::string_view sCredential)
{
	if (nUserId <= 0)
		return Identity::Anonymous;
	if (nUserId > AccountStore::k_nMaxUserId || !SecretDigest_IsWellFormed(sCredential))
		return Identity::Refused;
	uint8_t aDigest[32];
	SecretDigest_Compute(sCredential, aDigest);
	return store.CheckCredential(nUserId, aDigest) ? Identity::User : Identity::Refused;
}
}

// ---- replies ---------------------------------------------------------------------------------

void ScriptContext::Error(int nStatus)
{
	pResponse->nStatus = nStatus;
	pResponse->sContentType = szReplyType;
	// The client takes a failed path on any status outside 2xx; a JSON body still says so.
	// Compared by its text: each source may hold its own copy of the literal (a sanitized build
	// merges none), so the pointers of one type need not be equal.
	pResponse->sBody = std::strcmp(szReplyType, k_szScriptJson) == 0 ? "{\"error\":1}" : "";
}

void ScriptContext::Json(const JsonWriter& json)
{
	if (!json.Finish(&pResponse->sBody))
	{
		Error(500);
		return;
	}
	pResponse->nStatus = 200;
	pResponse->sContentType = k_szScriptJson;
}

void ScriptContext::Ok()
{
	Json(JsonWriter().Int("ok", 1));
}

void ScriptContext::Binary(const std::string& sBytes)
{
	pResponse->nStatus = 200;
	pResponse->sContentType = k_szScriptBinary;
	pResponse->sBody = sBytes;
}

void ScriptContext::Binary(const WireWriter& writer)
{
	Binary(std::string(writer.Bytes().begin(), writer.Bytes().end()));
}

// ---- reading requests ------------------------------------------------------------------------

bool ScriptContext::ParseInt(std::string_view s, int64_t nMin, int64_t nMax, int64_t* pValue)
{
	size_t nAt = 0;
	const bool bNegative = !s.empty() && s[0] == '-';
	if (bNegative)
		nAt = 1;
	if (nAt >= s.size() || s.size() - nAt > 18)
		return false;
	int64_t n = 0;
	for (; nAt < s.size(); ++nAt)
	{
		if (s[nAt] < '0' || s[nAt] > '9')
			return false;
		n = n * 10 + (s[nAt] - '0');
	}
	n = bNegative ? -n : n;
	if (n < nMin || n > nMax)
		return false;
	*pValue = n;
	return true;
}

const std::string* ScriptContext::Field(const char* szKey) const
{
	const FormField* pField = FormBody_Find(fields, szKey);
	return pField ? &pField->sValue : nullptr;
}

bool ScriptContext::IntField(const char* szKey, int64_t nMin, int64_t nMax, int64_t* pValue) const
{
	const std::string* ps = Field(szKey);
	return ps && ParseInt(*ps, nMin, nMax, pValue);
}

bool ScriptContext::Int32Field(const char* szKey, int32_t* pValue) const
{
	int64_t n = 0;
	if (!IntField(szKey, INT32_MIN, INT32_MAX, &n))
		return false;
	*pValue = static_cast<int32_t>(n);
	return true;
}

bool ScriptContext::ReadReplayTail(WireReader& reader, const uint8_t** ppReplay, size_t* pLength)
{
	int32_t nLength = 0;
	if (!reader.TryReadI32(&nLength) || nLength < 0 || static_cast<size_t>(nLength) != reader.Remaining() ||
		!reader.ReadBytes(static_cast<size_t>(nLength), ppReplay))
		return false;
	*pLength = static_cast<size_t>(nLength);
	return true;
}

// ---- who asks --------------------------------------------------------------------------------

bool ScriptContext::RequireUser(int64_t* pUserId, bool bAnonymousAllowed)
{
	const std::string* psCredential = Field("userSuh");
	if (!IntField("userId", INT64_MIN / 2, INT64_MAX / 2, pUserId) || !psCredential)
	{
		Malformed();
		return false;
	}
	const Identity eIdentity = CheckUser(store, *pUserId, *psCredential);
	if (eIdentity == Identity::User)
		NoteLogin(*pUserId);
	if (eIdentity == Identity::User || (eIdentity == Identity::Anonymous && bAnonymousAllowed))
	{
		if (eIdentity == Identity::Anonymous)
			*pUserId = 0;
		return true;
	}
	Forbidden();
	return false;
}

// Only whole blocks of versions this game reads are kept, so no client gets one it cannot play.
bool ScriptContext::AcceptReplayPost(int64_t nUserId, std::string_view sCredential, const uint8_t* pReplay, size_t nLength)
{
	if (CheckUser(store, nUserId, sCredential) != Identity::User)
	{
		Forbidden();
		return false;
	}
	NoteLogin(nUserId);
	if (!ReplayBlob_IsWhole(pReplay, nLength))
	{
		Malformed();
		return false;
	}
	return true;
}

// ---- room and shares -------------------------------------------------------------------------

bool ScriptContext::HasRoom(bool bNewcomer)
{
	if (!StoreRoom_HasRoom(store, limits, sStoreFolder, bStoreFull, ledger, nNow, bNewcomer))
	{
		Busy();
		return false;
	}
	return true;
}

bool ScriptContext::IsNewcomer(int64_t nUserId, StoreAccount* pAccount)
{
	return store.GetAccount(nUserId, pAccount) && nNow - pAccount->nCreated < k_nFirstDaySeconds;
}

// The replays an account may hold: its first day's share for each day it has been here, its first
// included, up to the most any account holds. Accounts a day old cannot fill the store in an hour,
// and a player who keeps playing keeps gaining room.
int64_t ScriptContext::ShareOf(const ServerLimits& limits, const StoreAccount& account, int64_t nNow)
{
	const int64_t nDays = std::max<int64_t>(nNow - account.nCreated, 0) / k_nFirstDaySeconds + 1;
	if (nDays >= limits.nAccountMaxBytes / std::max<int64_t>(limits.nNewAccountBytes, 1))
		return limits.nAccountMaxBytes;
	return std::min(limits.nNewAccountBytes * nDays, limits.nAccountMaxBytes);
}

bool ScriptContext::HasShare(int64_t nUserId, int64_t nChange)
{
	StoreAccount account;
	const bool bKnown = store.GetAccount(nUserId, &account);
	const bool bNewcomer = bKnown && nNow - account.nCreated < k_nFirstDaySeconds;
	if (bKnown && nChange > 0 && account.nHeldBytes + nChange > ShareOf(limits, account, nNow))
	{
		TooMany();
		return false;
	}
	return HasRoom(bNewcomer);
}

// Rows dated after now were kept while the clock ran ahead: once it is set back they are no
// minute's share, or the account could post nothing until the clock caught up with them. The
// post's replay is weighed by what it adds, the bests it replaces freed first.
bool ScriptContext::MayPostScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, size_t nReplayBytes)
{
	if (store.CountPostsSince(nUserId, nNow - 59, nNow) >= limits.nPostsPerMinute)
	{
		TooMany();
		return false;
	}
	int64_t nChange = 0;
	if (!store.HeldChangeOfPost(nUserId, key, nScore, nNow, static_cast<int64_t>(nReplayBytes), &nChange))
	{
		Error(500);
		return false;
	}
	return HasShare(nUserId, nChange);
}

bool ScriptContext::MaySendChallenge(int64_t nUserId, size_t nReplayBytes)
{
	if (store.CountChallengesSince(nUserId, nNow - 3599, nNow) >= limits.nChallengesPerHour)
	{
		TooMany();
		return false;
	}
	return HasShare(nUserId, static_cast<int64_t>(nReplayBytes));
}
