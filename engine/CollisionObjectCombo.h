#pragma once

#include "engine/Array.h"
#include "engine/CollisionObject.h"

namespace VL
{

class CollisionObjectLineList;

// A compound of simple shapes, all in the compound's own space (the board: a hull, capsules,
// spheres and the wheel rays). It holds one reference on each child.
class CollisionObjectCombo : public CollisionObject
{
public:
	CollisionObjectCombo() : CollisionObject(eTypeCombo) {}
	~CollisionObjectCombo() override;

	// Appends the child, takes a reference on it and recomputes the compound box. Null is ignored.
	void AddCollisionObject(CollisionObjectSimple* pChild);

	int32_t GetNumChildren() const { return children.GetCount(); }
	CollisionObjectSimple* GetChild(int32_t n) const { return children[n]; }
	// The last line list added (or loaded); null when there is none.
	CollisionObjectLineList* GetLineList() const { return pLineList; }

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	void Render(MFrame const& frame) override;
	AABB const& GetAABB() const override { return comboAABB; }
	// Every child's test on the same record: the nearest hit wins. True when any child replaced it.
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	char const* GetFileHeaderString() const override { return "VLColObjCombo"; }

	// A fresh, empty simple shape of a streamed type id; null for kinds this engine cannot make.
	static CollisionObjectSimple* CreateSimpleShape(int32_t nType);

private:
	void ReleaseChildren();
	void UpdateBox();

	CollisionObjectLineList* pLineList = nullptr;
	Array<CollisionObjectSimple*> children;
	AABB comboAABB;  // union of the children's tight boxes, plus a margin
};

} // namespace VL
