/*
 * Opens the replay editor over a recorded ring of frames, drives it through its handlers, taps and
 * game steps, and checks the globals it shares with the game: the ring, the pause flag, the idle
 * timer, the run clock and the video state. The base fixture records the ring and must do so
 * before the editor opens, because opening reads its start values from there. A derived fixture
 * adds a recorder whose reports reach the editor when a test runs the main queue. The form manager
 * owns the editor, so the pointers the tests hold die when it closes or the manager is reset. The
 * ring arithmetic is tested on its own, without a game.
 */
#include "screens/UiFormReplayEdit.h"

#include "ScreenFixture.h"
#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/camera/GameStepCamera.h"
#include "game/hud/Hud.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "game/progress/Stats.h"
#include "online/Everyplay_iOS.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "support/VideoGlue.h"
#include "support/scenario/Scenario.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiAnimator.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <string>

namespace
{

// Far below the 7200 frames of a full ring in the cases further down, so the recording does not
// wrap: count and write index both end at 300, the oldest frame sits in slot 0, and relative frame
// and play index are the same number.
constexpr int32_t k_nRecordedFrames = 300;

// A ring of 300 frames recorded by the game's own step from a board rolling on the harness's
// flat park, watched in the editor as the main menu's replay row opens it: the game in the menus,
// the editor made by a transition without fade.
class ReplayEditFixture : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		ASSERT_TRUE(scenario.Start());
		ASSERT_TRUE(Replay_InitialiseBuffers());
		g_game.pReplay = &g_buffer;
		// A known end mode before the editor exists: opening saves this 0 and sets 1, and the
		// first opening test checks both values.
		g_buffer.nHoldAtEnd = 0;
		// The board is placed and set rolling before the ring is reset, so the ring fills with
		// frames of the rolling board.
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(8.0f));
		Replay::Reset();
		// The bound of 1000 turns a recording that stops growing into a failed assertion below
		// instead of an endless loop.
		for (int n = 0; n < 1000 && g_buffer.nFrames < k_nRecordedFrames; ++n)
			scenario.Frame({});
		ASSERT_EQ(g_buffer.nFrames, k_nRecordedFrames);
		ASSERT_EQ(g_buffer.nWriteIndex, k_nRecordedFrames);
	}

	void TearDown() override
	{
		// The manager goes first because the editor's destructor writes its saved values back into
		// the ring, the HUD and the game. Run any later, it would undo the resets below or touch
		// ring buffers already released.
		pManager.reset();
		scenario.Stop();
		g_game.pReplay = nullptr;
		g_buffer.nHoldAtEnd = 0;
		Replay_FinaliseBuffers();
		g_bPauseReplay = 0;
		g_bHackityHackHack = 0;
		UiFormReplayEdit::s_bExitToGame = false;
		UiFormReplayEdit::s_fLastControlTouch = 0.0f;
		g_game.runClockBackup = Game::RunClockBackup();
		g_game.bCrashed = 0;
		g_game.fCrashTime = 0.0f;
		// The value read when the fixture was constructed, before any test changed the trails.
		g_game.bShowTouchTrails = nTrailsBefore;
		g_playerPosBackUp = PlayerPositionBackup();
		std::fill(std::begin(g_pnCollidedCount), std::end(g_pnCollidedCount), 0);
		std::fill(std::begin(g_fCrashLinearVelocityY), std::end(g_fCrashLinearVelocityY), 0.0f);
		// One test sets this to 120. Left there, the next opening would take its start values from
		// slot 180 instead of slot 0.
		s_nOffsetIndex = 0;
		ScreenFixture::TearDown();
	}

	// The main menu's replay row: the game is in the menus and the editor opens without a fade.
	UiFormReplayEdit* OpenEditor()
	{
		g_eGameMode = eGameModeMenus;
		pManager->TransitionToForm(&FormFactory_ReplayEdit, nullptr, false);
		// Null when the top form is not the editor, so callers assert on the result before they
		// use it.
		return dynamic_cast<UiFormReplayEdit*>(pManager->GetTopForm());
	}

	// Open and slid in, the game having run the frames of the slide.
	UiFormReplayEdit* OpenEditorAndSettle()
	{
		// The replay already plays during the 20 frames of the slide. A test that needs an exact
		// position sets the relative frame afterwards.
		UiFormReplayEdit* pEditor = OpenEditor();
		if (pEditor)
			Frames(20);
		return pEditor;
	}

	// Frames of the game, each one Game::Update(16): a step of the game and of the screens.
	void Frames(int nCount)
	{
		for (int n = 0; n < nCount; ++n)
			scenario.Frame({});
	}

	// Without an open editor this gives -1, which lies outside the ring, so a comparison fails
	// with a readable number instead of a null access.
	static int32_t R() { return g_ClassUiFormReplayEdit ? g_ClassUiFormReplayEdit->GetRelativeFrame() : -1; }

	// Compares the whole texture with one freshly made from the atlas entry. The mirrored faster
	// icon would not match its source this way, which is why its edges are compared one by one
	// elsewhere.
	static bool ShowsImage(const UiControlImage& icon, const PackedImageCoords& image)
	{
		return icon.image == UiTexture::FromAtlas(image);
	}

	// The activate button spread over the full 640 by 960 screen, the state in which a tap
	// anywhere reaches it while the controls are hidden.
	static bool IsCovering(const UiControlButton& button)
	{
		const UiRectangle rect = button.GetAbsoluteRectangle();
		return rect.x == 0 && rect.y == 0 && rect.width == 640 && rect.height == 960;
	}

	// The same button shrunk to one pixel at (-10, -10), outside the screen, so that it takes no
	// taps while the controls are shown.
	static bool IsParked(const UiControlButton& button)
	{
		const UiRectangle rect = button.GetAbsoluteRectangle();
		return rect.x == -10 && rect.y == -10 && rect.width == 1 && rect.height == 1;
	}

	Scenario scenario;
	// Initialised with the fixture object, which the test framework makes anew for each test, and
	// so before SetUp runs.
	const uint8_t nTrailsBefore = g_game.bShowTouchTrails;
};

// 1439 to 1441 are the title and the Hide and Share captions, 1436 the message shown without a
// recorder and 1438 the question asked before recording. Other tests compare the screen with the
// same lookups, so an empty table would let them pass with both sides empty.
TEST_F(ReplayEditFixture, ItsTextsAreInTheBuiltTable)
{
	for (int nId : {1436, 1438, 1439, 1440, 1441})
		EXPECT_GT(g_localisationManager.GetText(nId).GetLength(), 0u) << nId;
}

