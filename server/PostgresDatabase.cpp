/*
 * Runs the store's numbered statements, schema steps and transactions over a single libpq
 * connection. Prepare makes one Prepared object a number and Statement lends it out; a caller
 * binds values, calls Step until the rows end, then Reset before the next use. A run leaves its
 * change count and new id in the database object, where Changes and LastInsertId read them. Each
 * connection made raises nGeneration, which tells the statements that what they prepared on the
 * old one is gone. Failed gathers the error text, the full-disk mark and the thread's error
 * counts.
 */
#include "server/PostgresDatabase.h"

#include "server/StoreSchema.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The lock every write of every daemon takes for its transaction, and the one schema steps take
// (two numbers of PostgreSQL's advisory locks that name this server's store).
const char* const k_szWriteLock = "SELECT pg_advisory_xact_lock(2051829077, 1)";
// The second number differs from the write lock's, so the two locks do not wait for each other.
// Both are of the transaction kind: commit or rollback releases them, and no unlock is needed.
const char* const k_szSchemaLock = "SELECT pg_advisory_xact_lock(2051829077, 2)";
// PostgreSQL's type numbers of what is bound.
const unsigned int k_nInt8 = 20;
const unsigned int k_nBytea = 17;
const unsigned int k_nText = 25;
// The error class of a full disk (PostgreSQL's "insufficient resources", 53100 the disk).
const char* const k_szDiskFull = "53100";

// Without it libpq prints the server's notices to stderr, such as the one for CREATE TABLE IF NOT
// EXISTS on a table that is there.
void Quiet(void*, const char*) {}

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}
}

// One numbered statement with its bound values and the result being read. A held pResult means the
// statement has run and its rows are being walked.
class PostgresDatabase::Prepared : public StoreStatement
{
public:
	Prepared(PostgresDatabase& dbIn, int nNumberIn) : db(dbIn), nNumber(nNumberIn)
	{
		const std::string sText = db.StatementTexts()[nNumber];
		const std::string sTell = " RETURNING id";
		// The match is exact and at the very end of the text. A statement with other spacing, case
		// or a trailing semicolon would hand its id out as a row instead.
		bTellsId = sText.size() > sTell.size() && sText.compare(sText.size() - sTell.size(), sTell.size(), sTell) == 0;
	}
	~Prepared() override { Clear(); }

	// Integers travel as decimal text and the server reads them as int8; only blobs are sent in
	// binary.
	void BindInt(int nIndex, int64_t n) override { Bind(nIndex, k_nInt8, std::to_string(n), false); }
	void BindBlob(int nIndex, const void* pData, size_t nLength) override
	{
		Bind(nIndex, k_nBytea, std::string(static_cast<const char*>(pData), nLength), true);
	}
	void BindText(int nIndex, const std::string& s) override { Bind(nIndex, k_nText, s, false); }

	// The first call runs the statement and later calls only move through the fetched rows. With
	// two rows the calls give Row, Row, Done. After an error no result is held, so another call
	// runs it again.
	StoreStep Step() override
	{
		if (pResult)
			return ++nRow < PQntuples(pResult) ? StoreStep::Row : StoreStep::Done;
		if (!Run())
			return StoreStep::Error;
		nRow = 0;
		// An added row's id is told as the engine's own, not as a row of the statement.
		if (bTellsId)
			return StoreStep::Done;
		return PQntuples(pResult) > 0 ? StoreStep::Row : StoreStep::Done;
	}
	// A null reads as 0, so ask ColumnIsNull where the two must differ. Booleans arrive as "t" or
	// "f" and become 1 or 0.
	int64_t ColumnInt(int n) const override
	{
		const char* sz = Value(n);
		if (!sz)
			return 0;
		if (sz[0] == 't' || sz[0] == 'f')
			return sz[0] == 't' ? 1 : 0;
		return std::strtoll(sz, nullptr, 10);
	}
	bool ColumnIsNull(int n) const override { return !Value(n); }
	std::string ColumnBytes(int n) const override
	{
		const char* sz = Value(n);
		if (!sz)
			return std::string();
		if (PQftype(pResult, n) != k_nBytea)
			return std::string(sz, static_cast<size_t>(PQgetlength(pResult, nRow, n)));
		// Text results give bytes as "\x" and two hex digits a byte.
		const size_t nLength = static_cast<size_t>(PQgetlength(pResult, nRow, n));
		std::string bytes;
		// Bytes in another form than "\x" hex come back empty rather than wrongly decoded.
		if (nLength < 2 || sz[0] != '\\' || sz[1] != 'x')
			return bytes;
		bytes.reserve((nLength - 2) / 2);
		// For "\x4a" the digits give 4 and 10, and 4 << 4 | 10 is 74, the byte 'J'.
		for (size_t i = 2; i + 1 < nLength; i += 2)
			bytes += static_cast<char>(HexValue(sz[i]) << 4 | HexValue(sz[i + 1]));
		return bytes;
	}
	// Needed before a statement is run again: while a result is held, Step goes on through the old
	// rows even if new values were bound. The bindings go too, so each must be made anew.
	void Reset() override
	{
		Clear();
		params.clear();
	}

private:
	struct Param
	{
		unsigned int nType = k_nInt8;
		std::string sValue;
		bool bBinary = false;
		bool bNull = true;
	};

