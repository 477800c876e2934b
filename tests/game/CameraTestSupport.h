#pragma once

#include <cmath>

#include "board/DurorTouch.h"
#include "board/TrickState.h"
#include "engine/DynamicObject.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"

#include <gtest/gtest.h>

// A camera following a plain body placed by frame and velocity (no physics step), with every
// setting the camera reads at its start value and the swing behind the board over.
class CameraTest : public ::testing::Test
{
protected:
	static constexpr float k_fDt = 0.016f;

	void SetUp() override
	{
		savedConfig = g_config;
		bSavedTilt = g_bTiltCameraUpHill;
		savedGrind = g_grindState;
		savedFirst = g_durorTouchPosFirst;
		savedSecond = g_durorTouchPosSecond;
		nSavedSpinCamButton = g_game.bShowSpinCamButton;
		bSavedGrabMode = g_bGrabMode;
		pSavedHand = g_game.pHand;
		g_cameraStatics.Reset();
		g_config = GameConfig();
		g_bTiltCameraUpHill = true;
		g_grindState = GrindState();
		g_durorTouchPosFirst.Reset();
		g_durorTouchPosSecond.Reset();
		g_game.bShowSpinCamButton = 0;
		g_bGrabMode = false;
		g_game.pHand = nullptr;
		camera.fSwingTime = 100.0f;
		pBody = new VL::DynamicObject();
		Place(VL::Vec3(0.0f, 1.0f, 0.0f), VL::k_m33Identity, VL::k_v3Zero);
	}

	void TearDown() override
	{
		pBody->Release();
		g_cameraStatics.Reset();
		// The camera settings above all: every later camera, the scenario harness's among them,
		// would frame the board differently.
		g_config = savedConfig;
		g_bTiltCameraUpHill = bSavedTilt;
		g_grindState = savedGrind;
		g_durorTouchPosFirst = savedFirst;
		g_durorTouchPosSecond = savedSecond;
		g_game.bShowSpinCamButton = nSavedSpinCamButton;
		g_bGrabMode = bSavedGrabMode;
		g_game.pHand = pSavedHand;
	}

	void Place(const VL::Vec3& com, const VL::Mat33& m33Rotation, const VL::Vec3& v3Velocity)
	{
		pBody->frame = VL::MFrame(m33Rotation, com);
		pBody->v3WorldCentreOfMass = com;
		pBody->v3Velocity = v3Velocity;
	}

	void Step(int nUpdates, bool bNoContact = false, const VL::Vec3& v3Up = VL::k_v3UnitY)
	{
		for (int i = 0; i < nUpdates; ++i)
			camera.Update(k_fDt, pBody, v3Up, v3Up, bNoContact);
	}

	// The view as the eye shows it on level ground without a dip: distance and height of the eye
	// from the centre of mass, and the look height from the back row's slope.
	struct Measured
	{
		float D, L, H;
	};
	Measured Measure() const
	{
		const VL::Vec3 v3Eye = camera.transform.v3Translation - pBody->v3WorldCentreOfMass;
		const float D = std::hypot(v3Eye.x, v3Eye.z);
		const float H = v3Eye.y;
		const VL::Vec3& back = camera.transform.m33Rotation.row[2];
		return {D, H - D * back.y / std::hypot(back.x, back.z), H};
	}

	static bool Finite(const VL::MFrame& frame)
	{
		for (const VL::Vec3& v : {frame.m33Rotation.row[0], frame.m33Rotation.row[1], frame.m33Rotation.row[2], frame.v3Translation})
			if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
				return false;
		return true;
	}

	Camera camera;
	VL::DynamicObject* pBody = nullptr;
	GameConfig savedConfig;
	bool bSavedTilt = true;
	GrindState savedGrind;
	DurorTouch savedFirst;
	DurorTouch savedSecond;
	uint8_t nSavedSpinCamButton = 0;
	bool bSavedGrabMode = false;
	Hand* pSavedHand = nullptr;
};

inline ::testing::AssertionResult VecNear(const VL::Vec3& a, const VL::Vec3& b, float fTolerance)
{
	if (std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance && std::fabs(a.z - b.z) <= fTolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
		<< ", " << b.z << ")";
}
