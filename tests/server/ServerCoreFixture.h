#pragma once
// A server core over an in-memory store (or, for a test over the engines, a PostgreSQL database of
// its own) with a fixed clock (UTC), two users with known credentials and linked social
// identities, and helpers to post to it.
#include "server/ServerCore.h"

#include "server/ServerRequestBodies.h"
#include "server/StoreEngines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace ServerTest
{
class ServerCoreFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const StoreEngine eEngine = Engine();
		SKIP_WITHOUT_POSTGRES(eEngine);
		std::string sStore;
		ASSERT_TRUE(site.Make(eEngine, ":memory:", &sStore));
		ASSERT_TRUE(InitialiseTestCore(core, StorageRoots(), sStore));
		nUserA = AddUser("Anna", k_sCredentialA);
		nUserB = AddUser("Bob", k_sCredentialB);
		nSocialA = AddSocial("anna", "Anna", k_sTokenA, nUserA);
		nSocialB = AddSocial("bob", "Bob", k_sTokenB, nUserB);
		nSocialC = AddSocial("cleo", "Cleo", k_sTokenC, 0);
	}

	virtual std::vector<std::string> StorageRoots() { return {}; }
	virtual StoreEngine Engine() const { return StoreEngine::Sqlite; }

	int64_t AddUser(const std::string& sName, const std::string& sCredential)
	{
		const int64_t nUser = AddUserWithCredential(core.StoreForTests(), sName, sCredential);
		EXPECT_GT(nUser, 0);
		return nUser;
	}

	int64_t AddSocial(const std::string& sIdentity, const std::string& sName, const std::string& sToken, int64_t nUser)
	{
		const int64_t nSocial = AddSocialWithToken(core.StoreForTests(), sIdentity, sName, sToken, nUser);
		EXPECT_GT(nSocial, 0);
		return nSocial;
	}

	ServerResponse Post(const std::string& sScript, const std::string& sBody)
	{
		return PostTo(core, sScript, sBody, "local");
	}

	ServerResponse Get(const std::string& sPathAndQuery)
	{
		ServerRequest request;
		request.sMethod = "GET";
		const size_t nQuery = sPathAndQuery.find('?');
		request.sPath = sPathAndQuery.substr(0, nQuery);
		if (nQuery != std::string::npos)
			request.sQuery = sPathAndQuery.substr(nQuery + 1);
		ServerResponse response;
		core.Handle(request, &response);
		return response;
	}

	TestStoreSite site;   // outlives the core's connections to it
	ServerCore core;
	int64_t nUserA = 0, nUserB = 0;
	int64_t nSocialA = 0, nSocialB = 0, nSocialC = 0;
};

// The same over each engine, the test's parameter.
class ServerCoreEngineFixture : public ServerCoreFixture, public ::testing::WithParamInterface<StoreEngine>
{
protected:
	StoreEngine Engine() const override { return GetParam(); }
};

#define INSTANTIATE_OVER_STORE_ENGINES(Fixture)                                                                     \
	INSTANTIATE_TEST_SUITE_P(Engines, Fixture, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),      \
		StoreEngineName)
}
