#pragma once

#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"
#include "support/FakeTransport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The server client on a scripted transport: state as start-up leaves it, a base address that
// goes nowhere, and frames that poll the transport through the main queue.
class VlServerFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VlServer_ResetState();
		VlServer_ResetDailyPing();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_pfnServerAccountChangeCallback = CountAccountChange;
		g_pfnServerLoginFailCallback = CountLoginFail;
		g_pfnVlServerAssetInfoCallback = nullptr;
		s_nAccountChanges = 0;
		s_nLoginFails = 0;
	}

	void TearDown() override
	{
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		g_pfnServerAccountChangeCallback = nullptr;
		g_pfnServerLoginFailCallback = nullptr;
		g_pfnVlServerAssetInfoCallback = nullptr;
	}

	// One frame of the shell: the transport's poll runs as a main-queue pump.
	static void Frame() { MainQueue_RunTick(); }

	// Logged in as user 5 with the tests' credential.
	static void LogIn(int32_t eType = eVlServerLoginType_ServerAccount)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eType;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, k_szCredential);
	}

	static VlServerPost& Slot(VlServerPostType eType) { return g_postStateDataArray[eType]; }

	// The request the client started last, and its body.
	HttpRequestId LastId() const { return transport.Last() != nullptr ? transport.Last()->id : 0; }
	std::string LastBody() const { return transport.Last() != nullptr ? transport.BodyText(*transport.Last()) : ""; }

	// Answers the newest request with a whole reply and lets a frame deliver it.
	void Answer(std::string_view sReply, const char* szType = "application/json", int nStatus = 200)
	{
		transport.Reply(LastId(), nStatus, szType, sReply);
		Frame();
	}
	void Answer(const std::vector<uint8_t>& reply, const char* szType = "application/octet-stream")
	{
		transport.Reply(LastId(), 200, szType, reply);
		Frame();
	}

	static constexpr const char* k_szCredential = "0123456789abcdef0123456789abcdef";

	static void CountAccountChange() { s_nAccountChanges++; }
	static void CountLoginFail() { s_nLoginFails++; }
	static inline int s_nAccountChanges = 0;
	static inline int s_nLoginFails = 0;

	FakeTransport transport;
};
