// Joints as contact rows: every step a joint becomes records of the joint kinds, solved with the
// ordinary contacts of its pair, and afterwards its anchors are pulled together by moving a body.

#include "engine/Physics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/Collision.h"
#include "engine/DynamicObject.h"
#include "engine/PhysicsJoint.h"

namespace VL
{

namespace
{

enum
{
	eJointBallAxisCone = 0,
	eJointBallSwingTwist = 1,
	eJointBallPyramidSwingTwist = 2,
	eJointPointOnSegment = 4,
	eJointOrientationRanges = 5,
	eJointAxisCone = 6,
	eJointBallOrientationRanges = 31,
};

// Angle limits are off when they hold the largest float.
constexpr float k_fNoLimit = FLT_MAX;
// Lever factor of the angular rows: the angle error in radians times this times the smaller size.
constexpr float k_fAngularLever = 125.663605f;

// The unit axis of the smallest component of v: x when |v.x| is at most both others, else y when
// |v.y| <= |v.z|, else z.
Vec3 SmallestAxis(Vec3 const& v)
{
	Vec3 a = Abs(v);
	if (a.x <= a.y && a.x <= a.z)
		return k_v3UnitX;
	if (a.y <= a.z)
		return k_v3UnitY;
	return k_v3UnitZ;
}

// v turned by fAngle about the unit axis k.
Vec3 Rotated(Vec3 const& v, Vec3 const& k, float fAngle)
{
	float c = std::cos(fAngle);
	float s = std::sin(fAngle);
	return v * c + Cross(k, v) * s + k * (k.Dot(v) * (1.0f - c));
}

// The fraction of the anchor's projection along the segment of a point-on-segment joint.
float SegmentFraction(Vec3 const& a, Vec3 const& s0, Vec3 const& s1, Vec3 const& u)
{
	float fLength = u.Dot(s1 - s0);
	return fLength != 0.0f ? u.Dot(a - s0) / fLength : 0.0f;
}

// Builds the rows of one joint and hands them to the world.
class JointRows
{
public:
	JointRows(PhysicsJoint& joint, PairCallData& callData, std::uint32_t nSideFlags)
		: joint(joint), callData(callData), nSideFlags(nSideFlags)
	{
	}

	Collision Make(Vec3 const& p, Vec3 const& n, float fDistance, std::uint32_t nKind) const
	{
		Collision row;
		row.v3Position = p;
		row.v3Normal = n;
		row.fDistance = fDistance;
		row.fFriction = 1.0f;
		row.nFlags = nSideFlags;
		row.SetKind(nKind);
		// The breaking test finds the joint again through the first shape field.
		row.pCollisionObjectA = reinterpret_cast<CollisionObject*>(&joint);
		return row;
	}

	void Send(Collision& row) { Physics::NewCollision(row, &callData); }

