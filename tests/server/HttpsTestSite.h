#pragma once
// What the listener's tests share: a listener on 127.0.0.1 behind a local CA of its own, curl
// handles that trust only that CA, one request and its answer, and the checks of an answer.
#include "server/HttpsListener.h"
#include "server/LocalCa.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace HttpsTest
{
inline size_t Collect(char* pData, size_t nSize, size_t nCount, void* pUser)
{
	static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
	return nSize * nCount;
}

struct Result
{
	CURLcode eCode = CURLE_OK;
	long nStatus = 0;
	std::string sBody;
	std::string sPrimaryIp;
};

// A handle that verifies the server against sCaPem alone (an empty one leaves curl on the system's
// trust store), reaches no proxy and gives up after nTimeoutSeconds.
inline CURL* NewHandle(const std::string& sCaPem, long nTimeoutSeconds = 10)
{
	CURL* pCurl = curl_easy_init();
	curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, nTimeoutSeconds);
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
	if (!sCaPem.empty())
	{
		curl_blob blob{const_cast<char*>(sCaPem.data()), sCaPem.size(), CURL_BLOB_COPY};
		curl_easy_setopt(pCurl, CURLOPT_CAINFO_BLOB, &blob);
	}
	return pCurl;
}

// How a body goes: as the form scripts send theirs, or as the binary ones do (the HTTP library caps
// form bodies far lower on its own).
enum class Body { Form, Binary };

// One request on the handle, whose connection stays open for the next; a body makes it a POST.
inline Result Perform(CURL* pCurl, const std::string& sUrl, const std::string* pBody = nullptr, Body eBody = Body::Binary)
{
	Result result;
	curl_slist* pHeaders = nullptr;
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	if (pBody)
	{
		if (eBody == Body::Binary)
			pHeaders = curl_slist_append(pHeaders, "Content-Type: application/octet-stream");
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, pBody->data());
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pBody->size()));
	}
	else
		curl_easy_setopt(pCurl, CURLOPT_HTTPGET, 1L);
	curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
	curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &result.sBody);
	result.eCode = curl_easy_perform(pCurl);
	curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &result.nStatus);
	char* szIp = nullptr;
	if (curl_easy_getinfo(pCurl, CURLINFO_PRIMARY_IP, &szIp) == CURLE_OK && szIp)
		result.sPrimaryIp = szIp;
	curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, nullptr);
	curl_slist_free_all(pHeaders);
	return result;
}

// One verified request on a connection of its own.
inline Result Fetch(const std::string& sUrl, const std::string& sCaPem, const std::string* pBody = nullptr)
{
	CURL* pCurl = NewHandle(sCaPem);
	Result result = Perform(pCurl, sUrl, pBody);
	curl_easy_cleanup(pCurl);
	return result;
}

inline std::string BaseUrl(int nPort, const char* szHost = "127.0.0.1")
{
	return std::string("https://") + szHost + ":" + std::to_string(nPort);
}

// A listener with a local CA of its own made for it; stopped when it goes.
struct Site
{
	LocalCaPems pems;
	HttpsListener listener;

	bool Start(const HttpsListenerOptions& options, ServerHandlerFn pfnHandler, void* pUser,
		const LocalCaLeafSpec& leaf = LocalCaLeafSpec())
	{
		return LocalCa_Make(leaf, &pems) &&
			listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, pfnHandler, pUser);
	}
	int Port() const { return listener.GetPort(); }
	std::string Url(const std::string& sPath, const char* szHost = "127.0.0.1") const
	{
		return BaseUrl(Port(), szHost) + sPath;
	}
	Result Fetch(const std::string& sPath, const std::string* pBody = nullptr) const
	{
		return HttpsTest::Fetch(Url(sPath), pems.sCaCertificate, pBody);
	}
};

// Waits up to five seconds for n to reach nAtLeast; true when it did.
inline bool WaitFor(const std::atomic<int>& n, int nAtLeast)
{
	for (int i = 0; i < 1000 && n.load() < nAtLeast; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return n.load() >= nAtLeast;
}

// The answer came whole: status 200 with exactly this body.
inline ::testing::AssertionResult Answered(const Result& result, const std::string& sBody)
{
	if (result.eCode != CURLE_OK)
		return ::testing::AssertionFailure() << curl_easy_strerror(result.eCode);
	if (result.nStatus != 200 || result.sBody != sBody)
		return ::testing::AssertionFailure() << result.nStatus << " \"" << result.sBody << "\", not 200 \"" << sBody << "\"";
	return ::testing::AssertionSuccess();
}
}
