/*
 * Sends the game's server requests through one HttpTransport and turns its events into slot states
 * and replies. Each request type has one slot, which carries at most one request at a time:
 * ClaimSlot takes it, StartRequest records the request's id, and the events find the slot again by
 * that id. A pump on the main queue polls the transport, with s_vlServer receiving the events. An
 * event goes to a registered sink first, then to a slot; a request with neither is cancelled once
 * it answers. A finished reply goes through VlServer_ProcessReceivedData, while other endings pass
 * through FailSlot, which tells those waiting. A transport must be set before requests can start.
 */
#include "online/VlServer.h"

#include "online/FacebookManager.h"
#include "online/StorageDownloads.h"
#include "online/VlServerRequests.h"
#include "online/VlServerReplies.h"
#include "platform/MainQueue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Indexed by request type, and each slot's eType equals its index; FailSlot and OnFinished rely on
// this to choose what to do.
VlServerPost g_postStateDataArray[eVlServerPost_Count];
int32_t g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
int32_t g_eVlServerLoginType = eVlServerLoginType_None;
int64_t VlServer_nUserId = -1;
char VlServer_szUserShu[256] = {};
char VlServer_szDisplayName[256] = {};
int32_t VlServer_nGameId = -1;
VlServerStatus g_vlServerStatus;
VlServerPostCompleteFn g_vlServerPostCompleteCallback = nullptr;
void (*g_pfnServerAccountChangeCallback)() = nullptr;
void (*g_pfnServerLoginFailCallback)() = nullptr;
// The HTTP status with which the server refused a login. It is 0 when the login had a good status
// or brought no answer, so the login-fail callback can tell the two failures apart.
int32_t g_nVlServerLoginRefusedStatus = 0;