	void Bind(int nIndex, unsigned int nType, std::string sValue, bool bBinary)
	{
		if (nIndex < 1)
			return;
		// Indexes count from 1, like $1. Binding 3 first leaves 1 and 2 as int8 nulls until they
		// are bound.
		if (params.size() < static_cast<size_t>(nIndex))
			params.resize(static_cast<size_t>(nIndex));
		params[nIndex - 1] = {nType, std::move(sValue), bBinary, false};
	}

	// Null stands alike for no result, a row past the end, a missing column and an SQL null. The
	// pointer belongs to the result and dies with Clear.
	const char* Value(int n) const
	{
		if (!pResult || nRow >= PQntuples(pResult) || n >= PQnfields(pResult) || PQgetisnull(pResult, nRow, n))
			return nullptr;
		return PQgetvalue(pResult, nRow, n);
	}

	void Clear()
	{
		if (pResult)
			PQclear(pResult);
		pResult = nullptr;
		nRow = 0;
	}

	// Prepared on the connection at its first run, with the types of what is bound then; again
	// on a new connection, or when the same statement is bound with other types.
	bool Run()
	{
		// Must come before the generation is compared, as it may make a new connection.
		if (!db.Connected())
			return db.Failed(nullptr);
		std::string sTypes;
		std::vector<unsigned int> types;
		std::vector<const char*> values;
		std::vector<int> lengths, formats;
		for (const Param& param : params)
		{
			types.push_back(param.nType);
			sTypes += std::to_string(param.nType) + ",";
			// These pointers reach into params, which must not change until the statement has run.
			// An empty string still gives a pointer, so it is sent as empty and not as null.
			values.push_back(param.bNull ? nullptr : param.sValue.data());
			lengths.push_back(static_cast<int>(param.sValue.size()));
			formats.push_back(param.bBinary ? 1 : 0);
		}
		if (nPreparedGeneration != db.nGeneration || sTypes != sPreparedTypes)
		{
			// A name can be prepared only once on a connection, so each attempt takes a new one:
			// statement 7 is "z7_1", then "z7_2" when its types change.
			sName = "z" + std::to_string(nNumber) + "_" + std::to_string(++nPrepares);
			PGresult* pPrepared = PQprepare(db.pConn, sName.c_str(), db.StatementTexts()[nNumber],
				static_cast<int>(types.size()), types.data());
			const bool bPrepared = PQresultStatus(pPrepared) == PGRES_COMMAND_OK;
			if (!bPrepared)
				return db.Failed(pPrepared);
			PQclear(pPrepared);
			// Noted only after success, so a failed prepare is tried again at the next run.
			nPreparedGeneration = db.nGeneration;
			sPreparedTypes = sTypes;
		}
		// The final 0 asks for text results, the form ColumnInt and ColumnBytes parse.
		pResult = PQexecPrepared(db.pConn, sName.c_str(), static_cast<int>(values.size()), values.data(), lengths.data(),
			formats.data(), 0);
		const ExecStatusType eStatus = PQresultStatus(pResult);
		if (eStatus != PGRES_COMMAND_OK && eStatus != PGRES_TUPLES_OK)
		{
			db.Failed(pResult);
			// Failed has freed the result; keeping the pointer would make Clear free it twice.
			pResult = nullptr;
			return false;
		}
		db.nChanges = std::strtoll(PQcmdTuples(pResult), nullptr, 10);
		// An insert that returns no row leaves the previous id in place, so LastInsertId means
		// something only when a row was added.
		if (bTellsId && PQntuples(pResult) == 1)
			db.nLastId = std::strtoll(PQgetvalue(pResult, 0, 0), nullptr, 10);
		return true;
	}

