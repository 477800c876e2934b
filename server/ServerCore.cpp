#include "server/ServerCore.h"

#include "server/DisplayName.h"
#include "server/JsonWriter.h"
#include "server/SecretDigest.h"
#include "server/ServerRandom.h"

#include "protocol/FormBody.h"
#include "protocol/ReplayBlob.h"
#include "protocol/WireReader.h"
#include "protocol/WireWriter.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <unordered_set>

struct ServerCore::AccountLedger
{
	std::mutex mutex;
	std::vector<std::pair<int64_t, int64_t>> logins;    // account and time, not yet written
	std::unordered_set<int64_t> loggedInThisHour;       // noted already in the hour nLoginHour
	int64_t nLoginHour = -1;
	int64_t nNextReclaim = 0;   // a store found full with nothing more to reclaim looks again from then
	std::atomic<bool> bTight{false};   // the log last said newcomers' rows are answered busy
};

namespace
{
const char* const k_szJson = "application/json";
const char* const k_szBinary = "application/octet-stream";
const char* const k_szNewPlayerName = "Player";
const char* const k_szSignageAsset = "signage_texture";
const char* const k_szNeverPosted = "1970-01-01 00:00:00";
const int32_t k_nPostHighScoreMagic = 1001;
const int32_t k_nChallengeMagic = 1000;
const int32_t k_nLeaderboardMagic = 1000;
const int32_t k_nGiftListVersion = 1;
const int32_t k_nVideoListVersion = 1;
const int k_nMaxBoardRows = 10;
const int k_nMaxMail = 30;
const int k_nMaxNews = 5;
const int k_nMaxGifts = 5;
const int k_nMaxVideos = 5;
const int k_nMaxAddressees = 100;
const size_t k_nMaxLeaderboardName = 64;
const size_t k_nMaxChallengeText = 255;
const size_t k_nMaxShortText = 255;
// An account's first day, in which it holds no more than its small share of the store.
const int64_t k_nFirstDaySeconds = 86400;
// A full store looks at this many accounts for replays to reclaim at a time, and after a look that
// left it full waits this long before the next (every refused write would otherwise look again).
const int k_nReclaimAccounts = 2000;
const int64_t k_nReclaimPauseSeconds = 60;
// Logins waiting to be written are dropped past this many (they are noted again the next hour).
const size_t k_nMaxLoginNotes = 1 << 16;

enum class BodyKind { Form, Binary };

struct Context
{
	const ServerRequest& request;
	ServerResponse* pResponse;
	ServerStore& store;
	SocialProvider& social;
	int64_t nNow;
	const char* szReplyType;
	std::vector<FormField> fields;
	const ServerLimits& limits;
	const std::string& sStoreFolder;
	std::atomic<bool>& bStoreFull;   // as last told in the log
	ServerCore::AccountLedger& ledger;
};

// ---- replies ---------------------------------------------------------------------------------

void Error(Context& ctx, int nStatus)
{
	ctx.pResponse->nStatus = nStatus;
	ctx.pResponse->sContentType = ctx.szReplyType;
	// The client takes a failed path on any status outside 2xx; a JSON body still says so.
	ctx.pResponse->sBody = ctx.szReplyType == k_szJson ? "{\"error\":1}" : "";
}

void Malformed(Context& ctx) { Error(ctx, 400); }
void TooMany(Context& ctx) { Error(ctx, 429); }
void Busy(Context& ctx) { Error(ctx, 503); }
void Forbidden(Context& ctx) { Error(ctx, 403); }
void NotFound(Context& ctx) { Error(ctx, 404); }

void Json(Context& ctx, const JsonWriter& json)
{
	if (!json.Finish(&ctx.pResponse->sBody))
	{
		Error(ctx, 500);
		return;
	}
	ctx.pResponse->nStatus = 200;
	ctx.pResponse->sContentType = k_szJson;
}

void Ok(Context& ctx)
{
	Json(ctx, JsonWriter().Int("ok", 1));
}

void Binary(Context& ctx, const std::string& sBytes)
{
	ctx.pResponse->nStatus = 200;
	ctx.pResponse->sContentType = k_szBinary;
	ctx.pResponse->sBody = sBytes;
}

void Binary(Context& ctx, const WireWriter& writer)
{
	Binary(ctx, std::string(writer.Bytes().begin(), writer.Bytes().end()));
}

// ---- reading requests ------------------------------------------------------------------------

bool ParseInt(std::string_view s, int64_t nMin, int64_t nMax, int64_t* pValue)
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

const std::string* Field(const Context& ctx, const char* szKey)
{
	const FormField* pField = FormBody_Find(ctx.fields, szKey);
	return pField ? &pField->sValue : nullptr;
}

bool IntField(const Context& ctx, const char* szKey, int64_t nMin, int64_t nMax, int64_t* pValue)
{
	const std::string* ps = Field(ctx, szKey);
	return ps && ParseInt(*ps, nMin, nMax, pValue);
}

bool Int32Field(const Context& ctx, const char* szKey, int32_t* pValue)
{
	int64_t n = 0;
	if (!IntField(ctx, szKey, INT32_MIN, INT32_MAX, &n))
		return false;
	*pValue = static_cast<int32_t>(n);
	return true;
}

bool IsLeaderboardName(std::string_view s)
{
	return !s.empty() && s.size() <= k_nMaxLeaderboardName &&
		s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

enum class Identity { User, Anonymous, Refused };

// An account that proved itself has logged in: noted once an hour, and written with the next writes.
// An account long unseen may lose its replays to a full store.
void NoteLogin(Context& ctx, int64_t nUserId)
{
	ServerCore::AccountLedger& ledger = ctx.ledger;
	std::lock_guard<std::mutex> lock(ledger.mutex);
	const int64_t nHour = ctx.nNow / 3600;
	if (nHour != ledger.nLoginHour)
	{
		ledger.loggedInThisHour.clear();
		ledger.nLoginHour = nHour;
	}
	if (ledger.logins.size() < k_nMaxLoginNotes && ledger.loggedInThisHour.insert(nUserId).second)
		ledger.logins.emplace_back(nUserId, ctx.nNow);
}

// Writes the logins noted so far, in one write of their own (or as one reply of the group open).
void WriteNotedLogins(ServerStore& store, ServerCore::AccountLedger& ledger)
{
	std::vector<std::pair<int64_t, int64_t>> logins;
	{
		std::lock_guard<std::mutex> lock(ledger.mutex);
		logins.swap(ledger.logins);
	}
	if (logins.empty())
		return;
	ServerStore::Write write(store);
	for (const auto& [nUserId, nTime] : logins)
		store.NoteSeen(nUserId, nTime);
	write.Commit();
}

// The user a request speaks for. A user id above 0 must come with one of that user's
// credentials; an id of 0 or less is nobody, which only some scripts accept.
Identity CheckUser(ServerStore& store, int64_t nUserId, std::string_view sCredential)
{
	if (nUserId <= 0)
		return Identity::Anonymous;
	if (nUserId > ServerStore::k_nMaxUserId || !SecretDigest_IsWellFormed(sCredential))
		return Identity::Refused;
	uint8_t aDigest[32];
	SecretDigest_Compute(sCredential, aDigest);
	return store.CheckCredential(nUserId, aDigest) ? Identity::User : Identity::Refused;
}

// Reads userId and userSuh; false after answering when the request cannot go on.
bool RequireUser(Context& ctx, int64_t* pUserId, bool bAnonymousAllowed = false)
{
	const std::string* psCredential = Field(ctx, "userSuh");
	if (!IntField(ctx, "userId", INT64_MIN / 2, INT64_MAX / 2, pUserId) || !psCredential)
	{
		Malformed(ctx);
		return false;
	}
	const Identity eIdentity = CheckUser(ctx.store, *pUserId, *psCredential);
	if (eIdentity == Identity::User)
		NoteLogin(ctx, *pUserId);
	if (eIdentity == Identity::User || (eIdentity == Identity::Anonymous && bAnonymousAllowed))
	{
		if (eIdentity == Identity::Anonymous)
			*pUserId = 0;
		return true;
	}
	Forbidden(ctx);
	return false;
}

// The end of a binary post: the replay's byte count and exactly that many bytes to the body's end.
bool ReadReplayTail(WireReader& reader, const uint8_t** ppReplay, size_t* pLength)
{
	int32_t nLength = 0;
	if (!reader.TryReadI32(&nLength) || nLength < 0 || static_cast<size_t>(nLength) != reader.Remaining() ||
		!reader.ReadBytes(static_cast<size_t>(nLength), ppReplay))
		return false;
	*pLength = static_cast<size_t>(nLength);
	return true;
}

// A binary post's sender and replay; false after answering when the post cannot be kept. Only
// whole blocks of versions this game reads are kept, so no client gets one it cannot play.
bool AcceptReplayPost(Context& ctx, int64_t nUserId, std::string_view sCredential, const uint8_t* pReplay, size_t nLength)
{
	if (CheckUser(ctx.store, nUserId, sCredential) != Identity::User)
	{
		Forbidden(ctx);
		return false;
	}
	NoteLogin(ctx, nUserId);
	if (!ReplayBlob_IsWhole(pReplay, nLength))
	{
		Malformed(ctx);
		return false;
	}
	return true;
}

// ---- limits ----------------------------------------------------------------------------------

std::string FormatDate(int64_t nTime, bool bSeconds);

// Empties the replays of accounts long unseen that hold no place on a board, longest unseen first,
// until the store is a sixteenth of its size below nLimit; says in the log what it took. The logins
// noted in memory are written first: an account that logged in a moment ago is no unseen one. The
// size the store has then; a look that leaves it at nLimit is not tried again for a while.
int64_t MakeRoom(ServerStore& store, const ServerLimits& limits, ServerCore::AccountLedger& ledger, int64_t nNow,
	int64_t nLimit)
{
	{
		std::lock_guard<std::mutex> lock(ledger.mutex);
		if (nNow < ledger.nNextReclaim)
			return store.SizeBytes();
	}
	WriteNotedLogins(store, ledger);
	const int64_t nTarget = nLimit - std::max<int64_t>(limits.nStoreMaxBytes / 16, 1 << 20);
	const int64_t nUnseenSince = nNow - static_cast<int64_t>(limits.nReclaimAfterDays) * 86400;
	StoreReclaimed reclaimed;
	const bool bReclaimed = store.Reclaim(nUnseenSince, k_nMaxBoardRows, nTarget, k_nReclaimAccounts, &reclaimed);
	const int64_t nSize = store.SizeBytes();
	if (reclaimed.nAccounts > 0)
		std::fprintf(stderr, "zembra-server: the store was full: emptied the replays of accounts unseen since %s that hold "
			"no place on a board (%d of them, %lld MiB); it holds %lld MiB now\n",
			FormatDate(reclaimed.nLatestSeen, false).substr(0, 10).c_str(), reclaimed.nAccounts,
			static_cast<long long>(reclaimed.nBytes >> 20), static_cast<long long>(nSize >> 20));
	if (!bReclaimed || nSize >= nLimit)
	{
		std::lock_guard<std::mutex> lock(ledger.mutex);
		ledger.nNextReclaim = nNow + k_nReclaimPauseSeconds;
	}
	return nSize;
}

// False when the store has reached its size or its disk its reserve: new rows are refused well
// before a full disk could fail a write. Accounts past their first day may fill the store to its
// size; everything else (new accounts and identities, the rows of accounts in their first day, and
// the reports that take no credential) stops at seven eighths of it, so that a crowd of new
// accounts never refuses the players who have played. Before refusing, the store reclaims the
// replays of accounts long unseen. The log says when the store starts answering "busy", to
// newcomers and to everyone, and when it stops, once each: the operator learns why writes are
// refused, and no client can fill the log by being refused.
bool StoreHasRoom(ServerStore& store, const ServerLimits& limits, const std::string& sStoreFolder, std::atomic<bool>& bFull,
	ServerCore::AccountLedger& ledger, int64_t nNow, bool bNewcomer)
{
	const int64_t nFree = sStoreFolder.empty() ? -1 : ServerLimits_FreeDiskBytes(sStoreFolder);
	const int64_t nTight = limits.nStoreMaxBytes / 8 * 7;
	const int64_t nLimit = bNewcomer ? nTight : limits.nStoreMaxBytes;
	int64_t nSize = store.SizeBytes();
	if (nSize >= nLimit)
		nSize = MakeRoom(store, limits, ledger, nNow, nLimit);
	const bool bStoreCap = nSize >= limits.nStoreMaxBytes;
	const bool bDiskReserve = nFree >= 0 && nFree < limits.nDiskReserveBytes;
	const bool bRoom = !bStoreCap && !bDiskReserve;
	const bool bTight = nSize >= nTight;
	const long long nMiB = 1 << 20;
	if (ledger.bTight.exchange(bTight) != bTight)
	{
		if (bTight)
			std::fprintf(stderr, "zembra-server: the store holds %lld MiB, seven eighths of its store_max_mib of %lld: new "
				"accounts, accounts in their first day and reports without an account are answered busy\n",
				static_cast<long long>(nSize) / nMiB, static_cast<long long>(limits.nStoreMaxBytes) / nMiB);
		else
			std::fprintf(stderr, "zembra-server: the store has room for new accounts again\n");
	}
	if (bFull.exchange(!bRoom) != !bRoom)
	{
		if (bStoreCap)
			std::fprintf(stderr, "zembra-server: the store holds %lld MiB, its store_max_mib is %lld: new rows are answered busy\n",
				static_cast<long long>(nSize) / nMiB, static_cast<long long>(limits.nStoreMaxBytes) / nMiB);
		else if (bDiskReserve)
			std::fprintf(stderr, "zembra-server: the store's disk has %lld MiB free, its disk_reserve_mib is %lld: new rows are answered busy\n",
				static_cast<long long>(nFree) / nMiB, static_cast<long long>(limits.nDiskReserveBytes) / nMiB);
		else
			std::fprintf(stderr, "zembra-server: the store has room again: new rows are kept\n");
	}
	return !bDiskReserve && nSize < nLimit;
}

bool HasRoom(Context& ctx, bool bNewcomer)
{
	if (!StoreHasRoom(ctx.store, ctx.limits, ctx.sStoreFolder, ctx.bStoreFull, ctx.ledger, ctx.nNow, bNewcomer))
	{
		Busy(ctx);
		return false;
	}
	return true;
}

// True when the account is in its first day; *pAccount then tells what it holds.
bool IsNewcomer(Context& ctx, int64_t nUserId, StoreAccount* pAccount)
{
	return ctx.store.GetAccount(nUserId, pAccount) && ctx.nNow - pAccount->nCreated < k_nFirstDaySeconds;
}

// The replays an account may hold: its first day's share for each day it has been here, its first
// included, up to the most any account holds. Accounts a day old cannot fill the store in an hour,
// and a player who keeps playing keeps gaining room.
int64_t ShareOf(const ServerLimits& limits, const StoreAccount& account, int64_t nNow)
{
	const int64_t nDays = std::max<int64_t>(nNow - account.nCreated, 0) / k_nFirstDaySeconds + 1;
	if (nDays >= limits.nAccountMaxBytes / std::max<int64_t>(limits.nNewAccountBytes, 1))
		return limits.nAccountMaxBytes;
	return std::min(limits.nNewAccountBytes * nDays, limits.nAccountMaxBytes);
}

// False after answering when the account would hold more replays than its share once the ones it
// holds changed by nChange bytes, or the store has no room for the account's rows. A write that
// holds no more than before always may.
bool HasShare(Context& ctx, int64_t nUserId, int64_t nChange)
{
	StoreAccount account;
	const bool bKnown = ctx.store.GetAccount(nUserId, &account);
	const bool bNewcomer = bKnown && ctx.nNow - account.nCreated < k_nFirstDaySeconds;
	if (bKnown && nChange > 0 && account.nHeldBytes + nChange > ShareOf(ctx.limits, account, ctx.nNow))
	{
		TooMany(ctx);
		return false;
	}
	return HasRoom(ctx, bNewcomer);
}

// False after answering when the account has posted its share of scores for the last minute, or
// the post's replay would take it past its share of replays (the bests it replaces freed first).
// Rows dated after now were kept while the clock ran ahead: once it is set back they are no
// minute's share, or the account could post nothing until the clock caught up with them.
bool MayPostScore(Context& ctx, int64_t nUserId, const StoreBoardKey& key, int32_t nScore, size_t nReplayBytes)
{
	if (ctx.store.CountPostsSince(nUserId, ctx.nNow - 59, ctx.nNow) >= ctx.limits.nPostsPerMinute)
	{
		TooMany(ctx);
		return false;
	}
	int64_t nChange = 0;
	if (!ctx.store.HeldChangeOfPost(nUserId, key, nScore, ctx.nNow, static_cast<int64_t>(nReplayBytes), &nChange))
	{
		Error(ctx, 500);
		return false;
	}
	return HasShare(ctx, nUserId, nChange);
}

// The same for challenges in the last hour.
bool MaySendChallenge(Context& ctx, int64_t nUserId, size_t nReplayBytes)
{
	if (ctx.store.CountChallengesSince(nUserId, ctx.nNow - 3599, ctx.nNow) >= ctx.limits.nChallengesPerHour)
	{
		TooMany(ctx);
		return false;
	}
	return HasShare(ctx, nUserId, static_cast<int64_t>(nReplayBytes));
}

// Every client of the daemon is on this machine, and any local process may send from any address
// of 127.0.0.0/8; the embedded server's requests carry no address. Either way, one machine.
std::string AddressOf(const std::string& sPeer)
{
	return sPeer.empty() || sPeer.rfind("127.", 0) == 0 ? std::string("this machine") : sPeer;
}

// True when the request's address has made fewer accounts and identities than its share in the
// last minute. Counted in the store, so that daemons sharing a database count them together.
bool MayMakeAccount(ServerStore& store, const ServerRequest& request, const ServerLimits& limits, int64_t nNow)
{
	return store.CountAccountsMadeFrom(AddressOf(request.sPeer), nNow - 60, nNow) < limits.nAccountsPerMinute;
}

void NoteAccountMade(ServerStore& store, const ServerRequest& request, int64_t nNow)
{
	store.NoteAccountMadeFrom(AddressOf(request.sPeer), nNow, nNow - 3600);
}

// ---- time --------------------------------------------------------------------------------------

std::tm LocalTime(int64_t nTime)
{
	const std::time_t t = static_cast<std::time_t>(nTime);
	std::tm tm{};
	localtime_r(&t, &tm);
	return tm;
}

std::string FormatDate(int64_t nTime, bool bSeconds)
{
	const std::tm tm = LocalTime(nTime);
	char sz[64];
	if (bSeconds)
		std::snprintf(sz, sizeof sz, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
			tm.tm_hour, tm.tm_min, tm.tm_sec);
	else
		std::snprintf(sz, sizeof sz, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
			tm.tm_hour, tm.tm_min);
	return sz;
}

StoreBoardKey BoardKey(const std::string& sLeaderboard, int32_t nLevelId, int32_t nMode)
{
	StoreBoardKey key;
	key.sLeaderboard = sLeaderboard;
	key.nLevelId = nLevelId;
	key.nMode = nMode;
	return key;
}

// Period 0 all time, 1 this calendar month, 2 this week (from Monday), 3 today (server-local).
bool SetPeriod(StoreBoardKey* pKey, int64_t nPeriod, int64_t nNow)
{
	if (nPeriod < eStorePeriod_AllTime || nPeriod >= eStorePeriod_Count)
		return false;
	*pKey = ServerStore::PeriodKey(*pKey, static_cast<StorePeriod>(nPeriod), nNow);
	return true;
}

// ---- accounts ----------------------------------------------------------------------------------

// A new credential for the user, written into the login reply.
bool LoginReply(Context& ctx, int64_t nUserId, bool bNewUser)
{
	std::string sCredential, sName;
	uint8_t aDigest[32];
	if (!SecretDigest_MakeSecret(&sCredential) || !ctx.store.GetUserName(nUserId, &sName))
		return false;
	SecretDigest_Compute(sCredential, aDigest);
	if (!ctx.store.AddCredential(nUserId, aDigest, ctx.nNow))
		return false;
	Json(ctx, JsonWriter().Int("userId", nUserId).Text("userSuh", sCredential).Text("displayName", sName)
		.Int("newUser", bNewUser ? 1 : 0));
	return true;
}

void AddUser(Context& ctx)
{
	const std::string* psToken = Field(ctx, "facebookAT");
	StoreSocialUser socialUser;
	if (psToken && !ctx.social.FindByToken(*psToken, &socialUser))
	{
		Forbidden(ctx);
		return;
	}
	// A social identity's own account logs in again; anything else makes an account, which each
	// address may do a few times a minute.
	const bool bNew = !psToken || socialUser.nLinkedUserId <= 0;
	if (bNew && !MayMakeAccount(ctx.store, ctx.request, ctx.limits, ctx.nNow))
	{
		TooMany(ctx);
		return;
	}
	if (!HasRoom(ctx, bNew))
		return;
	// The account, its link and its first credential are kept together or not at all: a reply
	// that failed leaves no account behind that nobody can log in to.
	ServerStore::Write write(ctx.store);
	int64_t nUserId = 0;
	if (!bNew)
		nUserId = socialUser.nLinkedUserId;
	else if (psToken)
	{
		nUserId = ctx.store.AddUser(DisplayName_FromUtf8(socialUser.sName), ctx.nNow);
		if (nUserId && !ctx.store.LinkSocialUser(socialUser.nId, nUserId))
			nUserId = 0;
	}
	else
		nUserId = ctx.store.AddUser(k_szNewPlayerName, ctx.nNow);
	if (!nUserId || !LoginReply(ctx, nUserId, bNew) || !write.Commit())
	{
		Error(ctx, 500);
		return;
	}
	if (bNew)
		NoteAccountMade(ctx.store, ctx.request, ctx.nNow);
	else
		NoteLogin(ctx, nUserId);
}

void Login(Context& ctx)
{
	int64_t nUserId = 0;
	if (!RequireUser(ctx, &nUserId))
		return;
	if (nUserId <= 0)
	{
		Forbidden(ctx);
		return;
	}
	std::string sName;
	if (!ctx.store.GetUserName(nUserId, &sName))
	{
		Error(ctx, 500);
		return;
	}
	Json(ctx, JsonWriter().Int("userId", nUserId).Text("userSuh", *Field(ctx, "userSuh")).Text("displayName", sName)
		.Int("newUser", 0));
}

void UpdateUser(Context& ctx)
{
	int64_t nUserId = 0;
	const std::string* psName = Field(ctx, "displayName");
	const std::string* psToken = Field(ctx, "facebookAT");
	if (!psName && !psToken)
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	int nErrors = 0;
	if (psName)
	{
		if (!DisplayName_IsValid(*psName) || !ctx.store.SetUserName(nUserId, *psName))
			nErrors |= 1;
	}
	if (psToken)
	{
		StoreSocialUser socialUser;
		const bool bFree = ctx.social.FindByToken(*psToken, &socialUser) &&
			(socialUser.nLinkedUserId == 0 || socialUser.nLinkedUserId == nUserId);
		if (!bFree || !ctx.store.LinkSocialUser(socialUser.nId, nUserId))
			nErrors |= 2;
	}
	std::string sName;
	StoreSocialUser linked;
	ctx.store.GetUserName(nUserId, &sName);
	Json(ctx, JsonWriter().Int("userId", nUserId).Text("displayName", sName)
		.Int("hasFacebook", ctx.store.FindSocialUserOfUser(nUserId, &linked) ? 1 : 0).Int("hasTwitter", 0)
		.Int("errors", nErrors));
}

void GetUserInfo(Context& ctx)
{
	int64_t nUserId = 0;
	const std::string* psToken = Field(ctx, "facebookAT");
	if (psToken)
	{
		StoreSocialUser socialUser;
		if (ctx.social.FindByToken(*psToken, &socialUser))
			nUserId = socialUser.nLinkedUserId;
	}
	else if (!IntField(ctx, "userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId))
	{
		Malformed(ctx);
		return;
	}
	std::string sName;
	if (nUserId > 0 && ctx.store.GetUserName(nUserId, &sName))
		Json(ctx, JsonWriter().Int("userId", nUserId).Int("exists", 1).Text("displayName", sName));
	else
		Json(ctx, JsonWriter().Int("userId", -1).Int("exists", 0).Text("displayName", ""));
}

void ChangeFacebook(Context& ctx)
{
	const std::string* psToken = Field(ctx, "facebookAT");
	int64_t nUserId = 0;
	if (!psToken)
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	StoreSocialUser socialUser;
	if (!ctx.social.FindByToken(*psToken, &socialUser))
	{
		Forbidden(ctx);
		return;
	}
	Json(ctx, JsonWriter().Int("success", ctx.store.LinkSocialUser(socialUser.nId, nUserId) ? 1 : 0));
}

void GetServerStatus(Context& ctx)
{
	Json(ctx, JsonWriter().Int("exists", 1));
}

// ---- scores ------------------------------------------------------------------------------------

void PostHighScore(Context& ctx)
{
	WireReader reader(reinterpret_cast<const uint8_t*>(ctx.request.sBody.data()), ctx.request.sBody.size());
	int32_t nMagic = 0, nGameId = 0, nLevelId = 0, nMode = 0, nScore = 0, nZero = 0;
	std::string_view sUserId, sCredential, sLeaderboard;
	const uint8_t* pReplay = nullptr;
	size_t nReplayLength = 0;
	int64_t nUserId = 0;
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nPostHighScoreMagic || !reader.TryReadI32(&nGameId) ||
		!reader.TryReadI32(&nLevelId) || !reader.TryReadI32(&nMode) || !reader.ReadText(&sUserId) ||
		!reader.ReadText(&sCredential) || !reader.ReadText(&sLeaderboard) || !reader.TryReadI32(&nScore) ||
		!reader.TryReadI32(&nZero) || !ReadReplayTail(reader, &pReplay, &nReplayLength) ||
		!ParseInt(sUserId, INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !IsLeaderboardName(sLeaderboard))
	{
		Malformed(ctx);
		return;
	}
	const StoreBoardKey key = BoardKey(std::string(sLeaderboard), nLevelId, nMode);
	if (!AcceptReplayPost(ctx, nUserId, sCredential, pReplay, nReplayLength) ||
		!MayPostScore(ctx, nUserId, key, nScore, nReplayLength))
		return;
	const std::string sReplay(reinterpret_cast<const char*>(pReplay), nReplayLength);
	StoreRankedScore ranked;
	if (!ctx.store.AddScore(nUserId, key, nScore, ctx.nNow, sReplay) || !ctx.store.GetRank(key, nUserId, &ranked))
	{
		Error(ctx, 500);
		return;
	}
	Json(ctx, JsonWriter().Int("rank", ranked.nRank));
}

void CanPostHighScore(Context& ctx)
{
	int32_t nLevelId = 0, nMode = 0, nScore = 0;
	const std::string* psLeaderboard = Field(ctx, "leaderboard");
	int64_t nUserId = 0;
	if (!Int32Field(ctx, "levelId", &nLevelId) || !Int32Field(ctx, "mode", &nMode) || !Int32Field(ctx, "score", &nScore) ||
		!psLeaderboard || !IsLeaderboardName(*psLeaderboard))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	StoreBoardKey allTime = BoardKey(*psLeaderboard, nLevelId, nMode);
	StoreBoardKey today = allTime;
	SetPeriod(&today, 3, ctx.nNow);
	int32_t nTopScore = 0, nTodayScore = 0;
	int64_t nPosted = 0, nLastPost = 0;
	const bool bTop = ctx.store.GetBestScore(nUserId, allTime, &nTopScore, &nPosted);
	const bool bToday = ctx.store.GetBestScore(nUserId, today, &nTodayScore, &nPosted);
	const bool bLast = ctx.store.GetLastPost(nUserId, allTime, &nLastPost);
	Json(ctx, JsonWriter().Int("canUpdate", !bToday || nScore > nTodayScore ? 1 : 0)
		.Text("lastPostDate", bLast ? FormatDate(nLastPost, true) : std::string(k_szNeverPosted))
		.Text("currentDate", FormatDate(ctx.nNow, true))
		.Int("topScore", bTop ? nTopScore : 0)
		.Int("todayScore", bToday ? nTodayScore : 0)
		.Int("levelId", nLevelId));
}

void WriteBoardEntry(WireWriter& writer, const StoreRankedScore& entry)
{
	writer.WriteI32(entry.nRank);
	writer.WriteI32(entry.nScore);
	writer.WriteI32(static_cast<int32_t>(entry.nScoreId));
	writer.WriteTerminatedText(std::to_string(entry.nUserId));
	writer.WriteTerminatedText(entry.sName);
}

void GetLeaderboardData(Context& ctx)
{
	const std::string* psLeaderboard = Field(ctx, "leaderboard");
	int64_t nTopCount = 0, nFriendCount = 0, nPeriod = 0, nUserId = 0;
	int32_t nLevelId = -1, nMode = 0;
	if (!psLeaderboard || !IsLeaderboardName(*psLeaderboard) || !IntField(ctx, "topCount", 0, INT32_MAX, &nTopCount) ||
		!IntField(ctx, "friendCount", 0, INT32_MAX, &nFriendCount) || !Int32Field(ctx, "mode", &nMode) ||
		!IntField(ctx, "timeperiod", 0, 3, &nPeriod) || (Field(ctx, "levelId") && !Int32Field(ctx, "levelId", &nLevelId)))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	StoreBoardKey key = BoardKey(*psLeaderboard, nLevelId, nMode);
	SetPeriod(&key, nPeriod, ctx.nNow);

	// Friends are the token's other social identities that play here under a linked account.
	std::vector<int64_t> friendIds;
	const std::string* psToken = Field(ctx, "facebookAT");
	StoreSocialUser socialUser;
	if (psToken && ctx.social.FindByToken(*psToken, &socialUser))
	{
		for (const StoreSocialUser& other : ctx.store.ListOtherSocialUsers(socialUser.nId, SocialProvider::k_nMaxFriends))
		{
			if (other.nLinkedUserId > 0)
				friendIds.push_back(other.nLinkedUserId);
		}
	}
	StoreLeaderboard board;
	if (!ctx.store.GetLeaderboard(key, nUserId, std::min<int>(static_cast<int>(nTopCount), k_nMaxBoardRows), friendIds,
			std::min<int>(static_cast<int>(nFriendCount), k_nMaxBoardRows), &board))
	{
		Error(ctx, 500);
		return;
	}
	WireWriter writer;
	writer.WriteI32(k_nLeaderboardMagic);
	writer.WriteI32(board.nTotal);
	const bool bRanked = board.own.nRank > 0;
	writer.WriteI32(bRanked ? board.own.nRank : -1);
	writer.WriteI32(bRanked ? board.own.nScore : 0);
	writer.WriteI32(bRanked ? static_cast<int32_t>(board.own.nScoreId) : -1);
	writer.WriteI32(static_cast<int32_t>(board.top.size()));
	for (const StoreRankedScore& entry : board.top)
		WriteBoardEntry(writer, entry);
	writer.WriteI32(static_cast<int32_t>(board.friends.size()));
	for (const StoreRankedScore& entry : board.friends)
		WriteBoardEntry(writer, entry);
	Binary(ctx, writer);
}

void GetLeaderboardUserData(Context& ctx)
{
	int64_t nScoreId = 0;
	std::string sReplay;
	if (!IntField(ctx, "scoreId", INT64_MIN / 2, INT64_MAX / 2, &nScoreId))
	{
		Malformed(ctx);
		return;
	}
	// A replay emptied (its score is nobody's best any more, or a full store took it back) is gone.
	if (nScoreId <= 0 || !ctx.store.GetScoreReplay(nScoreId, &sReplay) || sReplay.empty())
	{
		NotFound(ctx);
		return;
	}
	Binary(ctx, sReplay);
}

// ---- challenges --------------------------------------------------------------------------------

struct Addressee { int32_t nSocial; std::string_view sId; };

// A challenge's title and message are shown in other players' mail lists as names are: they
// follow the display-name rules, so no control byte or terminal escape reaches anyone.
bool AreChallengeTextsValid(std::string_view sTitle, std::string_view sMessage)
{
	return DisplayName_IsValid(sTitle) && DisplayName_IsValid(sMessage);
}

// The players here the addressees name, each once however often and by whichever id they are
// named; names of nobody are passed over.
std::vector<int64_t> FindRecipients(Context& ctx, const std::vector<Addressee>& addressees)
{
	std::vector<int64_t> recipients;
	for (const Addressee& addressee : addressees)
	{
		int64_t nId = 0, nRecipient = 0;
		std::string sName;
		if (!ParseInt(addressee.sId, 1, INT64_MAX / 2, &nId))
			continue;
		if (addressee.nSocial == 1)
		{
			StoreSocialUser socialUser;
			if (ctx.store.GetSocialUser(nId, &socialUser))
				nRecipient = socialUser.nLinkedUserId;
		}
		else if (addressee.nSocial == 0 && ctx.store.GetUserName(nId, &sName))
			nRecipient = nId;
		if (nRecipient > 0 && std::find(recipients.begin(), recipients.end(), nRecipient) == recipients.end())
			recipients.push_back(nRecipient);
	}
	return recipients;
}

void SendChallenge(Context& ctx)
{
	WireReader reader(reinterpret_cast<const uint8_t*>(ctx.request.sBody.data()), ctx.request.sBody.size());
	int32_t nMagic = 0, nGameId = 0, nCount = 0, nPark = 0;
	std::string_view sUserId, sCredential, sTitle, sMessage;
	int64_t nUserId = 0;
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nChallengeMagic || !reader.TryReadI32(&nGameId) ||
		!reader.ReadText(&sUserId) || !reader.ReadText(&sCredential) || !reader.ReadText(&sTitle) ||
		!reader.ReadText(&sMessage) || !reader.TryReadI32(&nCount) || nCount < 0 || nCount > k_nMaxAddressees ||
		sTitle.size() > k_nMaxChallengeText || sMessage.size() > k_nMaxChallengeText ||
		!ParseInt(sUserId, INT64_MIN / 2, INT64_MAX / 2, &nUserId))
	{
		Malformed(ctx);
		return;
	}
	std::vector<Addressee> addressees;
	for (int32_t i = 0; i < nCount; ++i)
	{
		Addressee addressee{};
		if (!reader.TryReadI32(&addressee.nSocial) || !reader.ReadText(&addressee.sId))
		{
			Malformed(ctx);
			return;
		}
		addressees.push_back(addressee);
	}
	const uint8_t* pReplay = nullptr;
	size_t nReplayLength = 0;
	if (!reader.TryReadI32(&nPark) || !ReadReplayTail(reader, &pReplay, &nReplayLength) ||
		!AreChallengeTextsValid(sTitle, sMessage))
	{
		Malformed(ctx);
		return;
	}
	if (!AcceptReplayPost(ctx, nUserId, sCredential, pReplay, nReplayLength))
		return;
	// Every receiver plays the header's values: one no run can reach is refused here.
	if (!ReplayBlob_ChallengeInRange(pReplay))
	{
		Malformed(ctx);
		return;
	}
	// A challenge that reaches nobody is kept for nobody: its replay would only take room.
	const std::vector<int64_t> recipients = FindRecipients(ctx, addressees);
	if (recipients.empty())
	{
		NotFound(ctx);
		return;
	}
	if (!MaySendChallenge(ctx, nUserId, nReplayLength))
		return;
	// The challenge and every recipient are kept together: a challenge is never answered as sent
	// while some of the players it names would never see it.
	ServerStore::Write write(ctx.store);
	const int64_t nChallengeId = ctx.store.AddChallenge(nUserId, std::string(sTitle), std::string(sMessage), nPark,
		ctx.nNow, std::string(reinterpret_cast<const char*>(pReplay), nReplayLength));
	bool bKept = nChallengeId > 0;
	for (size_t i = 0; bKept && i < recipients.size(); ++i)
		bKept = ctx.store.AddChallengeRecipient(nChallengeId, recipients[i]) > 0;
	if (!bKept || !write.Commit())
	{
		Error(ctx, 500);
		return;
	}
	Json(ctx, JsonWriter().Int("challengeId", nChallengeId));
}

void GetChallenges(Context& ctx)
{
	int64_t nMax = 0, nUserId = 0;
	if (!IntField(ctx, "maxNumChallenges", 0, INT32_MAX, &nMax))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	const std::vector<StoreMail> mail = ctx.store.ListMail(nUserId, std::min<int>(static_cast<int>(nMax), k_nMaxMail));
	WireWriter writer;
	writer.WriteI32(k_nChallengeMagic);
	writer.WriteI32(0);
	writer.WriteI32(0);
	writer.WriteI32(static_cast<int32_t>(mail.size()));
	for (const StoreMail& item : mail)
	{
		writer.WriteI32(item.nDirection);
		writer.WriteTerminatedText(std::to_string(item.nOtherUserId));
		writer.WriteTerminatedText(item.sOtherName);
		writer.WriteTerminatedText(std::to_string(item.nChallengeId));
		writer.WriteTerminatedText(std::to_string(item.nRecipientId));
		writer.WriteTerminatedText(item.sTitle);
		writer.WriteTerminatedText(item.sMessage);
		writer.WriteTerminatedText("");
		writer.WriteTerminatedText(FormatDate(item.nCreated, false));
		writer.WriteI32(item.nResult);
		writer.WriteI32(item.nPark);
	}
	Binary(ctx, writer);
}

void GetChallenge(Context& ctx)
{
	int64_t nChallengeId = 0, nUserId = 0;
	if (!IntField(ctx, "challengeId", INT64_MIN / 2, INT64_MAX / 2, &nChallengeId))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	std::string sReplay;
	if (!ctx.store.GetChallengeReplay(nChallengeId, nUserId, &sReplay) || sReplay.empty())
	{
		NotFound(ctx);
		return;
	}
	Binary(ctx, sReplay);
}

void SetChallengeResult(Context& ctx)
{
	int64_t nChallengeId = 0, nReport = 0, nUserId = 0;
	if (!IntField(ctx, "challengeId", INT64_MIN / 2, INT64_MAX / 2, &nChallengeId) ||
		!IntField(ctx, "challengeResult", INT32_MIN, INT32_MAX, &nReport))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	int32_t nResult = 0;
	if (!ctx.store.ReportChallengeResult(nChallengeId, nUserId, nReport == 1, &nResult))
	{
		NotFound(ctx);
		return;
	}
	Json(ctx, JsonWriter().Int("result", nResult));
}

// ---- news, gifts, assets, videos and reports ---------------------------------------------------

void GetNews(Context& ctx)
{
	int64_t nMax = 0, nSkipId = 0, nUserId = 0;
	if (!IntField(ctx, "maxNews", 0, INT32_MAX, &nMax) || !IntField(ctx, "skipId", INT32_MIN, INT32_MAX, &nSkipId))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId, true))
		return;
	const std::vector<StoreNews> news = ctx.store.ListNews(std::min<int>(static_cast<int>(nMax), k_nMaxNews), nSkipId);
	WireWriter writer;
	writer.WriteI32(static_cast<int32_t>(news.size()));
	for (const StoreNews& item : news)
	{
		writer.WriteI32(static_cast<int32_t>(item.nId));
		writer.WriteTerminatedText(item.sTitle);
		writer.WriteTerminatedText(item.sDate);
		writer.WriteTerminatedText(item.sText);
	}
	Binary(ctx, writer);
}

void GetAllGifts(Context& ctx)
{
	int64_t nUserId = 0;
	if (!RequireUser(ctx, &nUserId, true))
		return;
	// Without an account nothing could acknowledge a gift, so nobody gets any.
	const std::vector<StoreGift> gifts = nUserId > 0 ? ctx.store.ListGifts(nUserId, k_nMaxGifts) : std::vector<StoreGift>();
	std::string sNonce;
	if (!ServerRandom_Hex(8, &sNonce) || (nUserId > 0 && !ctx.store.SetGiftNonce(nUserId, sNonce)))
	{
		Error(ctx, 500);
		return;
	}
	WireWriter writer;
	writer.WriteI32(k_nGiftListVersion);
	writer.WriteI32(static_cast<int32_t>(gifts.size()));
	writer.WriteTerminatedText(sNonce);
	for (const StoreGift& gift : gifts)
	{
		writer.WriteI32(static_cast<int32_t>(gift.nId));
		writer.WriteI32(gift.bGlobal ? 1 : 0);
		writer.WriteI32(gift.nKind);
		writer.WriteI32(4);
		writer.WriteI32(gift.nAmount);
	}
	Binary(ctx, writer);
}

void RevokeGift(Context& ctx)
{
	int64_t nGiftId = 0, nUserId = 0;
	const std::string* psResponse = Field(ctx, "response");
	if (!psResponse || !IntField(ctx, "giftId", INT64_MIN / 2, INT64_MAX / 2, &nGiftId))
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId))
		return;
	// Only the latest listing's nonce counts: an acknowledgement replayed from an older listing,
	// or one for a gift this user was never shown, changes nothing.
	// An acknowledgement the store did not keep is answered as failed, so that the game asks again.
	std::string sNonce;
	bool bLost = false;
	if (ctx.store.GetGiftNonce(nUserId, &sNonce) && sNonce.size() == psResponse->size() &&
		CRYPTO_memcmp(sNonce.data(), psResponse->data(), sNonce.size()) == 0)
		ctx.store.AcknowledgeGift(nGiftId, nUserId, &bLost);
	if (bLost)
	{
		Error(ctx, 500);
		return;
	}
	Ok(ctx);
}

