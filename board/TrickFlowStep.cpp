#include "board/TrickFlowStep.h"

namespace
{
constexpr float k_fStep = 0.016f;
constexpr float k_fFastStep = 0.16f;
constexpr float k_fStallEase = 0.008f;   // stall time shed per step while moving on two wheels or fewer
constexpr float k_fFlowSeconds = 30.0f;
// Near its end the clock nearly stops while a trick, a flight or a grind goes on.
constexpr float k_fNearEnd = 29.895f;
constexpr float k_fNearEndStep = 0.00016f;
// Stalling past this runs the clock ten times as fast.
constexpr float k_fStallFast = 5.0f;
constexpr float k_fStallCap = 7.5f;
constexpr float k_fStallCapTo = 7.0f;
constexpr float k_fLevelUp = 0.95f;
constexpr float k_fTurnCosine = 0.8f;

// The cosine between the horizontal travel of two velocities; a velocity without horizontal
// travel gives no cosine, which counts as a turn.
bool TurnedSharply(const VL::Vec3& a, const VL::Vec3& b)
{
	const float fDot = a.x * b.x + a.z * b.z;
	const float fLengths = std::sqrt(a.x * a.x + a.z * a.z) * std::sqrt(b.x * b.x + b.z * b.z);
	const float fCosine = fDot / fLengths;
	return !(fCosine >= k_fTurnCosine);
}
}   // namespace

bool TrickFlow_Step(TrickFlow& flow, VL::Vec3& v3PreviousVelocity, const TrickFlowStepInput& in)
{
	bool bEnded = false;
	if (flow.bActive)
	{
		if (in.nWheelsOnGround >= 1 && !in.bTrickUnderWay && !in.bGrinding && in.v3BoardUp.y > k_fLevelUp &&
			TurnedSharply(v3PreviousVelocity, in.v3Velocity))
			bEnded = true;

		const uint32_t nWheels = in.nWhichWheelsOnGround;
		if (!in.bGrinding && ((nWheels & 0x3) == 0x3 || (nWheels & 0xc) == 0xc))
			flow.fStateTimer += k_fStep;

		const bool bFlying = in.nWheelsOnGround == 0 && !in.bCollision;
		if (flow.fFlowTime >= k_fNearEnd && (in.bTrickUnderWay || bFlying || in.bGrinding))
		{
			flow.fFlowTime += k_fNearEndStep;
			if (flow.fFlowTime >= k_fFlowSeconds)
			{
				flow.fFlowTime = k_fFlowSeconds;
				bEnded = true;
			}
		}
		else
		{
			flow.fFlowTime += flow.fStallTime > k_fStallFast ? k_fFastStep : k_fStep;
			if (flow.fFlowTime >= k_fFlowSeconds)
			{
				flow.fFlowTime = k_fFlowSeconds;
				bEnded = true;
			}
			else
			{
				const float fSpeedSquared = in.v3Velocity.LengthSqrd();
				if (in.nTrickBufferSize > 0 || (!in.bCollision && in.nWheelsOnGround == 0 && !in.bGrinding))
					flow.fStallTime = 0.0f;
				else if (fSpeedSquared > 1.0f && in.nWheelsOnGround <= 2)
				{
					if (flow.fStallTime > k_fStallCap)
						flow.fStallTime = k_fStallCapTo;
					flow.fStallTime -= k_fStallEase;
					if (flow.fStallTime < 0.0f)
						flow.fStallTime = 0.0f;
				}
				else
				{
					flow.fStallTime += k_fStep;
					if (fSpeedSquared < 100.0f)
						flow.fStallTime += k_fFastStep - k_fStep * std::sqrt(fSpeedSquared);
				}
			}
		}
	}
	v3PreviousVelocity = in.v3Velocity;
	return bEnded;
}
