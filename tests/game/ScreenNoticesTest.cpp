/*
 * Checks the numbers and texts behind the on-screen notices: currency, line score, gate arrows and
 * the ring for the next trick. The functions are called directly with plain values and answer
 * through return values, caller buffers or a frame changed in place, so no screen is drawn. The
 * line texts and the gate fades run from tables, and a failed row prints its input.
 */
#include "game/ScreenNotices.h"

#include <gtest/gtest.h>

#include <string>

#include "game/Notifications.h"
#include "world/WorldInfo.h"

namespace
{

TEST(CurrencyNotice, ShowsTheBalanceWithoutWhatIsStillCountingIn)
{
	char szBalance[k_nNoticeTextSize];
	char szPending[k_nNoticeTextSize];
	EXPECT_FALSE(ScreenNotices_CurrencyTexts(145, 0, szBalance, szPending));
	EXPECT_STREQ(szBalance, "SC 145 ");
	EXPECT_STREQ(szPending, "");
	// Of 145, 25 are still counting in, so the balance reads 120 and the pending text " + 25";
	// together they give the full 145. The return value says whether there is a pending text.
	EXPECT_TRUE(ScreenNotices_CurrencyTexts(145, 25, szBalance, szPending));
	EXPECT_STREQ(szBalance, "SC 120 ");
	EXPECT_STREQ(szPending, " + 25");
	// The widest numbers still fit.
	EXPECT_TRUE(ScreenNotices_CurrencyTexts(-2147483647, 2147483647, szBalance, szPending));
	// The subtraction needs more than 32 bits: -2147483647 - 2147483647 is -4294967294, which an
	// int cannot hold.
	EXPECT_STREQ(szBalance, "SC -4294967294 ");
	EXPECT_STREQ(szPending, " + 2147483647");
}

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

// Only an ended line has its score divided by the multiplier: 900 / 3 gives 300 and 51 / 2 drops
// to 25, while a running line keeps 900. Multipliers 0 and 1 show no sign and leave the score
// whole, so 0 never divides. A running line counts down from 30 seconds: 30 - 12.5 reads "17.50".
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
	// The literal is split before the 3 because a hex escape takes in every hex digit that follows
	// it: "\x203" would be read as one escape.
	EXPECT_EQ(std::string(szMultiplier), std::string("\x20\xD7\x20" "3"));
}

struct GateCase
{
	int nSteps;
	int nHudFactor;
	int nA;
	int nB;
};

// From 0 steps on, gate A follows 32 * steps held at 255, and gate B follows 255 - 16 * steps held
// at -1, both scaled by nHudFactor / 256. At 4 steps that is 128 and 191; at 8 steps with factor
// 128 it is 255 * 128 / 256 = 127 and 127 * 128 / 256 = 63. A gate B result of -1 means the fade
// is over, and negative steps give both gates 255.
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
	EXPECT_EQ(ScreenNotices_HudFactor(0.0f), 256);
	EXPECT_EQ(ScreenNotices_HudFactor(0.5f), 128);
	EXPECT_EQ(ScreenNotices_HudFactor(1.0f), 0);
	EXPECT_EQ(ScreenNotices_HudFactor(1.5f), 0);
	EXPECT_EQ(ScreenNotices_HudFactor(-0.5f), 256);
}

TEST(GateArrows, GiveWayToANearGhostSpot)
{
	// The argument is a squared distance, hence 11 * 11: nothing shows up to 11 units, 12 units
	// give 33 of 256, and from 16 units the factor is full.
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(0.0f), 0);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(11.0f * 11.0f), 0);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(12.0f * 12.0f), 33);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(16.0f * 16.0f), 256);
	EXPECT_EQ(ScreenNotices_GhostSpotFactor(1.0e9f), 256);
}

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
	// The view direction now runs along the gate's axis 2 (0.8 * 1 is positive), so the gate is
	// seen from behind and makes a half turn about its axis 1, which stays as it was.
	ScreenNotices_FaceCamera(turned, VL::Vec3(0.0f, 0.6f, 0.8f));
	// The small terms are the sine of 3.14159f, which falls about 2.5e-06 short of pi, so the half
	// turn does not give exact zeros.
	EXPECT_EQ(turned.m33Rotation[0], VL::Vec3(-1.0f, 0.0f, 2.5351817e-06f));
	EXPECT_EQ(turned.m33Rotation[2], VL::Vec3(-2.5351817e-06f, 0.0f, -1.0f));
	EXPECT_EQ(turned.m33Rotation[1], frame.m33Rotation[1]);
	EXPECT_EQ(turned.v3Translation, frame.v3Translation);
}

TEST(GateArrows, TheNextTrickRingWidensByTheHeightTolerance)
{
	EXPECT_EQ(ScreenNotices_NextTrickRadius(nullptr), 4.0f);
	const MissionModifier pNone[] = {{k_nModifierIgnoreHeightAllTricks, 9.0f}, {k_nModifierEnd, 0.0f}};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pNone), 4.0f);
	// Only the first height tolerance counts: 4 + 2.5 = 6.5, with the later 7.0 ignored. The 9.0
	// of another modifier kind adds nothing.
	const MissionModifier pTwo[] = {{k_nModifierIgnoreHeight + 3, 9.0f}, {k_nModifierHeightTolerance, 2.5f},
		{k_nModifierHeightTolerance, 7.0f}, {k_nModifierEnd, 0.0f}};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pTwo), 6.5f);
	// A list without an end is read no further than 30 entries.
	MissionModifier pLong[40];
	for (MissionModifier& m : pLong)
		m = {k_nModifierIgnoreHeight + 1, 0.0f};
	pLong[30] = {k_nModifierHeightTolerance, 3.0f};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pLong), 4.0f);
	// Index 29 is the thirtieth and last entry read, so its tolerance gives 4 + 3 = 7, whereas the
	// same entry at index 30 had no effect.
	pLong[29] = {k_nModifierHeightTolerance, 3.0f};
	EXPECT_EQ(ScreenNotices_NextTrickRadius(pLong), 7.0f);
}

}
