#include "server/HttpsListener.h"

#include "server/HttpsConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

// The listener's watchdog: the time limits of every connection, and the places that silent clients
// make for waiting ones.

namespace
{
// How often the watchdog looks at the open connections: the finest grain of every time limit.
const auto k_watchInterval = std::chrono::milliseconds(100);
}

void HttpsListener::Watch(HttpsListener* pSelf)
{
	std::unique_lock<std::mutex> lock(pSelf->watchMutex);
	while (!pSelf->watchWake.wait_for(lock, k_watchInterval, [pSelf] { return pSelf->bWatchStop; }))
	{
		pSelf->CloseOverdue(Clock::now());
		pSelf->CloseIdleForWaiting();
	}
}

// Shutting a socket down wakes its event loop, which sees the end of the stream and closes the
// connection as it would any other: the watchdog never frees anything itself.
void HttpsListener::CloseOverdue(Clock::time_point now)
{
	std::lock_guard<std::mutex> lock(connectionsMutex);
	for (Connection* pConnection : connections)
	{
		int nSeconds = options.nTimeoutSeconds;
		Clock::time_point since = pConnection->phaseStart;
		if (pConnection->ePhase == ePhaseReceiving)
			nSeconds = options.nRequestSeconds;
		else if (pConnection->ePhase == ePhaseAnswering)
			nSeconds = options.nAnswerSeconds;
		else if (pConnection->nRequests == 0 && pConnection->bHandshaken &&
			pConnection->handshaken + std::chrono::seconds(options.nFirstRequestSeconds) < since + std::chrono::seconds(nSeconds))
		{
			// A client that has its connection owes its first request at once: one that says nothing,
			// or nothing that makes a request line (bytes that are no HTTP, empty lines), only holds a
			// place that others wait for.
			nSeconds = options.nFirstRequestSeconds;
			since = pConnection->handshaken;
		}
		if (!pConnection->bClosing && pConnection->nFd >= 0 && now - since > std::chrono::seconds(nSeconds))
		{
			pConnection->bClosing = true;
			shutdown(pConnection->nFd, SHUT_RDWR);
		}
	}
}

namespace
{
// How long a client must have been silent before its connection makes way. After an answer, a
// keep-alive client owes nothing, and one coming back sends its next request when it likes. After
// its handshake, a client owes its request at once: one that has sent nothing since is holding a
// place, and the clients waiting behind a crowd of them each wait for that many to be closed.
// During its handshake, a client that has gone quiet may only be waiting for this busy machine
// (one of many was seen to take more than a second to start); it has three seconds, and the
// server must have nothing of it unread and be waiting for it.
const uint32_t k_nAnsweredSilenceMs = 1000;
const auto k_handshakenSilence = std::chrono::milliseconds(200);
const uint32_t k_nHandshakingSilenceMs = 3000;
// A handshake past its loop's bound: the server's part has gone out and been taken, and its client
// has said nothing since for four times as long as clients took lately to answer, within these bounds. A
// live client answers within a round trip, or as slowly as the others on a busy machine; the
// oldest such handshake goes first, and a player's, which is answered, is never the oldest.
const int64_t k_nAbandonedSilenceLeastMs = 100;
const int64_t k_nAbandonedSilenceMostMs = 3000;
const int k_nAbandonedTimesUsual = 4;

enum class Waiting { Answered, Handshaken, Handshaking, Abandoned };

// True when the connection on nFd may make way for a waiting client: nothing its client sent waits
// unread, and its client has been silent long enough for what it is waiting for, by the socket's
// own clock; nAbandonedMs is the silence that leaves a handshake abandoned.
bool MayMakeWay(int nFd, Waiting eWaiting, uint32_t nAbandonedMs = 0)
{
	tcp_info stats{};
	socklen_t nSize = sizeof stats;
	int nUnread = 0;
	if (getsockopt(nFd, IPPROTO_TCP, TCP_INFO, &stats, &nSize) != 0 || ioctl(nFd, FIONREAD, &nUnread) != 0 || nUnread != 0)
		return false;
	switch (eWaiting)
	{
	case Waiting::Answered:
		return stats.tcpi_last_data_recv >= k_nAnsweredSilenceMs;
	case Waiting::Handshaken:
		return stats.tcpi_last_data_recv >= static_cast<uint32_t>(k_handshakenSilence.count());
	case Waiting::Handshaking:
		return stats.tcpi_last_data_recv >= k_nHandshakingSilenceMs &&
			stats.tcpi_last_data_sent >= k_nHandshakingSilenceMs && stats.tcpi_unacked == 0;
	case Waiting::Abandoned:
		return stats.tcpi_last_data_recv >= nAbandonedMs && stats.tcpi_unacked == 0;
	}
	return false;
}
}

