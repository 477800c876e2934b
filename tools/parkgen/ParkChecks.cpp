/*
 * Judges a built park against its row of the world table and searches for jumps that show a gap
 * can be made. ParkChecks_Run carries on after a failure, so one run gathers the complaints of all
 * its steps in the shared message list. ParkChecks_WitnessCandidates tries a grid of jumps from a
 * gap's start volume, and ParkChecks_FindWitness takes the best of them. The run and the search
 * both put a jump to ParkGeometry_CheckWitness, so they agree on what counts as a working one.
 */
#include "ParkChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "ParkScaleRules.h"
#include "world/ParkFormat.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

using VL::Vec3;

namespace
{

constexpr float k_fTakeOffBelowFloor = 0.3f;

// The values travel as doubles, so the format must use floating conversions even for counts
// ("%.0f"). Text beyond 255 characters is cut off.
std::string Format(const char* szFormat, double a = 0, double b = 0, double c = 0, double d = 0)
{
	char szText[256];
	snprintf(szText, sizeof(szText), szFormat, a, b, c, d);
	return szText;
}

// Ground under a point: a surface facing up (normal y above 0.5) within fDepth below it.
bool GroundBelow(const ParkGeometry& geometry, const Vec3& v3Point, float fDepth, float* pfHeight)
{
	// Only the hit that TestSegment returns is judged: if that one is too steep the answer is
	// false, and *pfHeight stays as it was.
	const ParkGeometry::Hit hit = geometry.TestSegment(v3Point, v3Point - Vec3(0.0f, fDepth, 0.0f));
	if (!hit.bHit || hit.v3Normal.y <= 0.5f)
		return false;
	if (pfHeight)
		*pfHeight = hit.v3Position.y;
	return true;
}

// A board frame stands on the ground: the surface 1.0 below it.
void CheckStanding(const ParkGeometry& geometry, const Vec3& v3Position, const std::string& sWhat,
	std::vector<std::string>& messages)
{
	// The probe starts 0.5 above the frame so that ground slightly too high is still found. For a
	// frame at height 1.0 it runs from 1.5 down to -1.5; ground at 0.0 passes, ground at 0.02 is
	// off by more than 0.01 and fails.
	float fGround = 0.0f;
	if (!GroundBelow(geometry, v3Position + Vec3(0.0f, 0.5f, 0.0f), 3.0f, &fGround) || std::fabs(v3Position.y - 1.0f - fGround) > 0.01f)
		messages.push_back(sWhat + Format(" at (%.3f, %.3f, %.3f) does not stand 1.0 above the ground", v3Position.x, v3Position.y, v3Position.z));
}

bool Near(const Vec3& a, const Vec3& b)
{
	// Compared by distance, because positions that went through float arithmetic or text may
	// differ in their last digits.
	return (a - b).Length() < 1e-4f;
}

} // namespace

