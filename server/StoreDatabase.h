#pragma once
// The database engine under a ServerStore: the embedded SQLite file, or a PostgreSQL database that
// several daemons share. The store's operations are written once over this, with the statements
// each engine speaks, so the two cannot drift apart in what they keep, rank or refuse.
//
// Statements are numbered; their parameters are numbered from 1 as the statement texts number
// them, and bound as integers, bytes or text only: no SQL text is ever built from a value.
#include <cstddef>
#include <cstdint>
#include <string>

enum class StoreStep { Row, Done, Error };

// One prepared statement of a connection, bound and stepped by one caller at a time.
class StoreStatement
{
public:
	virtual ~StoreStatement() = default;
	virtual void BindInt(int nIndex, int64_t n) = 0;
	virtual void BindBlob(int nIndex, const void* pData, size_t nLength) = 0;
	virtual void BindText(int nIndex, const std::string& s) = 0;
	// The first call runs the statement; each later one moves to its next row.
	virtual StoreStep Step() = 0;
	virtual int64_t ColumnInt(int n) const = 0;
	virtual bool ColumnIsNull(int n) const = 0;
	virtual std::string ColumnBytes(int n) const = 0;
	// Forgets the bindings and the rows, ready to run again.
	virtual void Reset() = 0;
};

class StoreDatabase
{
public:
	virtual ~StoreDatabase() = default;

	// The texts of the engine's statements, by number, and its schema steps (step i makes version
	// i + 1 of the schema from version i).
	virtual const char* const* StatementTexts() const = 0;
	virtual const char* const* SchemaSteps() const = 0;

	// Prepares the statements. False, with LastError saying why, when one is refused.
	virtual bool Prepare(int nCount) = 0;
	virtual StoreStatement* Statement(int nStatement) = 0;

	// The schema version the database holds (0: none yet); false when it cannot be read.
	virtual bool ReadVersion(int* pVersion) = 0;
	// Runs one schema step and records the version it makes, all in one transaction.
	virtual bool RunSchemaStep(const char* szStep, int nVersion) = 0;

	// A write's transaction. Begin waits for every other writer of the database, in this process
	// or another, so that what a write reads stays true until it commits.
	virtual bool Begin() = 0;
	virtual bool Commit() = 0;
	virtual void Rollback() = 0;
	virtual bool InTransaction() const = 0;

	// Of the last statement run: the rows it changed, and the id of the row it added.
	virtual int64_t Changes() = 0;
	virtual int64_t LastInsertId() = 0;

	// The bytes the database takes on disk.
	virtual int64_t SizeBytes() = 0;

	// What the last failure was, and whether it was a full disk (a sound store, told as such).
	virtual std::string LastError() const = 0;
	virtual bool LastFailureWasFullDisk() const = 0;
};

// What the statements of a thread met: the failed steps (a count, and the last one's reason) and,
// where the engine measures it, the work of the steps run.
struct StoreThreadCounts
{
	int nStepErrors = 0;
	std::string sLastStepError;
	bool bLastStepErrorFullDisk = false;
	int64_t nVmSteps = 0;
	int nLockWaits = 0;
};
StoreThreadCounts& StoreDatabase_ThreadCounts();
