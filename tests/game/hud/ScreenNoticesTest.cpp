/*
 * Checks the notices and gate arrows laid over the play screen in two ways. Plain functions for
 * texts, alphas, radii and matrices are compared with tables of worked values, and the drawing
 * calls are judged by pixels read back from a 135 x 240 target. NoticeDrawing makes the UI font
 * and publishes it through a global pointer; GateArrowDrawing builds on it with a camera, a
 * mission and two gates. The drawing code reads its input from game globals, so a test sets those,
 * draws, and the TearDown methods put idle values back for the next test.
 */
#include "game/hud/ScreenNotices.h"

#include <gtest/gtest.h>

#include <lodepng.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "media/MatrixStack.h"
#include "media/VideoCapture.h"
#include "platform/MainQueue.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

namespace
{

// The balance shown is the total less the pending amount, so 145 with 25 pending reads 120. The
// return value tells whether there is a pending text to draw; with nothing pending that text is
// empty.
TEST(CurrencyNotice, ShowsTheBalanceWithoutWhatIsStillCountingIn)
{
	char szBalance[k_nNoticeTextSize];
	char szPending[k_nNoticeTextSize];
	EXPECT_FALSE(ScreenNotices_CurrencyTexts(145, 0, szBalance, szPending));
	EXPECT_STREQ(szBalance, "SC 145 ");
	EXPECT_STREQ(szPending, "");
	EXPECT_TRUE(ScreenNotices_CurrencyTexts(145, 25, szBalance, szPending));
	EXPECT_STREQ(szBalance, "SC 120 ");
	EXPECT_STREQ(szPending, " + 25");
	// The widest numbers still fit.
	EXPECT_TRUE(ScreenNotices_CurrencyTexts(-2147483647, 2147483647, szBalance, szPending));
	// -2147483647 less 2147483647 is -4294967294, which does not fit 32 bits, so the subtraction
	// has to be done in a wider type. The text is 15 characters and its terminator, which sets the
	// least size k_nNoticeTextSize may have.
	EXPECT_STREQ(szBalance, "SC -4294967294 ");
	EXPECT_STREQ(szPending, " + 2147483647");
}

// One row of the line notice: the four inputs, then the three texts expected from them.
struct LineCase
{
	int nMultiplier;
	int nScore;
	bool bEnded;
	float fFlowTime;
	const char* szScore;
	const char* szMultiplier;
	const char* szSecond;
};

const LineCase k_pLineCases[] = {
	{3, 900, true, 12.0f, "300 ", " \xD7 3", "Line Ended"},
	{3, 900, false, 0.0f, "900 ", " \xD7 3", "30.00"},
	{1, 450, false, 12.5f, "450 ", "", "17.50"},
	{0, 70, true, 30.0f, "70 ", "", "Line Ended"},
	{2, 51, true, 3.0f, "25 ", " \xD7 2", "Line Ended"},
};

TEST(LineNotice, ShowsTheScoreTheMultiplierAndTheTimeLeft)
{
	for (const LineCase& c : k_pLineCases)
	{
		// A fresh notification for each row, so that no field carries over from the row before.
		FlowNotification flow;
		flow.nMultiplier = c.nMultiplier;
		flow.nScore = c.nScore;
		flow.bLineEnded = c.bEnded ? 1 : 0;
		char szScore[k_nNoticeTextSize];
		char szMultiplier[k_nNoticeTextSize];
		char szSecond[k_nNoticeTextSize];
		ScreenNotices_LineTexts(flow, c.fFlowTime, szScore, szMultiplier, szSecond);
		EXPECT_STREQ(szScore, c.szScore) << c.nScore;
		EXPECT_STREQ(szMultiplier, c.szMultiplier) << c.nScore;
		EXPECT_STREQ(szSecond, c.szSecond) << c.nScore;
	}
	// The sign is one byte of the font's 8-bit text between two spaces.
	FlowNotification flow;
	flow.nMultiplier = 3;
	char szScore[k_nNoticeTextSize];
	char szMultiplier[k_nNoticeTextSize];
	char szSecond[k_nNoticeTextSize];
	ScreenNotices_LineTexts(flow, 0.0f, szScore, szMultiplier, szSecond);
	// The literal is split before the 3 because a hex escape takes in as many hex digits as follow
	// it; joined, \x20 and 3 would be read as one escape.
	EXPECT_EQ(std::string(szMultiplier), std::string("\x20\xD7\x20" "3"));
}

// Steps since the gate change and the HUD factor, with the alphas expected for gate A and gate B.
struct GateCase
{
	int nSteps;
	int nHudFactor;
	int nA;
	int nB;
};

// The rows fit A rising by 32 a step up to 255 and B falling from 255 by 16 a step, both then
// scaled by the factor over 256. At 4 steps that is 128 and 255 - 64 = 191; at 8 steps with factor
// 128 it is 127 and 63. From step 16 on B is -1, which differs from the 0 of a hidden HUD. A
// negative step count gives both gates full alpha.
const GateCase k_pGateCases[] = {
	{0, 256, 0, 255},
	{4, 256, 128, 191},
	{8, 256, 255, 127},
	{15, 256, 255, 15},
	{16, 256, 255, -1},
	{400, 256, 255, -1},
	{-3, 256, 255, 255},
	{8, 128, 127, 63},
	{0, 128, 0, 127},
	{8, 0, 0, 0},
};

TEST(GateArrows, FadeGateAInAndGateBOutAfterAGateChange)
{
	for (const GateCase& c : k_pGateCases)
	{
		EXPECT_EQ(ScreenNotices_GateAlphaA(c.nSteps, c.nHudFactor), c.nA) << c.nSteps << " H " << c.nHudFactor;
		EXPECT_EQ(ScreenNotices_GateAlphaB(c.nSteps, c.nHudFactor), c.nB) << c.nSteps << " H " << c.nHudFactor;
	}
	// The factor is 256 times the part of the HUD that is not hidden, held within 0 and 256 when
	// the hide amount leaves the range 0 to 1.
	EXPECT_EQ(ScreenNotices_HudFactor(0.0f), 256);
	EXPECT_EQ(ScreenNotices_HudFactor(0.5f), 128);
	EXPECT_EQ(ScreenNotices_HudFactor(1.0f), 0);
	EXPECT_EQ(ScreenNotices_HudFactor(1.5f), 0);
	EXPECT_EQ(ScreenNotices_HudFactor(-0.5f), 256);
}

// The argument is a squared distance, hence the products. The factor is 0 up to 11 units, 33 at 12
// and the full 256 at 16, and it stays at 256 however far the spot is.
TEST(GateArrows, GiveWayToANearGhostSpot)
{
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(0.0f), 0);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(11.0f * 11.0f), 0);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(12.0f * 12.0f), 33);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(16.0f * 16.0f), 256);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(1.0e9f), 256);
}

