/*
 * Follows a score after a run: judged against the stored bests, kept in a slot with a file on
 * disk, then posted, retried or put aside in a ring of delayed posts. The fixture's clock s_nNow
 * and the state of the post slot are set by hand, and calls to UpdateSavedScoreAndReplays move the
 * saved slots on from there. Slots, files and the stats revision are checked together, because a
 * step that changes one of them must leave the others in agreement. The later tests cover direct
 * posts, the local bests and the release of the rings.
 */
#include "game/SavedScoresFixture.h"

namespace
{

// Judging a queued score of leaderboard 0 in mode 0 against the stored best and today's best.
struct JudgeCase
{
	int32_t nBest;
	int32_t nToday;
	int32_t nScore;
	int nFlags;         // 1 saved, 256 delayed, 0 nothing
	// The last two values are what the record must hold afterwards; for a delayed or dropped score
	// they equal the first two.
	int32_t nBestAfter;
	int32_t nTodayAfter;
};

void PrintTo(const JudgeCase& c, std::ostream* pStream)
{
	*pStream << "best " << c.nBest << " today " << c.nToday << " score " << c.nScore;
}

class SavedScoresJudge : public SavedScores, public ::testing::WithParamInterface<JudgeCase>
{
};

TEST_P(SavedScoresJudge, KeepsDelaysOrDropsTheScore)
{
	const JudgeCase& c = GetParam();
	Stats::LeaderboardRecord& record = g_stats.aWorld[0].aLeaderboard[0];
	record.anBest[0] = c.nBest;
	record.anToday[0] = c.nToday;
	// Kept because a stats save raises the revision by one, which is how the test tells whether a
	// save took place.
	const int32_t nRevision = g_stats.nRevision;

	Game::QueuedHighScoreAndReplay entry;
	entry.nScore = c.nScore;
	entry.nStartTick = 100;
	g_game.ProccessQueuedHIghScoreAndReplay(entry);

	EXPECT_EQ(record.anBest[0], c.nBestAfter);
	EXPECT_EQ(record.anToday[0], c.nTodayAfter);
	const std::string sName = FileName(0, 0, 0);
	if (c.nFlags == 1)
	{
		EXPECT_EQ(g_stats.nRevision, nRevision + 1);
		// The new revision's parity picks the file: from 0 the save makes revision 1 and writes
		// rev1, from 1 it makes 2 and writes rev0.
		EXPECT_TRUE(Exists(nRevision % 2 == 0 ? "stats.bin_rev1" : "stats.bin_rev0"));
		ASSERT_TRUE(Exists(sName));
		const SavedScoreFileContent content = Read(sName);
		EXPECT_EQ(content.nScore, c.nScore);
		EXPECT_EQ(content.nReplayLength, 200) << "the replay starts at the entry's start tick";
		EXPECT_EQ(g_game.aSavedScores[0].nScore, c.nScore);
		EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow);
		EXPECT_EQ(g_game.nDelayedHighScores, 0);
	}
	else
	{
		// Delayed and dropped scores look the same here: no stats save, no file and no slot.
		EXPECT_EQ(g_stats.nRevision, nRevision);
		EXPECT_FALSE(Exists(sName));
		EXPECT_EQ(UsedSlots(), 0);
	}
	if (c.nFlags == 256)
	{
		ASSERT_EQ(g_game.nDelayedHighScores, 1);
		const Game::DelayedHighScorePost& delayed = g_game.pDelayedHighScores[g_game.nDelayedHighScoreFirst];
		ASSERT_NE(delayed.pReplay, nullptr);
		// The ring entry outlives this call, so it must not depend on what the shared compression
		// block holds later.
		EXPECT_NE(static_cast<void*>(delayed.pReplay), static_cast<void*>(g_compressed.pBlock)) << "its own copy";
		EXPECT_EQ(ScoreOf(delayed.pReplay), c.nScore);
		EXPECT_EQ(delayed.nScore, c.nScore);
		EXPECT_EQ(delayed.nMode, -1);
		EXPECT_EQ(delayed.eLeaderboard, 0);
		EXPECT_EQ(delayed.eMode, 0);
	}
	else
	{
		EXPECT_EQ(g_game.nDelayedHighScores, 0);
	}
}

