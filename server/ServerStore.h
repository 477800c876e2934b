#pragma once
// The server's store: one connection to its SQLite file (the default, one daemon's own) or to a
// PostgreSQL database that several daemons share, chosen by the address it is opened with. The
// operations the scripts need are written once here, over either engine (StoreDatabase), split by
// what they keep: accounts and identities (ServerStoreAccounts.cpp), boards and their replays
// (ServerStoreScores.cpp), shares and the reclaim (ServerStoreQuotas.cpp), and challenges, gifts,
// news and reports (ServerStoreContent.cpp). Every statement runs with bound parameters only: no
// SQL text is ever built from what a client sends. Names and other texts are stored as bytes,
// since the game's bytes are Latin-1 (with 0x80 as the euro sign) and not UTF-8. Not thread-safe:
// one owner calls it at a time.
//
// Every write runs inside a ServerStore::Write: the steps of one reply either all reach the disk
// or none do, and a write that returns true has been committed. A failed commit (a full disk, an
// I/O error, a lost connection) is rolled back whole and the connection is left with no
// transaction open, so no later write can slip into a transaction that never commits.
//
// Other connections may read the same store at the same time (InitialiseReader): SQLite's
// write-ahead log, and PostgreSQL's own snapshots, let them read the last commit while a write is
// under way.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class StoreDatabase;
class StoreStatement;
struct sqlite3;

// One user's best in a leaderboard table, with its rank (1 = best).
struct StoreRankedScore
{
	int nRank = 0;
	int64_t nScoreId = 0;
	int64_t nUserId = 0;
	int32_t nScore = 0;
	std::string sName;
};

struct StoreLeaderboard
{
	int nTotal = 0;                        // distinct users with a score in the period
	StoreRankedScore own;                  // nRank 0 when the asking user has none
	std::vector<StoreRankedScore> top;
	std::vector<StoreRankedScore> friends;
};

// The periods a table is ranked over besides all time, each from a server-local start: the
// calendar month, the week from Monday and the day.
enum StorePeriod : int32_t { eStorePeriod_AllTime = 0, eStorePeriod_Month, eStorePeriod_Week, eStorePeriod_Day,
	eStorePeriod_Count };

// Which scores a leaderboard table counts: with a period, that period's rows from nFrom (its
// start); without one, scores posted at or after nFrom and before nTo (seconds).
struct StoreBoardKey
{
	std::string sLeaderboard;
	int32_t nLevelId = 0;
	int32_t nMode = 0;
	int64_t nFrom = 0;
	int64_t nTo = INT64_MAX;
	StorePeriod ePeriod = eStorePeriod_AllTime;
};

struct StoreMail
{
	int nDirection = 0;   // 0 received, 1 sent
	int64_t nOtherUserId = 0;
	std::string sOtherName;
	int64_t nChallengeId = 0;
	int64_t nRecipientId = 0;
	std::string sTitle;
	std::string sMessage;
	int64_t nCreated = 0;
	int32_t nResult = 0;
	int32_t nPark = 0;
};

struct StoreNews
{
	int64_t nId = 0;
	std::string sTitle;
	std::string sDate;
	std::string sText;
};

struct StoreGift
{
	int64_t nId = 0;
	bool bGlobal = false;
	int32_t nKind = 0;
	int32_t nAmount = 0;
};

struct StoreAsset
{
	int32_t nId = 0;
	std::string sName;
	int32_t nVersion = 0;
	std::string sFile;
};

struct StoreVideo
{
	int32_t nLevel = 0;
	int32_t anThousandths[4] = {};   // x, y, z and angle, in thousandths
	std::string sTitle;
	std::string sTag;
	std::string sVideoId;
};

// What the store knows of an account for its share of the store: when it was made and last logged
// in (seconds), and the bytes of replays its scores and challenges hold.
struct StoreAccount
{
	int64_t nCreated = 0;
	int64_t nSeen = 0;
	int64_t nHeldBytes = 0;
};

// What making room took: the accounts whose replays were emptied, and the replay bytes they held.
struct StoreReclaimed
{
	int nAccounts = 0;
	int64_t nBytes = 0;
	int64_t nLatestSeen = 0;   // the most recent last login among them
};

struct StoreSocialUser
{
	int64_t nId = 0;
	std::string sIdentity;
	std::string sName;
	int64_t nLinkedUserId = 0;   // 0 when linked to no game user
};

