#include "server/HttpsListener.h"

#include "server/HttpHeadCheck.h"
#include "server/HttpsConnection.h"
#include "server/ServerLog.h"

#include <arpa/inet.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
const char* const k_szLoopback = "127.0.0.1";
// TLS 1.2 and 1.3 only, GnuTLS's usual suites otherwise.
const char* const k_szTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

struct PemObjects
{
	X509* pCertificate = nullptr;
	EVP_PKEY* pKey = nullptr;
	~PemObjects()
	{
		X509_free(pCertificate);
		EVP_PKEY_free(pKey);
	}
};

// GnuTLS would take a key that is not the certificate's and only fail each handshake; libcrypto
// tells at once.
bool PemsMatch(const std::string& sCertificatePem, const std::string& sKeyPem)
{
	PemObjects pems;
	BIO* pBio = BIO_new_mem_buf(sCertificatePem.data(), static_cast<int>(sCertificatePem.size()));
	pems.pCertificate = pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr;
	BIO_free(pBio);
	pBio = BIO_new_mem_buf(sKeyPem.data(), static_cast<int>(sKeyPem.size()));
	pems.pKey = pBio ? PEM_read_bio_PrivateKey(pBio, nullptr, nullptr, nullptr) : nullptr;
	BIO_free(pBio);
	return pems.pCertificate && pems.pKey && X509_check_private_key(pems.pCertificate, pems.pKey) == 1;
}

MHD_Result CollectHeader(void* pCls, MHD_ValueKind, const char* szKey, const char* szValue)
{
	static_cast<std::vector<std::pair<std::string, std::string>>*>(pCls)->emplace_back(szKey, szValue ? szValue : "");
	return MHD_YES;
}

void FreeBody(void* pCls)
{
	delete static_cast<std::string*>(pCls);
}

std::string PeerOf(MHD_Connection* pMhd)
{
	const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(pMhd, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
	char szAddress[INET6_ADDRSTRLEN] = "";
	if (pInfo && pInfo->client_addr && pInfo->client_addr->sa_family == AF_INET)
		inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(pInfo->client_addr)->sin_addr, szAddress, sizeof szAddress);
	return szAddress;
}

// A connection's records from now on go nowhere, though they count as sent: libmicrohttpd finishes
// its answer and closes the connection by its usual path. A socket shut down under it instead sends
// it down an error path that can leave the connection half-closed until the daemon stops, and crash
// the daemon there.
ssize_t DropRecords(gnutls_transport_ptr_t, const void*, size_t nBytes)
{
	return static_cast<ssize_t>(nBytes);
}

ssize_t DropRecordVector(gnutls_transport_ptr_t, const giovec_t* pVector, int nCount)
{
	size_t nBytes = 0;
	for (int i = 0; i < nCount; ++i)
		nBytes += pVector[i].iov_len;
	return static_cast<ssize_t>(nBytes);
}
}

enum EHandling
{
	eHandlingNone,      // the request is still arriving
	eHandlingWaiting,   // with the handler threads; its connection is suspended
	eHandlingAnswered,  // the handler's answer is in the exchange; its connection resumed
};

struct HttpsListener::Exchange
{
	std::string sTarget;
	std::string sMethod;
	Clock::time_point started;   // its head came whole
	std::string sBody;
	size_t nReserved = 0;  // counted against the bodies in flight
	bool bRefused = false; // answered already; the rest of the body is dropped
	std::atomic<int> eHandling{eHandlingNone};
	ServerResponse response;   // written by a handler thread before eHandlingAnswered
};

struct HttpsListener::Job
{
	MHD_Connection* pMhd = nullptr;
	Exchange* pExchange = nullptr;
	ServerRequest request;
};

namespace
{
// The connection of each TLS session, for the handshake's hook, which is handed the session alone
// (the library keeps the session's own pointer for itself). A connection is in it from its start
// to its close.
std::mutex s_sessionsMutex;
std::unordered_map<const void*, HttpsListener::Connection*> s_sessions;
}

struct HttpsListenerCallbacks
{
	using Connection = HttpsListener::Connection;
	using Exchange = HttpsListener::Exchange;

