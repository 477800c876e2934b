/*
 * Stands in for the network in tests: it records the requests started and cancelled, and plays
 * back answers the test scripts. Respond, Data, Finish, Fail and Reply only queue events; the sink
 * hears them, in queue order, when Poll runs.
 */
#include "support/FakeTransport.h"

#include <algorithm>

HttpRequestId FakeTransport::Start(HttpRequest request)
{
	const HttpRequestId id = ++nLastId;
	started.push_back({id, std::move(request)});
	return id;
}

void FakeTransport::Cancel(HttpRequestId id)
{
	cancelled.push_back(id);
	// Drops only what is queued now; an event scripted for this id later is still delivered.
	events.erase(std::remove_if(events.begin(), events.end(), [id](const Event& e) { return e.id == id; }),
		events.end());
}

bool FakeTransport::WasCancelled(HttpRequestId id) const
{
	return std::find(cancelled.begin(), cancelled.end(), id) != cancelled.end();
}

void FakeTransport::Poll(HttpEventSink& sink)
{
	std::vector<Event> batch;
	// Emptying the queue first lets the sink's calls start, cancel or script requests without
	// disturbing this loop; events they add wait for the next Poll.
	batch.swap(events);
	// Cancel can't reach into batch, so ids added from this index on are skipped below: with 2
	// cancels before, the search starts at index 2.
	const size_t nCancelsBefore = cancelled.size();
	for (const Event& e : batch)
	{
		// Requests the sink cancels during this poll hear nothing more.
		if (std::find(cancelled.begin() + static_cast<std::ptrdiff_t>(nCancelsBefore), cancelled.end(), e.id) !=
			cancelled.end())
		{
			continue;
		}
		switch (e.cKind)
		{
		case 'r':
			sink.OnResponse(e.id, e.response);
			break;
		case 'd':
			sink.OnData(e.id, e.data.data(), e.data.size());
			break;
		case 'f':
			sink.OnFinished(e.id);
			break;
		default:
			sink.OnFailed(e.id, e.eFailure);
			break;
		}
	}
}

void FakeTransport::Respond(HttpRequestId id, int nStatus, const std::string& sContentType, int64_t nExpectedLength)
{
	Event e{'r', id, {}, {}};
	e.response.nStatus = nStatus;
	e.response.sContentType = sContentType;
	e.response.nExpectedLength = nExpectedLength;
	events.push_back(std::move(e));
}

void FakeTransport::Data(HttpRequestId id, std::string_view sBytes)
{
	events.push_back({'d', id, {}, std::vector<uint8_t>(sBytes.begin(), sBytes.end())});
}

void FakeTransport::Data(HttpRequestId id, const std::vector<uint8_t>& bytes)
{
	events.push_back({'d', id, {}, bytes});
}

void FakeTransport::Finish(HttpRequestId id)
{
	events.push_back({'f', id, {}, {}});
}

void FakeTransport::Fail(HttpRequestId id, HttpFailure eFailure)
{
	// Poll has no case for 'x', so it reaches the default, OnFailed.
	Event e{'x', id, {}, {}};
	e.eFailure = eFailure;
	events.push_back(std::move(e));
}

void FakeTransport::Reply(HttpRequestId id, int nStatus, const std::string& sContentType, std::string_view sBytes)
{
	// An empty body announces length 0 and still queues a data event of no bytes.
	Respond(id, nStatus, sContentType, static_cast<int64_t>(sBytes.size()));
	Data(id, sBytes);
	Finish(id);
}

void FakeTransport::Reply(HttpRequestId id, int nStatus, const std::string& sContentType,
	const std::vector<uint8_t>& bytes)
{
	Respond(id, nStatus, sContentType, static_cast<int64_t>(bytes.size()));
	Data(id, bytes);
	Finish(id);
}