bool ParkChecks_Run(const ParkScene& scene, const ParkFileData& park, const ParkGeometry& geometry,
	std::vector<std::string>& messages)
{
	// The caller's list may already hold messages, so success means that none were added after
	// this point.
	const size_t nMessagesBefore = messages.size();
	const WorldInfo& row = g_pWorldInfo[scene.nParkIndex];

	if (scene.nParkIndex == 0)
	{
		// The fixed frames of park 0.
		const StartPosition* pStarts = row.pStartPositions;
		// The fixed indices used here need a row with at least three starts and six missions.
		if (!Near(pStarts[0].v3Position, Vec3(-249.019196f, 10.549131f, -2.392674f)) ||
			!Near(pStarts[2].v3Position, Vec3(-177.612137f, 0.949136f, -31.104233f)))
			messages.push_back("starts 0 and 2 are not the fixed ones");
		if (!Near(row.pMissionList[0].startFrame.v3Translation, pStarts[0].v3Position) ||
			!Near(row.pMissionList[5].startFrame.v3Translation, Vec3(139.924835f, 13.749111f, 106.676193f)))
			messages.push_back("the frames of missions 0 and 5 are not the fixed ones");
		float fGround = 0.0f;
		if (!GroundBelow(geometry, Vec3(-249.01944f, 10.423819f, -2.3936758f), 10.0f, &fGround))
			messages.push_back("no ground under the start-up frame");
		const Vec3 v3Marker(51.588627f, -15.05074f, 21.158504f);
		for (const Vec3& v3Offset : {Vec3(2, 0, 0), Vec3(-2, 0, 0), Vec3(0, 0, 2), Vec3(0, 0, -2)})
		{
			// The four points lie around the marker, not at it, and each one without ground adds
			// its own message.
			if (!GroundBelow(geometry, v3Marker + v3Offset, 40.0f, nullptr))
				messages.push_back("no ground under the fixed marker");
		}
	}
	for (int i = 0; i < row.nNumStartPositions; ++i)
	{
		const StartPosition& start = row.pStartPositions[i];
		CheckStanding(geometry, start.v3Position, "start " + std::to_string(i), messages);
		// Only x and z are limited; the angle about y is the heading and may be anything.
		if (std::fabs(start.angles.x) > 0.08f || std::fabs(start.angles.z) > 0.08f)
			messages.push_back("start " + std::to_string(i) + " is not level");
	}
	for (int i = 0; i < row.nNumMissions; ++i)
	{
		const VL::MFrame& frame = row.pMissionList[i].startFrame;
		// A mission whose frame is the identity is passed over, so it needs no ground.
		if (frame != VL::k_mFrameIdentity)
			CheckStanding(geometry, frame.v3Translation, "mission " + std::to_string(i), messages);
	}

	// Gaps: volumes at both ends and a witness each.
	const int nGaps = WorldInfo_CountGaps(row.pGapList);
	for (int g = 0; g < nGaps; ++g)
	{
		// The low 12 bits of nId are the gap's number, which is what witnesses and messages use;
		// the bits above must be masked off before comparing.
		const GapInfo& gap = row.pGapList[g];
		if (!geometry.FindVolume(gap.szStartMarker) || !geometry.FindVolume(gap.szEndMarker))
		{
			messages.push_back(std::string("gap ") + std::to_string(gap.nId & 0xFFF) + ": a marker is not a volume");
			continue;
		}
		bool bShown = false;
		// One accepted witness is enough. When none is accepted, the message carries the reason of
		// the last one refused.
		std::string sReason = "no witness";
		for (const SceneWitness& witness : scene.witnesses)
		{
			if (witness.nGapId != (gap.nId & 0xFFF))
				continue;
			// The jump has to start from a speed a player's board has somewhere, said in the scene.
			if (witness.sSpeedFrom.empty())
				sReason = "the witness does not say where a player's board gets its speed (speedFrom)";
			else if (ParkGeometry_CheckWitness(geometry, gap.szStartMarker, gap.szEndMarker, witness, &sReason, gap.fMaxTakeOffSlope))
				bShown = true;
		}
		// A gap the scene says no jump of the game's board makes, with its reason.
		for (const SceneUnwitnessed& unwitnessed : scene.unwitnessed)
			bShown = bShown || unwitnessed.nGapId == (gap.nId & 0xFFF);
		if (!bShown)
			messages.push_back(std::string("gap ") + std::to_string(gap.nId & 0xFFF) + " (" + gap.szStartMarker + " to " +
				gap.szEndMarker + "): " + sReason);
	}

	// Polygons the engine takes whole.
	const VL::CollisionObjectAABBMesh::Data* pData = geometry.pMesh->GetData();
	for (int32_t nOffset = 0; nOffset < pData->polygonWords.GetCount();)
	{
		const int32_t* pPolygon = &pData->polygonWords[nOffset];
		// Polygons are records of varying length, a fixed header and then one word per vertex, so
		// the offset can only be advanced by reading each record's own vertex count.
		nOffset += VL::CollisionObjectAABBMesh::ePolygonWordFirstVertex + VL::CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon);
		if (VL::CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon) & VL::CollisionObjectAABBMesh::k_nDegenerateFlag)
			messages.push_back(Format("polygon %.0f has no area", VL::CollisionObjectAABBMesh::GetPolygonIndex(pPolygon)));
	}
	// Polygon N exists only when there are more than N of them, hence the strict comparison.
	if (scene.sParkFile == k_szParkCopingPolygonFile && park.polygons.size() > size_t(k_nParkCopingPolygon))
		messages.push_back("the main collision mesh has " + std::to_string(park.polygons.size()) +
			" polygons: the game takes polygon " + std::to_string(k_nParkCopingPolygon) + " of " +
			k_szParkCopingPolygonFile + " for a coping edge, out of collision (put pieces into bodies of their own)");
	// The main mesh and the separate bodies go into one list so that the same limits hold for
	// both.
	std::vector<ParkPolygonData> allPolygons = park.polygons;
	for (const ParkBodyData& body : park.bodies)
		allPolygons.insert(allPolygons.end(), body.polygons.begin(), body.polygons.end());
	for (const ParkPolygonData& polygon : allPolygons)
	{
		if (polygon.nAttribute & 0xF0000000u)
			messages.push_back("a polygon attribute uses the top four bits");
		if (polygon.indices.size() > size_t(k_nParkPolygonMaxVertices) || polygon.indices.size() < 3)
			messages.push_back("a polygon has more than 31 or fewer than 3 vertices");
	}

	// The polygon cache holds what lies near the board: at most 40 polygons in any 9 x 9 x 9 box.
	const float pfLow[3] = {scene.pfBoundsMin[0], -40.0f, scene.pfBoundsMin[1]};
	const float pfHigh[3] = {scene.pfBoundsMax[0], 60.0f, scene.pfBoundsMax[1]};
	// The tree hands pUser back to the callback, which is how a static function reaches the count
	// of the current box.
	struct Counter
	{
		int nCount = 0;
		static void Count(VL::AABBTree::Item*, void* pUser) { ++static_cast<Counter*>(pUser)->nCount; }
	};
	int nWorst = 0;
	Vec3 v3Worst;
	// Boxes 9 wide placed every 3 overlap by 6, so inside the sampled range any cluster up to 6
	// across lies wholly within at least one of them. Only the fullest box is reported.
	for (float x = pfLow[0]; x <= pfHigh[0]; x += 3.0f)
		for (float y = pfLow[1]; y <= pfHigh[1]; y += 3.0f)
			for (float z = pfLow[2]; z <= pfHigh[2]; z += 3.0f)
			{
				Counter counter;
				pData->tree.ParseAABBTree(VL::AABB(Vec3(x, y, z), Vec3(4.5f, 4.5f, 4.5f)), Counter::Count, &counter);
				if (counter.nCount > nWorst)
				{
					nWorst = counter.nCount;
					v3Worst = Vec3(x, y, z);
				}
			}
	if (nWorst > 40)
		messages.push_back(Format("%.0f polygons meet the box at (%.1f, %.1f, %.1f)", nWorst, v3Worst.x, v3Worst.y, v3Worst.z));

	// Ground everywhere inside the bounds.
	for (float x = pfLow[0] + 0.5f; x < pfHigh[0]; x += 2.0f)
		for (float z = pfLow[2] + 0.5f; z < pfHigh[2]; z += 2.0f)
		{
			// Any surface on the vertical line counts here, whatever way it faces.
			if (!geometry.TestSegment(Vec3(x, 100.0f, z), Vec3(x, -100.0f, z)).bHit)
			{
				messages.push_back(Format("nothing below (%.1f, 100, %.1f)", x, z));
				// Pushing x to its limit ends the outer loop as well, so a park with a large hole
				// gives one message instead of thousands.
				x = pfHigh[0];
				break;
			}
		}

	// Meshes and texture names.
	for (const ParkMeshData& mesh : park.meshes)
	{
		const int nVertexSize = ParkFormat_VertexSize(mesh.nTexCoordSets, mesh.nColourSets, (mesh.nFlags & k_nMeshFlagTriangleList) != 0);
		// Indices count from the mesh's own offset, and the room is measured to the end of the
		// shared block. With 1000 bytes, an offset of 200 and 32 bytes a vertex there are 25
		// vertices, so index 24 passes and 25 fails.
		const int64_t nVertices = (int64_t(park.vertexBlock.size()) - mesh.nVertexOffset) / nVertexSize;
		for (uint16_t nIndex : mesh.indices)
		{
			if (int64_t(nIndex) >= nVertices)
			{
				messages.push_back("a mesh index is out of range");
				break;
			}
		}
	}
	for (const std::string& sName : park.textures)
	{
		const bool bFence = sName.find("alpha") != std::string::npos || sName.find("Alpha") != std::string::npos;
		if (bFence && sName != "skatepark01_alpha" && scene.nParkIndex == 0)
			messages.push_back("texture " + sName + " would load as an alpha texture");
		// The size test means the suffix needs at least one character in front of it.
		if (sName.find("signage") != std::string::npos || sName.find("Signage") != std::string::npos ||
			(sName.size() >= 3 && sName.compare(sName.size() - 2, 2, "_c") == 0))
			messages.push_back("texture " + sName + " would not load as a plain texture");
	}
	// These rules add to the same list, so they must run before the count is compared.
	ParkScaleRules_Check(scene, geometry, messages);
	return messages.size() == nMessagesBefore;
}

