// The store under a disk that fills up or fails a sync at every point of a run of replies: what
// was answered as kept is there after reopening, what was answered as failed is not (a failed
// sync may or may not have kept it), the file checks whole, and once the disk is back writes
// are kept again.
#include "server/FaultyDiskVfs.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace ServerTest;

ServerResponse Social(ServerCore& core, const std::string& sBody)
{
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = "/social/login";
	request.sBody = sBody;
	ServerResponse response;
	core.Handle(request, &response);
	return response;
}

struct Account
{
	int64_t nId = 0;
	std::string sCredential;
};

// What the replies said was kept, and what they said failed.
struct Ledger
{
	std::vector<Account> accounts;
	int nFailedAccounts = 0;
	std::set<int32_t> keptScores, failedScores;
	int nKeptChallenges = 0, nFailedChallenges = 0;
	std::set<std::string> keptIdentities, failedIdentities;
};

bool AddAccount(ServerCore& core, Ledger* pLedger)
{
	const ServerResponse response = PostTo(core, "addUser", "gameId=0");
	if (response.nStatus != 200)
	{
		++pLedger->nFailedAccounts;
		return false;
	}
	const nlohmann::json reply = nlohmann::json::parse(response.sBody);
	pLedger->accounts.push_back({reply["userId"].get<int64_t>(), reply["userSuh"].get<std::string>()});
	return true;
}

// One round of the writes a player's game makes, each reply checked to leave no transaction open.
void PlayRound(ServerCore& core, int nRound, Ledger* pLedger)
{
	const std::string sReplay = ReplayBlobBytes(6, 0, 0, static_cast<uint8_t>(nRound));
	AddAccount(core, pLedger);
	ASSERT_TRUE(core.StoreForTests().IsIdle());
	for (size_t i = 0; i < pLedger->accounts.size() && i < 2; ++i)
	{
		const Account& account = pLedger->accounts[i];
		const int32_t nScore = 1000 + nRound * 10 + static_cast<int32_t>(i);
		const ServerResponse post = PostTo(core, "postHighScore",
			HighScoreBody(std::to_string(account.nId), account.sCredential, "LEADERBOARD_5", 3074, 0, nScore, sReplay));
		(post.nStatus == 200 ? pLedger->keptScores : pLedger->failedScores).insert(nScore);
		ASSERT_TRUE(post.nStatus == 200 || post.nStatus == 500) << post.nStatus;
		ASSERT_TRUE(core.StoreForTests().IsIdle());
	}
	if (pLedger->accounts.size() >= 2)
	{
		const Account& sender = pLedger->accounts[0];
		const ServerResponse challenge = PostTo(core, "sendChallenge", ChallengeBody(std::to_string(sender.nId),
			sender.sCredential, {{0, std::to_string(pLedger->accounts[1].nId)}}, 4, sReplay));
		++(challenge.nStatus == 200 ? pLedger->nKeptChallenges : pLedger->nFailedChallenges);
		ASSERT_TRUE(core.StoreForTests().IsIdle());
	}
	const std::string sIdentity = "player" + std::to_string(nRound);
	const ServerResponse login = Social(core, "identity=" + sIdentity + "&secret=" + k_sSocialSecret);
	(login.nStatus == 200 ? pLedger->keptIdentities : pLedger->failedIdentities).insert(sIdentity);
	ASSERT_TRUE(core.StoreForTests().IsIdle());
}

int64_t Count(sqlite3* pDb, const std::string& sSql, int64_t nBind = INT64_MIN)
{
	sqlite3_stmt* pStatement = nullptr;
	if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pStatement, nullptr) != SQLITE_OK)
		return -1;
	if (nBind != INT64_MIN)
		sqlite3_bind_int64(pStatement, 1, nBind);
	const int64_t n = sqlite3_step(pStatement) == SQLITE_ROW ? sqlite3_column_int64(pStatement, 0) : -1;
	sqlite3_finalize(pStatement);
	return n;
}

int64_t CountIdentity(sqlite3* pDb, const std::string& sIdentity)
{
	sqlite3_stmt* pStatement = nullptr;
	if (sqlite3_prepare_v2(pDb, "SELECT COUNT(*) FROM social_users WHERE identity = ?1", -1, &pStatement, nullptr) != SQLITE_OK)
		return -1;
	sqlite3_bind_blob(pStatement, 1, sIdentity.data(), static_cast<int>(sIdentity.size()), SQLITE_TRANSIENT);
	const int64_t n = sqlite3_step(pStatement) == SQLITE_ROW ? sqlite3_column_int64(pStatement, 0) : -1;
	sqlite3_finalize(pStatement);
	return n;
}

