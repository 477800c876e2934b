/*
 * Pins the state of a camera straight after construction, before any update has run. The
 * comparisons are exact, so a changed starting value fails here until the expected one is changed
 * with it.
 */
#include "game/Camera.h"

#include <gtest/gtest.h>

namespace
{

TEST(CameraCreation, HoldsTheCreationValues)
{
	const Camera camera;
	EXPECT_EQ(camera.v3Up, VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(camera.v3Anchor, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.v3AnchorLast, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.v3AnchorOffset, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.nViewPending, 9);
	EXPECT_EQ(camera.bAllViews, 1);
	EXPECT_EQ(camera.bCrashCapture, 1);
	EXPECT_EQ(camera.nView, 0);
	EXPECT_EQ(camera.bCrashView, 0);
	EXPECT_EQ(camera.bSpinView, 0);
	EXPECT_EQ(camera.bGrabStarted, 0);
	EXPECT_EQ(camera.nUpdateCount, 0);
	EXPECT_EQ(camera.nContactTick, 0u);
	// Gathered so that one loop checks them; another float that must start at zero is covered only
	// once it is listed here.
	const float afZero[] = {camera.fGrabBlend, camera.fGrabAlign, camera.fGrabPull, camera.fGrabSide,
		camera.fGrabSpinSide, camera.fSpinSpeed, camera.fSwingTime, camera.fTime, camera.fPrevVelocityY,
		camera.fDipAccum, camera.fDipRise, camera.fDip, camera.fRoll, camera.fRollTarget, camera.fViewBlendTime,
		camera.fCrashViewTime};
	for (float f : afZero)
		EXPECT_EQ(f, 0.0f);
}

}