// With an identity rotation, a vector along -z leaves the frame as it was, while one with a
// positive z part turns it half round its own second axis. That axis and the position must stay
// the same.
TEST(GateArrows, AGateSeenFromBehindTurnsToFaceTheCamera)
{
	VL::MFrame frame;
	frame.m33Rotation = VL::Mat33(VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.0f, 0.0f, 1.0f));
	frame.v3Translation = VL::Vec3(5.0f, 6.0f, 7.0f);
	VL::MFrame facing = frame;
	ScreenNotices_FaceCamera(facing, VL::Vec3(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(facing.m33Rotation[0], frame.m33Rotation[0]) << "already facing the camera";
	EXPECT_EQ(facing.m33Rotation[2], frame.m33Rotation[2]);

	VL::MFrame turned = frame;
	ScreenNotices_FaceCamera(turned, VL::Vec3(0.0f, 0.6f, 0.8f));
	// The tiny parts are what a half turn by a float angle leaves, not exact zeros. The comparison
	// is exact, so negating the two axes instead would fail here.
	EXPECT_EQ(turned.m33Rotation[0], VL::Vec3(-1.0f, 0.0f, 2.5351817e-06f));
	EXPECT_EQ(turned.m33Rotation[2], VL::Vec3(-2.5351817e-06f, 0.0f, -1.0f));
	EXPECT_EQ(turned.m33Rotation[1], frame.m33Rotation[1]);
	EXPECT_EQ(turned.v3Translation, frame.v3Translation);
}

TEST(GateArrows, TheNextTrickRingWidensByTheHeightTolerance)
{
	// Without modifiers the radius is 4, and a null list is allowed.
	EXPECT_EQ(ScreenNotices_NextTrickRadius(nullptr), 4.0f);
	const MissionModifier pNone[] = {{k_nModifierIgnoreHeightAllTricks, 9.0f}, {k_nModifierEnd, 0.0f}};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pNone), 4.0f);
	// The first height tolerance is added to the base, 4 + 2.5 = 6.5. The second one and the
	// values of other modifiers do not count.
	const MissionModifier pTwo[] = {{k_nModifierIgnoreHeight + 3, 9.0f}, {k_nModifierHeightTolerance, 2.5f},
		{k_nModifierHeightTolerance, 7.0f}, {k_nModifierEnd, 0.0f}};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pTwo), 6.5f);
	// A list without an end is read no further than 30 entries.
	MissionModifier pLong[40];
	for (MissionModifier& m : pLong)
		m = {k_nModifierIgnoreHeight + 1, 0.0f};
	// Index 30 is the thirty-first entry and must be ignored. Index 29 is the last one read, so
	// the tolerance placed there gives 4 + 3 = 7. The array has 40 entries, so reading a little
	// too far still stays inside it.
	pLong[30] = {k_nModifierHeightTolerance, 3.0f};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pLong), 4.0f);
	pLong[29] = {k_nModifierHeightTolerance, 3.0f};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pLong), 7.0f);
}

