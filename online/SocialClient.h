#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The social network as the game's glue sees it: one session at a time (made, opened, closed),
// its access token, and two requests whose replies come back as a small tree of values. The
// glue (FacebookManager) owns one client; the local stand-in talks to our own server, tests use
// a scripted one. Main thread only; every report arrives on a later tick, never inside the call
// that asked for it.

struct SocialValueEntry;

// One value of a reply: a dictionary, a list, a text or a number (anything else reads as none).
struct SocialValue
{
	enum class Kind : uint8_t
	{
		None,
		Dictionary,
		List,
		Text,
		Number,
	};

	Kind eKind = Kind::None;
	std::string sText;                                         // Text: UTF-8
	int64_t nNumber = 0;                                       // Number: whole numbers only
	std::vector<SocialValueEntry> entries;                     // Dictionary, in reply order
	std::vector<SocialValue> items;                            // List

	bool IsDictionary() const { return eKind == Kind::Dictionary; }
	bool IsList() const { return eKind == Kind::List; }

	// The dictionary's entry under the key; null for a missing key or a value that is no dictionary.
	const SocialValue* Find(const char* szKey) const;
	// A text as it is, a number in decimal, anything else empty.
	std::string AsText() const;
};

// A pair would need the value complete where the value itself is still being declared.
struct SocialValueEntry
{
	std::string sKey;
	SocialValue value;
};

enum class SocialSessionState : uint8_t
{
	Open,
	Failed,   // the login failed or was cancelled
	Closed,   // the network ended an open session
};

using SocialStateFn = void (*)(SocialSessionState eState, void* pUser);
// bOk false: the request failed and the reply is empty.
using SocialReplyFn = void (*)(bool bOk, const SocialValue& reply, void* pUser);

class ISocialClient
{
public:
	virtual ~ISocialClient() = default;

	// Makes the session unless one exists (true: there is one). The glue keeps the token cache
	// itself and hands over the token it kept (empty: none); a session made with a token holds it
	// before it is open, and opening checks it instead of asking the player to log in.
	virtual bool CreateSession(const char* szAppId, const std::vector<std::string>& permissions,
		const char* szSchemeSuffix, const std::string& sCachedToken) = 0;
	virtual bool HasSession() const = 0;
	virtual bool IsOpen() const = 0;
	// Opens the session; the handler hears of the outcome once, on a later tick. An open session
	// stays open and reports nothing.
	virtual void Open(SocialStateFn pfnHandler, void* pUser) = 0;
	// Ends and forgets the session: an open under way and every request still waiting are
	// dropped without a report.
	virtual void Close() = 0;
	// The session's token; empty without a session or token.
	virtual std::string AccessToken() const = 0;
	// An address that came back to the application; true when the session took it.
	virtual bool HandleOpenUrl(const char* szUrl) = 0;
	// The current user ("name", "id") and the user's friends ("data": a list of the same).
	virtual void RequestMe(SocialReplyFn pfnReply, void* pUser) = 0;
	virtual void RequestFriends(SocialReplyFn pfnReply, void* pUser) = 0;
};
