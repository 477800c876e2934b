/*
 * Tests the replay block codec by decoding hand-written blocks and by compressing recorded scenes
 * and decoding them again. FixtureBlock builds a small valid block, which the decode tests read as
 * it stands, in older versions, or with one part damaged. ReplayRoundTrip records a scene, copies
 * the frames the compressor will take, then sets the block's bytes and the decoded frames against
 * that copy. The tests share the global replay buffer, ghost and working block, so the ReplayBlock
 * fixture sets these up and tears them down around each test. A block must be copied out, and the
 * recording saved, before a decode overwrites them.
 */
#include "game/replay/ReplayCompressed.h"

#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "support/HeapCounter.h"
#include "support/ReplayScenes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Sets three fields and leaves the others at ReplayScene's defaults, so callers switch on events,
// touches, grabs or tricks themselves.
ReplayScene Scene(ReplayScenePath ePath, int32_t nFrames, float fJitter = 0.0f)
{
	ReplayScene scene;
	scene.ePath = ePath;
	scene.nFrames = nFrames;
	scene.fJitter = fJitter;
	return scene;
}

// ---- a block written byte by byte, as the format's tables lay it out ----------------------------

void Put(Bytes& bytes, size_t nAt, uint32_t n, int nBytes)
{
	for (int i = 0; i < nBytes; ++i)
		bytes[nAt + size_t(i)] = uint8_t(n >> (8 * i));
}

void Append(Bytes& bytes, uint32_t n, int nBytes)
{
	for (int i = 0; i < nBytes; ++i)
		bytes.push_back(uint8_t(n >> (8 * i)));
}

// memcpy takes the float's bit pattern without breaking the aliasing rules a pointer cast would
// break.
uint32_t Bits(float f)
{
	uint32_t n;
	std::memcpy(&n, &f, 4);
	return n;
}

// Reads back what Put and Append write, lowest byte first and zero-extended. A signed field needs
// a cast by the caller, as the frame count does with int32_t.
uint32_t Get(const Bytes& bytes, size_t nAt, int nBytes)
{
	uint32_t n = 0;
	for (int i = 0; i < nBytes; ++i)
		n |= uint32_t(bytes[nAt + size_t(i)]) << (8 * i);
	return n;
}

constexpr uint16_t k_nHalfOne = 0x3C00;
constexpr uint16_t k_nHalfHalf = 0x3800;

// The four-frame block: a key record, a run of 3, two touch tracks, a trick and a grind, two state
// changes. Version 0 drops the headings, the screen size and the state changes, and writes its
// trick in the escape form.
Bytes FixtureBlock(uint32_t nVersion = 4)
{
	// The heading is the last two bytes of a record, so a record takes 20 bytes from version 3 on
	// and 18 before. The whole block is 221 bytes with headings and 217 without.
	const bool bHeading = nVersion >= 3;
	Bytes bytes(144, 0);
	Put(bytes, 0, nVersion, 4);
	Put(bytes, 4, 4, 4);            // N
	Put(bytes, 8, 2, 4);            // M
	Put(bytes, 16, 2, 4);           // K0
	Put(bytes, 20, 3, 4);           // K1
	Put(bytes, 24, uint32_t(-1), 4);
	Put(bytes, 40, Bits(10.0f), 4);
	Put(bytes, 52, 10, 4);          // T
	Put(bytes, 56, nVersion == 0 ? 0 : 640, 2);
	Put(bytes, 58, nVersion == 0 ? 0 : 960, 2);
	// Version 0 gets a count of 5 here on purpose: its decode test expects a state change count of
	// 0, which shows that the stored byte is not believed for that version.
	bytes[136] = nVersion == 0 ? 5 : 2;

	// Key record.
	Append(bytes, 10, 1);
	Append(bytes, 0x28, 1);
	Append(bytes, 1, 1);
	Append(bytes, 0, 1);
	Append(bytes, 21, 1);
	Append(bytes, 0, 1);
	// A key record stores its position as whole floats split in two: the three low halves at
	// offset 6, then the three high halves at offset 12. This is what lets a key keep its position
	// bit for bit.
	for (float f : {1.0f, 2.0f, 3.0f})
		Append(bytes, Bits(f) & 0xFFFF, 2);
	for (float f : {1.0f, 2.0f, 3.0f})
		Append(bytes, Bits(f) >> 16, 2);
	if (bHeading)
		Append(bytes, 4096, 2);
	// Run of 3.
	Append(bytes, 40, 1);
	Append(bytes, 0x20, 1);
	Append(bytes, 3, 1);
	Append(bytes, 0, 1);
	Append(bytes, 21, 1);
	Append(bytes, 0, 1);
	// The two triples are the accelerations at the run's end and start, in that order. Both are
	// (1, 0, 0.5) here, so the acceleration stays constant across the run.
	for (int i = 0; i < 2; ++i)
	{
		Append(bytes, k_nHalfOne, 2);
		Append(bytes, 0, 2);
		Append(bytes, k_nHalfHalf, 2);
	}
	if (bHeading)
		Append(bytes, 4608, 2);

	// A touch key is a duration to the next key and two coordinates. Durations 3 and 1 put this
	// track's keys on frames 0 and 3, the last frame of the block.
	for (uint8_t n : {3, 10, 20, 1, 41, 51})
		Append(bytes, n, 1);
	// Durations 1, 2 and 1 put the keys on frames 0, 1 and 3. Frame 2 lies between keys and is
	// expected at 114 and 74, where a straight line would give 115.5 and 75.5.
	for (uint8_t n : {1, 255, 255, 2, 100, 60, 1, 131, 91})
		Append(bytes, n, 1);

	// Both forms start with a two-byte frame index, here 1, and take five bytes in all. The event
	// area is therefore 10 bytes in every version and the grind starts at offset 5.
	if (nVersion >= 2)
	{
		for (uint8_t n : {0x01, 0x00, 0x27, 0x05, 0xC8})
			Append(bytes, n, 1);
	}
	else
	{
		for (uint8_t n : {0x01, 0x00, 0xFF, 0xC8, 0xC8})
			Append(bytes, n, 1);
	}
	for (uint8_t n : {0x03, 0x00, 0x9A, 0x2C, 0x01})
		Append(bytes, n, 1);

	// A state change is a frame index and two signed values, six bytes in all. The values hold
	// from that frame until the next change.
	Append(bytes, 1, 2);
	Append(bytes, 100, 2);
	Append(bytes, uint16_t(-200), 2);
	Append(bytes, 3, 2);
	Append(bytes, 300, 2);
	Append(bytes, 400, 2);
	return bytes;
}

