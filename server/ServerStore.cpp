#include "server/ServerStore.h"

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"
#include "server/StoreQuery.h"
#include "server/StoreSchema.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

// Scores 0 to 63 have a bucket each; above, each doubling of the score is split into 32 buckets,
// so a bucket spans at most 1/32 of its scores whatever their scale. Negative scores mirror the
// positive ones below bucket 0. The order of buckets is the order of scores.
int64_t ServerStore::RankBucket(int64_t nScore)
{
	if (nScore < 0)
		return -RankBucket(-(nScore + 1)) - 1;
	if (nScore < 64)
		return nScore;
	int nTopBit = 63;
	while (!(nScore >> nTopBit))
		--nTopBit;
	const int nShift = nTopBit - 5;   // leaves the top six bits: 32 to 63
	return 32 * nShift + (nScore >> nShift);
}

int64_t ServerStore::RankBucketTop(int64_t nBucket)
{
	if (nBucket < 0)
		return -RankBucketBottom(-nBucket - 1) - 1;
	if (nBucket < 64)
		return nBucket;
	const int nShift = static_cast<int>(nBucket / 32) - 1;
	const int64_t nTopBits = nBucket - 32 * nShift;
	return (nTopBits << nShift) + ((int64_t{1} << nShift) - 1);
}

int64_t ServerStore::RankBucketBottom(int64_t nBucket)
{
	if (nBucket < 0)
		return -RankBucketTop(-nBucket - 1) - 1;
	if (nBucket < 64)
		return nBucket;
	const int nShift = static_cast<int>(nBucket / 32) - 1;
	return (nBucket - 32 * nShift) << nShift;
}

bool ServerStore::ConfigureSqlite()
{
	// SQLite counts every allocation of every connection in one process-wide total under one lock;
	// with many read connections at once, a thread preempted while it holds that lock stalls all the
	// others. Nothing here reads the total.
	const bool bNoMemoryStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
	// A reply's savepoint inside a group, and a statement that may fail part way, keep the old pages
	// they change so they can be taken back. SQLite moves that journal to a temporary file once it
	// passes 64 KiB, which a group of posts with their replays did: a file made, written page by page
	// and deleted on every group, all while the writer held every other post waiting. Such a journal
	// holds at most one reply's changes (a body is at most 1 MiB), so it stays in memory.
	const bool bJournalsInMemory = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1) == SQLITE_OK;
	return bNoMemoryStatus && bJournalsInMemory;
}

ServerStore::ServerStore() = default;

ServerStore::~ServerStore()
{
	Finalise();
}

bool ServerStore::Initialise(const std::string& sPathIn)
{
	Finalise();
	sPath = sPathIn;
	bReader = false;
	pfnLogGrown = nullptr;
	return Open();
}

bool ServerStore::InitialiseReader(const std::string& sPathIn)
{
	Finalise();
	if (sPathIn == ":memory:")
		return false;
	sPath = sPathIn;
	bReader = true;
	pfnLogGrown = nullptr;
	return Open();
}

bool ServerStore::IsDatabaseAddress(const std::string& sPath)
{
	return sPath.rfind("postgresql://", 0) == 0 || sPath.rfind("postgres://", 0) == 0;
}

// A database several daemons share: the operator's database and user, reached as libpq reaches
// them. Its schema is brought up to date by the first daemon to open it.
bool ServerStore::OpenDatabase()
{
	auto pPostgres = std::make_unique<PostgresDatabase>();
	const bool bOpened = pPostgres->Open(sPath, bReader);
	pDb = std::move(pPostgres);
	if (!bOpened)
	{
		Finalise();
		return false;
	}
	if (!Migrate() || !pDb->Prepare(eStatementCount))
	{
		std::fprintf(stderr, "zembra-server: the PostgreSQL store %s (%s)\n",
			pDb->LastFailureWasFullDisk() ? "has a full disk" : "is not a store of this server or from a newer one",
			pDb->LastError().c_str());
		Finalise();
		return false;
	}
	return true;
}

