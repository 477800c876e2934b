#include "engine/Physics.h"

#include <cmath>
#include <cstddef>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "engine/Collision.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/DynamicObject.h"
#include "engine/SpaceDivision.h"

namespace VL
{

namespace
{

constexpr float k_fSmallestNormalFloat = 1.1754944e-38f;
// How far a segment's given end, carried into a body's frame, may be taken to lie from the end its
// walk takes, as a share of the sum of the sizes of the numbers it is worked out from.
constexpr float k_fEndSlackShare = 1e-5f;

// A record that holds no hit yet for a segment of fLength. Its list links are kept.
void ResetForLine(Collision& c, float fLength)
{
	Collision* pNext = c.pNext;
	Collision** ppPrevNext = c.ppPrevNext;
#if defined(__SSE2__)
	// A fresh record is all zeros, stored sixteen bytes at a time: the compiler's block store of
	// the whole record took longer to start than a cast over open ground takes in its tree.
	static_assert(std::is_trivially_copyable_v<Collision> && sizeof(Collision) % 16 == 0, "a record clears as whole vectors");
	__m128 vZero = _mm_setzero_ps();
#pragma GCC unroll 16
	for (std::size_t i = 0; i < sizeof(Collision); i += 16)
		_mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<char*>(&c) + i), vZero);
#else
	c = Collision();
#endif
	c.pNext = pNext;
	c.ppPrevNext = ppPrevNext;
	c.fFriction = 1.0f;
	c.fFraction = 1.0f;
	c.fDistance = fLength;
}

}

void Physics::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3End, Collision& result, unsigned nTestFlags)
{
	Vec3 d = v3End - v3Start;
	float fLength = d.Length();
	Vec3 v3Direction(0.0f, 1.0f, 0.0f);
	Vec3 v3SegmentEnd;
#if defined(__SSE2__)
	// The same sums lane by lane, each vector written whole: the walks read these back as whole
	// vectors, and one written a part at a time could not be read until every part had landed.
	__m128 vKeep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
	__m128 vStart = _mm_loadu_ps(&v3Start.x);
	__m128 vDirection = _mm_loadu_ps(&v3Direction.x);
	if (fLength > k_fSmallestNormalFloat)
		vDirection = _mm_and_ps(_mm_div_ps(_mm_sub_ps(_mm_loadu_ps(&v3End.x), vStart), _mm_set1_ps(fLength)), vKeep);
	_mm_storeu_ps(&v3Direction.x, vDirection);
	_mm_storeu_ps(&v3SegmentEnd.x, _mm_and_ps(_mm_add_ps(vStart, _mm_mul_ps(vDirection, _mm_set1_ps(fLength))), vKeep));
#else
	if (fLength > k_fSmallestNormalFloat)
		v3Direction = d / fLength;
	v3SegmentEnd = v3Start + v3Direction * fLength;
#endif
	// The polygon index is not part of the reset: a mesh's hit writes it (and an accepted filtered
	// candidate brings its own), and a caller that reads it after anything else finds what it left.
	uint32_t nPolygonIndex = result.nPolygonIndex;
	ResetForLine(result, fLength);
	result.nPolygonIndex = nPolygonIndex;
	result.v3Position = v3End;
	result.v3Normal = -v3Direction;

	LineTestData data;
	data.fLength = fLength;
	data.nFlags = nTestFlags;
	data.v3Start = v3Start;
	data.v3Direction = v3Direction;
	data.pCollision = &result;
	data.pfnLineFilter = pfnLineFilter;
	data.pLineFilterUserData = pLineFilterUserData;
	data.v3End = v3End;
	if (pSpaceDivision)
		pSpaceDivision->ForAllIntersectionsWithLineSegment(v3Start, v3End, OnPotentialTestLineCollision, &data);
}

void Physics::OnPotentialTestLineCollision(SpaceDivisionObject& object, void* pData)
{
	LineTestData const& data = *static_cast<LineTestData const*>(pData);
	DynamicObject const& body = static_cast<DynamicObject const&>(object);
	if (body.nFlags & DynamicObject::k_nNoCollision)
		return;
	if ((body.nFlags & DynamicObject::k_nReportOnly) && !(data.nFlags & LineTestData::k_nTestReportOnly))
		return;
	if (!body.pCollisionObject)
		return;
	int nType = body.pCollisionObject->GetType();
	if (nType == CollisionObject::eTypeAABBMesh && !(data.nFlags & LineTestData::k_nTestMeshes))
		return;
	if (nType == CollisionObject::eTypeCombo && !(data.nFlags & LineTestData::k_nTestCompounds))
		return;

	Collision& result = *data.pCollision;
	if (!data.pfnLineFilter)
	{
		body.TestLineForCollision(data.v3Start, data.v3Direction, data.fLength, result, &data.v3End);
		return;
	}
	Collision candidate;
	ResetForLine(candidate, data.fLength);
	if (!body.TestLineForCollision(data.v3Start, data.v3Direction, data.fLength, candidate, &data.v3End))
		return;
	if (!data.pfnLineFilter(candidate, data.pLineFilterUserData))
		return;
	if (result.fDistance > candidate.fDistance)
	{
		candidate.pNext = result.pNext;
		candidate.ppPrevNext = result.ppPrevNext;
		result = candidate;
	}
}

