/*
 * Moves the skateboard body through one physics step and builds it from a template. Update reads
 * the wheel rays' hits to decide between air and ground, works out new linear and angular
 * velocities from the contact plane, then hands over to the base integration and last applies the
 * optional plane lock. The last ground normal, the wheel count, the slide and the lean carry over
 * from step to step, so the order in which they are read and rewritten matters. Creation goes
 * through a temporary template that is released once the body is initialised.
 */
#include "board/DynamicObjectSkateboard.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "board/BoardCollisionShape.h"
#include "engine/CarTemplate.h"
#include "engine/CollisionObjectCombo.h"

VL::DynamicObjectSkateboard* g_pDynamicObjectSkateboard = nullptr;
VL::Mat33 s_m33Interia;

namespace VL
{

namespace
{

constexpr float k_fMass = 1500.0f;
constexpr float k_fRestScale = 0.2f;
constexpr float k_fCentreOfMassDrop = 0.43449938f;
constexpr float k_fMaxAngularSpeed = 20.0f;
constexpr float k_fAirDamping = 0.995f;
// Applied once per step, not per second: 60 steps keep about 98 % of the rolling speed.
constexpr float k_fRollingKeep = 0.9997f;
constexpr float k_fPi = 3.14159f;
constexpr float k_fTwoPi = 6.28318f;
constexpr float k_fLowestSlide = -0.5f;
// Wheels in the order the ground normal and the touching list take them.
constexpr int k_pnWheelOrder[4] = {0, 1, 3, 2};

// A zero vector stays zero instead of dividing by zero; the ground normal's fallback in Update
// relies on this.
Vec3 Normalised(Vec3 const& v3)
{
	float fLength = v3.Length();
	return fLength > 0.0f ? v3 / fLength : Vec3(0.0f, 0.0f, 0.0f);
}

// Rows turned about y: x' = x cos + z sin, z' = z cos - x sin.
Mat33 TurnedAboutY(Mat33 const& m33, float fAngle)
{
	const float c = std::cos(fAngle);
	const float s = std::sin(fAngle);
	Mat33 out;
	for (int i = 0; i < 3; ++i)
	{
		Vec3 const& r = m33[i];
		out[i] = Vec3(r.x * c + r.z * s, r.y, r.z * c - r.x * s);
	}
	return out;
}

}

DynamicObjectSkateboard::~DynamicObjectSkateboard()
{
	Finalise();
	wheels.Destroy();
}

void DynamicObjectSkateboard::Initialise(CarTemplate const& carTemplate)
{
	nID = s_nDynamicObjectID++;
	nFlags |= k_nResting;
	SetCollisionObject(carTemplate.pCollisionObject);
	SetCollisionObjectChanged(0);
	DynamicObject::Clear();

	int nDriven = 0;
	// Empties the list first, so that initialising again does not add a second set of wheels.
	wheels.Destroy();
	for (CarTemplate::Wheel const* pTemplateWheel = carTemplate.pWheelList; pTemplateWheel;
		 pTemplateWheel = pTemplateWheel->pNext)
	{
		BoardWheel& wheel = wheels.Append();
		wheel = BoardWheel();
		wheel.nFlags = pTemplateWheel->nFlags;
		// The wheel sits halfway along its ray.
		wheel.v3Centre = (pTemplateWheel->v3LineStart + pTemplateWheel->v3LineEnd) * 0.5f;
		wheel.v3CentreAtRest = wheel.v3Centre;
		wheel.fRadius = pTemplateWheel->fRadius;
		// The template radius must not be zero, here and where Update turns rolling speed into
		// spin.
		wheel.fInvRadius = 1.0f / pTemplateWheel->fRadius;
		wheel.pfTuning[0] = pTemplateWheel->fWheelTuning1;
		wheel.pfTuning[1] = pTemplateWheel->fWheelTuning2;
		wheel.pfTuning[2] = pTemplateWheel->fWheelTuning3;
		wheel.pfTuning[3] = pTemplateWheel->fWheelTuning4;
		wheel.pfTuning[4] = pTemplateWheel->fWheelTuning5;
		if (wheel.nFlags & k_nWheelDriven)
			++nDriven;
	}

	SetMass(k_fMass);
	fRestScale *= k_fRestScale;
	nFlags |= k_nNoDamping;
	bWheelsLocked = 0;
	fSideGrip = 4.7f;
	fSteerFactor = 1.0f;
	pfCarValues[0] = -0.0015f;
	pfCarValues[1] = 69.444443f;
	pfCarValues[2] = -27.777779f;
	fCarLimit = 20.0f;
	fCarTrail = 0.1f;
	// Four driven wheels give 0.25 each; with none the share stays 1 rather than dividing by zero.
	fDrivenWheelShare = nDriven > 0 ? 1.0f / static_cast<float>(nDriven) : 1.0f;
	v3GroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	bLockTo2D = 0;
	fSteerInput = 0.0f;
	std::fill(std::begin(pfDriveInput), std::end(pfDriveInput), 0.0f);
	nControlMode = 1;
	fLean = 0.0f;
	fLastSteerInput = 0.0f;
	fSteerInputChange = 0.0f;

	MFrame identity;
	// The box is measured in the identity frame, so its half height can be used directly as a
	// board-space distance for the drop below.
	SetFrame(identity);
	CalculateWorldAABB();
	// Lowered towards the wheels, so that the board rights itself like a real one.
	v3CentreOfMass.y -= k_fCentreOfMassDrop * worldAABB.v3HalfExtent.y;
	// Both world-space centres are derived from the local one and must be refreshed after it
	// moves.
	v3WorldCentreOfMass = frame.Transform(v3CentreOfMass);
	v3WorldCentreOfMassNext = frameNext.Transform(v3CentreOfMass);
}

void DynamicObjectSkateboard::Clear()
{
	DynamicObject::Clear();
	fSteerInput = 0.0f;
	std::fill(std::begin(pfDriveInput), std::end(pfDriveInput), 0.0f);
	nControlMode = 1;
	nDriveState = 0;
	fLean = 0.0f;
	fLastSteerInput = 0.0f;
	fSteerInputChange = 0.0f;
	fSlide = 0.0f;
	v3GroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	v3LastGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	nWheelsOnGround = 0;
	for (BoardWheel& wheel : wheels)
	{
		wheel.fSpinRate = 0.0f;
		wheel.fSpinAngle = 0.0f;
		wheel.v3Centre = wheel.v3CentreAtRest;
		// With the spin angle at zero the full rotation equals the rest rotation.
		wheel.m33Spin = wheel.m33Rest;
	}
}

// Rolling loss, side grip, slide and damping change by a fixed amount per call and are not scaled
// by fDt, so another step length changes how the board handles.
void DynamicObjectSkateboard::Update(float fDt)
{
	// 1. Wheel frames.
	for (BoardWheel& wheel : wheels)
	{
		// A one-shot request: the camber matrix is rebuilt once and the flag cleared.
		if (wheel.nFlags & k_nWheelRebuildFromCamber)
		{
			const float c = std::cos(wheel.fCamber);
			const float s = std::sin(wheel.fCamber);
			wheel.m33Steer = Mat33(Vec3(c, s, 0.0f), Vec3(-s, c, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
			wheel.m33Rest = wheel.m33Steer;
			wheel.nFlags &= ~k_nWheelRebuildFromCamber;
		}
		// Turned afresh from m33Steer each step, so the steering angle does not add up.
		if (wheel.nFlags & k_nWheelSteered)
			wheel.m33Rest = TurnedAboutY(wheel.m33Steer, wheel.fSteerAngle);
		wheel.nFlags &= ~k_nWheelOnGround;
		wheel.nGroundAttribute = 0;
	}

	Mat33 const& m33Axes = frame.m33Rotation;
	const Vec3 X = m33Axes[0];
	const Vec3 Y = m33Axes[1];
	const Vec3 Z = m33Axes[2];
	// Limits the wheel numbers to those that have both a ray slot and a wheel record.
	const int nSlots = std::min(GetNumLineIntersections(), wheels.GetCount());

	// 2. Which wheels touch the ground, in the order 0, 1, 3, 2.
	int pnTouching[4];
	int n = 0;
	for (int nWheel : k_pnWheelOrder)
	{
		if (nWheel >= nSlots)
			continue;
		LineIntersection const& slot = GetLineIntersection(nWheel);
		// A hit counts only if the surface normal lies within 60 degrees of the board's up axis
		// (cosine 0.5), so a wall beside the board or ground above an overturned one is not
		// ridden.
		if (slot.fDistance > 0.0f && Y.Dot(slot.v3Normal) > 0.5f)
		{
			wheels[nWheel].nFlags |= k_nWheelOnGround;
			wheels[nWheel].nGroundAttribute = slot.nAttribute;
			pnTouching[n++] = nWheel;
		}
	}

	if (n == 0)
	{
		// 3. In the air: only damping.
		fLean *= 0.75f;
		Vec3 v3Momentum = m33WorldInertia.Rotate(v3AngularVelocity) * k_fAirDamping;
		v3AngularVelocity = m33WorldInverseInertia.Rotate(v3Momentum);
		const float fSpeed = v3AngularVelocity.Length();
		if (fSpeed > k_fMaxAngularSpeed)
			v3AngularVelocity *= k_fMaxAngularSpeed / fSpeed;
	}
	else
	{
		// 4. Ground normal, pointing away from the ground (along the board's up axis).
		Vec3 N;
		if (n == 1)
			N = GetLineIntersection(pnTouching[0]).v3Normal;
		else if (n == 2)
			N = Normalised(GetLineIntersection(pnTouching[0]).v3Normal + GetLineIntersection(pnTouching[1]).v3Normal);
		else
		{
			Vec3 v3Local;
			if (n == 3)
			{
				// Contact positions are in board space, so the normal of the plane through them is
				// rotated to world space afterwards. Its sign depends on which wheel is missing,
				// hence the flip towards Y.
				Vec3 const& a = GetLineIntersection(pnTouching[0]).v3Position;
				Vec3 const& b = GetLineIntersection(pnTouching[1]).v3Position;
				Vec3 const& c = GetLineIntersection(pnTouching[2]).v3Position;
				v3Local = (c - a).Cross(b - a);
			}
			else
			{
				Vec3 const& p0 = GetLineIntersection(0).v3Position;
				Vec3 const& p1 = GetLineIntersection(1).v3Position;
				Vec3 const& p2 = GetLineIntersection(2).v3Position;
				Vec3 const& p3 = GetLineIntersection(3).v3Position;
				// A runs from truck 1 to truck 0 and B across the other pairing, so their cross
				// product gives an averaged plane even when the four points are not level with
				// each other.
				Vec3 A = p0 + p1 - p2 - p3;
				Vec3 B = p0 - p1 + p2 - p3;
				v3Local = B.Cross(A);
			}
			N = Normalised(m33Axes.Rotate(v3Local));
			if (N.Dot(Y) < 0.0f)
				N = -N;
		}
		// Contacts in one line span no plane and leave a zero normal; world up stands in for it.
		if (N.LengthSqrd() == 0.0f)
			N = Vec3(0.0f, 1.0f, 0.0f);
		v3GroundNormal = N;

		// 5. Axes on the ground and the rolling speed.
		const Vec3 v3NxZ = N.Cross(Z);
		// S points sideways and F forwards, both in the ground plane; s and u are signed speeds
		// along F, negative when rolling backwards.
		const Vec3 S = Normalised(v3NxZ);
		const Vec3 F = S.Cross(N);
		const Vec3 v = v3Velocity;
		const Vec3 w = v3AngularVelocity;
		const float u = F.Dot(v);
		float s = k_fRollingKeep * u;

		// 6. Pumping: the ground turning under the wheels pushes the board on.
		if (nWheelsOnGround > 0 && bPumpBoost && std::fabs(s) > 0.01f)
		{
			// k is the sine of the ground's turn since the last step, positive when the surface
			// curves up ahead in the direction of travel. The previous wheel count is tested
			// first, so a normal from before a jump is not used.
			float k = X.Dot(v3LastGroundNormal.Cross(N));
			if (v.Dot(Z) > 0.0f)
				k = -k;
			if (k > 0.0f)
			{
				const float fSign = s < 0.0f ? -1.0f : 1.0f;
				// A turn of 0.1 rad with pump factor 1 adds 0.8 on level ground and nearly twice
				// that on a steep one. The min keeps rounding from pushing asin outside its
				// domain.
				s += fSign * 8.0f * std::asin(std::min(k, 1.0f)) * fPumpFactor
					* (1.0f + std::fabs(v3NxZ.Cross(N).y));
			}
		}

		// 7. Rolling speed applied.
		v3LastGroundNormal = N;
		// Stops the roll here; the side speed is zeroed in the same way after the grip.
		if (bWheelsLocked)
			s = 0.0f;
		const Vec3 v1 = v + F * (s - u);

		// 8, 9. Target yaw rate from steering, slope and speed.
		const float h = N.x * N.x + N.z * N.z;
		// h is 0 on level ground and 1 on a vertical wall, so full steering asks for 2 to 2.5
		// rad/s before the scaling below.
		float a = fSteerInput * (0.5f * h + 2.0f);
		const float fSide = v1.Dot(S);
		const float g = std::sqrt(fSide * fSide + s * s);
		const float kGain = std::clamp(0.07f * g, 0.5f, 2.0f);
		a *= 1.0f + fSlide * kGain;
		const float fNy = std::fabs(N.y);
		// Steering fades in with speed: on level ground speed 5 gives a quarter and 20 the full
		// rate, so a standing board does not turn. On a vertical wall the test fails, which also
		// avoids dividing by a zero fNy.
		if (g < 20.0f * fNy)
			a *= (0.05f / fNy) * g;
		if (s < 0.0f)
			a = -a;
		// Pulls the leading end towards the actual direction of travel: the nose when rolling
		// forwards, the tail when rolling backwards.
		if (v1.Dot(F) > 0.0f)
			a += 0.1f * N.Dot(F.Cross(v1));
		else
			a += 0.1f * N.Dot(v1.Cross(F));

		// 10. Yaw correction.
		const float r = N.Dot(w);
		// Closes half of the gap to the target rate per step, or a twentieth with a low steer
		// factor.
		const float d = (a - r) * (fSteerFactor > 0.5f ? 0.5f : 0.05f);

		// 11. Slide amount.
		fSlide -= 0.01f;
		const float m = std::fabs(fSide);
		// Side speed 9 adds 0.2 against the 0.01 lost each step. Below 1 the slide ends at once,
		// except on near-vertical ground.
		if (m > 7.0f)
			fSlide = std::min(fSlide + (m - 7.0f) * 0.1f, 1.0f);
		else if (m < 1.0f && N.y > 0.1f)
			fSlide = 0.0f;
		fSlide = std::max(fSlide, k_fLowestSlide);

		// 12. New yaw rate and lean.
		const float e = fSteerFactor > 0.5f ? -0.95f : -0.1f;
		// At full slide only 5 % of the yaw correction is left with a high steer factor; at -0.5
		// it grows to 147.5 %.
		const float r1 = r + d + d * e * fSlide;
		fLean += (r1 * (s >= 0.0f ? -0.125f : 0.125f) - fLean) * 0.5f;

		// 13. The velocity turns with the board.
		const float t = 0.2f * fDt * r;
		// Side speed may change the size of the turn but not reverse it; a changed sign becomes
		// zero.
		float t1 = t - 0.00018f * S.Dot(v1);
		if ((t > 0.0f && t1 < 0.0f) || (t <= 0.0f && t1 > 0.0f))
			t1 = 0.0f;
		const float vS = S.Dot(v1);
		const float vF = F.Dot(v1);
		const float cT = std::cos(t1);
		const float sT = std::sin(t1);
		// Rotates the velocity within the S and F plane by t1, leaving the part along the normal
		// untouched.
		const Vec3 v2 = v1 + S * (vS * cT + vF * sT - vS) + F * (vF * cT - vS * sT - vF);

		// 14. Where the sideways speed is measured.
		const Vec3& C = v3WorldCentreOfMass;
		Vec3 K = C;
		float l;
		// Wheels 0 and 1 are one truck, 2 and 3 the other. On a single truck or wheel the side
		// speed is taken at the contact, where the body's spin adds to it; otherwise K stays the
		// centre of mass.
		const bool bOneTruck = n == 2 && (pnTouching[0] < 2) == (pnTouching[1] < 2);
		if (n == 1 || bOneTruck)
		{
			K = frame.Transform(GetLineIntersection(pnTouching[0]).v3Position);
			if (bOneTruck)
				K = (K + frame.Transform(GetLineIntersection(pnTouching[1]).v3Position)) * 0.5f;
			l = S.Dot(v + w.Cross(K - C));
		}
		else
			l = S.Dot(v2);
		// Adds the side speed the spin gives a point one unit below, along the board's down axis.
		l += S.Dot(Y.Cross(w));

		// 15. Side grip.
		const float f = fSideGrip * (1.0f - 0.75f * fSlide) * std::max(1.1f * fNy - 0.1f, 0.0f);
		float l1 = l;
		// Grip slows the side speed to zero but does not push past it: 10 becomes 5.3, 3 becomes
		// 0.
		if (l > 0.0f)
			l1 = std::max(l - f, 0.0f);
		else if (l < 0.0f)
			l1 = std::min(l + f, 0.0f);
		if (bWheelsLocked)
			l1 = 0.0f;
		fCarTrail = 0.0f;

		// 16. New angular velocity; touching wheels roll with the board.
		const float q = std::clamp(2.0f * fNy - 0.5f, 0.0f, 1.0f);
		Vec3 w1 = w + N * ((r1 - r) * q);
		const float fW1 = w1.Length();
		if (fW1 > k_fMaxAngularSpeed)
			w1 += (w1 * (k_fMaxAngularSpeed / fW1) - w1) * q;
		for (int i = 0; i < n; ++i)
			wheels[pnTouching[i]].fSpinRate = s / wheels[pnTouching[i]].fRadius;

		// 17. New velocity: never faster than after rolling and pumping, unless glitches are on.
		Vec3 v3 = v2 + S * ((l1 - l) + S.Dot((w - w1).Cross(K - C)));
		const float fLimit = v1.Length();
		const float fNew = v3.Length();
		if (!bCheatGlitches && fNew > fLimit)
			v3 *= fLimit / fNew;
		v3AngularVelocity = w1;
		v3Velocity = v3;
	}

	// 18. Wheels off the ground spin down.
	nWheelsOnGround = n;
	for (BoardWheel& wheel : wheels)
		if (!(wheel.nFlags & k_nWheelOnGround))
			wheel.fSpinRate *= k_fAirDamping;

	// 19. Spin angles and wheel rotations.
	for (BoardWheel& wheel : wheels)
	{
		wheel.fSpinAngle += wheel.fSpinRate * fDt;
		// One wrap is enough only while a wheel turns less than a full circle per step; 3.2
		// becomes about -3.083.
		if (wheel.fSpinAngle > k_fPi)
			wheel.fSpinAngle -= k_fTwoPi;
		else if (wheel.fSpinAngle < -k_fPi)
			wheel.fSpinAngle += k_fTwoPi;
		const float c = std::cos(wheel.fSpinAngle);
		const float s = std::sin(wheel.fSpinAngle);
		// Built from the angle each step instead of being multiplied on, so rounding does not
		// distort the rotation.
		const Mat33 m33Spin(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, c, s), Vec3(0.0f, -s, c));
		Mat33::Mul(m33Spin, wheel.m33Rest, wheel.m33Spin);
	}

	// 20. The engine's own integration.
	ClearLineIntersections();
	// The ray hits are emptied only after everything above has read them. The plane lock follows
	// the integration because it corrects the frame that the integration moved.
	DynamicObject::Update(fDt);
	UpdateForcePhysicsTo2D();
}

void DynamicObjectSkateboard::UpdateForcePhysicsTo2D()
{
	if (!bLockTo2D)
		return;
	Mat33& m33 = frame.m33Rotation;
	// Only the y and z parts of the up and long axes count, since the board may turn about x
	// alone.
	float pfY[2] = {m33[1].y, m33[1].z};
	float pfZ[2] = {m33[2].y, m33[2].z};
	for (float* p : {pfY, pfZ})
	{
		const float fLengthSqrd = p[0] * p[0] + p[1] * p[1];
		if (fLengthSqrd > 1e-5f)
		{
			const float fLength = std::sqrt(fLengthSqrd);
			p[0] /= fLength;
			p[1] /= fLength;
		}
	}
	// The sign tells which way the board faces across the plane. A board turned half round has e =
	// -1, so its x axis becomes -x and the rows still form a proper rotation.
	const float e = pfY[0] * pfZ[1] - pfY[1] * pfZ[0];
	if (std::fabs(e) >= 1e-6f)
	{
		const float g = e / std::fabs(e);
		m33[0] = Vec3(g, 0.0f, 0.0f);
		// The up axis is rebuilt from the long axis, which keeps the two perpendicular.
		m33[1] = Vec3(0.0f, g * pfZ[1], -g * pfZ[0]);
		m33[2] = Vec3(0.0f, pfZ[0], pfZ[1]);
	}
	else
		m33.SetIdentity();
	frame.v3Translation.x = 0.0f;
	// The centre must follow the corrected frame.
	v3WorldCentreOfMass = frame.Transform(v3CentreOfMass);
	v3Velocity.x = 0.0f;
	v3AngularVelocity.y = 0.0f;
	v3AngularVelocity.z = 0.0f;
}

}

VL::DynamicObjectSkateboard* DynamicObjectSkateboard_Create(const VL::Vec3 (&wheelCentres)[4],
	const float (&wheelRadii)[4], const VL::Vec3 (&points)[18], float fPumpFactor)
{
	VL::CarTemplate* pTemplate = BoardCollisionShape_CreateTemplate(wheelCentres, wheelRadii, points);
	auto* pBody = new VL::DynamicObjectSkateboard();
	pBody->Initialise(*pTemplate);
	// Set after Initialise, which leaves the pump factor alone.
	pBody->fPumpFactor = fPumpFactor;
	pTemplate->Release();
	return pBody;
}
