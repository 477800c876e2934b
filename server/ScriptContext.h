#pragma once
// One script request as its handler sees it: the request, its answer, the store and the social
// network it runs on, the clock, its form fields and the core's limits and ledger; with the
// replies every script gives and the checks every script makes (fields, credentials, room).
#include "server/AccountLedger.h"
#include "server/JsonWriter.h"
#include "server/ServerExchange.h"
#include "server/ServerLimits.h"
#include "server/StoreOperations.h"
#include "server/SocialProvider.h"

#include "protocol/FormBody.h"
#include "protocol/WireReader.h"
#include "protocol/WireWriter.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* k_szScriptJson = "application/json";
inline constexpr const char* k_szScriptBinary = "application/octet-stream";

struct ScriptContext
{
	const ServerRequest& request;
	ServerResponse* pResponse;
	StoreOperations& store;
	SocialProvider& social;
	int64_t nNow;
	const char* szReplyType;
	std::vector<FormField> fields;
	const ServerLimits& limits;
	const std::string& sStoreFolder;
	std::atomic<bool>& bStoreFull;   // as last told in the log
	AccountLedger& ledger;
	const std::string& sClientAddress;   // as ClientAddress_Of tells it

	// ---- replies
	void Error(int nStatus);
	void Malformed() { Error(400); }
	void TooMany() { Error(429); }
	void Busy() { Error(503); }
	void Forbidden() { Error(403); }
	void NotFound() { Error(404); }
	void Json(const JsonWriter& json);
	void Ok();
	void Binary(const std::string& sBytes);
	void Binary(const WireWriter& writer);

	// ---- reading requests
	// A decimal integer in [nMin, nMax], nothing else.
	static bool ParseInt(std::string_view s, int64_t nMin, int64_t nMax, int64_t* pValue);
	const std::string* Field(const char* szKey) const;
	bool IntField(const char* szKey, int64_t nMin, int64_t nMax, int64_t* pValue) const;
	bool Int32Field(const char* szKey, int32_t* pValue) const;
	// The end of a binary post: the replay's byte count and exactly that many bytes to the body's end.
	static bool ReadReplayTail(WireReader& reader, const uint8_t** ppReplay, size_t* pLength);

	// ---- who asks
	// Reads userId and userSuh; false after answering when the request cannot go on.
	bool RequireUser(int64_t* pUserId, bool bAnonymousAllowed = false);
	// A binary post's sender and replay; false after answering when the post cannot be kept.
	bool AcceptReplayPost(int64_t nUserId, std::string_view sCredential, const uint8_t* pReplay, size_t nLength);
	void NoteLogin(int64_t nUserId) { ledger.NoteLogin(nUserId, nNow); }

	// ---- room and shares
	// False after answering busy when the store has no room for the rows (of a newcomer).
	bool HasRoom(bool bNewcomer);
	// True when the account is in its first day; *pAccount then tells what it holds.
	bool IsNewcomer(int64_t nUserId, StoreAccount* pAccount);
	// The most replay bytes the account may hold now (ShareOf's rule).
	static int64_t ShareOf(const ServerLimits& limits, const StoreAccount& account, int64_t nNow);
	// False after answering when the account would hold more replays than its share once the ones it
	// holds changed by nChange bytes, or the store has no room for the account's rows. A write that
	// holds no more than before always may.
	bool HasShare(int64_t nUserId, int64_t nChange);
	// False after answering when the account has posted its share of scores for the last minute, or
	// the post's replay would take it past its share of replays.
	bool MayPostScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, size_t nReplayBytes);
	// The same for challenges in the last hour.
	bool MaySendChallenge(int64_t nUserId, size_t nReplayBytes);
};
