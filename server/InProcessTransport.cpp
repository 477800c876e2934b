/*
 * Carries requests to a server core in this process and replays its answers as transport events.
 * Start files an entry in inFlight; the answer is made on the worker thread (threaded) or inside
 * Poll (stepped), and the sink hears of it only from Poll. Between threads, a request goes through
 * the locked inbox, its answer comes back in a posted completion, and Deliver puts that in the
 * inbox for Poll to match by id. One of the Initialise calls has to succeed before requests can
 * start, and Finalise returns the object to its unstarted state.
 */
#include "server/InProcessTransport.h"

#include <algorithm>
#include <cstdio>

// What the worker and the main thread share. Posted completions hold it too, so one that reaches
// the main thread after Finalise finds it closed and is dropped.
struct InProcessTransport::Inbox
{
	std::mutex mutex;
	std::condition_variable wake;
	std::deque<Pending> requests;   // to the worker
	std::deque<Pending> answers;    // back on the main thread, not yet polled
	// bStop tells the worker to leave its loop; bClosed tells Deliver to drop what arrives late.
	// Both are guarded by the mutex.
	bool bStop = false;
	bool bClosed = false;
	InProcessPostFn pfnPost = nullptr;
};

namespace
{
const char k_szGamePrefix[] = "local://game";
const char k_szStoragePrefix[] = "local://storage/";

struct Completion
{
	// Untyped because Inbox and Pending are private to the class and cannot be named here; Deliver
	// casts them back. Holding the inbox by shared_ptr keeps its mutex alive for a completion that
	// outlives the transport.
	std::shared_ptr<void> inbox;
	void* pPending;
};
}

InProcessTransport::InProcessTransport() = default;

InProcessTransport::~InProcessTransport()
{
	Finalise();
}

bool InProcessTransport::ToServerRequest(const HttpRequest& request, ServerRequest* pOut, std::string* pScript)
{
	std::string sRest;
	std::string sPath;
	if (request.sUrl.rfind(k_szStoragePrefix, 0) == 0)
		sPath = "/storage/" + request.sUrl.substr(sizeof k_szStoragePrefix - 1);
	else if (request.sUrl.rfind(k_szGamePrefix, 0) == 0 && request.sUrl.size() > sizeof k_szGamePrefix - 1 &&
		request.sUrl[sizeof k_szGamePrefix - 1] == '/')
		sPath = request.sUrl.substr(sizeof k_szGamePrefix - 1);
	else
		return false;
	*pOut = ServerRequest();
	const size_t nQuery = sPath.find('?');
	// Without a '?', nQuery is npos and substr takes the whole path.
	pOut->sPath = sPath.substr(0, nQuery);
	if (nQuery != std::string::npos)
		pOut->sQuery = sPath.substr(nQuery + 1);
	pOut->sMethod = request.sMethod;
	for (const HttpHeader& header : request.headers)
		pOut->headers.emplace_back(header.sName, header.sValue);
	pOut->sBody.assign(request.body.begin(), request.body.end());
	pOut->sPeer = "local";
	// The script's name without the leading "/" and the ".php", for the fault table.
	const size_t nDot = pOut->sPath.rfind(".php");
	*pScript = nDot != std::string::npos && nDot > 1 ? pOut->sPath.substr(1, nDot - 1) : pOut->sPath;
	return true;
}

// Returns without waiting for the store to open: if that fails, the worker lives on and each
// request ends in a Transfer failure.
bool InProcessTransport::InitialiseThreaded(const ServerCoreSetup& setup, InProcessPostFn pfnPost)
{
	Finalise();
	if (!pfnPost)
		return false;
	inbox = std::make_shared<Inbox>();
	inbox->pfnPost = pfnPost;
	worker = std::thread(WorkerLoop, inbox, setup);
	return true;
}

bool InProcessTransport::InitialiseStepped(ServerCore* pCore, int nPolls)
{
	Finalise();
	pSteppedCore = pCore;
	nPollsBeforeEvents = std::max(nPolls, 0);
	return pCore != nullptr;
}

// Can be called repeatedly, and both Initialise calls begin with it. nNextId is left running, so a
// restart does not hand out recent ids again.
void InProcessTransport::Finalise()
{
	if (inbox)
	{
		{
			// The flags are set under the lock so that the worker cannot miss them between testing
			// its condition and going to sleep.
			std::lock_guard<std::mutex> lock(inbox->mutex);
			inbox->bStop = true;
			inbox->bClosed = true;
			inbox->requests.clear();
			inbox->answers.clear();
		}
		inbox->wake.notify_all();
	}
	// Waits for the request being handled, if there is one; its completion is still posted, and
	// Deliver then finds the inbox closed.
	if (worker.joinable())
		worker.join();
	inbox.reset();
	pSteppedCore = nullptr;
	inFlight.clear();
	faults.clear();
	bReleased = false;
}

