/*
 * Runs HTTPS requests on one curl multi handle without a thread of its own: the transfers move
 * only while Poll is being called. Start sets up a Transfer and returns its id; curl's callbacks
 * store headers and body in it during Poll, which then reports to the sink as response, data, and
 * finish or failure. Initialise has to succeed before Start can launch anything. Requests that
 * could not be launched wait in unstartable and fail at the next Poll.
 */
#include "platform/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <strings.h>

// Owned by the transfers list from a successful Start until Remove. curl holds pointers to it and
// into it, so it is allocated singly and does not move.
struct CurlTransport::Transfer
{
	HttpRequestId id = 0;
	CURL* pEasy = nullptr;
	curl_slist* pHeaders = nullptr;
	std::vector<uint8_t> body;        // curl reads it in place
	int64_t nReplyCap = 0;
	// Running total over the whole transfer; data is emptied at each poll, so its size cannot
	// serve for the cap.
	int64_t nReceived = 0;
	std::string sContentType;         // of the newest header block
	bool bResponseDelivered = false;
	bool bBodyStarted = false;
	// Set by OnWrite, since curl itself would report only a write error.
	bool bTooLarge = false;
	bool bDone = false;
	CURLcode eResult = CURLE_OK;
	std::vector<uint8_t> data;        // received since the last poll
};

namespace
{
// curl's global setup is done once per process, whatever the number of transports; a failure is
// remembered and not retried.
std::once_flag s_globalInit;
bool s_bGlobalInitOk = false;

// The result indexes both aLimits and asCaFile, so a new kind needs a place in each.
int KindIndex(HttpKind eKind)
{
	return static_cast<int>(eKind);
}

bool IsHttps(const std::string& sUrl)
{
	return sUrl.size() > 8 && strncasecmp(sUrl.c_str(), "https://", 8) == 0;
}

size_t OnHeader(char* pBuffer, size_t nSize, size_t nCount, void* pUser)
{
	const size_t nLength = nSize * nCount;
	std::string* pContentType = static_cast<std::string*>(pUser);
	const char* szContentType = "content-type:";
	// The length of "content-type:" with its colon. The buffer is not zero-terminated, so each
	// comparison is bounded by nLength.
	const size_t nNameLength = 13;
	if (nLength >= 5 && strncasecmp(pBuffer, "HTTP/", 5) == 0)
	{
		// Each status line starts a new header block (a redirect, an interim reply).
		pContentType->clear();
	}
	else if (nLength > nNameLength && strncasecmp(pBuffer, szContentType, nNameLength) == 0)
	{
		// "Content-Type: text/html\r\n" is 25 bytes: the start moves from 13 to 14, the end from
		// 25 to 23, leaving "text/html".
		size_t nStart = nNameLength;
		size_t nEnd = nLength;
		while (nStart < nEnd && (pBuffer[nStart] == ' ' || pBuffer[nStart] == '\t'))
		{
			nStart++;
		}
		while (nEnd > nStart && (pBuffer[nEnd - 1] == '\r' || pBuffer[nEnd - 1] == '\n' || pBuffer[nEnd - 1] == ' '))
		{
			nEnd--;
		}
		pContentType->assign(pBuffer + nStart, nEnd - nStart);
	}
	// Anything other than the full length would make curl abort the transfer.
	return nLength;
}

HttpFailure FailureOf(CURLcode eResult, bool bTooLarge)
{
	// Comes first, because the write error caused by OnWrite would otherwise be reported as
	// Transfer.
	if (bTooLarge)
	{
		return HttpFailure::TooLarge;
	}
	switch (eResult)
	{
	case CURLE_COULDNT_CONNECT:
	case CURLE_COULDNT_RESOLVE_HOST:
	case CURLE_COULDNT_RESOLVE_PROXY:
		return HttpFailure::Connect;
	case CURLE_OPERATION_TIMEDOUT:
		return HttpFailure::TimedOut;
	case CURLE_PEER_FAILED_VERIFICATION:
	case CURLE_SSL_CONNECT_ERROR:
	case CURLE_SSL_CERTPROBLEM:
	case CURLE_SSL_CIPHER:
	case CURLE_SSL_CACERT_BADFILE:
	case CURLE_SSL_ISSUER_ERROR:
		return HttpFailure::Security;
	case CURLE_FILESIZE_EXCEEDED:
		return HttpFailure::TooLarge;
	case CURLE_OUT_OF_MEMORY:
		return HttpFailure::OutOfMemory;
	default:
		return HttpFailure::Transfer;
	}
}
}   // namespace

