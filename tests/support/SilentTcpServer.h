#pragma once

#include <atomic>
#include <thread>
#include <vector>

// A loopback TCP listener that accepts every connection and never sends a byte: a peer that
// hangs after connecting, for time-out tests. Nothing leaves the machine.
class SilentTcpServer
{
public:
	SilentTcpServer() = default;
	~SilentTcpServer();
	SilentTcpServer(const SilentTcpServer&) = delete;
	SilentTcpServer& operator=(const SilentTcpServer&) = delete;

	// Listens on 127.0.0.1 at a free port; false when no socket could be made.
	bool Initialise();
	void Finalise();

	int Port() const { return nPort; }
	int AcceptedCount() const { return nAccepted.load(); }

	// A loopback port nobody listens on (bound once and closed again), for refused connections.
	static int UnusedPort();

private:
	void AcceptLoop();

	int nListen = -1;
	int nPort = 0;
	std::atomic<bool> bStop{false};
	std::atomic<int> nAccepted{0};
	std::vector<int> accepted;   // accept thread only until it is joined
	std::thread acceptThread;
};
