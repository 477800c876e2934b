/*
 * Drives the replay recorder through its global state: a ring of 7200 frames and a 2048-byte ring
 * of events. Replay::AddNode writes a frame at nWriteIndex, and the event calls append to the
 * newest frame, each event led by that frame's slot in two bytes, low byte first. A frame's
 * nTrickOffset is the ring position of its first event, or -1 for none, so dropping events has to
 * move offsets too. Buffers must exist before anything is recorded, and the fixtures create and
 * release them. Later tests check what Reset, Restart and ForceCameraPosition do to the board, the
 * camera and the start values.
 */
#include "game/replay/Replay.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "engine/Allocation.h"
#include "game/camera/Camera.h"
#include "game/control/BoardHooks.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/ReplayPose.h"
#include "platform/Folders.h"
#include "support/EnglishTexts.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Gives a test empty rings and a set of node values that already passes the recording gate, so a
// test changes just the fields it is about. The rings are globals, which is why TearDown has to
// release them before the next test.
class ReplayRings : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
		// index frames that were not allocated.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		panel = TouchPanel{};
		panel.nWidth = 640;
		panel.nHeight = 960;
		values.bParkLoaded = true;
		values.nPlayTick = 100;
		values.fSpeedSquared = 1.0f;
		values.pTouchPanel = &panel;
	}
	void TearDown() override
	{
		// A listener's user pointer can name a vector local to the test body, which is gone by
		// now; it is dropped before anything else can raise an event.
		Replay_SetEventListener(nullptr, nullptr);
		Replay_FinaliseBuffers();
	}

	void Record(int32_t nFrames)
	{
		for (int32_t i = 0; i < nFrames; ++i)
			Replay::AddNode(values);
	}

	// nWriteIndex names the slot to be written next, so the newest frame lies one behind it, and
	// at 0 that is the last slot. At least one frame must have been recorded. The reference points
	// into the ring, so copy the frame to keep its values past an overwrite.
	const ReplayFrame& Newest() const
	{
		const int32_t nSlot = g_buffer.nWriteIndex == 0 ? k_nReplayFrames - 1 : g_buffer.nWriteIndex - 1;
		return g_buffer.pFrames[nSlot];
	}

	// The events from nTrickStart, each as its frame index and value.
	std::vector<std::pair<int32_t, uint64_t>> Events() const
	{
		std::vector<std::pair<int32_t, uint64_t>> events;
		int32_t nRead = 0;
		int nAt = g_buffer.nTrickStart;
		while (nRead < g_buffer.nTrickBytes)
		{
			// Two bytes, low one first: 0x1F, 0x1C is 0x1C1F, slot 7199. Both reads are masked
			// because the pair itself can straddle the ring's end.
			const int32_t nFrame = g_buffer.trickRing[nAt & 2047] | (g_buffer.trickRing[(nAt + 1) & 2047] << 8);
			int nCode = (nAt + 2) & 2047;
			const uint64_t nValue = Replay::GetTrickDataFromBuffer(g_buffer.trickRing, nCode);
			// The mask makes the difference right across the wrap: a 5-byte event at 2046 ends at
			// 3, and (3 - 2046) & 2047 is 5.
			nRead += (nCode - nAt) & 2047;
			nAt = nCode;
			events.emplace_back(nFrame, nValue);
		}
		EXPECT_EQ(nRead, g_buffer.nTrickBytes) << "the last event runs past the bytes held";
		return events;
	}

	TouchPanel panel;
	ReplayNodeValues values;
};

struct GateCase
{
	const char* szName;
	bool bParkLoaded;
	int32_t nPlayTick;
	float fSpeedSquared;
	bool bRecorded;
};