namespace
{
size_t OnWrite(char* pBuffer, size_t nSize, size_t nCount, void* pUser)
{
	CurlTransport::Transfer* pTransfer = static_cast<CurlTransport::Transfer*>(pUser);
	const size_t nLength = nSize * nCount;
	// Set even when the piece is refused below; Poll checks bTooLarge as well before it reports a
	// response.
	pTransfer->bBodyStarted = true;
	// A reply of exactly the cap still passes; the first piece that would go beyond it is dropped
	// whole.
	if (pTransfer->nReceived + static_cast<int64_t>(nLength) > pTransfer->nReplyCap)
	{
		pTransfer->bTooLarge = true;
		return 0;   // ends the transfer with a write error
	}
	pTransfer->nReceived += static_cast<int64_t>(nLength);
	pTransfer->data.insert(pTransfer->data.end(), pBuffer, pBuffer + nLength);
	return nLength;
}
}   // namespace

// Sets only what differs between the kinds; the other limits keep the defaults of Limits. The caps
// are 4, 32 and 256 MiB.
CurlTransport::CurlTransport()
{
	Limits& game = aLimits[KindIndex(HttpKind::GameServer)];
	game.nTotalTimeoutMs = 60000;
	game.nReplyCap = int64_t{4} << 20;
	Limits& storage = aLimits[KindIndex(HttpKind::Storage)];
	storage.nTotalTimeoutMs = 300000;
	storage.nReplyCap = int64_t{32} << 20;
	storage.nMaxRedirects = 3;
	Limits& pack = aLimits[KindIndex(HttpKind::Pack)];
	pack.nReplyCap = int64_t{256} << 20;
	// One perform must never drain megabytes from a fast local peer within a frame.
	pack.nMaxReceiveBytesPerSecond = int64_t{16} << 20;
	pack.nMaxRedirects = 3;
}

CurlTransport::~CurlTransport()
{
	Finalise();
}

