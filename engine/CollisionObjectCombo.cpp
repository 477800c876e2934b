/*
 * Groups simple shapes into one collision object by forwarding rendering and line tests to them
 * and keeping a box around them all. Children arrive through AddCollisionObject or a load; both
 * paths finish by recomputing the box, and both leave the combo with a reference that
 * ReleaseChildren gives back. The line list pointer is a shortcut into the children, with no
 * reference of its own.
 */
#include "engine/CollisionObjectCombo.h"

#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/ShapeStream.h"

namespace VL
{

namespace
{

// Added to every half extent of the union of the children's boxes.
constexpr float k_fComboMargin = 0.01f;

} // namespace

CollisionObjectCombo::~CollisionObjectCombo()
{
	comboAABB = AABB(k_v3Zero, k_v3Zero);
	ReleaseChildren();
}

void CollisionObjectCombo::ReleaseChildren()
{
	for (CollisionObjectSimple* pChild : children)
		pChild->Release();
	children.Destroy();
	// The pointer would dangle once its child is released, so it is cleared together with the
	// array.
	pLineList = nullptr;
}

void CollisionObjectCombo::AddCollisionObject(CollisionObjectSimple* pChild)
{
	if (pChild == nullptr)
		return;
	if (children.GetCapacity() == 0)
		children.Reserve(1);
	children.Append(pChild);
	pChild->AddRef();
	if (pChild->GetType() == eTypeLineList)
		pLineList = static_cast<CollisionObjectLineList*>(pChild);
	UpdateBox();
}

// An empty compound gets a zero box without margin. Otherwise children spanning x from 0 to 2 and
// from 1 to 5 give a half extent of 2.5, then 2.51 with the margin.
void CollisionObjectCombo::UpdateBox()
{
	if (children.GetCount() == 0)
	{
		comboAABB = AABB(k_v3Zero, k_v3Zero);
		return;
	}
	AABB box = children[0]->CalculateBoundingBox();
	for (int32_t i = 1; i < children.GetCount(); ++i)
		box = AABB::Union(box, children[i]->CalculateBoundingBox());
	box.Expand(k_fComboMargin);
	comboAABB = box;
}

CollisionObjectSimple* CollisionObjectCombo::CreateSimpleShape(int32_t nType)
{
	switch (nType)
	{
	case eTypeConvex:
		return new CollisionObjectConvex();
	case eTypeLineList:
		return new CollisionObjectLineList();
	case eTypeCapsule:
		return new CollisionObjectCapsule();
	case eTypeSphere:
		return new CollisionObjectSphere();
	case eTypeCylinder:
		return new CollisionObjectCylinder();
	default:
		return nullptr;
	}
}

bool CollisionObjectCombo::Serialise(Serialiser& serialiser, Version const& version)
{
	if (!serialiser.IsLoading())
	{
		// The layout is the box, the child count, then each child's type id followed by its own
		// data; the type must come first so that loading knows what to create.
		int32_t nCount = children.GetCount();
		if (!ShapeStream_Value(serialiser, comboAABB) || !ShapeStream_Value(serialiser, nCount))
			return false;
		for (CollisionObjectSimple* pChild : children)
		{
			int32_t nChildType = pChild->GetType();
			if (!ShapeStream_Value(serialiser, nChildType) || !pChild->Serialise(serialiser, version))
				return false;
		}
		return true;
	}

	ReleaseChildren();
	comboAABB = AABB(k_v3Zero, k_v3Zero);
	int32_t nCount = 0;
	bool bOk = ShapeStream_Value(serialiser, comboAABB) && ShapeStream_Count(serialiser, nCount, k_nShapeStreamMaxCount);
	// The count comes from the stream, so the initial room is capped at 64; a longer list grows as
	// its children are read.
	if (bOk)
		children.Reserve(nCount < 64 ? nCount : 64);
	for (int32_t i = 0; bOk && i < nCount; ++i)
	{
		int32_t nChildType = -1;
		CollisionObjectSimple* pChild = nullptr;
		bOk = ShapeStream_Value(serialiser, nChildType) && (pChild = CreateSimpleShape(nChildType)) != nullptr;
		if (!bOk)
			break;
		// No AddRef here, unlike AddCollisionObject: the combo takes over the object just created.
		// It is appended before its data is read so that the failure path releases it too.
		children.Append(pChild);
		bOk = pChild->Serialise(serialiser, version);
		if (nChildType == eTypeLineList)
			pLineList = static_cast<CollisionObjectLineList*>(pChild);
	}
	if (!bOk)
	{
		ReleaseChildren();
		comboAABB = AABB(k_v3Zero, k_v3Zero);
		return false;
	}
	// The stored box is read past but never trusted: one that missed a child would make it
	// intangible. Streams we write hold exactly this box.
	UpdateBox();
	return true;
}

void CollisionObjectCombo::Render(MFrame const& frame)
{
	for (CollisionObjectSimple* pChild : children)
		pChild->Render(frame);
}

bool CollisionObjectCombo::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	bool bHit = false;
	// The |= does not short-circuit, so a hit on one child still lets later children offer a
	// nearer one.
	for (CollisionObjectSimple* pChild : children)
		bHit |= pChild->TestLineForCollision(v3Start, v3Direction, fLength, result);
	return bHit;
}

} // namespace VL