struct FaultCase
{
	const char* szName;
	bool bSync;        // fail the K-th sync; otherwise the disk fills after K units of bytes
	int nFirst, nLast, nStep;
	int nBytesPerUnit;
};

class ServerStoreFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServerStoreFault, KeepsWhatItAnsweredAndNothingItRefused)
{
	const FaultCase& fault = GetParam();
	const int k_nRoundsBefore = 2, k_nRoundsUnderFault = 4, k_nRoundsAfter = 1;
	int nFaultedRuns = 0;
	::testing::internal::CaptureStderr();
	for (int k = fault.nFirst; k <= fault.nLast; k += fault.nStep)
	{
		SCOPED_TRACE(std::string(fault.szName) + " K=" + std::to_string(k));
		ServerTempDir temp;
		const std::string sStore = temp.Path() + "/zembra.sqlite";
		// Every round makes an account and an identity at the tests' one moment.
		std::ofstream(temp.Path() + "/limits.conf") << "accounts_per_minute = 1000\n";
		Ledger ledger;
		{
			FaultyDiskVfs vfs;
			ASSERT_TRUE(vfs.IsInstalled());
			ServerCore core;
			ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
			int nRound = 0;
			for (int i = 0; i < k_nRoundsBefore; ++i)
				PlayRound(core, nRound++, &ledger);
			if (fault.bSync)
				FaultyDiskVfs::Arm(-1, k);
			else
				FaultyDiskVfs::Arm(static_cast<int64_t>(k) * fault.nBytesPerUnit, 0);
			for (int i = 0; i < k_nRoundsUnderFault; ++i)
				PlayRound(core, nRound++, &ledger);
			nFaultedRuns += FaultyDiskVfs::Faults() > 0 ? 1 : 0;
			FaultyDiskVfs::Disarm();
			// Space is back: the store takes writes again without a restart.
			const size_t nAccountsBefore = ledger.accounts.size();
			const size_t nScoresBefore = ledger.keptScores.size();
			for (int i = 0; i < k_nRoundsAfter; ++i)
				PlayRound(core, nRound++, &ledger);
			EXPECT_EQ(ledger.accounts.size(), nAccountsBefore + 1);
			EXPECT_GT(ledger.keptScores.size(), nScoresBefore);
			if (HasFatalFailure())
				return;
		}

		sqlite3* pDb = nullptr;
		ASSERT_EQ(sqlite3_open_v2(sStore.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
		sqlite3_stmt* pCheck = nullptr;
		ASSERT_EQ(sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pCheck, nullptr), SQLITE_OK);
		ASSERT_EQ(sqlite3_step(pCheck), SQLITE_ROW);
		EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pCheck, 0)), "ok");
		sqlite3_finalize(pCheck);

		for (const Account& account : ledger.accounts)
			EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM credentials WHERE user_id = ?1", account.nId), 1) << account.nId;
		for (int32_t nScore : ledger.keptScores)
			EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM scores WHERE score = ?1", nScore), 1) << nScore;
		for (const std::string& sIdentity : ledger.keptIdentities)
			EXPECT_EQ(CountIdentity(pDb, sIdentity), 1) << sIdentity;
		const int64_t nUsers = Count(pDb, "SELECT COUNT(*) FROM users");
		const int64_t nChallenges = Count(pDb, "SELECT COUNT(*) FROM challenges");
		// Every challenge kept has its recipient.
		EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM challenges c WHERE NOT EXISTS "
			"(SELECT 1 FROM challenge_recipients r WHERE r.challenge_id = c.id)"), 0);
		if (fault.bSync)
		{
			// A failed sync leaves it unknown whether the bytes reached the disk: the write may be
			// there or not, but nothing answered as kept is missing.
			EXPECT_GE(nUsers, static_cast<int64_t>(ledger.accounts.size()));
			EXPECT_GE(nChallenges, ledger.nKeptChallenges);
		}
		else
		{
			EXPECT_EQ(nUsers, static_cast<int64_t>(ledger.accounts.size()));
			EXPECT_EQ(nChallenges, ledger.nKeptChallenges);
			for (int32_t nScore : ledger.failedScores)
				EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM scores WHERE score = ?1", nScore), 0) << nScore;
			for (const std::string& sIdentity : ledger.failedIdentities)
				EXPECT_EQ(CountIdentity(pDb, sIdentity), 0) << sIdentity;
		}
		sqlite3_close_v2(pDb);
	}
	// The sweep reached past the faults into runs where the disk never failed: the end of the
	// sweep is beyond every write the rounds make.
	EXPECT_GT(nFaultedRuns, 0);
	// The operator is told of the failed writes, each with what failed.
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	const bool bNamed = sLog.find("write failed (disk I/O error)") != std::string::npos ||
		sLog.find("write failed (database or disk is full)") != std::string::npos;
	EXPECT_TRUE(bNamed) << sLog;
	EXPECT_EQ(sLog.find("not an error"), std::string::npos) << sLog;
}

