/*
 * Checks how MissionState_CountGhostTricks counts the tricks and grinds in a replay's event ring.
 * One group writes events through Replay's own Add functions into g_buffer; the other builds a
 * ring byte by byte in the older layout. The global s_bNewTrickRepresentation selects how the
 * bytes are read, so it has to match the way they were written.
 */
#include "game/missions/MissionState.h"

#include "game/replay/Replay.h"
#include "support/ReplayScenes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A ring holding exactly these event bytes from position 0.
Replay RingOf(const std::vector<uint8_t>& bytes)
{
	// The bytes must fit into trickRing, as the copy neither checks its size nor wraps.
	Replay replay;
	for (size_t i = 0; i < bytes.size(); ++i)
		replay.trickRing[i] = bytes[i];
	replay.nTrickStart = 0;
	replay.nTrickWrite = int32_t(bytes.size());
	replay.nTrickBytes = int32_t(bytes.size());
	return replay;
}

struct WrittenCase
{
	const char* szName;
	void (*pfnWrite)();
	bool bGrindsOnly;
	int32_t nExpected;
};

void PrintTo(const WrittenCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GhostTricks : public ::testing::TestWithParam<WrittenCase>
{
protected:
	void SetUp() override
	{
		// The Add functions write into g_buffer, so its buffers and a short recording must exist
		// before pfnWrite runs.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		ReplayScene scene;
		scene.ePath = ReplayScenePath::Still;
		scene.nFrames = 4;
		ReplayScenes_Record(scene);
		s_bNewTrickRepresentation = false;
	}
};

TEST_P(GhostTricks, CountsWhatEachLandingShows)
{
	const WrittenCase& c = GetParam();
	c.pfnWrite();
	EXPECT_EQ(MissionState_CountGhostTricks(g_buffer, c.bGrindsOnly), c.nExpected);
}

void TrickGrindLanded()
{
	// An id of 300 does not fit into one byte.
	Replay::AddTrick(300, 20);
	Replay::AddGrind(4, 500);
	Replay::AddComboEnd(k_nReplayComboLanded);
}

void LostThenLanded()
{
	Replay::AddTrick(12, 20);
	Replay::AddGrind(4, 500);
	// The loss drops the trick and the grind before it, leaving only trick 13 to count.
	Replay::AddComboEnd(k_nReplayComboLost);
	Replay::AddTrick(13, 20);
	Replay::AddComboEnd(k_nReplayComboLanded);
}

void StartMarkers()
{
	Replay::AddTrickStart();
	Replay::AddGrindStart();
	Replay::AddLateTrickStart();
	Replay::AddTrick(13, 20);
	Replay::AddComboEnd(k_nReplayComboLanded);
}

void TwoLandings()
{
	// Two tricks and two grinds land, which gives 4.
	TrickGrindLanded();
	TrickGrindLanded();
	Replay::AddTrick(7, 1);   // never landed
}

INSTANTIATE_TEST_SUITE_P(Written, GhostTricks, ::testing::Values(
	WrittenCase{"trick, grind, landed", TrickGrindLanded, false, 2},
	WrittenCase{"the same in a follow-the-leader mission", TrickGrindLanded, true, 1},
	WrittenCase{"a loss before the landing", LostThenLanded, false, 1},
	WrittenCase{"start markers count nothing", StartMarkers, false, 1},
	WrittenCase{"landings add up, an open combination does not", TwoLandings, false, 4}));

TEST(GhostTricksOlderVersions, ReadTricksAsFourBytesAndTheEscapeAsFive)
{
	// Despite its name, true selects the older layout here.
	s_bNewTrickRepresentation = true;
	// Frame index, then: a trick (code, quality), an escaped trick (255, id, quality), a grind
	// (code, two quality bytes), the landed marker.
	const Replay replay = RingOf({0, 0, 0x05, 9, 0, 0, 255, 200, 9, 0, 0, 0x84, 1, 2, 0, 0, 0x40});
	// The 17 bytes split into events of 4, 5, 5 and 3. The two tricks and the grind land together,
	// giving 3, or 1 when only grinds count.
	EXPECT_EQ(MissionState_CountGhostTricks(replay, false), 3);
	EXPECT_EQ(MissionState_CountGhostTricks(replay, true), 1);
	s_bNewTrickRepresentation = false;
}

TEST(GhostTricksOlderVersions, StopsAtAnEventCutByTheRingsEnd)
{
	s_bNewTrickRepresentation = true;
	// The last grind has four of its five bytes, so only the trick landed before it counts.
	Replay replay = RingOf({0, 0, 0x05, 9, 0, 0, 0x40, 0, 0, 0x84, 1});
	EXPECT_EQ(MissionState_CountGhostTricks(replay, false), 1);
	s_bNewTrickRepresentation = false;
}

}   // namespace