// Opening must save the game's state before it plays its first step, since a step of the game
// advances the play tick. The test reads the tick, the board and the camera beforehand and expects
// exactly those values in the backups.
TEST_F(ReplayEditFixture, OpeningTakesOverTheGameAndShowsTheFirstStep)
{
	const int32_t nPlayTick = g_game.nPlayTick;
	const VL::MFrame board = scenario.Body().frame;
	const VL::Vec3 v3Camera = g_pCamera->transform.v3Translation;
	// The values set up here differ from what opening should leave: the counts go from 3 to 0 and
	// the loop flag from false to true, while the 7 must survive. An opening that did nothing
	// could not pass.
	for (int32_t& n : g_pnCollidedCount)
		n = 3;
	g_playerPosBackUp.bCrashCam = 7;
	// Read this flag by its use and not by its name: in these tests true goes with a running
	// playback and its board loops, false with loops that were stopped.
	g_bSoundLoopsOff = false;
	g_hud.bMessagesEnabled = 1;
	g_game.bShowTouchTrails = 1;

	UiFormReplayEdit* pEditor = OpenEditor();
	ASSERT_NE(pEditor, nullptr);
	EXPECT_EQ(g_ClassUiFormReplayEdit, pEditor);
	EXPECT_EQ(g_eGameType, eGameTypeReplay);
	EXPECT_TRUE(g_game.runClockBackup.bValid);
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, nPlayTick) << "the run clock as it stood";
	for (int32_t n : g_pnCollidedCount)
		EXPECT_EQ(n, 0);
	EXPECT_EQ(g_playerPosBackUp.boardFrame.v3Translation, board.v3Translation);
	EXPECT_EQ(g_playerPosBackUp.boardFrame.m33Rotation[2], board.m33Rotation[2]);
	EXPECT_EQ(g_playerPosBackUp.v3CameraPosition, v3Camera);
	EXPECT_EQ(g_playerPosBackUp.bCrashCam, 7) << "the crash part is the editor's own";

	// The start values come from the ring's oldest frame, its angles in radians.
	const ReplayFrame& first = g_buffer.pFrames[0];
	EXPECT_EQ(g_v3ReplayStartPos, VL::Vec3(first.v3Position[0], first.v3Position[1], first.v3Position[2]));
	EXPECT_EQ(g_v3ReplayStartCamPos,
		VL::Vec3(first.v3CameraPosition[0], first.v3CameraPosition[1], first.v3CameraPosition[2]));
	const VL::EulerAngles angles = ReplayPose_Angles(first.anAngles[0], first.anAngles[1], first.anAngles[2]);
	EXPECT_EQ(g_eaReplayStartAngles.y, angles.y);
	// The angle is expected in the range from 0 up to one full turn; 6.2832 lies just above two
	// pi.
	EXPECT_GE(g_eaReplayStartAngles.y, 0.0f);
	EXPECT_LT(g_eaReplayStartAngles.y, 6.2832f);

	// Opening plays slot 0 and leaves the index at 1, so the relative frame is 1 as well.
	EXPECT_EQ(g_buffer.nPlayIndex, 1) << "one step played the oldest frame";
	EXPECT_EQ(R(), 1);
	EXPECT_FALSE(g_bPauseReplay);
	EXPECT_TRUE(ShowsImage(pEditor->playPauseIcon, g_packedImageCoords_hudButtonPause));
	EXPECT_EQ(pEditor->nSavedEndMode, 0);
	EXPECT_EQ(g_buffer.nHoldAtEnd, 1) << "the playback stops at its last frame";
	EXPECT_TRUE(pEditor->bSavedMessagesEnabled);
	EXPECT_TRUE(pEditor->bSavedShowTouchTrails);
	EXPECT_TRUE(g_bSoundLoopsOff);
	EXPECT_EQ(pEditor->nStepSpeed, 0);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
}

TEST_F(ReplayEditFixture, TheStartValuesComeFromTheFrameTheLastCompressionBegan)
{
	// The editor counts back from the write index: (300 - 120) % 300 gives slot 180.
	s_nOffsetIndex = 120;
	ASSERT_NE(OpenEditor(), nullptr);
	const ReplayFrame& frame = g_buffer.pFrames[(k_nRecordedFrames - 120) % k_nRecordedFrames];
	EXPECT_EQ(g_v3ReplayStartPos, VL::Vec3(frame.v3Position[0], frame.v3Position[1], frame.v3Position[2]));
}

struct LayoutCase
{
	const char* szName;
	// A function instead of a member pointer, since some controls are members of the editor and
	// others are held by pointer. It is called inside the test because no editor exists yet when
	// the cases are listed.
	UiControl* (*pfnControl)(UiFormReplayEdit&);
	UiRectangle rect;
};

// The test framework finds this overload by argument type and prints the case's name in its
// messages; without it the struct would be dumped as bytes.
void PrintTo(const LayoutCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayEditLayout : public ReplayEditFixture, public ::testing::WithParamInterface<LayoutCase>
{
};

// The rectangles are read after the slide has run, when the controls stand at their final places.
TEST_P(ReplayEditLayout, PlacesTheControlAtTheUiHeight)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	const UiRectangle rect = GetParam().pfnControl(*pEditor)->GetAbsoluteRectangle();
	const UiRectangle& expected = GetParam().rect;
	EXPECT_EQ(rect.x, expected.x);
	EXPECT_EQ(rect.y, expected.y);
	EXPECT_EQ(rect.width, expected.width);
	EXPECT_EQ(rect.height, expected.height);
}

// The three playback buttons touch: 50 + 181 = 231, 231 + 181 = 412. Each 60 wide icon sits
// centred on its button, (181 - 60) / 2 = 60 in whole pixels, giving 110, 291 and 472. Moving or
// resizing a button therefore means moving its icon too. The case names become parts of test
// names, so they must be unique and hold letters and digits.
INSTANTIATE_TEST_SUITE_P(At960, ReplayEditLayout,
	::testing::Values(LayoutCase{"Exit", [](UiFormReplayEdit& e) -> UiControl* { return &e.exitButton; }, {20, 850, 196, 92}},
		LayoutCase{"Share", [](UiFormReplayEdit& e) -> UiControl* { return &e.shareButton; }, {226, 850, 196, 92}},
		LayoutCase{"Hide", [](UiFormReplayEdit& e) -> UiControl* { return &e.hideButton; }, {424, 850, 196, 92}},
		LayoutCase{"Track", [](UiFormReplayEdit& e) -> UiControl* { return e.pTrackLabel; }, {53, 775, 590, 92}},
		LayoutCase{"Slider", [](UiFormReplayEdit& e) -> UiControl* { return e.pPositionSlider; }, {72, 760, 451, 82}},
		LayoutCase{"Speed", [](UiFormReplayEdit& e) -> UiControl* { return &e.speedLabel; }, {295, 850, 0, 0}},
		LayoutCase{"PlayPause", [](UiFormReplayEdit& e) -> UiControl* { return &e.playPauseButton; }, {231, 745, 181, 92}},
		LayoutCase{"Slower", [](UiFormReplayEdit& e) -> UiControl* { return &e.slowerButton; }, {50, 745, 181, 92}},
		LayoutCase{"Faster", [](UiFormReplayEdit& e) -> UiControl* { return &e.fasterButton; }, {412, 745, 181, 92}},
		LayoutCase{"PlayPauseIcon", [](UiFormReplayEdit& e) -> UiControl* { return &e.playPauseIcon; }, {291, 737, 60, 60}},
		LayoutCase{"SlowerIcon", [](UiFormReplayEdit& e) -> UiControl* { return &e.slowerIcon; }, {110, 737, 60, 60}},
		LayoutCase{"FasterIcon", [](UiFormReplayEdit& e) -> UiControl* { return &e.fasterIcon; }, {472, 737, 60, 60}},
		LayoutCase{"Activate", [](UiFormReplayEdit& e) -> UiControl* { return &e.activateControlsButton; }, {-10, -10, 1, 1}}),
	[](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.szName); });

TEST_F(ReplayEditFixture, TheTrackTheCapsTheCaptionsAndTheMirroredIcon)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	ASSERT_NE(pEditor->pTrackLabel, nullptr);
	const std::wstring sTrack = Text(pEditor->pTrackLabel->text);
	// The track is drawn as text, 52 dashes between spaces at half width, so its length depends on
	// this exact string and on the scale checked next.
	EXPECT_EQ(sTrack, L" " + std::wstring(52, L'-') + L"  ");
	EXPECT_EQ(pEditor->pTrackLabel->fScaleX, 0.5f);

	const UiControlSlider& slider = *pEditor->pPositionSlider;
	EXPECT_EQ(slider.trackStart.x, 0);
	EXPECT_EQ(slider.trackStart.y, 47);
	EXPECT_EQ(slider.trackEnd.x, 451);
	EXPECT_EQ(slider.trackEnd.y, 47);
	// The caps overlap the track by 5 at both ends. The end cap also moves right by the knob's
	// width, because the knob's x runs up to the end of the track and the knob itself lies beyond
	// that.
	EXPECT_EQ(slider.startCap.nX + slider.startCap.nWidth, slider.trackStart.x + 5);
	EXPECT_EQ(slider.endCap.nX, slider.trackEnd.x - 5 + slider.thumb.nWidth);
	EXPECT_EQ(slider.pOwner, pEditor);

	EXPECT_EQ(Text(pEditor->title.text), Text(g_localisationManager.GetText(1439)));
	EXPECT_EQ(Text(pEditor->exitButton.pCaption->text), Text(g_localisationManager.GetText(1)));
	EXPECT_EQ(Text(pEditor->hideButton.pCaption->text), Text(g_localisationManager.GetText(1440)));
	EXPECT_EQ(Text(pEditor->shareButton.pCaption->text), Text(g_localisationManager.GetText(1441)));
	EXPECT_TRUE(pEditor->hideButton.pCaption->bRightAligned);
	EXPECT_TRUE(pEditor->shareButton.pCaption->bRightAligned);
	EXPECT_EQ(pEditor->shareButton.pCaption->nPaddingX, 37);

	EXPECT_TRUE(ShowsImage(pEditor->slowerIcon, g_packedImageCoords_hudButtonRewind));
	const PackedImageCoords& rewind = g_packedImageCoords_hudButtonRewind;
	// The faster icon is the rewind image with its left and right edges exchanged, which mirrors
	// it when drawn; top and bottom stay as they are.
	EXPECT_EQ(pEditor->fasterIcon.image.nLeft, rewind.nRight);
	EXPECT_EQ(pEditor->fasterIcon.image.nRight, rewind.nLeft);
	EXPECT_EQ(pEditor->fasterIcon.image.nTop, rewind.nTop);
}

