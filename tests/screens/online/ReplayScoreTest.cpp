/*
 * Checks the screen that shows a leaderboard row's name and score while the run recorded with that
 * row plays behind it. The test fills the screen's statics and the downloaded replay bytes first,
 * because the screen uses both as it opens. A valid block switches the game to replay mode, after
 * the player's place and the run clock have been backed up; a bad one starts no replay. Leaving
 * for the leaderboard keeps the replay running, and leaving the leaderboard returns the player to
 * the place where play stopped.
 */
#include "screens/online/UiFormReplayScore.h"

#include "LeaderboardFixture.h"
#include "game/hud/Hud.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{

class ReplayScoreTest : public LeaderboardScreens
{
protected:
	UiFormReplayScore* OpenScore() { return static_cast<UiFormReplayScore*>(Open(&FormFactory_ReplayScore)); }

	static void ExpectNear(const VL::Vec3& a, const VL::Vec3& b, const char* szWhat)
	{
		EXPECT_NEAR(a.x, b.x, 1e-5f) << szWhat;
		EXPECT_NEAR(a.y, b.y, 1e-5f) << szWhat;
		EXPECT_NEAR(a.z, b.z, 1e-5f) << szWhat;
	}

	// Play as it stands when the player looks at the leaderboards: clocks running, coping hacks on,
	// contacts counted, the camera somewhere in the park.
	void SetPlayState()
	{
		// These values differ from zero and from the recorded run's start, so that a backup, a
		// reset or a moved camera can be told from a value that was left alone.
		g_game.nPlayTick = 321;
		g_fLevelTime = 12.5f;
		g_pnCollidedCount[0] = 3;
		// The first and the last entry are set, so a clear that stops short of the end is noticed.
		g_pnCollidedCount[k_nBoardParts - 1] = 2;
		camera.transform.v3Translation = VL::Vec3(7.0f, 2.0f, 9.0f);
		g_bSoundLoopsOff = false;
	}
};

// One row as the leaderboard hands it over, with the expected labels. The title tail is what
// follows the screen's fixed heading.
struct LabelCase
{
	const char* szName;
	const wchar_t* szBoard;
	const wchar_t* szRow;
	int32_t nScore;
	int32_t nScoreType;
	const wchar_t* szTitleTail;
	const wchar_t* szScore;          // null: no score label
};

void PrintTo(const LabelCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayScoreLabels : public ReplayScoreTest, public ::testing::WithParamInterface<LabelCase>
{
};

TEST_P(ReplayScoreLabels, ShowTheBoardTheRowAndTheScore)
{
	const LabelCase& c = GetParam();
	// The statics have to be filled before the screen opens, since the labels are built from them
	// then.
	UiFormReplayScore::s_strLeaderboard = c.szBoard;
	UiFormReplayScore::s_strName = c.szRow;
	UiFormReplayScore::s_nScore = c.nScore;
	UiFormReplayScore::s_nScoreType = c.nScoreType;
	UiFormReplayScore* pScreen = OpenScore();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Text(pScreen->title.text), T(1439) + c.szTitleTail);
	const bool bName = c.szRow[0] != 0;
	// A label that is not wanted is never added to a parent, so the parent pointer tells whether
	// it is shown.
	EXPECT_EQ(pScreen->nameLabel.pParent != nullptr, bName);
	if (bName)
	{
		EXPECT_EQ(Text(pScreen->nameLabel.text), c.szRow);
	}
	EXPECT_EQ(pScreen->scoreLabel.pParent != nullptr, c.szScore != nullptr);
	if (c.szScore)
	{
		EXPECT_EQ(Text(pScreen->scoreLabel.text), c.szScore);
		EXPECT_EQ(pScreen->scoreLabel.nY - pScreen->nameLabel.nY, 50);
		EXPECT_EQ(pScreen->scoreLabel.fScaleX, 0.5f);
	}
	ASSERT_NE(pScreen->pBottomLeftButton, nullptr);
	EXPECT_EQ(Text(pScreen->pBottomLeftButton->pCaption->text), T(1));
}

// Score type 1 is shown in thousands with one decimal, so 12345 reads 12.3, while type 0 shows the
// plain number. 0 is a real score and -1 means none. Without a row name the score is hidden too,
// even at 55, and without a board name the title loses its ": " as well.
INSTANTIATE_TEST_SUITE_P(Rows, ReplayScoreLabels, ::testing::Values(
	LabelCase{"Points", L"BEST TRICK", L"3. Anna", 4321, 0, L": BEST TRICK", L"4321"},
	LabelCase{"StreetLeague", L"STREET LEAGUE", L"1. Bo", 12345, 1, L": STREET LEAGUE", L"12.3"},
	LabelCase{"ZeroIsAScore", L"FLOW", L"7. Cy", 0, 0, L": FLOW", L"0"},
	LabelCase{"NoScore", L"FLOW", L"7. Cy", -1, 0, L": FLOW", nullptr},
	LabelCase{"NoBoardName", L"", L"2. Di", 10, 0, L"", L"10"},
	LabelCase{"NoRowNoLabels", L"FLOW", L"", 55, 0, L": FLOW", nullptr}));