void InProcessTransport::WorkerLoop(std::shared_ptr<Inbox> inbox, ServerCoreSetup setup)
{
	ServerCore core;
	const bool bReady = core.Initialise(setup);
	if (!bReady)
		std::fprintf(stderr, "zembra: the embedded server cannot open its store\n");
	while (true)
	{
		Pending pending;
		{
			std::unique_lock<std::mutex> lock(inbox->mutex);
			inbox->wake.wait(lock, [&] { return inbox->bStop || !inbox->requests.empty(); });
			// Tested before the queue, so stopping abandons requests not yet taken.
			if (inbox->bStop)
				break;
			pending = std::move(inbox->requests.front());
			inbox->requests.pop_front();
		}
		if (bReady)
			core.Handle(pending.request, &pending.response);
		else
			pending.bFailed = true;
		pending.bHandled = true;
		// The request is no longer needed, so its body is released before the answer waits for the
		// main thread.
		pending.request = ServerRequest();
		// The answer travels to the main thread inside the posted completion.
		Completion* pCompletion = new Completion{inbox, new Pending(std::move(pending))};
		inbox->pfnPost(Deliver, pCompletion);
	}
	core.Finalise();
}

void InProcessTransport::Deliver(void* pData)
{
	Completion* pCompletion = static_cast<Completion*>(pData);
	Inbox* pInbox = static_cast<Inbox*>(pCompletion->inbox.get());
	Pending* pPending = static_cast<Pending*>(pCompletion->pPending);
	{
		std::lock_guard<std::mutex> lock(pInbox->mutex);
		if (!pInbox->bClosed)
			pInbox->answers.push_back(std::move(*pPending));
	}
	// The lock's scope has ended by now: deleting the completion may drop the last reference to
	// the inbox, and its mutex with it.
	delete pPending;
	delete pCompletion;
}

HttpRequestId InProcessTransport::Start(HttpRequest request)
{
	Pending pending;
	pending.id = nNextId++;
	// Keeps 0 from being handed out when the counter wraps.
	if (nNextId == 0)
		nNextId = 1;
	pending.bStartable = (inbox || pSteppedCore) && ToServerRequest(request, &pending.request, &pending.sScript);
	pending.nPollsLeft = nPollsBeforeEvents;
	// A request that cannot start still gets an id, and its failure is reported by the next Poll,
	// not from here. Stepped requests also stay whole in inFlight, where Poll handles them.
	if (!pending.bStartable || pSteppedCore)
	{
		inFlight.push_back(std::move(pending));
		return inFlight.back().id;
	}
	const HttpRequestId id = pending.id;
	// The real request goes to the worker; this unhandled marker keeps its place in the starting
	// order until Poll overwrites it with the answer.
	Pending marker;
	marker.id = id;
	inFlight.push_back(std::move(marker));
	{
		std::lock_guard<std::mutex> lock(inbox->mutex);
		inbox->requests.push_back(std::move(pending));
	}
	inbox->wake.notify_one();
	return id;
}

// Only the entry is forgotten: a worker already given the request still handles it, and Poll drops
// the answer because no id matches.
void InProcessTransport::Cancel(HttpRequestId id)
{
	inFlight.erase(std::remove_if(inFlight.begin(), inFlight.end(), [id](const Pending& p) { return p.id == id; }),
		inFlight.end());
}

void InProcessTransport::SetFault(const std::string& sScript, InProcessFault eFault)
{
	for (auto& fault : faults)
	{
		if (fault.first == sScript)
		{
			fault.second = eFault;
			return;
		}
	}
	faults.emplace_back(sScript, eFault);
}

void InProcessTransport::ReleaseDelayed()
{
	// Holds until Finalise, so a Delay fault set after this call delays nothing.
	bReleased = true;
}

size_t InProcessTransport::CountInFlight() const
{
	return inFlight.size();
}