struct RingCase
{
	const char* szName;
	int32_t N, W, P;
	// In a full ring the relative frame is the distance from the write index, wrapped at the
	// count: 200 - 5000 + 7200 = 2400.
	int32_t R;                // RelativeFrameOf(N, W, P)
	int32_t nNewRelative;     // R' set
	bool bClamp;              // end mode 1
	// The way back: 5000 + 2500 = 7500, and 7500 - 7200 = 300. With the clamp 350 of 300 becomes
	// 299 and -4 becomes 0; without it 350 wraps to 50 and -3 to 297.
	int32_t nNewPlay;         // PlayIndexOf(N, W, R', clamp)
};

void PrintTo(const RingCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Needs no fixture, since both functions under test are static and take their ring as plain
// numbers.
class ReplayEditRing : public ::testing::TestWithParam<RingCase>
{
};

TEST_P(ReplayEditRing, RelativeFramesAndPlayIndices)
{
	const RingCase& c = GetParam();
	EXPECT_EQ(UiFormReplayEdit::RelativeFrameOf(c.N, c.W, c.P), c.R);
	const int32_t P = UiFormReplayEdit::PlayIndexOf(c.N, c.W, c.nNewRelative, c.bClamp);
	EXPECT_EQ(P, c.nNewPlay);
	// The round trip is checked only where it can hold. An unclamped 350 wraps to 50, which is not
	// the clamped 299, and with an empty ring the upper bound would be -1, below the lower one,
	// which std::clamp does not allow.
	if (c.N > 0 && (c.bClamp || (c.nNewRelative >= 0 && c.nNewRelative < c.N)))
	{
		EXPECT_EQ(UiFormReplayEdit::RelativeFrameOf(c.N, c.W, P), std::clamp(c.nNewRelative, 0, c.N - 1))
			<< "the frame set is the frame read back";
	}
}

// The part ring may stand at 300, one past its last frame, after playing to its end, yet a set
// position stops at 299. The empty ring gives 0 both ways, even when frame 5 is asked for.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditRing,
	::testing::Values(RingCase{"PartRingFromZero", 300, 300, 120, 120, 42, true, 42},
		RingCase{"PartRingAtItsEnd", 300, 300, 300, 300, 299, true, 299},
		RingCase{"FullRingStartsAtTheWriteIndex", 7200, 5000, 5000, 0, 1, true, 5001},
		RingCase{"FullRingNewestFrameBehindIt", 7200, 5000, 4999, 7199, 7199, true, 4999},
		RingCase{"WriteBelowCountAfterAWrap", 7200, 100, 50, 7150, 7150, true, 50},
		RingCase{"PlayWrapsAt7200", 7200, 5000, 200, 2400, 2500, true, 300},
		RingCase{"ClampedAboveTheRing", 300, 300, 0, 0, 350, true, 299},
		RingCase{"ClampedBelowTheRing", 300, 300, 10, 10, -4, true, 0},
		RingCase{"UnclampedAboveWrapsIntoTheRing", 300, 300, 0, 0, 350, false, 50},
		RingCase{"UnclampedBelowWrapsIntoTheRing", 300, 300, 0, 0, -3, false, 297},
		RingCase{"EmptyRing", 0, 0, 0, 0, 5, true, 0}),
	[](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.szName); });

// The label shows the step speed plus one: speed 1 reads x2 and speed 4 reads x5. The fifth press
// finds the speed at its limit and changes nothing.
TEST_F(ReplayEditFixture, FasterReadsUpToX5AndMovesSpeedPlusOneFramesAStep)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	const char* const aszLabels[] = {"x2", "x3", "x4", "x5", "x5"};
	for (const char* szLabel : aszLabels)
	{
		UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
		// Widens exactly two characters, so a label in the list must be two characters long.
		EXPECT_EQ(Text(pEditor->speedLabel.text), std::wstring(szLabel, szLabel + 2));
	}
	EXPECT_EQ(pEditor->nStepSpeed, 4);
	EXPECT_TRUE(ShowsImage(pEditor->playPauseIcon, g_packedImageCoords_hudButtonPause));

	// Two presses of slower take the speed from 4 to 2. A step then moves three frames, its own
	// one and two more.
	UiFormReplayEdit::OnLastFrame(&pEditor->slowerButton);
	UiFormReplayEdit::OnLastFrame(&pEditor->slowerButton);
	ASSERT_EQ(pEditor->nStepSpeed, 2);
	EXPECT_FALSE(g_game.bShowTouchTrails) << "no trails while the speed is changed";
	for (int n = 0; n < 4; ++n)
	{
		const int32_t nBefore = R();
		Frames(1);
		EXPECT_EQ(R(), nBefore + 3);
	}
}

// Backward speeds have no added frame: -1 reads x1 and moves one frame back in a step. Reaching
// frame 0 counts as a stop, which resets speed, label and icon and holds the playback there.
TEST_F(ReplayEditFixture, SlowerPlaysBackwardsAndStopsOnTheFirstFrame)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	Frames(30);
	g_bSoundLoopsOff = true;
	UiFormReplayEdit::OnLastFrame(&pEditor->slowerButton);
	EXPECT_EQ(Text(pEditor->speedLabel.text), L"x1");
	EXPECT_EQ(pEditor->nStepSpeed, -1);
	for (int n = 0; n < 5; ++n)
	{
		const int32_t nBefore = R();
		Frames(1);
		EXPECT_EQ(R(), nBefore - 1);
	}

	// One frame before the start, so that a single step back reaches frame 0. The trails are
	// switched on by hand first, to make their switching off at the stop visible.
	pEditor->SetRelativeFrame(1);
	g_game.bShowTouchTrails = 1;
	Frames(1);
	EXPECT_EQ(R(), 0) << "stopped on the first frame";
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_EQ(pEditor->nStepSpeed, 0);
	EXPECT_EQ(Text(pEditor->speedLabel.text), L"");
	EXPECT_TRUE(ShowsImage(pEditor->playPauseIcon, g_packedImageCoords_hudButtonPlay));
	EXPECT_FALSE(g_game.bShowTouchTrails);
	EXPECT_FALSE(g_bSoundLoopsOff) << "the loops stopped";
	Frames(3);
	EXPECT_EQ(R(), 0) << "and stays there";

	// Slower or faster from a pause plays on, the icon left as it was.
	UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
	EXPECT_FALSE(g_bPauseReplay);
	EXPECT_TRUE(g_bSoundLoopsOff);
	EXPECT_TRUE(ShowsImage(pEditor->playPauseIcon, g_packedImageCoords_hudButtonPlay));
}

TEST_F(ReplayEditFixture, ForwardPlaybackStopsOnTheLastFrameWithTheControlsShownThenPlaysFromTheStart)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	// Frame 297 needs two steps to reach 299. Four are run, so a playback that went on past its
	// end would show.
	pEditor->SetRelativeFrame(k_nRecordedFrames - 3);
	// A timer close to the five seconds after which the controls fade; arriving at the last frame
	// must put it back to 0.
	UiFormReplayEdit::s_fLastControlTouch = 4.0f;
	Frames(4);
	EXPECT_EQ(R(), k_nRecordedFrames - 1);
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	// 400 frames of 16 ms are 6.4 s, more than the five idle seconds, so a timer that still ran
	// would have faded the controls by now.
	Frames(400);
	EXPECT_EQ(R(), k_nRecordedFrames - 1);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f) << "the timer stands still at the last frame";
	EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);
	EXPECT_TRUE(IsParked(pEditor->activateControlsButton));

	// Play on the last frame has nothing left to show and begins again at frame 0; two more frames
	// then bring it to 2.
	UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);
	EXPECT_FALSE(g_bPauseReplay);
	EXPECT_EQ(R(), 0) << "from the first frame";
	EXPECT_TRUE(ShowsImage(pEditor->playPauseIcon, g_packedImageCoords_hudButtonPause));
	Frames(2);
	EXPECT_EQ(R(), 2);
}