class ReplayBlock : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(Replay_InitialiseBuffers()); }
	// Decoding an older block leaves s_bNewTrickRepresentation set, and tests assign the level
	// time and respawn count. Resetting them keeps one test's values from reaching the next.
	void TearDown() override
	{
		Replay_FinaliseBuffers();
		s_bNewTrickRepresentation = false;
		g_fLevelTime = 0.0f;
		g_nNumRespawns = 0;
	}

	// The block is passed as non-const because Decompress can write to it: a negative frame count
	// is negated in place. nHeld is the number of bytes the caller claims to hold, which may be
	// less than the vector's size.
	static uint32_t Decode(Bytes& bytes, size_t nHeld)
	{
		return Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(bytes.data()), nHeld);
	}
	static uint32_t Decode(Bytes& bytes) { return Decode(bytes, bytes.size()); }

	static const ReplayFrame& Frame(int32_t i) { return g_buffer.pFrames[i]; }
};

struct HandPair
{
	int16_t n0, n1;
};

struct ExpectedFrame
{
	float afPosition[3];
	int8_t nSteer;
	int16_t nAngleB;
	int16_t nHeading;
	uint8_t nFlags;
	uint8_t anTouch0[2];
	uint8_t anTouch1[2];
	HandPair hand;
};

// Checks the fixture field by field, then the event ring, the ghost's copy and the working block,
// so a failure shows which stage of decoding went wrong.
TEST_F(ReplayBlock, FixtureDecodesFrameByFrame)
{
	Bytes bytes = FixtureBlock();
	ASSERT_EQ(bytes.size(), 221u);
	ASSERT_EQ(Replay_GetStoredLength(reinterpret_cast<ReplayCompressedHeader*>(bytes.data())), 221u);
	ASSERT_EQ(Decode(bytes), 1u);
	EXPECT_EQ(g_buffer.nFrames, 4);
	EXPECT_EQ(g_buffer.nWriteIndex, 4);
	EXPECT_TRUE(g_bHasRotation);
	EXPECT_FALSE(s_bNewTrickRepresentation);

	// Positions come from summing twice. From x = 1 with no speed and an acceleration of 1, the
	// speeds are 1, 2 and 3 and x becomes 2, 4 and 7. With 0.5 on z, 3 becomes 3.5, 4.5 and 6.
	const ExpectedFrame expected[] = {
		{{1, 2, 3}, 10, 5376, 4096, 0x28, {10, 20}, {255, 255}, {0, 0}},
		{{2, 2, 3.5f}, 20, 5376, 4266, 0x20, {20, 30}, {100, 60}, {100, -200}},
		{{4, 2, 4.5f}, 30, 5376, 4437, 0x20, {30, 40}, {114, 74}, {100, -200}},
		{{7, 2, 6}, 40, 5376, 4608, 0x20, {41, 51}, {131, 91}, {300, 400}},
	};
	for (int i = 0; i < 4; ++i)
	{
		SCOPED_TRACE(i);
		const ReplayFrame& f = Frame(i);
		const ExpectedFrame& e = expected[i];
		for (int a = 0; a < 3; ++a)
			EXPECT_NEAR(+f.v3Position[a], e.afPosition[a], 1e-6f);
		// The unary plus promotes the field to int, so a one-byte field is compared and printed as
		// a number and not as a character.
		EXPECT_EQ(+f.nSteer, e.nSteer);
		EXPECT_EQ(+f.anAngles[0], 0);
		// The key frame must match exactly, while interpolated frames may differ by one unit from
		// rounding. The heading moves 512 in three steps, so frame 1 lies at 4096 + 170.67.
		EXPECT_NEAR(+f.anAngles[1], e.nAngleB, i == 0 ? 0 : 1);
		EXPECT_EQ(+f.anAngles[2], 0);
		EXPECT_NEAR(+f.nCameraHeading, e.nHeading, i == 0 ? 0 : 1);
		EXPECT_EQ(+f.nFlags, e.nFlags);
		EXPECT_EQ(+f.aTouch[0][0], 1);
		EXPECT_EQ(+f.aTouch[0][1], e.anTouch0[0]);
		EXPECT_EQ(+f.aTouch[0][2], e.anTouch0[1]);
		EXPECT_EQ(+f.aTouch[1][0], 1);
		EXPECT_EQ(+f.aTouch[1][1], e.anTouch1[0]);
		EXPECT_EQ(+f.aTouch[1][2], e.anTouch1[1]);
		EXPECT_EQ(+f.anHand[0], e.hand.n0);
		EXPECT_EQ(+f.anHand[1], e.hand.n1);
		EXPECT_EQ(+f.v3CameraPosition[1], 0.0f);
	}
	EXPECT_EQ(+Frame(0).v3Position[0], 1.0f);
	EXPECT_EQ(+Frame(0).v3Position[2], 3.0f);
	// The last state change is carried on through the whole buffer, well past the four decoded
	// frames.
	for (int32_t i = 4; i < k_nReplayFrames; ++i)
	{
		ASSERT_EQ(+Frame(i).anHand[0], 300) << i;
		ASSERT_EQ(+Frame(i).anHand[1], 400) << i;
	}
	// An offset is the event's byte position in the trick ring, and -1 means the frame has no
	// event. The grind follows the five-byte trick, so its offset is 5.
	for (int32_t i = 0; i < k_nReplayFrames; ++i)
		ASSERT_EQ(+Frame(i).nTrickOffset, i == 1 ? 0 : (i == 3 ? 5 : -1)) << i;

	EXPECT_EQ(g_buffer.nTrickBytes, 10);
	EXPECT_EQ(g_buffer.nTrickStart, 0);
	EXPECT_EQ(g_buffer.nTrickWrite, 10);
	// The events sit behind the header, 40 bytes of records and five touch keys of three bytes,
	// which is offset 199 in the block.
	EXPECT_EQ(std::memcmp(g_buffer.trickRing, bytes.data() + 144 + 40 + 15, 10), 0);

	EXPECT_EQ(g_ghost.nFrames, 4);
	EXPECT_EQ(g_ghost.nPlayIndex, 0);
	EXPECT_EQ(g_ghost.nTrickBytes, 10);
	EXPECT_EQ(std::memcmp(g_ghost.pFrames, g_buffer.pFrames, sizeof(ReplayFrame) * 4), 0);
	const VL::MFrame pose = ReplayPose_Get(Frame(0));
	EXPECT_EQ(g_ghostTransform, pose);
	EXPECT_EQ(g_ghostTransformInterpolated, pose);
	EXPECT_FALSE(g_bGhostAtEnd);
	EXPECT_EQ(g_fGhostTime, 0.0f);

	// The working block holds the decoded block.
	EXPECT_EQ(std::memcmp(g_compressed.pBlock, bytes.data(), bytes.size()), 0);
}