	// The client's Finished ends its part of the handshake: from here on the clock of its first
	// request runs. Called on the connection's event loop, inside the handshake.
	static int OnHandshakeMessage(gnutls_session_t session, unsigned int, unsigned int, unsigned int nIncoming,
		const gnutls_datum_t*)
	{
		if (!nIncoming)
			return 0;
		std::lock_guard<std::mutex> sessions(s_sessionsMutex);
		const auto it = s_sessions.find(session);
		if (it == s_sessions.end())
			return 0;
		Connection* pConnection = it->second;
		std::lock_guard<std::mutex> lock(pConnection->pListener->connectionsMutex);
		pConnection->bHandshaken = true;
		pConnection->handshaken = HttpsListener::Clock::now();
		// How long its client took to answer the server's part, by the socket's clock: from the
		// server's last bytes to the client's, the client's round trip and work, and not the time
		// this busy loop took to get to them since.
		tcp_info stats{};
		socklen_t nSize = sizeof stats;
		if (pConnection->nFd >= 0 && getsockopt(pConnection->nFd, IPPROTO_TCP, TCP_INFO, &stats, &nSize) == 0)
			pConnection->pListener->NoteHandshake(
				stats.tcpi_last_data_sent > stats.tcpi_last_data_recv ? stats.tcpi_last_data_sent - stats.tcpi_last_data_recv : 0);
		return 0;
	}

	static Connection* ConnectionOf(MHD_Connection* pMhd)
	{
		const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(pMhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
		return pInfo ? static_cast<Connection*>(pInfo->socket_context) : nullptr;
	}

	static void SetPhase(HttpsListener* pSelf, Connection* pConnection, EPhase ePhase)
	{
		if (!pConnection)
			return;
		std::lock_guard<std::mutex> lock(pSelf->connectionsMutex);
		pConnection->ePhase = ePhase;
		pConnection->phaseStart = HttpsListener::Clock::now();
	}

	static void OnConnection(void* pCls, MHD_Connection* pMhd, void** ppSocket, MHD_ConnectionNotificationCode eCode)
	{
		auto* pSelf = static_cast<HttpsListener*>(pCls);
		if (eCode == MHD_CONNECTION_NOTIFY_STARTED)
		{
			auto* pConnection = new Connection;
			const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(pMhd, MHD_CONNECTION_INFO_CONNECTION_FD);
			pConnection->pListener = pSelf;
			pConnection->nFd = pInfo ? pInfo->connect_fd : -1;
			pConnection->pMhd = pMhd;
			pConnection->eventLoop = std::this_thread::get_id();
			pConnection->phaseStart = HttpsListener::Clock::now();
			// The session is made before the connection is announced, and its handshake begins
			// after: the hook sees every client's Finished.
			const MHD_ConnectionInfo* pSession = MHD_get_connection_info(pMhd, MHD_CONNECTION_INFO_GNUTLS_SESSION);
			if (pSession && pSession->tls_session)
			{
				const auto session = static_cast<gnutls_session_t>(pSession->tls_session);
				pConnection->pSession = session;
				{
					std::lock_guard<std::mutex> sessions(s_sessionsMutex);
					s_sessions[session] = pConnection;
				}
				gnutls_handshake_set_hook_function(session, GNUTLS_HANDSHAKE_FINISHED, GNUTLS_HOOK_POST, OnHandshakeMessage);
			}
			std::lock_guard<std::mutex> lock(pSelf->connectionsMutex);
			pSelf->connections.insert(pConnection);
			pSelf->BoundHandshakes(pConnection);
			*ppSocket = pConnection;
		}
		else if (eCode == MHD_CONNECTION_NOTIFY_CLOSED)
		{
			// The socket is closed only after this returns, so the watchdog, which shuts sockets
			// down under the same lock, never touches a number the kernel has handed out again.
			auto* pConnection = static_cast<Connection*>(*ppSocket);
			{
				std::lock_guard<std::mutex> sessions(s_sessionsMutex);
				const auto it = s_sessions.find(pConnection->pSession);
				if (it != s_sessions.end() && it->second == pConnection)
					s_sessions.erase(it);
			}
			std::lock_guard<std::mutex> lock(pSelf->connectionsMutex);
			pSelf->connections.erase(pConnection);
			delete pConnection;
			*ppSocket = nullptr;
		}
	}

	static void* OnRequestLine(void* pCls, const char* szUri, MHD_Connection* pMhd)
	{
		auto* pSelf = static_cast<HttpsListener*>(pCls);
		Connection* pConnection = ConnectionOf(pMhd);
		if (!pConnection)
			return nullptr;
		// Read and written on this connection's own event loop alone.
		pConnection->sTarget = szUri ? szUri : "";
		std::lock_guard<std::mutex> lock(pSelf->connectionsMutex);
		++pConnection->nRequests;
		pConnection->bHeadHandled = false;
		pConnection->ePhase = ePhaseReceiving;
		pConnection->phaseStart = HttpsListener::Clock::now();
		return nullptr;
	}

	// One access line a request, answered or refused, when the listener keeps an access log.
	static void LogAnswer(HttpsListener* pSelf, MHD_Connection* pMhd, const Exchange* pExchange, unsigned int nStatus)
	{
		if (!pSelf->options.bAccessLog)
			return;
		const Connection* pConnection = ConnectionOf(pMhd);
		const double fMilliseconds =
			std::chrono::duration<double, std::milli>(HttpsListener::Clock::now() - pExchange->started).count();
		ServerLog_Access(pExchange->sMethod, pConnection ? pConnection->sTarget : pExchange->sTarget, static_cast<int>(nStatus),
			fMilliseconds);
	}

	static MHD_Result Refuse(HttpsListener* pSelf, MHD_Connection* pMhd, Exchange* pExchange, unsigned int nStatus)
	{
		LogAnswer(pSelf, pMhd, pExchange, nStatus);
		pExchange->bRefused = true;
		MHD_Response* pResponse = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
		if (!pResponse)
			return MHD_NO;
		MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CONNECTION, "close");
		const MHD_Result eQueued = MHD_queue_response(pMhd, nStatus, pResponse);
		MHD_destroy_response(pResponse);
		return eQueued;
	}

