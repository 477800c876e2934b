#include "online/LocalSocialClient.h"

#include "media/Keychain.h"
#include "online/FacebookManager.h"
#include "online/UserAccountsBinding.h"
#include "online/VlServer.h"
#include "platform/MainQueue.h"
#include "protocol/FormBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr size_t k_nMaxIdentity = 64;
// The keychain item holding an identity's own secret, under the identity's name.
constexpr char k_szIdentitySecretService[] = "VLSI";
constexpr size_t k_nIdentitySecretLength = 32;
// The server that issued the identity's secret (under the identity's name), and the one that issued
// the cached access token (the token's own keychain account), so neither goes to another server.
constexpr char k_szIdentityServerService[] = "VLSIH";
constexpr char k_szTokenServerService[] = "FBATKH";

// The keychain account holding the identity's secret from the server the client is pointed at.
std::string IdentitySecretAccount(const std::string& sIdentity)
{
	return sIdentity + UserAccountsBinding_Suffix(sIdentity.c_str(), k_szIdentityServerService);
}

bool IsIdentitySecret(const std::string& s)
{
	return s.size() == k_nIdentitySecretLength && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string StoredIdentitySecret(const std::string& sIdentity)
{
	char szSecret[k_nIdentitySecretLength + 2] = {};
	if (!Keychain_GetKey(IdentitySecretAccount(sIdentity).c_str(), k_szIdentitySecretService, szSecret, sizeof(szSecret)))
		return std::string();
	const std::string sSecret(szSecret);
	return IsIdentitySecret(sSecret) ? sSecret : std::string();
}
// Replies of the network are a dictionary holding a list of dictionaries; nothing nests deeper.
constexpr int k_nMaxDepth = 8;

const char* RouteOf(int eCall)
{
	switch (eCall)
	{
	case 0: return "social/login";
	case 3: return "social/friends";
	default: return "social/me";
	}
}

void Convert(const nlohmann::json& json, SocialValue* pValue)
{
	*pValue = SocialValue();
	if (json.is_object())
	{
		pValue->eKind = SocialValue::Kind::Dictionary;
		for (auto it = json.begin(); it != json.end(); ++it)
		{
			pValue->entries.push_back(SocialValueEntry{it.key(), SocialValue()});
			Convert(it.value(), &pValue->entries.back().value);
		}
	}
	else if (json.is_array())
	{
		pValue->eKind = SocialValue::Kind::List;
		pValue->items.resize(json.size());
		for (size_t i = 0; i < json.size(); ++i)
			Convert(json[i], &pValue->items[i]);
	}
	else if (json.is_string())
	{
		pValue->eKind = SocialValue::Kind::Text;
		pValue->sText = json.get_ref<const std::string&>();
	}
	else if (json.is_number_integer() && !json.is_number_unsigned())
	{
		pValue->eKind = SocialValue::Kind::Number;
		pValue->nNumber = json.get<int64_t>();
	}
	else if (json.is_number_unsigned())
	{
		const uint64_t n = json.get<uint64_t>();
		pValue->eKind = SocialValue::Kind::Number;
		pValue->nNumber = n > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
			? std::numeric_limits<int64_t>::max()
			: static_cast<int64_t>(n);
	}
	else if (json.is_number_float())
	{
		// Ids and counts are whole; a fraction or a value out of range reads as none.
		const double f = json.get<double>();
		if (f >= -9.2e18 && f <= 9.2e18 && static_cast<double>(static_cast<int64_t>(f)) == f)
		{
			pValue->eKind = SocialValue::Kind::Number;
			pValue->nNumber = static_cast<int64_t>(f);
		}
	}
	else if (json.is_boolean())
	{
		pValue->eKind = SocialValue::Kind::Number;
		pValue->nNumber = json.get<bool>() ? 1 : 0;
	}
}
}   // namespace

LocalSocialClient::LocalSocialClient(const std::string& sIdentityIn, const std::string& sSecretIn)
	: sIdentity(CleanIdentity(sIdentityIn)), sSecret(sSecretIn)
{
}

LocalSocialClient::~LocalSocialClient()
{
	Close();
	if (bPumping)
		MainQueue_RemovePump(Tick, this);
}

std::string LocalSocialClient::CleanIdentity(const std::string& sIdentityIn)
{
	std::string sClean = sIdentityIn.substr(0, k_nMaxIdentity);
	for (char& c : sClean)
	{
		const bool bKept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
			c == '_' || c == '@' || c == '-';
		if (!bKept)
			c = '_';
	}
	return sClean.empty() ? std::string("player") : sClean;
}