INSTANTIATE_TEST_SUITE_P(Sweep, ServerStoreFault, ::testing::Values(
	FaultCase{"sync", true, 1, 22, 1, 0},
	FaultCase{"full disk", false, 0, 240, 4, 1024}),
	[](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.bSync ? "FailedSync" : "FullDisk"; });
}

namespace
{
// Several replies' writes in one group, as a busy server commits them, under the same faults: a
// score is there after reopening when its own write and the group's commit both said so, and
// (when the disk filled) not there otherwise; the file checks whole, and once the disk is back a
// group commits again.
class ServerStoreGroupFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServerStoreGroupFault, KeepsAGroupOnlyWhenItsCommitSucceeds)
{
	const FaultCase& fault = GetParam();
	const int k_nGroups = 4, k_nReplies = 3;
	int nFaultedRuns = 0;
	for (int k = fault.nFirst; k <= fault.nLast; k += fault.nStep)
	{
		SCOPED_TRACE(std::string(fault.szName) + " K=" + std::to_string(k));
		ServerTempDir temp;
		const std::string sStore = temp.Path() + "/zembra.sqlite";
		std::set<int32_t> kept, failed;
		{
			FaultyDiskVfs vfs;
			ASSERT_TRUE(vfs.IsInstalled());
			ServerStore store;
			ASSERT_TRUE(store.Initialise(sStore));
			const int64_t nUser = store.AddUser("Player", k_nNow);
			ASSERT_GT(nUser, 0);
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = 3074;
			auto playGroup = [&](int nGroup) {
				const std::string sReplay = ReplayBlobBytes(6, 0, 0, static_cast<uint8_t>(nGroup));
				std::vector<int32_t> answered;
				ServerStore::Group group(store);
				for (int i = 0; i < k_nReplies; ++i)
				{
					const int32_t nScore = 1000 + nGroup * 10 + i;
					if (store.AddScore(nUser, key, nScore, k_nNow + nGroup, sReplay) > 0)
						answered.push_back(nScore);
					else
						failed.insert(nScore);
				}
				const bool bCommitted = group.Commit();
				for (int32_t nScore : answered)
					(bCommitted ? kept : failed).insert(nScore);
				EXPECT_TRUE(store.IsIdle());
				return bCommitted;
			};
			if (fault.bSync)
				FaultyDiskVfs::Arm(-1, k);
			else
				FaultyDiskVfs::Arm(static_cast<int64_t>(k) * fault.nBytesPerUnit, 0);
			for (int nGroup = 0; nGroup < k_nGroups; ++nGroup)
				playGroup(nGroup);
			nFaultedRuns += FaultyDiskVfs::Faults() > 0 ? 1 : 0;
			FaultyDiskVfs::Disarm();
			EXPECT_TRUE(playGroup(k_nGroups));
		}

		sqlite3* pDb = nullptr;
		ASSERT_EQ(sqlite3_open_v2(sStore.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
		sqlite3_stmt* pCheck = nullptr;
		ASSERT_EQ(sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pCheck, nullptr), SQLITE_OK);
		ASSERT_EQ(sqlite3_step(pCheck), SQLITE_ROW);
		EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(pCheck, 0)), "ok");
		sqlite3_finalize(pCheck);
		for (int32_t nScore : kept)
			EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM scores WHERE score = ?1", nScore), 1) << nScore;
		// A failed sync leaves it unknown whether the group's bytes reached the disk.
		for (int32_t nScore : fault.bSync ? std::set<int32_t>() : failed)
			EXPECT_EQ(Count(pDb, "SELECT COUNT(*) FROM scores WHERE score = ?1", nScore), 0) << nScore;
		sqlite3_close_v2(pDb);
	}
	EXPECT_GT(nFaultedRuns, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweep, ServerStoreGroupFault, ::testing::Values(
	FaultCase{"sync", true, 1, 10, 1, 0},
	FaultCase{"full disk", false, 0, 160, 4, 1024}),
	[](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.bSync ? "FailedSync" : "FullDisk"; });
}

