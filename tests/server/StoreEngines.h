#pragma once
// The engines a store's tests run on: SQLite always, and PostgreSQL where a cluster is named by
// ZEMBRA_TEST_POSTGRES (a libpq address of a database this user may make databases from, as
// scripts/postgres prints). Each PostgreSQL test gets a database of its own, dropped after it.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>
#include <cstdlib>
#include <string>
#include <unistd.h>

enum class StoreEngine { Sqlite, Postgres };

inline std::string StoreEngineName(const ::testing::TestParamInfo<StoreEngine>& info)
{
	return info.param == StoreEngine::Sqlite ? "Sqlite" : "Postgres";
}

// The cluster's address, or "" when there is none here.
inline std::string StoreEngine_PostgresCluster()
{
	const char* sz = std::getenv("ZEMBRA_TEST_POSTGRES");
	return sz ? sz : "";
}

class TestStoreSite
{
public:
	TestStoreSite() = default;
	~TestStoreSite() { Drop(); }
	TestStoreSite(const TestStoreSite&) = delete;
	TestStoreSite& operator=(const TestStoreSite&) = delete;

	// A new, empty store of the engine: sSqlitePath for SQLite, a fresh database for PostgreSQL.
	// False when PostgreSQL is asked for and there is none (the caller skips).
	bool Make(StoreEngine eEngine, const std::string& sSqlitePath, std::string* pAddress)
	{
		if (eEngine == StoreEngine::Sqlite)
		{
			*pAddress = sSqlitePath;
			return true;
		}
		sCluster = StoreEngine_PostgresCluster();
		if (sCluster.empty())
			return false;
		static std::atomic<int> s_nMade{0};
		sName = "zt_" + std::to_string(getpid()) + "_" + std::to_string(++s_nMade);
		if (!Command("DROP DATABASE IF EXISTS " + sName) || !Command("CREATE DATABASE " + sName))
			return false;
		// The cluster's address with this database in place of its own.
		const size_t nSlash = sCluster.find('/', sCluster.find("://") + 3);
		const size_t nQuery = sCluster.find('?');
		*pAddress = sCluster.substr(0, nSlash + 1) + sName + (nQuery == std::string::npos ? "" : sCluster.substr(nQuery));
		return true;
	}

	// Ends every connection to the store's database from outside, as a restart of the database
	// would (PostgreSQL only).
	bool CutConnections()
	{
		return !sName.empty() && Command("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + sName +
			"' AND pid <> pg_backend_pid()", true);
	}

private:
	// The database name is ours (digits and letters), never outside input.
	bool Command(const std::string& sSql, bool bRows = false)
	{
		PGconn* pConn = PQconnectdb(sCluster.c_str());
		bool bOk = PQstatus(pConn) == CONNECTION_OK;
		PQsetNoticeProcessor(pConn, [](void*, const char*) {}, nullptr);
		if (bOk)
		{
			PGresult* pResult = PQexec(pConn, sSql.c_str());
			bOk = PQresultStatus(pResult) == (bRows ? PGRES_TUPLES_OK : PGRES_COMMAND_OK);
			PQclear(pResult);
		}
		PQfinish(pConn);
		return bOk;
	}
	void Drop()
	{
		if (!sName.empty())
			Command("DROP DATABASE IF EXISTS " + sName + " WITH (FORCE)");
	}

	std::string sCluster;
	std::string sName;
};

// How many of the scores a PostgreSQL store does not hold (all of them when it cannot be read).
inline int StoreEngine_PostgresScoresMissing(const std::string& sAddress, const std::vector<int32_t>& scores)
{
	PGconn* pConn = PQconnectdb(sAddress.c_str());
	std::set<int64_t> kept;
	PGresult* pResult = PQexec(pConn, "SELECT score FROM scores");
	for (int i = 0; PQresultStatus(pResult) == PGRES_TUPLES_OK && i < PQntuples(pResult); ++i)
		kept.insert(std::strtoll(PQgetvalue(pResult, i, 0), nullptr, 10));
	PQclear(pResult);
	PQfinish(pConn);
	int nMissing = 0;
	for (int32_t nScore : scores)
		nMissing += kept.count(nScore) ? 0 : 1;
	return nMissing;
}

#define SKIP_WITHOUT_POSTGRES(eEngine)                                                                              \
	if ((eEngine) == StoreEngine::Postgres && StoreEngine_PostgresCluster().empty())                               \
	GTEST_SKIP() << "no PostgreSQL here: set ZEMBRA_TEST_POSTGRES to a cluster's address (scripts/postgres start)"