bool LocalSocialClient::ParseReply(const std::string& sText, SocialValue* pValue)
{
	*pValue = SocialValue();
	bool bTooDeep = false;
	const nlohmann::json::parser_callback_t limit = [&bTooDeep](int nDepth, nlohmann::json::parse_event_t,
														nlohmann::json&) {
		if (nDepth > k_nMaxDepth)
			bTooDeep = true;
		return !bTooDeep;
	};
	const nlohmann::json json = nlohmann::json::parse(sText, limit, false);
	if (json.is_discarded() || bTooDeep)
		return false;
	Convert(json, pValue);
	return true;
}

bool LocalSocialClient::CreateSession(const char*, const std::vector<std::string>&, const char*,
	const std::string& sCachedToken)
{
	if (!bSession)
	{
		bSession = true;
		bOpen = false;
		// A token another server issued would let the server now configured act for the player
		// there: without it the identity logs in afresh.
		const bool bTokenHere = UserAccountsBinding_Suffix(k_szFacebookTokenAccount, k_szTokenServerService).empty();
		sToken = bTokenHere ? sCachedToken : std::string();
	}
	return true;
}

void LocalSocialClient::Open(SocialStateFn pfnHandler, void* pUser)
{
	if (bOpen || bOpening)
		return;
	pfnState = pfnHandler;
	pStateUser = pUser;
	bOpening = true;
	Start(sToken.empty() ? Call::Login : Call::CheckToken, nullptr, nullptr);
}

void LocalSocialClient::Close()
{
	for (const Pending& request : pending)
	{
		if (request.nId != 0)
			VlServer_CancelForSink(request.nId);
	}
	pending.clear();
	bSession = false;
	bOpen = false;
	bOpening = false;
	sToken.clear();
	pfnState = nullptr;
	pStateUser = nullptr;
}

bool LocalSocialClient::HandleOpenUrl(const char*)
{
	return false;
}

void LocalSocialClient::RequestMe(SocialReplyFn pfnReply, void* pUser)
{
	Start(Call::Me, pfnReply, pUser);
}

void LocalSocialClient::RequestFriends(SocialReplyFn pfnReply, void* pUser)
{
	Start(Call::Friends, pfnReply, pUser);
}

void LocalSocialClient::Start(Call eCall, SocialReplyFn pfnReply, void* pUser)
{
	Pending request;
	request.eCall = eCall;
	request.pfnReply = pfnReply;
	request.pUser = pUser;
	const bool bNeedsToken = eCall != Call::Login;
	if (bSession && (!bNeedsToken || !sToken.empty()))
	{
		FormBody body;
		if (eCall == Call::Login)
		{
			// The identity's own secret once it has one; the shared secret only registers it.
			const std::string sOwn = StoredIdentitySecret(sIdentity);
			request.bOwnSecret = !sOwn.empty();
			body.Add("identity", sIdentity).Add("secret", request.bOwnSecret ? sOwn : sSecret);
			// An identity the server knew before identities had secrets is given one only to its
			// owner, who proves to be that by the game account it is linked to: the current login,
			// which every script of this server is sent already.
			if (!request.bOwnSecret && VlServer_nUserId > 0 && VlServer_szUserShu[0] != '\0')
				body.Add("userId", VlServer_nUserId).Add("userSuh", VlServer_szUserShu);
		}
		else
			body.Add("access_token", sToken);
		HttpRequest http;
		http.sMethod = "POST";
		http.sUrl = VlServer_ScriptAddress(RouteOf(static_cast<int>(eCall)));
		http.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
		http.body.assign(body.Text().begin(), body.Text().end());
		http.eKind = HttpKind::GameServer;
		request.nId = VlServer_StartForSink(std::move(http), this);
	}
	pending.push_back(std::move(request));
	if (pending.back().nId == 0 && !bPumping)
		bPumping = MainQueue_AddPump(Tick, this);
}

