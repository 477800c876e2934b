/*
 * Exercises Game::SendChallenge from a recorded run to the bytes of its HTTP post. The fixture
 * logs a user in, fills g_challenge and g_nScore, records a ghost and installs a fake transport
 * that keeps the started requests. The tests read the body back as a length-prefixed head followed
 * by the stored replay, feed that replay to the receiving side, and check the cases in which no
 * post may start. The server state is global and holds a pointer to the fixture's transport, so
 * TearDown has to detach it.
 */
#include "game/PlayWithScreens.h"
#include "game/replay/ReplayCompressed.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "support/FakeTransport.h"
#include "support/GhostRecording.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// 32 characters, which take 36 bytes in the head together with their length.
constexpr const char* k_szCredential = "0123456789abcdef0123456789abcdef";

// Reads a request head back field by field; a read past the end fails the reader.
struct HeadReader
{
	// A reference, not a copy: the body must outlive the reader.
	const std::vector<uint8_t>& bytes;
	size_t nAt = 0;
	// Once false it stays false, so a single check after a series of reads covers them all.
	bool bOk = true;

	int32_t I32()
	{
		int32_t n = 0;
		// A failed read returns 0 and does not advance nAt.
		if (nAt + 4 > bytes.size())
		{
			bOk = false;
			return 0;
		}
		std::memcpy(&n, bytes.data() + nAt, 4);
		nAt += 4;
		return n;
	}
	std::string Text()
	{
		const int32_t n = I32();
		// The sign is tested before the cast to size_t, where a negative length would turn into a
		// huge one. An earlier failure also ends here, with an empty text.
		if (!bOk || n < 0 || nAt + size_t(n) > bytes.size())
		{
			bOk = false;
			return {};
		}
		std::string s(reinterpret_cast<const char*>(bytes.data() + nAt), size_t(n));
		nAt += size_t(n);
		return s;
	}
};

// Copies the bytes because a field in the body need not be aligned for a float. Neither this nor
// I32At checks the bounds; the caller has to know that the offset lies inside the run.
float FloatAt(const uint8_t* p, size_t nOffset)
{
	float f = 0.0f;
	std::memcpy(&f, p + nOffset, 4);
	return f;
}

int32_t I32At(const uint8_t* p, size_t nOffset)
{
	int32_t n = 0;
	std::memcpy(&n, p + nOffset, 4);
	return n;
}

// A sender's recorded ten seconds in park 3, logged in as user 5 on a scripted transport.
class SendChallenge : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		// Resetting comes first, so that the address, transport and login below are set on a fresh
		// state.
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eVlServerLoginType_Social;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, k_szCredential);
		g_eCurrentWorld = 3;
		g_eGameType = eGameTypeChallenge;
		ChallengeInfo& challenge = g_challenge;
		challenge.eKind = 0;
		challenge.eState = eChallengeRecorded;
		challenge.fDuration = 10.0f;
		// 626 frames of 16 ms make 10.016 s, the first frame past the duration of 10 s; 625 frames
		// would make exactly 10.000. The recording below has the same 626 frames.
		challenge.fClock = 10.016f;
		challenge.nRespawnLimit = 10;
		challenge.start.v3Position = VL::Vec3(1.5f, 0.6f, -2.25f);
		challenge.start.angles = VL::EulerAngles(0.125f, -0.5f, 0.25f);
		challenge.start.v3CameraPosition = VL::Vec3(1.5f, 2.5f, 4.0f);
		g_nScore = 4321;
		GhostRecording_Record(626, VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.01f, 0.0f, 0.05f));
	}

	void TearDown() override
	{
		// The transport is a member of this fixture, so the server must let go of it before the
		// fixture is destroyed.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		PlayWithScreens::TearDown();
	}

	// Addressees with ids of the given texts (the caller keeps them).
	static std::vector<VlServerFriend_> Friends(std::vector<std::string>& ids)
	{
		std::vector<VlServerFriend_> friends(ids.size());
		for (size_t i = 0; i < ids.size(); ++i)
		{
			friends[i].nSocial = 1;
			// Points into the caller's string. The ids must therefore not be changed, resized or
			// destroyed while the friends are in use.
			friends[i].szId = ids[i].data();
		}
		return friends;
	}

	size_t Posts() const { return transport.started.size(); }

	FakeTransport transport;
};

