/*
 * Builds the collision geometry of a board and the car template that carries it. The deck's points
 * come from a point file or, if that can't be read, from the built-in table; they are wrapped in a
 * convex hull whose build is retried with looser tolerances and finally replaced by a box. The
 * template's combo object then gathers the deck, a capsule per truck, a sphere per wheel and the
 * wheel rays, each tagged through nUserData with the part it stands for. Wheel order matters
 * throughout: wheels 0 and 1 share the first truck, 2 and 3 the second.
 */
#include "board/BoardCollisionShape.h"

#include <algorithm>
#include <vector>

#include "board/BoardFileBytes.h"
#include "engine/CarTemplate.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/ConvexHull.h"
#include "engine/RandFunc.h"

namespace
{

// The built-in deck outline in file units (x and z scaled by 0.4, y by 0.4 then lowered by 1.125
// when used), then two points already in game units.
constexpr float k_pfBuiltInRows[16][3] = {
	{0.0f, 2.910151f, -10.151591f},
	{0.0f, 2.910151f, 10.115058f},
	{1.970451f, 3.232386f, 9.009953f},
	{1.973694f, 2.4848008f, 9.19111f},
	{2.573342f, 3.232386f, 7.194994f},
	{-2.573928f, 3.232386f, 7.19141f},
	{-1.972587f, 3.232386f, 9.007299f},
	{2.573341f, 2.001534f, 7.194998f},
	{-2.573929f, 2.001534f, 7.191408f},
	{-1.969022f, 2.4836428f, 9.18845f},
	{-1.970451f, 3.232386f, -8.924734f},
	{-2.573342f, 3.232386f, -7.109774f},
	{2.573928f, 3.232386f, -7.106192f},
	{1.972587f, 3.232386f, -8.922079f},
	{-1.973694f, 2.4848008f, -9.10589f},
	{-2.573341f, 2.001534f, -7.109778f},
};

constexpr float k_fJitterStep = 2e-05f;
constexpr float k_fJitterStepWithoutMerge = 1e-05f;
constexpr float k_fMergeShrink = 0.75f;
constexpr float k_fSmallestMerge = 0.001f;
constexpr float k_fSmallestBoxHalfExtent = 0.04f;
constexpr float k_fRayReach = 0.4f;
constexpr float k_fTruckRadius = 0.2f;
constexpr float k_fTruckHeightAboveAxle = 0.3f;
constexpr float k_fBoardMass = 1500.0f;

}

void BoardCollisionShape_GetBuiltInPoints(VL::Vec3 (&points)[k_nBoardCollisionPoints])
{
	for (int i = 0; i < 16; ++i)
	{
		// Row 0, for example, becomes (0, 2.910151 * 0.4 - 1.125, -10.151591 * 0.4), about (0,
		// 0.039, -4.061).
		const float* p = k_pfBuiltInRows[i];
		points[i] = VL::Vec3(p[0] * 0.4f, p[1] * 0.4f - 1.125f, p[2] * 0.4f);
	}
	points[16] = VL::Vec3(1.0295717f, -0.32438642f, -2.8424752f);
	points[17] = VL::Vec3(0.7876088f, -0.13154286f, -3.6412923f);
}

// Fills points either way: false means the built-in set was used, not that points is unusable.
bool BoardCollisionShape_ReadPoints(const char* szPath, VL::Vec3 (&points)[k_nBoardCollisionPoints])
{
	std::vector<uint8_t> bytes;
	if (BoardFile_ReadWhole(szPath, bytes) && bytes.size() >= 16)
	{
		BoardFileCursor cursor(bytes.data(), bytes.size());
		if (cursor.ReadMagic(k_szBoardCollisionMagic) && cursor.ReadU32() == k_nBoardCollisionVersion)
		{
			cursor.ReadU32();
			// A counted run of 32-bit words sits before the points; it must be stepped over to
			// reach their count.
			const int32_t nSkipped = cursor.ReadCount(4);
			for (int32_t i = 0; i < nSkipped; ++i)
				cursor.ReadU32();
			if (cursor.ReadCount(12) == k_nBoardCollisionPoints)
			{
				// Read into a local array first, so a file that ends early never leaves its
				// partial data in points.
				VL::Vec3 read[k_nBoardCollisionPoints];
				for (VL::Vec3& v3 : read)
					v3 = cursor.ReadVec3();
				if (!cursor.HasFailed())
				{
					std::copy(read, read + k_nBoardCollisionPoints, points);
					return true;
				}
			}
		}
	}
	BoardCollisionShape_GetBuiltInPoints(points);
	return false;
}