	static MHD_Result OnHead(HttpsListener* pSelf, MHD_Connection* pMhd, const char* szMethod, const char* szVersion,
		Exchange* pExchange)
	{
		if (Connection* pConnection = ConnectionOf(pMhd))
		{
			std::lock_guard<std::mutex> lock(pSelf->connectionsMutex);
			pConnection->bHeadHandled = true;
		}
		const int nHeaders = MHD_get_connection_values(pMhd, MHD_HEADER_KIND, nullptr, nullptr);
		if (nHeaders > pSelf->options.nMaxHeaders)
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
		if (HttpHeadCheck_HasBadField(pMhd) || HttpHeadCheck_HidesBytes(pMhd, szMethod))
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_BAD_REQUEST);
		if (std::strcmp(szMethod, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(szMethod, MHD_HTTP_METHOD_POST) != 0)
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_METHOD_NOT_ALLOWED);
		// The game always says how long its bodies are; a chunked one could only be judged while it
		// streams, and a refusal then can only cut the connection, so it is refused whole.
		if (MHD_lookup_connection_value(pMhd, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING))
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_LENGTH_REQUIRED);
		// Two lengths leave it to each reader which one the body has: a proxy in front could take
		// one and this listener the other, and read the rest as a second request. Two hosts leave
		// it to each which site the request is for.
		bool bNoHost = false;
		if (HttpHeadCheck_RepeatsSingleField(pMhd, &bNoHost))
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_BAD_REQUEST);
		// HTTP/1.1 makes the host compulsory; curl always sends it, so only a stranger goes without.
		if (bNoHost && szVersion && std::strcmp(szVersion, MHD_HTTP_VERSION_1_1) == 0)
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_BAD_REQUEST);
		// A declared length is judged, and taken from the budget, before a byte of the body is read
		// (or a "100 Continue" sent). No length at all is an empty body.
		const char* szLength = MHD_lookup_connection_value(pMhd, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
		unsigned long long nLength = 0;
		if (szLength && (!HttpHeadCheck_ParseLength(szLength, &nLength) || nLength > pSelf->options.nMaxBodyBytes))
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_CONTENT_TOO_LARGE);
		if (nLength > 0 && !pSelf->Reserve(static_cast<size_t>(nLength)))
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_SERVICE_UNAVAILABLE);
		pExchange->nReserved = static_cast<size_t>(nLength);
		pExchange->sBody.reserve(pExchange->nReserved);
		return MHD_YES;
	}

	static MHD_Result OnBody(const char* pData, size_t nBytes, Exchange* pExchange)
	{
		if (pExchange->bRefused)
			return MHD_YES;
		// Counted as it arrives all the same: a body longer than its reservation ends the connection.
		if (pExchange->sBody.size() + nBytes > pExchange->nReserved)
			return MHD_NO;
		pExchange->sBody.append(pData, nBytes);
		return MHD_YES;
	}

	// Hands the whole request to the handler threads and sets its connection aside until they
	// answer; while the listener stops, it is refused instead.
	static MHD_Result Submit(HttpsListener* pSelf, MHD_Connection* pMhd, const char* szMethod, Exchange* pExchange)
	{
		Connection* pConnection = ConnectionOf(pMhd);
		auto* pJob = new HttpsListener::Job;
		pJob->pMhd = pMhd;
		pJob->pExchange = pExchange;
		ServerRequest& request = pJob->request;
		request.sMethod = szMethod;
		// The target as sent: the handlers judge encoded path segments themselves.
		const std::string& sTarget = pConnection ? pConnection->sTarget : pExchange->sTarget;
		const size_t nQuery = sTarget.find('?');
		request.sPath = sTarget.substr(0, nQuery);
		if (nQuery != std::string::npos)
			request.sQuery = sTarget.substr(nQuery + 1);
		MHD_get_connection_values(pMhd, MHD_HEADER_KIND, CollectHeader, &request.headers);
		request.sBody.swap(pExchange->sBody);
		request.sPeer = PeerOf(pMhd);
		request.bFileBodies = true;
		const bool bSlow = pSelf->options.pfnSlow && pSelf->options.pfnSlow(request, pSelf->pUser);
		if (!bSlow && pSelf->options.bQuickAtOnce)
			return AnswerAtOnce(pSelf, pMhd, pExchange, pJob);
		HttpsListener::Lane& lane = pSelf->lanes[bSlow ? 1 : 0];
		{
			std::lock_guard<std::mutex> lock(pSelf->jobsMutex);
			if (!pSelf->bJobsStop)
			{
				// Suspended before a handler thread can see the job, so its resume always follows.
				pExchange->eHandling = eHandlingWaiting;
				MHD_suspend_connection(pMhd);
				lane.jobs.push_back(pJob);
				pJob = nullptr;
			}
		}
		if (!pJob)
		{
			lane.wake.notify_one();
			return MHD_YES;
		}
		delete pJob;
		return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_SERVICE_UNAVAILABLE);
	}

	// A quick request handled on its own event loop, which waits for it meanwhile; while the
	// listener stops, it is refused as a handed-over one would be.
	static MHD_Result AnswerAtOnce(HttpsListener* pSelf, MHD_Connection* pMhd, Exchange* pExchange, HttpsListener::Job* pJob)
	{
		bool bStopping = false;
		{
			std::lock_guard<std::mutex> lock(pSelf->jobsMutex);
			bStopping = pSelf->bJobsStop;
		}
		if (bStopping)
		{
			delete pJob;
			return Refuse(pSelf, pMhd, pExchange, MHD_HTTP_SERVICE_UNAVAILABLE);
		}
		pSelf->pfnHandler(pJob->request, &pExchange->response, pSelf->pUser);
		delete pJob;
		return Answer(pSelf, pMhd, pExchange);
	}

	// The handler's answer, back on the connection's own event loop.
	static MHD_Result Answer(HttpsListener* pSelf, MHD_Connection* pMhd, Exchange* pExchange)
	{
		Connection* pConnection = ConnectionOf(pMhd);
		ServerResponse& response = pExchange->response;
		pSelf->Release(pExchange->nReserved);
		pExchange->nReserved = 0;
		SetPhase(pSelf, pConnection, ePhaseAnswering);

		MHD_Response* pResponse = nullptr;
		if (response.pFile)
		{
			// Read from the file a piece at a time as the client takes it; libmicrohttpd closes its
			// own copy of the descriptor when the answer is done.
			const int nFd = dup(response.pFile->nFd);
			pResponse = nFd >= 0 ? MHD_create_response_from_fd64(response.pFile->nBytes, nFd) : nullptr;
			if (!pResponse && nFd >= 0)
				close(nFd);
			response.pFile.reset();
		}
		else
		{
			auto* pBody = new std::string(std::move(response.sBody));
			pResponse = MHD_create_response_from_buffer_with_free_callback_cls(pBody->size(), pBody->data(), FreeBody, pBody);
			if (!pResponse)
				delete pBody;
		}
		if (!pResponse)
			return MHD_NO;
		if (!response.sContentType.empty())
			MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CONTENT_TYPE, response.sContentType.c_str());
		// With places scarce, the client is told to go now rather than being cut off later while
		// idle, when its next request may already be on the way and would meet a reset.
		if (pConnection && (pConnection->nRequests >= pSelf->options.nMaxRequestsPerConnection || pSelf->Crowded()))
			MHD_add_response_header(pResponse, MHD_HTTP_HEADER_CONNECTION, "close");
		const MHD_Result eQueued = MHD_queue_response(pMhd, static_cast<unsigned int>(response.nStatus), pResponse);
		MHD_destroy_response(pResponse);
		LogAnswer(pSelf, pMhd, pExchange, static_cast<unsigned int>(response.nStatus));
		return eQueued;
	}

	static MHD_Result OnRequest(void* pCls, MHD_Connection* pMhd, const char* szUrl, const char* szMethod,
		const char* szVersion, const char* pUpload, size_t* pnUpload, void** ppRequest)
	{
		auto* pSelf = static_cast<HttpsListener*>(pCls);
		auto* pExchange = static_cast<Exchange*>(*ppRequest);
		if (!pExchange)
		{
			pExchange = new Exchange;
			pExchange->sTarget = szUrl ? szUrl : "";
			pExchange->sMethod = szMethod ? szMethod : "";
			pExchange->started = HttpsListener::Clock::now();
			*ppRequest = pExchange;
			return OnHead(pSelf, pMhd, szMethod, szVersion, pExchange);
		}
		if (*pnUpload != 0)
		{
			const size_t nBytes = *pnUpload;
			*pnUpload = 0;
			return OnBody(pUpload, nBytes, pExchange);
		}
		if (pExchange->bRefused)
			return MHD_YES;
		switch (pExchange->eHandling.load(std::memory_order_acquire))
		{
		case eHandlingAnswered:
			return Answer(pSelf, pMhd, pExchange);
		case eHandlingWaiting:
			return MHD_YES;
		default:
			return Submit(pSelf, pMhd, szMethod, pExchange);
		}
	}

	static void OnCompleted(void* pCls, MHD_Connection* pMhd, void** ppRequest, MHD_RequestTerminationCode)
	{
		auto* pSelf = static_cast<HttpsListener*>(pCls);
		auto* pExchange = static_cast<Exchange*>(*ppRequest);
		if (pExchange)
		{
			pSelf->Release(pExchange->nReserved);
			delete pExchange;
			*ppRequest = nullptr;
		}
		SetPhase(pSelf, ConnectionOf(pMhd), ePhaseIdle);
	}

	// Errors reach the client as status codes; a daemon printing every refused stranger would let
	// any client fill its log. One message is acted on: libmicrohttpd refusing a head itself (a
	// Content-Length that is no number, say) before any handler sees it, whose answer this version
	// of it builds twice, the second head running into the first one's body. Neither goes out:
	// the client sees its connection closed.
	static void OnLog(void* pCls, const char* szFormat, va_list)
	{
		static const char k_szRefused[] = "Error processing request";
		if (szFormat && std::strncmp(szFormat, k_szRefused, sizeof k_szRefused - 1) == 0)
			static_cast<HttpsListener*>(pCls)->SilenceRefusedHead();
	}
};