// 200 beats a best of 100, so best and today both become 200. Against a best of 300 it depends on
// today: with 0, nothing yet today, the score is delayed and today stays 0; with 100 it is saved
// as today's best; with 250 it is dropped.
INSTANTIATE_TEST_SUITE_P(Table, SavedScoresJudge, ::testing::Values(
	JudgeCase{100, 50, 200, 1, 200, 200},
	JudgeCase{100, 0, 200, 1, 200, 200},
	JudgeCase{300, 0, 200, 256, 300, 0},
	JudgeCase{300, 100, 200, 1, 300, 200},
	JudgeCase{300, 250, 200, 0, 300, 250}));

struct GateCase
{
	const char* szName;
	uint8_t bCrashCam;
	bool bGlitches;
	int32_t eLeaderboard;
};

void PrintTo(const GateCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SavedScoresGate : public SavedScores, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(SavedScoresGate, JudgesNothingAtAll)
{
	const GateCase& c = GetParam();
	g_game.bCrashCam = c.bCrashCam;
	g_bCheatGlitches = c.bGlitches;
	const int32_t nRevision = g_stats.nRevision;
	Game::QueuedHighScoreAndReplay entry;
	// 500 would be a new best over the empty records, so a gate is what stops it.
	entry.nScore = 500;
	entry.eLeaderboard = c.eLeaderboard;
	g_game.ProccessQueuedHIghScoreAndReplay(entry);
	// The flag is a global and outlives the test, so it is put back before the checks.
	g_bCheatGlitches = false;
	for (int nId = 0; nId < 2; ++nId)
	{
		EXPECT_EQ(g_stats.aWorld[0].aLeaderboard[nId].anBest[0], 0);
		EXPECT_EQ(g_stats.aWorld[0].aLeaderboard[nId].anToday[0], 0);
	}
	EXPECT_EQ(g_stats.nRevision, nRevision);
	EXPECT_EQ(UsedSlots(), 0);
	EXPECT_EQ(g_game.nDelayedHighScores, 0);
}

// Each case closes one gate and leaves the others open. There is no name generator, so GoogleTest
// numbers the cases and the names may contain spaces.
INSTANTIATE_TEST_SUITE_P(Gates, SavedScoresGate, ::testing::Values(
	GateCase{"crash option off", 0, false, 0},
	GateCase{"glitches on", 1, true, 0},
	GateCase{"a mission leaderboard", 1, false, 2}));

TEST_F(SavedScores, ASlotKeepsTheBestOfItsParkLevelAndVariant)
{
	ASSERT_TRUE(Save(0, 500));
	const std::string sName = FileName(0, 0, 0);
	const std::string sFirst = TempFolders::ReadFile(Path(sName));
	// Moving the clock lets nTime show whether a slot was written again, which an equal score
	// alone could not show.
	s_nNow += 10;

	// True means that the slot holds a score at least this good, not that something was written.
	EXPECT_TRUE(Save(0, 400)) << "a lower score is kept as it is";
	EXPECT_EQ(TempFolders::ReadFile(Path(sName)), sFirst) << "nothing written";
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 500);

	EXPECT_TRUE(Save(0, 500));
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow) << "an equal score goes over the slot";
	EXPECT_TRUE(Save(0, 650));
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 650);
	EXPECT_EQ(Read(sName).nScore, 650);
	// Four saves for one key still use one slot.
	EXPECT_EQ(UsedSlots(), 1);

	EXPECT_TRUE(Save(3, 100));
	EXPECT_EQ(UsedSlots(), 2) << "another park has a slot of its own";
	EXPECT_EQ(g_game.aSavedScores[1].nWorld, 3);
	EXPECT_TRUE(Exists(FileName(3, 0, 0)));
}

TEST_F(SavedScores, NothingIsKeptWithoutABlockOrWithTheGatesClosed)
{
	const Bytes block = Block(10);
	EXPECT_FALSE(g_game.SaveScoreAndReplay(0, 0, -1, 10, nullptr));
	// One gate is closed at a time and opened again before the next call, so each refusal has a
	// single cause.
	g_game.bCrashCam = 0;
	EXPECT_FALSE(g_game.SaveScoreAndReplay(0, 0, -1, 10, block.data()));
	g_game.bCrashCam = 1;
	g_bCheatGlitches = true;
	EXPECT_FALSE(g_game.SaveScoreAndReplay(0, 0, -1, 10, block.data()));
	g_bCheatGlitches = false;
	EXPECT_EQ(UsedSlots(), 0);
	EXPECT_FALSE(Exists(FileName(0, 0, 0)));
}