// The block's length leaves out half of each state change: a holder of only L bytes has the first.
TEST_F(ReplayBlock, StateChangesNotHeldWholeAreAbsent)
{
	// 215 is 144 + 40 + 10 bytes plus 3 for each of five touch keys and two state changes. The
	// changes start at 209, so the first ends exactly at 215 and the second is not held at all.
	Bytes bytes = FixtureBlock();
	ASSERT_EQ(Decode(bytes, 215), 1u);
	for (int32_t i = 1; i < k_nReplayFrames; ++i)
	{
		ASSERT_EQ(+Frame(i).anHand[0], 100) << i;
		ASSERT_EQ(+Frame(i).anHand[1], -200) << i;
	}
	EXPECT_EQ(+Frame(0).anHand[0], 0);
}

TEST_F(ReplayBlock, VersionZeroCopyDecodesWithItsOwnRules)
{
	Bytes bytes = FixtureBlock(0);
	// The fixture still appends two state changes, 12 bytes, for this version. Decoding with 205
	// leaves them outside the block.
	ASSERT_EQ(bytes.size(), 205u + 12u);
	ASSERT_EQ(Decode(bytes, 205), 1u);
	// The screen size in the given bytes is 0 by 0 and the change count is 5. The working copy
	// must hold 640 by 960 and 0 instead.
	const ReplayCompressedHeader& header = *g_compressed.pBlock;
	EXPECT_EQ(header.nScreenWidth, 640);
	EXPECT_EQ(header.nScreenHeight, 960);
	EXPECT_EQ(header.nStateChangeCount, 0);
	EXPECT_FALSE(g_bHasRotation);
	EXPECT_TRUE(s_bNewTrickRepresentation);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(+Frame(i).nCameraHeading, 0) << i;
		EXPECT_EQ(+Frame(i).anHand[0], 0) << i;
	}
	EXPECT_EQ(+Frame(3).v3Position[0], 7.0f);
	EXPECT_EQ(+Frame(1).nTrickOffset, 0);
	EXPECT_EQ(+Frame(3).nTrickOffset, 5);
	// The event reader starts after the two-byte frame index and moves the position past the
	// event: from 2 to 5 for the trick, from 7 to 10 for the grind.
	int nPosition = 2;
	const uint64_t nTrick = Replay::GetTrickDataFromBuffer(g_buffer.trickRing, nPosition);
	EXPECT_EQ(ReplayEvent_Id(nTrick), 200);
	EXPECT_EQ(ReplayEvent_Quality(nTrick), 200u);
	EXPECT_EQ(nPosition, 5);
	nPosition = 7;
	const uint64_t nGrind = Replay::GetTrickDataFromBuffer(g_buffer.trickRing, nPosition);
	EXPECT_EQ(ReplayEvent_Id(nGrind), 26);
	EXPECT_EQ(nPosition, 10);
}

// Compressing what an older block decoded writes its events the way this version reads them.
TEST_F(ReplayBlock, AnOlderBlockCompressesAgainInTheNewestForm)
{
	Bytes bytes = FixtureBlock(1);
	ASSERT_EQ(Decode(bytes, 205), 1u);
	// The second decode has to return 1, and a block whose level time is 0 returns 0, so a
	// positive time is set before compressing.
	g_fLevelTime = 10.0f;
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	ASSERT_NE(pHeader, nullptr);
	// Takes the block out of the compressor's memory, because decoding writes the working block.
	Bytes again(reinterpret_cast<uint8_t*>(pHeader), reinterpret_cast<uint8_t*>(pHeader) + Replay_GetStoredLength(pHeader));
	ASSERT_EQ(Get(again, 52, 4), 10u);
	ASSERT_EQ(Decode(again), 1u);
	EXPECT_FALSE(s_bNewTrickRepresentation);
	int nPosition = 2;
	const uint64_t nTrick = Replay::GetTrickDataFromBuffer(g_buffer.trickRing, nPosition);
	EXPECT_EQ(ReplayEvent_Id(nTrick), 200);
	EXPECT_EQ(ReplayEvent_Quality(nTrick), 200u);
	EXPECT_EQ(+Frame(1).nTrickOffset, 0);
	EXPECT_EQ(+Frame(3).nTrickOffset, 5);
}