namespace
{
VlServer_iOS s_vlServer;
HttpTransport* s_pTransport = nullptr;
std::string s_sBaseAddress;

struct SlotTypes
{
	SlotTypes()
	{
		for (int32_t n = 0; n < eVlServerPost_Count; ++n)
		{
			g_postStateDataArray[n].eType = n;
		}
	}
};
// After the array above in this file, so its slots exist when their types are written.
SlotTypes s_slotTypes;

const char* const k_apszAcceptedTypes[] = {
	"application/json", "application/octet-stream", "image/png", "image/jpeg", "text/html"};

// The media type without parameters (such as "; charset=utf-8") and surrounding blanks.
bool IsAcceptedContentType(const std::string& sContentType)
{
	// " image/PNG ; q=1" is cut at the semicolon, then trimmed to "image/PNG", which matches
	// because case is ignored. An empty type matches nothing and is refused.
	size_t nEnd = sContentType.find(';');
	if (nEnd == std::string::npos)
	{
		nEnd = sContentType.size();
	}
	size_t nStart = 0;
	while (nStart < nEnd && (sContentType[nStart] == ' ' || sContentType[nStart] == '\t'))
	{
		nStart++;
	}
	while (nEnd > nStart && (sContentType[nEnd - 1] == ' ' || sContentType[nEnd - 1] == '\t'))
	{
		nEnd--;
	}
	const std::string sType = sContentType.substr(nStart, nEnd - nStart);
	for (const char* szAccepted : k_apszAcceptedTypes)
	{
		if (strcasecmp(sType.c_str(), szAccepted) == 0)
		{
			return true;
		}
	}
	return false;
}

// Requests whose events belong to someone else than the slots.
struct SinkRequest
{
	HttpRequestId nId = 0;
	HttpEventSink* pSink = nullptr;
};
// Content packs and the social network's stand-in share them.
constexpr int k_nSinkRequests = 8;
// An entry with id 0 is free.
SinkRequest s_aSinkRequests[k_nSinkRequests];

// With bForget the entry is freed before the caller uses the sink, so a sink told of its last
// event can start another request in the same place.
HttpEventSink* FindSink(HttpRequestId id, bool bForget)
{
	for (SinkRequest& request : s_aSinkRequests)
	{
		if (id != 0 && request.nId == id)
		{
			HttpEventSink* pSink = request.pSink;
			if (bForget)
				request = SinkRequest();
			return pSink;
		}
	}
	return nullptr;
}

VlServerPost* FindSlot(HttpRequestId id)
{
	// A slot without a request holds 0, so without this test an id of 0 would match the first such
	// slot.
	if (id == 0)
	{
		return nullptr;
	}
	for (VlServerPost& slot : g_postStateDataArray)
	{
		if (slot.nConnection == id)
		{
			return &slot;
		}
	}
	return nullptr;
}

// The name of the script an address calls, for diagnostics that must not show a query or body.
std::string ScriptName(const std::string& sUrl)
{
	// For "scripts/login.php?id=5" the result is "login.php". Without a query, npos keeps the
	// whole address.
	const size_t nQuery = sUrl.find_first_of("?#");
	const std::string sPath = sUrl.substr(0, nQuery);
	const size_t nSlash = sPath.find_last_of('/');
	return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

// The end of a request that brought no reply to read: the slot fails, and those waiting on its
// type hear of it.
void FailSlot(VlServerPost* pSlot)
{
	// Id and state are set before anyone is told, so a callback below can already claim this slot
	// for a new request.
	pSlot->nConnection = 0;
	pSlot->eState = eVlServerPostState_Failed;
	switch (pSlot->eType)
	{
	case eVlServerPost_RawFile:
		VlServer_EndRawFile(VlServer_LastPathComponent(g_vlServerRawFileDownloadQueue.running.szRemotePath), false);
		break;
	case eVlServerPost_GetServerStatus:
		g_vlServerStatus = VlServerStatus();
		break;
	case eVlServerPost_GetAssetInfo:
		// No reply is a failed one: whoever asked must be able to ask again.
		if (g_vlServerAssetInfoData.pfnCallback != nullptr)
		{
			g_vlServerAssetInfoData.pfnCallback(-1, g_vlServerAssetInfoData.szAssetName, -1, "", false,
				g_vlServerAssetInfoData.pUser);
		}
		break;
	case eVlServerPost_Login:
		g_eVlServerLoginStatus = eVlServerLogin_Failed;
		if (g_pfnServerLoginFailCallback != nullptr)
		{
			// Called while g_nVlServerLoginRefusedStatus still holds the refusal, which is why the
			// reset comes after it.
			g_pfnServerLoginFailCallback();
		}
		// Told once: a later failure without an answer is no refusal.
		g_nVlServerLoginRefusedStatus = 0;
		break;
	default:
		break;
	}
}

void PollTransport(void*)
{
	if (s_pTransport != nullptr)
	{
		s_pTransport->Poll(s_vlServer);
	}
}

// Starts a request into the slot (null: fire-and-forget) once the slot has been claimed.
bool StartRequest(VlServerPost* pSlot, HttpRequest request)
{
	// The slot was already claimed, so it has to be failed here or it would stay in progress and
	// drop later requests of its type.
	if (s_pTransport == nullptr)
	{
		if (pSlot != nullptr)
		{
			FailSlot(pSlot);
		}
		return false;
	}
	const HttpRequestId id = s_pTransport->Start(std::move(request));
	if (pSlot != nullptr)
	{
		pSlot->nExpectedLength = 0;
		// Events are matched by this id, so it must be in the slot before the transport is polled
		// again.
		pSlot->nConnection = id;
	}
	return true;
}

// A slot in progress drops the request; else it is claimed: its old reply goes and it shows 1.
bool ClaimSlot(VlServerPost* pSlot)
{
	if (pSlot == nullptr)
	{
		// Without a slot there is nothing to keep apart, so fire-and-forget requests may run side
		// by side.
		return true;
	}
	if (pSlot->eState == eVlServerPostState_InProgress)
	{
		return false;
	}
	// Swapping with an empty vector gives the memory back, which clear() need not do.
	std::vector<uint8_t>().swap(pSlot->reply);
	pSlot->eState = eVlServerPostState_InProgress;
	return true;
}
}   // namespace

bool VlServer_Post(VlServerPost* pSlot, const std::string& sUrl, const std::string& sBody)
{
	// Claimed before the body is checked: a request already running in the slot is left alone, and
	// a body that is too long fails only a slot claimed by this call.
	if (!ClaimSlot(pSlot))
	{
		return false;
	}
	if (sBody.size() > k_nVlServerFormBodyLimit)
	{
		std::fprintf(stderr, "server: %s not sent, its body is too long\n", ScriptName(sUrl).c_str());
		if (pSlot != nullptr)
		{
			FailSlot(pSlot);
		}
		return false;
	}
	HttpRequest request;
	request.sMethod = "POST";
	request.sUrl = sUrl;
	request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
	request.headers.push_back({"charset", "iso-8859-1"});
	request.body.assign(sBody.begin(), sBody.end());
	request.eKind = HttpKind::GameServer;
	return StartRequest(pSlot, std::move(request));
}

bool VlServer_PostRaw(VlServerPostType eType, const std::string& sUrl, const uint8_t* pBody, size_t nLength,
	int nFlags)
{
	std::vector<uint8_t> body;
	if (nLength > 0)
	{
		// Skipped for length 0, so pBody may be null then.
		body.assign(pBody, pBody + nLength);
	}
	return VlServer_PostRaw(eType, sUrl, std::move(body), nFlags);
}

// Bit 1 of the flags sends without a slot, and the type is then not looked at. The body is moved
// only after the claim, so a dropped request leaves the caller's vector as it was.
bool VlServer_PostRaw(VlServerPostType eType, const std::string& sUrl, std::vector<uint8_t>&& body, int nFlags)
{
	VlServerPost* pSlot = nullptr;
	if ((nFlags & 1) == 0)
	{
		if (eType < 0 || eType >= eVlServerPost_Count)
		{
			return false;
		}
		pSlot = &g_postStateDataArray[eType];
	}
	if (!ClaimSlot(pSlot))
	{
		return false;
	}
	HttpRequest request;
	request.sMethod = "POST";
	request.sUrl = sUrl;
	request.headers.push_back({"Content-Type", "application/octet-stream"});
	request.body = std::move(body);
	request.eKind = HttpKind::GameServer;
	return StartRequest(pSlot, std::move(request));
}

bool VlServer_Get(VlServerPost* pSlot, const std::string& sUrl, HttpKind eKind)
{
	if (!ClaimSlot(pSlot))
	{
		return false;
	}
	HttpRequest request;
	request.sMethod = "GET";
	request.sUrl = sUrl;
	request.eKind = eKind;
	return StartRequest(pSlot, std::move(request));
}

// Runs the same ending as a failed request. The transport is not told: the slot forgets the id, so
// later events for it no longer find the slot.
void VlServer_FailConnection(VlServerPost* pSlot)
{
	if (pSlot != nullptr)
	{
		FailSlot(pSlot);
	}
}

void VlServer_CancelPost(VlServerPost* pSlot)
{
	if (pSlot == nullptr || pSlot->eState != eVlServerPostState_InProgress)
	{
		return;
	}
	if (pSlot->nConnection != 0 && s_pTransport != nullptr)
	{
		s_pTransport->Cancel(pSlot->nConnection);
	}
	pSlot->nConnection = 0;
	// Set directly and not through FailSlot, so a cancelled request calls no callback; the slot
	// can be claimed again at once.
	pSlot->eState = eVlServerPostState_Failed;
}

// Returns 0 when there is no transport, no sink or no free entry; otherwise the id by which the
// sink's events are passed on. The table keeps the plain pointer, so the sink must live until its
// last event, its cancellation or a change of transport.
HttpRequestId VlServer_StartForSink(HttpRequest request, HttpEventSink* pSink)
{
	if (s_pTransport == nullptr || pSink == nullptr)
		return 0;
	SinkRequest* pFree = nullptr;
	for (SinkRequest& entry : s_aSinkRequests)
	{
		if (entry.nId == 0)
		{
			pFree = &entry;
			break;
		}
	}
	if (pFree == nullptr)
		return 0;
	pFree->nId = s_pTransport->Start(std::move(request));
	pFree->pSink = pSink;
	return pFree->nId;
}

void VlServer_CancelForSink(HttpRequestId id)
{
	// The entry is forgotten first, so the sink hears nothing more. An id that is not in the table
	// is ignored, so a slot's request cannot be cancelled this way.
	if (FindSink(id, true) != nullptr && s_pTransport != nullptr)
		s_pTransport->Cancel(id);
}

void VlServer_iOS::OnResponse(HttpRequestId id, const HttpResponse& response)
{
	// The entry is kept, as data and an ending are still to come.
	if (HttpEventSink* pSink = FindSink(id, false))
	{
		pSink->OnResponse(id, response);
		return;
	}
	VlServerPost* pSlot = FindSlot(id);
	if (pSlot == nullptr)
	{
		// Fire-and-forget requests end here: their replies are never read.
		if (s_pTransport != nullptr)
		{
			s_pTransport->Cancel(id);
		}
		return;
	}
	const bool bStatusOk = response.nStatus >= 200 && response.nStatus <= 299;
	const bool bTypeOk = IsAcceptedContentType(response.sContentType);
	// Recorded before FailSlot runs the login-fail callback, which may read it. A good status with
	// a content type that is not accepted leaves 0 although the login fails.
	if (pSlot->eType == eVlServerPost_Login)
		g_nVlServerLoginRefusedStatus = bStatusOk ? 0 : response.nStatus;
	if (!bStatusOk || !bTypeOk)
	{
		std::fprintf(stderr, "server: request type %d refused (HTTP %d)\n", pSlot->eType, response.nStatus);
		if (s_pTransport != nullptr)
		{
			// Stops the rest of the reply; the slot gives up the id in FailSlot, so events still
			// under way are dropped.
			s_pTransport->Cancel(id);
		}
		FailSlot(pSlot);
		return;
	}
	pSlot->reply.clear();
	const int64_t nExpected = response.nExpectedLength;
	// Brought into the range of int32_t: a negative length becomes 0 and one above INT32_MAX is
	// capped. OnData does not use it as a limit.
	pSlot->nExpectedLength = nExpected > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nExpected < 0 ? 0 : nExpected);
}