TEST_F(SendChallenge, TheBodyIsTheHeadAndTheRunWithItsChallengeValues)
{
	std::vector<std::string> ids = {"100000001", "100000002"};
	std::vector<VlServerFriend_> friends = Friends(ids);
	std::wcscpy(friends[0].szName, L"Anna");

	ASSERT_EQ(g_game.SendChallenge(friends.data(), 2), eChallengeSend_Posted);
	ASSERT_EQ(Posts(), 1u);
	const FakeTransport::Started& post = *transport.Last();
	EXPECT_EQ(post.request.sUrl, "https://game.invalid/sendChallenge.php");
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_SendChallenge].eState, eVlServerPostState_InProgress);

	const std::vector<uint8_t>& body = post.request.body;
	HeadReader head{body};
	EXPECT_EQ(head.I32(), 1000);
	EXPECT_EQ(head.I32(), 0) << "game id";
	// The user id travels as text, although VlServer_nUserId is a number.
	EXPECT_EQ(head.Text(), "5");
	EXPECT_EQ(head.Text(), k_szCredential);
	EXPECT_EQ(head.Text(), "Ten Second Challenge");
	EXPECT_EQ(head.Text(), "Try to beat this!");
	EXPECT_EQ(head.I32(), 2);
	// Each addressee is written as the nSocial value, here 1, followed by the id.
	EXPECT_EQ(head.I32(), 1);
	EXPECT_EQ(head.Text(), "100000001");
	EXPECT_EQ(head.I32(), 1);
	EXPECT_EQ(head.Text(), "100000002");
	EXPECT_EQ(head.I32(), 3) << "park";
	const int32_t nReplayLength = head.I32();
	ASSERT_TRUE(head.bOk);
	// 8 for the two numbers, 5 for the user id, 36 for the credential, 24 and 21 for the two
	// texts, 4 for the count, 2 * 17 for the addressees, and 4 each for the park and the replay
	// length: 140.
	EXPECT_EQ(head.nAt, 140u);
	ASSERT_EQ(body.size(), 140u + size_t(nReplayLength));
	EXPECT_EQ(std::string(body.begin(), body.end()).find("Anna"), std::string::npos) << "names stay home";

	const uint8_t* pRun = body.data() + 140;
	EXPECT_EQ(uint64_t(nReplayLength), Replay_GetStoredLength(reinterpret_cast<const ReplayCompressedHeader*>(pRun)));
	EXPECT_EQ(I32At(pRun, 24), -1);
	EXPECT_EQ(I32At(pRun, 28), 0);
	EXPECT_EQ(I32At(pRun, 32), 0);
	// The offsets count from the start of the replay, not of the body. Duration, clock, respawn
	// limit and score follow one another from 36 to 48.
	EXPECT_EQ(FloatAt(pRun, 36), 10.0f);
	EXPECT_EQ(FloatAt(pRun, 40), 10.016f);
	EXPECT_EQ(I32At(pRun, 44), 10);
	EXPECT_EQ(I32At(pRun, 48), 4321);
	// The position's x is at 64 and its z at 72, the three angles are at 80, 84 and 88, and the
	// camera position's y is at 100. The values differ within each group, so swapped components
	// would show.
	EXPECT_EQ(FloatAt(pRun, 64), 1.5f);
	EXPECT_EQ(FloatAt(pRun, 72), -2.25f);
	EXPECT_EQ(FloatAt(pRun, 80), 0.125f);
	EXPECT_EQ(FloatAt(pRun, 84), -0.5f);
	EXPECT_EQ(FloatAt(pRun, 88), 0.25f);
	EXPECT_EQ(FloatAt(pRun, 100), 2.5f);

	// The receiver's fetch of this run reads the same challenge back.
	std::vector<uint8_t> run(pRun, pRun + nReplayLength);
	const ChallengeInfo sent = g_challenge;
	// Emptied first, so that the values compared below have to come out of the received bytes.
	g_challenge = ChallengeInfo();
	ASSERT_EQ(VlServer_ProcessReceivedData(eVlServerPost_GetChallenge, run.data(), int(run.size())),
		eVlServerPostState_Done);
	EXPECT_EQ(g_challenge.eState, eChallengeFetched);
	EXPECT_EQ(g_challenge.eKind, sent.eKind);
	EXPECT_EQ(g_challenge.fDuration, sent.fDuration);
	// The values change places on the way: the sender's clock arrives as the challenger's clock,
	// and the sender's g_nScore as the score to beat.
	EXPECT_EQ(g_challenge.fChallengerClock, sent.fClock);
	EXPECT_EQ(g_challenge.nRespawnLimit, sent.nRespawnLimit);
	EXPECT_EQ(g_challenge.nScoreToBeat, 4321);
	EXPECT_EQ(g_challenge.start.v3Position, sent.start.v3Position);
	EXPECT_EQ(g_challenge.start.angles.x, sent.start.angles.x);
	EXPECT_EQ(g_challenge.start.angles.y, sent.start.angles.y);
	EXPECT_EQ(g_challenge.start.angles.z, sent.start.angles.z);
	EXPECT_EQ(g_challenge.start.v3CameraPosition, sent.start.v3CameraPosition);
	EXPECT_EQ(g_buffer.nFrames, 626);
}