// A negative frame count is its size: 300 frames in a key record and runs of 254 and 45.
TEST_F(ReplayBlock, NegativeFrameCountIsNegatedInTheCallersBlock)
{
	Bytes bytes = FixtureBlock();
	// Keeps the fixture's header and drops its body. The counts written next have to agree with
	// the records and keys appended below.
	bytes.resize(144);
	Put(bytes, 4, uint32_t(-300), 4);
	Put(bytes, 8, 3, 4);
	Put(bytes, 16, 3, 4);
	Put(bytes, 20, 3, 4);
	Put(bytes, 52, 0, 4);
	bytes[136] = 0;
	const Bytes fixture = FixtureBlock();
	bytes.insert(bytes.end(), fixture.begin() + 144, fixture.begin() + 164);    // the key record
	// With the one-frame key this covers 1 + 254 + 45 = 300 frames. 254 is the longest run the
	// compressor writes for a still scene.
	for (int nRun : {254, 45})
	{
		Bytes run(fixture.begin() + 164, fixture.begin() + 184);
		run[2] = uint8_t(nRun);
		bytes.insert(bytes.end(), run.begin(), run.end());
	}
	// A duration is one byte, so 299 frames need two steps: 255 and then 44 put the keys on frames
	// 0, 255 and 299. The next track uses the same spacing with values 5, 7 and 9.
	for (uint8_t n : {255, 255, 255, 44, 255, 255, 1, 255, 255})
		Append(bytes, n, 1);
	for (uint8_t n : {255, 5, 5, 44, 7, 7, 1, 9, 9})
		Append(bytes, n, 1);
	ASSERT_EQ(bytes.size(), 144u + 60u + 18u);
	ASSERT_EQ(Decode(bytes), 1u);
	// Read from the caller's vector, not the working copy: the negation must show in the block
	// that was passed in.
	EXPECT_EQ(int32_t(Get(bytes, 4, 4)), 300);
	EXPECT_EQ(g_buffer.nFrames, 300);
	EXPECT_EQ(g_ghost.nFrames, 300);
	EXPECT_EQ(+Frame(299).aTouch[0][1], 255);
	EXPECT_EQ(+Frame(0).aTouch[1][1], 5);
	EXPECT_EQ(+Frame(255).aTouch[1][1], 7);
	EXPECT_EQ(+Frame(299).aTouch[1][1], 9);
}