// Tries every combination of take-off point, speed, climb and turn. Away from grind edges the
// normal grid has at most 35 points with 252 jumps each, 8820 checks; the thorough one has 121
// points with 780 each, 94380 checks. The order of the values matters, since jumps that rank equal
// keep the order in which they were tried.
std::vector<SceneWitness> ParkChecks_WitnessCandidates(const ParkGeometry& geometry, const GapInfo& gap,
	std::map<std::string, int>* pFailures, bool bThorough)
{
	// The thorough search tries a finer grid of take-off points, speeds and headings.
	const std::vector<float> across = bThorough ? std::vector<float>{0.0f, -0.25f, 0.25f, -0.5f, 0.5f, -0.7f, 0.7f, -0.85f, 0.85f, -0.97f, 0.97f}
												: std::vector<float>{0.0f, -0.5f, 0.5f, -0.85f, 0.85f, -0.97f, 0.97f};
	const std::vector<float> along = bThorough ? std::vector<float>{0.0f, -0.25f, 0.25f, -0.5f, 0.5f, -0.7f, 0.7f, -0.85f, 0.85f, -0.97f, 0.97f}
											   : std::vector<float>{0.0f, -0.5f, 0.5f, -0.85f, 0.85f};
	const std::vector<float> speeds = bThorough
		? std::vector<float>{15.0f, 18.0f, 12.0f, 20.0f, 10.0f, 11.0f, 13.0f, 14.0f, 16.0f, 17.0f, 19.0f, 22.0f, 25.0f, 28.0f, 30.0f}
		: std::vector<float>{15.0f, 18.0f, 12.0f, 20.0f, 10.0f, 22.0f, 25.0f, 28.0f, 30.0f};
	const std::vector<float> turns = bThorough
		? std::vector<float>{0.0f, -5.0f, 5.0f, -10.0f, 10.0f, -17.0f, 17.0f, -25.0f, 25.0f, -32.0f, 32.0f, -40.0f, 40.0f}
		: std::vector<float>{0.0f, -10.0f, 10.0f, -25.0f, 25.0f, -40.0f, 40.0f};
	std::vector<SceneWitness> candidates;
	const World::Volume* pStart = geometry.FindVolume(gap.szStartMarker);
	const World::Volume* pEnd = geometry.FindVolume(gap.szEndMarker);
	// An unknown marker gives an empty result and adds nothing to pFailures.
	if (!pStart || !pEnd)
		return candidates;
	// Volume centres: the point whose local coordinates are zero.
	auto centre = [](const World::Volume& volume) {
		const VL::Mat33 m33Axes = volume.inverseFrame.m33Rotation.GetInverse();
		// The inverse frame takes a world point p to R * p + t, which is zero at p = -(inverse of
		// R) * t. On an axis with scale 0.5 and translation -5 that gives 10, and 0.5 * 10 - 5 is
		// indeed 0.
		return -m33Axes.Rotate(volume.inverseFrame.v3Translation);
	};
	const Vec3 v3StartCentre = centre(*pStart);
	const Vec3 v3EndCentre = centre(*pEnd);
	const VL::Mat33 m33Axes = pStart->inverseFrame.m33Rotation.GetInverse();
	std::vector<Vec3> takeOffs;
	// A gap that starts at a "G_" marker takes off from grind edges, not from the ground: each
	// edge is sampled at 21 points, both ends included, and those inside the volume are kept.
	if (strncmp(gap.szStartMarker, "G_", 2) == 0)
	{
		for (const World::GrindEdge& edge : geometry.edges)
		{
			for (int i = 0; i <= 20; ++i)
			{
				const Vec3 p = edge.v3Start + (edge.v3End - edge.v3Start) * (float(i) / 20.0f);
				if (World_IsInsideVolume(*pStart, p, 1.0f))
					takeOffs.push_back(p);
			}
		}
	}
	else
	{
		for (float a : across)
			for (float c : along)
			{
				const Vec3 v3Top = v3StartCentre + m33Axes.Rotate(Vec3(a, 0.99f, c));
				// The game asks the volume for the board's axles, which ride 0.3 above the ground: ground a
				// little under the volume's floor is take-off ground too.
				const Vec3 v3Bottom = v3StartCentre + m33Axes.Rotate(Vec3(a, -0.99f, c)) - Vec3(0.0f, k_fTakeOffBelowFloor, 0.0f);
				// Each column of the grid gives at most one take-off point, where the line down
				// through the volume meets a surface; columns that meet nothing are dropped.
				const ParkGeometry::Hit hit = geometry.TestSegment(v3Top, v3Bottom);
				if (hit.bHit)
					takeOffs.push_back(hit.v3Position);
			}
	}
	const Vec3 v3Towards = v3EndCentre - v3StartCentre;
	// Headings are in degrees, 0 along +z and 90 along +x, so an end volume displaced by (5, 0, 5)
	// gives 45. The turns are then tried to either side of this direct line.
	const float fBase = std::atan2(v3Towards.x, v3Towards.z) * 180.0f / 3.14159265f;
	// Keeps the two sorting keys beside each jump; they are dropped when the witnesses are copied
	// out.
	struct Found
	{
		SceneWitness witness;
		bool bPushed;
		float fDepth;
	};
	std::vector<Found> found;
	for (const Vec3& v3From : takeOffs)
	{
		// On level ground every climb rolls the same way.
		const ParkGeometry::Hit below = geometry.TestSegment(v3From + Vec3(0, 0.3f, 0), v3From - Vec3(0, 0.3f, 0));
		// A normal with y above 0.999 is within about 2.6 degrees of upright. Such ground gets
		// only the climb of 0, which saves three quarters of its checks.
		const bool bLevel = below.bHit && below.v3Normal.y > 0.999f;
		for (float fSpeed : speeds)
			for (float fClimb : {0.0f, 30.0f, 60.0f, 80.0f})
			{
				if (bLevel && fClimb != 0.0f)
					break;
				for (float fTurn : turns)
				{
					SceneWitness witness;
					witness.v3From = v3From;
					// The search fills in the motion and the gap's number but not sSpeedFrom,
					// which ParkChecks_Run insists on, so whoever puts a found jump into a scene
					// has to add it.
					witness.fHeading = fBase + fTurn;
					witness.fClimb = fClimb;
					witness.fSpeed = fSpeed;
					witness.fPop = 0.0f;
					witness.nGapId = gap.nId & 0xFFF;
					float fDepth = 0.0f;
					std::string sReason;
					if (ParkGeometry_CheckWitness(geometry, gap.szStartMarker, gap.szEndMarker, witness, &sReason,
							gap.fMaxTakeOffSlope, &fDepth))
						found.push_back(Found{witness, fSpeed >= 10.0f && fSpeed <= 20.0f, fDepth});
					else if (pFailures)
						++(*pFailures)[sReason.substr(0, sReason.find(" at ("))];
				}
			}
	}
	// A pushed board's speed first, then the landings deepest in the end volume.
	std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
		// Speed class outranks depth: a jump at 12 with depth 0.2 comes before one at 25 with
		// depth 0.9. The stable sort leaves ties in the order tried.
		return a.bPushed != b.bPushed ? a.bPushed : a.fDepth > b.fDepth;
	});
	for (const Found& f : found)
		candidates.push_back(f.witness);
	return candidates;
}

bool ParkChecks_FindWitness(const ParkGeometry& geometry, int, const GapInfo& gap, SceneWitness& witness)
{
	// Runs the whole normal search, since the best jump is known only after sorting; on failure
	// the caller's witness is left untouched.
	const std::vector<SceneWitness> candidates = ParkChecks_WitnessCandidates(geometry, gap);
	if (candidates.empty())
		return false;
	witness = candidates.front();
	return true;
}