TEST_F(SavedScores, ANinthKeyIsWrittenUnslottedAndFoundOnceASlotIsFree)
{
	for (int nWorld = 0; nWorld < 9; ++nWorld)
		ASSERT_TRUE(Save(nWorld, 100 + nWorld));
	EXPECT_EQ(UsedSlots(), 8);
	EXPECT_TRUE(Exists(FileName(8, 0, 0)));
	// The ninth file has no slot, and this 0 records that the folder holds more than the slots do.
	EXPECT_EQ(g_game.bSavedScoresAllLoaded, 0);
	for (const Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		EXPECT_NE(slot.nWorld, 8);

	// The server took the first eight: their files go, and the scan finds the ninth.
	for (int nWorld = 0; nWorld < 8; ++nWorld)
		std::filesystem::remove(Path(FileName(nWorld, 0, 0)));
	// The files had to go first, or the scan would fill the emptied slots with the same eight
	// again.
	for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
		slot = Game::SavedScoreAndReplay();
	// The flag is still 0, so this update scans the folder; it becomes 1 once the remaining file
	// has found a slot.
	g_game.UpdateSavedScoreAndReplays();
	ASSERT_EQ(UsedSlots(), 1);
	EXPECT_EQ(g_game.aSavedScores[0].nWorld, 8);
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 108);
	EXPECT_EQ(g_game.bSavedScoresAllLoaded, 1);
}

TEST_F(SavedScores, TheScanFillsSlotsSkipsNewerVersionsAndDeletesDamage)
{
	ASSERT_TRUE(Save(1, 111));
	ASSERT_TRUE(Save(2, 222));
	// The part before the slash is the account's folder, into which the stray files are put.
	const std::string sFolder = FileName(0, 0, 0).substr(0, FileName(0, 0, 0).find('/'));
	ASSERT_TRUE(folders.WriteDocument(sFolder + "/notes.txt", "kept"));
	// A leading byte of 4 marks a version newer than this code reads, so the rest of the file is
	// not judged.
	ASSERT_TRUE(folders.WriteDocument(sFolder + "/123.bin", std::string(1, char(4)) + "newer"));
	// This file starts with 3 and has just two numbers after it; it counts as damage and is
	// deleted, where 123.bin stays.
	ASSERT_TRUE(folders.WriteDocument(sFolder + "/456.bin", SaveFileBytes().U8(3).S32(1).S32(0).Scrambled(false)));
	// A folder whose name ends like a saved score must be neither read nor removed.
	std::filesystem::create_directory(Path(sFolder + "/789.bin"));

	g_game.LoadSavedScoreAndReplays();

	ASSERT_EQ(UsedSlots(), 2);
	// A directory scan has no fixed order, so either slot may hold either score; the sum 111 + 222
	// does not depend on it.
	EXPECT_EQ(g_game.aSavedScores[0].nScore + g_game.aSavedScores[1].nScore, 333);
	EXPECT_EQ(g_game.aSavedScores[0].nUserId, -1);
	EXPECT_EQ(g_game.aSavedScores[0].nLeaderboard, 5);
	EXPECT_EQ(g_game.aSavedScores[0].nMode, -1);
	EXPECT_EQ(g_game.aSavedScores[0].bPosted, 0);
	EXPECT_TRUE(Exists(sFolder + "/notes.txt")) << "not a saved score: left alone";
	EXPECT_TRUE(Exists(sFolder + "/789.bin")) << "a folder is left alone";
	EXPECT_TRUE(Exists(sFolder + "/123.bin")) << "a newer version is skipped and kept";
	EXPECT_FALSE(Exists(sFolder + "/456.bin")) << "a damaged file is deleted";
	// The skipped newer file does not keep this at 0, so it causes no further scans.
	EXPECT_EQ(g_game.bSavedScoresAllLoaded, 1);
}

