#pragma once
// One open socket of the listener, from its accept to its close: its event loop and the callbacks
// write it, the watchdog reads it, both under the listener's connectionsMutex.
#include "server/HttpsListener.h"

#include <string>
#include <thread>

struct MHD_Connection;

enum EPhase
{
	ePhaseIdle,        // accepted or between requests: waiting for a request line
	ePhaseReceiving,   // the request line is in; its headers and body are arriving
	ePhaseAnswering,   // the handler has answered; the answer is going out
};

struct HttpsListener::Connection
{
	HttpsListener* pListener = nullptr;
	const void* pSession = nullptr;   // its TLS session, as the handshake's hook knows it
	int nFd = -1;
	MHD_Connection* pMhd = nullptr;
	std::thread::id eventLoop;   // the one thread that ever handles it
	EPhase ePhase = ePhaseIdle;
	Clock::time_point phaseStart;
	bool bHandshaken = false;    // its client's part of the TLS handshake has arrived, at handshaken
	Clock::time_point handshaken;
	int nRequests = 0;
	bool bClosing = false;
	bool bHeadHandled = false;   // the current request's head reached OnHead
	bool bSilenced = false;      // nothing more of its answers reaches its client
	std::string sTarget;   // the current request's target, as sent
};
