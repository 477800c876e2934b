// The server client's reply reader on the largest replies it reads, and the longest form body.
// Target: each reply under 50 microseconds.
#include "bench/support/BenchTarget.h"
#include "online/VlServerReplies.h"
#include "protocol/FormBody.h"
#include "protocol/WireWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The five leading integers come first, then two lists, each a count of 10 followed by ten rows of
// three integers and two texts. The values carry no field names, so the order of the writes is the
// layout.
std::vector<uint8_t> LeaderboardReply()
{
	WireWriter w;
	w.WriteI32(1000);
	w.WriteI32(5000);
	w.WriteI32(17);
	w.WriteI32(4321);
	w.WriteI32(99);
	for (int nList = 0; nList < 2; nList++)
	{
		w.WriteI32(10);
		for (int i = 0; i < 10; i++)
		{
			w.WriteI32(i + 1);
			w.WriteI32(100000 - i);
			w.WriteI32(7000 + i);
			w.WriteTerminatedText("5000000" + std::to_string(i));
			w.WriteTerminatedText("A skater with a long display name " + std::to_string(i));
		}
	}
	return w.Bytes();
}

std::vector<uint8_t> MailboxReply()
{
	WireWriter w;
	w.WriteI32(1000);
	w.WriteI32(1);
	w.WriteI32(2);
	w.WriteI32(30);
	for (int i = 0; i < 30; i++)
	{
		// Alternates 0 and 1, so both values of this field occur in the mailbox.
		w.WriteI32(i & 1);
		for (const char* szText : {"123456", "Somebody Else", "9876543", "9876544", "Ten seconds in the bowl",
			"Beat this if you can, it took me all afternoon", "0", "2026-12-12 23:59:00"})
		{
			w.WriteTerminatedText(szText);
		}
		// Runs from -15 to 14, so negative, zero and positive values are all read.
		w.WriteI32(i - 15);
		w.WriteI32(i % 4);
	}
	return w.Bytes();
}

std::vector<uint8_t> NewsReply()
{
	WireWriter w;
	w.WriteI32(5);
	for (int i = 0; i < 5; i++)
	{
		w.WriteI32(100 + i);
		w.WriteTerminatedText("New park this week");
		w.WriteTerminatedText("2026-12-12");
		w.WriteTerminatedText(std::string(1000, 'n'));
	}
	return w.Bytes();
}

void ReadReply(benchmark::State& state, VlServerPostType eType, const std::vector<uint8_t>& reply)
{
	// One byte longer than the reply, leaving room for a zero after its last byte; the size passed
	// on leaves that byte out.
	std::vector<uint8_t> copy(reply.size() + 1);
	for (auto _ : state)
	{
		// The reader gets a writable pointer, so each pass starts from fresh bytes. This copy is
		// inside the timed loop and counts towards the target.
		std::copy(reply.begin(), reply.end(), copy.begin());
		copy.back() = 0;
		benchmark::DoNotOptimize(VlServer_ProcessReceivedData(eType, copy.data(), static_cast<int>(reply.size())));
	}
}

void BM_LeaderboardReply(benchmark::State& state)
{
	// The reply is built once as an argument, before the loop starts, so building it is not timed.
	ReadReply(state, eVlServerPost_GetLeaderboardData, LeaderboardReply());
}
BENCHMARK(BM_LeaderboardReply);

void BM_MailboxReply(benchmark::State& state)
{
	ReadReply(state, eVlServerPost_GetChallenges, MailboxReply());
}
BENCHMARK(BM_MailboxReply);

void BM_NewsReply(benchmark::State& state)
{
	ReadReply(state, eVlServerPost_GetNews, NewsReply());
}
BENCHMARK(BM_NewsReply);

// The leaderboard request with a social-network token is the longest body of the catalogue.
void BM_LongestFormBody(benchmark::State& state)
{
	const std::string sCredential(32, 'c');
	const std::string sToken(255, 't');
	for (auto _ : state)
	{
		// A new body each pass, because the fields would otherwise pile up; its construction is
		// part of the time.
		FormBody body;
		// 5000000000 does not fit in 32 bits, hence the explicit 64-bit type.
		body.Add("userId", int64_t{5000000000})
			.Add("userSuh", sCredential)
			.Add("leaderboard", "LEADERBOARD_5")
			.Add("topCount", 10)
			.Add("friendCount", 10)
			.Add("neighborCount", 1)
			.Add("gameId", 0)
			.Add("facebookAT", sToken)
			.Add("levelId", 3074)
			.Add("mode", 1)
			.Add("timeperiod", 3);
		benchmark::DoNotOptimize(body.Text().data());
	}
}
BENCHMARK(BM_LongestFormBody);
}   // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	// Limits are in microseconds. BM_LongestFormBody has no row here, so it is measured without a
	// target.
	return BenchTimeTargets_Main(argc, argv,
		{{"BM_LeaderboardReply", 50.0},
		{"BM_MailboxReply", 50.0},
		{"BM_NewsReply", 50.0}});
}
