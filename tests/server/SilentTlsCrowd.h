#pragma once
// A crowd of TLS clients of the daemon's listener on 127.0.0.1, as one hostile process would hold
// them: all its connections opened at once, each handshake finished and then not a byte more. A
// thread of its own drives every handshake at once without blocking, so connections waiting in the
// listen backlog wait there side by side; a connection the server closes is opened again, so the
// crowd keeps pressing for as long as it runs. As a hello crowd, each connection sends its
// ClientHello and never continues: the server does its part of the handshake and waits for an
// answer that never comes. It checks nothing of the server's certificate: it
// only ever speaks to the listener the test itself started.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class SilentTlsCrowd
{
public:
	SilentTlsCrowd() = default;
	~SilentTlsCrowd() { Stop(); }
	SilentTlsCrowd(const SilentTlsCrowd&) = delete;
	SilentTlsCrowd& operator=(const SilentTlsCrowd&) = delete;

	// Raises this process's limit of open files, within its hard limit, to hold nFiles; false (with
	// the reason in *pWhy) when the hard limit is lower.
	static bool AllowOpenFiles(rlim_t nFiles, std::string* pWhy)
	{
		rlimit limit{};
		if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		{
			*pWhy = "the limit of open files cannot be read";
			return false;
		}
		if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= nFiles)
			return true;
		if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < nFiles)
		{
			*pWhy = "this process may open " + std::to_string(limit.rlim_max) + " files at most, and " +
				std::to_string(nFiles) + " are needed";
			return false;
		}
		limit.rlim_cur = nFiles;
		if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
		{
			*pWhy = "the limit of open files cannot be raised";
			return false;
		}
		return true;
	}

	bool Start(int nPort, int nConnections, bool bHelloOnly = false)
	{
		bHello = bHelloOnly;
		Stop();
		pContext = SSL_CTX_new(TLS_client_method());
		if (!pContext)
			return false;
		address.sin_family = AF_INET;
		address.sin_port = htons(static_cast<uint16_t>(nPort));
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		members.assign(static_cast<size_t>(nConnections), Member());
		bStop = false;
		thread = std::thread([this] { Run(); });
		return true;
	}

	void Stop()
	{
		bStop = true;
		if (thread.joinable())
			thread.join();
		for (Member& member : members)
			Drop(member);
		members.clear();
		if (pContext)
			SSL_CTX_free(pContext);
		pContext = nullptr;
		ERR_clear_error();
	}

	// Its connections that have finished their handshakes (as a hello crowd, sent their hellos) and
	// are still open.
	int Silent() const { return nSilent; }
	// How many of its connections the server has closed so far.
	int Closed() const { return nClosed; }

	// Waits for at least nAtLeast silent connections while the crowd still grows; true when they are
	// there. A loaded or sanitized run finishes the crowd's handshakes slowly but steadily, so only a
	// crowd that has gained no connection for nStallMilliseconds (a listener that stopped taking
	// them) ends the wait.
	bool WaitForSilent(int nAtLeast, int nStallMilliseconds) const
	{
		const auto stall = std::chrono::milliseconds(nStallMilliseconds);
		int nMost = nSilent;
		auto lastGrowth = std::chrono::steady_clock::now();
		while (nSilent < nAtLeast && std::chrono::steady_clock::now() - lastGrowth < stall)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
			if (const int n = nSilent; n > nMost)
			{
				nMost = n;
				lastGrowth = std::chrono::steady_clock::now();
			}
		}
		return nSilent >= nAtLeast;
	}

