/*
 * Feeds presses, moves and releases to the game as the shell would and checks where they end up:
 * in the touch panel's table, at the UI's pointer for slot 0, and in the touch trails. Positions
 * arrive in framebuffer pixels and are stored in HUD units. A touch without a time reaches the
 * table at once, while one made under a touch time is held for its step, until a later untimed
 * touch or a clear lets it through. The last test covers waking the game before and after
 * start-up. All of it works on globals, so the tests set and reset them themselves.
 */
#include "game/control/TouchPanel.h"
#include "game/control/TouchSteps.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/TouchEffect.h"
#include "online/StorageDownloads.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "ui/UiTestManager.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

// A 64 x 96 framebuffer under a 640 x 960 HUD and UI: every framebuffer pixel is 10 units.
class GameTouches : public GLTest
{
protected:
	// The base must be set up first and torn down last. The panel is replaced whole, so no entry
	// from an earlier test remains, and only then given its size.
	void SetUp() override
	{
		GLTest::SetUp();
		pManager = new UiTestManager;
		g_game.nFramebufferWidth = 64;
		g_game.nFramebufferHeight = 96;
		g_touchPanel = TouchPanel();
		g_touchPanel.nWidth = 640;
		g_touchPanel.nHeight = 960;
	}
	void TearDown() override
	{
		delete pManager;
		g_touchPanel = TouchPanel();
		// A test may have pointed this at an effect on its own stack, which is gone by now.
		g_game.pTouchEffect = nullptr;
		g_game.nFramebufferWidth = 0;
		g_game.nFramebufferHeight = 0;
		GLTest::TearDown();
	}

	UiTestManager* pManager = nullptr;
};

}

TEST_F(GameTouches, APressFillsItsEntryAndOnlySlotZeroReachesTheScreens)
{
	// An arbitrary mark: a press that wrote this field would replace the 7.
	g_touchPanel.entries[1].nPreviouslyPressed = 7;
	g_game.OnScreenPressed(33, 48, 1, 0.5f);
	const TouchPanelEntry& entry = g_touchPanel.entries[1];
	EXPECT_EQ(entry.nX, 330);
	EXPECT_EQ(entry.nY, 480);
	// A press sets the previous position to its own, so a new finger does not seem to have
	// travelled from where the slot's last one was.
	EXPECT_EQ(entry.nPreviousX, 330);
	EXPECT_EQ(entry.nPreviousY, 480);
	EXPECT_EQ(entry.nPressX, 330);
	EXPECT_EQ(entry.nPressY, 480);
	EXPECT_EQ(entry.nPressed, 1);
	EXPECT_EQ(entry.fForce, 0.5f);
	EXPECT_EQ(entry.nPreviouslyPressed, 7) << "left for the step's hand-over";
	EXPECT_EQ(pManager->bFingerDown, 0) << "slot 1 is not the UI's pointer";

	g_game.OnScreenPressed(6, 9, 0, -1.0f);
	EXPECT_EQ(pManager->bFingerDown, 1);
	EXPECT_EQ(g_touchPanel.entries[0].nX, 60);
	EXPECT_EQ(g_touchPanel.entries[0].nY, 90);
}

TEST_F(GameTouches, MovesAndReleasesWriteTheLatestPosition)
{
	// Ten units a pixel: the press lands at 100, the move at (200, 300) and the release at (210,
	// 310).
	g_game.OnScreenPressed(10, 10, 0, 0.25f);
	g_game.OnScreenMoved(20, 30, 0, 0.75f);
	TouchPanelEntry& entry = g_touchPanel.entries[0];
	EXPECT_EQ(entry.nX, 200);
	EXPECT_EQ(entry.nY, 300);
	EXPECT_EQ(entry.nPressX, 100) << "the press point stays";
	EXPECT_EQ(entry.nPressed, 1);
	EXPECT_EQ(entry.fForce, 0.75f);

	g_game.OnScreenReleased(21, 31, 0, -1.0f);
	EXPECT_EQ(entry.nX, 210);
	EXPECT_EQ(entry.nY, 310);
	EXPECT_EQ(entry.nPressed, 0);
	// The force is stored as it was passed, also when negative; -1 is what a cleared entry holds
	// too.
	EXPECT_EQ(entry.fForce, -1.0f);
	EXPECT_EQ(pManager->bFingerDown, 0);
	EXPECT_EQ(pManager->fCurrentX, 210.0f) << "the UI's pointer in UI units";
}

TEST_F(GameTouches, WithoutAFramebufferOrASlotNothingBreaks)
{
	// With no framebuffer size there is nothing to scale by, so the position becomes 0, but the
	// press itself still counts.
	g_game.nFramebufferWidth = 0;
	g_game.nFramebufferHeight = 0;
	g_game.OnScreenPressed(30, 40, 2, 1.0f);
	EXPECT_EQ(g_touchPanel.entries[2].nX, 0);
	EXPECT_EQ(g_touchPanel.entries[2].nY, 0);
	EXPECT_EQ(g_touchPanel.entries[2].nPressed, 1);

	// Slots the table does not have change nothing.
	const TouchPanel before = g_touchPanel;
	for (int nSlot : {-1, 5, 1000})
	{
		g_game.OnScreenPressed(1, 1, nSlot, 1.0f);
		g_game.OnScreenMoved(1, 1, nSlot, 1.0f);
		g_game.OnScreenReleased(1, 1, nSlot, 1.0f);
	}
	for (int i = 0; i < TouchPanel::k_nEntries; ++i)
		EXPECT_EQ(g_touchPanel.entries[i].nPressed, before.entries[i].nPressed) << "entry " << i;
}

