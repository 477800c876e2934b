#pragma once

#include <cstdint>

#include "engine/Array.h"
#include "engine/RefCount.h"
#include "engine/common/Vec3.h"

namespace VL
{

class CollisionObjectCombo;
class CollisionObjectLineList;
struct SurfaceAttribute;

// The description of a wheeled vehicle that a host simulates on top of a rigid body: chassis shape,
// wheel rays, wheels, a torque curve and tuning values. The engine only stores it; what the values
// mean to a vehicle model is the host's business. The three standard curves are what a template and
// its wheels point at unless the host brings its own.
class CarTemplate : public RefCount
{
public:
	typedef float (*SlipRatioCurve)(float fSlipRatio, SurfaceAttribute const& surface);
	typedef float (*SlipAngleCurve)(float fSlipAngle, float fSpeed, SurfaceAttribute const& surface);
	typedef float (*TorqueCurve)(float fAngularSpeed);

	struct Wheel
	{
		Vec3 v3LineStart = Vec3(0.0f, 0.0f, 1.0f);
		Vec3 v3LineEnd = Vec3(-0.0f, -1.0f, -0.0f);
		float fRadius = 0.35f;
		float fWheelTuning1 = 4.1f;
		float fWheelTuning2 = 4000.0f;
		float fWheelTuning3 = 0.0f;
		float fWheelTuning4 = 40000.0f;
		float fWheelTuning5 = 9000.0f;
		SlipRatioCurve pfnSlipRatioToNormalisedTraction = &CarTemplate::StandardSlipRatioToNormalisedTraction;
		SlipAngleCurve pfnSlipAngleToLateralForce = &CarTemplate::StandardSlipAngleToLateralForce;
		std::uint8_t nFlags = 0;   // three wheel-kind bits for the host
		Wheel* pNext = nullptr;
	};

	CarTemplate();
	~CarTemplate() override;

	// Appends a copy of the description; nothing happens until the host has set bInitialised.
	void AddWheel(Wheel const& wheel);

	// The surface is not consulted by the standard curves; a host's own curve may use it.
	static float StandardSlipRatioToNormalisedTraction(float fSlipRatio, SurfaceAttribute const& surface);
	// Falls off as the speed grows.
	static float StandardSlipAngleToLateralForce(float fSlipAngle, float fSpeed, SurfaceAttribute const& surface);
	// Engine speed in rad/s; the curve is flat below 0 and above 9000 rpm.
	static float StandardTorqueCurve(float fAngularSpeed);

	std::uint8_t bInitialised = 0;
	CollisionObjectCombo* pCollisionObject = nullptr;   // a reference is held
	CollisionObjectLineList* pLineList = nullptr;       // a reference is held
	float fTuning1 = 0.0f;
	float fMass = 0.0f;
	float fTuning2 = 0.0f;
	float fTuning3 = 0.0f;
	TorqueCurve pfnTorqueCurve = nullptr;
	float fTuning4 = 0.0f;
	float fTuning5 = 0.0f;
	std::uint32_t nTuningFlags = 0;
	Wheel* pWheelList = nullptr;
	Wheel* pWheelListTail = nullptr;
	Array<float> gearRatioList;   // a reverse ratio, then the forward ones
};

}