HttpsListener::HttpsListener() = default;

HttpsListener::~HttpsListener()
{
	Finalise();
}

bool HttpsListener::Initialise(const std::string& sCertificatePemIn, const std::string& sKeyPemIn,
	const HttpsListenerOptions& optionsIn, ServerHandlerFn pfnHandlerIn, void* pUserIn)
{
	Finalise();
	if (!pfnHandlerIn || !PemsMatch(sCertificatePemIn, sKeyPemIn) || MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES)
		return false;
	options = optionsIn;
	sCertificatePem = sCertificatePemIn;
	sKeyPem = sKeyPemIn;
	pfnHandler = pfnHandlerIn;
	pUser = pUserIn;

	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(options.nPort));
	inet_pton(AF_INET, k_szLoopback, &address.sin_addr);
	{
		std::lock_guard<std::mutex> lock(jobsMutex);
		bJobsStop = false;
	}
	const bool bSlowInBatches = options.pfnSlow && options.pfnSlowBatch;
	if (bSlowInBatches)
		handlerThreads.emplace_back(WorkInBatches, this, &lanes[1]);
	for (int i = 0; i < std::max(1, options.nHandlerThreads); ++i)
	{
		if (!options.bQuickAtOnce)
			handlerThreads.emplace_back(Work, this, &lanes[0]);
		if (options.pfnSlow && !bSlowInBatches)
			handlerThreads.emplace_back(Work, this, &lanes[1]);
	}
	const unsigned int nFlags = MHD_USE_TLS | MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME |
		MHD_USE_ERROR_LOG;
	pDaemon = MHD_start_daemon(nFlags, 0, nullptr, nullptr,
		&HttpsListenerCallbacks::OnRequest, this,
		MHD_OPTION_EXTERNAL_LOGGER, &HttpsListenerCallbacks::OnLog, this,
		MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
		MHD_OPTION_LISTEN_BACKLOG_SIZE, static_cast<unsigned int>(options.nListenBacklog),
		MHD_OPTION_HTTPS_MEM_CERT, sCertificatePem.c_str(),
		MHD_OPTION_HTTPS_MEM_KEY, sKeyPem.c_str(),
		MHD_OPTION_HTTPS_PRIORITIES, k_szTlsPriorities,
		MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned int>(std::max(1, options.nWorkerThreads)),
		MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(std::max(1, options.nMaxConnections)),
		// The watchdog keeps the time limits to the tenth of a second; this is only its backstop.
		MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(std::max(1, options.nTimeoutSeconds) + 1),
		MHD_OPTION_CONNECTION_MEMORY_LIMIT, options.nMaxHeadBytes,
		MHD_OPTION_URI_LOG_CALLBACK, &HttpsListenerCallbacks::OnRequestLine, this,
		MHD_OPTION_NOTIFY_COMPLETED, &HttpsListenerCallbacks::OnCompleted, this,
		MHD_OPTION_NOTIFY_CONNECTION, &HttpsListenerCallbacks::OnConnection, this,
		MHD_OPTION_END);
	const MHD_DaemonInfo* pPort = pDaemon ? MHD_get_daemon_info(pDaemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
	const MHD_DaemonInfo* pListen = pDaemon ? MHD_get_daemon_info(pDaemon, MHD_DAEMON_INFO_LISTEN_FD) : nullptr;
	if (!pPort || pPort->port == 0 || !pListen)
	{
		std::fprintf(stderr, "zembra-server: cannot listen on %s:%d\n", k_szLoopback, options.nPort);
		Finalise();
		return false;
	}
	nPort = pPort->port;
	nListenFd = pListen->listen_fd;
	bWatchStop = false;
	watchThread = std::thread(Watch, this);
	return true;
}

