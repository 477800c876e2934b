#pragma once

#include "online/Facebook.h"
#include "protocol/HttpTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The game's client of its own server: one request slot per request type, each started as a POST
// and read back by the reply reader when the reply is complete. Nobody waits: callers start a
// request into its slot and read the slot's state word every frame. A request whose slot is in
// progress is dropped; the caller asks again later. Main thread only.

// The request types of the game's server; each is also the index of its one request slot.
enum VlServerPostType : int32_t
{
	eVlServerPost_PostHighScore = 1,
	eVlServerPost_Login = 2,
	eVlServerPost_GetChallenges = 3,
	eVlServerPost_SendChallenge = 4,
	eVlServerPost_GetChallenge = 5,
	eVlServerPost_GetLeaderboardData = 6,
	eVlServerPost_SetChallengeResult = 7,
	eVlServerPost_GetLeaderboardUserData = 8,
	eVlServerPost_UpdateUser = 12,
	eVlServerPost_GetServerStatus = 13,
	eVlServerPost_GetUserInfo = 14,
	eVlServerPost_AddUser = 15,
	eVlServerPost_CanPostHighScore = 21,
	eVlServerPost_GetNews = 23,
	eVlServerPost_PostSessionTimes = 25,
	eVlServerPost_GetAllGifts = 26,
	eVlServerPost_VideoViewed = 27,
	eVlServerPost_RawFile = 29,
	eVlServerPost_ChangeFacebook = 30,
	eVlServerPost_GetAssetInfo = 31,
	eVlServerPost_GetVideoChallenges = 32,
	eVlServerPost_Count = 34,
};

// A slot's state word, read once per frame by whoever waits for the slot.
enum VlServerPostState : int32_t
{
	eVlServerPostState_Idle = 0,         // no request since start-up
	eVlServerPostState_InProgress = 1,
	eVlServerPostState_Failed = 2,       // failed or cancelled
	eVlServerPostState_Done = 4,
};

// One request slot.
struct VlServerPost
{
	HttpRequestId nConnection = 0;       // the transport's id of the request in flight, 0 none
	int32_t eState = eVlServerPostState_Idle;
	int32_t eType = 0;                   // the slot's index
	int32_t nExpectedLength = 0;         // as the response announced it
	std::vector<uint8_t> reply;          // kept after the reply until the slot's next request
};

extern VlServerPost g_postStateDataArray[eVlServerPost_Count];

enum VlServerLoginStatus : int32_t
{
	eVlServerLogin_LoggedOut = 0,
	eVlServerLogin_LoggingIn = 1,
	eVlServerLogin_Failed = 2,
	eVlServerLogin_LoggedIn = 3,
};

enum VlServerLoginType : int32_t
{
	eVlServerLoginType_None = 0,
	eVlServerLoginType_Social = 1,
	eVlServerLoginType_ServerAccount = 4,
};

extern int32_t g_eVlServerLoginStatus;   // VlServerLoginStatus
extern int32_t g_eVlServerLoginType;     // VlServerLoginType
// The player's user id on the game's server; -1 without an account.
extern int64_t VlServer_nUserId;
extern char VlServer_szUserShu[256];     // the per-user credential sent with the user's requests
extern char VlServer_szDisplayName[256];
extern int32_t VlServer_nGameId;         // -1 until start-up sets it to 0

// Written together: a getServerStatus start sets {0, 1}; its reply or failure clears both first.
struct VlServerStatus
{
	uint8_t bAvailable = 0;
	uint8_t bPending = 0;
};
extern VlServerStatus g_vlServerStatus;

using VlServerPostCompleteFn = void (*)(VlServerPostType eType, VlServerPostState eState, void* pUser);
extern VlServerPostCompleteFn g_vlServerPostCompleteCallback;
extern void (*g_pfnServerAccountChangeCallback)();
extern void (*g_pfnServerLoginFailCallback)();
// The HTTP status the server refused the last login with (403: it does not take the stored
// credential, as after a move to another server); 0 when it answered it, or never answered at all.
extern int32_t g_nVlServerLoginRefusedStatus;

// Receives every event of every request the client starts, and is the social session's delegate
// (its two session events are the logins', VlServerLogin.cpp).
class VlServer_iOS : public HttpEventSink, public VlFbSessionDelegate
{
public:
	void fbDidLogin() override;
	void fbDidLogout() override;

	void OnResponse(HttpRequestId id, const HttpResponse& response) override;
	void OnData(HttpRequestId id, const uint8_t* pData, size_t nLength) override;
	void OnFinished(HttpRequestId id) override;
	void OnFailed(HttpRequestId id, HttpFailure eFailure) override;
};

// A form body longer than this (after percent-encoding) is not sent.
constexpr size_t k_nVlServerFormBodyLimit = 4096;

// Starts a form-encoded POST into the slot (null: fire-and-forget). True when it was started.
// A slot in progress drops the request (false, the slot keeps 1); a body over the limit is refused
// (false, the slot fails as a failed connection would). Without a transport every start ends at
// once as a failed connection.
bool VlServer_Post(VlServerPost* pSlot, const std::string& sUrl, const std::string& sBody);

// Starts a POST with a binary body in the slot of eType; flags bit 0: fire-and-forget.
bool VlServer_PostRaw(VlServerPostType eType, const std::string& sUrl, const uint8_t* pBody, size_t nLength,
	int nFlags);
// The same, handing over a body already built, so a large one is not copied again.
bool VlServer_PostRaw(VlServerPostType eType, const std::string& sUrl, std::vector<uint8_t>&& body, int nFlags);

// Starts a GET into the slot (a storage download); false when the slot is in progress.
bool VlServer_Get(VlServerPost* pSlot, const std::string& sUrl, HttpKind eKind);

// Starts a request outside the slots (a content pack's download): its events go to pSink, on the
// main thread, until it finishes, fails or is cancelled. 0 when it could not start (no transport,
// or too many such requests at once).
HttpRequestId VlServer_StartForSink(HttpRequest request, HttpEventSink* pSink);
void VlServer_CancelForSink(HttpRequestId id);

// Ends the slot's request as a failed connection: the slot fails and those waiting on its type
// hear of it (login failure, server status cleared, the storage download's callback).
void VlServer_FailConnection(VlServerPost* pSlot);

// What a screen does to give up on its request: a slot in progress is cancelled and set to 2.
void VlServer_CancelPost(VlServerPost* pSlot);

// Start-up's preparation, before any request: the reply records cleared, both status flags
// cleared, logged out with no login type, game id 0, every slot typed and idle, the
// post-complete callback registered, and the client handed to the social glue as its session's
// delegate when there is a glue. Tests call it between cases.
void VlServer_ResetState();

// The transport the client talks through (null: none, every start fails at once). The client
// polls it once per tick through the main queue. The caller keeps ownership.
void VlServer_SetTransport(HttpTransport* pTransport);
HttpTransport* VlServer_GetTransport();

// The server's base address (scheme and host, no trailing slash) and a script's full address.
void VlServer_SetBaseAddress(const std::string& sBase);
std::string VlServer_ScriptAddress(const char* szScript);

// The running storage download's file name as its failure reports it: the text after the last
// "/" or "\", the whole path when there is none.
const char* VlServer_LastPathComponent(const char* szPath);

// Copies a text into a 256-byte field, cut at 255 bytes.
void VlServer_CopyText(char (&szField)[256], const char* szText);
