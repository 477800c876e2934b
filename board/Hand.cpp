#include "board/Hand.h"

#include <cmath>

namespace
{

// The rim the hand holds: two half circles of this radius around (0, 0, +-k_fRimEnd), joined by the
// straight sides x = +-k_fRimRadius. It belongs to the hand, not to the board's own shape.
constexpr float k_fRimRadius = 1.1f;
constexpr float k_fRimEnd = 3.0f;
// The hand's grip sits this far above the deck plane.
constexpr float k_fGripHeight = 0.4f;

}

void Hand::GrabBoard(const VL::Vec3& v3Point, bool bSide)
{
	bOtherSide = bSide;
	const float x = v3Point.x;
	const float z = v3Point.z;
	const VL::Vec3 v3Down(0.0f, -1.0f, 0.0f);
	if (z > k_fRimEnd || z < -k_fRimEnd)
	{
		// Around the end's half circle, the hand's Z pointing back to the circle's centre.
		const float fCentre = z > k_fRimEnd ? k_fRimEnd : -k_fRimEnd;
		VL::Vec3 d(x, 0.0f, z - fCentre);
		d.Normalise();
		v3GrabPoint = VL::Vec3(k_fRimRadius * d.x, 0.0f, fCentre + k_fRimRadius * d.z);
		m33Grab = VL::Mat33(VL::Vec3(d.z, 0.0f, -d.x), v3Down, VL::Vec3(-d.x, 0.0f, -d.z));
	}
	else if (x >= 0.0f)
	{
		v3GrabPoint = VL::Vec3(k_fRimRadius, 0.0f, z);
		m33Grab = VL::Mat33(VL::Vec3(0.0f, 0.0f, -1.0f), v3Down, VL::Vec3(-1.0f, 0.0f, 0.0f));
	}
	else
	{
		v3GrabPoint = VL::Vec3(-k_fRimRadius, 0.0f, z);
		m33Grab = VL::Mat33(VL::Vec3(0.0f, 0.0f, 1.0f), v3Down, VL::Vec3(1.0f, 0.0f, 0.0f));
	}
	nFlags = (nFlags & ~1u) | (bSide ? 1u : 0u);
	v3GrabPoint.y = k_fGripHeight;
	mFrameHeld = VL::k_mFrameIdentity;
	v3Spin = VL::Vec3();
}