void GetAssetInfo(Context& ctx)
{
	int64_t nUserId = 0;
	const std::string* psAsset = Field(ctx, "asset");
	if (!psAsset)
	{
		Malformed(ctx);
		return;
	}
	if (!RequireUser(ctx, &nUserId, true))
		return;
	StoreAsset asset;
	if (!ctx.store.GetAsset(*psAsset, &asset))
	{
		if (*psAsset != k_szSignageAsset)
		{
			NotFound(ctx);
			return;
		}
		// The universal signage picture our tools make, until an operator names another.
		asset = StoreAsset{0, k_szSignageAsset, 0, "signage_universal.jpg"};
	}
	WireWriter writer;
	writer.WriteI32(std::max(asset.nId, 0));
	writer.WriteTerminatedText(asset.sName);
	writer.WriteI32(asset.nVersion);
	writer.WriteTerminatedText(asset.sFile);
	Binary(ctx, writer);
}

void GetVideoChallenges(Context& ctx)
{
	int32_t nLevel = 0;
	if (!Int32Field(ctx, "level", &nLevel))
	{
		Malformed(ctx);
		return;
	}
	const std::vector<StoreVideo> videos = ctx.store.ListVideos(nLevel, k_nMaxVideos);
	WireWriter writer;
	writer.WriteI32(k_nVideoListVersion);
	writer.WriteI32(static_cast<int32_t>(videos.size()));
	for (const StoreVideo& video : videos)
	{
		writer.WriteI32(video.nLevel);
		for (int32_t n : video.anThousandths)
			writer.WriteI32(n);
		writer.WriteTerminatedText(video.sTitle);
		writer.WriteTerminatedText(video.sTag);
		writer.WriteTerminatedText(video.sVideoId);
	}
	Binary(ctx, writer);
}