// May be repeated: an existing multi handle is kept, and after Finalise a new one is made.
bool CurlTransport::Initialise()
{
	std::call_once(s_globalInit, [] { s_bGlobalInitOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
	if (!s_bGlobalInitOk)
	{
		return false;
	}
	if (pMulti == nullptr)
	{
		pMulti = curl_multi_init();
	}
	return pMulti != nullptr;
}

void CurlTransport::Finalise()
{
	// curl wants the easy handles removed before the multi handle is cleaned up. The sink hears
	// nothing about transfers dropped here.
	while (!transfers.empty())
	{
		Remove(transfers.back()->id);
	}
	unstartable.clear();
	if (pMulti != nullptr)
	{
		curl_multi_cleanup(static_cast<CURLM*>(pMulti));
		pMulti = nullptr;
	}
}

void CurlTransport::SetCaFile(HttpKind eKind, const std::string& sPath)
{
	asCaFile[KindIndex(eKind)] = sPath;
}

void CurlTransport::SetLimits(HttpKind eKind, const Limits& limits)
{
	aLimits[KindIndex(eKind)] = limits;
}

const CurlTransport::Limits& CurlTransport::GetLimits(HttpKind eKind) const
{
	return aLimits[KindIndex(eKind)];
}

HttpRequestId CurlTransport::NextId()
{
	// Skips 0 when the counter wraps, and ids still held by a running transfer.
	do
	{
		nLastId++;
	} while (nLastId == 0 || Find(nLastId) != nullptr);
	return nLastId;
}

CurlTransport::Transfer* CurlTransport::Find(HttpRequestId id)
{
	for (Transfer* pTransfer : transfers)
	{
		if (pTransfer->id == id)
		{
			return pTransfer;
		}
	}
	return nullptr;
}

void CurlTransport::Remove(HttpRequestId id)
{
	const auto it = std::find_if(transfers.begin(), transfers.end(), [id](Transfer* p) { return p->id == id; });
	if (it == transfers.end())
	{
		return;
	}
	Transfer* pTransfer = *it;
	// Out of the list first, so Find cannot return a transfer that is being torn down.
	transfers.erase(it);
	if (pTransfer->pEasy != nullptr)
	{
		// The handle leaves the multi before it is destroyed, and the header list is freed last,
		// because curl uses that list without copying it.
		curl_multi_remove_handle(static_cast<CURLM*>(pMulti), pTransfer->pEasy);
		curl_easy_cleanup(pTransfer->pEasy);
	}
	curl_slist_free_all(pTransfer->pHeaders);
	delete pTransfer;
}

// Returns a new id in each case and does not call the sink. Failure to launch shows only as
// HttpFailure::Unstartable from a later Poll, so callers need one error path.
HttpRequestId CurlTransport::Start(HttpRequest request)
{
	const HttpRequestId id = NextId();
	if (pMulti == nullptr || !IsHttps(request.sUrl))
	{
		unstartable.push_back(id);
		return id;
	}
	const Limits& limits = aLimits[KindIndex(request.eKind)];
	Transfer* pTransfer = new Transfer;
	pTransfer->id = id;
	pTransfer->body = std::move(request.body);
	pTransfer->nReplyCap = limits.nReplyCap;
	CURL* pEasy = curl_easy_init();
	bool bOk = pEasy != nullptr;
	if (bOk)
	{
		pTransfer->pEasy = pEasy;
		for (const HttpHeader& header : request.headers)
		{
			// On failure curl_slist_append returns null and leaves the old list intact, so
			// pHeaders is replaced only by a valid result and can still be freed.
			curl_slist* pList = curl_slist_append(pTransfer->pHeaders, (header.sName + ": " + header.sValue).c_str());
			bOk = bOk && pList != nullptr;
			if (pList != nullptr)
			{
				pTransfer->pHeaders = pList;
			}
		}
		// Bodies go at once: no "Expect: 100-continue" round trip.
		curl_slist* pList = curl_slist_append(pTransfer->pHeaders, "Expect:");
		bOk = bOk && pList != nullptr;
		if (pList != nullptr)
		{
			pTransfer->pHeaders = pList;
		}
	}
	if (bOk)
	{
		curl_easy_setopt(pEasy, CURLOPT_URL, request.sUrl.c_str());
		// Lets Poll get from curl's finished handle back to this Transfer.
		curl_easy_setopt(pEasy, CURLOPT_PRIVATE, pTransfer);
		// Keeps curl from using signals for its timeouts, which would disturb a process with
		// several threads.
		curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "https");
		// IsHttps looks only at the first address; this holds redirects to the same scheme.
		curl_easy_setopt(pEasy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
		curl_easy_setopt(pEasy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
		curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYPEER, 1L);
		// 2 makes curl compare the certificate's name with the host.
		curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYHOST, 2L);
		const std::string& sCaFile = asCaFile[KindIndex(request.eKind)];
		if (!sCaFile.empty())
		{
			curl_easy_setopt(pEasy, CURLOPT_CAINFO, sCaFile.c_str());
			// Clears the default directory, so that the given file is the source of certificates.
			curl_easy_setopt(pEasy, CURLOPT_CAPATH, nullptr);
		}
		curl_easy_setopt(pEasy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
		curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
		curl_easy_setopt(pEasy, CURLOPT_TIMEOUT_MS, limits.nTotalTimeoutMs);
		curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_LIMIT, limits.nLowSpeedBytesPerSecond);
		curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_TIME, limits.nLowSpeedSeconds);
		// Stops a reply early when its announced length is over the cap; OnWrite catches those
		// that announce none.
		curl_easy_setopt(pEasy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.nReplyCap));
		if (limits.nMaxReceiveBytesPerSecond > 0)
		{
			curl_easy_setopt(pEasy, CURLOPT_MAX_RECV_SPEED_LARGE,
				static_cast<curl_off_t>(limits.nMaxReceiveBytesPerSecond));
		}
		curl_easy_setopt(pEasy, CURLOPT_FOLLOWLOCATION, limits.nMaxRedirects > 0 ? 1L : 0L);
		curl_easy_setopt(pEasy, CURLOPT_MAXREDIRS, limits.nMaxRedirects);
		curl_easy_setopt(pEasy, CURLOPT_HTTPHEADER, pTransfer->pHeaders);
		curl_easy_setopt(pEasy, CURLOPT_HEADERFUNCTION, OnHeader);
		curl_easy_setopt(pEasy, CURLOPT_HEADERDATA, &pTransfer->sContentType);
		curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, OnWrite);
		curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, pTransfer);
		if (request.sMethod == "GET")
		{
			curl_easy_setopt(pEasy, CURLOPT_HTTPGET, 1L);
		}
		else
		{
			curl_easy_setopt(pEasy, CURLOPT_POST, 1L);
			// curl keeps this pointer and does not copy, so the body must stay unchanged until
			// Remove.
			curl_easy_setopt(pEasy, CURLOPT_POSTFIELDS, pTransfer->body.data());
			curl_easy_setopt(pEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pTransfer->body.size()));
			if (request.sMethod != "POST")
			{
				// Replaces only the method word: a "PUT" still sends its body the way a POST does.
				curl_easy_setopt(pEasy, CURLOPT_CUSTOMREQUEST, request.sMethod.c_str());
			}
		}
		bOk = curl_multi_add_handle(static_cast<CURLM*>(pMulti), pEasy) == CURLM_OK;
	}
	if (!bOk)
	{
		// The handle did not join the multi on this path, so it is cleaned up directly and not
		// through Remove, which looks only in transfers.
		if (pEasy != nullptr)
		{
			curl_easy_cleanup(pEasy);
		}
		curl_slist_free_all(pTransfer->pHeaders);
		delete pTransfer;
		unstartable.push_back(id);
		return id;
	}
	transfers.push_back(pTransfer);
	return id;
}