// The notices drawn with the game's UI font on a 135 x 240 target (HUD 640 x 960).
class NoticeDrawing : public GLTest
{
public:
	NoticeDrawing() : GLTest(135, 240) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		pFont = GameUiFont_Make(temp);
		ASSERT_NE(pFont, nullptr);
		// The global does not own the font; pFont does, so TearDown clears the global before it
		// frees the font.
		g_pUiFont = pFont.get();
		// Each test lights the notice it draws; one an earlier test left showing would draw too.
		g_notificationSC = StarCreditsNotification();
		g_notificationFlow = FlowNotification();
		g_stats.nStarCredits = 145;
		g_stats.nStarCreditsOtherDevices = 0;
	}
	// Undoes SetUp in reverse: the global pointer goes before the font it points to, the font
	// before FreeType is shut down, and the base class comes last.
	void TearDown() override
	{
		g_notificationSC = StarCreditsNotification();
		g_notificationFlow = FlowNotification();
		g_stats.nStarCredits = 0;
		g_pUiFont = nullptr;
		pFont.reset();
		Font::DeinitialiseFreeType();
		Folders_Reset();
		GLTest::TearDown();
	}

	// Draws twice (the first call queues the glyphs the atlas lacks) and reads the lit pixels' box
	// in HUD units: columns and rows from the top left.
	struct Box
	{
		// The box starts inside out, so the first lit pixel sets all four edges. With nCount at 0
		// the edges mean nothing, which is why tests check the count first.
		int nLeft = 1 << 30;
		int nRight = -1;
		int nTop = 1 << 30;
		int nBottom = -1;
		int nCount = 0;
	};
	// Rows outside nHudTop to nHudBottom, both included, are left out, so one line of text can be
	// measured apart from another.
	Box DrawAndFind(int nHudTop, int nHudBottom)
	{
		for (int i = 0; i < 2; ++i)
		{
			glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
			glClear(GL_COLOR_BUFFER_BIT);
			Game_RenderScreenNotices();
			// Makes the glyphs queued by this pass available to the next one; without it the
			// second pass would lack them as well.
			pFont->UpdateCache();
		}
		Box box;
		for (int y = 0; y < 240; ++y)
			for (int x = 0; x < 135; ++x)
			{
				// One pixel covers about 4.7 HUD units across and 4 down, so the tests below need
				// tolerances of several units. Pixel rows count from the bottom and HUD rows from
				// the top: y = 239 becomes 0 and y = 0 becomes 956.
				const int nHudX = x * 640 / 135;
				const int nHudY = (239 - y) * 960 / 240;
				if (nHudY < nHudTop || nHudY > nHudBottom || ReadPixel(x, y).g < 100)
					continue;
				box.nLeft = std::min(box.nLeft, nHudX);
				box.nRight = std::max(box.nRight, nHudX);
				box.nTop = std::min(box.nTop, nHudY);
				box.nBottom = std::max(box.nBottom, nHudY);
				++box.nCount;
			}
		return box;
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
};

