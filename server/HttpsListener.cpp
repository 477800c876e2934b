#include "server/HttpsListener.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>

namespace
{
const char* const k_szLoopback = "127.0.0.1";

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

bool ReadPems(const std::string& sCertificatePem, const std::string& sKeyPem, PemObjects* pOut)
{
	BIO* pBio = BIO_new_mem_buf(sCertificatePem.data(), static_cast<int>(sCertificatePem.size()));
	pOut->pCertificate = pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr;
	BIO_free(pBio);
	pBio = BIO_new_mem_buf(sKeyPem.data(), static_cast<int>(sKeyPem.size()));
	pOut->pKey = pBio ? PEM_read_bio_PrivateKey(pBio, nullptr, nullptr, nullptr) : nullptr;
	BIO_free(pBio);
	return pOut->pCertificate && pOut->pKey && X509_check_private_key(pOut->pCertificate, pOut->pKey) == 1;
}

ServerRequest ToServerRequest(const httplib::Request& req)
{
	ServerRequest request;
	request.sMethod = req.method;
	// The target as sent: the handlers judge encoded path segments themselves.
	const size_t nQuery = req.target.find('?');
	request.sPath = req.target.substr(0, nQuery);
	if (nQuery != std::string::npos)
		request.sQuery = req.target.substr(nQuery + 1);
	for (const auto& header : req.headers)
		request.headers.emplace_back(header.first, header.second);
	request.sBody = req.body;
	request.sPeer = req.remote_addr;
	return request;
}
}

HttpsListener::HttpsListener() = default;

HttpsListener::~HttpsListener()
{
	Finalise();
}

bool HttpsListener::Initialise(const std::string& sCertificatePem, const std::string& sKeyPem,
	const HttpsListenerOptions& options, ServerHandlerFn pfnHandlerIn, void* pUserIn)
{
	Finalise();
	PemObjects pems;
	if (!pfnHandlerIn || !ReadPems(sCertificatePem, sKeyPem, &pems))
		return false;
	// The server takes its own references to both.
	pServer = std::make_unique<httplib::SSLServer>(pems.pCertificate, pems.pKey);
	if (!pServer->is_valid())
	{
		pServer.reset();
		return false;
	}
	SSL_CTX_set_min_proto_version(pServer->ssl_context(), TLS1_2_VERSION);
	pfnHandler = pfnHandlerIn;
	pUser = pUserIn;

	const int nThreads = options.nWorkerThreads;
	pServer->new_task_queue = [nThreads] { return new httplib::ThreadPool(static_cast<size_t>(nThreads)); };
	pServer->set_payload_max_length(options.nMaxBodyBytes);
	pServer->set_read_timeout(options.nTimeoutSeconds, 0);
	pServer->set_write_timeout(options.nTimeoutSeconds, 0);
	pServer->set_keep_alive_timeout(options.nTimeoutSeconds);
	pServer->set_keep_alive_max_count(static_cast<size_t>(options.nMaxRequestsPerConnection));

	auto handle = [this](const httplib::Request& req, httplib::Response& res)
	{
		const ServerRequest request = ToServerRequest(req);
		ServerResponse response;
		{
			std::lock_guard<std::mutex> lock(handlerMutex);
			pfnHandler(request, &response, pUser);
		}
		res.status = response.nStatus;
		res.set_content(response.sBody, response.sContentType.c_str());
	};
	pServer->Get(".*", handle);
	pServer->Post(".*", handle);

	if (options.nPort == 0)
		nPort = pServer->bind_to_any_port(k_szLoopback);
	else
		nPort = pServer->bind_to_port(k_szLoopback, options.nPort) ? options.nPort : -1;
	if (nPort <= 0)
	{
		std::fprintf(stderr, "zembra-server: cannot listen on %s:%d\n", k_szLoopback, options.nPort);
		pServer.reset();
		nPort = 0;
		return false;
	}
	serveThread = std::thread(Serve, this);
	// A stop before the loop has started would be lost and the join would never return.
	while (!pServer->is_running())
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return true;
}

void HttpsListener::Serve(HttpsListener* pSelf)
{
	pSelf->pServer->listen_after_bind();
}

void HttpsListener::Finalise()
{
	if (pServer)
		pServer->stop();
	if (serveThread.joinable())
		serveThread.join();
	pServer.reset();
	nPort = 0;
}
