/*
 * Holds connections open in silence: one thread polls the listening socket and stores what it
 * accepts, while the owner starts and stops it. Both the listener and the unused-port query get
 * their port from the same loopback bind.
 */
#include "support/SilentTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
int BindLoopback(int* pPort)
{
	const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
	if (nSocket < 0)
	{
		return -1;
	}
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the system pick a free one; getsockname then writes the choice back into
	// address.
	address.sin_port = 0;
	socklen_t nLength = sizeof(address);
	if (bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
		getsockname(nSocket, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
	{
		close(nSocket);
		return -1;
	}
	*pPort = ntohs(address.sin_port);
	return nSocket;
}
}   // namespace

SilentTcpServer::~SilentTcpServer()
{
	Finalise();
}

bool SilentTcpServer::Initialise()
{
	nListen = BindLoopback(&nPort);
	if (nListen < 0 || listen(nListen, 8) != 0)
	{
		Finalise();
		return false;
	}
	bStop = false;
	acceptThread = std::thread([this] { AcceptLoop(); });
	return true;
}

void SilentTcpServer::Finalise()
{
	bStop = true;
	if (acceptThread.joinable())
	{
		acceptThread.join();
	}
	// The list has no lock, so it is touched here only after the join.
	for (int nSocket : accepted)
	{
		close(nSocket);
	}
	accepted.clear();
	if (nListen >= 0)
	{
		close(nListen);
		nListen = -1;
	}
}

void SilentTcpServer::AcceptLoop()
{
	while (!bStop)
	{
		pollfd entry = {nListen, POLLIN, 0};
		// The 20 ms time-out lets the loop see bStop soon, even when nobody connects.
		if (poll(&entry, 1, 20) > 0)
		{
			const int nSocket = accept(nListen, nullptr, nullptr);
			if (nSocket >= 0)
			{
				accepted.push_back(nSocket);
				nAccepted++;
			}
		}
	}
}

int SilentTcpServer::UnusedPort()
{
	int nPort = 0;
	const int nSocket = BindLoopback(&nPort);
	if (nSocket < 0)
	{
		return 0;
	}
	close(nSocket);
	return nPort;
}
