#pragma once

#include "protocol/HttpTransport.h"

#include <cstdint>
#include <string>
#include <vector>

// The network transport: HTTPS only, polled once per tick without ever waiting. Peers are
// verified (certificate and host name) against the system's store, or against a CA file named for
// a kind of request, which then replaces the system store for that kind only.
class CurlTransport : public HttpTransport
{
public:
	// The limits of one kind of request.
	struct Limits
	{
		long nConnectTimeoutMs = 15000;
		long nTotalTimeoutMs = 0;          // 0: none (the low-speed limit still ends a stall)
		long nLowSpeedBytesPerSecond = 1;  // slower than this ...
		long nLowSpeedSeconds = 30;        // ... for this long fails the request
		int64_t nReplyCap = 0;             // bytes
		int64_t nMaxReceiveBytesPerSecond = 0;   // 0: unlimited
		long nMaxRedirects = 0;            // followed only to https addresses
	};

	CurlTransport();
	~CurlTransport() override;

	bool Initialise();
	void Finalise();

	// Empty: the system's store.
	void SetCaFile(HttpKind eKind, const std::string& sPath);
	void SetLimits(HttpKind eKind, const Limits& limits);
	const Limits& GetLimits(HttpKind eKind) const;

	HttpRequestId Start(HttpRequest request) override;
	void Cancel(HttpRequestId id) override;
	void Poll(HttpEventSink& sink) override;

	// One request in flight (defined with the transport's code).
	struct Transfer;

private:

	Transfer* Find(HttpRequestId id);
	void Remove(HttpRequestId id);
	HttpRequestId NextId();

	void* pMulti = nullptr;   // CURLM*
	std::vector<Transfer*> transfers;           // in starting order
	std::vector<HttpRequestId> unstartable;     // fail on the next poll
	std::vector<HttpRequestId> pollIds;         // kept between polls so a poll allocates nothing
	std::vector<uint8_t> pollData;
	HttpRequestId nLastId = 0;
	Limits aLimits[3];
	std::string asCaFile[3];
};