void VlServer_iOS::OnData(HttpRequestId id, const uint8_t* pData, size_t nLength)
{
	if (HttpEventSink* pSink = FindSink(id, false))
	{
		pSink->OnData(id, pData, nLength);
		return;
	}
	VlServerPost* pSlot = FindSlot(id);
	if (pSlot == nullptr)
	{
		return;
	}
	pSlot->reply.insert(pSlot->reply.end(), pData, pData + nLength);
}

void VlServer_iOS::OnFinished(HttpRequestId id)
{
	// The last event of the request, so the sink's entry is freed before the sink is told.
	if (HttpEventSink* pSink = FindSink(id, true))
	{
		pSink->OnFinished(id);
		return;
	}
	VlServerPost* pSlot = FindSlot(id);
	if (pSlot == nullptr)
	{
		return;
	}
	// The reader gets its own zero-terminated copy, which it may modify in place.
	const size_t nLength = pSlot->reply.size();
	// The extra zeroed byte ends the text: a reply of 5 bytes gets 6, with pCopy[5] left 0. An
	// empty reply still gives a valid empty text.
	uint8_t* pCopy = static_cast<uint8_t*>(std::calloc(nLength + 1, 1));
	// The reader takes the length as an int, so a longer reply is failed instead of being passed
	// with a wrong length.
	if (pCopy == nullptr || nLength > static_cast<size_t>(INT32_MAX))
	{
		std::free(pCopy);
		FailSlot(pSlot);
		return;
	}
	if (nLength > 0)
	{
		std::memcpy(pCopy, pSlot->reply.data(), nLength);
	}
	const VlServerPostType eType = static_cast<VlServerPostType>(pSlot->eType);
	// The slot is still in progress during this call, so a request of the same type made from
	// inside it is dropped unless the slot is released first.
	const VlServerPostState eState = VlServer_ProcessReceivedData(eType, pCopy, static_cast<int>(nLength));
	pSlot->eState = eState;
	// Cleared only while it is still this request's id, so another one set during the processing
	// is kept.
	if (pSlot->nConnection == id)
	{
		pSlot->nConnection = 0;
	}
	std::free(pCopy);
}