struct SliderCase
{
	const char* szName;
	float fValue;
	bool bPaused;
	int32_t nRelative;   // after the move
};

void PrintTo(const SliderCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayEditSlider : public ReplayEditFixture, public ::testing::WithParamInterface<SliderCase>
{
};

// On a ring of 100 frames: the move shows its frame with one step of the game, and the playback
// keeps its pause state.
TEST_P(ReplayEditSlider, MovesThePlaybackAndKeepsThePauseState)
{
	const SliderCase& c = GetParam();
	// Shortens the recorded ring by its counters alone. With 100 frames a slider value reads as a
	// percentage: 0.5 is frame 50.
	g_buffer.nFrames = 100;
	g_buffer.nWriteIndex = 100;
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	pEditor->SetRelativeFrame(40);
	// Set directly, so that the slider's handling of the flag is tested apart from the pause
	// button's other effects.
	g_bPauseReplay = c.bPaused;
	const int32_t nTicks = g_game.nPlayTick;
	UiFormReplayEdit::OnMovePositionSlider(pEditor, c.fValue);
	// Even a paused playback runs this one step, since without it the board would not be shown at
	// its new place. The pause state must be the same afterwards.
	EXPECT_EQ(g_game.nPlayTick, nTicks + 1) << "one step of the game";
	EXPECT_EQ(R(), c.nRelative);
	EXPECT_EQ(bool(g_bPauseReplay), c.bPaused);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	// The knob follows the playback at the screen's next update.
	Steps(1);
	// The knob's place is cut to whole pixels: frame 50 gives 225, frame 1 gives 4, and the last
	// frame, 99, gives 446, a little short of the track's 451.
	EXPECT_EQ(pEditor->pPositionSlider->thumb.nX, int(451.0f * float(R()) / 100.0f));
	EXPECT_EQ(pEditor->pPositionSlider->thumb.nY, 47);
}

// Values of 1.0 and above end on 99, the last frame. The left end is a restart: it plays frame 0
// and so leaves the playback at 1, where the middle value stays on exactly 50.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditSlider,
	::testing::Values(SliderCase{"RightEndPlaying", 1.0f, false, 99}, SliderCase{"RightEndPaused", 1.0f, true, 99},
		SliderCase{"BeyondTheEnd", 7.0f, true, 99}, SliderCase{"LeftEndRestarts", 0.0f, false, 1},
		SliderCase{"LeftEndPausedRestarts", 0.0f, true, 1}, SliderCase{"Middle", 0.5f, true, 50}),
	[](const ::testing::TestParamInfo<SliderCase>& info) { return std::string(info.param.szName); });

TEST_F(ReplayEditFixture, TheControlsFadeAfterFiveIdleSecondsAndATapBringsThemBack)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	// Paused and placed in the middle, away from the last frame, where the idle timer is held at 0
	// and the controls would not fade.
	UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);
	ASSERT_TRUE(g_bPauseReplay);
	pEditor->SetRelativeFrame(100);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	// At 0.016 s a step, 312 steps make 4.992 s and one more makes 5.008 s. The fade begins on the
	// step after the timer has passed five seconds, so the alpha is still 1 here.
	Steps(312);
	EXPECT_LE(UiFormReplayEdit::s_fLastControlTouch, 5.0f);
	Steps(1);
	EXPECT_GT(UiFormReplayEdit::s_fLastControlTouch, 5.0f);
	EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);

	for (int n = 1; n <= 32; ++n)
	{
		Steps(1);
		// The alpha falls by 0.032 a step, twice the time passed. Step 31 leaves 0.008 and step 32
		// would go below zero, hence the lower limit.
		EXPECT_NEAR(pEditor->GetControllerAlpha(), std::max(0.0f, 1.0f - 0.032f * float(n)), 1e-4f) << n;
		// The activate button spreads over the screen before the fade is complete: between an
		// alpha of 0.104 at step 28 and 0.072 at step 29.
		EXPECT_EQ(IsCovering(pEditor->activateControlsButton), n >= 29) << n;
	}
	EXPECT_EQ(pEditor->GetControllerAlpha(), 0.0f);
	EXPECT_LE(pEditor->shareButton.GetAlpha(), 0.0f);
	EXPECT_EQ(pEditor->title.fAlpha, 0.0f);

	Tap(pEditor->activateControlsButton);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	EXPECT_TRUE(g_bPauseReplay) << "a tap only brings the controls back";
	Steps(16);
	// The controls return at the same rate, 16 * 0.032 = 0.512, and another 16 steps reach the
	// limit of 1.
	EXPECT_NEAR(pEditor->GetControllerAlpha(), 0.512f, 1e-4f);
	// A press while they come back keeps them coming and does nothing else.
	Tap(pEditor->playPauseButton);
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	Steps(16);
	EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);
	EXPECT_TRUE(IsParked(pEditor->activateControlsButton));
	// Without a recorder Share stays at half strength even when the other controls are fully
	// shown.
	EXPECT_EQ(pEditor->shareButton.GetAlpha(), 0.5f) << "nothing here records";

	// Hide works through the timer: it is moved forward to 5.0, so the next update passes the
	// limit and the fade starts. A timer already beyond that, like 6.5, is not moved back.
	UiFormReplayEdit::OnHideClicked(&pEditor->hideButton);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 5.0f);
	UiFormReplayEdit::s_fLastControlTouch = 6.5f;
	UiFormReplayEdit::OnHideClicked(&pEditor->hideButton);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 6.5f);
}

TEST_F(ReplayEditFixture, ShareWithoutARecorderOnlyTellsSo)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	// A changed speed makes a Share that paused or slowed the replay visible; playing on at speed
	// 1 shows that the message left the playback alone.
	UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
	const int32_t nPlay = g_buffer.nPlayIndex;
	Tap(pEditor->shareButton);
	auto* pPopup = dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	ASSERT_NE(pPopup, nullptr);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), Text(g_localisationManager.GetText(1436)));
	EXPECT_FALSE(g_bPauseReplay);
	EXPECT_EQ(pEditor->nStepSpeed, 1);
	EXPECT_EQ(g_buffer.nPlayIndex, nPlay);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
}

struct CloseCase
{
	const char* szName;
	bool bCrashedAtOpening;
	bool bCrashOption;
	bool bCrashedAtClosing;
	// Follows from the three flags before it. A crash found at opening comes back if the crash
	// option is on. With the option off, the state at closing stays. Without a crash at opening,
	// one that the replay produced is removed.
	bool bCrashedAfter;
};