void PrintTo(const GateCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ReplayGate : public ReplayRings, public ::testing::WithParamInterface<GateCase>
{
};

// The cases sit on the edges of the gate: play tick 16 is refused and 17 accepted, and a squared
// speed of 0.01 is refused while 0.0101 passes. A refused call must leave the write index alone as
// well as the count.
TEST_P(ReplayGate, RecordsOnlyInPlayOnceTheBoardMoves)
{
	const GateCase& c = GetParam();
	values.bParkLoaded = c.bParkLoaded;
	values.nPlayTick = c.nPlayTick;
	values.fSpeedSquared = c.fSpeedSquared;
	Replay::AddNode(values);
	ASSERT_EQ(g_buffer.nFrames, c.bRecorded ? 1 : 0);
	EXPECT_EQ(g_buffer.nWriteIndex, c.bRecorded ? 1 : 0);
	if (c.bRecorded)
	{
		EXPECT_TRUE(g_buffer.pFrames[0].nFlags & k_nReplayFlagKey);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayGate,
	::testing::Values(GateCase{"NoPark", false, 100, 1.0f, false}, GateCase{"Tick16", true, 16, 1.0f, false},
		GateCase{"StillAtFirstFrame", true, 17, 0.01f, false}, GateCase{"MovingAtTick17", true, 17, 0.0101f, true}),
	[](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.szName); });

// The speed test applies to an empty ring; once a frame is held, a still board is recorded too.
// The respawn flag is set when the buffers are created, and the frame that takes the key bit also
// clears it, so the bit cannot spread to the next frame.
TEST_F(ReplayRings, KeyBitMarksTheFirstFrameAndTheFrameAfterARespawnOnce)
{
	values.fSpeedSquared = 0.0101f;
	Record(1);
	values.fSpeedSquared = 0.0f;    // a held ring records a still board
	Record(1);
	ASSERT_EQ(g_buffer.nFrames, 2);
	EXPECT_TRUE(g_buffer.pFrames[0].nFlags & k_nReplayFlagKey);
	EXPECT_FALSE(g_buffer.pFrames[1].nFlags & k_nReplayFlagKey);
	EXPECT_FALSE(g_bReplayJustRespawned);

	g_bReplayJustRespawned = true;
	Record(2);
	EXPECT_TRUE(g_buffer.pFrames[2].nFlags & k_nReplayFlagKey);
	EXPECT_FALSE(g_bReplayJustRespawned);
	EXPECT_FALSE(g_buffer.pFrames[3].nFlags & k_nReplayFlagKey);
}

// Traces the conversions into the stored frame. Steering 0.5 × 127 is 63.5 and is cut to 63; one
// radian is stored as 10430; the hand values 0.1 and -0.3 become 204 and -614, cut toward zero as
// well.
TEST_F(ReplayRings, WritesTheFrameBytes)
{
	values.fSteer = 0.5f;
	values.nFlags = 0xF7;
	values.afHand[0] = 0.1f;
	values.afHand[1] = -0.3f;
	values.eaAngles = VL::EulerAngles(-3.14159265f, 1.0f, 0.0f);
	values.fCameraHeading = -1.5f;
	values.v3Position = VL::Vec3(1.5f, -2.0f, 3.25f);
	values.v3CameraPosition = VL::Vec3(4.0f, 5.0f, 6.0f);
	panel.entries[0].nPressed = 1;
	panel.entries[0].nX = 640;
	panel.entries[0].nY = 960;
	Record(1);
	const ReplayFrame first = Newest();
	// The unary plus passes a promoted temporary, so a byte-sized field prints as a number and not
	// as a character when a check fails.
	EXPECT_EQ(+first.nSteer, 63);
	// The given flags 0xF7 leave bit 0x08 free, and the key bit of a first frame fills it. The
	// second frame below keeps 0xF7, since the key has been used up.
	EXPECT_EQ(+first.nFlags, 0xFF);
	EXPECT_EQ(+first.anAngles[0], -32767);
	EXPECT_EQ(+first.anAngles[1], 10430);
	EXPECT_EQ(+first.anAngles[2], 0);
	EXPECT_EQ(+first.nCameraHeading, int16_t(-1.5f * 10430.387f));
	EXPECT_EQ(+first.nTrickOffset, -1);
	EXPECT_EQ(+first.anHand[0], 204);
	EXPECT_EQ(+first.anHand[1], -614);
	EXPECT_EQ(+first.v3Position[0], 1.5f);
	EXPECT_EQ(+first.v3Position[2], 3.25f);
	EXPECT_EQ(+first.v3CameraPosition[1], 5.0f);
	EXPECT_EQ(+first.aTouch[0][0], 0);
	EXPECT_EQ(+first.aTouch[0][1], 254);
	EXPECT_EQ(+first.aTouch[0][2], 254);
	// Entry 1 was never pressed, so both its coordinates hold 255. Entry 0 at the far corner of
	// the 640 × 960 panel reaches 254 and stays distinct from that.
	EXPECT_EQ(+first.aTouch[1][0], 0);
	EXPECT_EQ(+first.aTouch[1][1], 255);
	EXPECT_EQ(+first.aTouch[1][2], 255);

	values.fSteer = -1.0f;
	Record(1);
	EXPECT_EQ(+Newest().nSteer, -127);
	EXPECT_EQ(+Newest().nFlags, 0xF7);
}

struct TouchCase
{
	int32_t nX, nY;
	uint8_t nByteX, nByteY;
};

void PrintTo(const TouchCase& c, std::ostream* pOut)
{
	*pOut << c.nX << ", " << c.nY;
}

class ReplayTouchBytes : public ReplayRings, public ::testing::WithParamInterface<TouchCase>
{
};

// A touch off the table stays on its edge: 255 is "finger up".
TEST_P(ReplayTouchBytes, ScaleToTheTableAndStayBelowFingerUp)
{
	const TouchCase& c = GetParam();
	panel.entries[1].nPressed = 1;
	panel.entries[1].nX = c.nX;
	panel.entries[1].nY = c.nY;
	Record(1);
	EXPECT_EQ(+Newest().aTouch[1][1], c.nByteX);
	EXPECT_EQ(+Newest().aTouch[1][2], c.nByteY);
}

// Coordinates scale by 254 over the panel size and are cut: 639 × 254 / 640 is 253.6, stored as
// 253, and 320 gives 127. 645 and 2000 clamp to 254, negative ones to 0.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayTouchBytes,
	::testing::Values(TouchCase{640, 960, 254, 254}, TouchCase{639, 0, 253, 0}, TouchCase{320, 480, 127, 127},
		TouchCase{645, 2000, 254, 254}, TouchCase{-3, -100, 0, 0}));