void VlServer_iOS::OnFailed(HttpRequestId id, HttpFailure eFailure)
{
	if (HttpEventSink* pSink = FindSink(id, true))
	{
		pSink->OnFailed(id, eFailure);
		return;
	}
	VlServerPost* pSlot = FindSlot(id);
	if (pSlot == nullptr)
	{
		return;
	}
	std::fprintf(stderr, "server: request type %d failed (%s)\n", pSlot->eType, HttpFailure_Name(eFailure));
	// Bytes that arrived before the failure are not processed; they stay in the slot until it is
	// claimed again or reset.
	FailSlot(pSlot);
}

void VlServer_ResetState()
{
	g_nVlServerLoginRefusedStatus = 0;
	VlServer_ClearReplyRecords();
	g_vlServerStatus = VlServerStatus();
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	g_eVlServerLoginType = eVlServerLoginType_None;
	VlServer_nGameId = 0;
	for (int32_t n = 0; n < eVlServerPost_Count; n++)
	{
		VlServerPost& slot = g_postStateDataArray[n];
		if (slot.nConnection != 0 && s_pTransport != nullptr)
		{
			// Slots are cancelled and set to idle without FailSlot, so those waiting on them are
			// not called. Requests made for sinks are not touched by this loop.
			s_pTransport->Cancel(slot.nConnection);
		}
		slot.nConnection = 0;
		slot.eState = eVlServerPostState_Idle;
		slot.eType = n;
		slot.nExpectedLength = 0;
		std::vector<uint8_t>().swap(slot.reply);
	}
	g_vlServerPostCompleteCallback = nullptr;
	if (facebookManager != nullptr)
		facebookManager->facebookInitialise(&s_vlServer);
}

