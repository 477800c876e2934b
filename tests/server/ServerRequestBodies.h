#pragma once
// The requests of the server tests, shared with the fuzz seeds: users with known credentials and
// tokens, and the binary bodies as the game builds them.
#include "server/SecretDigest.h"
#include "server/ServerCore.h"
#include "server/ServerStore.h"

#include "protocol/WireWriter.h"
#include "support/ReplayBlobBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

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

// A credential of its own for each numbered user, and the fields that name that user in a request.
inline std::string Credential(int nUser)
{
	char szCredential[33];
	std::snprintf(szCredential, sizeof szCredential, "%032x", nUser);
	return szCredential;
}

inline std::string UserFields(int nUser)
{
	return "userId=" + std::to_string(nUser) + "&userSuh=" + Credential(nUser);
}

inline std::string Bytes(const WireWriter& writer)
{
	return std::string(writer.Bytes().begin(), writer.Bytes().end());
}

// The i-th of 300 boards the game has (its 25 parks, their six slots, both modes): tests that need
// many boards take them in turn, as only the game's own boards are kept.
inline int32_t GameLevel(int i)
{
	return (i / 6 % 25) << 10 | i % 6;
}

inline int32_t GameMode(int i)
{
	return i / 150 % 2;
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
	const std::vector<Addressee>& addressees, int32_t nPark, const std::string& sReplay, int32_t nMagic = 1000,
	const std::string& sTitle = "Ten Second Challenge", const std::string& sMessage = "Try to beat this!")
{
	WireWriter writer;
	writer.WriteI32(nMagic);
	writer.WriteI32(0);
	writer.WriteText(sUserId);
	writer.WriteText(sCredential);
	writer.WriteText(sTitle);
	writer.WriteText(sMessage);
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

// A user with one known credential.
inline int64_t AddUserWithCredential(ServerStore& store, const std::string& sName, const std::string& sCredential)
{
	const int64_t nUser = store.AddUser(sName, 0);
	uint8_t aDigest[32];
	SecretDigest_Compute(sCredential, aDigest);
	return nUser && store.AddCredential(nUser, aDigest, 0) ? nUser : 0;
}

// A social identity with one known token, linked to nUser unless it is 0.
inline int64_t AddSocialWithToken(ServerStore& store, const std::string& sIdentity, const std::string& sName,
	const std::string& sToken, int64_t nUser)
{
	const int64_t nSocial = store.AddSocialUser(sIdentity, sName);
	uint8_t aDigest[32];
	SecretDigest_Compute(sToken, aDigest);
	if (!nSocial || !store.AddSocialToken(nSocial, aDigest, 0) || (nUser && !store.LinkSocialUser(nSocial, nUser)))
		return 0;
	return nSocial;
}
// The tests' setup of a core: their keys, the given roots and store, and dates in UTC (the
// server's dates are local). The clock is fixed at k_nNow.
inline ServerCoreSetup TestCoreSetup(const std::vector<std::string>& roots = {}, const std::string& sStorePath = ":memory:")
{
	setenv("TZ", "UTC", 1);
	tzset();
	ServerCoreSetup setup;
	setup.sStorePath = sStorePath;
	setup.keys = {k_sStorageKeyId, k_sStorageSecret, k_sSocialSecret};
	setup.storageRoots = roots;
	return setup;
}

inline bool InitialiseTestCore(ServerCore& core, const std::vector<std::string>& roots = {},
	const std::string& sStorePath = ":memory:")
{
	if (!core.Initialise(TestCoreSetup(roots, sStorePath)))
		return false;
	core.SetTimeForTests(k_nNow);
	return true;
}

// A POST to one of the server's scripts, answered in this thread.
inline ServerResponse PostTo(ServerCore& core, const std::string& sScript, const std::string& sBody,
	const std::string& sPeer = "")
{
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = "/" + sScript + ".php";
	request.sBody = sBody;
	request.sPeer = sPeer;
	ServerResponse response;
	core.Handle(request, &response);
	return response;
}
}
