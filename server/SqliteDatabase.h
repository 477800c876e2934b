#pragma once
// The embedded engine: one SQLite file (or memory), one connection. What only a file has (its
// log's copies back into the file, its moves on disk) is reached through Handle.
#include "server/StoreDatabase.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

class SqliteDatabase : public StoreDatabase
{
public:
	SqliteDatabase();
	~SqliteDatabase() override;

	// Opens the file (made when missing unless bReader); ":memory:" keeps everything in memory.
	// False, saying why in the log, when it cannot.
	bool Open(const std::string& sPath, bool bReader);
	sqlite3* Handle() const { return pDb; }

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
	sqlite3* pDb = nullptr;
	std::string sPath;
	std::vector<std::unique_ptr<Prepared>> statements;
	int nFailure = 0;   // what a failed open or schema step met, SQLite's code
};
