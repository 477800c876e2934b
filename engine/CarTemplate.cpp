/*
 * Keeps the data of a vehicle template: wheels as heap copies in a list with a tail pointer, and
 * references to two shapes that the destructor gives back. Three static functions supply standard
 * curves for slip ratio, slip angle and torque; they touch no member.
 */
#include "engine/CarTemplate.h"

#include <algorithm>
#include <cmath>

#include "engine/Allocation.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"

namespace VL
{

namespace
{

// +1 for +0 and -1 for -0, so the curves stay odd functions even at zero.
float SignOf(float f)
{
	return std::signbit(f) ? -1.0f : 1.0f;
}

}

CarTemplate::CarTemplate() = default;

CarTemplate::~CarTemplate()
{
	bInitialised = 0;
	for (Wheel* pWheel = pWheelList; pWheel;)
	{
		Wheel* pNextWheel = pWheel->pNext;
		Delete(pWheel);
		pWheel = pNextWheel;
	}
	pWheelList = nullptr;
	pWheelListTail = nullptr;
	if (pCollisionObject)
		pCollisionObject->Release();
	pCollisionObject = nullptr;
	if (pLineList)
		pLineList->Release();
	pLineList = nullptr;
	fMass = 0.0f;
	fTuning2 = 0.0f;
	fTuning3 = 0.0f;
	pfnTorqueCurve = nullptr;
	fTuning4 = 0.0f;
	gearRatioList.Destroy();
	gearRatioList.SetGrowStep(0);
}

void CarTemplate::AddWheel(Wheel const& wheel)
{
	if (!bInitialised)
		return;
	Wheel* pWheel = New<Wheel>(wheel);
	// The copied link may point into the source's list; left in place, it would lead the
	// destructor past this list's end.
	pWheel->pNext = nullptr;
	if (pWheelListTail)
		pWheelListTail->pNext = pWheel;
	else
		pWheelList = pWheel;
	pWheelListTail = pWheel;
}

float CarTemplate::StandardSlipRatioToNormalisedTraction(float fSlipRatio, SurfaceAttribute const&)
{
	float fSign = SignOf(fSlipRatio);
	float a = std::fabs(fSlipRatio);
	if (a < 0.12f)
		return fSign * 56.0f * a;
	if (a < 0.25f)
	{
		// The cubic meets both straight pieces: at 0.12 it gives 0.84 * 8 = 6.72, and at 0.25,
		// where w is 1, about 1.15 * 8 = 9.2.
		float u = a - 0.12f;
		float w = u * 7.692308f;
		return (w * w * (2.030767f * u - 0.8639995f) + 7.0f * u + 0.84f) * 8.0f * fSign;
	}
	return std::max(1.2f - 0.2f * a, 0.0f) * 8.0f * fSign;
}

float CarTemplate::StandardSlipAngleToLateralForce(float fSlipAngle, float fSpeed, SurfaceAttribute const&)
{
	float fSign = SignOf(fSlipAngle);
	float x = std::fabs(fSlipAngle);
	float f;
	if (x < 0.08f)
		f = fSign * 14.0f * x;
	else if (x < 0.27f)
	{
		float u = x - 0.08f;
		float w = u * 5.2631574f;
		f = (w * w * (4.921052f * u - 2.742f) + 13.999999f * u + 1.12f) * fSign;
	}
	else
		f = std::max(2.0f - 0.1f * x, 0.0f) * fSign;
	return f * 2.5f / (1.0f + 8.5f * std::fabs(fSpeed));
}

float CarTemplate::StandardTorqueCurve(float fAngularSpeed)
{
	float fRpm = std::clamp(fAngularSpeed * 9.549304f, 0.0f, 9000.0f);
	float k = fRpm * 0.00022000002f;
	// The peak of 475 lies at k * k = 0.9, about 4312 rpm; 0 rpm gives 394 and 9000 rpm about
	// -437.
	float t = k * k - 0.9f;
	return (4.75f - t * t) * 100.0f;
}

}