// Writes the layout that ReadPoints expects, which accepts only a count of
// k_nBoardCollisionPoints.
bool BoardCollisionShape_WritePoints(const char* szPath, const VL::Vec3* pPoints, int nCount)
{
	BoardFileWriter writer;
	writer.WriteBytes(k_szBoardCollisionMagic, 4);
	writer.WriteU32(k_nBoardCollisionVersion);
	writer.WriteU32(0);
	// Zero words to skip, so the point count follows directly.
	writer.WriteU32(0);
	writer.WriteU32(static_cast<uint32_t>(nCount));
	for (int i = 0; i < nCount; ++i)
		writer.WriteVec3(pPoints[i]);
	return writer.Save(szPath);
}

// Loosens the tolerances for one more hull attempt, or returns false when the last failure asked
// for no retry or the attempts are used up.
bool BoardHullTolerances::Next(bool bRetryWithJitter, bool bRetryWithLessMerge)
{
	if ((!bRetryWithJitter && !bRetryWithLessMerge) || nAttempts >= k_nMaxAttempts)
		return false;
	if (bRetryWithJitter)
		fJitter += k_fJitterStep;
	if (bRetryWithLessMerge)
	{
		// Tested before the shrink: the call that drops the merge to zero adds no extra jitter,
		// the following ones do. A merge of 0.0013 shrinks to 0.000975, which is under the limit
		// and becomes 0.
		if (fMerge == 0.0f)
			fJitter += k_fJitterStepWithoutMerge;
		fMerge *= k_fMergeShrink;
		if (fMerge < k_fSmallestMerge)
			fMerge = 0.0f;
	}
	++nAttempts;
	return true;
}

// Needs at least one point, since the box fallback starts from pPoints[0]. The caller owns the
// returned shape and must release it; pbBox may be null.
VL::CollisionObjectConvex* BoardCollisionShape_CreateHull(const VL::Vec3* pPoints, int nCount, bool* pbBox)
{
	// The seeds are global state; resetting them starts each build from the same random sequence,
	// so equal points give equal hulls.
	VL::s_nRandFuncSeed = 0;
	VL::s_nRandFuncSeed2 = 0;
	VL::ConvexHull hull;
	BoardHullTolerances tolerances;
	bool bBuilt = hull.InitialiseInternal(pPoints, nCount, 0, tolerances.fJitter, tolerances.fMerge);
	while (!bBuilt
		&& tolerances.Next(hull.nStatus[VL::ConvexHull::eStatusRetryWithJitter] != 0,
			hull.nStatus[VL::ConvexHull::eStatusRetryWithLessMerge] != 0))
		bBuilt = hull.InitialiseInternal(pPoints, nCount, 0, tolerances.fJitter, tolerances.fMerge);

	auto* pShape = new VL::CollisionObjectConvex();
	// Failure in either the hull or its conversion falls through to the box, which reuses the same
	// shape object.
	if (bBuilt && pShape->InitialiseFromHull(hull))
	{
		if (pbBox)
			*pbBox = false;
		return pShape;
	}
	VL::Vec3 v3Min = pPoints[0];
	VL::Vec3 v3Max = pPoints[0];
	for (int i = 1; i < nCount; ++i)
	{
		v3Min = VL::Min(v3Min, pPoints[i]);
		v3Max = VL::Max(v3Max, pPoints[i]);
	}
	VL::AABB box = VL::AABB::FromMinMax(v3Min, v3Max);
	// Points that all share one height would give a box of no thickness; its y half extent is
	// raised from 0 to 0.04. The z extent is left as measured.
	box.v3HalfExtent.x = std::max(box.v3HalfExtent.x, k_fSmallestBoxHalfExtent);
	box.v3HalfExtent.y = std::max(box.v3HalfExtent.y, k_fSmallestBoxHalfExtent);
	pShape->InitialiseBox(box);
	if (pbBox)
		*pbBox = true;
	return pShape;
}