// The listener hears an event even when the ring has no frame to attach it to. Its lambda captures
// nothing so that it converts to a plain function pointer, and the vector travels through pUser
// instead.
TEST_F(ReplayRings, EventsBeforeTheFirstFrameChangeNothingButAreReported)
{
	std::vector<uint64_t> reported;
	Replay_SetEventListener([](uint64_t nEvent, void* pUser) { static_cast<std::vector<uint64_t>*>(pUser)->push_back(nEvent); }, &reported);
	Replay::AddTrick(359, 200);
	Replay::AddGrind(26, 300);
	Replay::AddComboEnd(k_nReplayComboLanded);
	EXPECT_EQ(g_buffer.nTrickBytes, 0);
	EXPECT_EQ(g_buffer.nTrickWrite, 0);
	// With nWriteIndex at 0, the slot behind it is the last one. An append that skipped the
	// empty-ring check would put its offset there.
	EXPECT_EQ(+g_buffer.pFrames[k_nReplayFrames - 1].nTrickOffset, -1);
	ASSERT_EQ(reported.size(), 3u);
	EXPECT_EQ(ReplayEvent_Id(reported[0]), 359);
	EXPECT_EQ(ReplayEvent_Quality(reported[0]), 200u);
	EXPECT_EQ(ReplayEvent_Kind(reported[1]), k_nReplayEventGrind);
	EXPECT_EQ(ReplayEvent_Quality(reported[1]), 300u);
	EXPECT_EQ(ReplayEvent_Code(reported[2]), 0x40);
}

// Filling all 7200 slots brings the write index back to 0, so the newest frame is 7199, or 0x1C1F.
// Trick 359 is split into its low six bits and the rest: 39 + 5 × 64.
TEST_F(ReplayRings, EventsCarryTheSlotOfTheNewestFrame)
{
	Record(k_nReplayFrames);
	ASSERT_EQ(g_buffer.nWriteIndex, 0);
	Replay::AddTrick(359, 200);
	Replay::AddTrick(3, 7);
	const uint8_t anExpected[] = {0x1F, 0x1C, 39, 5, 200, 0x1F, 0x1C, 3, 0, 7};
	ASSERT_EQ(g_buffer.nTrickBytes, 10);
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(g_buffer.trickRing[i], anExpected[i]) << i;
	// The second trick does not move the offset, which stays at the frame's first event.
	EXPECT_EQ(+g_buffer.pFrames[7199].nTrickOffset, 0);
}

// A landed or lost combo takes three bytes: the slot and the marker. The call before any frame and
// the one with 0x00 add nothing, so frame 2 owns bytes 0 to 2 and frame 3 starts at 3, its trick
// and its marker filling eight more.
TEST_F(ReplayRings, ComboEndsAppendTheirMarker)
{
	Replay::AddComboEnd(k_nReplayComboLost);
	EXPECT_EQ(g_buffer.nTrickBytes, 0);
	Record(3);
	Replay::AddComboEnd(k_nReplayComboLanded);
	Replay::AddComboEnd(0x00);      // not a marker
	Record(1);
	Replay::AddTrick(10, 1);
	Replay::AddComboEnd(k_nReplayComboLost);
	const uint8_t anExpected[] = {2, 0, 0x40, 3, 0, 10, 0, 1, 3, 0, 0xC0};
	ASSERT_EQ(g_buffer.nTrickBytes, int32_t(sizeof(anExpected)));
	for (size_t i = 0; i < sizeof(anExpected); ++i)
		EXPECT_EQ(g_buffer.trickRing[i], anExpected[i]) << i;
	EXPECT_EQ(+g_buffer.pFrames[2].nTrickOffset, 0);
	EXPECT_EQ(+g_buffer.pFrames[3].nTrickOffset, 3);
}

// Frame 0 owns 5 + 3 bytes and frame 1 owns 5, 13 in all. The recording then fills up, and writing
// slot 0 again must release the first 8 bytes: an event left behind would carry a slot number that
// now means a newer frame.
TEST_F(ReplayRings, OverwritingAFrameDropsExactlyItsEvents)
{
	Record(1);
	Replay::AddTrick(1, 1);
	Replay::AddGrindStart();
	Record(1);
	Replay::AddGrind(2, 2);
	Record(k_nReplayFrames - 2);
	ASSERT_EQ(g_buffer.nTrickBytes, 13);

	Record(1);      // slot 0 again
	EXPECT_EQ(g_buffer.nTrickStart, 8);
	EXPECT_EQ(g_buffer.nTrickBytes, 5);
	EXPECT_EQ(+g_buffer.pFrames[0].nTrickOffset, -1);
	EXPECT_EQ(+g_buffer.pFrames[1].nTrickOffset, 8);
	const auto events = Events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].first, 1);
	EXPECT_EQ(ReplayEvent_Kind(events[0].second), k_nReplayEventGrind);

	// Slot 1 is overwritten next, and its grind was the last event held, so the ring ends up
	// empty.
	Record(1);
	EXPECT_EQ(g_buffer.nTrickBytes, 0);
	EXPECT_EQ(+g_buffer.pFrames[1].nTrickOffset, -1);
}