bool ServerStore::Open()
{
	if (IsDatabaseAddress(sPath))
		return OpenDatabase();
	// The store holds every player's credentials digests and replays: made private before SQLite
	// opens it, whose journal files then take the same mode.
	//
	// A store this user may only read would open all the same (SQLite falls back to reading) and
	// fail every write; a folder it may not write in keeps SQLite from making the log beside the
	// file. Both are said as what they are, never as a damaged store, which an operator might
	// remove.
	if (sPath != ":memory:" && !bReader)
	{
		const size_t nSlash = sPath.rfind('/');
		const std::string sFolder = nSlash == std::string::npos ? "." : sPath.substr(0, std::max<size_t>(nSlash, 1));
		if (faccessat(AT_FDCWD, sFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
		{
			std::fprintf(stderr, "zembra-server: cannot write in %s, where the store keeps its log: %s\n", sFolder.c_str(),
				std::strerror(errno));
			return false;
		}
		// Only a file that is not there yet is opened here. Closing any descriptor of the file
		// drops every lock this process holds on it, the ones SQLite's other connections hold
		// included: the store would look unused to other processes, and the next one to close its
		// connection would copy the log back and delete it under the server.
		struct stat info;
		int nFd = -1;
		if (lstat(sPath.c_str(), &info) != 0 && errno == ENOENT)
			nFd = open(sPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (nFd >= 0)
			close(nFd);
		else if (faccessat(AT_FDCWD, sPath.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
		{
			std::fprintf(stderr, "zembra-server: cannot open %s for writing: %s\n", sPath.c_str(), std::strerror(errno));
			return false;
		}
	}
	auto pSqliteDb = std::make_unique<SqliteDatabase>();
	const bool bOpened = pSqliteDb->Open(sPath, bReader);
	pSqlite = pSqliteDb->Handle();
	pDb = std::move(pSqliteDb);
	if (!bOpened || !Migrate() || !pDb->Prepare(eStatementCount))
	{
		if (pDb->LastFailureWasFullDisk())
			std::fprintf(stderr, "zembra-server: the disk of the store %s is full (%s)\n", sPath.c_str(), pDb->LastError().c_str());
		else if (pSqlite)
			std::fprintf(stderr, "zembra-server: the store %s is damaged or from a newer server (%s)\n", sPath.c_str(),
				pDb->LastError().c_str());
		Finalise();
		return false;
	}
	// The log stays at its path while any connection of this server has the store open: one that is
	// not there later was deleted or replaced. Opening reads the store, which opens its log.
	struct stat logInfo;
	nLogDevice = nLogInode = 0;
	if (!bReader && sPath != ":memory:" && stat((sPath + "-wal").c_str(), &logInfo) == 0)
	{
		nLogDevice = static_cast<uint64_t>(logInfo.st_dev);
		nLogInode = static_cast<uint64_t>(logInfo.st_ino);
	}
	// A connection opened again after a failure keeps handing its checkpoints over.
	if (pfnLogGrown)
		HandOverCheckpoints(pfnLogGrown, pLogGrownUser);
	return true;
}

bool ServerStore::Migrate()
{
	int nVersion = -1;
	if (!pDb->ReadVersion(&nVersion) || nVersion < 0 || nVersion > k_nSchemaVersion)
		return false;
	// A reader takes the store as its writer left it.
	if (bReader)
		return nVersion == k_nSchemaVersion;
	for (int nStep = nVersion; nStep < k_nSchemaVersion; ++nStep)
	{
		if (!pDb->RunSchemaStep(pDb->SchemaSteps()[nStep], nStep + 1))
			return false;
	}
	return true;
}

void ServerStore::Finalise()
{
	nWriteDepth = 0;
	bWriteFailed = false;
	bGroupOpen = false;
	bGroupFailed = false;
	pDb.reset();
	pSqlite = nullptr;
}

StoreStatement* ServerStore::Prepared(int nStatement)
{
	return pDb ? pDb->Statement(nStatement) : nullptr;
}

bool ServerStore::Step(int nStatement)
{
	return StoreQuery(Prepared(nStatement)).Run();
}

int ServerStore::LockWaitsOnThisThread()
{
	return StoreDatabase_ThreadCounts().nLockWaits;
}

int64_t ServerStore::StepsOnThisThread()
{
	return StoreDatabase_ThreadCounts().nVmSteps;
}

bool ServerStore::IsIdle() const
{
	return !pDb || !pDb->InTransaction();
}

// ---- writes ------------------------------------------------------------------------------------

// SQLite itself rolls a transaction back after some errors (a full disk among them); a step run
// after that would commit on its own, outside the write it belongs to.
bool ServerStore::WriteCanGoOn() const
{
	return !bWriteFailed && pDb && pDb->InTransaction();
}

bool ServerStore::BeginWrite()
{
	if (nWriteDepth++ > 0)
		return !bWriteFailed;
	bWriteFailed = false;
	nStepErrorsAtBegin = StoreDatabase_ThreadCounts().nStepErrors;
	if (!pDb)
	{
		bWriteFailed = true;
		return false;
	}
	if (bGroupOpen)
	{
		// One reply of a group: a savepoint of the group's transaction.
		if (bGroupFailed || !pDb->InTransaction() || !Step(eSavepoint))
		{
			bGroupFailed = true;
			bWriteFailed = true;
			return false;
		}
		return true;
	}
	if (pDb->InTransaction())
		Recover();
	if (!pDb || !pDb->Begin())
	{
		bWriteFailed = true;
		return false;
	}
	return true;
}

bool ServerStore::EndWrite(bool bCommit)
{
	if (nWriteDepth <= 0)
		return false;
	if (!bCommit)
		bWriteFailed = true;
	if (--nWriteDepth > 0)
		return !bWriteFailed;
	if (bGroupOpen)
		return EndGroupReply();
	bool bCommitted = false;
	if (!bWriteFailed && pDb && pDb->InTransaction() && StillAtItsPath())
		bCommitted = pDb->Commit();
	if (bCommitted)
		NoteKept();
	else
	{
		// A write its handler refused (a wrong secret, a full store) answered its client so and
		// is no failure of the store; any client could fill the log with them.
		if (StoreDatabase_ThreadCounts().nStepErrors != nStepErrorsAtBegin)
			NoteFailed("a write");
		Recover();
	}
	bWriteFailed = false;
	return bCommitted;
}

// Kept for now: the group's commit decides. A failed reply takes back its own steps only, and when
// even that cannot be done (SQLite itself rolled the transaction back after a full disk or an I/O
// error) the whole group has failed.
bool ServerStore::EndGroupReply()
{
	const bool bInTransaction = pDb && pDb->InTransaction();
	bool bKept = false;
	if (!bWriteFailed && !bGroupFailed && bInTransaction)
		bKept = Step(eRelease);
	if (!bKept && StoreDatabase_ThreadCounts().nStepErrors != nStepErrorsAtBegin)
		NoteFailed("a write");
	if (!bKept && !bGroupFailed && (!bInTransaction || !Step(eRollbackTo) || !Step(eRelease)))
		bGroupFailed = true;
	bWriteFailed = false;
	return bKept;
}

ServerStore::Group::Group(ServerStore& storeIn) : store(storeIn)
{
	store.bGroupOpen = true;
	store.bGroupFailed = true;
	store.nGroupSizeBytes = -1;
	store.nGroupStepErrorsAtBegin = StoreDatabase_ThreadCounts().nStepErrors;
	if (!store.pDb || store.nWriteDepth != 0)
		return;
	if (store.pDb->InTransaction())
		store.Recover();
	store.bGroupFailed = !store.pDb || !store.pDb->Begin();
}

ServerStore::Group::~Group()
{
	if (!bEnded)
		store.EndGroup(false);
}

bool ServerStore::Group::Commit()
{
	if (bEnded)
		return false;
	bEnded = true;
	return store.EndGroup(true);
}

bool ServerStore::EndGroup(bool bCommit)
{
	bool bCommitted = false;
	if (bCommit && !bGroupFailed && nWriteDepth == 0 && pDb && pDb->InTransaction() && StillAtItsPath())
		bCommitted = pDb->Commit();
	bGroupOpen = false;
	bGroupFailed = false;
	if (bCommitted)
		NoteKept();
	else
	{
		if (StoreDatabase_ThreadCounts().nStepErrors != nGroupStepErrorsAtBegin)
			NoteFailed("a group of writes");
		Recover();
	}
	return bCommitted;
}

// SQLite writes through the descriptors it opened, whatever is at their paths now: deleted or
// replaced, the store would take every write into a file no later start opens, and answer each as
// kept. The log is looked at too: its commits are in no other file until a checkpoint copies them,
// and SQLite's own check covers the store's file only.
bool ServerStore::StillAtItsPath()
{
	int nMoved = 0;
	if (!pSqlite || sqlite3_file_control(pSqlite, "main", SQLITE_FCNTL_HAS_MOVED, &nMoved) != SQLITE_OK)
		nMoved = 0;   // a store in memory has no path to leave
	struct stat info;
	if (!nMoved && nLogInode != 0)
		nMoved = stat((sPath + "-wal").c_str(), &info) != 0 || static_cast<uint64_t>(info.st_dev) != nLogDevice ||
			static_cast<uint64_t>(info.st_ino) != nLogInode;
	if (!nMoved)
	{
		bMovedLogged = false;
		return true;
	}
	if (!bMovedLogged)
		std::fprintf(stderr, "zembra-server: %s or its log was deleted or replaced while the server ran; writes are "
			"refused until the file is back or the server is started again\n", sPath.c_str());
	bMovedLogged = true;
	return false;
}

// The first failed write of a run is logged with its cause, and the end of the run with how many
// failed in it: a disk that stays full fails every write, and a line for each would let clients
// fill the log, often on that same disk, as fast as they can ask.
void ServerStore::NoteFailed(const char* szWhat)
{
	if (nFailedUnkept++ == 0)
		std::fprintf(stderr, "zembra-server: %s failed (%s) and was rolled back; later failures are counted until a write is kept\n",
			szWhat, StoreDatabase_ThreadCounts().sLastStepError.c_str());
}

void ServerStore::NoteKept()
{
	if (nFailedUnkept > 0)
		std::fprintf(stderr, "zembra-server: writes are kept again, after %d failed\n", nFailedUnkept);
	nFailedUnkept = 0;
}

// Leaves the connection with no transaction open, whatever state a failed step or commit left it
// in: a rollback, and when even that cannot end the transaction, a fresh connection to the file.
void ServerStore::Recover()
{
	if (!pDb || !pDb->InTransaction())
		return;
	pDb->Rollback();
	if (!pDb->InTransaction())
		return;
	std::fprintf(stderr, "zembra-server: the store could not roll back; reopening it\n");
	const int nDepth = nWriteDepth;
	const bool bFailed = bWriteFailed;
	pDb.reset();
	pSqlite = nullptr;
	Open();
	nWriteDepth = nDepth;
	bWriteFailed = bFailed;
}

bool ServerStore::HandOverCheckpoints(void (*pfnGrown)(void* pUser, int nLogPages), void* pUser)
{
	if (!pSqlite || sPath == ":memory:")
		return false;
	struct Hook
	{
		static int Grown(void* pHook, sqlite3*, const char*, int nLogPages)
		{
			const auto* pSelf = static_cast<const ServerStore*>(pHook);
			pSelf->pfnLogGrown(pSelf->pLogGrownUser, nLogPages);
			return SQLITE_OK;
		}
	};
	pfnLogGrown = pfnGrown;
	pLogGrownUser = pUser;
	// Replaces SQLite's own hook, which is what copies the log back at each commit past its size.
	sqlite3_wal_hook(pSqlite, Hook::Grown, this);
	return true;
}

bool ServerStore::Checkpoint(CheckpointMode eMode, int* pnLogPages, int* pnCopied)
{
	int nLog = 0, nCopied = 0;
	const int nMode = eMode == CheckpointMode::StartAgain ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
	const bool bOk = pSqlite && sqlite3_wal_checkpoint_v2(pSqlite, nullptr, nMode, &nLog, &nCopied) == SQLITE_OK;
	if (pnLogPages)
		*pnLogPages = bOk ? std::max(nLog, 0) : 0;
	if (pnCopied)
		*pnCopied = bOk ? std::max(nCopied, 0) : 0;
	return bOk;
}

bool ServerStore::SetPageCacheBytes(int64_t nBytes)
{
	// A negative size is in KiB; the number is ours, never a client's.
	char szPragma[64];
	std::snprintf(szPragma, sizeof szPragma, "PRAGMA cache_size=%lld;", -static_cast<long long>(std::max<int64_t>(nBytes / 1024, 1)));
	return pSqlite && sqlite3_exec(pSqlite, szPragma, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<std::string> ServerStore::ExplainLeaderboard()
{
	return Explain({eBoardTotal, eBoardTop, eUsersAhead, eBestScore, eLastPost, eBestsTop, eBestsWithin, eBestsOwn,
		ePeriodTop, ePeriodWithin, ePeriodOwn, eUserBests, eEmptyReplay, eExpirePeriod, eCountPosts,
		eCountChallenges, eBucketAdd, eBucketDrop, eBucketTotal, eBucketsAbove});
}

std::vector<std::string> ServerStore::ExplainSocialLookup()
{
	return Explain({eSocialByIdentity, eSocialByFoldedIdentity});
}

std::vector<std::string> ServerStore::ExplainAccounts()
{
	return Explain({eAddUser, eAddSocialUser, eOtherSocialUsers, eGetAccount, eNoteSeen, eReclaimCandidates, eUserPlaces,
		eEmptyUserScores, eEmptyUserChallenges});
}

std::vector<std::string> ServerStore::ExplainPeriodBoards()
{
	return Explain({eBucketTotal, eBucketsAbove, ePeriodTop, ePeriodWithin, ePeriodOwn, eUserBests, eEmptyReplay,
		eExpirePeriod, eUpsertPeriod, eBucketAdd, eBucketDrop, eCountPosts, eCountChallenges});
}

std::vector<std::string> ServerStore::Explain(std::initializer_list<int> statementIds)
{
	std::vector<std::string> lines;
	for (int eStatement : statementIds)
	{
		const std::string sSql = std::string("EXPLAIN QUERY PLAN ") + StoreSchema_SqliteStatements()[eStatement];
		sqlite3_stmt* pPlan = nullptr;
		if (!pSqlite || sqlite3_prepare_v2(pSqlite, sSql.c_str(), -1, &pPlan, nullptr) != SQLITE_OK)
			continue;
		while (sqlite3_step(pPlan) == SQLITE_ROW)
		{
			const unsigned char* szDetail = sqlite3_column_text(pPlan, 3);
			lines.push_back(szDetail ? reinterpret_cast<const char*>(szDetail) : "");
		}
		sqlite3_finalize(pPlan);
	}
	return lines;
}
