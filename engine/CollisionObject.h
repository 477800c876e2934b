#pragma once

#include "engine/RefCount.h"
#include "engine/Serialiser.h"
#include "engine/common/AABB.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

#include <cstdint>

namespace VL
{

struct Collision;
class CollisionObjectCachedPolyData;

// A collision shape, in its own local space; a body places it in the world with its frame. Shapes
// are reference counted: a compound and a body each hold one reference.
class CollisionObject : public RefCount
{
public:
	// Stored in every shape; the pair tables index by it. The first five are the simple kinds.
	enum eType : int32_t
	{
		eTypeConvex = 0,
		eTypeLineList = 1,
		eTypeCapsule = 2,
		eTypeSphere = 3,
		eTypeCylinder = 4,
		eTypeAABBMesh = 5,
		eTypeCachedPolyData = 6,
		eTypeCombo = 7,
	};
	static constexpr int32_t k_nNumSimpleTypes = 5;

	explicit CollisionObject(int32_t nType) : nType(nType) {}
	~CollisionObject() override = default;

	// Writes the shape to, or reads it from, the stream. Returns false when the stream failed or held
	// something this shape cannot be; a shape that failed to load is left empty.
	virtual bool Serialise(Serialiser& serialiser, Version const& version);
	virtual bool Serialisable() const { return false; }
	// Debug drawing; only a compound does anything (it forwards to its children).
	virtual void Render(MFrame const& frame);
	virtual AABB const& GetAABB() const { return aabb; }
	// Tests the segment v3Start + v3Direction x [0, fLength] (v3Direction a unit vector) and keeps the
	// hit in result only when it is nearer than the one result already holds. Returns true when it
	// replaced result's hit.
	virtual bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const;
	// The header a shape file puts before this kind of shape; null for kinds that are never streamed.
	virtual char const* GetFileHeaderString() const { return nullptr; }

	int32_t GetType() const { return nType; }

	AABB aabb;                           // local box: simple shapes and the polygon cache
	int32_t nType;                       // eType
	int32_t nUserData = 0;               // the host's own number; the engine never reads it
	uint32_t nPolygonAttributeMask = 0;  // cached polygons sharing a bit with it are ignored by some tests

protected:
	// The simple shapes' rule for a line hit at v3Point: it replaces result's hit only when its
	// distance along the line is smaller than result's fDistance. Returns whether it replaced it.
	bool OfferLineHit(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Vec3 const& v3Point,
		Vec3 const& v3Normal, Collision& result) const;
};

// A shape that can move: convex hull, line list, capsule, sphere, cylinder.
class CollisionObjectSimple : public CollisionObject
{
public:
	explicit CollisionObjectSimple(int32_t nType) : CollisionObject(nType) {}

	// The tight local box of the geometry.
	virtual AABB CalculateBoundingBox() const = 0;
	// Mass, centre of mass in shape space and inertia tensor about the centre of mass in shape axes.
	virtual void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const = 0;

	// Stores the tight box as the local box; owners call it after they set the geometry.
	void UpdateBoundingBox() { aabb = CalculateBoundingBox(); }
};

// A static shape that hands out the polygons near a box: the polygon mesh.
class CollisionObjectComplex : public CollisionObject
{
public:
	explicit CollisionObjectComplex(int32_t nType) : CollisionObject(nType) {}

	// Appends to cache the polygons that may touch box (in shape space). pUser is not read.
	virtual void CachedLocalPolygons(CollisionObjectCachedPolyData& cache, AABB const& box, void* pUser) const = 0;
};

} // namespace VL