void HttpsListener::Finalise()
{
	if (watchThread.joinable())
	{
		{
			std::lock_guard<std::mutex> lock(watchMutex);
			bWatchStop = true;
		}
		watchWake.notify_all();
		watchThread.join();
	}
	// Every request handed over is answered and its connection resumed first: libmicrohttpd
	// cannot stop with a connection set aside. Later requests are refused.
	{
		std::lock_guard<std::mutex> lock(jobsMutex);
		bJobsStop = true;
	}
	for (Lane& lane : lanes)
		lane.wake.notify_all();
	for (std::thread& thread : handlerThreads)
		thread.join();
	handlerThreads.clear();
	// Closes the listening socket and every connection, whatever its client is doing.
	if (pDaemon)
		MHD_stop_daemon(pDaemon);
	pDaemon = nullptr;
	nPort = 0;
	nListenFd = -1;
	pfnHandler = nullptr;
}

// Called on the event loop that is refusing a head. Of its connections, the refused one is the only
// one whose head has come whole without reaching OnHead (but for one being refused already): a head
// that parses goes on to OnHead in the same pass, before the loop turns to another connection.
void HttpsListener::SilenceRefusedHead()
{
	const std::thread::id self = std::this_thread::get_id();
	std::lock_guard<std::mutex> lock(connectionsMutex);
	for (Connection* pConnection : connections)
	{
		if (pConnection->eventLoop != self || pConnection->ePhase != ePhaseReceiving || pConnection->bHeadHandled ||
			pConnection->bSilenced || !MHD_get_connection_info(pConnection->pMhd, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE))
			continue;
		const MHD_ConnectionInfo* pInfo = MHD_get_connection_info(pConnection->pMhd, MHD_CONNECTION_INFO_GNUTLS_SESSION);
		if (!pInfo || !pInfo->tls_session)
			continue;
		const auto session = static_cast<gnutls_session_t>(pInfo->tls_session);
		// The plain writer first: setting it clears the vector one.
		gnutls_transport_set_push_function(session, DropRecords);
		gnutls_transport_set_vec_push_function(session, DropRecordVector);
		pConnection->bSilenced = true;
	}
}