class ServerStore
{
public:
	static constexpr int k_nSchemaVersion = 5;
	static constexpr int k_nMaxCredentialsPerUser = 20;
	static constexpr int64_t k_nFirstSocialId = 100000001;
	static constexpr int64_t k_nMaxUserId = 2147483647;
	// A table keeps the replays of its first places (of all time and of each running period) and of
	// each player's own best of all time; a period's lesser best keeps its score but not its replay.
	static constexpr int k_nKeptPlaces = 10;

	// Sets SQLite's process-wide settings the store is tuned for: no allocation count, statement
	// journals in memory. They can be made only before SQLite starts (the process's first open of
	// any connection starts it), so a program's start-up calls this before anything else uses
	// SQLite; false, changing nothing, once it has started.
	static bool ConfigureSqlite();

	// The server-local start of the period holding nTime, and of the one nShift periods on.
	static int64_t PeriodStart(StorePeriod ePeriod, int64_t nTime, int nShift = 0);
	// A key for the period that holds nTime.
	static StoreBoardKey PeriodKey(StoreBoardKey key, StorePeriod ePeriod, int64_t nTime);
	// The rank bucket a score is counted in (higher scores, higher buckets), and the lowest and
	// highest score of a bucket.
	static int64_t RankBucket(int64_t nScore);
	static int64_t RankBucketBottom(int64_t nBucket);
	static int64_t RankBucketTop(int64_t nBucket);

	// One all-or-nothing write. Writes opened while another is open join it: the outermost one
	// commits, and a failed step anywhere rolls the whole of it back.
	class Write
	{
	public:
		explicit Write(ServerStore& store);
		~Write();   // rolls back unless Commit was called
		Write(const Write&) = delete;
		Write& operator=(const Write&) = delete;

		// False once any step of the whole write failed: nothing more should run.
		bool IsOpen() const;
		// True only when every step so far succeeded and, for the outermost write, the commit
		// reached the disk; false means everything of the whole write is gone.
		bool Commit();

	private:
		ServerStore& store;
		bool bBegan = false;
		bool bEnded = false;
	};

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

	// Users and credentials (digests only, never a credential itself).
	int64_t AddUser(const std::string& sName, int64_t nNow);   // 0 when full or on failure
	bool GetUserName(int64_t nUserId, std::string* pName);
	bool SetUserName(int64_t nUserId, const std::string& sName);
	bool GetAccount(int64_t nUserId, StoreAccount* pOut);
	// Notes that the account logged in at nTime (a later note wins).
	bool NoteSeen(int64_t nUserId, int64_t nTime);
	// Empties the replays of accounts last seen before nUnseenSince that hold no place among the first
	// nPlaces of any table of all time that others post on too, longest unseen first, until the
	// store has shrunk to nTargetBytes or every such account was emptied; the accounts are read
	// nMaxAccounts at a time.
	bool Reclaim(int64_t nUnseenSince, int nPlaces, int64_t nTargetBytes, int nMaxAccounts, StoreReclaimed* pOut);
	// The accounts and identities made from a client address: how many from nSince (not counted)
	// to nUntil, and one more made at nNow, forgetting those made before nForgetBefore. On SQLite
	// they are the writing connection's own, in memory; on PostgreSQL every daemon's.
	int CountAccountsMadeFrom(const std::string& sAddress, int64_t nSince, int64_t nUntil);
	bool NoteAccountMadeFrom(const std::string& sAddress, int64_t nNow, int64_t nForgetBefore);
	// Keeps at most k_nMaxCredentialsPerUser per user, dropping the oldest.
	bool AddCredential(int64_t nUserId, const uint8_t aDigest[32], int64_t nNow);
	bool CheckCredential(int64_t nUserId, const uint8_t aDigest[32]);

