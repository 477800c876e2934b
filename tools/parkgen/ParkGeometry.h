#pragma once

#include <string>
#include <vector>

#include "ParkScene.h"
#include "ParkWriter.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "world/World.h"

// The built park as the game will see it: the collision mesh (made the way the loader makes it),
// its grind edges and its volumes with their inverse frames, for the lighting and the checks.
class ParkGeometry
{
public:
	ParkGeometry() = default;
	~ParkGeometry();
	ParkGeometry(const ParkGeometry&) = delete;
	ParkGeometry& operator=(const ParkGeometry&) = delete;

	// bLightOnly: leaves out invisible walls and respawn floors, which throw no shadow.
	void Initialise(const ParkFileData& park, bool bLightOnly);

	struct Hit
	{
		bool bHit = false;
		float fFraction = 1.0f;   // along the segment
		VL::Vec3 v3Position;
		VL::Vec3 v3Normal;
		uint32_t nAttribute = 0;
	};
	// The first polygon the segment crosses from its front (its attribute only when asked for).
	Hit TestSegment(const VL::Vec3& v3Start, const VL::Vec3& v3End, bool bAttribute = false) const;

	// The volume of that name, or null.
	const World::Volume* FindVolume(const char* szName) const;

	VL::CollisionObjectAABBMesh* pMesh = nullptr;
	std::vector<World::Volume> volumes;
	std::vector<std::string> volumeNames;
	std::vector<World::GrindEdge> edges;
};

// The board's velocity right after the game's ollie from a surface of that normal, rolling at
// v3Rolling along it.
VL::Vec3 ParkGeometry_PopVelocity(const VL::Vec3& v3Rolling, const VL::Vec3& v3Normal);

// Checks a witness jump of a gap as the game's board makes it: rolling at the witness's speed, an
// ollie at the take-off point (the game's pop, whatever the witness's pop says) from ground no
// flatter than the gap allows (the y of its normal at most fMaxTakeOffSlope), and down on its
// wheels with both axles in the end volume (or over a grind edge of the end volume); false with
// the reason when it fails. *pfDepth, when asked for, tells how far inside the end volume the
// axles come down (0 at its edge, 1 at its centre), so that a search can prefer the deeper ones.
bool ParkGeometry_CheckWitness(const ParkGeometry& geometry, const char* szStart, const char* szEnd,
	const SceneWitness& witness, std::string* pReason, float fMaxTakeOffSlope = 2.0f, float* pfDepth = nullptr);
