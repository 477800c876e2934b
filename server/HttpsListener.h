#pragma once
// The daemon's HTTPS front on 127.0.0.1 only: libmicrohttpd's event loops over GnuTLS, with the
// certificate and key held in memory. The handler runs on threads of the listener's own, up to
// nHandlerThreads calls at once (so it must allow that many), while the connection waits aside:
// a request that waits for the disk holds up no other connection of its event loop. With a slow
// lane (pfnSlow), the requests it names run on nHandlerThreads threads of their own besides, so
// requests waiting for the disk never leave the quick ones without a handler. With
// bQuickAtOnce, the requests the slow lane does not name are answered on their event loop itself,
// as soon as they have arrived: no hand-over to a handler thread and back, whose two thread
// wake-ups each wait for a free CPU on a busy machine, and no handler threads for them at all.
// With pfnSlowBatch, the slow lane is one thread that hands every slow request waiting for it to
// that handler in one call: however many arrive while one call waits (for a slow disk, say), they
// all go in the next, where a lane of nHandlerThreads threads would take only that many at a time
// and leave the rest waiting for the call after.
//
// An event loop watches many sockets per thread, so an idle or slow connection holds no thread
// and no other client waits for it. Every connection is bounded all the same: in number, in the
// time its request may take to arrive and its answer to be taken, and in the memory its head and
// body may use; a watchdog closes the ones past their time (a connection that has not begun its
// first request a few seconds after its handshake among them), and closes ones whose clients have
// gone silent, the longest waiting first, when new connections wait for a place. With places
// scarce, every answer closes its connection, so clients that keep coming back take turns without
// ever being cut off mid-request.
#include "server/ServerExchange.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

struct MHD_Daemon;

struct HttpsListenerOptions
{
	int nPort = 0;                        // 0: the kernel picks one
	int nTimeoutSeconds = 10;             // the longest silence in a read or write, and the wait for a connection's next request
	int nFirstRequestSeconds = 3;         // from a connection's handshake to its first request line
	int nRequestSeconds = 10;             // a request's whole head and body, from its request line
	int nAnswerSeconds = 60;              // handing over one answer, downloads included
	int nWorkerThreads = 4;               // event loops
	int nHandlerThreads = 8;              // handler calls at once (in each lane of handler threads)
	ServerSlowFn pfnSlow = nullptr;       // with the handler's user pointer; null: one lane for all
	ServerBatchFn pfnSlowBatch = nullptr; // with pfnSlow and the handler's user pointer: the slow lane's handler
	bool bQuickAtOnce = false;            // the requests pfnSlow does not name: answered on their event loop
	// Open at once; more wait in the listen backlog. Enough that a local crowd of connections that
	// say nothing after their handshakes (each closed a few seconds later), or that send their first
	// message and no more, does not fill them and leave every other client in the backlog behind its
	// own; an idle connection takes about 30 KiB.
	int nMaxConnections = 4096;
	int nListenBacklog = 1024;            // the kernel caps it at net.core.somaxconn
	// Handshakes in progress on one event loop; 0: three quarters of the places, shared among the
	// loops, and at least 16. Past this many, a new connection closes the loop's oldest handshake whose client has
	// left it unanswered (for four times as long as clients took lately to answer, 100 ms to 3 s),
	// so a crowd that sends its first message and nothing more cannot hold every place. A left
	// handshake costs nothing once the server's part is out, while each one closed comes back at
	// once with a first message that costs the loop its work again and a place in the listen
	// backlog ahead of the players': a crowd that fits is cheaper kept than cut.
	int nMaxHandshakes = 0;
	int nMaxRequestsPerConnection = 100;
	size_t nMaxBodyBytes = 1024 * 1024;   // a longer declared body answers 413 before it is read; a chunked one, 411
	size_t nMaxBodyBytesInFlight = 32 * 1024 * 1024;   // the declared bodies being received at once; past it, 503
	// Bodies up to this size are taken whatever the budget holds: the connections' count bounds
	// their sum, and a few clients announcing large bodies they never send cannot keep every login
	// and form out with them.
	size_t nSmallBodyBytes = 64 * 1024;
	size_t nMaxHeadBytes = 32 * 1024;     // one connection's request line, headers and buffers; past it, 431
	int nMaxHeaders = 64;                 // past it, 431
	bool bAccessLog = false;              // one line a request on stderr (see ServerLog)
};