// 500 tricks of 5 bytes need 2500 bytes, while 409 of them (2045) fit and 410 (2050) do not. The
// oldest 91 go whole, so the events left begin at frame 91. Ids run to 359 to use both id bytes,
// and qualities wrap as bytes.
TEST_F(ReplayRings, AFullEventRingDropsWholeOldestEvents)
{
	for (int32_t i = 0; i < 500; ++i)
	{
		Record(1);
		Replay::AddTrick(i % 360, uint8_t(i));
	}
	EXPECT_EQ(g_buffer.nTrickBytes, 409 * 5);
	const auto events = Events();
	ASSERT_EQ(events.size(), 409u);
	for (size_t e = 0; e < events.size(); ++e)
	{
		const int32_t i = 91 + int32_t(e);
		ASSERT_EQ(events[e].first, i);
		EXPECT_EQ(ReplayEvent_Id(events[e].second), i % 360);
		EXPECT_EQ(ReplayEvent_Quality(events[e].second), uint32_t(uint8_t(i)));
	}
	// Frame 90 is still recorded but has lost its event, so its offset must be -1; frame 91 now
	// owns the start of the ring.
	EXPECT_EQ(+g_buffer.pFrames[90].nTrickOffset, -1);
	EXPECT_EQ(+g_buffer.pFrames[91].nTrickOffset, g_buffer.nTrickStart);
}

// Space is freed one event at a time from the oldest end. The frame that owned the freed event
// must move on to its next event, or to -1 once the next one belongs to another frame.
TEST_F(ReplayRings, AFrameThatLosesItsFirstEventPointsAtItsNext)
{
	Record(1);
	Replay::AddTrick(5, 5);
	Replay::AddGrindStart();
	Replay::AddTrick(6, 6);
	Record(1);
	// 13 bytes in frame 0, then 3-byte markers up to 2046 bytes in all.
	for (int i = 0; i < 677; ++i)
		Replay::AddTrickStart();
	// 13 + 677 × 3 is 2044. Five more would make 2049, so the 5-byte trick goes and 2044 are held
	// again; the next append frees the 3-byte marker and leaves 2046, and the one after frees
	// another 5.
	ASSERT_EQ(g_buffer.nTrickBytes, 2044);
	Replay::AddGrind(1, 1);     // needs 5: frees the first trick only
	EXPECT_EQ(g_buffer.nTrickStart, 5);
	EXPECT_EQ(+g_buffer.pFrames[0].nTrickOffset, 5);
	Replay::AddTrick(7, 7);     // frees the marker only
	EXPECT_EQ(g_buffer.nTrickStart, 8);
	EXPECT_EQ(+g_buffer.pFrames[0].nTrickOffset, 8);
	Replay::AddTrick(7, 7);     // frees the second trick: frame 0 has none left
	EXPECT_EQ(g_buffer.nTrickStart, 13);
	EXPECT_EQ(+g_buffer.pFrames[0].nTrickOffset, -1);
	EXPECT_LE(g_buffer.nTrickBytes, k_nReplayTrickRingHeld);
	const auto events = Events();
	EXPECT_EQ(events.front().first, 1);
	EXPECT_EQ(ReplayEvent_Id(events.back().second), 7);
}

// One encoded event without its two slot bytes, and what the decoder should make of it. nMoved is
// the number of bytes the decoder must consume, which differs between layouts: a short old trick
// takes 2, a current one 3.
struct CodeCase
{
	const char* szName;
	bool bOldRepresentation;
	std::vector<uint8_t> bytes;
	int32_t nId;
	uint8_t nCode;
	uint8_t nKind;
	uint32_t nQuality;
	int nMoved;
};