// The replayed run's trick messages draw at full strength over this screen: a full stack of them
// must end above the name and the score, and both must stay above the bottom buttons.
TEST_F(ReplayScoreTest, TheNameAndScoreLieBelowTheReplayedRunsMessages)
{
	g_hud.pMessageFont = pFont.get();
	g_hud.fMessageFontScale = 0.6f;
	g_hud.ApplyMessagesOption(true);
	for (int i = 0; i < Hud::k_nMaxMessages; ++i)
		ASSERT_GE(g_hud.AddMessage(L"Kickflip Backside Lipslide Gap", 0, nullptr, 0.0f), 0) << i;
	// Finds the lowest edge of the stack from each message's own position and measured height. The
	// text is measured with the same font and 0.6 scale that the HUD was given above.
	int nMessagesBottom = 0;
	for (int i = 0; i < g_hud.nMessageCount; ++i)
	{
		const int nHeight = Hud_MeasureText(pFont.get(), 0.6f, g_hud.messages[i].szText).height;
		nMessagesBottom = std::max(nMessagesBottom, g_hud.messages[i].nY + 240 + nHeight);
	}
	UiFormReplayScore::s_strLeaderboard = L"FLOW";
	UiFormReplayScore::s_strName = L"1. Anna";
	UiFormReplayScore::s_nScore = 4321;
	UiFormReplayScore* pScreen = OpenScore();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_NE(pScreen->scoreLabel.pParent, nullptr);
	EXPECT_GE(pScreen->nameLabel.nY + pScreen->nameLabel.nPaddingY, nMessagesBottom);
	EXPECT_EQ(pScreen->scoreLabel.nY - pScreen->nameLabel.nY, 50);
	ASSERT_NE(pScreen->pBottomLeftButton, nullptr);
	EXPECT_LE(pScreen->scoreLabel.nY + pScreen->scoreLabel.nPaddingY + 40, pScreen->pBottomLeftButton->nY + 38)
		<< "the score runs into the bottom buttons";
}

TEST_F(ReplayScoreTest, ADecodableReplayPlaysBehindTheMenus)
{
	const std::vector<uint8_t> block = RecordedBlock(90);
	ASSERT_FALSE(block.empty());
	Replay::Reset();
	g_leaderboardUserData = block;
	SetPlayState();
	// Kept because the group counter need not start at 0; starting the replay must raise it by
	// exactly one.
	const int32_t nGroup = g_hud.nMessageGroup;
	UiFormReplayScore* pScreen = OpenScore();
	ASSERT_NE(pScreen, nullptr);

	EXPECT_EQ(g_eGameType, eGameTypeReplay);
	EXPECT_EQ(g_buffer.nFrames, 90);
	ExpectNear(g_v3ReplayStartPos, VL::Vec3(4.0f, 0.5f, -2.0f), "start");
	EXPECT_NEAR(g_eaReplayStartAngles.y, 1.25f, 1e-6f);
	ExpectNear(g_v3ReplayStartCamPos, VL::Vec3(4.0f, 3.0f, -9.0f), "camera start");
	ExpectNear(camera.transform.v3Translation, VL::Vec3(4.0f, 3.0f, -9.0f), "the camera went to the run's start");
	EXPECT_EQ(g_hud.nMessageGroup, nGroup + 1);
	// The backup has to be taken before the camera moves: it holds (7, 2, 9) from play, while the
	// camera itself is already at the run's start, (4, 3, -9).
	ExpectNear(g_playerPosBackUp.v3CameraPosition, VL::Vec3(7.0f, 2.0f, 9.0f), "the player's place kept");
	EXPECT_EQ(g_game.runClockBackup.bValid, 1);
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, 321);
	EXPECT_EQ(g_game.runClockBackup.fLevelTime, 12.5f);
	for (int32_t nCount : g_pnCollidedCount)
		EXPECT_EQ(nCount, 0);
	EXPECT_TRUE(g_bSoundLoopsOff);
}

// A second replay watched straight after the first keeps the place play stopped at, and leaving the
// leaderboard screen puts the player back there.
TEST_F(ReplayScoreTest, TwoReplaysInARowKeepTheFirstPlace)
{
	g_leaderboardUserData = RecordedBlock(60);
	SetPlayState();
	ASSERT_NE(OpenScore(), nullptr);
	ASSERT_EQ(g_eGameType, eGameTypeReplay);
	// Changed between the two openings to tell the backups apart: the clock follows to 400, but
	// the place must stay (7, 2, 9). A place taken anew would be wherever the first replay had put
	// the camera.
	g_game.nPlayTick = 400;
	ASSERT_NE(OpenScore(), nullptr);
	ExpectNear(g_playerPosBackUp.v3CameraPosition, VL::Vec3(7.0f, 2.0f, 9.0f), "the first place");
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, 400) << "the clock is marked at every start";

	UiFormLeaderboard* pBoard = OpenBoard();
	ASSERT_NE(pBoard, nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeReplay) << "the replay runs behind the leaderboard";
	// Only here does the replay end. The game type, the camera and the play tick are all put back,
	// the tick to the 400 marked last.
	Tap(pBoard->backButton);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	ExpectNear(camera.transform.v3Translation, VL::Vec3(7.0f, 2.0f, 9.0f), "back where play stopped");
	EXPECT_EQ(g_game.nPlayTick, 400);
}