struct RunCase
{
	float fLevelTime;
	int32_t nRespawns;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to describe the parameter in
// failure messages.
void PrintTo(const RunCase& c, std::ostream* pOut)
{
	*pOut << c.fLevelTime << " s, " << c.nRespawns << " respawns";
}

class ReplayBlockRun : public ReplayBlock, public ::testing::WithParamInterface<RunCase>
{
};

// A level time that is not above zero or a negative respawn count makes the decode return 0. The
// ghost is still filled, while the main buffer ends up with no frames.
TEST_P(ReplayBlockRun, WithoutAValidRunFillsTheGhostOnly)
{
	Bytes bytes = FixtureBlock();
	Put(bytes, 40, Bits(GetParam().fLevelTime), 4);
	Put(bytes, 44, uint32_t(GetParam().nRespawns), 4);
	EXPECT_EQ(Decode(bytes), 0u);
	EXPECT_EQ(g_ghost.nFrames, 4);
	EXPECT_EQ(+g_ghost.pFrames[3].v3Position[0], 7.0f);
	EXPECT_EQ(g_buffer.nFrames, 0);
	EXPECT_EQ(g_buffer.nWriteIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayBlockRun, ::testing::Values(RunCase{0.0f, 0}, RunCase{10.0f, -1}, RunCase{-1.0f, 3}));

// ---- damaged blocks -----------------------------------------------------------------------------

struct DamageCase
{
	const char* szName;
	std::function<void(Bytes&)> damage;
	// Bytes held back from the decoder's length argument, for cases where the block itself stays
	// intact.
	size_t nHeldLess = 0;
};

void PrintTo(const DamageCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ReplayDamagedBlock : public ReplayBlock, public ::testing::WithParamInterface<DamageCase>
{
};

// Gathers the state a refused decode must leave alone: both replays' counters, trick rings and
// full frame storage, and the working block. The five integers are read as one run from
// nPlayIndex, so they must stay next to each other in Replay.
std::vector<uint8_t> Snapshot()
{
	std::vector<uint8_t> bytes;
	auto add = [&bytes](const void* p, size_t n) {
		const uint8_t* pBytes = static_cast<const uint8_t*>(p);
		bytes.insert(bytes.end(), pBytes, pBytes + n);
	};
	for (const Replay* pReplay : {&g_buffer, &g_ghost})
	{
		add(&pReplay->nFrames, sizeof(int32_t));
		add(&pReplay->nPlayIndex, sizeof(int32_t) * 5);
		add(pReplay->trickRing, sizeof(pReplay->trickRing));
		add(pReplay->pFrames, sizeof(ReplayFrame) * k_nReplayFrameStorage);
	}
	add(g_compressed.pBlock, k_nReplayBlockBytes);
	return bytes;
}

TEST_P(ReplayDamagedBlock, IsRefusedAndChangesNothing)
{
	// Fills the buffers and the working block with real data first, so that a stray write or clear
	// shows up as a difference.
	ReplayScene scene = Scene(ReplayScenePath::Circle, 50);
	scene.bEvents = true;
	ReplayScenes_Record(scene);
	ASSERT_NE(Replay::Compress(0, 0), nullptr);
	const std::vector<uint8_t> before = Snapshot();

	Bytes bytes = FixtureBlock();
	GetParam().damage(bytes);
	const Bytes given = bytes;
	EXPECT_EQ(Decode(bytes, bytes.size() - GetParam().nHeldLess), 0u);
	EXPECT_TRUE(Snapshot() == before);
	// The caller's bytes must be untouched too, so a refused block may not have its frame count
	// negated.
	EXPECT_TRUE(bytes == given);
}

void SetHeader(Bytes& bytes, size_t nAt, uint32_t n)
{
	Put(bytes, nAt, n, 4);
}

// Offsets into the version 4 fixture: the run follows the 20-byte key record, the first touch
// track follows both records, and the second track follows two keys of three bytes.
constexpr size_t k_nRun = 144 + 20;
constexpr size_t k_nKeys0 = 144 + 40;
constexpr size_t k_nKeys1 = k_nKeys0 + 6;

// Each case alters the valid fixture, mostly in a single field. INT_MIN has no positive
// counterpart, so it cannot be negated into a count. The run lengths 4 and 2 make the records
// cover 5 and 3 frames instead of 4, and first key durations of 4 and 2 overshoot and miss frame
// 3. An event size of 9 cuts the last byte off the grind. Holding 214 bytes is one short of the
// 215 the block needs.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayDamagedBlock,
	::testing::Values(DamageCase{"K0Huge", [](Bytes& b) { SetHeader(b, 16, 100000); }},
		DamageCase{"K1Negative", [](Bytes& b) { SetHeader(b, 20, uint32_t(-3)); }},
		DamageCase{"TrickBytes4096", [](Bytes& b) { SetHeader(b, 52, 4096); }},
		DamageCase{"StateChanges65", [](Bytes& b) { b[136] = 65; }},
		DamageCase{"Records7201", [](Bytes& b) { SetHeader(b, 8, 7201); }},
		DamageCase{"Frames7201", [](Bytes& b) { SetHeader(b, 4, 7201); }},
		DamageCase{"FramesIntMin", [](Bytes& b) { SetHeader(b, 4, uint32_t(INT_MIN)); }},
		DamageCase{"FourByteItems", [](Bytes& b) { SetHeader(b, 12, 1); }},
		DamageCase{"Version5", [](Bytes& b) { SetHeader(b, 0, 5); }},
		DamageCase{"ScreenTooWide", [](Bytes& b) {
			SetHeader(b, 0, 1);
			Put(b, 56, 2000, 2);
			Put(b, 58, 100, 2);
		}},
		DamageCase{"ScreenWithoutWidth", [](Bytes& b) {
			SetHeader(b, 0, 1);
			Put(b, 56, 0, 2);
		}},
		DamageCase{"RecordsCoverMore", [](Bytes& b) { b[k_nRun + 2] = 4; }},
		DamageCase{"RecordsCoverFewer", [](Bytes& b) { b[k_nRun + 2] = 2; }},
		DamageCase{"RunOfNoFrame", [](Bytes& b) { b[k_nRun + 2] = 0; }},
		DamageCase{"KeyOfTwoFrames", [](Bytes& b) {
			// Two frames in the key and two in the run still add up to 4, so the total is right
			// and the key's own length is what must be refused.
			b[144 + 2] = 2;
			b[k_nRun + 2] = 2;
		}},
		DamageCase{"KeyDurationZero", [](Bytes& b) { b[k_nKeys1 + 3] = 0; }},
		DamageCase{"KeysPassTheLastFrame", [](Bytes& b) { b[k_nKeys0] = 4; }},
		DamageCase{"KeysEndEarly", [](Bytes& b) { b[k_nKeys0] = 2; }},
		DamageCase{"NaNKeyPosition", [](Bytes& b) { Put(b, 144 + 12 + 2, 0x7FC0, 2); }},
		DamageCase{"InfiniteKeyPosition", [](Bytes& b) { Put(b, 144 + 16, 0x7F80, 2); }},
		DamageCase{"KeyPositionBeyondEveryPark", [](Bytes& b) {
			// The value is finite, unlike the two cases before it, so the position's range has to
			// be checked as well. It is split into low and high halves, as key positions are
			// stored.
			Put(b, 144 + 6, Bits(2.0e5f) & 0xFFFF, 2);
			Put(b, 144 + 12, Bits(2.0e5f) >> 16, 2);
		}},
		DamageCase{"RunLeavesEveryPark", [](Bytes& b) {
			// 0x7BFF reads as 65504 and is set as both end accelerations on x. Over three frames
			// the speeds add 1, 2 and 3 times that, taking x from 1 to 393025, although the key
			// position itself is in range.
			Put(b, k_nRun + 6, 0x7BFF, 2);
			Put(b, k_nRun + 12, 0x7BFF, 2);
		}},
		DamageCase{"EventCutShort", [](Bytes& b) { SetHeader(b, 52, 9); }},
		DamageCase{"FewerBytesThanTheLength", [](Bytes&) {}, 221 - 214},
		DamageCase{"NoHeader", [](Bytes& b) { b.resize(100); }}),
	[](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.szName); });

// The format differs from IEEE half floats: extra fraction bits are cut and not rounded, and the
// top exponent is an ordinary number. 65536 has exponent 143, and 143 - 112 = 31 gives 0x7C00,
// which reads back as 65536 and not infinity. 131072 gives 32, which wraps to 0.
TEST(ReplayBlockHalfFloats, FollowTheFormatsTruncatingRules)
{
	struct Case
	{
		float f;
		uint16_t nHalf;
		float fBack;
	};
	const Case cases[] = {
		{1.0f, 0x3C00, 1.0f},
		{0.5f, 0x3800, 0.5f},
		{-2.0f, 0xC000, -2.0f},
		{0.0f, 0x0000, 0.0f},
		{1.0f + 1.0f / 1024.0f + 1.0f / 4096.0f, 0x3C01, 1.0f + 1.0f / 1024.0f},    // truncated
		{std::ldexp(1.0f, -15), 0x0000, 0.0f},                                      // exponent 112: the smallest
		{std::ldexp(1.0f, -16), 0x0000, 0.0f},                                      // below: none
		{65536.0f, 0x7C00, 65536.0f},
		{131072.0f, 0x0000, 0.0f},                                                  // the exponent wraps
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(Replay_FloatToHalf(c.f), c.nHalf) << c.f;
		EXPECT_EQ(Replay_HalfToFloat(Replay_FloatToHalf(c.f)), c.fBack) << c.f;
	}
	// Exponent 0 is an ordinary power here, 2^-15 with the implied leading one, and not a
	// subnormal range. The pattern 0x0000 reads as zero, but 0x8000 does not: it is -2^-15.
	EXPECT_EQ(Replay_HalfToFloat(0x0001), std::ldexp(1.0f, -15) * (1.0f + 1.0f / 1024.0f));
	EXPECT_EQ(Replay_HalfToFloat(0x8000), -std::ldexp(1.0f, -15));
}

// ---- round trips --------------------------------------------------------------------------------

struct Record
{
	int32_t nFirst;     // window frame
	int32_t nCount;
	bool bKey;
	int8_t nSteer;
};

class ReplayRoundTrip : public ReplayBlock
{
protected:
	// Records the scene, keeps the window that Compress(nFrames) takes, compresses and decodes.
	void Run(const ReplayScene& scene, int nFrames = 0)
	{
		ReplayScenes_Record(scene);
		Take(nFrames);
	}