// A due slot offline: the attempt starts nothing, the file stays and the slot is timed anew.
TEST_F(SavedScores, TheRetryLoopWaitsMoreThanItsSecondsAndTriesOneSlotACall)
{
	ASSERT_TRUE(Save(0, 100));
	ASSERT_TRUE(Save(1, 200));
	const int32_t nSaved = s_nNow;

	// The wait has to be exceeded: a slot 900 seconds old is not due, one of 901 seconds is.
	s_nNow = nSaved + 900;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, nSaved) << "not at 900 s";
	EXPECT_EQ(g_game.aSavedScores[1].nTime, nSaved);

	s_nNow = nSaved + 901;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow) << "tried and timed now";
	EXPECT_EQ(g_game.aSavedScores[1].nTime, nSaved) << "one slot per call";
	EXPECT_EQ(g_game.aSavedScores[0].bPosted, 0);
	EXPECT_TRUE(Exists(FileName(0, 0, 0)));
	// The clock has not moved, but slot 0 was timed anew by the last call and is no longer due, so
	// slot 1 gets its turn.
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[1].nTime, s_nNow);

	// In the menus the wait is 120 seconds instead of 900, again with the limit itself not yet
	// due.
	g_eGameMode = eGameModeMenus;
	const int32_t nTried = s_nNow;
	s_nNow = nTried + 120;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, nTried) << "not at 120 s in the menus";
	s_nNow = nTried + 121;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow);
}

// Saved files that a post cannot send: the slot stays, but must not keep the turn of the slots
// after it.
enum class Unpostable
{
	eMissing,
	eNewerVersion,
	eAnotherAccount,
};

void PrintTo(Unpostable e, std::ostream* pStream)
{
	*pStream << (e == Unpostable::eMissing ? "missing" : e == Unpostable::eNewerVersion ? "newer version" : "another account");
}

class SavedScoresUnpostable : public SavedScores, public ::testing::WithParamInterface<Unpostable>
{
};

TEST_P(SavedScoresUnpostable, WaitsItsTurnAgainAndLetsTheNextSlotBeTried)
{
	ASSERT_TRUE(Save(0, 100));
	ASSERT_TRUE(Save(1, 200));
	const std::string sFirst = FileName(0, 0, 0);
	switch (GetParam())
	{
	case Unpostable::eMissing:
		ASSERT_TRUE(std::filesystem::remove(Path(sFirst)));
		break;
	case Unpostable::eNewerVersion:
		ASSERT_TRUE(folders.WriteDocument(sFirst, std::string(1, char(4)) + "newer"));
		break;
	case Unpostable::eAnotherAccount:
	{
		// Builds a file that lies in this account's folder but names account 7 inside: the content
		// is written out for account 7, and that file is then copied over the slot's own.
		SavedScoreFileContent content;
		ASSERT_EQ(SavedScoreFile_Read(sFirst.c_str(), true, content), eSavedScoreRead_Ok);
		const bool bWritten = SavedScoreFile_Write(7, content);
		// The read handed the replay to the caller. It is freed before the assertion, because a
		// failing ASSERT returns from the test at once.
		delete[] content.pReplay;
		ASSERT_TRUE(bWritten);
		// The slot's file already exists, and copy_file would fail without this option.
		std::filesystem::copy_file(Path(FileName(0, 0, 0, 7)), Path(sFirst),
			std::filesystem::copy_options::overwrite_existing);
		break;
	}
	}
	const int32_t nSaved = s_nNow;

	s_nNow = nSaved + 901;
	g_game.UpdateSavedScoreAndReplays();
	// Without the new time slot 0 would be due again in the next call and slot 1 would not be
	// reached.
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow) << "tried, and waits as after a failed post";
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 100) << "the slot is kept";
	EXPECT_EQ(g_game.aSavedScores[1].nTime, nSaved);

	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[1].nTime, s_nNow) << "the next slot has its turn";
	EXPECT_TRUE(Exists(FileName(1, 0, 0)));
	EXPECT_EQ(Exists(sFirst), GetParam() != Unpostable::eMissing) << "nothing is deleted";
}

INSTANTIATE_TEST_SUITE_P(Files, SavedScoresUnpostable,
	::testing::Values(Unpostable::eMissing, Unpostable::eNewerVersion, Unpostable::eAnotherAccount));

