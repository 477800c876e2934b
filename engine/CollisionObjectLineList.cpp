/*
 * Keeps a growable list of segments and the box around them, which is recomputed from the whole
 * list after each AddLine and each load, failed ones included.
 */
#include "engine/CollisionObjectLineList.h"

#include "engine/ShapeStream.h"

namespace VL
{

void CollisionObjectLineList::AddLine(Vec3 const& v3Start, Vec3 const& v3End)
{
	if (lines.GetCapacity() == 0)
		lines.Reserve(1);
	Line& line = lines.Append();
	line.v3Start = v3Start;
	line.v3End = v3End;
	UpdateBoundingBox();
}

bool CollisionObjectLineList::Serialise(Serialiser& serialiser, Version const&)
{
	int32_t nCount = lines.GetCount();
	bool bOk = ShapeStream_Count(serialiser, nCount, k_nShapeStreamMaxCount);
	if (serialiser.IsLoading())
	{
		bOk = bOk && ShapeStream_LoadArray(serialiser, lines, nCount);
		// A partly read list is dropped whole, so the update below yields the zero box.
		if (!bOk)
			lines.Destroy();
		UpdateBoundingBox();
		return bOk;
	}
	return bOk && ShapeStream_SaveArray(serialiser, lines);
}

AABB CollisionObjectLineList::CalculateBoundingBox() const
{
	if (lines.GetCount() == 0)
		return AABB(k_v3Zero, k_v3Zero);
	// Starting from a real point keeps the origin out of the box when the lines lie away from it.
	Vec3 v3Min = lines[0].v3Start;
	Vec3 v3Max = v3Min;
	for (Line const& line : lines)
	{
		v3Min = Min(Min(v3Min, line.v3Start), line.v3End);
		v3Max = Max(Max(v3Max, line.v3Start), line.v3End);
	}
	return AABB::FromMinMax(v3Min, v3Max);
}

void CollisionObjectLineList::CalculateMass(float, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const
{
	fMass = 0.0f;
	v3CentreOfMass = k_v3Zero;
	m33Inertia.SetZero();
}

} // namespace VL
