#pragma once
// One request as the server's handlers see it, and the answer they fill, the same for the HTTPS
// listener and for the game's in-process transport.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An open regular file that is an answer's body: a download is sent from the file as the client
// takes it, never held whole in memory. Closed when the last answer holding it goes.
struct ServerFileBody
{
	ServerFileBody(int nFdIn, uint64_t nBytesIn) : nFd(nFdIn), nBytes(nBytesIn) {}
	~ServerFileBody()
	{
		if (nFd >= 0)
			close(nFd);
	}
	ServerFileBody(const ServerFileBody&) = delete;
	ServerFileBody& operator=(const ServerFileBody&) = delete;

	int nFd;
	uint64_t nBytes;
};

struct ServerRequest
{
	std::string sMethod;   // "GET" or "POST"
	std::string sPath;     // as sent, still percent-encoded, without the query
	std::string sQuery;    // the text after "?", still percent-encoded
	std::vector<std::pair<std::string, std::string>> headers;
	std::string sBody;     // raw bytes
	std::string sPeer;     // the peer's address, "local" in-process
	bool bFileBodies = false;   // the answer may be an open file (pFile) instead of bytes
};

struct ServerResponse
{
	int nStatus = 200;
	std::string sContentType;
	std::string sBody;
	// Only for a request that takes file bodies: when set, the body is this file and sBody is empty.
	std::shared_ptr<const ServerFileBody> pFile;
	// Every answer carries its length; a test can leave it out to show how a client copes.
	bool bContentLength = true;
};

// Handles one request; called with the caller's user pointer unchanged.
typedef void (*ServerHandlerFn)(const ServerRequest& request, ServerResponse* pResponse, void* pUser);

// True for a request whose handling may wait for something slow (its write's sync to disk, say):
// the listener answers such requests on handlers of their own, so that they never keep the quick
// ones waiting for a free handler.
typedef bool (*ServerSlowFn)(const ServerRequest& request, void* pUser);

// Handles nCount requests together, each answer in the response of the same place: requests that
// wait for one thing (a sync to disk, say) can then share it instead of each waiting its own turn.
// Called with the caller's user pointer unchanged.
typedef void (*ServerBatchFn)(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount,
	void* pUser);