TEST_F(SavedScores, NothingIsTriedWhileThePostSlotIsInProgress)
{
	ASSERT_TRUE(Save(0, 100));
	g_postStateDataArray[eVlServerPost_PostHighScore].eState = eVlServerPostState_InProgress;
	s_nNow += 5000;
	// 5000 seconds is far past the wait, so the post in progress is what holds the slot back.
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow - 5000);
}

// A "done" left in the post slot by an earlier post must not delete a file never sent.
TEST_F(SavedScores, ADoneLeftByAnEarlierPostDeletesNoUnsentFile)
{
	ASSERT_TRUE(Save(0, 100));
	// The state belongs to the post slot and not to a saved score; bPosted is what ties a "done"
	// to a file.
	g_postStateDataArray[eVlServerPost_PostHighScore].eState = eVlServerPostState_Done;
	s_nNow += 901;
	g_game.UpdateSavedScoreAndReplays();
	// The second call matters: the first has tried the slot, and the old "done" must still not be
	// taken for its result.
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_TRUE(Exists(FileName(0, 0, 0)));
	EXPECT_EQ(UsedSlots(), 1);
	EXPECT_EQ(g_game.aSavedScores[0].bPosted, 0);
}

TEST_F(SavedScores, APostedSlotIsDeletedWhenDoneAndRetimedWhenItFailed)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	// The login comes before the saves, so slots and files belong to account 5, the last argument
	// of FileName below.
	LogIn();
	ASSERT_TRUE(Save(0, 100));
	ASSERT_TRUE(Save(1, 200));
	VlServerPost& post = g_postStateDataArray[eVlServerPost_PostHighScore];

	s_nNow += 901;
	g_game.UpdateSavedScoreAndReplays();
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(post.eState, eVlServerPostState_InProgress);
	EXPECT_EQ(g_game.aSavedScores[0].bPosted, 1);
	EXPECT_EQ(g_game.aSavedScores[1].bPosted, 0);

	// Failed: back to saved, timed now.
	post.eState = eVlServerPostState_Failed;
	// The clock moves on by 3 so that the new time differs from the time of the attempt.
	s_nNow += 3;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].bPosted, 0);
	EXPECT_EQ(g_game.aSavedScores[0].nTime, s_nNow);
	// The failure is handled first, which frees the post slot. Slot 0 has just been retimed and is
	// not due, so slot 1 is the one that is posted.
	EXPECT_EQ(transport.started.size(), 2u) << "the other due slot went out in the same call";
	EXPECT_EQ(g_game.aSavedScores[1].bPosted, 1);

	// Done: the posted slot's file goes with it.
	post.eState = eVlServerPostState_Done;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_FALSE(Exists(FileName(1, 0, 0, 5)));
	// A time of 0 marks an emptied slot.
	EXPECT_EQ(g_game.aSavedScores[1].nTime, 0);
	EXPECT_TRUE(Exists(FileName(0, 0, 0, 5)));
	EXPECT_EQ(g_game.aSavedScores[0].nScore, 100);
}

TEST_F(SavedScores, ASlotOfAnotherAccountIsEmptiedAtTheNextAttempt)
{
	ASSERT_TRUE(Save(0, 100));
	// The slot was saved under account -1, and the change of user makes it a stranger's slot.
	VlServer_nUserId = 9;
	s_nNow += 901;
	g_game.UpdateSavedScoreAndReplays();
	EXPECT_EQ(g_game.aSavedScores[0].nTime, 0);
	EXPECT_EQ(g_game.aSavedScores[0].nUserId, -1);
	EXPECT_TRUE(Exists(FileName(0, 0, 0, -1))) << "the other account's file stays in its folder";
}

TEST_F(SavedScores, AFileThatDoesNotMatchItsSlotIsDeleted)
{
	ASSERT_TRUE(Save(0, 100));
	// The file still says 100. A file that contradicts its slot is deleted together with the
	// slot's content, unlike one that is merely missing or newer.
	g_game.aSavedScores[0].nScore = 101;
	g_game.PostSavedScoreAndReplay(g_game.aSavedScores[0], false);
	EXPECT_FALSE(Exists(FileName(0, 0, 0)));
	EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(SavedScores, AForcedPostEmptiesItsSlotButKeepsTheFile)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	LogIn();
	ASSERT_TRUE(Save(0, 100));
	// A forced post goes out although the post slot is busy; an ordinary retry would wait.
	g_postStateDataArray[eVlServerPost_PostHighScore].eState = eVlServerPostState_InProgress;
	g_game.PostSavedScoreAndReplay(g_game.aSavedScores[0], true);
	EXPECT_EQ(transport.started.size(), 1u);
	// Nothing tracks the forced post's outcome in a slot, so its file is not deleted on the
	// strength of it.
	EXPECT_EQ(UsedSlots(), 0);
	EXPECT_TRUE(Exists(FileName(0, 0, 0, 5)));
}

