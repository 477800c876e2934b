#pragma once
// The server's store: one connection to its SQLite file (the default, one daemon's own) or to a
// PostgreSQL database that several daemons share, chosen by the address it is opened with. The
// operations the scripts need (StoreOperations, by concern) are written once here, over either
// engine (StoreDatabase), split by what they keep: accounts and identities
// (ServerStoreAccounts.cpp), boards and their replays (ServerStoreScores.cpp), shares and the
// reclaim (ServerStoreQuotas.cpp), and challenges, gifts, news and reports
// (ServerStoreContent.cpp). Every statement runs with bound parameters only: no SQL text is ever
// built from what a client sends. Names and other texts are stored as bytes, since the game's
// bytes are Latin-1 (with 0x80 as the euro sign) and not UTF-8. Not thread-safe: one owner calls
// it at a time.
//
// Every write runs inside a Write (StoreOperations::Write): the steps of one reply either all
// reach the disk or none do, and a write that returns true has been committed. A failed commit (a
// full disk, an I/O error, a lost connection) is rolled back whole and the connection is left with
// no transaction open, so no later write can slip into a transaction that never commits.
//
// Other connections may read the same store at the same time (InitialiseReader): SQLite's
// write-ahead log, and PostgreSQL's own snapshots, let them read the last commit while a write is
// under way.
#include "server/StoreOperations.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class StoreDatabase;
class StoreStatement;
struct sqlite3;

class ServerStore final : public StoreOperations
{
public:
	static constexpr int k_nSchemaVersion = 5;

	// Sets SQLite's process-wide settings the store is tuned for: no allocation count, statement
	// journals in memory. They can be made only before SQLite starts (the process's first open of
	// any connection starts it), so a program's start-up calls this before anything else uses
	// SQLite; false, changing nothing, once it has started.
	static bool ConfigureSqlite();

	// The rank bucket a score is counted in (higher scores, higher buckets), and the lowest and
	// highest score of a bucket.
	static int64_t RankBucket(int64_t nScore);
	static int64_t RankBucketBottom(int64_t nBucket);
	static int64_t RankBucketTop(int64_t nBucket);

	// The writes of several replies in one transaction, synced to disk once: each reply's outermost
	// Write is a savepoint inside it, so a reply whose step failed takes back only its own steps.
	// A Write committed inside a group is kept only if the group's Commit succeeds too; when it
	// fails, everything of every reply in it is gone, and each of them must be answered as failed.
	class Group
	{
	public:
		explicit Group(ServerStore& store);
		~Group();   // rolls back unless Commit was called
		Group(const Group&) = delete;
		Group& operator=(const Group&) = delete;

		bool Commit();

	private:
		ServerStore& store;
		bool bEnded = false;
	};

	ServerStore();
	~ServerStore();
	ServerStore(const ServerStore&) = delete;
	ServerStore& operator=(const ServerStore&) = delete;

	// True for the address of a PostgreSQL database ("postgresql://..." or "postgres://...") rather
	// than the path of a SQLite file.
	static bool IsDatabaseAddress(const std::string& sPath);

	// Opens (or makes) the file, or the PostgreSQL database at a database address (its schema made
	// or brought up to date); ":memory:" keeps everything in memory. False when the store cannot be
	// opened, is not a store, or comes from a newer server.
	bool Initialise(const std::string& sPath);
	// A connection that only reads a store another ServerStore opened (and brought up to date); its
	// writes all fail. False for ":memory:", whose rows no other connection sees.
	bool InitialiseReader(const std::string& sPath);
	void Finalise();