// New connections wait in the backlog only when every place is taken; then connections whose
// clients have gone silent make way, the longest waiting first, one for each waiting client: the
// answered ones, whose keep-alive clients see them closed before they send again and simply
// connect again, the ones whose clients finished their handshake and sent nothing after, and
// handshakes their clients left. A request on its way is never cut off.
void HttpsListener::CloseIdleForWaiting()
{
	tcp_info info{};
	socklen_t nSize = sizeof info;
	if (nListenFd < 0 || getsockopt(nListenFd, IPPROTO_TCP, TCP_INFO, &info, &nSize) != 0)
		return;
	// For a listening socket the kernel reports its accept queue's length here.
	const size_t nWaiting = info.tcpi_unacked;
	const Clock::time_point now = Clock::now();
	std::lock_guard<std::mutex> lock(connectionsMutex);
	if (nWaiting == 0 || connections.size() < NearlyFull())
		return;
	std::vector<Connection*> idle;
	for (Connection* pConnection : connections)
	{
		if (pConnection->ePhase != ePhaseIdle || pConnection->bClosing || pConnection->nFd < 0)
			continue;
		Waiting eWaiting = Waiting::Answered;
		if (pConnection->nRequests == 0)
			eWaiting = pConnection->bHandshaken ? Waiting::Handshaken : Waiting::Handshaking;
		// The socket's clock counts from its last word, which for a handshake just accepted from
		// the backlog may be long ago: the listener's own clock counts from the accept.
		const Clock::time_point since = eWaiting == Waiting::Handshaken ? pConnection->handshaken : pConnection->phaseStart;
		const auto least = eWaiting == Waiting::Handshaken ? std::chrono::duration_cast<Clock::duration>(k_handshakenSilence)
			: std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(
				eWaiting == Waiting::Answered ? k_nAnsweredSilenceMs : k_nHandshakingSilenceMs));
		if (now - since >= least && MayMakeWay(pConnection->nFd, eWaiting))
			idle.push_back(pConnection);
	}
	const size_t nClose = std::min(nWaiting, idle.size());
	std::partial_sort(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(nClose), idle.end(),
		[](const Connection* a, const Connection* b) { return a->phaseStart < b->phaseStart; });
	for (size_t i = 0; i < nClose; ++i)
	{
		idle[i]->bClosing = true;
		shutdown(idle[i]->nFd, SHUT_RDWR);
	}
}

// A connection just accepted on a loop that has its bound of handshakes in progress closes the
// loop's oldest one whose client left it unanswered. When none has (every one is still being
// answered, or its client is answering), the loop goes over its bound for the moment: its clients
// are live.
void HttpsListener::BoundHandshakes(const Connection* pNew)
{
	std::vector<Connection*> handshaking;
	for (Connection* pConnection : connections)
	{
		if (pConnection->eventLoop == pNew->eventLoop && pConnection->nRequests == 0 && !pConnection->bHandshaken &&
			!pConnection->bClosing && pConnection->nFd >= 0)
			handshaking.push_back(pConnection);
	}
	if (static_cast<int>(handshaking.size()) <= HandshakeBound())
		return;
	std::sort(handshaking.begin(), handshaking.end(),
		[](const Connection* a, const Connection* b) { return a->phaseStart < b->phaseStart; });
	const uint32_t nAbandonedMs = static_cast<uint32_t>(std::clamp(k_nAbandonedTimesUsual * nHandshakeMicros / 1000,
		k_nAbandonedSilenceLeastMs, k_nAbandonedSilenceMostMs));
	for (Connection* pConnection : handshaking)
	{
		if (pConnection != pNew && MayMakeWay(pConnection->nFd, Waiting::Abandoned, nAbandonedMs))
		{
			pConnection->bClosing = true;
			shutdown(pConnection->nFd, SHUT_RDWR);
			return;
		}
	}
}

int HttpsListener::HandshakeBound() const
{
	if (options.nMaxHandshakes > 0)
		return options.nMaxHandshakes;
	// Never fewer than a loop handles at once on a busy machine: a few places must not leave a slow
	// but live handshake (one whose first record trickles in) looking like one its client left.
	const int k_nLeastHandshakes = 16;
	return std::max(k_nLeastHandshakes, options.nMaxConnections * 3 / 4 / std::max(1, options.nWorkerThreads));
}

int HttpsListener::ConnectionsForTests()
{
	std::lock_guard<std::mutex> lock(connectionsMutex);
	return static_cast<int>(connections.size());
}

int HttpsListener::ReceivingForTests()
{
	std::lock_guard<std::mutex> lock(connectionsMutex);
	return static_cast<int>(std::count_if(connections.begin(), connections.end(),
		[](const Connection* pConnection) { return pConnection->ePhase == ePhaseReceiving; }));
}

void HttpsListener::NoteHandshake(uint32_t nAnswerMs)
{
	nHandshakeMicros += (static_cast<int64_t>(nAnswerMs) * 1000 - nHandshakeMicros) / 8;
}