TEST_F(NoticeDrawing, TheCurrencyNoticeStandsAtItsPlaceWithThePendingAmountBesideIt)
{
	EXPECT_EQ(DrawAndFind(0, 960).nCount, 0) << "nothing shows while both notices are idle";
	// Kept to show that drawing the notice pops whatever projection it pushes.
	const int nTop = MatrixStack_GetTopIndex(eMatrixStack_Projection);

	g_notificationSC.nState = 3;
	g_notificationSC.fX = 200.7f;
	const Box alone = DrawAndFind(0, 960);
	ASSERT_GT(alone.nCount, 0);
	EXPECT_NEAR(alone.nLeft, 200, 12);
	EXPECT_NEAR(alone.nTop, 100, 20);
	// The notice has to end above row 135, where the line notice puts its second line.
	EXPECT_LT(alone.nBottom, 135);
	EXPECT_EQ(MatrixStack_GetTopIndex(eMatrixStack_Projection), nTop);
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);

	// By the rule of the currency texts, 145 with 25 pending becomes 120 and + 25. The balance
	// keeps its three digits, so the left edge stays and the right edge moves out.
	g_notificationSC.nPending = 25;
	const Box withPending = DrawAndFind(0, 960);
	EXPECT_NEAR(withPending.nLeft, 200, 12);
	EXPECT_GT(withPending.nRight, alone.nRight + 40) << "the pending amount follows the balance";
}

TEST_F(NoticeDrawing, TheLineNoticeHasASecondLineBelow)
{
	g_notificationFlow.nState = 3;
	g_notificationFlow.fX = 40.0f;
	g_notificationFlow.nScore = 900;
	g_notificationFlow.nMultiplier = 3;
	g_notificationFlow.bLineEnded = 1;
	// The two bands meet between rows 134 and 135, so each call sees one of the notice's lines.
	const Box first = DrawAndFind(90, 134);
	const Box second = DrawAndFind(135, 200);
	ASSERT_GT(first.nCount, 0);
	ASSERT_GT(second.nCount, 0);
	// Thin first strokes fade at this size: the lit box may start a little right of the pen.
	EXPECT_NEAR(first.nLeft, 40, 20);
	EXPECT_NEAR(second.nLeft, 40, 20);
	EXPECT_NEAR(second.nTop, 135, 20);
}