	// The operations, as StoreOperations and its concerns say.
	int64_t AddUser(const std::string& sName, int64_t nNow) override;
	bool GetUserName(int64_t nUserId, std::string* pName) override;
	bool SetUserName(int64_t nUserId, const std::string& sName) override;
	bool GetAccount(int64_t nUserId, StoreAccount* pOut) override;
	bool NoteSeen(int64_t nUserId, int64_t nTime) override;
	bool Reclaim(int64_t nUnseenSince, int nPlaces, int64_t nTargetBytes, int nMaxAccounts,
		StoreReclaimed* pOut) override;
	int CountAccountsMadeFrom(const std::string& sAddress, int64_t nSince, int64_t nUntil) override;
	bool NoteAccountMadeFrom(const std::string& sAddress, int64_t nNow, int64_t nForgetBefore) override;
	bool AddCredential(int64_t nUserId, const uint8_t aDigest[32], int64_t nNow) override;
	bool CheckCredential(int64_t nUserId, const uint8_t aDigest[32]) override;
	int64_t AddSocialUser(const std::string& sIdentity, const std::string& sName) override;
	SocialMatch FindSocialUserByIdentity(const std::string& sIdentity, StoreSocialUser* pOut) override;
	bool GetSocialUser(int64_t nSocialId, StoreSocialUser* pOut) override;
	bool AddSocialToken(int64_t nSocialId, const uint8_t aDigest[32], int64_t nNow) override;
	bool FindSocialUserByToken(const uint8_t aDigest[32], StoreSocialUser* pOut) override;
	bool FindSocialUserOfUser(int64_t nUserId, StoreSocialUser* pOut) override;
	bool LinkSocialUser(int64_t nSocialId, int64_t nUserId) override;
	std::vector<StoreSocialUser> ListOtherSocialUsers(int64_t nSocialId, int nMax) override;
	bool SetSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]) override;
	int CheckSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]) override;
	int64_t AddScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		const std::string& sReplay) override;
	bool GetBestScore(int64_t nUserId, const StoreBoardKey& key, int32_t* pScore, int64_t* pPosted) override;
	bool GetLastPost(int64_t nUserId, const StoreBoardKey& key, int64_t* pPosted) override;
	bool HeldChangeOfPost(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		int64_t nReplayBytes, int64_t* pChange) override;
	int CountPostsSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX) override;
	int CountChallengesSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX) override;
	int64_t SizeBytes() override;
	bool GetLeaderboard(const StoreBoardKey& key, int64_t nUserId, int nTopCount,
		const std::vector<int64_t>& friendUserIds, int nFriendCount, StoreLeaderboard* pOut) override;
	bool GetRank(const StoreBoardKey& key, int64_t nUserId, StoreRankedScore* pOut) override;
	bool GetScoreReplay(int64_t nScoreId, std::string* pReplay) override;
	int64_t AddChallenge(int64_t nSenderId, const std::string& sTitle, const std::string& sMessage, int32_t nPark,
		int64_t nNow, const std::string& sReplay) override;
	int64_t AddChallengeRecipient(int64_t nChallengeId, int64_t nUserId) override;
	std::vector<StoreMail> ListMail(int64_t nUserId, int nMax) override;
	bool GetChallengeReplay(int64_t nChallengeId, int64_t nUserId, std::string* pReplay) override;
	bool ReportChallengeResult(int64_t nChallengeId, int64_t nUserId, bool bWon, int32_t* pResult) override;
	int64_t AddNews(const std::string& sTitle, const std::string& sDate, const std::string& sText) override;
	std::vector<StoreNews> ListNews(int nMax, int64_t nBelowId) override;
	int64_t AddGift(int64_t nUserId, int32_t nKind, int32_t nAmount, int64_t nNow) override;
	std::vector<StoreGift> ListGifts(int64_t nUserId, int nMax) override;
	bool SetGiftNonce(int64_t nUserId, const std::string& sNonce) override;
	bool GetGiftNonce(int64_t nUserId, std::string* pNonce) override;
	bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId) override;
	bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId, bool* pLost) override;
	bool SetAsset(const StoreAsset& asset) override;
	bool GetAsset(const std::string& sName, StoreAsset* pOut) override;
	int64_t AddVideo(const StoreVideo& video) override;
	std::vector<StoreVideo> ListVideos(int32_t nLevel, int nMax) override;
	bool AddVideoView(int64_t nUserId, const std::string& sVideoId, int64_t nNow) override;
	bool AddSession(int64_t nUserId, int32_t nCount, int32_t nSeconds, const std::string& sDate,
		int64_t nNow) override;
	bool AddDailyActivity(int64_t nUserId, int32_t nPlatform, int64_t nNow) override;

	// Commits on this connection no longer copy the log back into the file themselves once it grows
	// long (SQLite's own way, which makes the commit that crosses the line wait for that copy and
	// its syncs): after each commit pfnGrown is told how many pages the log holds, and the owner
	// has another connection copy them with Checkpoint.
	bool HandOverCheckpoints(void (*pfnGrown)(void* pUser, int nLogPages), void* pUser);
	// Beside: copies what the log holds into the file as far as no reader still needs it, without
	// waiting for readers or writers; the log is started again by the next write that begins once
	// it is all copied. StartAgain: waits for the write under way, keeps writes waiting while it
	// copies all of it and until no reader needs the log, so that the next write starts it again.
	// Says how many pages the log holds and how many of them are in the file now (either may be null).
	enum class CheckpointMode { Beside, StartAgain };
	bool Checkpoint(CheckpointMode eMode = CheckpointMode::Beside, int* pnLogPages = nullptr, int* pnCopied = nullptr);

	// The most memory this connection keeps pages of the file in. SQLite's own default of 2 MiB
	// serves the daemon; a bulk fill of a large store (the benchmarks') keeps its indexes in memory.
	bool SetPageCacheBytes(int64_t nBytes);

	// For tests: the query plan of the leaderboard statements, one detail line per step.
	std::vector<std::string> ExplainLeaderboard();
	// The same for the period boards and what a post reads and writes of them.
	std::vector<std::string> ExplainPeriodBoards();
	// The same for finding a social identity by its spelling, exact or of any case.
	std::vector<std::string> ExplainSocialLookup();
	// The same for making an account and identity, listing the friends, and finding what to reclaim.
	std::vector<std::string> ExplainAccounts();
	// For tests: the virtual machine steps the statements run on the calling thread have taken, a
	// measure of a read's work that no clock or machine load changes.
	static int64_t StepsOnThisThread();
	// True when no transaction is open on the connection: what every reply must leave behind.
	bool IsIdle() const;
	// For tests: how many times a connection found a lock taken on the calling thread and waited.
	static int LockWaitsOnThisThread();