// Works for running and unstartable requests alike; an unknown id changes nothing.
void CurlTransport::Cancel(HttpRequestId id)
{
	Remove(id);
	unstartable.erase(std::remove(unstartable.begin(), unstartable.end(), id), unstartable.end());
}

void CurlTransport::Poll(HttpEventSink& sink)
{
	// A sink may start or cancel requests from inside its events: every step looks its request
	// up again by id, and requests started during this poll wait for the next one.
	pollIds.clear();
	// The swap empties unstartable, so a request that fails to launch from inside OnFailed goes
	// into the next poll's list.
	pollIds.swap(unstartable);
	for (HttpRequestId id : pollIds)
	{
		sink.OnFailed(id, HttpFailure::Unstartable);
	}
	if (transfers.empty())
	{
		return;
	}

	int nRunning = 0;
	// Does what it can without waiting. OnHeader and OnWrite run inside this call and only store,
	// so the sink is not entered while curl is working.
	curl_multi_perform(static_cast<CURLM*>(pMulti), &nRunning);
	int nMessages = 0;
	while (CURLMsg* pMessage = curl_multi_info_read(static_cast<CURLM*>(pMulti), &nMessages))
	{
		if (pMessage->msg != CURLMSG_DONE)
		{
			continue;
		}
		Transfer* pTransfer = nullptr;
		curl_easy_getinfo(pMessage->easy_handle, CURLINFO_PRIVATE, &pTransfer);
		if (pTransfer != nullptr)
		{
			// Only noted here: a message is valid only until its handle is removed, so removal
			// waits for the loop below.
			pTransfer->bDone = true;
			pTransfer->eResult = pMessage->data.result;
		}
	}

	// A copy of the ids, because the sink's Start and Cancel change transfers during the loop.
	pollIds.clear();
	for (Transfer* pTransfer : transfers)
	{
		pollIds.push_back(pTransfer->id);
	}
	for (HttpRequestId id : pollIds)
	{
		Transfer* pTransfer = Find(id);
		if (pTransfer == nullptr)
		{
			continue;
		}
		const bool bSucceeded = pTransfer->bDone && pTransfer->eResult == CURLE_OK;
		// The status is reported at the first body byte, or at success for a reply without a body
		// such as a 204. A transfer that fails before either goes straight to OnFailed.
		if (!pTransfer->bResponseDelivered && (pTransfer->bBodyStarted || bSucceeded) && !pTransfer->bTooLarge)
		{
			pTransfer->bResponseDelivered = true;
			HttpResponse response;
			long nStatus = 0;
			curl_easy_getinfo(pTransfer->pEasy, CURLINFO_RESPONSE_CODE, &nStatus);
			response.nStatus = static_cast<int>(nStatus);
			response.sContentType = pTransfer->sContentType;
			// Stays -1 when the server gave no length.
			curl_off_t nLength = -1;
			curl_easy_getinfo(pTransfer->pEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
			response.nExpectedLength = nLength;
			sink.OnResponse(id, response);
			pTransfer = Find(id);
			if (pTransfer == nullptr)
			{
				continue;
			}
		}
		if (!pTransfer->data.empty() && pTransfer->bResponseDelivered)
		{
			pollData.clear();
			// The bytes move to pollData, so they outlive a Cancel made inside OnData; the swap
			// also hands the old buffer back for reuse.
			pollData.swap(pTransfer->data);
			sink.OnData(id, pollData.data(), pollData.size());
			pTransfer = Find(id);
			if (pTransfer == nullptr)
			{
				continue;
			}
		}
		if (pTransfer->bDone)
		{
			// Copied out because Remove deletes the transfer. It goes before the last event, so
			// the id is already free when the sink hears of the end.
			const CURLcode eResult = pTransfer->eResult;
			const bool bTooLarge = pTransfer->bTooLarge;
			Remove(id);
			if (eResult == CURLE_OK && !bTooLarge)
			{
				sink.OnFinished(id);
			}
			else
			{
				sink.OnFailed(id, FailureOf(eResult, bTooLarge));
			}
		}
	}
}
