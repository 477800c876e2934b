#pragma once

#include "online/SocialClient.h"
#include "protocol/HttpTransport.h"

#include <string>
#include <vector>

// The stand-in social network: our own server's "/social/login", "/social/me" and
// "/social/friends", reached through the server client's transport with requests of its own (none
// of the request slots). An identity is registered with the server's local social secret, keeps the
// secret of its own the server then gives in the keychain, logs in with that and gets an access
// token; the secret and the cached token go only to the server that issued them
// (UserAccountsBinding). Nothing leaves for the player to confirm, so no address ever comes back.
class LocalSocialClient : public ISocialClient, public HttpEventSink
{
public:
	// The identity keeps only letters, digits and "._@-" (anything else becomes "_"), at most 64.
	LocalSocialClient(const std::string& sIdentity, const std::string& sSecret);
	~LocalSocialClient() override;
	LocalSocialClient(const LocalSocialClient&) = delete;
	LocalSocialClient& operator=(const LocalSocialClient&) = delete;

	bool CreateSession(const char* szAppId, const std::vector<std::string>& permissions, const char* szSchemeSuffix,
		const std::string& sCachedToken) override;
	bool HasSession() const override { return bSession; }
	bool IsOpen() const override { return bOpen; }
	// With a token, the server is asked whom it names ("me"); without one, the identity logs in.
	void Open(SocialStateFn pfnHandler, void* pUser) override;
	void Close() override;
	std::string AccessToken() const override { return bSession ? sToken : std::string(); }
	bool HandleOpenUrl(const char* szUrl) override;
	void RequestMe(SocialReplyFn pfnReply, void* pUser) override;
	void RequestFriends(SocialReplyFn pfnReply, void* pUser) override;

	void OnResponse(HttpRequestId id, const HttpResponse& response) override;
	void OnData(HttpRequestId id, const uint8_t* pData, size_t nLength) override;
	void OnFinished(HttpRequestId id) override;
	void OnFailed(HttpRequestId id, HttpFailure eFailure) override;

	const std::string& GetIdentity() const { return sIdentity; }

	// The identity as the server takes it.
	static std::string CleanIdentity(const std::string& sIdentity);
	// A reply's JSON as a value tree; false (and none) for anything that is not JSON or nests
	// deeper than a reply of the network ever does.
	static bool ParseReply(const std::string& sText, SocialValue* pValue);

private:
	enum class Call : uint8_t
	{
		Login,
		CheckToken,
		Me,
		Friends,
	};

	struct Pending
	{
		HttpRequestId nId = 0;   // 0: the request never started; it fails on the next tick
		Call eCall = Call::Me;
		SocialReplyFn pfnReply = nullptr;
		void* pUser = nullptr;
		bool bAccepted = false;
		bool bOwnSecret = false;   // a login sent the identity's own secret, not the shared one
		int nStatus = 0;
		std::string sReply;
	};

	void Start(Call eCall, SocialReplyFn pfnReply, void* pUser);
	void Finish(Pending pending, bool bOk);
	void EndOpen(bool bOk, const SocialValue& reply);
	void KeepIdentitySecret(const Pending& request, bool bOk, const SocialValue& reply);
	Pending* FindPending(HttpRequestId id);
	static void Tick(void* pUser);

	std::string sIdentity;
	std::string sSecret;
	bool bSession = false;
	bool bOpen = false;
	bool bOpening = false;
	std::string sToken;
	SocialStateFn pfnState = nullptr;
	void* pStateUser = nullptr;
	std::vector<Pending> pending;
	bool bPumping = false;
};