void PrintTo(const CloseCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayEditClosing : public ReplayEditFixture, public ::testing::WithParamInterface<CloseCase>
{
};

// However the editor closes, its destructor puts back what opening found.
TEST_P(ReplayEditClosing, GivesBackWhatOpeningFound)
{
	const CloseCase& c = GetParam();
	Camera& camera = *g_pCamera;
	// Distinct frames, and a time that a float holds exactly, so the comparisons after closing can
	// ask for equality.
	const VL::MFrame crashStart(VL::k_m33Identity, VL::Vec3(1.0f, 2.0f, 3.0f));
	const VL::MFrame crashEnd(VL::k_m33Identity, VL::Vec3(-4.0f, 0.5f, 6.0f));
	camera.fCrashViewTime = 0.375f;
	camera.transformCrashStart = crashStart;
	camera.transformCrashEnd = crashEnd;
	g_game.bCrashCam = c.bCrashOption;
	g_game.bCrashed = c.bCrashedAtOpening;
	camera.bCrashView = c.bCrashedAtOpening;
	// Differs from the 1 the editor sets for itself and from the fixture's 0, so a 2 after closing
	// can only be the saved value.
	g_buffer.nHoldAtEnd = 2;
	g_hud.bMessagesEnabled = 0;
	g_game.bShowTouchTrails = 1;

	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	EXPECT_EQ(camera.bCrashCapture, 0) << "no crash view is taken while the editor is open";
	UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);   // paused: trails off, messages let go
	ASSERT_TRUE(g_bPauseReplay);
	// Brings the game to the state the case wants at closing, whatever the replay did before,
	// through the game's own crash functions.
	if (c.bCrashedAtClosing)
	{
		GameStepCamera_StartCrash(g_game);
		std::fill(std::begin(g_fCrashLinearVelocityY), std::end(g_fCrashLinearVelocityY), -4.0f);
	}
	else
	{
		GameStepCamera_ClearCrash(g_game);
	}
	// Wipes the crash view in the camera, so the values checked after closing must come from the
	// editor's own copy.
	camera.fCrashViewTime = 0.0f;
	camera.transformCrashStart = VL::k_mFrameIdentity;
	camera.transformCrashEnd = VL::k_mFrameIdentity;
	g_bSoundLoopsOff = true;

	// Closes the editor without naming a next form. The steps that follow give it time to slide
	// out and be deleted, which is when its destructor runs.
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(40);
	ASSERT_EQ(g_ClassUiFormReplayEdit, nullptr) << "closed and deleted";
	EXPECT_FALSE(UiFormReplayEdit::s_bExitToGame);
	EXPECT_FALSE(g_bPauseReplay);
	EXPECT_EQ(g_buffer.nHoldAtEnd, 2);
	EXPECT_EQ(camera.bCrashCapture, 1);
	EXPECT_EQ(bool(g_game.bCrashed), c.bCrashedAfter);
	EXPECT_EQ(bool(camera.bCrashView), c.bCrashedAfter);
	if (c.bCrashedAtOpening && c.bCrashOption)
	{
		EXPECT_EQ(camera.fCrashViewTime, 0.375f) << "the crash view found at opening";
		EXPECT_EQ(camera.transformCrashStart.v3Translation, crashStart.v3Translation);
		EXPECT_EQ(camera.transformCrashEnd.v3Translation, crashEnd.v3Translation);
	}
	// Holds for the case where the crash began in the replay: dropping it must clear the vertical
	// crash velocities as well, or the run would go on with values from the replay.
	if (c.bCrashedAtClosing && !c.bCrashedAfter)
	{
		for (float f : g_fCrashLinearVelocityY)
			EXPECT_EQ(f, 0.0f);
	}
	EXPECT_EQ(g_hud.bMessagesEnabled, 0);
	EXPECT_EQ(g_game.bShowTouchTrails, 1);
	EXPECT_FALSE(g_bSoundLoopsOff) << "the loops stopped";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditClosing,
	::testing::Values(CloseCase{"CrashedWithTheCrashOption", true, true, false, true},
		CloseCase{"CrashedWithoutTheCrashOption", true, false, false, false},
		CloseCase{"StillCrashedWithoutTheCrashOption", true, false, true, true},
		CloseCase{"NotCrashedButCrashedNow", false, true, true, false},
		CloseCase{"NeverCrashed", false, true, false, false}),
	[](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.szName); });

// Messages follow the speed: off at speed 1, on again at 0. Returning to normal speed also
// switches the trails on although the player had them off, so the original 0 can come back only
// through closing.
TEST_F(ReplayEditFixture, ClosingPutsTheMessagesBackOn)
{
	g_hud.bMessagesEnabled = 1;
	g_game.bShowTouchTrails = 0;
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
	ASSERT_EQ(g_hud.bMessagesEnabled, 0);
	UiFormReplayEdit::OnLastFrame(&pEditor->slowerButton);
	EXPECT_EQ(g_hud.bMessagesEnabled, 1) << "back at normal speed the player's messages show";
	EXPECT_EQ(g_game.bShowTouchTrails, 1);
	// The speed is changed again before the manager goes, so the messages are off at that moment
	// and the destructor has something to put back.
	UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
	pManager.reset();
	EXPECT_EQ(g_hud.bMessagesEnabled, 1);
	EXPECT_EQ(g_game.bShowTouchTrails, 0);
}

TEST_F(ReplayEditFixture, ExitFromTheMainMenusRowReturnsToTheMainMenu)
{
	// Read before opening: the frames run in the editor advance the tick, and Exit has to set it
	// back to this value.
	const int32_t nPlayTick = g_game.nPlayTick;
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	Tap(pEditor->exitButton);
	EXPECT_EQ(g_game.nPlayTick, nPlayTick);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);
	EXPECT_EQ(pManager->pfnTransition, nullptr);
	Steps(40);
	ASSERT_NE(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_Main);
	EXPECT_EQ(g_ClassUiFormReplayEdit, nullptr);
}

// The instant-replay button's road: opened from play, left straight back to play where the run was.
TEST_F(ReplayEditFixture, ExitFromAnInstantReplayResumesTheRun)
{
	const int32_t nPlayTick = g_game.nPlayTick;
	// Set before opening, as Exit reads it to choose between resuming play and the main menu.
	// Closing clears it, so the next opening from the menu does not leave into the game.
	UiFormReplayEdit::s_bExitToGame = true;
	g_game.GoToMenuFromGame(&FormFactory_ReplayEdit);
	UiFormReplayEdit* pEditor = dynamic_cast<UiFormReplayEdit*>(pManager->GetTopForm());
	ASSERT_NE(pEditor, nullptr);
	Frames(60);
	// Sixty frames against a limit of fifty leave room for frames that do not count, while still
	// proving that Exit has a moved clock to set back.
	EXPECT_GT(g_game.nPlayTick, nPlayTick + 50) << "the replay's steps count";
	Tap(pEditor->exitButton);
	EXPECT_EQ(g_game.nPlayTick, nPlayTick) << "the clock taken at opening";
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	Frames(40);
	EXPECT_EQ(g_ClassUiFormReplayEdit, nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_FALSE(UiFormReplayEdit::s_bExitToGame);
}

}

namespace
{

// A recorder that can record, counting what the editor asks of it; its events come through the
// main queue as the real one's do, and playing the recording closes its view at once.
class CountingCapture : public VideoCapture
{
public:
	bool IsSupported() const override { return true; }
	// The state changes at once while the report waits in the main queue. Tests can therefore look
	// at the editor between its request and the recorder's answer.
	void Start() override
	{
		++nStarts;
		bRecording = true;
		PostEvent(eEventStarted);
	}
	void Stop() override
	{
		++nStops;
		bRecording = false;
		PostEvent(eEventStopped);
	}
	bool IsRecording() const override { return bRecording; }
	void SnapshotFrame() override {}
	void MergeSessionData(const std::string&, const VideoSessionValue&) override {}
	// The hidden event is queued from inside the stop report's handling, so after a stop it takes
	// a second run of the main queue for the view to close.
	void PlayLastRecording() override
	{
		++nPlays;
		PostEvent(eEventHidden);
	}
	void ShowCommunity() override {}

	bool bRecording = false;
	int nStarts = 0;
	int nStops = 0;
	int nPlays = 0;
};

// The editor on the 300-frame ring with the recording glue and a recorder that can record.
class ReplayEditRecording : public ReplayEditFixture
{
protected:
	void SetUp() override
	{
		ReplayEditFixture::SetUp();
		// Ending a recording writes the deck and grip names in the statistics, and some tests
		// change the slots, so all of it is saved here and put back in TearDown.
		std::memcpy(szSavedDeckImage, g_stats.szDeckImage, sizeof szSavedDeckImage);
		std::memcpy(szSavedGripImage, g_stats.szGripImage, sizeof szSavedGripImage);
		nSavedSlot = g_stats.nCurrentBoardSlot;
		std::copy(std::begin(g_stats.aBoardSlot), std::end(g_stats.aBoardSlot), std::begin(savedSlots));
		// Must precede the opening of the editor, whose Share button shows at full strength only
		// with a recorder that can record. The null handler set below lets a test tell later that
		// no question was asked.
		VideoGlue_Install(capture);
		// No question asked yet (the fixture puts back whatever was asked before).
		UiFormPopupYesOrNo::s_strQuestion = WString();
		UiFormPopupYesOrNo::s_pfnOnYesOrNo = nullptr;
		UiFormPopupYesOrNo::s_pUserData = nullptr;
		UiFormPopupYesOrNo::s_bWaitForClose = false;
	}
	void TearDown() override
	{
		// Delivers reports still queued while the editor, the glue and the recorder exist. The
		// base TearDown then deletes the editor, which clears its callbacks, and the glue is
		// removed after that.
		MainQueue_RunTick();
		ReplayEditFixture::TearDown();
		VideoGlue_Remove();
		std::memcpy(g_stats.szDeckImage, szSavedDeckImage, sizeof szSavedDeckImage);
		std::memcpy(g_stats.szGripImage, szSavedGripImage, sizeof szSavedGripImage);
		g_stats.nCurrentBoardSlot = nSavedSlot;
		std::copy(std::begin(savedSlots), std::end(savedSlots), std::begin(g_stats.aBoardSlot));
	}