// Runs after the core has handled the request, so whatever the core did stands even when the
// client is shown a failure. Delay changes nothing here; Poll holds the events back.
void InProcessTransport::ApplyFault(Pending& pending)
{
	InProcessFault eFault = InProcessFault::None;
	for (const auto& fault : faults)
	{
		if (fault.first == pending.sScript)
			eFault = fault.second;
	}
	ServerResponse& response = pending.response;
	switch (eFault)
	{
	case InProcessFault::None:
	case InProcessFault::Delay:
		break;
	case InProcessFault::DroppedConnection:
		pending.bFailed = true;
		break;
	case InProcessFault::Http500:
		response.nStatus = 500;
		break;
	case InProcessFault::WrongContentType:
		response.sContentType = "text/plain";
		break;
	case InProcessFault::HtmlPage:
		response.nStatus = 200;
		response.sContentType = "text/html";
		response.sBody = "<!DOCTYPE html><html><body><h1>400 Bad Request</h1></body></html>";
		break;
	case InProcessFault::TruncatedBody:
		// A 100-byte body is cut to 50 while 100 is still announced, so that the client can notice
		// the shortfall.
		pending.nAnnouncedLength = static_cast<int64_t>(response.sBody.size());
		response.sBody.resize(response.sBody.size() / 2);
		break;
	case InProcessFault::MalformedBody:
		response.sBody = std::string("\xFF\xFE{\"rank\" :", 10) + std::string(7, '\x7F');
		break;
	}
}

void InProcessTransport::Emit(HttpEventSink& sink, Pending& pending, HttpRequestId id)
{
	if (!pending.bStartable)
	{
		sink.OnFailed(id, HttpFailure::Unstartable);
		return;
	}
	if (pending.bFailed)
	{
		sink.OnFailed(id, HttpFailure::Transfer);
		return;
	}
	HttpResponse response;
	response.nStatus = pending.response.nStatus;
	response.sContentType = pending.response.sContentType;
	response.nExpectedLength = pending.response.bContentLength ? static_cast<int64_t>(pending.response.sBody.size()) : -1;
	if (pending.nAnnouncedLength >= 0)
		response.nExpectedLength = pending.nAnnouncedLength;
	const std::string& sBody = pending.response.sBody;
	sink.OnResponse(id, response);
	// A sink may cancel the request from inside its events.
	auto stillThere = [&] { return std::any_of(inFlight.begin(), inFlight.end(), [id](const Pending& p) { return p.id == id; }); };
	// A body of 600000 bytes goes out as 262144, 262144 and 75712; an empty one goes straight to
	// OnFinished.
	for (size_t nAt = 0; nAt < sBody.size() && stillThere(); nAt += k_nChunkBytes)
		sink.OnData(id, reinterpret_cast<const uint8_t*>(sBody.data()) + nAt, std::min(k_nChunkBytes, sBody.size() - nAt));
	if (stillThere())
		sink.OnFinished(id);
}

void InProcessTransport::Poll(HttpEventSink& sink)
{
	if (inbox)
	{
		std::deque<Pending> answers;
		{
			std::lock_guard<std::mutex> lock(inbox->mutex);
			// Swapping the queue out keeps the lock short.
			answers.swap(inbox->answers);
		}
		for (Pending& answer : answers)
		{
			auto it = std::find_if(inFlight.begin(), inFlight.end(), [&](const Pending& p) { return p.id == answer.id; });
			if (it != inFlight.end())
				*it = std::move(answer);
		}
	}
	else if (pSteppedCore)
	{
		for (Pending& pending : inFlight)
		{
			if (pending.bStartable && !pending.bHandled)
			{
				pSteppedCore->Handle(pending.request, &pending.response);
				pending.bHandled = true;
				ApplyFault(pending);
			}
		}
	}
	// Events go out in the order the requests were started; a request whose events are not due
	// yet holds back none of the others.
	std::vector<HttpRequestId> due;
	for (Pending& pending : inFlight)
	{
		const bool bDelayed = !bReleased && [&] {
			for (const auto& fault : faults)
			{
				if (fault.first == pending.sScript && fault.second == InProcessFault::Delay)
					return true;
			}
			return false;
		}();
		// The countdown runs only once the request is handled and not delayed. With nPollsLeft at
		// 2, two polls lower it to 0 and the third delivers; with 0, events come in the same poll
		// that handled it.
		if (!pending.bStartable || (pending.bHandled && !bDelayed && pending.nPollsLeft-- <= 0))
			due.push_back(pending.id);
	}
	// Ids are kept instead of pointers because the sink may start or cancel requests during its
	// events, which changes inFlight. One cancelled by an earlier event is skipped.
	for (HttpRequestId id : due)
	{
		auto it = std::find_if(inFlight.begin(), inFlight.end(), [id](const Pending& p) { return p.id == id; });
		if (it == inFlight.end())
			continue;
		// Emit works on a local copy, while an empty entry with the same id stays in inFlight: its
		// disappearance is how Emit learns of a Cancel.
		Pending pending = std::move(*it);
		*it = Pending();
		it->id = id;
		Emit(sink, pending, id);
		inFlight.erase(std::remove_if(inFlight.begin(), inFlight.end(), [id](const Pending& p) { return p.id == id; }),
			inFlight.end());
	}
}
