#pragma once

#include "protocol/HttpTransport.h"

#include <string>
#include <string_view>
#include <vector>

// A transport with scripted replies: it records every request started and cancelled, and the
// next poll delivers the events the test has scripted, in the order scripted. A cancelled
// request loses the events scripted before its cancel; events scripted after it are delivered
// (a transport whose events were already on their way), so a test can show they are ignored.
class FakeTransport : public HttpTransport
{
public:
	struct Started
	{
		HttpRequestId id;
		HttpRequest request;
	};

	HttpRequestId Start(HttpRequest request) override;
	void Cancel(HttpRequestId id) override;
	void Poll(HttpEventSink& sink) override;

	void Respond(HttpRequestId id, int nStatus, const std::string& sContentType, int64_t nExpectedLength = -1);
	void Data(HttpRequestId id, std::string_view sBytes);
	void Data(HttpRequestId id, const std::vector<uint8_t>& bytes);
	void Finish(HttpRequestId id);
	void Fail(HttpRequestId id, HttpFailure eFailure);
	// Response, data and finish at once.
	void Reply(HttpRequestId id, int nStatus, const std::string& sContentType, std::string_view sBytes);
	void Reply(HttpRequestId id, int nStatus, const std::string& sContentType, const std::vector<uint8_t>& bytes);

	// The newest request started, null when none.
	const Started* Last() const { return started.empty() ? nullptr : &started.back(); }
	std::string BodyText(const Started& s) const { return std::string(s.request.body.begin(), s.request.body.end()); }
	bool WasCancelled(HttpRequestId id) const;

	std::vector<Started> started;
	std::vector<HttpRequestId> cancelled;

private:
	struct Event
	{
		char cKind;   // 'r', 'd', 'f', 'x'
		HttpRequestId id;
		HttpResponse response;
		std::vector<uint8_t> data;
		HttpFailure eFailure = HttpFailure::Transfer;
	};

	std::vector<Event> events;
	HttpRequestId nLastId = 0;
};
