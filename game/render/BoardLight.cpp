/*
 * Turns four packed radiance samples into one light colour and moves the board's light towards it;
 * the snap counter and the light itself live with the caller between steps.
 */
#include "game/render/BoardLight.h"

#include <algorithm>

namespace
{

uint32_t AveragePair(uint32_t a, uint32_t b)
{
	// The mask drops the bit each shift brings in from the byte above, so no byte spills into its
	// neighbour: ff and ff give 7f + 7f = fe.
	return ((a >> 1) & 0x7f7f7f7fu) + ((b >> 1) & 0x7f7f7f7fu);
}

}

void BoardLight_SamplePoints(const VL::MFrame& frame, const VL::Vec3& v3Ground, VL::Vec3 pv3Points[4])
{
	const VL::Vec3& p = frame.v3Translation;
	const VL::Vec3& x = frame.m33Rotation.row[0];
	const VL::Vec3& z = frame.m33Rotation.row[2];
	const VL::Vec3& g = v3Ground;
	pv3Points[0] = p + g + z * 1.3f - x * 0.5f;
	pv3Points[1] = p + g * 1.1f - z - x * 0.5f;
	pv3Points[2] = p + g * 1.2f + z + x * 0.5f;
	pv3Points[3] = p + (g - z) * 1.3f + x * 0.5f;
}

uint32_t BoardLight_Average(const uint32_t pnColours[4])
{
	return AveragePair(AveragePair(pnColours[0], pnColours[1]), AveragePair(pnColours[2], pnColours[3]));
}

VL::Vec3 BoardLight_Target(uint32_t nColour, const float pfAmbient[3])
{
	const float fByte = 1.0f / 255.0f;
	return VL::Vec3(float(nColour & 0xff) * fByte + pfAmbient[0], float((nColour >> 8) & 0xff) * fByte + pfAmbient[1],
		float((nColour >> 16) & 0xff) * fByte + pfAmbient[2]);
}

void BoardLight_Step(int32_t& nSnapCounter, VL::Vec3& v3Light, const VL::Vec3& v3Target, float fSpeed)
{
	if (nSnapCounter >= 1)
	{
		--nSnapCounter;
		v3Light = v3Target;
		return;
	}
	// At speed 0 the step is 1 - 100/101, about 0.01 of the gap; from speed 99 on it stays at 0.5.
	const float k = std::min(0.5f, 1.0f - 100.0f / (fSpeed + 101.0f));
	v3Light += (v3Target - v3Light) * k;
}