private:
	enum class State { Closed, Connecting, Handshaking, Silent, Abandoned };

	struct Member
	{
		int nFd = -1;
		SSL* pSsl = nullptr;
		State eState = State::Closed;
		short nEvents = 0;
	};

	void Drop(Member& member)
	{
		if (member.eState == State::Silent || member.eState == State::Abandoned)
			--nSilent;
		if (member.pSsl)
			SSL_free(member.pSsl);
		if (member.nFd >= 0)
			close(member.nFd);
		member = Member();
	}

	void Open(Member& member)
	{
		member.nFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		if (member.nFd < 0)
			return;
		const int nResult = connect(member.nFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
		if (nResult != 0 && errno != EINPROGRESS)
		{
			Drop(member);
			return;
		}
		member.pSsl = SSL_new(pContext);
		if (!member.pSsl)
		{
			Drop(member);
			return;
		}
		SSL_set_fd(member.pSsl, member.nFd);
		member.eState = nResult == 0 ? State::Handshaking : State::Connecting;
		member.nEvents = POLLOUT;
	}

	// One step of the member's handshake, or a look at what the server did to its silent connection.
	void Step(Member& member, short nRevents)
	{
		if (member.eState == State::Connecting)
		{
			int nError = 0;
			socklen_t nSize = sizeof nError;
			if (getsockopt(member.nFd, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0 || nError != 0)
			{
				Drop(member);
				return;
			}
			member.eState = State::Handshaking;
		}
		if (member.eState == State::Handshaking)
		{
			const int nResult = SSL_connect(member.pSsl);
			if (nResult == 1)
			{
				member.eState = State::Silent;
				member.nEvents = POLLIN;
				++nSilent;
				return;
			}
			const int nError = SSL_get_error(member.pSsl, nResult);
			// The hello is out once the library waits for the server's answer.
			if (bHello && nError == SSL_ERROR_WANT_READ)
			{
				member.eState = State::Abandoned;
				member.nEvents = POLLIN;
				++nSilent;
				return;
			}
			if (nError == SSL_ERROR_WANT_READ || nError == SSL_ERROR_WANT_WRITE)
			{
				member.nEvents = nError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
				return;
			}
			++nClosed;
			Drop(member);
			ERR_clear_error();
			return;
		}
		// Abandoned: the server's part of the handshake is read and dropped, unanswered, until the
		// server ends the connection.
		if (member.eState == State::Abandoned)
		{
			if (nRevents & (POLLIN | POLLHUP | POLLERR))
			{
				char aBuffer[4096];
				const ssize_t nRead = recv(member.nFd, aBuffer, sizeof aBuffer, 0);
				if (nRead == 0 || (nRead < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
				{
					++nClosed;
					Drop(member);
				}
			}
			return;
		}
		// Silent: anything to read is the server's session tickets or the end of the connection.
		if (nRevents & (POLLIN | POLLHUP | POLLERR))
		{
			char aBuffer[256];
			const int nRead = SSL_read(member.pSsl, aBuffer, sizeof aBuffer);
			const int nError = nRead > 0 ? SSL_ERROR_NONE : SSL_get_error(member.pSsl, nRead);
			if (nError != SSL_ERROR_NONE && nError != SSL_ERROR_WANT_READ && nError != SSL_ERROR_WANT_WRITE)
			{
				++nClosed;
				Drop(member);
				ERR_clear_error();
			}
		}
	}

	void Run()
	{
		// A handshake step written to a connection the server has just closed must fail, not end
		// the test program.
		sigset_t pipeSignal;
		sigemptyset(&pipeSignal);
		sigaddset(&pipeSignal, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
		std::vector<pollfd> fds;
		std::vector<size_t> owners;
		while (!bStop)
		{
			fds.clear();
			owners.clear();
			for (size_t i = 0; i < members.size(); ++i)
			{
				if (members[i].eState == State::Closed)
					Open(members[i]);
				if (members[i].eState == State::Closed)
					continue;
				fds.push_back({members[i].nFd, members[i].nEvents, 0});
				owners.push_back(i);
			}
			if (poll(fds.data(), fds.size(), 20) <= 0)
				continue;
			for (size_t i = 0; i < fds.size(); ++i)
			{
				if (fds[i].revents != 0)
					Step(members[owners[i]], fds[i].revents);
			}
		}
	}

	SSL_CTX* pContext = nullptr;
	sockaddr_in address{};
	std::vector<Member> members;
	std::atomic<bool> bStop{false};
	bool bHello = false;
	std::atomic<int> nSilent{0};
	std::atomic<int> nClosed{0};
	std::thread thread;
};