private:
	StoreStatement* Prepared(int nStatement);
	// Runs a statement without parameters or rows; true when it succeeded.
	bool Step(int nStatement);
	bool Open();
	bool OpenDatabase();
	bool Migrate();
	std::vector<std::string> Explain(std::initializer_list<int> statementIds);
	bool BeginWrite() override;
	bool EndWrite(bool bCommit) override;
	bool WriteCanGoOn() const override;
	bool EndGroupReply();
	bool EndGroup(bool bCommit);
	void Recover();
	// False when the file or the log this connection writes is no longer the one at its path (the
	// store was deleted, moved or replaced under the running server): a write committed there
	// would be gone at the next start. Says so in the log once a run.
	bool StillAtItsPath();
	// The log's account of failed writes: see ServerStore.cpp.
	void NoteFailed(const char* szWhat);
	void NoteKept();
	// Counts a best of the key's table and period (all time or a period) in or out of its bucket.
	bool CountInBucket(const StoreBoardKey& key, int64_t nScore, int nChange);
	// How many bests of the key's table and period stand at the score; false when it cannot be read.
	bool CountAtScore(const StoreBoardKey& key, int64_t nScore, int64_t* pnAtScore);
	// A best of the key's table and period (all time or a period) posted at nPosted joins the ones
	// at its score, or has left them; the tie counts follow.
	bool JoinTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted);
	bool LeftTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted);
	// Puts the user's new score in the key's bests (all time or a period), keeping the buckets and
	// the ties; bHad, nHadScore and nHadPosted tell the user's best there so far.
	bool KeepBest(int nUpsert, const StoreBoardKey& key, int64_t nUserId, int32_t nScore, int64_t nPosted,
		int64_t nScoreId, bool bHad, int64_t nHadScore, int64_t nHadPosted);
	// The bytes the store takes on disk now, whatever a group measured.
	int64_t MeasureBytes();
	// True in *pPlaced when one of the account's bests of all time is among the first nPlaces of a
	// table that others post on too.
	bool HoldsAPlace(int64_t nUserId, int nPlaces, bool* pPlaced);
	// True when a score of the user's (its id nScoreId, or INT64_MAX for one not posted yet) would
	// keep its replay: its best of all time on the table, or among the first places of a running
	// period's board it is the user's best of. bAllTimeBest and periodBests say which it is or
	// would be.
	bool KeepsReplay(const StoreBoardKey& key, int32_t nScore, int64_t nPosted, int64_t nScoreId, bool bAllTimeBest,
		const std::vector<StorePeriod>& periodBests, bool* pKeeps);
	// The place of a best of all time among its table's (1: the first).
	bool PlaceOfBest(const StoreBoardKey& key, int64_t nScore, int64_t nPosted, int64_t nScoreId, int64_t* pPlace);

	std::unique_ptr<StoreDatabase> pDb;
	sqlite3* pSqlite = nullptr;   // the SQLite connection of a file or memory store, for what only it has
	std::string sPath;
	bool bReader = false;
	int nWriteDepth = 0;
	bool bWriteFailed = false;   // a step of the open write failed: it can only roll back
	int nStepErrorsAtBegin = 0;   // the thread's count of failed steps when the write began
	int nGroupStepErrorsAtBegin = 0;   // and when the group began
	bool bGroupOpen = false;     // writes are savepoints of a Group's transaction
	bool bGroupFailed = false;   // a step or savepoint of the group failed: it can only roll back
	int64_t nGroupSizeBytes = -1;   // SizeBytes as the open group first found it, -1 before
	int nFailedUnkept = 0;   // writes failed since the last one kept
	uint64_t nLogDevice = 0, nLogInode = 0;   // the log's file when the connection opened; 0: none
	bool bMovedLogged = false;   // the log says the file left its path, until it is found there again
	void (*pfnLogGrown)(void*, int) = nullptr;
	void* pLogGrownUser = nullptr;
};