namespace
{
// A disk that stays full fails every write any client asks for: the log says so once, with the
// cause, and once more when writes are kept again, with how many failed in between.
TEST(ServerStoreFaultLog, ARunOfFailedWritesIsLoggedOnceAndItsEndOnce)
{
	ServerTempDir temp;
	FaultyDiskVfs vfs;
	ASSERT_TRUE(vfs.IsInstalled());
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, temp.Path() + "/zembra.sqlite"));
	Ledger ledger;
	ASSERT_TRUE(AddAccount(core, &ledger));
	::testing::internal::CaptureStderr();
	FaultyDiskVfs::Arm(0, 0);
	for (int i = 0; i < 20; ++i)
		EXPECT_FALSE(AddAccount(core, &ledger)) << i;
	FaultyDiskVfs::Disarm();
	EXPECT_TRUE(AddAccount(core, &ledger));
	EXPECT_TRUE(AddAccount(core, &ledger));
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	auto count = [&sLog](const std::string& sText) {
		int n = 0;
		for (size_t nAt = sLog.find(sText); nAt != std::string::npos; nAt = sLog.find(sText, nAt + 1))
			++n;
		return n;
	};
	EXPECT_EQ(count("failed ("), 1) << sLog;
	EXPECT_EQ(count("writes are kept again, after 20 failed"), 1) << sLog;
	EXPECT_EQ(count("\n"), 2) << sLog;
}
}

namespace
{
// A gift's acknowledgement the disk would not keep is answered as failed, so the game tries again
// rather than taking it as done; the gift stays listed, and once the disk has room it is taken.
TEST(ServerStoreFullDisk, AGiftAcknowledgedOnAFullDiskIsAnsweredAsFailed)
{
	::testing::internal::CaptureStderr();
	ServerTempDir temp;
	FaultyDiskVfs vfs;
	ASSERT_TRUE(vfs.IsInstalled());
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, temp.Path() + "/zembra.sqlite"));
	const int64_t nUser = AddUserWithCredential(core.StoreForTests(), "Anna", k_sCredentialA);
	ASSERT_GT(nUser, 0);
	const int64_t nGift = core.StoreForTests().AddGift(nUser, 1, 100, 0);
	ASSERT_GT(nGift, 0);
	const std::string sUser = "gameId=0&platformId=0&userId=" + std::to_string(nUser) + "&userSuh=" + k_sCredentialA;
	// Listed twice: the login the first listing noted is written with the second, so that the
	// acknowledgement is a write of its own, with nothing else in its commit to fail it.
	ASSERT_EQ(PostTo(core, "getAllGifts", sUser).nStatus, 200);
	const ServerResponse listed = PostTo(core, "getAllGifts", sUser);
	ASSERT_EQ(listed.nStatus, 200);
	ASSERT_GE(listed.sBody.size(), 12u + 17u);
	// The listing's version and count, then its nonce as a text with its length before it.
	const std::string sNonce = listed.sBody.substr(12, 16);
	const std::string sRevoke = sUser + "&response=" + sNonce + "&giftId=" + std::to_string(nGift) + "&global=0";
	struct RevokeCase
	{
		bool bDiskFull;
		int nStatus;
		size_t nListedAfter;
	};
	for (const RevokeCase& c : {RevokeCase{true, 500, 1}, RevokeCase{false, 200, 0}})
	{
		if (c.bDiskFull)
			FaultyDiskVfs::Arm(0, 0);
		EXPECT_EQ(PostTo(core, "revokeGift", sRevoke).nStatus, c.nStatus) << "disk full: " << c.bDiskFull;
		FaultyDiskVfs::Disarm();
		EXPECT_EQ(core.StoreForTests().ListGifts(nUser, 5).size(), c.nListedAfter) << "disk full: " << c.bDiskFull;
	}
	::testing::internal::GetCapturedStderr();
}

// A store that cannot be made or opened for want of room says so: an operator told that a sound
// store is damaged might remove it.
TEST(ServerStoreFullDisk, AStoreOpenedOnAFullDiskIsSaidToBeOnAFullDisk)
{
	ServerTempDir temp;
	FaultyDiskVfs vfs;
	ASSERT_TRUE(vfs.IsInstalled());
	FaultyDiskVfs::Arm(0, 0);
	::testing::internal::CaptureStderr();
	ServerStore store;
	EXPECT_FALSE(store.Initialise(temp.Path() + "/zembra.sqlite"));
	const std::string sLog = ::testing::internal::GetCapturedStderr();
	FaultyDiskVfs::Disarm();
	EXPECT_NE(sLog.find("is full"), std::string::npos) << sLog;
	EXPECT_EQ(sLog.find("damaged"), std::string::npos) << sLog;
	EXPECT_TRUE(store.Initialise(temp.Path() + "/zembra.sqlite")) << "the disk has room again";
}
}