// A recorded block spoiled either by cutting it short or by overwriting one float of it.
struct BadReplayCase
{
	const char* szName;
	long nKeep;            // bytes of the recorded block kept; negative: that many fewer than all
	size_t nStartOffset = 0;   // when not 0: a header float of the start put out of every park
	float fStartValue = 0.0f;
};

void PrintTo(const BadReplayCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayScoreBadReplay : public ReplayScoreTest, public ::testing::WithParamInterface<BadReplayCase>
{
};

// The refusal covers only the replay: game type, start frame and message group stay as they were,
// but the clock is marked, the contact counts are cleared, the sound loops go off and the labels
// are shown as usual.
TEST_P(ReplayScoreBadReplay, StartsNothingButStillMarksTheClock)
{
	std::vector<uint8_t> block = RecordedBlock(60);
	const long nKeep = GetParam().nKeep;
	// A negative count is taken off the full size, so -1 drops the last byte. A count above the
	// size, such as 1 << 30, is cut down to the size and keeps the whole block.
	block.resize(nKeep < 0 ? block.size() - size_t(-nKeep) : std::min(block.size(), size_t(nKeep)));
	if (GetParam().nStartOffset != 0)
		std::memcpy(block.data() + GetParam().nStartOffset, &GetParam().fStartValue, sizeof(float));
	g_leaderboardUserData = block;
	SetPlayState();
	// A marker unlike the recorded start, so a block that is rejected only after part of it was
	// applied would show.
	g_v3ReplayStartPos = VL::Vec3(1.0f, 1.0f, 1.0f);
	const int32_t nGroup = g_hud.nMessageGroup;
	UiFormReplayScore::s_strName = L"1. Ed";
	UiFormReplayScore* pScreen = OpenScore();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	ExpectNear(g_v3ReplayStartPos, VL::Vec3(1.0f, 1.0f, 1.0f), "start frame unchanged");
	EXPECT_EQ(g_hud.nMessageGroup, nGroup);
	EXPECT_EQ(g_game.runClockBackup.bValid, 1);
	EXPECT_EQ(g_pnCollidedCount[0], 0);
	EXPECT_TRUE(g_bSoundLoopsOff);
	EXPECT_EQ(Text(pScreen->nameLabel.text), L"1. Ed");
}

// The first four are too short for their 60 frames. The last three have their full length and fail
// on a single value, which shows that the values are checked as well as the size.
INSTANTIATE_TEST_SUITE_P(Replies, ReplayScoreBadReplay, ::testing::Values(
	BadReplayCase{"Nothing", 0},
	BadReplayCase{"ThreeBytes", 3},
	BadReplayCase{"HeaderOnly", 144},
	BadReplayCase{"OneByteShort", -1},
	BadReplayCase{"StartNaN", 1 << 30, 64, std::numeric_limits<float>::quiet_NaN()},
	BadReplayCase{"AngleInfinite", 1 << 30, 84, std::numeric_limits<float>::infinity()},
	BadReplayCase{"CameraFarAway", 1 << 30, 100, -1.0e12f}));

// The statics outlive the form, so they are emptied on the way out; otherwise the next opening
// could show this row again.
TEST_F(ReplayScoreTest, GoingBackEmptiesTheStaticsAndStopsTheLoops)
{
	UiFormReplayScore::s_strLeaderboard = L"FLOW";
	UiFormReplayScore::s_strName = L"1. Flo";
	UiFormReplayScore::s_nScore = 900;
	UiFormReplayScore* pScreen = OpenScore();
	ASSERT_NE(pScreen, nullptr);
	// Makes sure that the loops were really off, since the check after leaving would otherwise
	// prove nothing.
	ASSERT_TRUE(g_bSoundLoopsOff);
	Tap(*pScreen->pBottomLeftButton);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_Leaderboard), nullptr);
	EXPECT_EQ(UiFormReplayScore::s_nScore, 0);
	EXPECT_TRUE(UiFormReplayScore::s_strName.IsEmpty());
	EXPECT_TRUE(UiFormReplayScore::s_strLeaderboard.IsEmpty());
	EXPECT_FALSE(g_bSoundLoopsOff);
	EXPECT_EQ(static_cast<UiFormLeaderboard*>(pManager->GetTopForm())->eState, UiFormLeaderboard::ePeriod_AllTime);
}

}   // namespace
