// Requests to the game's server as any client could send them: form and binary bodies for every
// script, storage addresses and social requests, against a fresh store holding two users, a score
// and a challenge. The answer must come without a crash, with a status and a content type, and a
// script's JSON answer must be one object.
#include "ServerFuzzRoutes.h"

#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	using namespace ServerTest;
	if (nSize < 1)
		return 0;
	ServerCore core;
	if (!InitialiseTestCore(core))
		std::abort();
	ServerStore& store = core.StoreForTests();
	const int64_t nA = AddUserWithCredential(store, "Anna", k_sCredentialA);
	const int64_t nB = AddUserWithCredential(store, "Bob", k_sCredentialB);
	AddSocialWithToken(store, "anna", "Anna", k_sTokenA, nA);
	AddSocialWithToken(store, "bob", "Bob", k_sTokenB, nB);
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	store.AddScore(nA, key, 700, k_nNow - 60, ReplayBlobBytes(2));
	store.AddChallengeRecipient(store.AddChallenge(nA, "t", "m", 3, k_nNow - 60, ReplayBlobBytes(1)), nB);

	const std::string sRoute = k_aszServerFuzzRoutes[pData[0] % k_nServerFuzzRoutes];
	const std::string sRest(reinterpret_cast<const char*>(pData + 1), nSize - 1);
	ServerRequest request;
	request.sMethod = "POST";
	if (sRoute == "storage")
	{
		request.sMethod = "GET";
		const size_t nQuery = sRest.find('?');
		request.sPath = "/storage/" + sRest.substr(0, nQuery);
		if (nQuery != std::string::npos)
			request.sQuery = sRest.substr(nQuery + 1);
	}
	else
	{
		request.sPath = sRoute.rfind("social/", 0) == 0 ? "/" + sRoute : "/" + sRoute + ".php";
		request.sBody = sRest;
	}
	ServerResponse response;
	core.Handle(request, &response);
	if (response.nStatus < 200 || response.nStatus > 599 || response.sContentType.empty())
		std::abort();
	if (response.sContentType == "application/json" && request.sPath.rfind("/social/", 0) != 0 &&
		(response.sBody.size() < 2 || response.sBody.front() != '{' || response.sBody.back() != '}'))
		std::abort();
	return 0;
}