	// Paused at relative frame R with the controls shown, as a press of play/pause leaves it.
	UiFormReplayEdit* OpenPausedAt(int32_t nRelative)
	{
		UiFormReplayEdit* pEditor = OpenEditorAndSettle();
		if (!pEditor)
			return nullptr;
		// The pause comes first, so the frame set next is not played past and the position is
		// exact.
		UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);
		pEditor->SetRelativeFrame(nRelative);
		return pEditor;
	}

	static bool IsRecording(const UiFormReplayEdit& editor)
	{
		// The editor's own flag and the glue's global must agree. The recorder's state is left out
		// on purpose of the comparison: a start that failed still counts as a recording here.
		return editor.bRecording && g_bVideoRecordingOn;
	}

	CountingCapture capture;
	char szSavedDeckImage[sizeof g_stats.szDeckImage] = {};
	char szSavedGripImage[sizeof g_stats.szGripImage] = {};
	int32_t nSavedSlot = 0;
	Stats::BoardSlot savedSlots[Stats::k_nNumBoardSlots];
};

}

TEST_F(ReplayEditRecording, OpeningRegistersTheVideoCallbacksAndClosingClearsThem)
{
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	EXPECT_EQ(g_fnEveryplayRecordingStartedCallback, &EveryplayRecordingStartedCallback);
	EXPECT_EQ(g_fnEveryplayRecordingFinishedCallback, &EveryplayRecordingFinishedCallback);
	EXPECT_EQ(g_fnEveryplayHiddenCallback, &EveryplayHiddenCallback);
	EXPECT_FALSE(pEditor->bRecording);
	EXPECT_FALSE(pEditor->bShareAnswerPending);
	EXPECT_EQ(pEditor->shareButton.GetAlpha(), 1.0f) << "a recorder that can record shows Share fully";
	// With a recorder Share follows the alpha of the other controls unchanged, 0.3 for 0.3.
	pEditor->SetControllerAlpha(0.3f);
	EXPECT_EQ(pEditor->shareButton.GetAlpha(), 0.3f);

	pManager.reset();
	EXPECT_EQ(g_ClassUiFormReplayEdit, nullptr);
	EXPECT_EQ(g_fnEveryplayRecordingStartedCallback, nullptr);
	EXPECT_EQ(g_fnEveryplayRecordingFinishedCallback, nullptr);
	EXPECT_EQ(g_fnEveryplayHiddenCallback, nullptr);
	// The callback is called directly after the editor is gone; it must cope with the null editor
	// pointer and still clear the waiting flag.
	g_bWaitingForVideoUi = true;
	EveryplayHiddenCallback(nullptr);
	EXPECT_FALSE(g_bWaitingForVideoUi) << "with no editor open the view only stops being awaited";
}

// Share while the replay plays asks where the video starts; the answer waits for the next update.
class ReplayEditShareQuestion : public ReplayEditRecording, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ReplayEditShareQuestion, WhilePlayingAsksThenRecordsFromTheChosenFrame)
{
	const bool bYes = GetParam();
	UiFormReplayEdit* pEditor = OpenEditorAndSettle();
	ASSERT_NE(pEditor, nullptr);
	pEditor->SetRelativeFrame(150);
	Frames(2);
	ASSERT_FALSE(g_bPauseReplay);
	Tap(pEditor->shareButton);
	EXPECT_TRUE(g_bPauseReplay) << "the playback holds while the question is open";
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion), Text(g_localisationManager.GetText(1438)));
	EXPECT_EQ(UiFormPopupYesOrNo::s_pfnOnYesOrNo, &UiFormReplayEdit::OnShareClickedYesOrNo);
	// The button travels as user data, and the answer handler uses it to recognise which editor
	// the answer belongs to.
	EXPECT_EQ(UiFormPopupYesOrNo::s_pUserData, &pEditor->shareButton);
	EXPECT_TRUE(UiFormPopupYesOrNo::s_bWaitForClose);
	EXPECT_EQ(capture.nStarts, 0);
	const int32_t nAsked = R();

	// Called in place of the popup. The handler only stores the answer; the restart and the
	// recording belong to the next update.
	UiFormReplayEdit::OnShareClickedYesOrNo(bYes, &pEditor->shareButton);
	EXPECT_TRUE(pEditor->bShareAnswerPending);
	EXPECT_FALSE(pEditor->bRecording) << "nothing happens before the next update";
	// A stale answer for another button is not this editor's.
	UiFormReplayEdit::OnShareClickedYesOrNo(!bYes, &pEditor->exitButton);
	EXPECT_EQ(pEditor->bShareAnswer, bYes);

	pEditor->Update(0.016f);
	EXPECT_FALSE(pEditor->bShareAnswerPending);
	// The guard raised around the editor's own game step must be down again, or later updates
	// would return early.
	EXPECT_FALSE(g_bHackityHackHack);
	EXPECT_TRUE(IsRecording(*pEditor));
	EXPECT_EQ(capture.nStarts, 1);
	EXPECT_TRUE(g_bPauseReplay);
	// Yes restarts by playing frame 0, which may leave the playback at 1, hence the limit. No must
	// not move it at all.
	if (bYes)
		EXPECT_LE(R(), 1) << "Yes records from the first frame";
	else
		EXPECT_EQ(R(), nAsked) << "No records from where the replay stood";
}

INSTANTIATE_TEST_SUITE_P(Answers, ReplayEditShareQuestion, ::testing::Values(true, false),
	[](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Yes" : "No"); });

struct PausedShareCase
{
	const char* szName;
	int32_t nRelative;
	bool bRestarts;
};

class ReplayEditPausedShare : public ReplayEditRecording, public ::testing::WithParamInterface<PausedShareCase>
{
};

TEST_P(ReplayEditPausedShare, RecordsWithoutAQuestionFromTheStartOnlyAtTheEnd)
{
	const PausedShareCase& c = GetParam();
	UiFormReplayEdit* pEditor = OpenPausedAt(c.nRelative);
	ASSERT_NE(pEditor, nullptr);
	ASSERT_TRUE(g_bPauseReplay);
	Tap(pEditor->shareButton);
	EXPECT_EQ(UiFormPopupYesOrNo::s_pfnOnYesOrNo, nullptr) << "no question";
	ASSERT_TRUE(IsRecording(*pEditor));
	if (c.bRestarts)
		EXPECT_LE(R(), 1);
	else
		EXPECT_EQ(R(), c.nRelative);

	// The recording's start: controls hidden and idle, the playback held, the screen covered.
	EXPECT_EQ(pEditor->GetControllerAlpha(), 0.0f);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 5.0f);
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_FALSE(g_bSoundLoopsOff) << "the board's loops wait with the playback";
	EXPECT_TRUE(IsCovering(pEditor->activateControlsButton));
	EXPECT_EQ(g_fVideoRecordTime, 0.0f);
	EXPECT_FALSE(g_bNotReadyToEndRecording);
	EXPECT_EQ(capture.nStarts, 1);
	// A second start while one runs is ignored, so the recorder sees a single request.
	pEditor->StartRecording();
	EXPECT_EQ(capture.nStarts, 1) << "one recording at a time";
}

// Of 300 frames, 299 and 298 count as the end and start again; 297 is the first position, counting
// back, that is kept.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditPausedShare,
	::testing::Values(PausedShareCase{"LastFrame", k_nRecordedFrames - 1, true},
		PausedShareCase{"SecondLastFrame", k_nRecordedFrames - 2, true},
		PausedShareCase{"ThirdLastFrame", k_nRecordedFrames - 3, false}, PausedShareCase{"Middle", 100, false}),
	[](const ::testing::TestParamInfo<PausedShareCase>& info) { return std::string(info.param.szName); });

