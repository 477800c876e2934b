/*
 * Checks that the finger touches and the hand begin in their free state, and that Reset brings a
 * used touch back to it. ExpectFree holds the one definition of a free touch, which is applied to
 * three global touches and to a local one after Reset.
 */
#include "board/DurorTouch.h"

#include <gtest/gtest.h>

#include "board/Hand.h"

namespace
{

void ExpectFree(const DurorTouch& touch)
{
	EXPECT_EQ(touch.nTouch, -1);
	EXPECT_EQ(touch.eKind, 0);
	EXPECT_EQ(touch.v3DeckPoint, VL::k_v3Zero);
	EXPECT_EQ(touch.fPressZ, 0.0f);
	EXPECT_EQ(touch.v3PressAxis, VL::k_v3Zero);
	EXPECT_TRUE(touch.mFramePress == VL::k_mFrameIdentity);
	EXPECT_EQ(touch.nFrames, 0);
	EXPECT_EQ(touch.nStillFrames, 0);
	EXPECT_EQ(touch.bStompArmed, 0);
	EXPECT_EQ(touch.bPopApplied, 0);
	EXPECT_EQ(touch.fTravel, 0.0f);
	EXPECT_EQ(touch.nReserved, -1);
	EXPECT_EQ(touch.fCopingPush, 0.0f);
	EXPECT_EQ(touch.fForce, -1.0f);
	EXPECT_EQ(touch.fLastForce, -1.0f);
}

TEST(DurorTouch, EveryFingerStartsFree)
{
	// These are globals, so the test holds only while nothing run earlier in the same process has
	// left a touch in use.
	ExpectFree(g_durorTouchPosFirst);
	ExpectFree(g_durorTouchPosSecond);
	ExpectFree(g_durorTouchPosInAir);
}

TEST(DurorTouch, ResetFreesAUsedFinger)
{
	// Every field that ExpectFree checks gets a value other than its free one, so a field that
	// Reset missed would show.
	DurorTouch touch;
	touch.nTouch = 3;
	touch.eKind = 5;
	touch.v3DeckPoint = VL::Vec3(0.1f, 0.2f, -2.5f);
	touch.fPressZ = -2.5f;
	touch.v3PressAxis = VL::Vec3(0.0f, 1.0f, 0.0f);
	touch.mFramePress.v3Translation = VL::Vec3(4.0f, 5.0f, 6.0f);
	touch.mFramePress.m33Rotation.SetRotation(VL::k_v3UnitY, 0.5f);
	touch.nFrames = 1000;
	touch.nStillFrames = 21;
	touch.bStompArmed = touch.bPopApplied = 1;
	touch.fTravel = 1.7f;
	touch.nReserved = 9;
	touch.fCopingPush = 0.3f;
	touch.fForce = 0.5f;
	touch.fLastForce = 0.4f;

	touch.Reset();
	ExpectFree(touch);
}

TEST(Hand, StartsEmptyAndNotHolding)
{
	const Hand hand;
	EXPECT_TRUE(hand.mFrameHeld == VL::k_mFrameIdentity);
	EXPECT_TRUE(hand.mFrameSpin == VL::k_mFrameIdentity);
	EXPECT_EQ(hand.bHolding, 0);
	EXPECT_EQ(hand.nHoldTick, 0);
	EXPECT_EQ(hand.nFlags, 0u);
	EXPECT_EQ(hand.v3Spin, VL::k_v3Zero);
	EXPECT_EQ(hand.pVertexBuffer, nullptr);
	EXPECT_EQ(hand.pShader, nullptr);
	EXPECT_EQ(hand.pIndices, nullptr);
	EXPECT_EQ(hand.nIndexCount, 0);
	EXPECT_FALSE(hand.bOtherSide);
}

}
