#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's one way to reach a web server: requests are started and their events collected by a
// poll on the main thread, so a frame never waits for the network. The network transport and the
// local server's in-process transport both implement it.

// A request's id: never 0, so 0 can mean "no request" in the records that keep one.
using HttpRequestId = uint32_t;

// Which limits apply (time-outs, reply caps, redirects): the game server's short form replies, the
// storage's signed files, or content packs of many megabytes.
enum class HttpKind : uint8_t
{
	GameServer,
	Storage,
	Pack,
};

struct HttpHeader
{
	std::string sName;
	std::string sValue;
};

struct HttpRequest
{
	std::string sMethod = "POST";
	std::string sUrl;
	std::vector<HttpHeader> headers;
	std::vector<uint8_t> body;
	HttpKind eKind = HttpKind::GameServer;
};

struct HttpResponse
{
	int nStatus = 0;             // the HTTP status code
	std::string sContentType;    // as the server sent it, parameters included
	int64_t nExpectedLength = -1;   // the announced length, -1 when none was announced
};

// Why a request ended without a reply.
enum class HttpFailure : uint8_t
{
	Unstartable,   // refused before starting: an address the transport does not serve, say
	Connect,       // no connection (refused, no route, unknown host)
	Security,      // the peer's certificate or host name did not check out
	TimedOut,      // a time or speed limit ran out
	TooLarge,      // the reply passed its kind's cap
	Transfer,      // the connection broke or the reply was not valid HTTP
	OutOfMemory,
};

inline const char* HttpFailure_Name(HttpFailure eFailure)
{
	switch (eFailure)
	{
	case HttpFailure::Unstartable: return "unstartable";
	case HttpFailure::Connect: return "connect";
	case HttpFailure::Security: return "security";
	case HttpFailure::TimedOut: return "timed out";
	case HttpFailure::TooLarge: return "too large";
	case HttpFailure::Transfer: return "transfer";
	case HttpFailure::OutOfMemory: return "out of memory";
	}
	return "unknown";
}

// Receives the events of a poll. Per request and in order: at most one response, any number of
// data chunks, then exactly one of finished or failed. A sink may start and cancel requests from
// inside its events; a request cancelled then gets no further event.
class HttpEventSink
{
public:
	virtual ~HttpEventSink() = default;
	virtual void OnResponse(HttpRequestId id, const HttpResponse& response) = 0;
	virtual void OnData(HttpRequestId id, const uint8_t* pData, size_t nLength) = 0;
	virtual void OnFinished(HttpRequestId id) = 0;
	virtual void OnFailed(HttpRequestId id, HttpFailure eFailure) = 0;
};

// All calls on the main thread.
class HttpTransport
{
public:
	virtual ~HttpTransport() = default;

	// Returns the new request's id (never 0). A request that cannot be started still gets an id;
	// its failed event comes with the next poll.
	virtual HttpRequestId Start(HttpRequest request) = 0;

	// Ends a request at once; no event of it is delivered afterwards. Unknown ids are ignored.
	virtual void Cancel(HttpRequestId id) = 0;

	// Moves the transfers on and delivers what has happened since the last poll.
	virtual void Poll(HttpEventSink& sink) = 0;
};
