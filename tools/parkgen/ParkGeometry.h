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

// Checks a witness jump of a gap; false with the reason when it fails.
bool ParkGeometry_CheckWitness(const ParkGeometry& geometry, const char* szStart, const char* szEnd,
	const SceneWitness& witness, std::string* pReason);
