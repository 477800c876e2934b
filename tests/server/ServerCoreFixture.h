#pragma once
// A server core over an in-memory store with a fixed clock (UTC), two users with known
// credentials and linked social identities, and helpers to post to it.
#include "server/SecretDigest.h"
#include "server/ServerCore.h"

#include "protocol/WireWriter.h"
#include "support/ReplayBlobBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace ServerTest
{
// 2023-11-14 22:13:20 UTC.
constexpr int64_t k_nNow = 1700000000;
const std::string k_sCredentialA(32, 'a');
const std::string k_sCredentialB(32, 'b');
const std::string k_sTokenA(32, '1');
const std::string k_sTokenB(32, '2');
const std::string k_sTokenC(32, '3');   // a social identity linked to nobody
const std::string k_sStorageKeyId = "AKIAIOSFODNN7EXAMPLE";
const std::string k_sStorageSecret = "TESTSECRETTESTSECRETTESTSECRETTESTSECRET";
const std::string k_sSocialSecret(32, 'c');

inline std::string Bytes(const WireWriter& writer)
{
	return std::string(writer.Bytes().begin(), writer.Bytes().end());
}

// The postHighScore body as the game builds it.
inline std::string HighScoreBody(const std::string& sUserId, const std::string& sCredential, const std::string& sBoard,
	int32_t nLevelId, int32_t nMode, int32_t nScore, const std::string& sReplay, int32_t nMagic = 1001)
{
	WireWriter writer;
	writer.WriteI32(nMagic);
	writer.WriteI32(0);
	writer.WriteI32(nLevelId);
	writer.WriteI32(nMode);
	writer.WriteText(sUserId);
	writer.WriteText(sCredential);
	writer.WriteText(sBoard);
	writer.WriteI32(nScore);
	writer.WriteI32(0);
	writer.WriteI32(static_cast<int32_t>(sReplay.size()));
	writer.WriteBytes(sReplay.data(), sReplay.size());
	return Bytes(writer);
}

struct Addressee
{
	int32_t nSocial;
	std::string sId;
};

// The sendChallenge body as the game builds it.
inline std::string ChallengeBody(const std::string& sUserId, const std::string& sCredential,
	const std::vector<Addressee>& addressees, int32_t nPark, const std::string& sReplay, int32_t nMagic = 1000)
{
	WireWriter writer;
	writer.WriteI32(nMagic);
	writer.WriteI32(0);
	writer.WriteText(sUserId);
	writer.WriteText(sCredential);
	writer.WriteText("Ten Second Challenge");
	writer.WriteText("Try to beat this!");
	writer.WriteI32(static_cast<int32_t>(addressees.size()));
	for (const Addressee& addressee : addressees)
	{
		writer.WriteI32(addressee.nSocial);
		writer.WriteText(addressee.sId);
	}
	writer.WriteI32(nPark);
	writer.WriteI32(static_cast<int32_t>(sReplay.size()));
	writer.WriteBytes(sReplay.data(), sReplay.size());
	return Bytes(writer);
}

class ServerCoreFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Dates are server-local: the tests fix the zone.
		setenv("TZ", "UTC", 1);
		tzset();
		ServerCoreSetup setup;
		setup.keys = {k_sStorageKeyId, k_sStorageSecret, k_sSocialSecret};
		setup.storageRoots = StorageRoots();
		ASSERT_TRUE(core.Initialise(setup));
		core.SetTimeForTests(k_nNow);
		ServerStore& store = core.StoreForTests();
		nUserA = AddUser("Anna", k_sCredentialA);
		nUserB = AddUser("Bob", k_sCredentialB);
		nSocialA = AddSocial("anna", "Anna", k_sTokenA, nUserA);
		nSocialB = AddSocial("bob", "Bob", k_sTokenB, nUserB);
		nSocialC = AddSocial("cleo", "Cleo", k_sTokenC, 0);
		ASSERT_GT(nSocialC, 0);
		(void)store;
	}

	virtual std::vector<std::string> StorageRoots() { return {}; }

	int64_t AddUser(const std::string& sName, const std::string& sCredential)
	{
		ServerStore& store = core.StoreForTests();
		const int64_t nUser = store.AddUser(sName, 0);
		uint8_t aDigest[32];
		SecretDigest_Compute(sCredential, aDigest);
		EXPECT_TRUE(store.AddCredential(nUser, aDigest, 0));
		return nUser;
	}

	int64_t AddSocial(const std::string& sIdentity, const std::string& sName, const std::string& sToken, int64_t nUser)
	{
		ServerStore& store = core.StoreForTests();
		const int64_t nSocial = store.AddSocialUser(sIdentity, sName);
		uint8_t aDigest[32];
		SecretDigest_Compute(sToken, aDigest);
		EXPECT_TRUE(store.AddSocialToken(nSocial, aDigest, 0));
		if (nUser)
			EXPECT_TRUE(store.LinkSocialUser(nSocial, nUser));
		return nSocial;
	}

	ServerResponse Post(const std::string& sScript, const std::string& sBody)
	{
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/" + sScript + ".php";
		request.sBody = sBody;
		request.sPeer = "local";
		ServerResponse response;
		core.Handle(request, &response);
		return response;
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

	ServerCore core;
	int64_t nUserA = 0, nUserB = 0;
	int64_t nSocialA = 0, nSocialB = 0, nSocialC = 0;
};
}