void PostSessionTimes(Context& ctx)
{
	int64_t nUserId = 0;
	int32_t nCount = 0, nSeconds = 0;
	const std::string* psDate = Field(ctx, "date");
	if (!IntField(ctx, "userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !Int32Field(ctx, "sessionCount", &nCount) ||
		!Int32Field(ctx, "sessionTime", &nSeconds) || !psDate || psDate->size() > k_nMaxShortText)
	{
		Malformed(ctx);
		return;
	}
	// Reports take no credential, so anyone can send them: they stop where newcomers' rows do, or
	// they alone could fill the disk and refuse every player.
	if (!HasRoom(ctx, true))
		return;
	if (!ctx.store.AddSession(nUserId, nCount, nSeconds, *psDate, ctx.nNow))
	{
		Error(ctx, 500);
		return;
	}
	Ok(ctx);
}

void Dau(Context& ctx)
{
	int64_t nUserId = 0;
	int32_t nPlatform = 0;
	if (!IntField(ctx, "userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !Int32Field(ctx, "platform", &nPlatform))
	{
		Malformed(ctx);
		return;
	}
	if (!HasRoom(ctx, true))
		return;
	if (!ctx.store.AddDailyActivity(nUserId, nPlatform, ctx.nNow))
	{
		Error(ctx, 500);
		return;
	}
	Ok(ctx);
}

void VideoViewed(Context& ctx)
{
	int64_t nUserId = 0;
	const std::string* psVideo = Field(ctx, "videoId");
	if (!psVideo || psVideo->empty() || psVideo->size() > k_nMaxShortText)
	{
		Malformed(ctx);
		return;
	}
	StoreAccount account;
	if (!RequireUser(ctx, &nUserId, true) || !HasRoom(ctx, nUserId <= 0 || IsNewcomer(ctx, nUserId, &account)))
		return;
	if (!ctx.store.AddVideoView(nUserId, *psVideo, ctx.nNow))
	{
		Error(ctx, 500);
		return;
	}
	Ok(ctx);
}

// Scripts that only read may run on a read connection, beside the writes and each other.
enum class Access { Read, Write };

struct Script
{
	const char* szName;
	BodyKind eBody;
	const char* szReplyType;
	void (*pfnHandle)(Context&);
	Access eAccess;
};

const Script k_aScripts[] = {
	{"addUser", BodyKind::Form, k_szJson, AddUser, Access::Write},
	{"login", BodyKind::Form, k_szJson, Login, Access::Read},
	{"updateUser", BodyKind::Form, k_szJson, UpdateUser, Access::Write},
	{"getUserInfo", BodyKind::Form, k_szJson, GetUserInfo, Access::Read},
	{"changeFacebook", BodyKind::Form, k_szJson, ChangeFacebook, Access::Write},
	{"getServerStatus", BodyKind::Form, k_szJson, GetServerStatus, Access::Read},
	{"postHighScore", BodyKind::Binary, k_szJson, PostHighScore, Access::Write},
	{"canPostHighScore", BodyKind::Form, k_szJson, CanPostHighScore, Access::Read},
	{"getLeaderboardData", BodyKind::Form, k_szBinary, GetLeaderboardData, Access::Read},
	{"getLeaderboardUserData", BodyKind::Form, k_szBinary, GetLeaderboardUserData, Access::Read},
	{"sendChallenge", BodyKind::Binary, k_szJson, SendChallenge, Access::Write},
	{"getChallenges", BodyKind::Form, k_szBinary, GetChallenges, Access::Read},
	{"getChallenge", BodyKind::Form, k_szBinary, GetChallenge, Access::Read},
	{"setChallengeResult", BodyKind::Form, k_szJson, SetChallengeResult, Access::Write},
	{"getNews", BodyKind::Form, k_szBinary, GetNews, Access::Read},
	{"getAllGifts", BodyKind::Form, k_szBinary, GetAllGifts, Access::Write},
	{"revokeGift", BodyKind::Form, k_szJson, RevokeGift, Access::Write},
	{"getAssetInfo", BodyKind::Form, k_szBinary, GetAssetInfo, Access::Read},
	{"getVideoChallenges", BodyKind::Form, k_szBinary, GetVideoChallenges, Access::Read},
	{"postSessionTimes", BodyKind::Form, k_szJson, PostSessionTimes, Access::Write},
	{"dau", BodyKind::Form, k_szJson, Dau, Access::Write},
	{"videoViewed", BodyKind::Form, k_szJson, VideoViewed, Access::Write},
};

void PlainError(ServerResponse* pResponse, int nStatus)
{
	pResponse->nStatus = nStatus;
	pResponse->sContentType = "text/plain";
	pResponse->sBody.clear();
}

const char* const k_szScriptSuffix = ".php";
const char* const k_szStoragePrefix = "/storage/";
const char* const k_szSocialPrefix = "/social/";

bool StartsWith(const std::string& s, const char* szPrefix)
{
	return s.rfind(szPrefix, 0) == 0;
}

// The script a path names ("/<name>.php"), or null.
const Script* FindScript(const std::string& sPath)
{
	const size_t nSuffix = sPath.size() > 5 ? sPath.size() - 4 : 0;
	if (nSuffix <= 1 || sPath[0] != '/' || sPath.compare(nSuffix, 4, k_szScriptSuffix) != 0)
		return nullptr;
	const std::string_view sName = std::string_view(sPath).substr(1, nSuffix - 1);
	for (const Script& script : k_aScripts)
	{
		if (sName == script.szName)
			return &script;
	}
	return nullptr;
}

int ScriptIndex(const Script* pScript)
{
	return pScript ? static_cast<int>(pScript - k_aScripts) : -1;
}

// What a reply that was to say a write was kept says instead when the write was lost after all:
// the failure each script's client takes for any status outside 2xx.
void WriteLost(ServerResponse* pResponse)
{
	pResponse->nStatus = 500;
	pResponse->sBody = pResponse->sContentType == k_szJson ? "{\"error\":1}" : "";
}

// ---- operator content --------------------------------------------------------------------------

std::vector<std::string> SplitFields(const std::string& sLine)
{
	std::vector<std::string> parts;
	size_t nStart = 0;
	while (true)
	{
		const size_t nBar = sLine.find('|', nStart);
		parts.push_back(sLine.substr(nStart, nBar == std::string::npos ? std::string::npos : nBar - nStart));
		if (nBar == std::string::npos)
			return parts;
		nStart = nBar + 1;
	}
}

// A refused line as the operator's terminal is shown it: a file that is not text (a picture named
// by mistake, a line of megabytes) neither floods the terminal nor sends it control sequences.
std::string SeedLineShown(const std::string& sLine)
{
	const size_t k_nShownBytes = 120;
	std::string sShown = sLine.substr(0, k_nShownBytes);
	for (char& c : sShown)
	{
		if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
			c = '?';
	}
	return sLine.size() > k_nShownBytes ? sShown + "..." : sShown;
}

bool SeedLine(ServerStore& store, const std::vector<std::string>& parts, int64_t nNow)
{
	const std::string& sKind = parts[0];
	int64_t an[5] = {};
	auto ints = [&](size_t nFirst, size_t nCount, int64_t nMin) {
		for (size_t i = 0; i < nCount; ++i)
		{
			if (!ParseInt(parts[nFirst + i], nMin, INT32_MAX, &an[i]))
				return false;
		}
		return true;
	};
	auto shortTexts = [&](size_t nFirst, size_t nCount) {
		for (size_t i = 0; i < nCount; ++i)
		{
			if (parts[nFirst + i].size() > k_nMaxShortText)
				return false;
		}
		return true;
	};
	if (sKind == "news" && parts.size() == 4)
		return parts[3].size() <= 1022 && shortTexts(1, 2) && store.AddNews(parts[1], parts[2], parts[3]) > 0;
	if (sKind == "gift" && parts.size() == 4)
	{
		int64_t nUser = 0;
		if (parts[1] != "*" && !ParseInt(parts[1], 1, ServerStore::k_nMaxUserId, &nUser))
			return false;
		// The game credits a currency gift only with an amount above 0.
		return ints(2, 2, 0) && an[1] > 0 && store.AddGift(nUser, static_cast<int32_t>(an[0]), static_cast<int32_t>(an[1]), nNow) > 0;
	}
	if (sKind == "asset" && parts.size() == 5)
	{
		if (!ParseInt(parts[2], 0, INT32_MAX, &an[0]) || !ParseInt(parts[3], INT32_MIN, INT32_MAX, &an[1]) ||
			parts[1].empty() || parts[4].empty() || !shortTexts(1, 1) || !shortTexts(4, 1))
			return false;
		return store.SetAsset({static_cast<int32_t>(an[0]), parts[1], static_cast<int32_t>(an[1]), parts[4]});
	}
	if (sKind == "video" && parts.size() == 9)
	{
		StoreVideo video;
		if (!ints(1, 5, INT32_MIN) || !shortTexts(6, 3))
			return false;
		video.nLevel = static_cast<int32_t>(an[0]);
		for (int i = 0; i < 4; ++i)
			video.anThousandths[i] = static_cast<int32_t>(an[1 + i]);
		video.sTitle = parts[6];
		video.sTag = parts[7];
		video.sVideoId = parts[8];
		return store.AddVideo(video) > 0;
	}
	return false;
}
}

ServerCore::ServerCore() = default;

ServerCore::~ServerCore()
{
	Finalise();
}

bool ServerCore::Initialise(const ServerCoreSetup& setup)
{
	Finalise();
	pLedger = std::make_unique<AccountLedger>();
	limits = setup.limits;
	sStoreFolder.clear();
	if (ServerStore::IsDatabaseAddress(setup.sStorePath))
		sStoreFolder = setup.sDataFolder;
	else if (setup.sStorePath != ":memory:")
	{
		const size_t nSlash = setup.sStorePath.rfind('/');
		sStoreFolder = nSlash == std::string::npos ? "." : setup.sStorePath.substr(0, std::max<size_t>(nSlash, 1));
	}
	if (!sStoreFolder.empty())
	{
		std::string sBadKey;
		if (!ServerLimits_Load(sStoreFolder, &limits, &sBadKey))
		{
			std::fprintf(stderr, "zembra-server: limits.conf: bad %s\n", sBadKey.c_str());
			return false;
		}
	}
	sStorePath = setup.sStorePath;
	sSocialSecret = setup.keys.sSocialSecret;
	if (!store.Initialise(setup.sStorePath) ||
		!storage.Initialise(setup.keys.sStorageKeyId, setup.keys.sStorageSecret, setup.storageRoots) ||
		!social.Initialise(&store, setup.keys.sSocialSecret))
	{
		Finalise();
		return false;
	}
	// The log is copied back into the file beside the writes, not by the commit that grows it past
	// its size while the writes behind it wait; with no connection for that, SQLite does it as usual.
	// A PostgreSQL store has no such log.
	if (sStorePath != ":memory:" && !ServerStore::IsDatabaseAddress(sStorePath) && checkpointStore.Initialise(sStorePath) &&
		store.HandOverCheckpoints(LogGrown, this))
	{
		bCheckpointStop = false;
		nLogPages = 0;
		nLogCopied = 0;
		nLogTried = 0;
		checkpointThread = std::thread(Checkpoints, this);
	}
	bInitialised = true;
	return true;
}

void ServerCore::LogGrown(void* pCore, int nPages)
{
	auto* pSelf = static_cast<ServerCore*>(pCore);
	std::lock_guard<std::mutex> lock(pSelf->checkpointMutex);
	// A log shorter than before was started again: none of it is in the file yet.
	if (nPages < pSelf->nLogPages)
		pSelf->nLogCopied = pSelf->nLogTried = 0;
	pSelf->nLogPages = nPages;
	if (pSelf->CheckpointDue())
		pSelf->checkpointWake.notify_one();
}

// The pages not yet copied, not all the log holds: a log that readers kept from being started
// again stays past its size, and counting all of it would copy (and sync) after every commit.
//
// A pass that left pages uncopied (a reader outside the server still reads them, or the disk is
// full) is not tried again until the log has grown: trying at once would find the same and spin.
bool ServerCore::CheckpointDue() const
{
	return nLogPages - std::min(nLogCopied, nLogPages) >= k_nCheckpointPages && nLogPages != nLogTried;
}

void ServerCore::Checkpoints(ServerCore* pSelf)
{
	std::unique_lock<std::mutex> lock(pSelf->checkpointMutex);
	int nLogBefore = 0, nCopiedBefore = 0;   // as the last pass found them
	while (true)
	{
		pSelf->checkpointWake.wait(lock, [pSelf] { return pSelf->bCheckpointStop || pSelf->CheckpointDue(); });
		if (pSelf->bCheckpointStop)
			return;
		pSelf->nLogTried = pSelf->nLogPages;
		pSelf->bCheckpointPass = true;
		lock.unlock();
		// A checkpoint that fails (a full disk) leaves the log as it was: every commit in it stays
		// kept, and the next one tries again.
		int nLog = 0, nCopied = 0;
		bool bCopied = pSelf->checkpointStore.Checkpoint(ServerStore::CheckpointMode::Beside, &nLog, &nCopied);
		// The log is started again only by a write that begins once all of it is copied, and under
		// a steady load the next write always begins before the copy is done: the log would grow
		// for as long as writes go on, counted against the store's size, and every commit would
		// lengthen the file, whose sync then waits for the file system's journal. So a long log is
		// finished off while the writes wait for a moment: little is left to copy by then. They
		// wait here, between two groups, rather than in SQLite's own wait for the writing lock,
		// which polls at growing intervals: under a steady load it found the lock taken for as long
		// as the load lasted while the log grew uncopied, and a write kept out by it slept on for up
		// to 25 ms after the lock was free.
		// Starting the log again waits for every reader to leave it, an operator's sqlite3 session
		// or backup outside the server too, for as long as it reads, while every write waits. The
		// server's own readers leave within a request, so a copy they cut short stops at a later
		// page each pass; one that stops at the same page again is held by a reader that stays.
		if (nLog < nLogBefore)
			nCopiedBefore = 0;   // started again meanwhile
		const bool bNoReaderStays = nCopied >= nLog || nCopied > nCopiedBefore;
		if (bCopied)
		{
			nLogBefore = nLog;
			nCopiedBefore = nCopied;
		}
		if (bCopied && nLog >= k_nRestartPages && bNoReaderStays)
		{
			int nRestartLog = 0, nRestartCopied = 0;
			pSelf->HoldWrites(true);
			const bool bRestarted =
				pSelf->checkpointStore.Checkpoint(ServerStore::CheckpointMode::StartAgain, &nRestartLog, &nRestartCopied);
			pSelf->HoldWrites(false);
			if (bRestarted)
			{
				nLog = nLogBefore = nRestartLog;
				nCopied = nCopiedBefore = nRestartCopied;
			}
		}
		lock.lock();
		// Unless the log was started again meanwhile (and LogGrown counted it as not copied).
		if (bCopied && pSelf->nLogPages >= nLog)
			pSelf->nLogCopied = nCopied;
		pSelf->bCheckpointPass = false;
	}
}

// Held: once the group under way (if any) is done, no other begins until it is let go.
void ServerCore::HoldWrites(bool bHold)
{
	std::unique_lock<std::mutex> lock(writesMutex);
	bWritesHeld = bHold;
	nWriteHolds += bHold ? 1 : 0;
	if (bHold)
		writesDone.wait(lock, [this] { return !bWriting; });
	else
		writesDone.notify_all();
}

void ServerCore::Finalise()
{
	if (checkpointThread.joinable())
	{
		{
			std::lock_guard<std::mutex> lock(checkpointMutex);
			bCheckpointStop = true;
		}
		checkpointWake.notify_all();
		checkpointThread.join();
	}
	checkpointStore.Finalise();
	idleReaders.clear();
	if (bInitialised)
		WriteLogins();
	store.Finalise();
	bInitialised = false;
}

bool ServerCore::CheckpointsIdleForTests()
{
	std::lock_guard<std::mutex> lock(checkpointMutex);
	return !bCheckpointPass && !CheckpointDue();
}

int ServerCore::WriteHoldsForTests()
{
	std::lock_guard<std::mutex> lock(writesMutex);
	return nWriteHolds;
}

int ServerCore::PendingWritesForTests()
{
	std::lock_guard<std::mutex> lock(writesMutex);
	return static_cast<int>(pendingWrites.size());
}

int64_t ServerCore::Now() const
{
	return nFixedNow ? nFixedNow : static_cast<int64_t>(std::time(nullptr));
}

void ServerCore::HandleRequest(const ServerRequest& request, ServerResponse* pResponse, void* pCore)
{
	static_cast<ServerCore*>(pCore)->Handle(request, pResponse);
}

void ServerCore::HandleRequests(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount,
	void* pCore)
{
	static_cast<ServerCore*>(pCore)->Handle(ppRequests, ppResponses, nCount);
}

bool ServerCore::TakesWriter(const ServerRequest& request, void* pCore)
{
	return !static_cast<ServerCore*>(pCore)->ReadsOnly(request);
}

// Storage downloads and the scripts that only read; with a store in memory, whose rows no read
// connection sees, only the downloads.
bool ServerCore::ReadsOnly(const ServerRequest& request) const
{
	if (StartsWith(request.sPath, k_szStoragePrefix))
		return true;
	return ScriptReadsOnly(ScriptIndex(FindScript(request.sPath)));
}

bool ServerCore::ScriptReadsOnly(int nScript) const
{
	return nScript >= 0 && k_aScripts[nScript].eAccess == Access::Read && sStorePath != ":memory:";
}

struct ServerCore::Reader
{
	ServerStore store;
	SocialProvider social;
};

struct ServerCore::PendingWrite
{
	const ServerRequest* pRequest = nullptr;
	int nScript = -1;   // as Handle found it
	ServerResponse* pResponse = nullptr;
	bool bDone = false;
};

void ServerCore::Handle(const ServerRequest& request, ServerResponse* pResponse)
{
	const ServerRequest* pRequest = &request;
	Handle(&pRequest, &pResponse, 1);
}

void ServerCore::Handle(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount)
{
	std::vector<PendingWrite> writes;
	for (size_t i = 0; i < nCount; ++i)
	{
		const ServerRequest& request = *ppRequests[i];
		ServerResponse* pResponse = ppResponses[i];
		*pResponse = ServerResponse();
		if (!bInitialised)
		{
			PlainError(pResponse, 503);
			continue;
		}
		const std::string& sPath = request.sPath;
		if (StartsWith(sPath, k_szStoragePrefix))
		{
			storage.Handle(request, sPath.substr(std::string(k_szStoragePrefix).size()), Now(), pResponse);
			continue;
		}
		// Found once, here: the route and any write waiting for the writer take it from this.
		const int nScript = ScriptIndex(FindScript(sPath));
		if (ScriptReadsOnly(nScript))
		{
			if (std::unique_ptr<Reader> pReader = TakeReader())
			{
				Route(request, nScript, pResponse, pReader->store, pReader->social);
				ReturnReader(std::move(pReader));
				continue;
			}
		}
		PendingWrite& write = writes.emplace_back();
		write.pRequest = &request;
		write.nScript = nScript;
		write.pResponse = pResponse;
	}
	if (!writes.empty())
		HandleWrites(writes);
}

// The first thread to find the writing connection free runs every write waiting for it, its own
// among them; the others wait for their answers.
void ServerCore::HandleWrites(std::vector<PendingWrite>& writes)
{
	std::unique_lock<std::mutex> lock(writesMutex);
	for (PendingWrite& write : writes)
		pendingWrites.push_back(&write);
	auto allDone = [&writes] {
		return std::all_of(writes.begin(), writes.end(), [](const PendingWrite& write) { return write.bDone; });
	};
	while (!allDone())
	{
		if (bWriting || bWritesHeld)
		{
			writesDone.wait(lock);
			continue;
		}
		bWriting = true;
		std::vector<PendingWrite*> batch;
		batch.swap(pendingWrites);
		lock.unlock();
		RunWrites(batch);
		lock.lock();
		for (PendingWrite* pWrite : batch)
			pWrite->bDone = true;
		bWriting = false;
		writesDone.notify_all();
	}
}

void ServerCore::WriteLogins()
{
	WriteNotedLogins(store, *pLedger);
}

void ServerCore::RunWrites(const std::vector<PendingWrite*>& batch)
{
	// The logins noted since the last writes go to the disk with these, in the same sync.
	bool bLogins = false;
	{
		std::lock_guard<std::mutex> lock(pLedger->mutex);
		bLogins = !pLedger->logins.empty();
	}
	if (batch.size() == 1 && !bLogins)
	{
		Route(*batch[0]->pRequest, batch[0]->nScript, batch[0]->pResponse, store, social);
		return;
	}
	ServerStore::Group group(store);
	WriteLogins();
	for (PendingWrite* pWrite : batch)
		Route(*pWrite->pRequest, pWrite->nScript, pWrite->pResponse, store, social);
	if (group.Commit())
		return;
	for (PendingWrite* pWrite : batch)
	{
		if (pWrite->pResponse->nStatus == 200)
			WriteLost(pWrite->pResponse);
	}
}

std::unique_ptr<ServerCore::Reader> ServerCore::TakeReader()
{
	if (sStorePath == ":memory:")
		return nullptr;
	{
		std::lock_guard<std::mutex> lock(readersMutex);
		if (!idleReaders.empty())
		{
			std::unique_ptr<Reader> pReader = std::move(idleReaders.back());
			idleReaders.pop_back();
			return pReader;
		}
	}
	auto pReader = std::make_unique<Reader>();
	if (!pReader->store.InitialiseReader(sStorePath) || !pReader->social.Initialise(&pReader->store, sSocialSecret))
		return nullptr;
	return pReader;
}

void ServerCore::ReturnReader(std::unique_ptr<Reader> pReader)
{
	std::lock_guard<std::mutex> lock(readersMutex);
	idleReaders.push_back(std::move(pReader));
}

void ServerCore::Route(const ServerRequest& request, int nScript, ServerResponse* pResponse, ServerStore& routeStore,
	SocialProvider& routeSocial)
{
	const std::string& sPath = request.sPath;
	if (StartsWith(sPath, k_szSocialPrefix))
	{
		std::vector<FormField> fields, queryFields;
		if (request.sBody.size() > k_nMaxFormBodyBytes)
		{
			PlainError(pResponse, 413);
			return;
		}
		if (!FormBody_Decode(request.sBody, &fields) || !FormBody_Decode(request.sQuery, &queryFields))
		{
			PlainError(pResponse, 400);
			return;
		}
		fields.insert(fields.end(), queryFields.begin(), queryFields.end());
		const std::string sRoute = sPath.substr(std::string(k_szSocialPrefix).size());
		// A new identity is an account too: a few a minute from each address, and only while the
		// store has room for newcomers.
		const int64_t nNow = Now();
		int nNewRefused = 0;
		if (sRoute == "login" && !MayMakeAccount(routeStore, request, limits, nNow))
			nNewRefused = 429;
		else if (sRoute == "login" && !StoreHasRoom(routeStore, limits, sStoreFolder, bStoreFull, *pLedger, nNow, true))
			nNewRefused = 503;
		if (routeSocial.Handle(sRoute, fields, nNow, pResponse, nNewRefused))
			NoteAccountMade(routeStore, request, nNow);
		return;
	}
	if (nScript < 0)
	{
		PlainError(pResponse, 404);
		return;
	}
	const Script* pScript = &k_aScripts[nScript];
	Context ctx{request, pResponse, routeStore, routeSocial, Now(), pScript->szReplyType, {}, limits, sStoreFolder, bStoreFull,
		*pLedger};
	if (request.sMethod != "POST")
	{
		Error(ctx, 405);
		return;
	}
	const size_t nLimit = pScript->eBody == BodyKind::Form ? k_nMaxFormBodyBytes : k_nMaxBinaryBodyBytes;
	if (request.sBody.size() > nLimit)
	{
		Error(ctx, 413);
		return;
	}
	if (pScript->eBody == BodyKind::Form && !FormBody_Decode(request.sBody, &ctx.fields))
	{
		Malformed(ctx);
		return;
	}
	pScript->pfnHandle(ctx);
}

bool ServerCore::Seed(const std::string& sLines, std::string* pError)
{
	std::istringstream in(sLines);
	std::string sLine;
	for (int nLine = 1; std::getline(in, sLine); ++nLine)
	{
		if (!sLine.empty() && sLine.back() == '\r')
			sLine.pop_back();
		if (sLine.empty() || sLine[0] == '#')
			continue;
		if (!SeedLine(store, SplitFields(sLine), Now()))
		{
			if (pError)
				*pError = "line " + std::to_string(nLine) + " \"" + SeedLineShown(sLine) + "\"";
			return false;
		}
	}
	return true;
}