void PrintTo(const CodeCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ReplayEventCodes : public ::testing::TestWithParam<CodeCase>
{
protected:
	// The layout switch is global, and the tests that decode with the current layout need it
	// false.
	void TearDown() override { s_bNewTrickRepresentation = false; }
};

// Read from every start near the end of the ring, so that the event wraps at each of its bytes.
TEST_P(ReplayEventCodes, ReadWithTheirKindIdAndQuality)
{
	const CodeCase& c = GetParam();
	// A true value selects the cases marked old, whatever the flag's name suggests. There 255
	// escapes a full id byte, so 255, 200, 200 is trick 200 with quality 200, and 39, 9 needs no
	// escape.
	s_bNewTrickRepresentation = c.bOldRepresentation;
	for (int nStart : {0, 2045, 2046, 2047})
	{
		// The ring is filled with 0xEE so that a read past the event's own bytes shows up in the
		// id or quality.
		std::vector<uint8_t> ring(2048, 0xEE);
		for (size_t i = 0; i < c.bytes.size(); ++i)
			ring[(nStart + i) & 2047] = c.bytes[i];
		int nPosition = nStart;
		const uint64_t nValue = Replay::GetTrickDataFromBuffer(ring.data(), nPosition);
		EXPECT_EQ(ReplayEvent_Id(nValue), c.nId) << nStart;
		EXPECT_EQ(ReplayEvent_Code(nValue), c.nCode) << nStart;
		EXPECT_EQ(ReplayEvent_Kind(nValue), c.nKind) << nStart;
		EXPECT_EQ(ReplayEvent_Quality(nValue), c.nQuality) << nStart;
		// From 2045 a three-byte event ends exactly at the ring's end, and the position must come
		// back as 0, not 2048.
		EXPECT_EQ(nPosition, (nStart + c.nMoved) & 2047) << nStart;
		EXPECT_EQ(nValue >> 48, 0u);
	}
}

// The top two bits of the code give the kind and the low six the id: 0x9A is 0x80 + 26, a grind,
// and its quality is 0x2C + 0x01 × 256 = 300. Landed and lost are 0x40 and 0xC0 with id 0, while
// 193 to 195 are 0xC0 plus 1 to 3.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayEventCodes,
	::testing::Values(CodeCase{"Trick359", false, {39, 5, 200}, 359, 39, 0x00, 200, 3},
		CodeCase{"Grind26", false, {0x9A, 0x2C, 0x01}, 26, 0x9A, 0x80, 300, 3},
		CodeCase{"GrindStart", false, {193}, 1, 193, 0xC0, 0, 1}, CodeCase{"TrickStart", false, {194}, 2, 194, 0xC0, 0, 1},
		CodeCase{"LateTrickStart", false, {195}, 3, 195, 0xC0, 0, 1}, CodeCase{"Landed", false, {0x40}, 0, 0x40, 0x40, 0, 1},
		CodeCase{"Lost", false, {0xC0}, 0, 0xC0, 0xC0, 0, 1},
		CodeCase{"OldEscapedTrick", true, {255, 200, 200}, 200, 200, 0x00, 200, 3},
		CodeCase{"OldShortTrick", true, {39, 9}, 39, 39, 0x00, 9, 2},
		CodeCase{"OldGrind", true, {0x9A, 0x2C, 0x01}, 26, 0x9A, 0x80, 300, 3}),
	[](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.szName); });

// Ties the writer to the reader: the exact bytes are checked first, then decoded. Two events of 5
// bytes and three markers of 3 make the 19 bytes expected, all led by slot 0.
TEST_F(ReplayRings, AppendsEncodeAsTheReaderReads)
{
	Record(1);
	Replay::AddTrick(359, 200);
	Replay::AddGrind(26, 300);
	Replay::AddGrindStart();
	Replay::AddTrickStart();
	Replay::AddLateTrickStart();
	const uint8_t anExpected[] = {0, 0, 39, 5, 200, 0, 0, 0x9A, 0x2C, 0x01, 0, 0, 193, 0, 0, 194, 0, 0, 195};
	ASSERT_EQ(g_buffer.nTrickBytes, int32_t(sizeof(anExpected)));
	for (size_t i = 0; i < sizeof(anExpected); ++i)
		EXPECT_EQ(g_buffer.trickRing[i], anExpected[i]) << i;
	const auto events = Events();
	ASSERT_EQ(events.size(), 5u);
	EXPECT_EQ(ReplayEvent_Id(events[0].second), 359);
	EXPECT_EQ(ReplayEvent_Id(events[1].second), 26);
	EXPECT_EQ(ReplayEvent_Id(events[4].second), 3);
}

// The board control starts a trick through its hook: the recording gets the trick-start marker.
TEST_F(ReplayRings, TheBoardsTrickStartHookMarksTheRecording)
{
	Record(1);
	g_boardHooks.pfnAddTrickStart();
	const uint8_t anExpected[] = {0, 0, 194};
	ASSERT_EQ(g_buffer.nTrickBytes, int32_t(sizeof(anExpected)));
	for (size_t i = 0; i < sizeof(anExpected); ++i)
		EXPECT_EQ(g_buffer.trickRing[i], anExpected[i]) << i;
}

// The ghost keeps its frames and frame count through a reset but loses its events. Its offsets
// must therefore return to -1 with those of the recording, or they would point into an emptied
// ring.
TEST_F(ReplayRings, ResetEmptiesTheRecordingAndKeepsTheGhostsFrames)
{
	Record(5);
	Replay::AddTrick(1, 1);
	g_ghost.nFrames = 5;
	g_ghost.pFrames[2] = g_buffer.pFrames[2];
	g_ghost.pFrames[2].nTrickOffset = 7;
	g_ghost.pFrames[3].nTrickOffset = 0;
	g_ghost.nTrickBytes = g_ghost.nTrickWrite = 9;
	g_ghost.nTrickStart = 3;
	s_nOffsetIndex = 5;
	s_bNewTrickRepresentation = true;
	g_bHasRotation = false;

	Replay::Reset();
	EXPECT_EQ(g_buffer.nFrames, 0);
	EXPECT_EQ(g_buffer.nWriteIndex, 0);
	EXPECT_EQ(g_buffer.nPlayIndex, 0);
	EXPECT_EQ(g_buffer.nTrickBytes, 0);
	EXPECT_EQ(g_buffer.nTrickWrite, 0);
	EXPECT_EQ(g_ghost.nFrames, 5);
	EXPECT_EQ(g_ghost.nTrickBytes, 0);
	EXPECT_EQ(g_ghost.nTrickStart, 0);
	EXPECT_EQ(g_ghost.nTrickWrite, 0);
	EXPECT_EQ(+g_ghost.pFrames[2].v3Position[0], +g_buffer.pFrames[2].v3Position[0]);
	EXPECT_EQ(+g_ghost.pFrames[2].nFlags, +g_buffer.pFrames[2].nFlags);
	// All slots are checked, not just the five in use, because a stale offset in an unused slot
	// would surface once that slot is reached.
	for (int32_t i = 0; i < k_nReplayFrames; ++i)
	{
		ASSERT_EQ(+g_buffer.pFrames[i].nTrickOffset, -1) << i;
		ASSERT_EQ(+g_ghost.pFrames[i].nTrickOffset, -1) << i;
	}
	EXPECT_EQ(s_nOffsetIndex, 0);
	EXPECT_FALSE(s_bNewTrickRepresentation);
	EXPECT_TRUE(g_bHasRotation);
}

