// The game's own HTTPS transport against the daemon's listener on 127.0.0.1 with a fresh local CA:
// verified round trips through the server client, and the refusals it must see.
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/CurlTransport.h"
#include "platform/MainQueue.h"
#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
using namespace ServerTest;

// Runs the client over real sockets: a listener on its own thread of work answers from the core,
// and curl verifies its certificate. A test calls Serve first, then posts and waits.
class LocalServerTls : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char szTemplate[] = "/tmp/zembra-tls-XXXXXX";
		// mkdtemp writes the final name into its argument, so the template must be a writable
		// array and not a literal.
		sFolder = mkdtemp(szTemplate);
		ASSERT_TRUE(InitialiseTestCore(core));
		ASSERT_TRUE(curl.Initialise());
		VlServer_ResetState();
		VlServer_SetTransport(&curl);
	}
	void TearDown() override
	{
		// Taken down from the client outwards: the client lets go of curl, curl ends before the
		// listener it talks to, and the folder with the CA file goes last.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		curl.Finalise();
		listener.Finalise();
		std::error_code error;
		// The error_code form does not throw, so a failed removal does not fail the test.
		std::filesystem::remove_all(sFolder, error);
	}

	// Serves with a leaf of the given CA and trusts sTrustedCa ("" for the system's store).
	void Serve(const LocalCaPems& pems, const std::string& sTrustedCa)
	{
		ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, HttpsListenerOptions(),
			ServerCore::HandleRequest, &core));
		// The port is known only once the listener is running, so the address is set after it.
		VlServer_SetBaseAddress("https://127.0.0.1:" + std::to_string(listener.GetPort()));
		if (!sTrustedCa.empty())
		{
			// The temporary stream closes at the end of this statement, so the file is complete
			// before curl is given its path.
			std::ofstream(sFolder + "/ca.pem") << sTrustedCa;
			curl.SetCaFile(HttpKind::GameServer, sFolder + "/ca.pem");
		}
	}

	static int32_t Await(VlServerPostType eType)
	{
		// Real connections take real time, so the limit is 20 seconds of steady clock instead of a
		// number of ticks, with a short sleep between ticks.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (g_postStateDataArray[eType].eState == eVlServerPostState_InProgress && std::chrono::steady_clock::now() < deadline)
		{
			MainQueue_RunTick();
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return g_postStateDataArray[eType].eState;
	}

	std::string sFolder;
	ServerCore core;
	HttpsListener listener;
	CurlTransport curl;
};

TEST_F(LocalServerTls, TheLocalCaGivesAVerifiedRoundTrip)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
	Serve(pems, pems.sCaCertificate);
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	EXPECT_EQ(Await(eVlServerPost_GetServerStatus), eVlServerPostState_Done);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 1);

	// A 2 MB body is refused before it is read, and the client fails the slot.
	const std::string sBig(2 * 1024 * 1024, 'x');
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	ASSERT_TRUE(VlServer_PostRaw(eVlServerPost_PostHighScore, VlServer_ScriptAddress("postHighScore.php"),
		reinterpret_cast<const uint8_t*>(sBig.data()), sBig.size(), 0));
	EXPECT_EQ(Await(eVlServerPost_PostHighScore), eVlServerPostState_Failed);
}

// With both flags false the right CA is trusted, so the refusal can come only from the leaf.
// Otherwise the leaf is good and the trust is wrong.
struct RefusedCase
{
	const char* szName;
	LocalCaLeafSpec leaf;
	bool bOtherCa;
	bool bSystemStore;
};

class LocalServerTlsRefusal : public LocalServerTls, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LocalServerTlsRefusal, FailsTheSlot)
{
	LocalCaPems pems, other;
	ASSERT_TRUE(LocalCa_Make(GetParam().leaf, &pems));
	// Made from the same default spec, but a separate CA that did not sign the served leaf.
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &other));
	Serve(pems, GetParam().bSystemStore ? std::string() : GetParam().bOtherCa ? other.sCaCertificate : pems.sCaCertificate);
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	EXPECT_EQ(Await(eVlServerPost_GetServerStatus), eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	// A refused connection must also clear the pending mark, or the client would look as if it
	// were still waiting.
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
}

LocalCaLeafSpec Leaf(long nOffset, const char* szDns)
{
	LocalCaLeafSpec spec;
	spec.nLeafStartOffsetSeconds = nOffset;
	spec.sDnsName = szDns;
	return spec;
}

// The expired leaf starts 40 days back, 3456000 seconds, which puts its end in the past too.
INSTANTIATE_TEST_SUITE_P(Leaves, LocalServerTlsRefusal, ::testing::Values(
	RefusedCase{"system_store", LocalCaLeafSpec(), false, true},
	RefusedCase{"second_ca", LocalCaLeafSpec(), true, false},
	RefusedCase{"expired", Leaf(-40L * 86400, "localhost"), false, false},
	RefusedCase{"outside_the_constraint", Leaf(0, "example.org"), false, false}),
	[](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.szName); });
}