class HttpsListener
{
public:
	HttpsListener();
	~HttpsListener();
	HttpsListener(const HttpsListener&) = delete;
	HttpsListener& operator=(const HttpsListener&) = delete;

	// Binds 127.0.0.1 and starts serving on threads of its own. False when the certificate or key
	// cannot be read, they do not match, or the port cannot be bound.
	bool Initialise(const std::string& sCertificatePem, const std::string& sKeyPem,
		const HttpsListenerOptions& options, ServerHandlerFn pfnHandler, void* pUser);
	// Stops listening, closes every open connection whatever its client is doing, lets a handler
	// call under way end and joins every thread.
	void Finalise();

	int GetPort() const { return nPort; }
	// The body bytes the requests under way have announced and the budget holds for them; tests wait
	// on it to know a request's head has been judged, which a loaded machine can put off for seconds.
	size_t GetBodyBytesInFlight() const { return nBodyBytesInFlight.load(); }
	// For tests, which wait on these rather than for a time a loaded machine may outlast: the open
	// connections, and those whose request line has come and whose head or body is arriving.
	int ConnectionsForTests();
	int ReceivingForTests();

	// One open socket, from its accept to its close; the watchdog reads it under connectionsMutex.
	struct Connection;
	// One request of a connection, from its head to its answer.
	struct Exchange;

private:
	using Clock = std::chrono::steady_clock;

	// libmicrohttpd's callbacks, whose types only its header names.
	friend struct HttpsListenerCallbacks;
	static void Watch(HttpsListener* pSelf);
	// One request handed from its event loop to the handler threads.
	struct Job;
	// The handler threads of one lane and the requests waiting for them.
	struct Lane
	{
		std::condition_variable wake;
		std::vector<Job*> jobs;   // oldest first
	};
	static void Work(HttpsListener* pSelf, Lane* pLane);
	static void WorkInBatches(HttpsListener* pSelf, Lane* pLane);
	static void Answered(Job* pJob, ServerResponse&& response);

	// Seven eighths of the places or more are taken: answers close their connections.
	bool Crowded();
	size_t NearlyFull() const;
	bool Reserve(size_t nBytes);
	void Release(size_t nBytes);
	void CloseOverdue(Clock::time_point now);
	void CloseIdleForWaiting();
	int HandshakeBound() const;                     // the handshakes in progress one loop keeps
	void BoundHandshakes(const Connection* pNew);   // on pNew's event loop, with connectionsMutex held
	// A client has just finished its handshake, nAnswerMs after the server's part went out; with
	// connectionsMutex held.
	void NoteHandshake(uint32_t nAnswerMs);
	void SilenceRefusedHead();

	MHD_Daemon* pDaemon = nullptr;
	HttpsListenerOptions options;
	std::string sCertificatePem;
	std::string sKeyPem;
	ServerHandlerFn pfnHandler = nullptr;
	void* pUser = nullptr;
	int nPort = 0;
	int nListenFd = -1;
	std::atomic<size_t> nBodyBytesInFlight{0};

	std::mutex connectionsMutex;
	std::unordered_set<Connection*> connections;
	// How long clients took lately to answer the server's part of their handshakes (a running
	// mean, in microseconds): a handshake silent for a few times that is one its client left.
	int64_t nHandshakeMicros = 0;

	std::vector<std::thread> handlerThreads;
	std::mutex jobsMutex;
	Lane lanes[2];   // quick, slow
	bool bJobsStop = false;

	std::thread watchThread;
	std::mutex watchMutex;
	std::condition_variable watchWake;
	bool bWatchStop = false;
};