// Reset copies the positions as they are, so those compare exactly. The angles are read back out
// of the board's matrix and need a tolerance.
TEST_F(ReplayRings, ResetTakesTheStartFrameOfTheBoardAndCamera)
{
	// A value no reset would write, so that "nothing taken" does not depend on what ran before.
	g_v3ReplayStartPos = VL::Vec3(7.0f, -7.0f, 7.0f);
	Replay::Reset();
	EXPECT_EQ(g_v3ReplayStartPos, VL::Vec3(7.0f, -7.0f, 7.0f)) << "no board: nothing taken";
	VL::DynamicObjectSkateboard body;
	body.frame = VL::MFrame(ReplayPose_Rotation(0.3f, 1.0f, -0.5f), VL::Vec3(1.0f, 2.0f, 3.0f));
	Camera camera;
	camera.transform.v3Translation = VL::Vec3(-4.0f, 5.0f, 6.0f);
	g_pDynamicObjectSkateboard = &body;
	g_pCamera = &camera;
	Replay::Reset();
	// body and camera are locals, so the globals must let go of them before the test returns.
	g_pDynamicObjectSkateboard = nullptr;
	g_pCamera = nullptr;
	EXPECT_EQ(g_v3ReplayStartPos, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(g_v3ReplayStartCamPos, VL::Vec3(-4.0f, 5.0f, 6.0f));
	EXPECT_NEAR(g_eaReplayStartAngles.x, 0.3f, 1e-5f);
	EXPECT_NEAR(g_eaReplayStartAngles.y, 1.0f, 1e-5f);
	EXPECT_NEAR(g_eaReplayStartAngles.z, -0.5f, 1e-5f);
	g_v3ReplayStartPos = g_v3ReplayStartCamPos = VL::Vec3(0.0f, 0.0f, 0.0f);
}

// While the ring is not full, playback starts at write index minus frame count: 50 - 40 is 10.
// With 7200 frames held it starts one past the write index: 100 gives 101, and 7199 wraps to 0.
struct RestartCase
{
	int32_t nWriteIndex;
	int32_t nFrames;
	int32_t nStart;
};

class ReplayRestartIndex : public ReplayRings, public ::testing::WithParamInterface<RestartCase>
{
};

TEST_P(ReplayRestartIndex, StartsAtTheOldestFrameHeld)
{
	const RestartCase& c = GetParam();
	// In free skate Restart moves just the playback index, which matters here because this fixture
	// sets up neither a board nor a camera.
	g_eGameType = eGameTypeFreeSkate;
	g_buffer.nWriteIndex = c.nWriteIndex;
	g_buffer.nFrames = c.nFrames;
	g_buffer.nPlayIndex = -7;
	Replay::Restart();
	EXPECT_EQ(g_buffer.nPlayIndex, c.nStart);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayRestartIndex,
	::testing::Values(RestartCase{50, 40, 10}, RestartCase{100, 100, 0}, RestartCase{7199, 7200, 0},
		RestartCase{100, 7200, 101}, RestartCase{0, 7200, 1}));

// A board and a camera in known places, and a run recorded elsewhere; each test says where the run
// starts and checks where playback puts them.
class ReplayPlayback : public ReplayRings
{
protected:
	void SetUp() override
	{
		ReplayRings::SetUp();
		// The board and the camera start at distinct places that the runs do not use, so a test
		// can tell a placed object from an untouched one.
		body.frame = VL::MFrame(ReplayPose_Rotation(0.2f, 0.4f, 0.1f), VL::Vec3(9.0f, 9.0f, 9.0f));
		body.v3Velocity = VL::Vec3(3.0f, 0.0f, 0.0f);
		camera.transform.v3Translation = VL::Vec3(-9.0f, -9.0f, -9.0f);
		g_pDynamicObjectSkateboard = &body;
		g_pCamera = &camera;
		g_touchPanel.entries[0].nPressed = 1;
	}
	void TearDown() override
	{
		g_pDynamicObjectSkateboard = nullptr;
		g_pCamera = nullptr;
		g_eGameType = eGameTypeFreeSkate;
		g_missionState = MissionState();
		g_v3ReplayStartPos = g_v3ReplayStartCamPos = VL::Vec3(0.0f, 0.0f, 0.0f);
		g_eaReplayStartAngles = VL::EulerAngles();
		// The base runs last, mirroring SetUp: the board, camera and game state are unhooked while
		// the buffers still exist.
		ReplayRings::TearDown();
	}

	// The camera's back row points from the board to the eye, and its rows stay orthonormal.
	void ExpectLooksAtBoard() const
	{
		const VL::Vec3 d = camera.transform.v3Translation - body.frame.v3Translation;
		const VL::Vec3 back = camera.transform.m33Rotation[2];
		// Both vectors have length one, so a dot product of 1 means they are parallel. The eye
		// must not sit on the board, or the division by the length fails.
		EXPECT_NEAR(back.Dot(d / d.Length()), 1.0f, 1e-5f);
		EXPECT_NEAR(camera.transform.m33Rotation[0].y, 0.0f, 1e-6f) << "the side row stays level";
		EXPECT_NEAR(camera.transform.m33Rotation[0].Dot(back), 0.0f, 1e-5f);
	}

	VL::DynamicObjectSkateboard body;
	Camera camera;
};

// A mission start wins over the recorded one: position, angles and eye come from g_missionState.
// The earlier speed of 3 must be gone, or the body would drift off its start.
TEST_F(ReplayPlayback, AMissionWithAStartPutsBoardAndCameraThere)
{
	g_eGameType = eGameTypeMission;
	g_missionState.bHasStart = 1;
	g_missionState.v3StartPosition = VL::Vec3(1.0f, 2.0f, 3.0f);
	g_missionState.eaStartAngles = VL::EulerAngles(0.0f, 1.0f, 0.0f);
	g_missionState.v3StartCameraPosition = VL::Vec3(1.0f, 4.0f, 8.0f);
	Replay::Restart();

	EXPECT_EQ(body.frame.v3Translation, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(body.v3Velocity, VL::Vec3(0.0f, 0.0f, 0.0f)) << "the body is cleared of motion";
	VL::EulerAngles angles;
	angles.Initialise(body.frame.m33Rotation);
	EXPECT_NEAR(angles.y, 1.0f, 1e-5f);
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(1.0f, 4.0f, 8.0f));
	EXPECT_EQ(camera.v3Anchor, VL::Vec3(1.0f, 4.0f, 8.0f));
	ExpectLooksAtBoard();
	EXPECT_EQ(g_touchPanel.entries[0].nPressed, 0) << "the screen presses are cleared";
}

// The eye is straight above the board at first, (0, 6, 0) away, which leaves no horizontal part to
// build a level side row from, so identity is expected. The second start is (-3, 3, 4) away and
// must give an ordinary look-at again.
TEST_F(ReplayPlayback, WatchingTheLastRunStartsWhereItBeganAndAVerticalViewTakesThePlainAxes)
{
	g_eGameType = eGameTypeReplay;
	g_v3ReplayStartPos = VL::Vec3(5.0f, 0.0f, 5.0f);
	g_v3ReplayStartCamPos = VL::Vec3(5.0f, 6.0f, 5.0f);
	Replay::Restart();
	EXPECT_EQ(body.frame.v3Translation, VL::Vec3(5.0f, 0.0f, 5.0f));
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(5.0f, 6.0f, 5.0f));
	for (int r = 0; r < 3; ++r)
		EXPECT_EQ(camera.transform.m33Rotation[r], VL::k_m33Identity[r]) << "row " << r;

	g_v3ReplayStartCamPos = VL::Vec3(2.0f, 3.0f, 9.0f);
	Replay::Restart();
	ExpectLooksAtBoard();
}