bool HttpsListener::Crowded()
{
	std::lock_guard<std::mutex> lock(connectionsMutex);
	return connections.size() >= NearlyFull();
}

size_t HttpsListener::NearlyFull() const
{
	return static_cast<size_t>(options.nMaxConnections) * 7 / 8;
}

bool HttpsListener::Reserve(size_t nBytes)
{
	const size_t nBefore = nBodyBytesInFlight.fetch_add(nBytes);
	if (nBytes <= options.nSmallBodyBytes || nBefore + nBytes <= options.nMaxBodyBytesInFlight)
		return true;
	nBodyBytesInFlight.fetch_sub(nBytes);
	return false;
}

void HttpsListener::Release(size_t nBytes)
{
	nBodyBytesInFlight.fetch_sub(nBytes);
}

void HttpsListener::Work(HttpsListener* pSelf, Lane* pLane)
{
	while (true)
	{
		Job* pJob = nullptr;
		{
			std::unique_lock<std::mutex> lock(pSelf->jobsMutex);
			pLane->wake.wait(lock, [pSelf, pLane] { return pSelf->bJobsStop || !pLane->jobs.empty(); });
			// Stopping still answers every request already handed over.
			if (pLane->jobs.empty())
				return;
			pJob = pLane->jobs.front();
			pLane->jobs.erase(pLane->jobs.begin());
		}
		ServerResponse response;
		pSelf->pfnHandler(pJob->request, &response, pSelf->pUser);
		Answered(pJob, std::move(response));
	}
}