// A recording of the notices' target: the video holds the finished frame, the notice goes over it
// afterwards.
TEST_F(NoticeDrawing, TheRecordingNoticeIsDrawnAfterTheSnapshot)
{
	LocalVideoCapture capture;
	capture.Initialise(temp.sDocuments + "/recordings");
	// The shared pointer refers to a local object, so it is cleared again below before the test
	// ends.
	VideoCapture_SetShared(&capture);
	Game_RenderRecordingNotice(135, 240);
	EXPECT_EQ(capture.GetRecordingFolder(), "") << "nothing while nothing records";
	capture.Start();
	// Four rendered frames give two written ones. The glyphs are queued in the first pass, so the
	// notice can be seen in the later ones.
	for (int i = 0; i < 4; ++i)
	{
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		Game_RenderRecordingNotice(135, 240);
		pFont->UpdateCache();
	}
	capture.Stop();
	VideoCapture_SetShared(nullptr);
	MainQueue_RunTick();

	// The framebuffer still holds the last frame, which must show the notice for the check on the
	// video to prove anything.
	int nLitInFrame = 0;
	for (int y = 0; y < 240; ++y)
		for (int x = 0; x < 135; ++x)
			nLitInFrame += ReadPixel(x, y).g > 100 ? 1 : 0;
	EXPECT_GT(nLitInFrame, 50) << "the notice is in the frame";

	// Without this count the loop below would pass on an empty folder.
	ASSERT_EQ(capture.GetFramesWritten(), 2);
	for (const auto& entry : std::filesystem::directory_iterator(capture.GetRecordingFolder()))
	{
		if (entry.path().extension() != ".png")
			continue;
		std::vector<unsigned char> pixels;
		unsigned nWidth = 0;
		unsigned nHeight = 0;
		ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, entry.path().string()), 0u);
		// The video has half the target's size, rounded down: 135 / 2 = 67 and 240 / 2 = 120.
		EXPECT_EQ(nWidth, 67u);
		EXPECT_EQ(nHeight, 120u);
		int nLit = 0;
		// lodepng decodes to four bytes a pixel by default, so p + 1 is green. The limit of 40 is
		// lower than the 100 used on the frame, so a faint trace of the notice would count too.
		for (size_t p = 0; p < pixels.size(); p += 4)
			nLit += pixels[p + 1] > 40 ? 1 : 0;
		EXPECT_EQ(nLit, 0) << "the notice is not in the video";
	}
}

TEST(GateArrows, TheRingArrowsLieAroundTheSpotAtTheirRadius)
{
	// The arrows stand 2.5 units outside the ring: 4 + 2.5 = 6.5 without modifiers.
	const float fRadius = ScreenNotices_NextTrickRadius(nullptr) + 2.5f;
	for (float fAngle : {45.0f, 135.0f, 225.0f, 315.0f})
	{
		float pfM[16];
		ScreenNotices_RingArrowMatrix(fAngle, fRadius, pfM);
		const float a = fAngle * 3.14159265f / 180.0f;
		// Elements 12 to 14 hold the position. At 45 degrees and radius 6.5 it is about (4.6,
		// -0.2, -4.6); z carries a minus sign.
		EXPECT_NEAR(pfM[12], fRadius * std::cos(a), 1e-4f) << fAngle;
		EXPECT_NEAR(pfM[13], -0.2f, 1e-5f) << fAngle;
		EXPECT_NEAR(pfM[14], -fRadius * std::sin(a), 1e-4f) << fAngle;
		// Flat on the ground: the text's up direction (its second axis) lies in the ground plane,
		// and the text is drawn at 0.015 units per font pixel.
		EXPECT_NEAR(pfM[5], 0.0f, 1e-6f) << fAngle;
		EXPECT_NEAR(std::sqrt(pfM[0] * pfM[0] + pfM[1] * pfM[1] + pfM[2] * pfM[2]), 0.015f, 1e-6f);
	}
}

