#include "engine/Optimized.h"

#include <cmath>

#include "engine/Collision.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"

namespace VL
{

float s_fPushOutFudge = 1.0f;

namespace
{

// Body flags that keep a body from taking an impulse: not moving, static, frozen for the moment, of
// infinite mass.
constexpr std::uint32_t k_nImmovableMask = 0x1101;
constexpr std::uint32_t k_nPropagatedImmovableMask = 0x1501;
constexpr float k_fStickingSpeed = 0.001f;

struct Side
{
	DynamicObject* pBody;
	Vec3 r;   // contact point relative to the body's centre of mass
	bool bResponds;
};

bool Responds(DynamicObject const* pBody, std::uint32_t nMask)
{
	return pBody && (pBody->nFlags & nMask) == DynamicObject::k_nMoving;
}

bool SecondResponds(Collision const& c, std::uint32_t nMask)
{
	return !(c.nFlags & k_nCollisionStillB) && Responds(c.pDynamicObjectB, nMask);
}

Side MakeSide(DynamicObject* pBody, Vec3 const& v3Point, bool bResponds)
{
	Side side{pBody, Vec3(0.0f, 0.0f, 0.0f), bResponds && pBody};
	if (pBody)
		side.r = v3Point - pBody->v3WorldCentreOfMass;
	return side;
}

Vec3 PointVelocity(Side const& side)
{
	if (!side.pBody)
		return Vec3(0.0f, 0.0f, 0.0f);
	return side.pBody->v3Velocity + side.pBody->v3AngularVelocity.Cross(side.r);
}

Vec3 RelativeVelocity(Side const& a, Side const& b)
{
	return PointVelocity(a) - PointVelocity(b);
}

Vec3 AngularResponse(Side const& side, Vec3 const& e)
{
	return side.pBody->m33WorldInverseInertia.Rotate(side.r.Cross(e));
}

// Inverse effective mass of one side along e.
float Response(Side const& side, Vec3 const& e, Vec3 const& v3Angular)
{
	return side.pBody->fInverseMass + g_fAngularFudge * v3Angular.Dot(side.r.Cross(e));
}

float ResponseAlong(Side const& side, Vec3 const& e)
{
	return side.bResponds ? Response(side, e, AngularResponse(side, e)) : 0.0f;
}

// An impulse of size J along e: negative J pushes the first body along e and the second against it.
void ApplyAlong(Side const& a, Side const& b, Vec3 const& e, float J, Vec3 const& v3AngularA, Vec3 const& v3AngularB)
{
	float fSize = std::fabs(J);
	if (a.bResponds)
	{
		a.pBody->v3Velocity -= e * (J * a.pBody->fInverseMass);
		a.pBody->v3AngularVelocity -= v3AngularA * (J * g_fAngularFudge);
		a.pBody->fImpulseSum += fSize;
	}
	if (b.bResponds)
	{
		b.pBody->v3Velocity += e * (J * b.pBody->fInverseMass);
		b.pBody->v3AngularVelocity += v3AngularB * (J * g_fAngularFudge);
		b.pBody->fImpulseSum += fSize;
	}
}

void ApplyAlong(Side const& a, Side const& b, Vec3 const& e, float J)
{
	Vec3 v3AngularA = a.bResponds ? AngularResponse(a, e) : Vec3(0.0f, 0.0f, 0.0f);
	Vec3 v3AngularB = b.bResponds ? AngularResponse(b, e) : Vec3(0.0f, 0.0f, 0.0f);
	ApplyAlong(a, b, e, J, v3AngularA, v3AngularB);
}

float SmallerMass(Collision const& c)
{
	float fMassA = c.pDynamicObjectA->fMass;
	return c.pDynamicObjectB && c.pDynamicObjectB->fMass < fMassA ? c.pDynamicObjectB->fMass : fMassA;
}

float SmallerScale(Collision const& c)
{
	float fScaleA = c.pDynamicObjectA->fScale;
	return c.pDynamicObjectB && c.pDynamicObjectB->fScale < fScaleA ? c.pDynamicObjectB->fScale : fScaleA;
}

bool FrictionDue(float J, Collision const& c)
{
	return J <= -(g_fMinFrictionImpulseMult * SmallerMass(c));
}

// Sliding at the contact after the normal impulse. Returns false (and marks the contact sticking)
// when it is too slow to need an impulse.
bool Sliding(Side const& a, Side const& b, Collision& c, float& fSpeed, Vec3& e)
{
	Vec3 u = RelativeVelocity(a, b);
	Vec3 t = u - c.v3Normal * u.Dot(c.v3Normal);
	fSpeed = t.Length();
	if (fSpeed < k_fStickingSpeed * SmallerScale(c))
	{
		c.nFlags |= k_nCollisionSticking;
		return false;
	}
	e = t / fSpeed;
	return true;
}

// The friction step for normal impulse N, scaled by F once the decision is taken. Returns whether it
// set the sticking flag.
bool ApplyFriction(Side const& a, Side const& b, Collision& c, float N, float F)
{
	float fSpeed = 0.0f;
	Vec3 e;
	if (!Sliding(a, b, c, fSpeed, e))
		return true;
	Vec3 v3AngularA = a.bResponds ? AngularResponse(a, e) : Vec3(0.0f, 0.0f, 0.0f);
	Vec3 v3AngularB = b.bResponds ? AngularResponse(b, e) : Vec3(0.0f, 0.0f, 0.0f);
	float Kt = (a.bResponds ? Response(a, e, v3AngularA) : 0.0f) + (b.bResponds ? Response(b, e, v3AngularB) : 0.0f);
	if (!(Kt > 0.0f))
		return false;
	float Jt = fSpeed / Kt;
	float fImpulse = 0.0f;
	bool bStuck = false;
	if ((c.nFlags & k_nCollisionFrictionRows) || (fSpeed <= SmallerScale(c) && (c.nFlags & k_nCollisionSticking)))
		fImpulse = Jt;
	else if (Jt <= c.fFriction * N)
	{
		fImpulse = Jt;
		c.nFlags |= k_nCollisionSticking;
		bStuck = true;
	}
	else
		fImpulse = c.fFriction * N;
	if (F != 0.0f)
		ApplyAlong(a, b, e, fImpulse * F, v3AngularA, v3AngularB);
	return bStuck;
}

// Joint rows of kinds 4 and 5 turn the bodies only: no inverse mass, no angular fudge.
void AngularOnly(Side const& a, Side const& b, float s, Collision& c)
{
	Vec3 const& n = c.v3Normal;
	Vec3 v3AngularA = a.bResponds ? AngularResponse(a, n) : Vec3(0.0f, 0.0f, 0.0f);
	Vec3 v3AngularB = b.bResponds ? AngularResponse(b, n) : Vec3(0.0f, 0.0f, 0.0f);
	float fKappa = (a.bResponds ? v3AngularA.Dot(a.r.Cross(n)) : 0.0f) + (b.bResponds ? v3AngularB.Dot(b.r.Cross(n)) : 0.0f);
	if (!(fKappa > 0.0f))
		return;
	float J = s / fKappa;
	if (J >= 0.0f && !(c.nFlags & k_nCollisionTwoSided))
		return;
	c.fImpulse -= J;
	if (a.bResponds)
		a.pBody->v3AngularVelocity -= v3AngularA * J;
	if (b.bResponds)
		b.pBody->v3AngularVelocity += v3AngularB * J;
}

// The normal half of the propagated kernels: the impulse (s / K) x S along the normal, on the sides
// that respond. A row that only pushes (bPushOnly) acts only while the bodies approach. False when
// the kernel is done: nothing responds, nothing to push, an angular-only row (turned here), or no
// effective mass along the normal.
bool PropagatedNormal(float s, float S, Collision& c, bool bPushOnly, Side& a, Side& b, float& J)
{
	if (c.nFlags & k_nCollisionDisabled)
		return false;
	a = MakeSide(c.pDynamicObjectA, c.v3Position, Responds(c.pDynamicObjectA, k_nPropagatedImmovableMask));
	b = MakeSide(c.pDynamicObjectB, c.v3Position, SecondResponds(c, k_nPropagatedImmovableMask));
	if (!a.bResponds && !b.bResponds)
		return false;
	if (bPushOnly && !(s < 0.0f) && !(c.nFlags & k_nCollisionTwoSided))
		return false;
	if (c.nFlags & k_nCollisionAngularOnly)
	{
		AngularOnly(a, b, s, c);
		return false;
	}
	Vec3 const& n = c.v3Normal;
	float K = ResponseAlong(a, n) + ResponseAlong(b, n);
	if (!(K > 0.0f))
		return false;
	J = (s / K) * S;
	c.fImpulse += std::fabs(J);
	ApplyAlong(a, b, n, J);
	return true;
}

}

namespace Optimized
{

float CalculateSeparatingSpeed(float, Collision& c)
{
	Side a = MakeSide(c.pDynamicObjectA, c.v3Position, true);
	Side b = MakeSide(c.pDynamicObjectB, c.v3Position, true);
	float fTarget = c.fTargetSeparatingSpeed;
	if (c.nFlags & k_nCollisionPushOut)
		fTarget *= s_fPushOutFudge;
	return c.v3Normal.Dot(RelativeVelocity(a, b)) - fTarget + c.fRestitution;
}

void DoCollision(float s, Collision& c)
{
	if ((c.nFlags & k_nCollisionDisabled) || (s >= 0.0f && !(c.nFlags & k_nCollisionTwoSided)))
		return;
	Side a = MakeSide(c.pDynamicObjectA, c.v3Position, true);
	Side b = MakeSide(c.pDynamicObjectB, c.v3Position, SecondResponds(c, k_nImmovableMask));
	if (c.nFlags & k_nCollisionAngularOnly)
	{
		AngularOnly(a, b, s, c);
		return;
	}
	Vec3 const& n = c.v3Normal;
	if (c.fResponseA == 0.0f)
	{
		c.v3AngularResponseA = AngularResponse(a, n);
		c.fResponseA = Response(a, n, c.v3AngularResponseA);
	}
	if (b.bResponds && c.fResponseB == 0.0f)
	{
		c.v3AngularResponseB = AngularResponse(b, n);
		c.fResponseB = Response(b, n, c.v3AngularResponseB);
	}
	float K = c.fResponseA + (b.bResponds ? c.fResponseB : 0.0f);
	// A row nothing can move along has no impulse to give.
	if (!(K > 0.0f))
		return;
	float J = s / K;
	c.fImpulse += std::fabs(J);
	ApplyAlong(a, b, n, J, c.v3AngularResponseA, c.v3AngularResponseB);
	if (!(c.nFlags & k_nCollisionJoint) && FrictionDue(J, c))
		ApplyFriction(a, b, c, -J, 1.0f);
}

bool DoFriction(float N, Collision& c)
{
	if (c.nFlags & (k_nCollisionAngularOnly | k_nCollisionDisabled | k_nCollisionJoint))
		return false;
	if (!(N > 0.0f) && !(c.nFlags & k_nCollisionTwoSided))
		return false;
	if (SmallerMass(c) * g_fMinFrictionImpulseMult > N)
		return false;
	Side a = MakeSide(c.pDynamicObjectA, c.v3Position, true);
	Side b = MakeSide(c.pDynamicObjectB, c.v3Position, SecondResponds(c, k_nImmovableMask));
	return ApplyFriction(a, b, c, N, 1.0f);
}

void DoCollisionPropagated(float s, float S, float F, Collision& c)
{
	Side a{};
	Side b{};
	float J = 0.0f;
	if (!PropagatedNormal(s, S, c, true, a, b, J))
		return;
	if (!(c.nFlags & k_nCollisionJoint) && FrictionDue(J, c))
		ApplyFriction(a, b, c, -J, F);
}

void DoFrictionPropagated(float s, float S, Collision& c)
{
	Side a{};
	Side b{};
	float J = 0.0f;
	if (!PropagatedNormal(s, S, c, false, a, b, J))
		return;
	float fSpeed = 0.0f;
	Vec3 e;
	if (!Sliding(a, b, c, fSpeed, e))
		return;
	float Kt = ResponseAlong(a, e) + ResponseAlong(b, e);
	if (Kt > 0.0f)
		ApplyAlong(a, b, e, (fSpeed / Kt) * S);
}

}

}
