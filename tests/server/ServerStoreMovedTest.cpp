// A store file that an operator (or a clean-up script) deletes, moves or replaces while the server
// runs: the server's descriptors still reach the old file, so a write kept there would be answered
// as kept and gone at the next start. Every write answered 200 must be in the store the next start
// opens; the ones the server cannot keep are answered as failed, and nothing crashes. (A deleted
// log loses nothing at a clean stop, whose last close copies it back from the open descriptor; a
// crash would lose every commit in it, so writes are refused then too.)
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace ServerTest;
namespace fs = std::filesystem;

struct Account
{
	int64_t nId = 0;
	std::string sCredential;
};

enum class Fault { Deleted, LogDeleted, MovedAway, Replaced, PutBack };

struct MovedCase
{
	const char* szName;
	Fault eFault;
	bool bWritesKept;   // the file at the path is the one the server writes again
};

void PrintTo(const MovedCase& movedCase, std::ostream* pOut)
{
	*pOut << movedCase.szName;
}

// Writes through the daemon's path: several replies in one group, one sync.
std::vector<ServerResponse> PostInOneGroup(ServerCore& core, const std::vector<std::pair<std::string, std::string>>& posts)
{
	std::vector<ServerRequest> requests(posts.size());
	std::vector<ServerResponse> responses(posts.size());
	std::vector<const ServerRequest*> pRequests;
	std::vector<ServerResponse*> pResponses;
	for (size_t i = 0; i < posts.size(); ++i)
	{
		requests[i].sMethod = "POST";
		requests[i].sPath = "/" + posts[i].first + ".php";
		requests[i].sBody = posts[i].second;
		pRequests.push_back(&requests[i]);
		pResponses.push_back(&responses[i]);
	}
	core.Handle(pRequests.data(), pResponses.data(), posts.size());
	return responses;
}

bool Parse(const ServerResponse& response, Account* pAccount)
{
	if (response.nStatus != 200)
		return false;
	const nlohmann::json reply = nlohmann::json::parse(response.sBody);
	*pAccount = {reply["userId"].get<int64_t>(), reply["userSuh"].get<std::string>()};
	return true;
}

class ServerStoreMoved : public ::testing::TestWithParam<MovedCase>
{
protected:
	std::string Store() const { return temp.Path() + "/zembra.sqlite"; }
	std::string Aside() const { return temp.Path() + "/aside"; }

	void Apply(Fault eFault)
	{
		std::error_code error;
		const char* const aszParts[] = {"", "-wal", "-shm"};
		switch (eFault)
		{
		case Fault::Deleted:
			for (const char* szPart : aszParts)
				fs::remove(Store() + szPart, error);
			break;
		case Fault::LogDeleted:
			fs::remove(Store() + "-wal", error);
			break;
		case Fault::MovedAway:
		case Fault::PutBack:
			fs::create_directory(Aside(), error);
			for (const char* szPart : aszParts)
				fs::rename(Store() + szPart, Aside() + "/zembra.sqlite" + szPart, error);
			break;
		case Fault::Replaced:
		{
			// Another store, made whole elsewhere, renamed over this one.
			fs::create_directory(Aside(), error);
			{
				ServerCore other;
				ASSERT_TRUE(InitialiseTestCore(other, {}, Aside() + "/other.sqlite"));
				ASSERT_EQ(PostTo(other, "addUser", "gameId=0").nStatus, 200);
			}
			for (const char* szPart : {"-wal", "-shm"})
				fs::remove(Store() + szPart, error);
			fs::rename(Aside() + "/other.sqlite", Store(), error);
			break;
		}
		}
		ASSERT_FALSE(error) << error.message();
	}

	ServerTempDir temp;
};

TEST_P(ServerStoreMoved, EveryWriteAnsweredAsKeptIsInTheStoreTheNextStartOpens)
{
	const MovedCase& movedCase = GetParam();
	const std::string sReplay = ReplayBlobBytes(3);
	std::vector<Account> kept;
	std::vector<int32_t> keptScores;
	int nRefused = 0;
	// Five accounts at the tests' one moment.
	std::ofstream(temp.Path() + "/limits.conf") << "accounts_per_minute = 100\n";
	{
		ServerCore core;
		ASSERT_TRUE(InitialiseTestCore(core, {}, Store()));
		Account first;
		ASSERT_TRUE(Parse(PostTo(core, "addUser", "gameId=0"), &first));
		kept.push_back(first);

		Apply(movedCase.eFault);
		if (movedCase.eFault == Fault::PutBack)
		{
			// Refused while it is away; kept again once the same file is back at its path.
			EXPECT_EQ(PostTo(core, "addUser", "gameId=0").nStatus, 500);
			std::error_code error;
			for (const char* szPart : {"", "-wal", "-shm"})
				fs::rename(Aside() + "/zembra.sqlite" + szPart, Store() + szPart, error);
			ASSERT_FALSE(error);
		}

		// One reply on its own, then a group of them, as the daemon hands them over.
		Account account;
		if (Parse(PostTo(core, "addUser", "gameId=0"), &account))
			kept.push_back(account);
		else
			++nRefused;
		const std::vector<ServerResponse> group = PostInOneGroup(core, {{"addUser", "gameId=0"},
			{"postHighScore", HighScoreBody(std::to_string(first.nId), first.sCredential, "LEADERBOARD_5", 3074, 0, 777, sReplay)},
			{"addUser", "gameId=0"}});
		for (const ServerResponse& response : group)
			ASSERT_TRUE(response.nStatus == 200 || response.nStatus == 500) << response.nStatus << " " << response.sBody;
		for (const size_t i : {size_t(0), size_t(2)})
		{
			if (Parse(group[i], &account))
				kept.push_back(account);
			else
				++nRefused;
		}
		if (group[1].nStatus == 200)
			keptScores.push_back(777);
		else
			++nRefused;
		EXPECT_TRUE(core.StoreForTests().IsIdle());
	}
	EXPECT_EQ(nRefused, movedCase.bWritesKept ? 0 : 4);

	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, Store()));
	for (size_t i = movedCase.bWritesKept ? 0 : 1; i < kept.size(); ++i)
		EXPECT_EQ(PostTo(core, "login", "userId=" + std::to_string(kept[i].nId) + "&userSuh=" + kept[i].sCredential + "&gameId=0").nStatus, 200)
			<< "account " << kept[i].nId << " was answered as kept";
	EXPECT_EQ(core.StoreForTests().CountPostsSince(kept[0].nId, 0) > 0, !keptScores.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ServerStoreMoved, ::testing::Values(
	MovedCase{"Deleted", Fault::Deleted, false},
	MovedCase{"LogDeleted", Fault::LogDeleted, false},
	MovedCase{"MovedAway", Fault::MovedAway, false},
	MovedCase{"Replaced", Fault::Replaced, false},
	MovedCase{"PutBack", Fault::PutBack, true}),
	[](const ::testing::TestParamInfo<MovedCase>& info) { return std::string(info.param.szName); });
}