	PostgresDatabase& db;
	const int nNumber;
	bool bTellsId = false;
	std::vector<Param> params;
	PGresult* pResult = nullptr;
	int nRow = 0;
	std::string sName;
	std::string sPreparedTypes;
	// No connection has this number, so the first run prepares.
	int nPreparedGeneration = -1;
	int nPrepares = 0;
};

PostgresDatabase::PostgresDatabase() = default;

PostgresDatabase::~PostgresDatabase()
{
	statements.clear();
	if (pConn)
		PQfinish(pConn);
}

bool PostgresDatabase::Open(const std::string& sAddress, bool bReaderIn)
{
	bReader = bReaderIn;
	pConn = PQconnectdb(sAddress.c_str());
	if (!pConn || PQstatus(pConn) != CONNECTION_OK)
	{
		// libpq's message names the host and the user, never the password.
		std::fprintf(stderr, "zembra-server: cannot reach the PostgreSQL store: %s",
			pConn ? PQerrorMessage(pConn) : "no memory\n");
		return false;
	}
	PQsetNoticeProcessor(pConn, Quiet, nullptr);
	++nGeneration;
	// Every commit waits for its record on the disk, whatever the database's own default says.
	if (!Command("SET synchronous_commit = on") || (bReader && !Command("SET default_transaction_read_only = on")))
		return false;
	return true;
}

bool PostgresDatabase::Connected()
{
	if (!pConn)
		return false;
	if (PQstatus(pConn) == CONNECTION_OK)
		return true;
	if (PQtransactionStatus(pConn) != PQTRANS_UNKNOWN && PQtransactionStatus(pConn) != PQTRANS_IDLE)
		return false;
	PQreset(pConn);
	if (PQstatus(pConn) != CONNECTION_OK)
		return false;
	++nGeneration;
	return Command("SET synchronous_commit = on") && (!bReader || Command("SET default_transaction_read_only = on"));
}

// Takes over the result and frees it, after copying the message, which lives inside it. A null
// result falls back on the connection's message. It returns false so that callers can return its
// answer directly.
bool PostgresDatabase::Failed(PGresult* pResult)
{
	const char* szState = pResult ? PQresultErrorField(pResult, PG_DIAG_SQLSTATE) : nullptr;
	bLastFullDisk = szState && std::strcmp(szState, k_szDiskFull) == 0;
	sLastError = pResult && PQresultErrorMessage(pResult)[0] ? PQresultErrorMessage(pResult)
		: pConn ? PQerrorMessage(pConn) : "no connection";
	while (!sLastError.empty() && (sLastError.back() == '\n' || sLastError.back() == ' '))
		sLastError.pop_back();
	if (pResult)
		PQclear(pResult);
	StoreThreadCounts& counts = StoreDatabase_ThreadCounts();
	++counts.nStepErrors;
	counts.sLastStepError = sLastError;
	counts.bLastStepErrorFullDisk = bLastFullDisk;
	return false;
}

bool PostgresDatabase::Command(const char* szSql)
{
	PGresult* pResult = PQexec(pConn, szSql);
	const ExecStatusType eStatus = PQresultStatus(pResult);
	// Rows count as success too, because taking a lock is a SELECT.
	if (eStatus != PGRES_COMMAND_OK && eStatus != PGRES_TUPLES_OK)
		return Failed(pResult);
	PQclear(pResult);
	return true;
}

const char* const* PostgresDatabase::StatementTexts() const
{
	return StoreSchema_PostgresStatements();
}

const char* const* PostgresDatabase::SchemaSteps() const
{
	return StoreSchema_PostgresSteps();
}

// Does not contact the server, so a wrong statement shows only at its first Step. Pointers lent
// out by Statement before this call are no longer valid.
bool PostgresDatabase::Prepare(int nCount)
{
	statements.clear();
	for (int i = 0; i < nCount; ++i)
		statements.push_back(std::make_unique<Prepared>(*this, i));
	return true;
}

StoreStatement* PostgresDatabase::Statement(int nStatement)
{
	return nStatement >= 0 && static_cast<size_t>(nStatement) < statements.size() ? statements[nStatement].get() : nullptr;
}

