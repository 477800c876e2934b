#pragma once

#include "engine/Array.h"
#include "engine/CollisionObject.h"

namespace VL
{

// Segments without volume (the board's wheel rays): they only produce ray contacts in pair tests,
// and a line test never hits them.
class CollisionObjectLineList : public CollisionObjectSimple
{
public:
	struct Line
	{
		Vec3 v3Start;
		Vec3 v3End;
	};

	CollisionObjectLineList() : CollisionObjectSimple(eTypeLineList) {}
	~CollisionObjectLineList() override = default;

	// Appends a line and grows the local box around it.
	void AddLine(Vec3 const& v3Start, Vec3 const& v3End);

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	char const* GetFileHeaderString() const override { return "VLColObjLines"; }
	// The tight box over every start and end; the zero box when there are no lines.
	AABB CalculateBoundingBox() const override;
	void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const override;

	Array<Line> lines;
};

static_assert(sizeof(CollisionObjectLineList::Line) == 32, "line records are streamed as 32 bytes");

} // namespace VL
