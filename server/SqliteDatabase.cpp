/*
 * Runs the store's numbered statements and its schema steps on one SQLite connection. Open makes
 * and sets up the connection, Prepare compiles the statement texts, and Statement hands them out
 * by index. Begin, Commit and the page count in SizeBytes use that same list and so need Prepare
 * first, while ReadVersion, RunSchemaStep and Rollback talk to SQLite directly. The connection is
 * opened without SQLite's own mutex, so its users must not call it from two threads at once.
 */
#include "server/SqliteDatabase.h"

#include "server/ServerStore.h"
#include "server/StoreSchema.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
// How often a connection looks again for a lock another connection holds, and for how long (at
// least 2 s in all, as SQLite's own wait was set to). SQLite's own wait sleeps 1, 2, 5, 10, 15, 20
// and 25 ms between looks, so a lock held for a moment kept its waiter up to 25 ms longer: above
// all the log's restart, which waits for the readers of the moment to finish while every write
// waits for it.
const int k_nBusyWaitMicroseconds = 2000000;
const int k_nBusyLookMicroseconds = 100;

// SQLite passes how often it has already called for the same lock. After 2000000 / 100 = 20000
// sleeps the 0 makes it give up, and the waiting call fails as busy.
int WaitForLock(void*, int nLooks)
{
	++StoreDatabase_ThreadCounts().nLockWaits;
	if (nLooks >= k_nBusyWaitMicroseconds / k_nBusyLookMicroseconds)
		return 0;
	std::this_thread::sleep_for(std::chrono::microseconds(k_nBusyLookMicroseconds));
	return 1;
}

// Gives SQL the same bucket rule as ServerStore::RankBucket. It is registered with one argument,
// so apArgs[0] exists; a NULL there reads as 0.
void RankBucketFunction(sqlite3_context* pContext, int, sqlite3_value** apArgs)
{
	sqlite3_result_int64(pContext, ServerStore::RankBucket(sqlite3_value_int64(apArgs[0])));
}

bool IsFullDisk(int nResult)
{
	// Extended codes keep the primary code in their low byte: 778, a failed write, gives 10
	// (SQLITE_IOERR), not 13 (SQLITE_FULL).
	return (nResult & 0xff) == SQLITE_FULL;
}
}