// From Share to the recorder's view closing: the start delay, a tap too early, a tap that ends it,
// every guarded control shut out until the view has closed.
TEST_F(ReplayEditRecording, ARecordingWaitsForItsStartEndsOnALaterTapAndHandsBackTheControls)
{
	UiFormReplayEdit* pEditor = OpenPausedAt(100);
	ASSERT_NE(pEditor, nullptr);
	Tap(pEditor->shareButton);
	ASSERT_TRUE(IsRecording(*pEditor));
	// Delivers the recorder's start report, which sets the delay. Until it runs down the playback
	// is held.
	MainQueue_RunTick();
	EXPECT_EQ(g_fVideoRecordDelay, k_fVideoRecordStartDelay) << "the recorder reported its start";

	int nHeld = 0;
	// Counts the held frames; the limits below allow 24 to 26, about 0.4 s at 16 ms a frame. The
	// bound of 100 ends the loop if the pause is never lifted.
	while (g_bPauseReplay && nHeld < 100)
	{
		EXPECT_EQ(R(), 100);
		Frames(1);
		++nHeld;
	}
	EXPECT_GE(nHeld, 24);
	EXPECT_LE(nHeld, 26);
	EXPECT_EQ(g_fVideoRecordDelay, 0.0f);
	EXPECT_TRUE(g_bSoundLoopsOff) << "the loops play again with the replay";
	Frames(2);
	EXPECT_GT(R(), 100) << "the replay moves once the delay is over";

	ASSERT_LT(g_fVideoRecordTime, 1.0f);
	Tap(pEditor->activateControlsButton);
	EXPECT_TRUE(IsRecording(*pEditor)) << "a tap in the first second does nothing";
	// About 27 frames have been recorded so far, some 0.43 s. Forty more bring the time just above
	// the one second from which a tap may end the recording.
	Frames(40);
	ASSERT_GT(g_fVideoRecordTime, 1.0f);
	Tap(pEditor->activateControlsButton);
	EXPECT_FALSE(pEditor->bRecording);
	EXPECT_FALSE(g_bVideoRecordingOn);
	EXPECT_EQ(capture.nStops, 1);
	EXPECT_TRUE(g_bWaitingForVideoUi);
	// Marks the end as the editor's own, so the stop report that arrives later does not start the
	// recorder again.
	EXPECT_EQ(g_nVideoRecordingRestartCount, k_nVideoRecordingEndedByEditor);
	// Only about 1.1 s were really recorded; ending raises the time to at least 2.
	EXPECT_GE(g_fVideoRecordTime, 2.0f);
	EXPECT_TRUE(g_bPauseReplay) << "ending stops the playback";
	EXPECT_GE(UiFormReplayEdit::s_fLastControlTouch, 5.0f) << "the tap does not bring the controls back";

	// Until the view closes, every guarded control ignores input.
	const int32_t nStood = R();
	Tap(pEditor->playPauseButton);
	UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);
	UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);
	UiFormReplayEdit::OnLastFrame(&pEditor->slowerButton);
	UiFormReplayEdit::OnMovePositionSlider(pEditor, 0.1f);
	UiFormReplayEdit::OnShareClicked(&pEditor->shareButton);
	UiFormReplayEdit::OnPlayResumeClicked(&pEditor->exitButton);
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_EQ(pEditor->nStepSpeed, 0);
	EXPECT_EQ(R(), nStood);
	EXPECT_EQ(capture.nStarts, 1);
	EXPECT_EQ(g_ClassUiFormReplayEdit, pEditor);
	EXPECT_EQ(pManager->GetTopForm(), pEditor);
	EXPECT_GE(UiFormReplayEdit::s_fLastControlTouch, 5.0f);

	// The recorder's stop report finishes the video and plays it; its view closing hands back the
	// controls.
	MainQueue_RunTick();
	// Two runs of the main queue are needed: the first delivers the stop and starts the video, the
	// second delivers the event that its view has closed.
	EXPECT_EQ(capture.nStarts, 1) << "an ended recording is never restarted";
	EXPECT_EQ(capture.nPlays, 1);
	MainQueue_RunTick();
	EXPECT_FALSE(g_bWaitingForVideoUi);
	EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);
	EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
	EXPECT_TRUE(g_bPauseReplay) << "the replay stands paused";
	UiFormReplayEdit::OnTogglePause(&pEditor->playPauseButton);
	EXPECT_FALSE(g_bPauseReplay);
}

TEST_F(ReplayEditRecording, TheLastFrameEndsTheRecordingAndTheViewIsAwaited)
{
	// Forty frames before the end plus about 25 held at the start are some 65 frames, so the 100
	// run below reach the last frame with room to spare. The main queue is not run again, which
	// keeps the view awaited.
	UiFormReplayEdit* pEditor = OpenPausedAt(k_nRecordedFrames - 40);
	ASSERT_NE(pEditor, nullptr);
	Tap(pEditor->shareButton);
	ASSERT_TRUE(IsRecording(*pEditor));
	MainQueue_RunTick();
	Frames(100);
	EXPECT_EQ(R(), k_nRecordedFrames - 1);
	EXPECT_FALSE(IsRecording(*pEditor));
	EXPECT_EQ(capture.nStops, 1);
	EXPECT_TRUE(g_bWaitingForVideoUi);
	EXPECT_GE(g_fVideoRecordTime, 2.0f) << "counted long enough whatever it ran";
	EXPECT_TRUE(g_bPauseReplay);
	EXPECT_GT(UiFormReplayEdit::s_fLastControlTouch, 5.0f) << "the controls stay hidden for the view";
}

TEST_F(ReplayEditRecording, ATapEndsARecordingTheRecorderRestartedAtOnce)
{
	UiFormReplayEdit* pEditor = OpenPausedAt(100);
	ASSERT_NE(pEditor, nullptr);
	Tap(pEditor->shareButton);
	MainQueue_RunTick();
	Frames(10);
	// The recorder stopped by itself early and restarted once.
	capture.bRecording = false;
	// The report is handed over directly instead of through the queue. The glue answers an early
	// stop with a second start and sets the flag checked next.
	EveryplayRecordingFinishedCallback(nullptr);
	ASSERT_TRUE(g_bNotReadyToEndRecording);
	EXPECT_EQ(capture.nStarts, 2);
	EXPECT_TRUE(IsRecording(*pEditor)) << "the editor keeps its recording meanwhile";
	// Still within the first second, when a tap is normally ignored. After a restart the same tap
	// ends the recording.
	ASSERT_LT(g_fVideoRecordTime, 1.0f);
	Tap(pEditor->activateControlsButton);
	EXPECT_FALSE(IsRecording(*pEditor));
	EXPECT_TRUE(g_bWaitingForVideoUi);
}

// A recorder that says it can record but whose start fails (it has no folder to record into):
// the recording never starts, yet a tap ends it, the recorder answers the stop, and once its view
// has closed the controls, Exit included, work again.
class ReplayEditFailingRecorder : public ReplayEditRecording
{
protected:
	void SetUp() override
	{
		ReplayEditRecording::SetUp();
		// The base SetUp has installed the counting recorder; this one then takes its place as the
		// shared recorder. It reports to the same delegate, so its events reach the editor's
		// callbacks in the usual way.
		failing.bAssumeSupported = true;
		failing.SetDelegate(g_everyplayiOS);
		VideoCapture_SetShared(&failing);
	}

	LocalVideoCapture failing;
};

TEST_F(ReplayEditFailingRecorder, AStartThatFailsStillEndsAndHandsBackTheControls)
{
	UiFormReplayEdit* pEditor = OpenPausedAt(100);
	ASSERT_NE(pEditor, nullptr);
	Tap(pEditor->shareButton);
	ASSERT_TRUE(IsRecording(*pEditor));
	EXPECT_FALSE(failing.IsRecording());
	MainQueue_RunTick();
	// The record time runs although the playback is held: 70 frames make 1.12 s, enough for the
	// tap below to be accepted.
	Frames(70);
	EXPECT_EQ(R(), 100) << "the playback waits for a start that never comes";
	ASSERT_GT(g_fVideoRecordTime, 1.0f);

	Tap(pEditor->activateControlsButton);
	EXPECT_FALSE(IsRecording(*pEditor));
	EXPECT_TRUE(g_bWaitingForVideoUi);
	// The stop report and the closing of the view can arrive in separate runs of the queue, so a
	// few are allowed; the check after the loop catches a view that never closes.
	for (int n = 0; n < 3 && g_bWaitingForVideoUi; ++n)
		MainQueue_RunTick();
	EXPECT_FALSE(g_bWaitingForVideoUi) << "the stop was answered and the view closed";
	EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);
	Tap(pEditor->exitButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main) << "Exit leaves the editor";
}