bool DynamicObject::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result, Vec3 const* pv3End) const
{
	bool bMeshEnd = pv3End != nullptr && pCollisionObject->GetType() == CollisionObject::eTypeAABBMesh;
	Vec3 v3LocalEnd;
	float fEndSlack = 0.0f;
	Vec3 v3LocalStart;
	Vec3 v3LocalDirection;
#if defined(__SSE2__)
	// The same dot products, lane i summing x, y and z times row i's terms in that order, with
	// each vector written whole: the shapes read them back as whole vectors, and one written a
	// part at a time could not be read until every part had landed.
	__m128 vKeep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
	__m128 vRow0 = _mm_loadu_ps(&frame.m33Rotation.row[0].x);
	__m128 vRow1 = _mm_loadu_ps(&frame.m33Rotation.row[1].x);
	__m128 vRow2 = _mm_loadu_ps(&frame.m33Rotation.row[2].x);
	__m128 vRow3 = _mm_setzero_ps();
	_MM_TRANSPOSE4_PS(vRow0, vRow1, vRow2, vRow3);
	auto inverseRotate = [&](__m128 v)
	{
		__m128 vX = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
		__m128 vY = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
		__m128 vZ = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
		__m128 vSum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vX, vRow0), _mm_mul_ps(vY, vRow1)), _mm_mul_ps(vZ, vRow2));
		return _mm_and_ps(vSum, vKeep);
	};
	_mm_storeu_ps(&v3LocalStart.x,
		inverseRotate(_mm_sub_ps(_mm_loadu_ps(&v3Start.x), _mm_loadu_ps(&frame.v3Translation.x))));
	_mm_storeu_ps(&v3LocalDirection.x, inverseRotate(_mm_loadu_ps(&v3Direction.x)));
	if (bMeshEnd)
	{
		// The given end is carried into the body's frame on its own. It differs from the end the walk
		// takes, start + direction x length in the body's frame, by the rounding of the direction, the
		// length and the two transforms: a few float steps of the numbers in them, each far within a
		// hundred-thousandth of their sum.
		__m128 vTranslation = _mm_loadu_ps(&frame.v3Translation.x);
		__m128 vEnd = _mm_loadu_ps(&pv3End->x);
		_mm_storeu_ps(&v3LocalEnd.x, inverseRotate(_mm_sub_ps(vEnd, vTranslation)));
		__m128 vAbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
		__m128 vStart = _mm_loadu_ps(&v3Start.x);
		__m128 vSizes = _mm_add_ps(_mm_add_ps(_mm_and_ps(vEnd, vAbsMask), _mm_and_ps(vStart, vAbsMask)),
			_mm_and_ps(vTranslation, vAbsMask));
		__m128 vSum = _mm_and_ps(vSizes, vKeep);
		alignas(16) float afSum[4];
		_mm_store_ps(afSum, vSum);
		fEndSlack = k_fEndSlackShare * (afSum[0] + afSum[1] + afSum[2]);
	}
#else
	v3LocalStart = frame.InverseTransform(v3Start);
	v3LocalDirection = frame.InverseRotate(v3Direction);
	if (bMeshEnd)
	{
		v3LocalEnd = frame.InverseTransform(*pv3End);
		for (int a = 0; a < 3; ++a)
			fEndSlack += std::fabs((*pv3End)[a]) + std::fabs(v3Start[a]) + std::fabs(frame.v3Translation[a]);
		fEndSlack *= k_fEndSlackShare;
	}
#endif
	bool bHit = bMeshEnd ? static_cast<CollisionObjectAABBMesh const*>(pCollisionObject)->TestLineForCollision(
							   v3LocalStart, v3LocalDirection, fLength, v3LocalEnd, fEndSlack, result)
						 : pCollisionObject->TestLineForCollision(v3LocalStart, v3LocalDirection, fLength, result);
	if (!bHit)
		return false;
	result.pDynamicObjectA = const_cast<DynamicObject*>(this);
	result.pDynamicObjectB = nullptr;
	result.v3Position = frame.Transform(result.v3Position);
	result.v3Normal = frame.Rotate(result.v3Normal);
	return true;
}

void DynamicObject::AddLineCollision(int nLine, DynamicObject* pOther, CollisionObject* pShape, std::uint32_t nAttribute,
	float fDistance, Vec3 const& v3Point, Vec3 const& v3Normal)
{
	LineIntersection& slot = lineIntersectionList[nLine];
	if (slot.fDistance != -1.0f && !(fDistance < slot.fDistance))
		return;
	slot.fDistance = fDistance;
	if (pOther)
		pOther->AddRef();
	if (slot.pDynamicObject)
		slot.pDynamicObject->Release();
	slot.pDynamicObject = pOther;
	if (pShape)
		pShape->AddRef();
	if (slot.pCollisionObject)
		slot.pCollisionObject->Release();
	slot.pCollisionObject = pShape;
	slot.nAttribute = nAttribute;
	slot.v3Position = v3Point;
	slot.v3Normal = v3Normal;
}

}
