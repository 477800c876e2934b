#pragma once
// The daemon's HTTPS front: a cpp-httplib SSL server on 127.0.0.1 only, with a certificate and key
// held in memory, a pool of four worker threads and one mutex around the handler, so the handler
// (and the store behind it) only ever serves one request at a time.
#include "server/ServerExchange.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib { class SSLServer; }

struct HttpsListenerOptions
{
	int nPort = 0;                      // 0: the kernel picks one
	int nTimeoutSeconds = 10;           // read, write, and the wait for a connection's next request
	int nWorkerThreads = 4;
	int nMaxRequestsPerConnection = 100;
	size_t nMaxBodyBytes = 1024 * 1024; // larger bodies answer 413 before they are read
};

class HttpsListener
{
public:
	HttpsListener();
	~HttpsListener();
	HttpsListener(const HttpsListener&) = delete;
	HttpsListener& operator=(const HttpsListener&) = delete;

	// Binds 127.0.0.1 and starts serving on a thread of its own. False when the certificate or key
	// cannot be read, they do not match, or the port cannot be bound.
	bool Initialise(const std::string& sCertificatePem, const std::string& sKeyPem,
		const HttpsListenerOptions& options, ServerHandlerFn pfnHandler, void* pUser);
	// Stops listening, lets the requests under way end and joins every thread.
	void Finalise();

	int GetPort() const { return nPort; }

private:
	static void Serve(HttpsListener* pSelf);

	std::unique_ptr<httplib::SSLServer> pServer;
	std::thread serveThread;
	std::mutex handlerMutex;
	ServerHandlerFn pfnHandler = nullptr;
	void* pUser = nullptr;
	int nPort = 0;
};
