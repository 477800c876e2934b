// A store left at an earlier version of its schema, on either engine, is brought up to date when
// it is opened: what it held is kept, and every operation that came with a later version works on
// it. One from a newer server is refused and left as it was.
#include "server/ServerStore.h"

#include "server/ServerStoreVersions.h"
#include "server/ServerTempDir.h"
#include "server/StoreEngines.h"
#include "server/StoreSchema.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <string>
#include <tuple>

namespace
{
struct SchemaAge
{
	const char* szName;
	int nVersion;   // past ServerStore::k_nSchemaVersion: a newer server's
};

using SchemaCase = std::tuple<SchemaAge, StoreEngine>;

// Runs SQL on a PostgreSQL database from outside the store; the error, or "".
std::string RunOnPostgres(const std::string& sAddress, const std::string& sSql)
{
	PGconn* pConn = PQconnectdb(sAddress.c_str());
	PQsetNoticeProcessor(pConn, [](void*, const char*) {}, nullptr);
	std::string sError;
	PGresult* pResult = PQexec(pConn, sSql.c_str());
	if (PQresultStatus(pResult) != PGRES_COMMAND_OK && PQresultStatus(pResult) != PGRES_TUPLES_OK)
		sError = PQerrorMessage(pConn);
	PQclear(pResult);
	PQfinish(pConn);
	return sError;
}

// A PostgreSQL database as a server of schema version nVersion made it, holding one user ("Old").
std::string MakePostgresAt(const std::string& sAddress, int nVersion)
{
	std::string sSql = "BEGIN;CREATE TABLE zembra_schema(version integer NOT NULL);";
	const char* const* apszSteps = StoreSchema_PostgresSteps();
	for (int n = 1; n <= nVersion; ++n)
	{
		if (n <= ServerStore::k_nSchemaVersion)
			sSql += std::string(apszSteps[n - 1]) + ";";
		sSql += "INSERT INTO zembra_schema(version) VALUES(" + std::to_string(n) + ");";
	}
	sSql += "INSERT INTO users(id, name, created) VALUES(1, 'Old'::bytea, 0);COMMIT;";
	return RunOnPostgres(sAddress, sSql);
}

// The same of a SQLite file: made at the current version with its user, then taken back.
std::string MakeSqliteAt(const std::string& sPath, int nVersion)
{
	{
		ServerStore store;
		if (!store.Initialise(sPath) || store.AddUser("Old", 0) != 1)
			return "the current store would not open";
	}
	if (nVersion <= ServerStore::k_nSchemaVersion)
		return ServerTest::TakeStoreBackTo(sPath, nVersion, ServerStore::k_nSchemaVersion);
	sqlite3* pDb = nullptr;
	std::string sError;
	const std::string sNewer = "PRAGMA user_version=" + std::to_string(nVersion) + ";";
	if (sqlite3_open(sPath.c_str(), &pDb) != SQLITE_OK || sqlite3_exec(pDb, sNewer.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
		sError = "cannot mark the file newer";
	sqlite3_close(pDb);
	return sError;
}

class ServerStoreSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(ServerStoreSchema, AnOlderStoreIsBroughtUpToDateAndANewerOneRefused)
{
	const auto& [age, eEngine] = GetParam();
	SKIP_WITHOUT_POSTGRES(eEngine);
	ServerTempDir folder;
	TestStoreSite site;
	std::string sAddress;
	ASSERT_TRUE(site.Make(eEngine, folder.Path() + "/zembra.sqlite", &sAddress));
	ASSERT_EQ(eEngine == StoreEngine::Postgres ? MakePostgresAt(sAddress, age.nVersion) : MakeSqliteAt(sAddress, age.nVersion),
		"") << age.szName;

	ServerStore store;
	if (age.nVersion > ServerStore::k_nSchemaVersion)
	{
		EXPECT_FALSE(store.Initialise(sAddress)) << age.szName;
		EXPECT_FALSE(store.Initialise(sAddress)) << age.szName << ": refused again, nothing of it changed";
		return;
	}
	ASSERT_TRUE(store.Initialise(sAddress)) << age.szName;
	std::string sName;
	ASSERT_TRUE(store.GetUserName(1, &sName)) << age.szName;
	EXPECT_EQ(sName, "Old");
	// What each later version brought: the period boards and identities' own secrets, the rank
	// buckets, identities found whatever their case, and the accounts' shares, last logins and
	// the addresses that made them.
	const int64_t nUser = store.AddUser("New", 100);
	ASSERT_EQ(nUser, 2) << age.szName;
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	ASSERT_GT(store.AddScore(nUser, key, 700, 100, std::string(300, 'r')), 0) << age.szName;
	ASSERT_GT(store.AddScore(1, key, 500, 100, std::string(200, 'r')), 0) << age.szName;
	StoreRankedScore ranked;
	ASSERT_TRUE(store.GetRank(ServerStore::PeriodKey(key, eStorePeriod_Day, 100), 1, &ranked)) << age.szName;
	EXPECT_EQ(ranked.nRank, 2) << age.szName;
	StoreLeaderboard board;
	ASSERT_TRUE(store.GetLeaderboard(ServerStore::PeriodKey(key, eStorePeriod_Week, 100), 1, 10, {}, 0, &board));
	EXPECT_EQ(board.nTotal, 2) << age.szName;
	const int64_t nSocial = store.AddSocialUser("dana", "Dana");
	ASSERT_GT(nSocial, 0) << age.szName;
	StoreSocialUser social;
	EXPECT_EQ(store.FindSocialUserByIdentity("DANA", &social), ServerStore::SocialMatch::Found) << age.szName;
	const uint8_t aSecret[32] = {7};
	ASSERT_TRUE(store.SetSocialSecret(nSocial, aSecret)) << age.szName;
	EXPECT_EQ(store.CheckSocialSecret(nSocial, aSecret), 1) << age.szName;
	StoreAccount account;
	ASSERT_TRUE(store.GetAccount(nUser, &account)) << age.szName;
	EXPECT_EQ(account.nHeldBytes, 300) << age.szName;
	ASSERT_TRUE(store.NoteAccountMadeFrom("203.0.113.7", 100, 0)) << age.szName;
	EXPECT_EQ(store.CountAccountsMadeFrom("203.0.113.7", 0, 200), 1) << age.szName;
	StoreReclaimed reclaimed;
	ASSERT_TRUE(store.Reclaim(1000, 10, 0, 100, &reclaimed)) << age.szName;
	// Opened again, it is as it was left.
	store.Finalise();
	ASSERT_TRUE(store.Initialise(sAddress)) << age.szName;
	ASSERT_TRUE(store.GetUserName(nUser, &sName)) << age.szName;
	EXPECT_EQ(sName, "New");
}

INSTANTIATE_TEST_SUITE_P(Ages, ServerStoreSchema,
	::testing::Combine(::testing::Values(SchemaAge{"First", 1}, SchemaAge{"Second", 2}, SchemaAge{"Third", 3},
		SchemaAge{"Fourth", 4}, SchemaAge{"Current", ServerStore::k_nSchemaVersion},
		SchemaAge{"Newer", ServerStore::k_nSchemaVersion + 1}),
		::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres)),
	[](const ::testing::TestParamInfo<SchemaCase>& info) {
		return std::string(std::get<0>(info.param).szName) + "_" +
			StoreEngineName(::testing::TestParamInfo<StoreEngine>(std::get<1>(info.param), info.index));
	});
}