// The player's own deck and grip stay out of the video and come back after it, both from the
// current slot (a stored slot beyond the ten counts as the first for the grip).
struct PictureCase
{
	const char* szName;
	int32_t nSlot;
	// Negative when no slot has pictures.
	int32_t nSlotWithPictures;
	const char* szGripAfter;
	const char* szDeckAfter;   // null: the deck's own rule for such a slot is not this screen's
};

void PrintTo(const PictureCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayEditPictures : public ReplayEditRecording, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P(ReplayEditPictures, CustomPicturesGiveWayWhileRecording)
{
	const PictureCase& c = GetParam();
	ASSERT_NE(g_pSkateboard, nullptr);
	UiFormReplayEdit* pEditor = OpenPausedAt(100);
	ASSERT_NE(pEditor, nullptr);
	g_stats.nCurrentBoardSlot = c.nSlot;
	// Clears all slots first, so a picture can come only from the slot the case names.
	for (Stats::BoardSlot& slot : g_stats.aBoardSlot)
		slot.nCustomDeck = slot.nCustomGrip = 0;
	if (c.nSlotWithPictures >= 0)
	{
		g_stats.aBoardSlot[c.nSlotWithPictures].nCustomGrip = 1;
		// A deck is given only when the case expects a name; null and empty both leave the slot
		// without one.
		g_stats.aBoardSlot[c.nSlotWithPictures].nCustomDeck = c.szDeckAfter && *c.szDeckAfter ? 1 : 0;
	}
	// Placeholders that the end of the recording must overwrite, with an empty text if the slot
	// has no picture. The deck 2 and the false grip flag likewise make the change to the defaults
	// visible at the start.
	std::strcpy(g_stats.szGripImage, "stale");
	std::strcpy(g_stats.szDeckImage, "stale");
	g_pSkateboard->eDeckImage = 2;
	g_pSkateboard->bDefaultGrip = false;

	pEditor->StartRecording();
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip);

	// Cleared again because the start has just set it; a true after the end then shows that ending
	// chose the default grip.
	g_pSkateboard->bDefaultGrip = false;
	pEditor->EndRecording();
	EXPECT_STREQ(g_stats.szGripImage, c.szGripAfter);
	// (A slot's picture this test never wrote fails to load and falls back to the default too.)
	if (*c.szGripAfter == 0)
	{
		EXPECT_TRUE(g_pSkateboard->bDefaultGrip) << "without a picture the default grip";
	}
	if (c.szDeckAfter)
	{
		EXPECT_STREQ(g_stats.szDeckImage, c.szDeckAfter) << "the deck comes back from the statistics";
	}
}

// A picture's name is its slot number as text. Slot 3 gives "3" only if slot 3 itself has
// pictures; pictures in slot 5 do not help it. Slots 12 and -1 are outside the table and read the
// grip of slot 0, giving "0".
INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditPictures,
	::testing::Values(PictureCase{"SlotWithPictures", 3, 3, "3", "3"}, PictureCase{"SlotWithout", 3, -1, "", ""},
		PictureCase{"OtherSlotWithPictures", 3, 5, "", ""}, PictureCase{"SlotBeyondTheTen", 12, 0, "0", nullptr},
		PictureCase{"NegativeSlot", -1, 0, "0", nullptr}),
	[](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.szName); });

namespace
{

// The editor counting the updates that reach it from inside a game step it runs itself, and
// whether such an update changed the controls.
class CountingEditor : public UiFormReplayEdit
{
public:
	void Update(float fDt) override
	{
		// The flag is up while the editor runs a game step of its own, so an update that finds it
		// down is an ordinary one and passes straight through.
		if (!g_bHackityHackHack)
		{
			UiFormReplayEdit::Update(fDt);
			return;
		}
		++nNestedUpdates;
		const float fIdle = s_fLastControlTouch;
		const float fAlpha = GetControllerAlpha();
		const int32_t nKnobX = pPositionSlider ? pPositionSlider->thumb.nX : 0;
		UiFormReplayEdit::Update(fDt);
		// A full update would move the idle timer, the alpha or the knob. Any difference across
		// the nested call means that it did not return early.
		if (s_fLastControlTouch != fIdle || GetControllerAlpha() != fAlpha
			|| (pPositionSlider && pPositionSlider->thumb.nX != nKnobX))
			bNestedActed = true;
	}

	int nNestedUpdates = 0;
	bool bNestedActed = false;
};

// The manager makes forms through factories, so the counting editor needs its own to be opened the
// normal way.
UiFormFactory FormFactory_CountingReplayEdit = {[]() -> UiForm* { return new CountingEditor; }};

}

// Yes restarts the playback with a game step of the editor's own; that step updates the screens,
// and the editor's update it reaches returns at once.
TEST_F(ReplayEditRecording, TheStepBeforeARecordingDoesNotUpdateTheEditorAgain)
{
	g_eGameMode = eGameModeMenus;
	pManager->TransitionToForm(&FormFactory_CountingReplayEdit, nullptr, false);
	auto* pEditor = dynamic_cast<CountingEditor*>(pManager->GetTopForm());
	ASSERT_NE(pEditor, nullptr);
	Frames(20);
	pEditor->SetRelativeFrame(150);
	Frames(2);
	ASSERT_EQ(pEditor->nNestedUpdates, 0);
	// Midway through a fade with the timer running, a full update would move both and the knob.
	pEditor->SetControllerAlpha(0.5f);
	UiFormReplayEdit::s_fLastControlTouch = 1.0f;

	UiFormReplayEdit::OnShareClickedYesOrNo(true, &pEditor->shareButton);
	pEditor->Update(0.016f);
	// Exactly one: the restart for Yes runs a single game step. Zero would mean that the nested
	// path was never reached and the check below proved nothing.
	EXPECT_EQ(pEditor->nNestedUpdates, 1) << "the game's step updated the screens";
	EXPECT_FALSE(pEditor->bNestedActed) << "the nested update returned at once";
	EXPECT_FALSE(g_bHackityHackHack);
	EXPECT_LE(R(), 1);
	EXPECT_TRUE(IsRecording(*pEditor));
}

// The recorder's view closing hands the controls back only when no recording runs and no record
// answer waits; the view is no longer awaited in every case.
struct HiddenCase
{
	const char* szName;
	bool bRecording;
	bool bAnswerPending;
	bool bControlsBack;
};

void PrintTo(const HiddenCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ReplayEditHidden : public ReplayEditRecording, public ::testing::WithParamInterface<HiddenCase>
{
};

TEST_P(ReplayEditHidden, TheViewClosingShowsTheControlsWhenNothingElseOwnsThem)
{
	const HiddenCase& c = GetParam();
	UiFormReplayEdit* pEditor = OpenPausedAt(100);
	ASSERT_NE(pEditor, nullptr);
	if (c.bRecording)
		pEditor->StartRecording();
	// The answer is stored but no update is run, so it is still waiting when the view closes.
	if (c.bAnswerPending)
		UiFormReplayEdit::OnShareClickedYesOrNo(false, &pEditor->shareButton);
	// Hidden controls and a timer of 6.0, a value that neither a restart of the timer nor a
	// recording's start would set. Setting the alpha to 0 also spreads the activate button,
	// without an update.
	pEditor->SetControllerAlpha(0.0f);
	UiFormReplayEdit::s_fLastControlTouch = 6.0f;
	g_bWaitingForVideoUi = true;

	ASSERT_NE(g_fnEveryplayHiddenCallback, nullptr);
	// Called through the registered pointer, as the glue would do it, so the registration made at
	// opening is tested too.
	g_fnEveryplayHiddenCallback(nullptr);
	EXPECT_FALSE(g_bWaitingForVideoUi);
	if (c.bControlsBack)
	{
		EXPECT_EQ(pEditor->GetControllerAlpha(), 1.0f);
		EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 0.0f);
		EXPECT_TRUE(IsParked(pEditor->activateControlsButton));
	}
	else
	{
		EXPECT_EQ(pEditor->GetControllerAlpha(), 0.0f);
		EXPECT_EQ(UiFormReplayEdit::s_fLastControlTouch, 6.0f);
		EXPECT_TRUE(IsCovering(pEditor->activateControlsButton));
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayEditHidden,
	::testing::Values(HiddenCase{"Idle", false, false, true}, HiddenCase{"Recording", true, false, false},
		HiddenCase{"AnswerPending", false, true, false}),
	[](const ::testing::TestParamInfo<HiddenCase>& info) { return std::string(info.param.szName); });
