#pragma once
// The game's transport to a server core in the same process, for "local://game/<script>" and
// "local://storage/<bucket>/<key>" addresses.
//   Threaded: one worker thread owns the core and its store, so SQLite work never stalls a frame;
//     requests reach it through a locked queue, and each finished answer is handed back to the
//     main thread through the poster (the game's main-thread queue), then delivered by Poll.
//   Stepped (tests): each request is handled on the polling thread and its events delivered a
//     chosen number of polls later, with faults injected per script.
#include "server/ServerCore.h"

#include "protocol/HttpTransport.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using InProcessPostFn = void (*)(void (*pfn)(void* pUser), void* pUser);

enum class InProcessFault : uint8_t
{
	None,
	Delay,              // no event until ReleaseDelayed
	DroppedConnection,  // a failed event, no response
	Http500,
	WrongContentType,   // "text/plain"
	HtmlPage,           // 200, text/html, an error page
	TruncatedBody,      // the first half of the answer, announced at its full length
	MalformedBody,      // the script's content type over bytes that are no answer
};

class InProcessTransport : public HttpTransport
{
public:
	static constexpr size_t k_nChunkBytes = 256 * 1024;

	InProcessTransport();
	~InProcessTransport() override;

	// Threaded: starts the worker, which opens the core and owns it from then on. pfnPost must run
	// its function on the main thread later (never inside the call).
	bool InitialiseThreaded(const ServerCoreSetup& setup, InProcessPostFn pfnPost);
	// Stepped: the caller's core, used on the polling thread.
	bool InitialiseStepped(ServerCore* pCore, int nPollsBeforeEvents = 0);
	// Stops and joins the worker; answers still under way are dropped.
	void Finalise();

	HttpRequestId Start(HttpRequest request) override;
	void Cancel(HttpRequestId id) override;
	void Poll(HttpEventSink& sink) override;

	// Stepped mode only.
	void SetFault(const std::string& sScript, InProcessFault eFault);
	void ReleaseDelayed();
	size_t CountInFlight() const;

	// "local://game/x.php?q" → "/x.php" and "q"; "local://storage/b/k" → "/storage/b/k".
	static bool ToServerRequest(const HttpRequest& request, ServerRequest* pOut, std::string* pScript);

private:
	struct Pending
	{
		HttpRequestId id = 0;
		bool bStartable = true;
		std::string sScript;
		ServerRequest request;
		ServerResponse response;
		bool bHandled = false;
		bool bFailed = false;
		int nPollsLeft = 0;
		int64_t nAnnouncedLength = -1;   // a length to announce other than the body's
	};
	struct Inbox;

	static void WorkerLoop(std::shared_ptr<Inbox> inbox, ServerCoreSetup setup);
	static void Deliver(void* pCompletion);
	void Emit(HttpEventSink& sink, Pending& pending, HttpRequestId id);
	void ApplyFault(Pending& pending);

	std::shared_ptr<Inbox> inbox;
	std::thread worker;
	ServerCore* pSteppedCore = nullptr;
	int nPollsBeforeEvents = 0;
	HttpRequestId nNextId = 1;
	std::deque<Pending> inFlight;                             // main thread only
	std::vector<std::pair<std::string, InProcessFault>> faults;
	bool bReleased = false;
};