void HttpsListener::WorkInBatches(HttpsListener* pSelf, Lane* pLane)
{
	std::vector<Job*> jobs;
	std::vector<const ServerRequest*> requests;
	std::vector<ServerResponse> responses;
	std::vector<ServerResponse*> responsePointers;
	while (true)
	{
		{
			std::unique_lock<std::mutex> lock(pSelf->jobsMutex);
			pLane->wake.wait(lock, [pSelf, pLane] { return pSelf->bJobsStop || !pLane->jobs.empty(); });
			if (pLane->jobs.empty())
				return;
			jobs.swap(pLane->jobs);
		}
		requests.clear();
		responsePointers.clear();
		responses.assign(jobs.size(), ServerResponse());
		for (size_t i = 0; i < jobs.size(); ++i)
		{
			requests.push_back(&jobs[i]->request);
			responsePointers.push_back(&responses[i]);
		}
		pSelf->options.pfnSlowBatch(requests.data(), responsePointers.data(), jobs.size(), pSelf->pUser);
		for (size_t i = 0; i < jobs.size(); ++i)
			Answered(jobs[i], std::move(responses[i]));
		jobs.clear();
	}
}

// Hands the answer back to the connection's own event loop, which was set aside until now.
void HttpsListener::Answered(Job* pJob, ServerResponse&& response)
{
	pJob->pExchange->response = std::move(response);
	pJob->pExchange->eHandling.store(eHandlingAnswered, std::memory_order_release);
	MHD_resume_connection(pJob->pMhd);
	delete pJob;
}