	// Saves the expected frames, compresses, lists the block's records and decodes, in that order,
	// because decoding replaces the recording in g_buffer. An ASSERT that fails here returns from
	// Take, not from the calling test.
	void Take(int nFrames)
	{
		g_fLevelTime = 12.5f;
		g_nNumRespawns = 2;
		// Zero, a negative count or more frames than were recorded all mean the whole recording.
		const int32_t n = nFrames > 0 && nFrames <= g_buffer.nFrames ? nFrames : g_buffer.nFrames;
		window.clear();
		for (int32_t i = 0; i < n; ++i)
		{
			// The window ends at the write index and may wrap around the ring. With 7200 frames
			// held and the write index at 100, the first slot is 100 - 7200 = -7100, which wraps
			// to 100, the oldest frame.
			int32_t nSlot = g_buffer.nWriteIndex - n + i;
			if (nSlot < 0)
				nSlot += g_buffer.nFrames;
			window.push_back(g_buffer.pFrames[nSlot]);
		}
		ReplayCompressedHeader* pHeader = Replay::Compress(nFrames, 0);
		ASSERT_NE(pHeader, nullptr);
		const uint64_t nStored = Replay_GetStoredLength(pHeader);
		ASSERT_GT(nStored, 0u);
		block.assign(reinterpret_cast<uint8_t*>(pHeader), reinterpret_cast<uint8_t*>(pHeader) + nStored);
		records.clear();
		int32_t nAt = 0;
		const uint32_t nRecords = Get(block, 8, 4);
		for (uint32_t r = 0; r < nRecords; ++r)
		{
			const uint8_t* p = block.data() + 144 + 20 * r;
			records.push_back(Record{nAt, p[2], (p[1] & k_nReplayFlagKey) != 0, int8_t(p[0])});
			nAt += p[2];
		}
		// The records must cover the window exactly, or the first frames just worked out would
		// point at the wrong frames.
		ASSERT_EQ(nAt, n);
		// Decodes a copy, so that block keeps the compressor's bytes for the tests to read.
		Bytes copy = block;
		ASSERT_EQ(Decode(copy), 1u);
		ASSERT_EQ(g_buffer.nFrames, n);
	}

	// The largest difference on a single axis, not the distance between the two points.
	float LargestPositionError() const
	{
		float fLargest = 0.0f;
		for (size_t i = 0; i < window.size(); ++i)
		{
			for (int a = 0; a < 3; ++a)
				fLargest = std::max(fLargest, std::fabs(Frame(int32_t(i)).v3Position[a] - window[i].v3Position[a]));
		}
		return fLargest;
	}