bool PostgresDatabase::ReadVersion(int* pVersion)
{
	// to_regclass gives null for a missing table where a plain SELECT would fail, and a failure
	// would spoil a transaction already open.
	PGresult* pResult = PQexec(pConn, "SELECT to_regclass('zembra_schema') IS NOT NULL");
	if (PQresultStatus(pResult) != PGRES_TUPLES_OK || PQntuples(pResult) != 1)
		return Failed(pResult);
	const bool bHasTable = PQgetvalue(pResult, 0, 0)[0] == 't';
	PQclear(pResult);
	*pVersion = 0;
	if (!bHasTable)
		return true;
	// An empty table gives a null maximum, which is read as version 0, the same as no table.
	pResult = PQexec(pConn, "SELECT MAX(version) FROM zembra_schema");
	if (PQresultStatus(pResult) != PGRES_TUPLES_OK || PQntuples(pResult) != 1)
		return Failed(pResult);
	*pVersion = PQgetisnull(pResult, 0, 0) ? 0 : std::atoi(PQgetvalue(pResult, 0, 0));
	PQclear(pResult);
	return true;
}

// Daemons started together may each find the database a version behind: the step waits for the
// schema lock and is skipped when another daemon made that version meanwhile.
bool PostgresDatabase::RunSchemaStep(const char* szStep, int nVersion)
{
	int nFound = 0;
	// The lock comes before the version is read; read earlier, it could be out of date by the time
	// the lock is granted.
	if (!Command("BEGIN") || !Command(k_szSchemaLock) ||
		!Command("CREATE TABLE IF NOT EXISTS zembra_schema(version integer NOT NULL)") || !ReadVersion(&nFound))
	{
		Rollback();
		return false;
	}
	// With version 5 found, step 4 is not run; the commit just releases the lock.
	if (nFound >= nVersion)
		return Command("COMMIT");
	const std::string sRecord = "INSERT INTO zembra_schema(version) VALUES(" + std::to_string(nVersion) + ")";
	// The step and its version row share one transaction, so neither is kept without the other. A
	// step must therefore hold only commands PostgreSQL allows inside a transaction.
	if (!Command(szStep) || !Command(sRecord.c_str()) || !Commit())
	{
		Rollback();
		return false;
	}
	return true;
}

bool PostgresDatabase::Begin()
{
	if (!Connected() || !Command("BEGIN"))
		return false;
	// A reader's transactions take no lock: they see the last commit.
	return bReader || Command(k_szWriteLock);
}

// A transaction that met an error is rolled back by COMMIT, which still succeeds: only the
// server's "COMMIT" says the rows were kept.
bool PostgresDatabase::Commit()
{
	PGresult* pResult = PQexec(pConn, "COMMIT");
	if (PQresultStatus(pResult) != PGRES_COMMAND_OK || std::strcmp(PQcmdStatus(pResult), "COMMIT") != 0)
	{
		if (PQresultStatus(pResult) == PGRES_COMMAND_OK)
		{
			PQclear(pResult);
			// The server reported no error for this COMMIT, so the reason is written by hand.
			sLastError = "the transaction had failed and was rolled back";
			bLastFullDisk = false;
			return false;
		}
		return Failed(pResult);
	}
	PQclear(pResult);
	return true;
}

// Can be called when no transaction is open: the server then only warns, and Quiet drops the
// warning.
void PostgresDatabase::Rollback()
{
	if (pConn && PQstatus(pConn) == CONNECTION_OK)
		PQclear(PQexec(pConn, "ROLLBACK"));
}

bool PostgresDatabase::InTransaction() const
{
	if (!pConn)
		return false;
	const PGTransactionStatusType eStatus = PQtransactionStatus(pConn);
	// A failed transaction still counts as open, since it lasts until it is ended.
	return eStatus == PQTRANS_INTRANS || eStatus == PQTRANS_INERROR || eStatus == PQTRANS_ACTIVE;
}

int64_t PostgresDatabase::Changes()
{
	return nChanges;
}

int64_t PostgresDatabase::LastInsertId()
{
	return nLastId;
}

// Gives 0 when the statement was not prepared or failed, so 0 can also mean the size is unknown.
int64_t PostgresDatabase::SizeBytes()
{
	StoreStatement* pSize = Statement(eStoreBytes);
	if (!pSize)
		return 0;
	const int64_t nBytes = pSize->Step() == StoreStep::Row ? pSize->ColumnInt(0) : 0;
	pSize->Reset();
	return nBytes;
}

// A success does not clear the text; read it only right after a failure.
std::string PostgresDatabase::LastError() const
{
	return sLastError;
}

bool PostgresDatabase::LastFailureWasFullDisk() const
{
	return bLastFullDisk;
}
