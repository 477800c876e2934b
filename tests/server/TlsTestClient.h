#pragma once
// A hand-driven TLS client of the daemon's listener on 127.0.0.1: it sends exactly the bytes a
// test gives it, as slowly as the test likes, which no HTTP library does. It checks nothing of the
// server's certificate: it only ever speaks to the listener the test itself started.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

class TlsTestClient
{
public:
	TlsTestClient() = default;
	~TlsTestClient() { Close(); }
	TlsTestClient(const TlsTestClient&) = delete;
	TlsTestClient& operator=(const TlsTestClient&) = delete;

	// A plain TCP connection only: the bytes of a TLS handshake never follow.
	bool ConnectSilently(int nPort)
	{
		nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_port = htons(static_cast<uint16_t>(nPort));
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		return nSocket >= 0 && connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
	}

	bool Connect(int nPort)
	{
		// A write to a socket the server has closed must fail, not end the test program.
		sigset_t pipeSignal;
		sigemptyset(&pipeSignal);
		sigaddset(&pipeSignal, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
		if (!ConnectSilently(nPort))
			return false;
		pContext = SSL_CTX_new(TLS_client_method());
		pSsl = pContext ? SSL_new(pContext) : nullptr;
		if (!pSsl)
			return false;
		SSL_set_fd(pSsl, nSocket);
		return SSL_connect(pSsl) == 1;
	}

	int Socket() const { return nSocket; }

	bool Send(const std::string& sBytes)
	{
		return pSsl && SSL_write(pSsl, sBytes.data(), static_cast<int>(sBytes.size())) == static_cast<int>(sBytes.size());
	}

	// True once the server has ended the connection (or sent anything) within nMilliseconds.
	bool WaitReadable(int nMilliseconds)
	{
		pollfd fd{nSocket, POLLIN, 0};
		return poll(&fd, 1, nMilliseconds) == 1;
	}

	// What the server has sent, or sends before the deadline, added to sInto; false when nothing
	// came or the connection ended.
	bool ReadSome(std::chrono::steady_clock::time_point deadline, std::string& sInto)
	{
		const int nLeft = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
			deadline - std::chrono::steady_clock::now()).count());
		if (SSL_pending(pSsl) == 0 && !WaitReadable(nLeft > 0 ? nLeft : 0))
			return false;
		char aBuffer[4096];
		const int nRead = SSL_read(pSsl, aBuffer, sizeof aBuffer);
		if (nRead <= 0)
			return false;
		sInto.append(aBuffer, static_cast<size_t>(nRead));
		return true;
	}

	// Everything the server sends until it closes the connection or nMilliseconds pass.
	std::string ReadUntilClosed(int nMilliseconds)
	{
		std::string sReceived;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
		while (std::chrono::steady_clock::now() < deadline)
		{
			if (!ReadSome(deadline, sReceived))
				break;
		}
		return sReceived;
	}

	// One whole answer (its head and the body its Content-Length gives) within nMilliseconds, or ""
	// when the connection ends or the time passes before it is whole.
	std::string ReadAnswer(int nMilliseconds)
	{
		if (!pSsl)
			return std::string();
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMilliseconds);
		while (std::chrono::steady_clock::now() < deadline)
		{
			const size_t nHeadEnd = sBuffered.find("\r\n\r\n");
			if (nHeadEnd != std::string::npos)
			{
				const size_t nLength = sBuffered.find("Content-Length: ");
				const size_t nBody = nLength != std::string::npos && nLength < nHeadEnd
					? std::strtoul(sBuffered.c_str() + nLength + 16, nullptr, 10) : 0;
				if (sBuffered.size() >= nHeadEnd + 4 + nBody)
				{
					const std::string sAnswer = sBuffered.substr(0, nHeadEnd + 4 + nBody);
					sBuffered.erase(0, sAnswer.size());
					return sAnswer;
				}
			}
			if (!ReadSome(deadline, sBuffered))
				break;
		}
		return std::string();
	}

	void Close()
	{
		if (pSsl)
			SSL_free(pSsl);
		if (pContext)
			SSL_CTX_free(pContext);
		if (nSocket >= 0)
			close(nSocket);
		pSsl = nullptr;
		pContext = nullptr;
		nSocket = -1;
		sBuffered.clear();
		ERR_clear_error();
	}

private:
	int nSocket = -1;
	SSL_CTX* pContext = nullptr;
	SSL* pSsl = nullptr;
	std::string sBuffered;   // read, and not yet part of an answer handed out
};