TEST_F(ReplayPlayback, OtherGameTypesMoveOnlyThePlaybackIndex)
{
	for (const GameType eType : {eGameTypeFreeSkate, eGameTypeChallenge, eGameTypeMission})
	{
		g_eGameType = eType;   // the mission here has no start
		g_v3ReplayStartPos = VL::Vec3(1.0f, 1.0f, 1.0f);
		Replay::Restart();
		EXPECT_EQ(body.frame.v3Translation, VL::Vec3(9.0f, 9.0f, 9.0f)) << "game type " << eType;
		EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(-9.0f, -9.0f, -9.0f)) << "game type " << eType;
	}
}

// Both frames store the same eye, so the crash-camera flag alone decides. For frame 0 the call
// must leave the camera and its crash view as they were; for frame 1 it places the eye and clears
// crash view, roll and blend, since leftovers would disturb the forced view.
TEST_F(ReplayPlayback, TheForcedCameraSitsWhereTheFrameRecordedItUnlessTheCrashViewFilmedIt)
{
	values.v3CameraPosition = VL::Vec3(12.0f, 10.0f, 9.0f);
	values.nFlags = k_nReplayFlagCrashCam;
	Record(1);
	values.nFlags = k_nReplayFlagNoCrashCam;
	Record(1);
	camera.bCrashView = 1;
	camera.fCrashViewTime = 0.5f;
	camera.fRoll = camera.fRollTarget = 0.3f;
	camera.nViewPending = 4;
	camera.fViewBlendTime = 0.2f;
	camera.v3AnchorOffset = VL::Vec3(2.0f, 0.0f, 0.0f);

	g_buffer.nPlayIndex = 0;
	Replay::ForceCameraPosition();
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(-9.0f, -9.0f, -9.0f));
	EXPECT_EQ(camera.bCrashView, 1);

	g_buffer.nPlayIndex = 1;
	Replay::ForceCameraPosition();
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(12.0f, 10.0f, 9.0f));
	EXPECT_EQ(camera.v3Anchor, VL::Vec3(12.0f, 10.0f, 9.0f));
	EXPECT_EQ(camera.bCrashView, 0);
	EXPECT_EQ(camera.fCrashViewTime, 0.0f);
	EXPECT_EQ(camera.fRoll, 0.0f);
	EXPECT_EQ(camera.fRollTarget, 0.0f);
	EXPECT_EQ(camera.nViewPending, 9);
	EXPECT_EQ(camera.fViewBlendTime, 0.0f);
	EXPECT_EQ(camera.v3AnchorOffset, VL::Vec3(0.0f, 0.0f, 1.0f));
	ExpectLooksAtBoard();
}