	// The stand-in social network.
	// An identity is one player's whatever the case of its letters: a new one is not added (0) when
	// it differs from a known one only in case.
	int64_t AddSocialUser(const std::string& sIdentity, const std::string& sName);
	// The identity spelt exactly so, or else the one that differs from it only in case. Identities
	// a store of before kept apart by case alone are each found by their own spelling only.
	enum class SocialMatch { None, Found, Ambiguous };
	SocialMatch FindSocialUserByIdentity(const std::string& sIdentity, StoreSocialUser* pOut);
	bool GetSocialUser(int64_t nSocialId, StoreSocialUser* pOut);
	bool AddSocialToken(int64_t nSocialId, const uint8_t aDigest[32], int64_t nNow);
	bool FindSocialUserByToken(const uint8_t aDigest[32], StoreSocialUser* pOut);
	bool FindSocialUserOfUser(int64_t nUserId, StoreSocialUser* pOut);
	// Links the social user to the game user; the game user's earlier link, if any, is dropped.
	bool LinkSocialUser(int64_t nSocialId, int64_t nUserId);
	std::vector<StoreSocialUser> ListOtherSocialUsers(int64_t nSocialId, int nMax);
	// Each identity's own secret, as a digest: 1 when the digest is the identity's, 0 when the
	// identity has none yet, -1 when it has another (or there is no such identity).
	bool SetSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]);
	int CheckSocialSecret(int64_t nSocialId, const uint8_t aDigest[32]);

	// Scores. A post updates the user's best of all time and of each period it falls in; a replay
	// is kept only while it is some user's best of all time or of a period still running, and is
	// emptied once nothing can serve it.
	int64_t AddScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		const std::string& sReplay);
	// The user's best in the key's period, with when it was posted; false when none.
	bool GetBestScore(int64_t nUserId, const StoreBoardKey& key, int32_t* pScore, int64_t* pPosted);
	// The user's latest post on the table, whatever the period; false when none.
	bool GetLastPost(int64_t nUserId, const StoreBoardKey& key, int64_t* pPosted);
	// How much the replay bytes the user holds would change if it posted nScore with a replay of
	// nReplayBytes on the key's table at nPosted: the new replay counts only if it would be some best
	// of the user's, and the replays of the bests it would replace are taken off. False when the
	// store cannot tell.
	bool HeldChangeOfPost(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
		int64_t nReplayBytes, int64_t* pChange);
	// How many scores the user posted from nSince to nUntil, and challenges sent then.
	int CountPostsSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX);
	int CountChallengesSince(int64_t nUserId, int64_t nSince, int64_t nUntil = INT64_MAX);
	// The bytes the store takes on disk, its log included; inside a Group, as its first reply found
	// them.
	int64_t SizeBytes();
	bool GetLeaderboard(const StoreBoardKey& key, int64_t nUserId, int nTopCount,
		const std::vector<int64_t>& friendUserIds, int nFriendCount, StoreLeaderboard* pOut);
	// The user's best in the key's period with its rank; false when the user has none there.
	bool GetRank(const StoreBoardKey& key, int64_t nUserId, StoreRankedScore* pOut);
	bool GetScoreReplay(int64_t nScoreId, std::string* pReplay);

	// Challenges.
	int64_t AddChallenge(int64_t nSenderId, const std::string& sTitle, const std::string& sMessage,
		int32_t nPark, int64_t nNow, const std::string& sReplay);
	int64_t AddChallengeRecipient(int64_t nChallengeId, int64_t nUserId);
	std::vector<StoreMail> ListMail(int64_t nUserId, int nMax);
	// The replay, for the sender or a recipient only.
	bool GetChallengeReplay(int64_t nChallengeId, int64_t nUserId, std::string* pReplay);
	// Counts one report of the recipient; false when the user is no recipient of the challenge.
	bool ReportChallengeResult(int64_t nChallengeId, int64_t nUserId, bool bWon, int32_t* pResult);

	// Operator content and what the game reports.
	int64_t AddNews(const std::string& sTitle, const std::string& sDate, const std::string& sText);
	std::vector<StoreNews> ListNews(int nMax, int64_t nBelowId);   // nBelowId 0: no bound
	int64_t AddGift(int64_t nUserId, int32_t nKind, int32_t nAmount, int64_t nNow);   // user 0: global
	std::vector<StoreGift> ListGifts(int64_t nUserId, int nMax);   // unacknowledged, oldest first
	bool SetGiftNonce(int64_t nUserId, const std::string& sNonce);
	bool GetGiftNonce(int64_t nUserId, std::string* pNonce);
	bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId);
	// The same, saying in *pLost when there was an acknowledgement to keep and the store did not
	// keep it (a full disk, a failed commit), rather than nothing to acknowledge.
	bool AcknowledgeGift(int64_t nGiftId, int64_t nUserId, bool* pLost);
	bool SetAsset(const StoreAsset& asset);
	bool GetAsset(const std::string& sName, StoreAsset* pOut);
	int64_t AddVideo(const StoreVideo& video);
	std::vector<StoreVideo> ListVideos(int32_t nLevel, int nMax);
	bool AddVideoView(int64_t nUserId, const std::string& sVideoId, int64_t nNow);
	bool AddSession(int64_t nUserId, int32_t nCount, int32_t nSeconds, const std::string& sDate, int64_t nNow);
	bool AddDailyActivity(int64_t nUserId, int32_t nPlatform, int64_t nNow);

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
	bool BeginWrite();
	bool EndWrite(bool bCommit);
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