void LocalSocialClient::Tick(void* pUser)
{
	LocalSocialClient* pClient = static_cast<LocalSocialClient*>(pUser);
	MainQueue_RemovePump(Tick, pClient);
	pClient->bPumping = false;
	// A report may start new requests or close the session: take the failures out first.
	std::vector<Pending> failed;
	auto it = std::stable_partition(pClient->pending.begin(), pClient->pending.end(),
		[](const Pending& request) { return request.nId != 0; });
	std::move(it, pClient->pending.end(), std::back_inserter(failed));
	pClient->pending.erase(it, pClient->pending.end());
	for (Pending& request : failed)
	{
		// A close in an earlier report dropped the rest.
		if (!pClient->bSession && request.eCall != Call::Login && request.eCall != Call::CheckToken)
			continue;
		pClient->Finish(std::move(request), false);
	}
}

LocalSocialClient::Pending* LocalSocialClient::FindPending(HttpRequestId id)
{
	for (Pending& request : pending)
	{
		if (request.nId == id && id != 0)
			return &request;
	}
	return nullptr;
}

void LocalSocialClient::OnResponse(HttpRequestId id, const HttpResponse& response)
{
	if (Pending* pRequest = FindPending(id))
	{
		pRequest->bAccepted = response.nStatus >= 200 && response.nStatus <= 299;
		pRequest->nStatus = response.nStatus;
	}
}

void LocalSocialClient::OnData(HttpRequestId id, const uint8_t* pData, size_t nLength)
{
	Pending* pRequest = FindPending(id);
	if (pRequest != nullptr && pRequest->bAccepted)
		pRequest->sReply.append(reinterpret_cast<const char*>(pData), nLength);
}

void LocalSocialClient::OnFinished(HttpRequestId id)
{
	Pending* pRequest = FindPending(id);
	if (pRequest == nullptr)
		return;
	Pending request = std::move(*pRequest);
	pending.erase(pending.begin() + (pRequest - pending.data()));
	const bool bAccepted = request.bAccepted;
	Finish(std::move(request), bAccepted);
}

void LocalSocialClient::OnFailed(HttpRequestId id, HttpFailure)
{
	Pending* pRequest = FindPending(id);
	if (pRequest == nullptr)
		return;
	Pending request = std::move(*pRequest);
	pending.erase(pending.begin() + (pRequest - pending.data()));
	Finish(std::move(request), false);
}

void LocalSocialClient::Finish(Pending request, bool bOk)
{
	SocialValue reply;
	bOk = bOk && ParseReply(request.sReply, &reply);
	if (request.eCall == Call::Login)
		KeepIdentitySecret(request, bOk, reply);
	if (request.eCall == Call::Login || request.eCall == Call::CheckToken)
	{
		EndOpen(bOk, reply);
		return;
	}
	if (request.pfnReply != nullptr)
		request.pfnReply(bOk, bOk ? reply : SocialValue(), request.pUser);
}

void LocalSocialClient::KeepIdentitySecret(const Pending& request, bool bOk, const SocialValue& reply)
{
	if (bOk && reply.IsDictionary())
	{
		// Given once, when the identity is registered: the server keeps only its digest.
		const SocialValue* pSecret = reply.Find("secret");
		if (pSecret != nullptr && pSecret->eKind == SocialValue::Kind::Text && IsIdentitySecret(pSecret->sText))
			Keychain_SetKey(IdentitySecretAccount(sIdentity).c_str(), k_szIdentitySecretService, pSecret->sText.c_str());
	}
	else if (request.bOwnSecret && request.nStatus == 403)
	{
		// A server that no longer knows the secret (its data made afresh): the next open registers
		// the identity again.
		Keychain_SetKey(IdentitySecretAccount(sIdentity).c_str(), k_szIdentitySecretService, "");
	}
}

void LocalSocialClient::EndOpen(bool bOk, const SocialValue& reply)
{
	if (!bOpening)
		return;
	bOpening = false;
	if (bOk && reply.IsDictionary())
	{
		const SocialValue* pToken = reply.Find("access_token");
		if (pToken != nullptr && pToken->eKind == SocialValue::Kind::Text && !pToken->sText.empty())
		{
			sToken = pToken->sText;
			UserAccountsBinding_Bind(k_szFacebookTokenAccount, k_szTokenServerService);
		}
	}
	const SocialValue* pId = bOk && reply.IsDictionary() ? reply.Find("id") : nullptr;
	bOpen = bSession && pId != nullptr && !sToken.empty();
	if (!bOpen)
		sToken.clear();
	const SocialStateFn pfn = pfnState;
	void* pUser = pStateUser;
	if (pfn != nullptr)
		pfn(bOpen ? SocialSessionState::Open : SocialSessionState::Failed, pUser);
}