	// Frame i here is the recorded original of decoded Frame(i).
	std::vector<ReplayFrame> window;
	Bytes block;
	std::vector<Record> records;
};

TEST_F(ReplayRoundTrip, KeepsFlagsKeysRunEndsAndTouchesExact)
{
	ReplayScene scene;
	scene.nFrames = 3000;
	scene.bTouches = true;
	scene.bEvents = true;
	Run(scene);
	for (size_t i = 0; i < window.size(); ++i)
	{
		const ReplayFrame& original = window[i];
		const ReplayFrame& decoded = Frame(int32_t(i));
		ASSERT_EQ(+decoded.nFlags, +original.nFlags) << i;
		for (int t = 0; t < 2; ++t)
			ASSERT_EQ(decoded.aTouch[t][1] == 255, original.aTouch[t][1] == 255) << i << " touch " << t;
	}
	int nKeys = 0;
	for (const Record& record : records)
	{
		// A run stores its steer for its last frame, so that frame is exact, while the ones before
		// it are interpolated and not checked.
		const int32_t nLast = record.nFirst + record.nCount - 1;
		EXPECT_EQ(+Frame(nLast).nSteer, +window[size_t(nLast)].nSteer) << nLast;
		if (!record.bKey)
			continue;
		++nKeys;
		const ReplayFrame& original = window[size_t(record.nFirst)];
		const ReplayFrame& decoded = Frame(record.nFirst);
		for (int a = 0; a < 3; ++a)
		{
			EXPECT_EQ(+decoded.v3Position[a], +original.v3Position[a]) << record.nFirst;
			// A key keeps the high byte of each angle and drops the low one: 0x1534 comes back as
			// 0x1500.
			EXPECT_EQ(+decoded.anAngles[a], int16_t(uint16_t(original.anAngles[a]) & 0xFF00)) << record.nFirst;
		}
		EXPECT_EQ(+decoded.nCameraHeading, +original.nCameraHeading);
	}
	// The first frame and the respawn at 1800.
	EXPECT_EQ(nKeys, 2);

	for (int t = 0; t < 2; ++t)
	{
		const int32_t nKeyCount = int32_t(Get(block, t == 0 ? 16 : 20, 4));
		EXPECT_LT(nKeyCount, int32_t(window.size()) / 2) << "the curve predicts most frames";
		// The first track starts right behind the records and the second behind the first track's
		// keys, at three bytes a key.
		size_t nAt = 144 + 20 * records.size() + (t == 1 ? 3 * size_t(Get(block, 16, 4)) : 0);
		int32_t nFrame = 0;
		for (int32_t k = 0; k < nKeyCount; ++k, nAt += 3)
		{
			// A key's frame is the sum of the durations before it, while the last key is checked
			// against the window's last frame. Both coordinates must be exact on key frames.
			const int32_t nKeyFrame = k == nKeyCount - 1 ? int32_t(window.size()) - 1 : nFrame;
			const ReplayFrame& original = window[size_t(nKeyFrame)];
			EXPECT_EQ(block[nAt + 1], original.aTouch[t][1]) << nKeyFrame;
			EXPECT_EQ(+Frame(nKeyFrame).aTouch[t][1], +original.aTouch[t][1]) << nKeyFrame;
			EXPECT_EQ(+Frame(nKeyFrame).aTouch[t][2], +original.aTouch[t][2]) << nKeyFrame;
			nFrame += block[nAt];
		}
	}
}

// Positions are the running sums of the records' increments, as the format describes them.
TEST_F(ReplayRoundTrip, PositionsAreTheRunningSumsOfTheIncrements)
{
	ReplayScene scene;
	scene.nFrames = 2000;
	scene.fJitter = 0.05f;
	Run(scene);
	VL::Vec3 v3P, v3V;
	int32_t nFrame = 0;
	for (size_t r = 0; r < records.size(); ++r)
	{
		const uint8_t* p = block.data() + 144 + 20 * r;
		if (records[r].bKey)
		{
			for (int a = 0; a < 3; ++a)
			{
				const uint32_t nBits = Get(block, 144 + 20 * r + 6 + 2 * size_t(a), 2) | (Get(block, 144 + 20 * r + 12 + 2 * size_t(a), 2) << 16);
				std::memcpy(&v3P[a], &nBits, 4);
			}
			// A key restarts the motion: the speed goes back to zero, and the next run builds it
			// up again. Between runs without a key the speed carries over.
			v3V.SetZero();
			++nFrame;
			continue;
		}
		VL::Vec3 v3A1, v3A0;
		for (int a = 0; a < 3; ++a)
		{
			v3A1[a] = Replay_HalfToFloat(uint16_t(p[6 + 2 * a] | (p[7 + 2 * a] << 8)));
			v3A0[a] = Replay_HalfToFloat(uint16_t(p[12 + 2 * a] | (p[13 + 2 * a] << 8)));
		}
		const int32_t n = p[2];
		for (int32_t i = 0; i < n; ++i, ++nFrame)
		{
			// t starts at 0 and never reaches 1: a run of 4 uses 0, 0.25, 0.5 and 0.75. The first
			// frame therefore takes the start acceleration alone.
			const float t = float(i) / float(n);
			v3V += v3A1 * t + v3A0 * (1.0f - t);
			v3P += v3V;
			for (int a = 0; a < 3; ++a)
				ASSERT_EQ(+Frame(nFrame).v3Position[a], v3P[a]) << nFrame;
		}
	}
}

TEST_F(ReplayRoundTrip, AStillBoardRunsInLongestRunsAndStaysExact)
{
	ReplayScene scene = Scene(ReplayScenePath::Still, 1000);
	Run(scene);
	// Stops before the indexing below if there are too few records. One key and three runs of 254
	// cover 763 of the 1000 frames.
	ASSERT_GE(records.size(), 4u);
	EXPECT_TRUE(records[0].bKey);
	EXPECT_EQ(records[1].nCount, 254);
	EXPECT_EQ(records[2].nCount, 254);
	EXPECT_EQ(records[3].nCount, 254);
	for (size_t i = 0; i < window.size(); ++i)
	{
		for (int a = 0; a < 3; ++a)
			ASSERT_EQ(+Frame(int32_t(i)).v3Position[a], +window[0].v3Position[a]) << i;
	}
}

// 7200 frames with a grab every 100 give 72 starts. All of them must begin a record, but the block
// holds 64 state changes.
TEST_F(ReplayRoundTrip, GrabStartsBeginRecordsAndStateChangesUpToSixtyFour)
{
	ReplayScene scene = Scene(ReplayScenePath::Straight, 7200);
	scene.nGrabEvery = 100;
	Run(scene);
	const int32_t nChanges = block[136];
	ASSERT_EQ(nChanges, 64);
	// The state changes are the last part of the block, six bytes each, so they are found from its
	// end.
	const size_t nChangesAt = block.size() - 6 * size_t(nChanges);
	for (int32_t g = 0; g < 72; ++g)
	{
		const int32_t nStart = g * 100;
		bool bBegins = false;
		for (const Record& record : records)
			bBegins = bBegins || record.nFirst == nStart;
		EXPECT_TRUE(bBegins) << nStart;
		if (g < 64)
		{
			const uint8_t* p = block.data() + nChangesAt + 6 * size_t(g);
			EXPECT_EQ(p[0] | (p[1] << 8), nStart);
			EXPECT_EQ(int16_t(p[2] | (p[3] << 8)), +window[size_t(nStart)].anHand[0]);
			EXPECT_EQ(+Frame(nStart + 5).anHand[1], +window[size_t(nStart)].anHand[1]);
		}
	}
	// The 65th start is dropped: its frames keep the 64th change.
	EXPECT_EQ(+Frame(6410).anHand[0], +window[6300].anHand[0]);
	// Makes sure the two grabs differ. If they were equal, the check before this one would pass
	// even with the 65th change applied.
	EXPECT_NE(+window[6400].anHand[0], +window[6300].anHand[0]);

	// The format's length counts three bytes for a state change, though six are stored. With 64
	// changes the block is 192 bytes longer than that length.
	const uint64_t nLength = 144 + 20 * Get(block, 8, 4) + Get(block, 52, 4) + 3 * (Get(block, 16, 4) + Get(block, 20, 4) + uint64_t(nChanges));
	EXPECT_EQ(block.size(), nLength + 3 * uint64_t(nChanges));
}

// Events and their frame indices, read from the block.
std::vector<std::pair<int32_t, int32_t>> BlockEvents(const Bytes& block)
{
	const size_t nAt = 144 + 20 * size_t(Get(block, 8, 4)) + 3 * size_t(Get(block, 16, 4) + Get(block, 20, 4));
	const size_t nEnd = nAt + Get(block, 52, 4);
	std::vector<std::pair<int32_t, int32_t>> events;
	// The event reader works on a ring and a position, so the events are copied to the front of a
	// zeroed buffer and read from 0 without wrapping.
	std::vector<uint8_t> ring(2048, 0);
	std::copy(block.begin() + long(nAt), block.begin() + long(nEnd), ring.begin());
	int nPosition = 0;
	while (size_t(nPosition) < nEnd - nAt)
	{
		const int32_t nFrame = ring[size_t(nPosition)] | (ring[size_t(nPosition) + 1] << 8);
		nPosition += 2;
		events.emplace_back(nFrame, ReplayEvent_Id(Replay::GetTrickDataFromBuffer(ring.data(), nPosition)));
	}
	return events;
}

// 7300 frames overfill the ring of 7200, so the first 100 are lost and window frame f is recorded
// frame f + 100. The event at 5000 therefore carries the id 5100 % 360 = 60.
TEST_F(ReplayRoundTrip, AFullRingWindowKeepsItsFrameIndices)
{
	ReplayScene scene = Scene(ReplayScenePath::Straight, 7300);
	scene.nTrickEvery = 100;
	Run(scene);
	const auto events = BlockEvents(block);
	ASSERT_EQ(events.size(), 72u);
	bool bFound = false;
	for (const auto& [nFrame, nId] : events)
	{
		EXPECT_EQ(nFrame % 100, 0);
		EXPECT_EQ(nId, (nFrame + 100) % 360);
		EXPECT_NE(+Frame(nFrame).nTrickOffset, -1);
		bFound = bFound || nFrame == 5000;
	}
	EXPECT_TRUE(bFound);
}

// Taking 600 of 1000 frames starts the window at recorded frame 400. Events move to 0, 100 and so
// on, but keep their ids: the first is 400 % 360 = 40.
TEST_F(ReplayRoundTrip, APartialWindowStartsFromZeroAndRebasesItsEvents)
{
	ReplayScene scene = Scene(ReplayScenePath::Straight, 1000);
	scene.nTrickEvery = 100;
	Run(scene, 600);
	EXPECT_EQ(s_nOffsetIndex, 600);
	EXPECT_EQ(int32_t(Get(block, 4, 4)), 600);
	ASSERT_FALSE(records.empty());
	EXPECT_FALSE(records[0].bKey);
	EXPECT_EQ(records[0].nCount, 1);
	// One frame from position 0 reaches the first frame within the half floats' truncation.
	for (int a = 0; a < 3; ++a)
	{
		// Without a key, the first frame's position is a single half-float step from zero. Cutting
		// the fraction to 10 bits loses less than 1/1024 of the value.
		EXPECT_NEAR(+Frame(0).v3Position[a], +window[0].v3Position[a], std::fabs(window[0].v3Position[a]) / 1024.0f);
	}
	const auto events = BlockEvents(block);
	ASSERT_EQ(events.size(), 6u);
	for (size_t e = 0; e < events.size(); ++e)
	{
		EXPECT_EQ(events[e].first, int32_t(e) * 100);
		EXPECT_EQ(events[e].second, (400 + int32_t(e) * 100) % 360);
	}
}

TEST_F(ReplayRoundTrip, AnEmptyRecordingGivesNoBlock)
{
	Replay::Reset();
	EXPECT_EQ(Replay::Compress(0, 0), nullptr);
}

// The angle between a decoded frame's orientation and the recorded one, and the heading's.
float OrientationError(const ReplayFrame& decoded, const ReplayFrame& original)
{
	VL::Mat33 m33;
	// Multiplying one rotation by the other's transpose leaves the rotation between them, and its
	// angle is the error.
	VL::Mat33::MulByTranspose(ReplayPose_Get(decoded).m33Rotation, ReplayPose_Get(original).m33Rotation, m33);
	VL::Vec3 v3Axis;
	float fAngle;
	m33.GetRotationAxisAndMagnitude(v3Axis, fAngle);
	// Subtracting as 16-bit values takes the short way around: headings 32767 and -32768 differ by
	// one unit, not by 65535.
	float fHeading = float(int16_t(uint16_t(decoded.nCameraHeading) - uint16_t(original.nCameraHeading))) * k_fReplayAngleUnit;
	return std::max(std::fabs(fAngle), std::fabs(fHeading));
}

struct BoundCase
{
	const char* szName;
	ReplayScene scene;
	float fLargestPositionError;    // what the fit gives, with a margin of a quarter
};

void PrintTo(const BoundCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ReplayRoundTripBounds : public ReplayRoundTrip, public ::testing::WithParamInterface<BoundCase>
{
};

TEST_P(ReplayRoundTripBounds, KeepOrientationsWithinTheLastPassAndPositionsNearTheRide)
{
	const BoundCase& c = GetParam();
	Run(c.scene);
	// The allowed angle doubles with each pass: about 0.175 after one, 0.349 after two and 0.698
	// after three, plus a little for rounding. Reading s_nCompressPasses ties the limit to the
	// pass that produced this block.
	const float fLimit = std::ldexp(1.0f, s_nCompressPasses - 1) * 0.17453279f + 0.001f;
	float fLargest = 0.0f;
	for (const Record& record : records)
	{
		// Records of one or two frames are left out of the angle bound, but the position bound
		// below covers the whole window.
		if (record.nCount < 3)
			continue;
		for (int32_t i = record.nFirst; i < record.nFirst + record.nCount; ++i)
			fLargest = std::max(fLargest, OrientationError(Frame(i), window[size_t(i)]));
	}
	EXPECT_LE(fLargest, fLimit);
	const float fPosition = LargestPositionError();
	EXPECT_LE(fPosition, c.fLargestPositionError);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayRoundTripBounds,
	::testing::Values(BoundCase{"Straight", Scene(ReplayScenePath::Straight, 301), 0.0165f * 1.25f},
		BoundCase{"Circle", Scene(ReplayScenePath::Circle, 1000), 0.514f * 1.25f},
		BoundCase{"Riding", Scene(ReplayScenePath::Riding, 3000), 0.0576f * 1.25f},
		BoundCase{"Jitter", Scene(ReplayScenePath::Riding, 3000, 0.5f), 0.00237f * 1.25f}),
	[](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.szName); });

// A long, noisy ride has to force at least a second pass, and the number of passes may not go
// above 20.
TEST_F(ReplayRoundTrip, JitterTakesMorePassesAndStopsByItsRules)
{
	Run(Scene(ReplayScenePath::Riding, 7200, 0.5f));
	const int32_t nRecords = int32_t(Get(block, 8, 4));
	EXPECT_GT(s_nCompressPasses, 1);
	EXPECT_LE(s_nCompressPasses, 20);
	// One pass fewer would have stopped on the size rule already, unless it did not shrink.
	if (s_nCompressPasses < 20)
	{
		EXPECT_TRUE((nRecords * 20) / 1024 <= 48 || nRecords > 2509);
	}
}

// Counts allocations around the two calls alone. The checks and the length query stay outside the
// counted sections, and the compressor's block goes straight to the decoder because copying it
// into a vector would allocate.
TEST_F(ReplayRoundTrip, NeitherCompressNorDecompressAllocates)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	ReplayScene scene;
	scene.nFrames = 2000;
	scene.bTouches = true;
	scene.bEvents = true;
	scene.nGrabEvery = 150;
	ReplayScenes_Record(scene);
	g_fLevelTime = 1.0f;
	HeapCounter_Start();
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	const int nCompress = HeapCounter_Stop();
	ASSERT_NE(pHeader, nullptr);
	const uint64_t nStored = Replay_GetStoredLength(pHeader);
	HeapCounter_Start();
	const uint32_t nResult = Replay::Decompress(pHeader, size_t(nStored));
	const int nDecompress = HeapCounter_Stop();
	EXPECT_EQ(nResult, 1u);
	EXPECT_EQ(nCompress, 0);
	EXPECT_EQ(nDecompress, 0);
}

} // namespace