// Gate A above the middle of a 135 x 240 target, gate B below it, both looking along the camera.
class GateArrowDrawing : public NoticeDrawing
{
protected:
	// The base SetUp runs first because it makes the font. The values after it meet the conditions
	// for gate arrows: a mission game, following started and a HUD that is not hidden.
	void SetUp() override
	{
		NoticeDrawing::SetUp();
		// The scene's matrices as identities: the gates' coordinates are the screen's.
		MatrixStack_Reset();
		// The fixture owns this camera; TearDown deletes it and clears the pointer.
		g_pCamera = new Camera;
		g_pCamera->transform = VL::k_mFrameIdentity;
		g_eGameType = eGameTypeMission;
		g_missionState.bFollowStarted = 1;
		g_missionState.fFollowRadius = 0.1f;
		// With identity matrices, y = 0.5 falls on pixel row 180 and y = -0.5 on row 60, so each
		// gate has one half of the target to itself.
		g_missionState.gateA = VL::MFrame(VL::k_m33Identity, VL::Vec3(0.0f, 0.5f, 0.0f));
		g_missionState.gateB = VL::MFrame(VL::k_m33Identity, VL::Vec3(0.0f, -0.5f, 0.0f));
		g_missionState.nGateAColour = 0xFFFFFF;
		g_missionState.nGateBColour = 0xFFFFFF;
		g_hud.fHideAmount = 0.0f;
		g_game.nPlayTick = 1000;
		// No ghost's rings: only the gates draw.
		g_bGhostNextTrickSet = false;
		g_bGhostNextTrickStartSet = false;
	}
	void TearDown() override
	{
		delete g_pCamera;
		g_pCamera = nullptr;
		g_eGameType = eGameTypeFreeSkate;
		g_missionState = MissionState();
		g_hud.fHideAmount = 1.0f;
		g_game.nPlayTick = 0;
		NoticeDrawing::TearDown();
	}
	// Lit pixels of the upper (gate A) and lower (gate B) halves.
	void Draw(int& nUpper, int& nLower)
	{
		for (int i = 0; i < 2; ++i)
		{
			glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
			glClear(GL_COLOR_BUFFER_BIT);
			// Culling is switched on before the draw so that the test can check it is still on
			// afterwards.
			glEnable(GL_CULL_FACE);
			Game_RenderMissionArrows();
			pFont->UpdateCache();
		}
		// Rows count from the bottom, so y >= 120 is gate A's half. The limit of 60 lies below
		// gate B's alpha of 127 at 8 steps, so a half-faded gate still counts.
		nUpper = nLower = 0;
		for (int y = 0; y < 240; ++y)
			for (int x = 0; x < 135; ++x)
				if (ReadPixel(x, y).g > 60)
					(y >= 120 ? nUpper : nLower) += 1;
	}
};

struct GateStepCase
{
	int nSteps;
	bool bUpper;
	bool bLower;
};

TEST_F(GateArrowDrawing, GateAFadesInAndGateBOutAfterAChange)
{
	// The alphas behind these rows are 0 and 255 at step 0, 255 and 127 at step 8, and 255 and -1
	// at step 16. At -5 the change lies ahead of the play tick and both gates show.
	const GateStepCase k_pCases[] = {{0, false, true}, {8, true, true}, {16, true, false}, {-5, true, true}};
	for (const GateStepCase& c : k_pCases)
	{
		g_missionState.nGateChangeTick = g_game.nPlayTick - c.nSteps;
		int nUpper = 0;
		int nLower = 0;
		Draw(nUpper, nLower);
		EXPECT_EQ(nUpper > 0, c.bUpper) << c.nSteps << " steps: " << nUpper;
		EXPECT_EQ(nLower > 0, c.bLower) << c.nSteps << " steps: " << nLower;
		EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	}
	// Only in mission games, and only while the gates show.
	g_missionState.nGateChangeTick = g_game.nPlayTick - 8;
	for (int nCase = 0; nCase < 2; ++nCase)
	{
		g_eGameType = nCase == 0 ? eGameTypeFreeSkate : eGameTypeMission;
		g_missionState.bFollowStarted = nCase == 0 ? 1 : 0;
		int nUpper = 0;
		int nLower = 0;
		Draw(nUpper, nLower);
		EXPECT_EQ(nUpper + nLower, 0) << nCase;
	}
}

}
