#pragma once

#include "online/SocialClient.h"

#include <string>
#include <vector>

// A scripted social network: the test opens or fails the session and answers the requests, in
// any order, whenever it likes. Everything the glue asked for is recorded.
class FakeSocialClient : public ISocialClient
{
public:
	struct Request
	{
		bool bFriends = false;
		SocialReplyFn pfnReply = nullptr;
		void* pUser = nullptr;
	};

	bool CreateSession(const char* szAppId, const std::vector<std::string>& permissions, const char* szSchemeSuffix,
		const std::string& sCachedToken) override
	{
		nCreates++;
		lastPermissions = permissions;
		sLastAppId = szAppId != nullptr ? szAppId : "";
		sLastSuffix = szSchemeSuffix != nullptr ? szSchemeSuffix : "";
		if (bRefuseSession)
			return false;
		if (!bSession)
		{
			bSession = true;
			bOpen = false;
			sToken = sCachedToken;
			sCreatedWithToken = sCachedToken;
		}
		return true;
	}
	bool HasSession() const override { return bSession; }
	bool IsOpen() const override { return bOpen; }
	void Open(SocialStateFn pfnHandler, void* pUser) override
	{
		nOpens++;
		pfnState = pfnHandler;
		pStateUser = pUser;
		// A network that answers at once reports inside the call.
		if (bOpenAtOnce)
			ReportOpen();
	}
	void Close() override
	{
		nCloses++;
		bSession = false;
		bOpen = false;
		sToken.clear();
		pfnState = nullptr;
		requests.clear();
	}
	std::string AccessToken() const override { return bSession ? sToken : std::string(); }
	bool HandleOpenUrl(const char*) override { return false; }
	void RequestMe(SocialReplyFn pfnReply, void* pUser) override { requests.push_back({false, pfnReply, pUser}); }
	void RequestFriends(SocialReplyFn pfnReply, void* pUser) override { requests.push_back({true, pfnReply, pUser}); }

	// The network's answer to the open under way.
	void ReportOpen()
	{
		bOpen = true;
		if (sToken.empty())
			sToken = sNextToken;
		Report(SocialSessionState::Open);
	}
	void Report(SocialSessionState eState)
	{
		if (eState != SocialSessionState::Open)
			bOpen = false;
		if (pfnState != nullptr)
			pfnState(eState, pStateUser);
	}

	// Answers the oldest request of the kind (true: it was there).
	bool Answer(bool bFriends, bool bOk, const SocialValue& reply)
	{
		for (size_t i = 0; i < requests.size(); ++i)
		{
			if (requests[i].bFriends != bFriends)
				continue;
			const Request request = requests[i];
			requests.erase(requests.begin() + static_cast<long>(i));
			request.pfnReply(bOk, reply, request.pUser);
			return true;
		}
		return false;
	}
	int Count(bool bFriends) const
	{
		int n = 0;
		for (const Request& request : requests)
			n += request.bFriends == bFriends ? 1 : 0;
		return n;
	}

	bool bSession = false;
	bool bOpen = false;
	bool bOpenAtOnce = false;
	bool bRefuseSession = false;
	std::string sToken;
	std::string sCreatedWithToken;
	std::string sNextToken = "token-from-login";
	std::string sLastAppId;
	std::string sLastSuffix;
	std::vector<std::string> lastPermissions;
	int nCreates = 0;
	int nOpens = 0;
	int nCloses = 0;
	SocialStateFn pfnState = nullptr;
	void* pStateUser = nullptr;
	std::vector<Request> requests;
};