struct AddresseeCase
{
	const char* szName;
	int nCount;
	// Characters in each id; every id of a case is the same text of sevens.
	size_t nIdLength;
	bool bPosted;
};

void PrintTo(const AddresseeCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SendChallengeAddressees : public SendChallenge, public ::testing::WithParamInterface<AddresseeCase>
{
};

// The head may not pass 1024 bytes: ten usual ids fit, ten ids of a hundred characters do not.
TEST_P(SendChallengeAddressees, FitTheHeadOrNothingIsPosted)
{
	const AddresseeCase& c = GetParam();
	std::vector<std::string> ids(size_t(c.nCount), std::string(c.nIdLength, '7'));
	std::vector<VlServerFriend_> friends = Friends(ids);
	EXPECT_EQ(g_game.SendChallenge(friends.data(), c.nCount), c.bPosted ? eChallengeSend_Posted : eChallengeSend_NotPosted);
	ASSERT_EQ(Posts(), c.bPosted ? 1u : 0u);
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_SendChallenge].eState,
		c.bPosted ? eVlServerPostState_InProgress : eVlServerPostState_Idle);
	if (!c.bPosted)
		return;
	HeadReader head{transport.Last()->request.body};
	// Skips the fields before the addressee count: two numbers, then the user id, the credential
	// and the two texts. The void casts give both branches of the conditional one type.
	for (int n = 0; n < 6; ++n)
		n < 2 ? (void)head.I32() : (void)head.Text();
	EXPECT_EQ(head.I32(), c.nCount);
	for (int n = 0; n < c.nCount; ++n)
	{
		EXPECT_EQ(head.I32(), 1);
		EXPECT_EQ(head.Text(), ids[size_t(n)]);
	}
	EXPECT_EQ(head.I32(), 3);
	EXPECT_TRUE(head.bOk);
}

// Without addressees the head of this fixture takes 106 bytes, and each adds 8 plus the length of
// its id. Ten ids of 9 make 106 + 170 = 276; ten of 100 make 106 + 1080 = 1186, past the limit. An
// empty list is still posted, with a count of 0.
INSTANTIATE_TEST_SUITE_P(Lists, SendChallengeAddressees, ::testing::Values(
	AddresseeCase{"nobody", 0, 0, true},
	AddresseeCase{"ten usual ids", 10, 9, true},
	AddresseeCase{"ten ids of a hundred characters", 10, 100, false}));

TEST_F(SendChallenge, NothingGoesOutLoggedOutOrWithoutARecording)
{
	std::vector<std::string> ids = {"100000001"};
	std::vector<VlServerFriend_> friends = Friends(ids);
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	EXPECT_EQ(g_game.SendChallenge(friends.data(), 1), eChallengeSend_NotPosted);
	EXPECT_EQ(Posts(), 0u);

	// Logged in again, so that the second refusal can only come from the emptied recording, which
	// has a result of its own.
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	Replay::Reset();
	EXPECT_EQ(g_game.SendChallenge(friends.data(), 1), eChallengeSend_NothingRecorded);
	EXPECT_EQ(Posts(), 0u);
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_SendChallenge].eState, eVlServerPostState_Idle);
}

}   // namespace