	void SendNow(Vec3 const& p, Vec3 const& n, float fDistance, std::uint32_t nKind)
	{
		Collision row = Make(p, n, fDistance, nKind);
		Send(row);
	}

private:
	PhysicsJoint& joint;
	PairCallData& callData;
	std::uint32_t nSideFlags;
};

}

void Physics::DoJointCollision(PhysicsJoint& joint)
{
	joint.nStamp = nStepCount;
	if (joint.nFlags & PhysicsJoint::k_nBroken)
		return;
	DynamicObject* pA = joint.pDynamicObjectA;
	DynamicObject* pB = joint.pDynamicObjectB ? joint.pDynamicObjectB : pWorldObject;
	if (!pA || !pB || !pB->bInWorld)
		return;
	DynamicObjectPair* pPair = pA->GetPair(pB, true);
	if (!pPair)
		return;
	PairCallData callData;
	callData.pPhysics = this;
	callData.pPair = pPair;
	callData.pFirst = pA;
	callData.pSecond = pB;

	std::uint32_t nSide = 0;
	if (joint.nFlags & PhysicsJoint::k_nFirstImmovable)
		nSide = k_nCollisionImmovableA;
	else if (joint.nFlags & PhysicsJoint::k_nSecondImmovable)
		nSide = k_nCollisionImmovableB;
	JointRows rows(joint, callData, nSide);

	int nType = joint.nType;
	Vec3 a = pA->frame.Transform(joint.v3AnchorA);
	Vec3 b = nType == eJointAxisCone ? a : pB->frame.Transform(joint.v3AnchorB);
	float R = std::min(pA->fScale, pB->fScale);
	float L = 20.0f * R;
	float k = k_fAngularLever * R;
	Mat33 const& rA = pA->frame.m33Rotation;
	Mat33 const& rB = pB->frame.m33Rotation;

	// The chain handed over last: the point rows, or the cross rows of a point on a segment, or
	// the locked axes of the orientation ranges.
	Collision chain[6];
	int nChain = 0;
	bool bPointRows = nType != eJointPointOnSegment && nType != eJointOrientationRanges && nType != eJointAxisCone;
	if (bPointRows)
	{
		Vec3 e = b - a;
		chain[nChain++] = rows.Make(a, k_v3UnitX, e.x, 2);
		chain[nChain++] = rows.Make(a, k_v3UnitY, e.y, 2);
		chain[nChain++] = rows.Make(a, k_v3UnitZ, e.z, 2);
	}

	if (nType == eJointPointOnSegment)
	{
		Vec3 s0 = pB->frame.Transform(joint.v3AnchorB);
		Vec3 s1 = pB->frame.Transform(joint.v3AxisA);
		Vec3 u = rB.Rotate(joint.v3AxisA - joint.v3AnchorB).GetNormalised();
		float t = SegmentFraction(a, s0, s1, u);
		Vec3 e = s0 + u * t - a;
		Vec3 c1, c2;
		if (Cross(e, u).LengthSqrd() <= 0.0001f)
		{
			c1 = Cross(u, SmallestAxis(u)).GetNormalised();
			c2 = Cross(u, c1);
		}
		else
		{
			Vec3 v3Across = Cross(e / e.Length(), u);
			if (v3Across.Length() < 1e-6f)
			{
				c1 = k_v3UnitX;
				c2 = k_v3UnitY;
				u = k_v3UnitZ;
			}
			else
			{
				c1 = v3Across.GetNormalised();
				c2 = Cross(u, c1);
			}
		}
		chain[nChain++] = rows.Make(a, c1, c1.Dot(e), 2);
		chain[nChain++] = rows.Make(a, c2, c2.Dot(e), 2);

		Collision stop;
		bool bStop = true;
		if (t < 0.0f)
			stop = rows.Make(a, u, -t, 3);
		else if (t > 1.0f)
			stop = rows.Make(a, -u, t - 1.0f, 3);
		else
		{
			// Inside the segment now: a stop only when the next frames leave it, at the crossing.
			Vec3 aNext = pA->frameNext.Transform(joint.v3AnchorA);
			Vec3 s0Next = pB->frameNext.Transform(joint.v3AnchorB);
			Vec3 s1Next = pB->frameNext.Transform(joint.v3AxisA);
			Vec3 uNext = pB->frameNext.m33Rotation.Rotate(joint.v3AxisA - joint.v3AnchorB).GetNormalised();
			float tNext = SegmentFraction(aNext, s0Next, s1Next, uNext);
			if (tNext < 0.0f)
			{
				stop = rows.Make(a, u, 0.0f, 3);
				stop.fFraction = t / (t - tNext);
			}
			else if (tNext > 1.0f)
			{
				stop = rows.Make(a, -u, 0.0f, 3);
				stop.fFraction = (1.0f - t) / (tNext - t);
			}
			else
				bStop = false;
		}
		if (bStop)
			rows.Send(stop);
	}

	if ((nType == eJointBallAxisCone || nType == eJointAxisCone) && joint.fConeAngle != k_fNoLimit)
	{
		Vec3 p = rA.Rotate(joint.v3AxisA);
		Vec3 q = rB.Rotate(joint.v3AxisB);
		float c = std::cos(joint.fConeAngle);
		float d = p.Dot(q);
		Vec3 m = (a + b) * 0.5f;
		std::uint32_t nKind = nType == eJointBallAxisCone ? 3 : (joint.fConeAngle != 0.0f ? 4 : 5);
		if (std::fabs(d) >= 0.99f)
		{
			if (joint.fConeAngle == 0.0f)
			{
				Vec3 t1 = Cross(p, SmallestAxis(p)).GetNormalised();
				Vec3 t2 = Cross(p, t1);
				rows.SendNow(m - p * 2.0f, t1, 0.0f, nKind);
				rows.SendNow(m - p * 2.0f, t2, 0.0f, nKind);
			}
		}
		else
		{
			// The cone bounds the angle between p and -q: it is exceeded when d + c > 0.
			Vec3 n = (p + q).GetNormalised();
			Vec3 w = (p - q).Length() > 1e-5f ? (p - q).GetNormalised() : n;
			rows.SendNow(m - w * 2.0f, n, (d + c) * L, nKind);
			if (joint.fConeAngle == 0.0f)
				rows.SendNow(m + Cross(n, w) * 2.0f, n, 0.0f, nKind);
		}
	}

	Mat33 FA, FB;
	if (nType == eJointBallSwingTwist || nType == eJointBallPyramidSwingTwist || nType == eJointOrientationRanges
		|| nType == eJointBallOrientationRanges)
	{
		Mat33::Mul(joint.m33FrameA, rA, FA);
		Mat33::Mul(joint.m33FrameB, rB, FB);
	}
	float const* l = joint.pfLimits;

	if (nType == eJointBallSwingTwist || nType == eJointBallPyramidSwingTwist)
	{
		// The twist axis of B in A's joint axes, its swing away from A's, and B's third axis.
		Vec3 bAxes(FA[0].Dot(FB[1]), FA[1].Dot(FB[1]), FA[2].Dot(FB[1]));
		float s = std::sqrt(bAxes.x * bAxes.x + bAxes.z * bAxes.z);
		float fSwing = std::atan2(s, bAxes.y);
		Vec3 cAxes(FA[0].Dot(FB[2]), FA[1].Dot(FB[2]), FA[2].Dot(FB[2]));
		Vec3 cTurned = s > 0.0f ? Rotated(cAxes, Vec3(bAxes.z, 0.0f, -bAxes.x) / s, -fSwing) : cAxes;
		Vec3 v3SwingPoint = a + FB[1] * L;
		Vec3 v3TwistPoint = a + FB[2] * L;

		if (nType == eJointBallSwingTwist)
		{
			if (l[3] != k_fNoLimit)
			{
				if (s > 0.001f)
				{
					Vec3 q = (FA[0] * bAxes.x + FA[2] * bAxes.z) / s;
					Vec3 n = q * std::cos(fSwing) - FA[1] * std::sin(fSwing);
					rows.SendNow(v3SwingPoint, n, (fSwing - l[3]) * k, 3);
				}
				else
				{
					// No swing direction exists here: only the gaps to the limit in every direction
					// across the twist axis, so nothing pushes a joint that is inside its limit.
					for (Vec3 const& n : {FB[0], -FB[0], FB[2], -FB[2]})
						rows.SendNow(v3SwingPoint, n, -l[3] * k, 3);
				}
			}
			Vec3 cTwist = s > 0.001f ? cTurned : cAxes;
			float fTwist = std::atan2(cTwist.z, cTwist.x);
			if (l[4] != k_fNoLimit)
				rows.SendNow(v3TwistPoint, FB[0], (l[4] - fTwist) * L, 3);
			if (l[1] != k_fNoLimit)
				rows.SendNow(v3TwistPoint, -FB[0], (fTwist - l[1]) * L, 3);
		}
		else
		{
			Vec3 faces[4] = {
				Vec3(-std::cos(l[5]) * std::sin(l[3]), std::sin(l[5]) * std::sin(l[3]), -std::sin(l[5]) * std::cos(l[3])),
				Vec3(std::cos(l[5]) * std::sin(l[0]), -std::sin(l[5]) * std::sin(l[0]), std::sin(l[5]) * std::cos(l[0])),
				Vec3(-std::cos(l[2]) * std::sin(l[0]), std::sin(l[2]) * std::sin(l[0]), -std::sin(l[2]) * std::cos(l[0])),
				Vec3(std::cos(l[2]) * std::sin(l[3]), -std::sin(l[2]) * std::sin(l[3]), std::sin(l[2]) * std::cos(l[3]))};
			Vec3 const& r = FB[1];
			for (Vec3 const& face : faces)
			{
				Vec3 f = face.GetNormalised();
				Vec3 F = FA[0] * f.x + FA[1] * f.y + FA[2] * f.z;
				float fAlong = F.Dot(r);
				rows.SendNow(v3SwingPoint, -(F - r * fAlong).GetNormalised(), -fAlong * L, 3);
			}
			if (s > 0.01f)
			{
				float fTwist = std::atan2(-cTurned.x, cTurned.z);
				if (fTwist > l[4])
					rows.SendNow(v3TwistPoint, -FB[0], (fTwist - l[4]) * L, 3);
				else if (fTwist < l[1])
					rows.SendNow(v3TwistPoint, FB[0], (l[1] - fTwist) * L, 3);
			}
		}
	}

	Collision locked[3];
	int nLocked = 0;
	if (nType == eJointOrientationRanges || nType == eJointBallOrientationRanges)
	{
		Mat33 M;
		for (int i = 0; i < 3; ++i)
			M[i] = Vec3(FB[i].Dot(FA[0]), FB[i].Dot(FA[1]), FB[i].Dot(FA[2]));
		EulerAngles target;
		target.Initialise(M);
		EulerAngles current(joint.eulerCurrent[0], joint.eulerCurrent[1], joint.eulerCurrent[2]);
		current.UpdateTo(target);
		joint.eulerCurrent[0] = current.x;
		joint.eulerCurrent[1] = current.y;
		joint.eulerCurrent[2] = current.z;

		std::uint32_t nRangeKind = nType == eJointOrientationRanges ? 4 : 3;
		bool bZLocked = l[5] != k_fNoLimit && l[5] <= l[2];
		auto axis = [&](Vec3 const& P, Vec3 const& d, float fAngle, float fLower, float fUpper)
		{
			if (fUpper <= fLower)
			{
				if (nLocked < 3)
					locked[nLocked++] = rows.Make(P, -d, (fLower - fAngle) * k, 2);
				return;
			}
			rows.SendNow(P, -d, (fLower - fAngle) * k, nRangeKind);
			rows.SendNow(P, d, (fAngle - fUpper) * k, nRangeKind);
		};
		if (l[5] != k_fNoLimit)
			axis(a + FB[0] * L, FB[1], current.z, l[2], l[5]);
		Vec3 w = Cross(Cross(FA[1], FB[2]), FB[2]);
		if (l[3] != k_fNoLimit && w.LengthSqrd() > 1e-7f)
			axis(a + FB[2] * L, w / w.Length(), current.x, l[0], l[3]);
		if (l[4] != k_fNoLimit)
			axis(a + FA[0] * L, bZLocked ? FB[2] : FA[2], current.y, l[1], l[4]);
	}

	// The chain of the joint: for the orientation ranges only its locked axes, as angular rows.
	if (nType == eJointOrientationRanges)
	{
		nChain = 0;
		for (int i = 0; i < nLocked; ++i)
		{
			chain[nChain] = locked[i];
			chain[nChain++].SetKind(5);
		}
	}
	else if (nType == eJointBallOrientationRanges)
		for (int i = 0; i < nLocked; ++i)
			chain[nChain++] = locked[i];
	if (nChain > 0)
	{
		for (int i = 0; i + 1 < nChain; ++i)
			chain[i].pNextPoint = &chain[i + 1];
		rows.Send(chain[0]);
	}
	PutObjectsToSleepIfToManyCollisions();
}

void Physics::PostConstrainJoint(PhysicsJoint& joint, bool bMoveFirst, float fFraction)
{
	if ((joint.nFlags & PhysicsJoint::k_nBroken) || joint.nType == eJointPointOnSegment || joint.nType == eJointAxisCone)
		return;
	DynamicObject* pA = joint.pDynamicObjectA;
	DynamicObject* pB = joint.pDynamicObjectB;
	if (!pA)
		return;
	Vec3 a = pA->frame.Transform(joint.v3AnchorA);
	Vec3 b = pB ? pB->frame.Transform(joint.v3AnchorB) : joint.v3AnchorB;
	float R = pB ? std::min(pA->fScale, pB->fScale) : pA->fScale;
	float fTolerance = 0.15f * R;
	Vec3 e = a - b;
	float fError = e.Length();
	if (fError <= fTolerance)
		return;
	Vec3 v3Excess = e * (1.0f - fTolerance / fError);

	auto fixed = [](DynamicObject const* pBody)
	{
		return (pBody->nFlags & (DynamicObject::k_nStatic | DynamicObject::k_nInfiniteMass)) || !pBody->pMovingListEntry;
	};
	auto move = [](DynamicObject* pBody, Vec3 const& v3By)
	{
		pBody->frame.v3Translation += v3By;
		pBody->v3WorldCentreOfMass = pBody->frame.Transform(pBody->v3CentreOfMass);
	};
	// At most one body moves: the first when asked and free to, otherwise the second when it can.
	bool bDirection = joint.nFlags & PhysicsJoint::k_nCorrectionDirection;
	if (bMoveFirst != bDirection && !fixed(pA) && !(joint.nFlags & PhysicsJoint::k_nFirstImmovable))
		move(pA, -v3Excess * fFraction);
	else if (pB && !fixed(pB) && !(joint.nFlags & PhysicsJoint::k_nSecondImmovable))
		move(pB, v3Excess * fFraction);
}

}
