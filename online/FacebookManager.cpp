/*
 * Runs the social session and turns the network's replies into the shared Facebook records.
 * Opening the client leads to state steps that store the token in the keychain and, for a login
 * the player asked for, inform the delegate. User and friend requests answer through static
 * callbacks, which hand successful replies to the two reader objects. A friend request travels as
 * a number instead of an address, so its reply can be matched or dropped by lookup.
 */
#include "online/FacebookManager.h"

#include "media/Keychain.h"

#include <cstdint>
#include <cstring>
#include <vector>

FBUserInfo g_fbUserInfo;
FBFriendInfo g_fbFriendInfo;

namespace
{
// The token cache's item holds at most this many bytes.
constexpr int k_nTokenBufferSize = 1024;

const std::vector<std::string>& ReadPermissions()
{
	static const std::vector<std::string> s_permissions = {"public_profile", "user_friends"};
	return s_permissions;
}

std::string CachedToken()
{
	// The buffer starts as zeros, so it reads as an empty token if the keychain call writes
	// nothing.
	char szToken[k_nTokenBufferSize];
	std::memset(szToken, 0, sizeof(szToken));
	Keychain_GetKey(k_szFacebookTokenAccount, k_szFacebookTokenService, szToken, sizeof(szToken));
	return szToken;
}

// Tries the filter at each start position, folding both sides. "Ann" in "Joanna" has starts 0 to 3
// and matches at 2; an empty filter matches at 0.
bool NameHoldsFilter(const WString& name, const WString& filter)
{
	const uint32_t nName = name.GetLength();
	const uint32_t nFilter = filter.GetLength();
	if (nFilter > nName)
		return false;
	const wchar_t* pName = name.GetChars();
	const wchar_t* pFilter = filter.GetChars();
	for (uint32_t nStart = 0; nStart + nFilter <= nName; ++nStart)
	{
		uint32_t n = 0;
		while (n < nFilter && Facebook_FoldCase(pName[nStart + n]) == Facebook_FoldCase(pFilter[n]))
			++n;
		if (n == nFilter)
			return true;
	}
	return false;
}
}   // namespace

wchar_t Facebook_FoldCase(wchar_t c)
{
	// In both ranges the small letter lies 32 higher: 0x41 becomes 0x61, and 0xC9 becomes 0xE9.
	if (c >= L'A' && c <= L'Z')
		return static_cast<wchar_t>(c + 32);
	// Latin-1's capitals; 0xD7 is the multiplication sign between them.
	if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
		return static_cast<wchar_t>(c + 32);
	return c;
}

namespace
{

bool IsControl(uint32_t nCode)
{
	// Zero is in the first range, so a zero byte inside a text is dropped instead of ending the
	// text early.
	return nCode < 0x20 || (nCode >= 0x7F && nCode <= 0x9F);
}

}

WString Facebook_WideFromUtf8(const std::string& sText)
{
	std::vector<wchar_t> wide;
	wide.reserve(sText.size() + 1);
	const size_t nSize = sText.size();
	for (size_t i = 0; i < nSize;)
	{
		const uint8_t c = static_cast<uint8_t>(sText[i]);
		int nMore = 0;
		uint32_t nCode = c;
		uint32_t nMinimum = 0;
		// The lead byte gives the number of following bytes, its own payload bits and the smallest
		// code that length may carry. ASCII keeps nMore at 0 and is taken as it is by the last
		// branch.
		if (c >= 0xF0 && c <= 0xF4)
		{
			nMore = 3;
			nCode = c & 0x07;
			nMinimum = 0x10000;
		}
		else if (c >= 0xE0 && c <= 0xEF)
		{
			nMore = 2;
			nCode = c & 0x0F;
			nMinimum = 0x800;
		}
		else if (c >= 0xC2 && c <= 0xDF)
		{
			nMore = 1;
			nCode = c & 0x1F;
			nMinimum = 0x80;
		}
		// The last following byte has index i + nMore, which must lie inside the text; a sequence
		// cut off at the end is read byte by byte.
		bool bValid = nMore > 0 && i + static_cast<size_t>(nMore) < nSize;
		for (int n = 1; bValid && n <= nMore; ++n)
		{
			const uint8_t follow = static_cast<uint8_t>(sText[i + static_cast<size_t>(n)]);
			bValid = (follow & 0xC0) == 0x80;
			nCode = (nCode << 6) | (follow & 0x3F);
		}
		// 0xC3 0xA9 gives 3 * 64 + 0x29 = 0xE9 and is accepted. 0xE0 0x80 0x80 gives 0, below its
		// minimum of 0x800, so it is refused, as are surrogates and codes past 0x10FFFF.
		if (bValid && nCode >= nMinimum && nCode <= 0x10FFFF && (nCode < 0xD800 || nCode > 0xDFFF))
			i += static_cast<size_t>(nMore) + 1;
		else
		{
			// A byte that starts no sequence is taken as the Latin-1 character it would be.
			nCode = c;
			++i;
		}
		// Control characters are the fonts' own codes (colours, line breaks): a name from the
		// network never carries them to the screen.
		if (!IsControl(nCode))
			wide.push_back(static_cast<wchar_t>(nCode));
	}
	// The assignment below takes a bare pointer, so the terminator has to be added by hand.
	wide.push_back(0);
	WString text;
	text = wide.data();
	return text;
}

