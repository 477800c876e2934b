#pragma once
// A PostgreSQL database that several daemons may share, over libpq: one connection, its statements
// prepared on it as they are first run. Every write's transaction takes one lock of the database
// first, so writes of all the daemons go one at a time and what a write read (a count against a
// limit, a best it replaces) holds until it commits. A commit is acknowledged only once the server
// says it committed, which with PostgreSQL's own settings means it reached the disk.
#include "server/StoreDatabase.h"

#include <memory>
#include <string>
#include <vector>

struct pg_conn;

class PostgresDatabase : public StoreDatabase
{
public:
	PostgresDatabase();
	~PostgresDatabase() override;

	// sAddress is a libpq connection address ("postgresql://..."). A reader's transactions may
	// only read. False, saying why in the log (never the address, which may hold a password), when
	// the database cannot be reached.
	bool Open(const std::string& sAddress, bool bReader);

	const char* const* StatementTexts() const override;
	const char* const* SchemaSteps() const override;
	bool Prepare(int nCount) override;
	StoreStatement* Statement(int nStatement) override;
	bool ReadVersion(int* pVersion) override;
	bool RunSchemaStep(const char* szStep, int nVersion) override;
	bool Begin() override;
	bool Commit() override;
	void Rollback() override;
	bool InTransaction() const override;
	int64_t Changes() override;
	int64_t LastInsertId() override;
	int64_t SizeBytes() override;
	std::string LastError() const override;
	bool LastFailureWasFullDisk() const override;

private:
	class Prepared;
	friend class Prepared;
	// Runs a command without parameters; false, noting why, when it fails.
	bool Command(const char* szSql);
	// A connection lost (the database restarted) is made again between transactions; its
	// statements are then prepared again as they are run.
	bool Connected();
	// Notes why a command or statement failed (and frees its result); false.
	bool Failed(struct pg_result* pResult);

	pg_conn* pConn = nullptr;
	bool bReader = false;
	std::vector<std::unique_ptr<Prepared>> statements;
	int nGeneration = 0;   // counts the connections made, so statements know to prepare again
	int64_t nChanges = 0;
	int64_t nLastId = 0;
	std::string sLastError;
	bool bLastFullDisk = false;
};