class SqliteDatabase::Prepared : public StoreStatement
{
public:
	// Takes over the statement and finalises it when destroyed.
	explicit Prepared(sqlite3_stmt* pStatement) : p(pStatement) {}
	~Prepared() override { sqlite3_finalize(p); }
	// Parameters are numbered from 1, while the columns read below are numbered from 0.
	void BindInt(int nIndex, int64_t n) override { sqlite3_bind_int64(p, nIndex, n); }
	void BindBlob(int nIndex, const void* pData, size_t nLength) override
	{
		// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go before Step
		// runs; BindText relies on the same.
		sqlite3_bind_blob64(p, nIndex, pData, nLength, SQLITE_TRANSIENT);
	}
	void BindText(int nIndex, const std::string& s) override
	{
		sqlite3_bind_text64(p, nIndex, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
	}
	StoreStep Step() override
	{
		const int nResult = sqlite3_step(p);
		if (nResult == SQLITE_ROW)
			return StoreStep::Row;
		if (nResult == SQLITE_DONE)
			return StoreStep::Done;
		// The error is noted at once, since later calls on the connection replace it. A lock that
		// outlasted WaitForLock ends here too.
		StoreThreadCounts& counts = StoreDatabase_ThreadCounts();
		++counts.nStepErrors;
		counts.sLastStepError = sqlite3_errstr(nResult);
		counts.bLastStepErrorFullDisk = IsFullDisk(nResult);
		return StoreStep::Error;
	}
	int64_t ColumnInt(int n) const override { return sqlite3_column_int64(p, n); }
	bool ColumnIsNull(int n) const override { return sqlite3_column_type(p, n) == SQLITE_NULL; }
	std::string ColumnBytes(int n) const override
	{
		// The blob is fetched before its length, so that the length is that of the form just
		// returned. NULL and an empty blob both give an empty string; ColumnIsNull tells them
		// apart.
		const void* pData = sqlite3_column_blob(p, n);
		const int nLength = sqlite3_column_bytes(p, n);
		return pData && nLength > 0 ? std::string(static_cast<const char*>(pData), static_cast<size_t>(nLength)) : std::string();
	}
	void Reset() override
	{
		// The last argument sets SQLite's counter back to 0, so that a reused statement's steps
		// are not added twice.
		StoreDatabase_ThreadCounts().nVmSteps += sqlite3_stmt_status(p, SQLITE_STMTSTATUS_VM_STEP, 1);
		sqlite3_reset(p);
		// sqlite3_reset keeps the bound values; without this the next use could run with a
		// parameter left from the last one.
		sqlite3_clear_bindings(p);
	}

private:
	sqlite3_stmt* p;
};

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase()
{
	// Statements go before their connection: sqlite3_close_v2 keeps a connection alive while any
	// of its statements is left.
	statements.clear();
	if (pDb)
		sqlite3_close_v2(pDb);
}

bool SqliteDatabase::Open(const std::string& sPathIn, bool bReader)
{
	sPath = sPathIn;
	const int nOpenFlags = bReader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
	if (sqlite3_open_v2(sPath.c_str(), &pDb, nOpenFlags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
	{
		std::fprintf(stderr, "zembra-server: cannot open the store %s: %s\n", sPath.c_str(), pDb ? sqlite3_errmsg(pDb) : "no memory");
		return false;
	}
	// SQLite may open a file it cannot write as read-only and still report success, so a writer
	// has to ask.
	if (!bReader && sqlite3_db_readonly(pDb, "main") == 1)
	{
		std::fprintf(stderr, "zembra-server: the store %s can only be read\n", sPath.c_str());
		return false;
	}
	// Set before the setup SQL runs, so that this too waits for a lock instead of failing at once.
	sqlite3_busy_handler(pDb, WaitForLock, nullptr);
	sqlite3_extended_result_codes(pDb, 1);
	sqlite3_create_function_v2(pDb, "rank_bucket", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
		RankBucketFunction, nullptr, nullptr, nullptr);
	if (sqlite3_exec(pDb, StoreSchema_SqliteConnectionSetup(), nullptr, nullptr, nullptr) == SQLITE_OK)
		return true;
	nFailure = sqlite3_extended_errcode(pDb);
	return false;
}

const char* const* SqliteDatabase::StatementTexts() const
{
	return StoreSchema_SqliteStatements();
}

const char* const* SqliteDatabase::SchemaSteps() const
{
	return StoreSchema_SqliteSteps();
}

// Text i ends up at index i, which is what Statement looks up. A failure empties the list, so that
// no half-prepared set is used.
bool SqliteDatabase::Prepare(int nCount)
{
	statements.clear();
	for (int i = 0; i < nCount; ++i)
	{
		sqlite3_stmt* p = nullptr;
		if (sqlite3_prepare_v3(pDb, StatementTexts()[i], -1, SQLITE_PREPARE_PERSISTENT, &p, nullptr) != SQLITE_OK)
		{
			std::fprintf(stderr, "zembra-server: statement %d: %s\n", i, sqlite3_errmsg(pDb));
			statements.clear();
			return false;
		}
		statements.push_back(std::make_unique<Prepared>(p));
	}
	return true;
}

// The pointer belongs to the list and is dead after the next Prepare; an index out of range gives
// null.
StoreStatement* SqliteDatabase::Statement(int nStatement)
{
	return nStatement >= 0 && static_cast<size_t>(nStatement) < statements.size() ? statements[nStatement].get() : nullptr;
}

// A new database has version 0. When no row comes back the version is set to -1; when the query
// cannot be prepared it is left untouched.
bool SqliteDatabase::ReadVersion(int* pVersion)
{
	sqlite3_stmt* pQuery = nullptr;
	if (sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pQuery, nullptr) != SQLITE_OK)
		return false;
	const bool bRead = sqlite3_step(pQuery) == SQLITE_ROW;
	*pVersion = bRead ? sqlite3_column_int(pQuery, 0) : -1;
	sqlite3_finalize(pQuery);
	return bRead;
}

bool SqliteDatabase::RunSchemaStep(const char* szStep, int nVersion)
{
	char szSetVersion[64];
	std::snprintf(szSetVersion, sizeof szSetVersion, "PRAGMA user_version=%d;", nVersion);
	const std::string sStep = std::string("BEGIN IMMEDIATE;") + szStep + szSetVersion + "COMMIT;";
	if (sqlite3_exec(pDb, sStep.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
		return true;
	// The rollback's own result must not hide why the step failed.
	nFailure = sqlite3_extended_errcode(pDb);
	sqlite3_exec(pDb, "ROLLBACK;", nullptr, nullptr, nullptr);
	return false;
}

namespace
{
// Null, as before Prepare, counts as failure. Reset runs after a failed step as well, so that the
// statement can be used again.
bool RunPrepared(StoreStatement* pStatement)
{
	if (!pStatement)
		return false;
	const bool bDone = pStatement->Step() == StoreStep::Done;
	pStatement->Reset();
	return bDone;
}
}

bool SqliteDatabase::Begin()
{
	return RunPrepared(Statement(eBegin));
}

bool SqliteDatabase::Commit()
{
	return RunPrepared(Statement(eCommit));
}

// Runs as plain text, so it works without prepared statements. Outside a transaction SQLite only
// returns an error, which is dropped.
void SqliteDatabase::Rollback()
{
	if (pDb)
		sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteDatabase::InTransaction() const
{
	// Asks SQLite instead of keeping a flag, because some errors, a full disk among them, can make
	// SQLite roll back by itself.
	return pDb && sqlite3_get_autocommit(pDb) == 0;
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, so it must be read before the next one.
int64_t SqliteDatabase::Changes()
{
	return pDb ? sqlite3_changes(pDb) : 0;
}

int64_t SqliteDatabase::LastInsertId()
{
	return pDb ? sqlite3_last_insert_rowid(pDb) : 0;
}

// Pages freed by emptied replays are taken again by new rows before the file grows: they are
// room. The log counts, as it takes the disk too.
int64_t SqliteDatabase::SizeBytes()
{
	int64_t nBytes = 0;
	if (StoreStatement* pPages = Statement(eStoreBytes))
	{
		if (pPages->Step() == StoreStep::Row)
			nBytes = pPages->ColumnInt(0);
		pPages->Reset();
	}
	struct stat info;
	// A memory store has no log file, and a log that does not exist adds nothing.
	if (sPath != ":memory:" && stat((sPath + "-wal").c_str(), &info) == 0)
		nBytes += static_cast<int64_t>(info.st_size);
	return nBytes;
}

std::string SqliteDatabase::LastError() const
{
	// The code kept from a failed open or schema step goes before the connection's current
	// message, which later calls may have replaced.
	if (nFailure != SQLITE_OK)
		return sqlite3_errstr(nFailure);
	return pDb ? sqlite3_errmsg(pDb) : "no memory";
}

bool SqliteDatabase::LastFailureWasFullDisk() const
{
	return IsFullDisk(nFailure != SQLITE_OK ? nFailure : pDb ? sqlite3_extended_errcode(pDb) : SQLITE_OK);
}