void FBUserInfo::updateData(const SocialValue& reply)
{
	if (reply.IsDictionary())
	{
		const SocialValue* pRead = &reply;
		const SocialValue* pData = reply.Find("data");
		// A non-empty list decides alone: if its first element is no dictionary, nothing is read.
		// With an empty list the outer dictionary is used.
		if (pData != nullptr && pData->IsList() && !pData->items.empty())
			pRead = pData->items.front().IsDictionary() ? &pData->items.front() : nullptr;
		if (pRead != nullptr)
		{
			const SocialValue* pName = pRead->Find("name");
			const SocialValue* pId = pRead->Find("id");
			// A missing field becomes empty text, and the user information still counts as
			// available.
			userName = pName != nullptr ? pName->AsText() : std::string();
			userId = pId != nullptr ? pId->AsText() : std::string();
			Facebook_bUserInformationAvailable = true;
			Facebook_userInfo.name = Facebook_WideFromUtf8(userName);
			Facebook_userInfo.id = Facebook_WideFromUtf8(userId);
		}
	}
	Facebook_nResultId++;
}

void FBFriendInfo::updateData(const SocialValue& reply, const WString* pFilter)
{
	const SocialValue* pData = reply.IsDictionary() ? reply.Find("data") : nullptr;
	if (pData != nullptr && pData->IsList())
	{
		const bool bFilter = pFilter != nullptr && !pFilter->IsEmpty();
		int nCount = 0;
		for (const SocialValue& item : pData->items)
		{
			// Only stored friends raise nCount, so skipped ones use up no place and the arrays
			// stay filled from index 0 without gaps.
			if (nCount >= k_nFacebookMaxFriends)
				break;
			if (!item.IsDictionary())
				continue;
			const SocialValue* pName = item.Find("name");
			const WString name = Facebook_WideFromUtf8(pName != nullptr ? pName->AsText() : std::string());
			if (bFilter && !NameHoldsFilter(name, *pFilter))
				continue;
			const SocialValue* pId = item.Find("id");
			Facebook_pstrFriendNameArray[nCount] = name;
			Facebook_pstrFriendIdArray[nCount] = Facebook_WideFromUtf8(pId != nullptr ? pId->AsText() : std::string());
			nCount++;
		}
		Facebook_nNumFriends = nCount;
	}
	Facebook_nResultId++;
}

FacebookManager::FacebookManager(std::unique_ptr<ISocialClient> pClientIn) : pClient(std::move(pClientIn)) {}

FacebookManager::~FacebookManager()
{
	if (pClient != nullptr)
		pClient->Close();
}

void FacebookManager::createSession(bool bKeepToken)
{
	bTokenCache = true;
	// Must come before CachedToken below, so that the new session is made without the old token.
	if (!bKeepToken)
		Keychain_SetKey(k_szFacebookTokenAccount, k_szFacebookTokenService, "");
	if (!bSession && pClient != nullptr)
	{
		const std::string sToken = CachedToken();
		bSession = pClient->CreateSession(g_szFacebookAppId != nullptr ? g_szFacebookAppId : "", ReadPermissions(),
			g_szFacebookSchemeSuffix != nullptr ? g_szFacebookSchemeSuffix : "", sToken);
		bSessionHadCachedToken = bSession && !sToken.empty();
	}
	bRequest = true;
}