// Ten units a pixel, a finger far off the screen would be beyond what 32 bits hold: it is held a
// million units off, in the table and at the screens, on its own side.
TEST_F(GameTouches, AFingerFarOffTheScreenIsHeldAMillionUnitsOff)
{
	// Scaled by ten this would be 20,000,000,000, well past the 2,147,483,647 a 32-bit integer
	// holds.
	g_game.OnScreenPressed(2000000000, -2000000000, 0, -1.0f);
	EXPECT_EQ(g_touchPanel.entries[0].nX, 1000000);
	EXPECT_EQ(g_touchPanel.entries[0].nY, -1000000);
	EXPECT_EQ(pManager->fCurrentX, 1000000.0f);
	// The lowest 32-bit integer, written as a difference because 2147483648 is too large for an
	// int literal. Both axes change sides from the press.
	g_game.OnScreenMoved(-2147483647 - 1, 2147483647, 0, -1.0f);
	EXPECT_EQ(g_touchPanel.entries[0].nX, -1000000);
	EXPECT_EQ(g_touchPanel.entries[0].nY, 1000000);
	// 99999 x 10 = 999990 lies just inside the limit and is stored unchanged.
	g_game.OnScreenReleased(99999, 50, 0, -1.0f);
	EXPECT_EQ(g_touchPanel.entries[0].nX, 999990) << "within the bound, as it was";
	EXPECT_EQ(g_touchPanel.entries[0].nY, 500);
}

TEST_F(GameTouches, ClearingEmptiesEveryEntryAndStepsTheTrailsOnce)
{
	TouchEffect effect;
	g_game.pTouchEffect = &effect;
	for (int i = 0; i < TouchPanel::k_nEntries; ++i)
		g_game.OnScreenPressed(10 + i, 20, i, 0.5f);
	// Passes the presses on as the previous state, so that the clear has those fields to empty as
	// well.
	g_touchPanel.HandOver();

	g_game.ClearScreenPresses();
	for (const TouchPanelEntry& entry : g_touchPanel.entries)
	{
		EXPECT_EQ(entry.nX, 0);
		EXPECT_EQ(entry.nY, 0);
		EXPECT_EQ(entry.nPreviousX, 0);
		EXPECT_EQ(entry.nPreviousY, 0);
		EXPECT_EQ(entry.nPressX, 0);
		EXPECT_EQ(entry.nPressY, 0);
		EXPECT_EQ(entry.nPressed, 0);
		EXPECT_EQ(entry.nPreviouslyPressed, 0);
		EXPECT_EQ(entry.fForce, -1.0f);
	}
	EXPECT_EQ(effect.nRingIndex, 1);
	// The table has to be emptied before the trails take their step; the other way round they
	// would record the fingers as still down.
	EXPECT_EQ(effect.trails[0][1].bActive, 0) << "the trails recorded the cleared table";
	EXPECT_EQ(g_touchPanel.nWidth, 640) << "the HUD size is not a touch";
}

TEST_F(GameTouches, ATimedTouchReachesTheTableAtItsStepAndTheScreensAtOnce)
{
	g_game.OnScreenPressed(10, 10, 0, -1.0f);
	{
		// The time applies to touches made while this object lives. The braces end it, so the next
		// move has no time again.
		const TouchEventTime time(500.0);
		g_game.OnScreenMoved(20, 30, 0, -1.0f);
	}
	TouchPanelEntry& entry = g_touchPanel.entries[0];
	EXPECT_EQ(entry.nX, 100) << "the table waits for the step the move falls in";
	ASSERT_EQ(g_touchSteps.HeldCount(), 1u);

	// A move without a time lets the held one through first, in order.
	g_game.OnScreenMoved(30, 40, 0, -1.0f);
	EXPECT_EQ(g_touchSteps.HeldCount(), 0u);
	// The held move to 200 was applied first, so the later position, 300, is the one that stays.
	EXPECT_EQ(entry.nX, 300);

	// A cancelled gesture: what came before the cancel still happens, then everything is cleared.
	{
		const TouchEventTime time(600.0);
		g_game.OnScreenReleased(30, 40, 0, -1.0f);
	}
	// Held touches go into the table before it is emptied. Were the release left waiting, it would
	// reach the table after the clear.
	g_game.ClearScreenPresses();
	EXPECT_EQ(g_touchSteps.HeldCount(), 0u);
	EXPECT_EQ(entry.nPressed, 0);
	// The held touches are global and the fixture does not reset them, so the test does.
	g_touchSteps.Reset();
}

TEST(GameWake, WakingBeforeStartUpHasFinishedDoesNothing)
{
	// The wake reads and writes the documents folder (saved scores, the deck catalogue's backup).
	TempFolders temp;
	// Far below any present clock time, so the checks can tell a wake that did nothing from one
	// that started a session.
	g_nSessionStartTime = 1234;
	g_nFirstUpdate = 2;
	g_game.OnWakeUp();
	EXPECT_EQ(g_nSessionStartTime, 1234u);

	g_nFirstUpdate = 0;
	// Taken before the wake, and compared inclusively because the clock counts whole seconds.
	const uint32_t nBefore = uint32_t(time(nullptr));
	g_game.OnWakeUp();
	EXPECT_GE(g_nSessionStartTime, nBefore) << "a new play session starts";
	EXPECT_LE(g_nSessionStartTime, uint32_t(time(nullptr)));
	g_nFirstUpdate = 3;
	// Empties the download queue, running request and waiting ones alike, so that nothing in it
	// carries over into later tests.
	g_vlServerRawFileDownloadQueue.running = RawFileDownloadRequest();
	g_vlServerRawFileDownloadQueue.bRunning = false;
	g_vlServerRawFileDownloadQueue.waiting.Clear();
}