void VlServer_SetTransport(HttpTransport* pTransport)
{
	// Ids belong to the transport that gave them, so the entries are emptied and their sinks get
	// no further events. VlServer_ResetState cancels slot requests through the transport set at
	// that time, so it has to run before the change to reach the old one.
	for (SinkRequest& request : s_aSinkRequests)
		request = SinkRequest();
	if (s_pTransport != nullptr)
	{
		// Removed before the new one is added, so replacing a transport does not leave the pump
		// registered twice.
		MainQueue_RemovePump(PollTransport, nullptr);
	}
	s_pTransport = pTransport;
	if (s_pTransport != nullptr)
	{
		MainQueue_AddPump(PollTransport, nullptr);
	}
}

HttpTransport* VlServer_GetTransport()
{
	return s_pTransport;
}

void VlServer_SetBaseAddress(const std::string& sBase)
{
	s_sBaseAddress = sBase;
}

std::string VlServer_ScriptAddress(const char* szScript)
{
	// The slash is added here, so the base is given without one at its end. szScript must not be
	// null.
	return s_sBaseAddress + "/" + szScript;
}

const char* VlServer_LastPathComponent(const char* szPath)
{
	// The result points into szPath and lasts only as long as it does. "packs/a.png" gives
	// "a.png", a path without separators gives itself, and one ending in a separator gives "".
	const char* szLast = szPath;
	for (const char* p = szPath; *p != '\0'; p++)
	{
		if (*p == '/' || *p == '\\')
		{
			szLast = p + 1;
		}
	}
	return szLast;
}

void VlServer_CopyText(char (&szField)[256], const char* szText)
{
	// Keeps at most 255 characters and ends the field with a zero; null becomes an empty text. The
	// "%s" keeps percent signs in the text from being read as a format.
	std::snprintf(szField, sizeof(szField), "%s", szText != nullptr ? szText : "");
}
