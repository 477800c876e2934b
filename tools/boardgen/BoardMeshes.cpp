#include "BoardMeshes.h"
#include "StripBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

// Deck shape, file units: 20.5 long, 5.25 wide, 0.325 thick; the kicks rise from |z| 6.5 to the
// tips, whose top is at 0.425.
constexpr float k_fHalfLength = 10.25f;
constexpr float k_fHalfWidth = 2.625f;
constexpr float k_fThickness = 0.325f;
constexpr float k_fFlatTop = -0.475f;
constexpr float k_fKickStart = 6.5f;
constexpr float k_fKickRise = 0.9f;
constexpr int k_nStations = 27;
constexpr int k_nAcross = 7;

float HalfWidthAt(float z, DeckOutline eOutline)
{
	const float a = std::fabs(z);
	const float fStart = eOutline == DeckOutline::Rounded ? 7.5f : 9.0f;
	const float fLowest = eOutline == DeckOutline::Rounded ? 0.15f : 0.6f;
	if (a <= fStart)
		return k_fHalfWidth;
	const float t = std::min((a - fStart) / (k_fHalfLength - fStart), 1.0f);
	return std::max(k_fHalfWidth * std::sqrt(std::max(1.0f - t * t, 0.0f)), fLowest);
}

float TopAt(float x, float z, float fHalfWidth)
{
	const float a = std::fabs(z);
	float y = k_fFlatTop;
	if (a > k_fKickStart)
	{
		const float t = (a - k_fKickStart) / (k_fHalfLength - k_fKickStart);
		y += k_fKickRise * t * std::sqrt(t);
	}
	// A slight concave across the deck.
	const float s = x / fHalfWidth;
	return y + 0.04f * s * s;
}

float StationZ(int i)
{
	return -k_fHalfLength + 2.0f * k_fHalfLength * static_cast<float>(i) / static_cast<float>(k_nStations - 1);
}

}

BoardDeckFile BoardMeshes_MakeDeck(DeckOutline eOutline)
{
	BoardDeckFile deck;
	deck.bounds = VL::AABB(VL::Vec3(0.0f, -0.1875f, 0.0f), VL::Vec3(k_fHalfWidth, 0.6125f, k_fHalfLength));
	deck.v3Mount0 = VL::Vec3(0.0f, -0.8f, 4.375f);
	deck.v3Mount1 = VL::Vec3(0.0f, -0.8f, -4.375f);
	StripBuilder builder(deck.vertices);

	auto surface = [&](bool bTop) {
		return [&, bTop](int r, int c, VL::Vec3& v3, float& u, float& v) {
			const float z = StationZ(r);
			const float w = HalfWidthAt(z, eOutline);
			const int nColumn = bTop ? c : k_nAcross - 1 - c;
			const float x = -w + 2.0f * w * static_cast<float>(nColumn) / static_cast<float>(k_nAcross - 1);
			const float y = TopAt(x, z, w) - (bTop ? 0.0f : k_fThickness);
			v3 = VL::Vec3(x, y, z);
			u = x / (2.0f * k_fHalfWidth) + 0.5f;
			v = z / (2.0f * k_fHalfLength) + 0.5f;
		};
	};
	builder.AddGrid(deck.gripStrip, k_nStations, k_nAcross, surface(true));
	builder.AddGrid(deck.deckStrip, k_nStations, k_nAcross, surface(false));

	// The rim: round the outline (right edge forwards, left edge back), bottom and top rows, so
	// that its faces point outwards.
	const int nLoop = 2 * k_nStations;
	builder.AddGrid(deck.deckStrip, 2, nLoop + 1, [&](int r, int c, VL::Vec3& v3, float& u, float& v) {
		const int k = c % nLoop;
		const bool bRight = k < k_nStations;
		const float z = StationZ(bRight ? k : nLoop - 1 - k);
		const float w = HalfWidthAt(z, eOutline);
		const float x = bRight ? w : -w;
		const float y = TopAt(x, z, w) - (r == 0 ? k_fThickness : 0.0f);
		v3 = VL::Vec3(x, y, z);
		u = static_cast<float>(c) / static_cast<float>(nLoop);
		v = static_cast<float>(1 - r);
	});
	return deck;
}

BoardTrucksFile BoardMeshes_MakeTrucks()
{
	BoardTrucksFile trucks;
	// Truck space; the wheel points and pivot are where the model places things, the mesh is drawn
	// around the pivot (the truck frame sits at mount + pivot).
	trucks.v3WheelA = VL::Vec3(2.25f, -1.025f, -0.25f);
	trucks.v3WheelB = VL::Vec3(-2.25f, -1.025f, -0.25f);
	trucks.v3Pivot = VL::Vec3(0.0f, -0.5f, 0.0f);
	const float fAxleY = trucks.v3WheelA.y - trucks.v3Pivot.y;
	const float fAxleZ = trucks.v3WheelA.z - trucks.v3Pivot.z;
	StripBuilder builder(trucks.vertices);
	// Hanger: the body and its axle.
	builder.AddBox(trucks.strip1, VL::Vec3(-1.3f, fAxleY - 0.2f, fAxleZ - 0.2f), VL::Vec3(1.3f, fAxleY + 0.25f, fAxleZ + 0.2f));
	builder.AddCylinderX(trucks.strip1, -2.45f, 2.45f, fAxleY, fAxleZ, 0.12f, 8);
	// Baseplate and the pivot block that joins it to the hanger.
	builder.AddBox(trucks.strip2, VL::Vec3(-0.75f, 0.2f, -1.1f), VL::Vec3(0.75f, 0.5f, 1.1f));
	builder.AddBox(trucks.strip2, VL::Vec3(-0.35f, fAxleY + 0.25f, -0.3f), VL::Vec3(0.35f, 0.2f, 0.3f));
	return trucks;
}

BoardWheelsFile BoardMeshes_MakeWheels()
{
	BoardWheelsFile wheels;
	const float fWidth = 0.35f;
	const float fCoreRadius = 0.3f;
	wheels.fRadius = 0.675f;
	wheels.pfUnused[0] = fWidth;
	wheels.pfUnused[1] = fCoreRadius;
	StripBuilder builder(wheels.vertices);
	builder.AddCylinderX(wheels.strip, -0.5f * fWidth, 0.5f * fWidth, 0.0f, 0.0f, wheels.fRadius, 16);
	return wheels;
}