// pUser must be a vector of exactly this pair type. The text is copied into a wstring, so the
// caller's pointer need not outlive the call.
void CollectMessage(const wchar_t* szText, int nFlags, void* pUser)
{
	auto& messages = *static_cast<std::vector<std::pair<std::wstring, int>>*>(pUser);
	messages.emplace_back(szText, nFlags);
}

// 450 tricks make 2250 bytes. One of them starts at 2045 and runs over the end, so position 0
// holds its fourth byte; a reader starting there would take the middle of an event for a slot
// number. Of the events that follow, the two grinds alone should produce messages, oldest first.
TEST_F(ReplayRings, GrindNamesAreReadFromTheOldestEventAfterTheRingWrapped)
{
	TempFolders temp;
	EnglishTexts_Load(temp);
	// Enough tricks that the ring wraps and position 0 falls inside an event.
	for (int32_t i = 0; i < 450; ++i)
	{
		Record(1);
		Replay::AddTrick(i % 300, 200);
	}
	Record(1);
	Replay::AddGrind(5, 300);
	Replay::AddGrindStart();
	Replay::AddTrick(12, 50);
	Replay::AddGrind(26, 120);
	ASSERT_NE(g_buffer.nTrickStart, 0);

	std::vector<std::pair<std::wstring, int>> messages;
	Hud_SetMessageListener(CollectMessage, &messages);
	Replay::CalculateScoreFromReplay();
	Hud_SetMessageListener(nullptr, nullptr);
	Folders_Reset();

	ASSERT_EQ(messages.size(), 2u);
	for (size_t m = 0; m < 2; ++m)
	{
		const int32_t nGrind = m == 0 ? 5 : 26;
		EXPECT_EQ(messages[m].first, std::wstring(g_localisationManager.GetText(Grind_GetNameId(nGrind)).GetChars()));
		// Without this, a missing text would pass the comparison above as two equal empty strings.
		EXPECT_FALSE(messages[m].first.empty());
		EXPECT_EQ(messages[m].second, int(k_nHudMessageSticky));
	}
}

// The first call runs on an empty ring and must stay silent. The second finds a valid start but
// one byte too few.
TEST_F(ReplayRings, GrindNamesNeedAWholeEvent)
{
	std::vector<std::pair<std::wstring, int>> messages;
	Hud_SetMessageListener(CollectMessage, &messages);
	Replay::CalculateScoreFromReplay();
	Record(1);
	Replay::AddGrind(3, 100);
	g_buffer.nTrickBytes = 4;   // a grind event is 5 bytes: one cut short is not read
	Replay::CalculateScoreFromReplay();
	Hud_SetMessageListener(nullptr, nullptr);
	EXPECT_TRUE(messages.empty());
}

TEST(ReplayBuffers, AreCountedEngineAllocationsReleasedAtFinalise)
{
	// The count is taken without buffers: ones an earlier test of the process kept would be freed
	// below and take the count under where it started.
	Replay_FinaliseBuffers();
	const int32_t nBefore = VL::s_nNumAllocationsUnFreed;
	ASSERT_TRUE(Replay_InitialiseBuffers());
	EXPECT_GT(VL::s_nNumAllocationsUnFreed, nBefore);
	EXPECT_TRUE(g_bReplayJustRespawned);
	ASSERT_NE(+g_buffer.pFrames, nullptr);
	ASSERT_NE(+g_ghost.pFrames, nullptr);
	EXPECT_EQ(+g_buffer.pFrames[k_nReplayFrames - 1].nTrickOffset, -1);
	const int32_t nHeld = VL::s_nNumAllocationsUnFreed;
	// A second initialise keeps the buffers it finds, so the allocation count must not move; the
	// repeated finalise further down is harmless in the same way.
	ASSERT_TRUE(Replay_InitialiseBuffers());
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nHeld);
	Replay_FinaliseBuffers();
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nBefore);
	EXPECT_EQ(+g_buffer.pFrames, nullptr);
	Replay_FinaliseBuffers();
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nBefore);
	// Without buffers nothing is recorded or appended.
	ReplayNodeValues values;
	// These values pass the recording gate, so the absent buffers are the one reason left for
	// nothing being recorded.
	values.bParkLoaded = true;
	values.nPlayTick = 100;
	values.fSpeedSquared = 1.0f;
	Replay::AddNode(values);
	Replay::AddTrick(1, 1);
	EXPECT_EQ(g_buffer.nFrames, 0);
}

} // namespace
