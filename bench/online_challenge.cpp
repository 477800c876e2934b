// Sending a friend challenge at the end of its ten-second run: the recording of 626 steps
// compressed, the challenge's values written into its header, the head built and the body handed
// to the transport. It runs on the main thread between two frames. Target: under 10 ms in Release.
#include "bench/support/BenchTarget.h"
#include "game/frame/Game.h"
#include "game/replay/Replay.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "support/GhostRecording.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace
{

// Takes every request and never answers: the post is measured up to the transport.
class SilentTransport : public HttpTransport
{
public:
	HttpRequestId Start(HttpRequest request) override
	{
		nBytes = request.body.size();
		return ++nLastId;
	}
	void Cancel(HttpRequestId) override {}
	void Poll(HttpEventSink&) override {}

	HttpRequestId nLastId = 0;
	size_t nBytes = 0;
};

void BM_SendChallenge(benchmark::State& state)
{
	if (!Replay_InitialiseBuffers())
	{
		state.SkipWithError("no replay buffers");
		return;
	}
	SilentTransport transport;
	VlServer_ResetState();
	VlServer_SetBaseAddress("https://game.invalid");
	VlServer_SetTransport(&transport);
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	VlServer_nUserId = 5;
	std::strcpy(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	g_eCurrentWorld = 3;
	g_challenge.fDuration = 10.0f;
	g_challenge.fClock = 10.016f;
	g_challenge.nRespawnLimit = 10;
	// A run that turns and climbs, so that the motion records do not compress to nothing.
	GhostRecording_Record(626, VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.013f, 0.002f, 0.07f));

	std::string asIds[10];
	VlServerFriend_* pFriends = new VlServerFriend_[10];
	for (int i = 0; i < 10; ++i)
	{
		asIds[i] = std::to_string(100000001 + i);
		pFriends[i].nSocial = 1;
		pFriends[i].szId = asIds[i].data();
	}
	for (auto _ : state)
	{
		if (g_game.SendChallenge(pFriends, 10) != eChallengeSend_Posted)
		{
			state.SkipWithError("nothing was posted");
			break;
		}
		state.PauseTiming();
		VlServer_CancelPost(&g_postStateDataArray[eVlServerPost_SendChallenge]);
		state.ResumeTiming();
	}
	state.counters["body_bytes"] = double(transport.nBytes);
	delete[] pFriends;
	VlServer_SetTransport(nullptr);
	VlServer_ResetState();
	Replay_FinaliseBuffers();
}
BENCHMARK(BM_SendChallenge)->Unit(benchmark::kMillisecond);

}   // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_SendChallenge", 10000.0}});
}