// Returns a new template that the caller owns.
VL::CarTemplate* BoardCollisionShape_CreateTemplate(const VL::Vec3 (&wheelCentres)[4], const float (&wheelRadii)[4],
	const VL::Vec3 (&points)[k_nBoardCollisionPoints])
{
	auto* pTemplate = new VL::CarTemplate();
	pTemplate->bInitialised = 1;
	auto* pCombo = new VL::CollisionObjectCombo();
	pTemplate->pCollisionObject = pCombo;

	VL::CollisionObjectConvex* pDeck = BoardCollisionShape_CreateHull(points, k_nBoardCollisionPoints);
	pDeck->nUserData = k_nBoardPartDeck;
	pDeck->SetDataFlags(VL::CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	pCombo->AddCollisionObject(pDeck);
	pDeck->Release();

	for (int nTruck = 0; nTruck < 2; ++nTruck)
	{
		const VL::Vec3& a = wheelCentres[2 * nTruck];
		const VL::Vec3& b = wheelCentres[2 * nTruck + 1];
		// Averaging both wheels keeps the capsule level and square to the board: axle heights of
		// 0.1 and 0.2 give 0.15 + 0.3 = 0.45.
		const float h = (a.y + b.y) * 0.5f + k_fTruckHeightAboveAxle;
		const float d = (a.z + b.z) * 0.5f;
		auto* pTruck = new VL::CollisionObjectCapsule();
		pTruck->Set(VL::Vec3(a.x, h, d), VL::Vec3(b.x, h, d), k_fTruckRadius);
		pTruck->nUserData = nTruck == 0 ? k_nBoardPartTruck0 : k_nBoardPartTruck1;
		pCombo->AddCollisionObject(pTruck);
		pTruck->Release();
	}

	for (int i = 0; i < 4; ++i)
	{
		auto* pWheel = new VL::CollisionObjectSphere();
		pWheel->Set(wheelCentres[i], wheelRadii[i]);
		// Relies on the four wheel part numbers being consecutive.
		pWheel->nUserData = k_nBoardPartWheel0 + i;
		pCombo->AddCollisionObject(pWheel);
		pWheel->Release();
	}

	// Each ray runs from 0.4 above the wheel centre to 0.4 below it: a centre at height 0.1 gives
	// 0.5 down to -0.3.
	const VL::Vec3 v3Reach(0.0f, k_fRayReach, 0.0f);
	for (int i = 0; i < 4; ++i)
	{
		VL::CarTemplate::Wheel wheel;
		wheel.v3LineStart = wheelCentres[i] + v3Reach;
		wheel.v3LineEnd = wheelCentres[i] - v3Reach;
		wheel.fRadius = wheelRadii[i];
		wheel.nFlags = i < 2 ? 1 : 2 | 4;
		pTemplate->AddWheel(wheel);
	}
	pTemplate->fMass = k_fBoardMass;

	// Repeats the template wheels' segments as collision lines, in the same order; a change to the
	// reach must apply to both.
	auto* pRays = new VL::CollisionObjectLineList();
	for (int i = 0; i < 4; ++i)
		pRays->AddLine(wheelCentres[i] + v3Reach, wheelCentres[i] - v3Reach);
	pRays->nUserData = k_nBoardPartRays;
	// The bounds are brought up to date after the last line is added and before the combo takes
	// the object.
	pRays->UpdateBoundingBox();
	pCombo->AddCollisionObject(pRays);
	pRays->Release();
	return pTemplate;
}