bool FacebookManager::facebookInitialise(VlFbSessionDelegate* pDelegate)
{
	createSession(true);
	delegate = pDelegate;
	if (!bSession)
		return false;
	// The silent step stores the token but does not call the delegate, unlike the step
	// facebookLogin uses.
	if (bSessionHadCachedToken && !pClient->IsOpen())
		pClient->Open(OnSilentOpenStep, this);
	const bool bOpen = pClient->IsOpen();
	fbDidLogin();
	return bOpen;
}

bool FacebookManager::isSessionValid() const
{
	// bSession becomes true only when pClient exists, so testing it first also guards the pointer
	// here and in the methods below.
	return bSession && pClient->IsOpen();
}

std::string FacebookManager::getAccessToken() const
{
	return bSession ? pClient->AccessToken() : std::string();
}

bool FacebookManager::facebookLogin()
{
	// createSession makes a session only while bSession is false, so the old one has to be closed
	// first.
	facebookLogout();
	createSession(false);
	if (!bSession)
		return false;
	if (pClient->IsOpen())
		return true;
	pClient->Open(OnStateStep, this);
	return pClient->IsOpen();
}

void FacebookManager::facebookLogout()
{
	if (!bSession)
		return;
	pClient->Close();
	bSession = false;
	bSessionHadCachedToken = false;
	pendingFilters.clear();
}

bool FacebookManager::handleOpenUrl(const char* szUrl)
{
	return bSession && szUrl != nullptr && pClient->HandleOpenUrl(szUrl);
}

void FacebookManager::fbDidLogin()
{
	if (!bSession)
		return;
	pClient->RequestMe(OnUserReply, this);
	RequestFriends(WString());
}

void FacebookManager::RequestFriends(const WString& filter)
{
	if (!bSession)
		return;
	const uint32_t nRequest = ++nLastFriendRequest;
	// Stored before the request is sent, so that even a reply arriving inside the call would find
	// its filter.
	pendingFilters[nRequest] = filter;
	pClient->RequestFriends(OnFriendsReply, reinterpret_cast<void*>(static_cast<uintptr_t>(nRequest)));
}

void FacebookManager::KeepTokenInCache() const
{
	const std::string sToken = getAccessToken();
	if (bTokenCache && !sToken.empty())
		Keychain_SetKey(k_szFacebookTokenAccount, k_szFacebookTokenService, sToken.c_str());
}

void FacebookManager::OnStateStep(SocialSessionState eState, void* pUser)
{
	FacebookManager* pManager = static_cast<FacebookManager*>(pUser);
	// The token is stored before the delegate is told, so it is already in the cache when the
	// delegate reacts.
	if (eState == SocialSessionState::Open)
		pManager->KeepTokenInCache();
	VlFbSessionDelegate* pDelegate = pManager->delegate;
	if (pDelegate == nullptr)
		return;
	if (eState == SocialSessionState::Open)
		pDelegate->fbDidLogin();
	else
		pDelegate->fbDidLogout();
}

void FacebookManager::OnSilentOpenStep(SocialSessionState eState, void* pUser)
{
	if (eState == SocialSessionState::Open)
		static_cast<FacebookManager*>(pUser)->KeepTokenInCache();
}

void FacebookManager::OnUserReply(bool bOk, const SocialValue& reply, void*)
{
	if (bOk)
		g_fbUserInfo.updateData(reply);
}

void FacebookManager::OnFriendsReply(bool bOk, const SocialValue& reply, void* pUser)
{
	const uint32_t nRequest = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pUser));
	// The manager is looked up through the global because it may have been deleted while the
	// request was under way.
	if (facebookManager == nullptr)
		return;
	std::map<uint32_t, WString>& pending = facebookManager->pendingFilters;
	const auto it = pending.find(nRequest);
	if (it == pending.end())
		return;
	// Copied because the erase destroys the stored text. The entry goes even when the request
	// failed, so each number is answered at most once.
	const WString filter = it->second;
	pending.erase(it);
	if (bOk)
		g_fbFriendInfo.updateData(reply, &filter);
}

void Facebook_GetFriends(int, const WString& filter)
{
	if (facebookManager != nullptr)
		facebookManager->RequestFriends(filter);
}

void FacebookManager_Release()
{
	delete facebookManager;
	facebookManager = nullptr;
}