TEST_F(SavedScores, AFullDelayedRingDropsTheScore)
{
	const Bytes block = Block(77);
	// The flag 0x100 is the 256 of the judging table: the post goes into the delayed ring instead
	// of to the server.
	for (int i = 0; i < Game::k_nDelayedHighScoreCapacity; ++i)
		g_game.PostHighScore(0, 0, 0, 77, block.data(), int(block.size()), 0x100, true);
	ASSERT_EQ(g_game.nDelayedHighScores, Game::k_nDelayedHighScoreCapacity);
	const Bytes other = Block(78);
	// The newcomer is lost and not the oldest entry, so the whole ring still holds 77.
	g_game.PostHighScore(0, 0, 0, 78, other.data(), int(other.size()), 0x100, true);
	EXPECT_EQ(g_game.nDelayedHighScores, Game::k_nDelayedHighScoreCapacity);
	for (const Game::DelayedHighScorePost& entry : g_game.pDelayedHighScores)
		EXPECT_EQ(entry.nScore, 77);
}

// A new best whose file cannot be written (the account's folder is in the way) is posted at once,
// its block carrying the score.
TEST_F(SavedScores, ANewBestThatCannotBeSavedIsPostedWithItsScore)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	LogIn();
	char szFolder[k_nSavedScoreNameSize];
	ASSERT_TRUE(SavedScoreFile_FolderName(VlServer_nUserId, szFolder, sizeof(szFolder)));
	// A plain file under the folder's name stops the folder from being created, so the save has to
	// fail.
	ASSERT_TRUE(TempFolders::WriteFile(Path(szFolder), "in the way"));

	Game::QueuedHighScoreAndReplay entry;
	entry.nScore = 700;
	entry.nStartTick = 100;
	g_game.ProccessQueuedHIghScoreAndReplay(entry);
	EXPECT_EQ(UsedSlots(), 0);
	ASSERT_EQ(transport.started.size(), 1u) << "a block whose header lacks the score is not posted";
	// PostHighScore refuses a block whose header score differs from the one passed in, so 700 must
	// be in the header even though no file was written.
	EXPECT_EQ(ScoreOf(reinterpret_cast<const uint8_t*>(g_compressed.pBlock)), 700);
	EXPECT_EQ(ReplayFrames(reinterpret_cast<const uint8_t*>(g_compressed.pBlock)), 200);
}

TEST_F(SavedScores, APostNeedsItsHeaderScoreAndALogin)
{
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	const Bytes block = Block(300);
	g_game.PostHighScore(0, 1, 0, 300, block.data(), int(block.size()), 1, true);
	EXPECT_TRUE(transport.started.empty()) << "logged out";
	LogIn();
	// The block was built for 300, so 301 is refused despite the login.
	g_game.PostHighScore(0, 1, 0, 301, block.data(), int(block.size()), 1, true);
	EXPECT_TRUE(transport.started.empty()) << "the header's score differs";
	g_game.PostHighScore(0, 1, 0, 300, block.data(), int(block.size()), 1, true);
	EXPECT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_PostHighScore].eState, eVlServerPostState_Idle)
		<< "no-track: fire-and-forget";
}

// Local bests: leaderboards 0 and 1 by mode, missions (ids 2 to 5) by mission index.
struct TodayCase
{
	const char* szName;
	int32_t eLeaderboard;
	int32_t eMode;
	int32_t nMission;
	int32_t nScore;
	bool bSaved;
	int32_t nBestAfter;     // anBest[mode] or the mission's nScore
	int32_t nTodayAfter;
};

void PrintTo(const TodayCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SavedScoresToday : public SavedScores, public ::testing::WithParamInterface<TodayCase>
{
};

TEST_P(SavedScoresToday, RaisesTheBestsAndSavesOnANewBest)
{
	const TodayCase& c = GetParam();
	Stats::WorldRecord& world = g_stats.aWorld[0];
	// The records the cases use start at best 500 and today 100, so a score can land above both,
	// between them or below both.
	world.aLeaderboard[0].anBest[1] = 500;
	world.aLeaderboard[0].anToday[1] = 100;
	world.aLeaderboard[1].anBest[0] = 500;
	world.aLeaderboard[1].anToday[0] = 100;
	ASSERT_GT(g_pWorldInfo[0].nNumMissions, 1);
	world.pMissions[1].nScore = 500;
	world.pMissions[1].nTodayScore = 100;
	const int32_t nRevision = g_stats.nRevision;

	g_game.UpdateLocalTodayScore(0, c.eLeaderboard, c.eMode, c.nScore, c.nMission);

	EXPECT_EQ(g_stats.nRevision, nRevision + (c.bSaved ? 1 : 0));
	// Cases without a leaderboard record, such as mode 2, check mission 1 instead, which shows
	// that it was or was not touched.
	if (c.eLeaderboard <= 1 && c.eMode >= 0 && c.eMode <= 1)
	{
		EXPECT_EQ(world.aLeaderboard[c.eLeaderboard].anBest[c.eMode], c.nBestAfter);
		EXPECT_EQ(world.aLeaderboard[c.eLeaderboard].anToday[c.eMode], c.nTodayAfter);
	}
	else
	{
		EXPECT_EQ(world.pMissions[1].nScore, c.nBestAfter);
		EXPECT_EQ(world.pMissions[1].nTodayScore, c.nTodayAfter);
	}
}

// 600 beats both values and is saved. 300 raises today's best from 100 but does not save the
// stats, unlike the same situation in the judging table. Mode 2 has no record, changes nothing and
// still saves, while a mission index of 999 or -1 is ignored without a save.
INSTANTIATE_TEST_SUITE_P(Table, SavedScoresToday, ::testing::Values(
	TodayCase{"id 0, a new best", 0, 1, -1, 600, true, 600, 600},
	TodayCase{"id 0, today only", 0, 1, -1, 300, false, 500, 300},
	TodayCase{"id 0, neither", 0, 1, -1, 50, false, 500, 100},
	TodayCase{"id 1, a new best", 1, 0, -1, 700, true, 700, 700},
	TodayCase{"id 1, a mode without a record still saves", 1, 2, 1, 10, true, 500, 100},
	TodayCase{"mission, a new best", 3, 0, 1, 800, true, 800, 800},
	TodayCase{"mission, today only", 4, 0, 1, 200, false, 500, 200},
	TodayCase{"mission index outside the list", 3, 0, 999, 900, false, 500, 100},
	TodayCase{"negative mission index", 5, 0, -1, 900, false, 500, 100}));

TEST_F(SavedScores, SavesAlternateBetweenTheTwoRevisionFiles)
{
	// From revision 0 the first save makes 1 and writes rev1, the second makes 2 and writes rev0.
	// Both scores are new bests, so both calls save.
	g_stats.nRevision = 0;
	g_game.UpdateLocalTodayScore(0, 0, 0, 10, -1);
	EXPECT_TRUE(Exists("stats.bin_rev1"));
	EXPECT_FALSE(Exists("stats.bin_rev0"));
	g_game.UpdateLocalTodayScore(0, 0, 0, 20, -1);
	EXPECT_TRUE(Exists("stats.bin_rev0"));
}

TEST_F(SavedScores, ReleasingTheRingsTwiceFreesEachCopyOnce)
{
	const Bytes block = Block(5);
	// A delayed entry owns a heap copy of its block, which is what a second release could free
	// twice.
	g_game.PostHighScore(0, 0, 0, 5, block.data(), int(block.size()), 0x100, true);
	g_game.QueueHighScore(Game::QueuedHighScoreAndReplay());
	g_game.ReleaseHighScoreRings();
	g_game.ReleaseHighScoreRings();
	EXPECT_EQ(g_game.nDelayedHighScores, 0);
	EXPECT_EQ(g_game.nQueuedHighScores, 0);
	// The pointer is cleared along with the counts, so the second release finds nothing to free.
	EXPECT_EQ(g_game.pDelayedHighScores[0].pReplay, nullptr);
}

}   // namespace
