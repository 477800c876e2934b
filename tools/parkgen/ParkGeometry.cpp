#include "ParkGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/Collision.h"
#include "engine/Geometry.h"
#include "world/SurfaceAttributes.h"
#include "world/WorldQueries.h"

using VL::Vec3;

namespace
{

constexpr float k_fGravity = 70.35487f;
constexpr float k_fStep = 0.004f;
constexpr float k_fMaxSpeed = 35.0f;        // rolling speed
constexpr float k_fMaxPushedSpeed = 20.0f;  // pushed on level ground
constexpr float k_fLevelNormalY = 0.95f;
constexpr float k_fAxleHalf = 1.85f;
// The game's ollie: the board's speed along u = (n.x kv, n.y + 2, n.z kv), kv = 0.04 of its speed
// (at most 2), is raised to 35 x (0.8 n.y + 0.4) for the ground normal n; the boost that follows
// changes only the camera.
constexpr float k_fPopSpeed = 35.0f;
constexpr float k_fPopLevel = 0.8f;
constexpr float k_fPopBase = 0.4f;
constexpr float k_fPopTiltPerSpeed = 0.04f;
constexpr float k_fPopTiltMax = 2.0f;
// At a landing the axles sit this far above the surface the board comes down on.
constexpr float k_fAxleHeight = 0.3f;
constexpr float k_fGrindAbove = 1.5f;
// The wheels about the board's middle: half the distance between a truck's two wheels' contact
// points, and how far below a wheel a surface still holds it (its suspension's reach).
constexpr float k_fWheelHalfTrack = 0.9f;
constexpr float k_fWheelReach = 0.15f;
// A surface a wheel comes down on faces the board's underside: its normal along the board's up.
constexpr float k_fUnderWheels = 0.5f;
// Wheels down with nothing this close under the board's middle: it stays down on them (a rail's top
// under one side's pair) rather than coming down on a surface under it a moment later.
constexpr float k_fMiddleReach = 1.0f;
constexpr float k_fOverEdge = 0.25f;        // seen from above, this close counts as over the edge
constexpr float k_fPi = 3.14159265f;

} // namespace

ParkGeometry::~ParkGeometry()
{
	if (pMesh)
		pMesh->Release();
}

void ParkGeometry::Initialise(const ParkFileData& park, bool bLightOnly)
{
	if (pMesh)
		pMesh->Release();
	pMesh = new VL::CollisionObjectAABBMesh();
	// The park's static bodies of their own are met by the board as the main mesh is, so the checks
	// and the light take them all as one mesh, each body's vertices after those before it.
	int32_t nIndices = 0;
	int32_t nVertices = int32_t(park.collisionVertices.size());
	int32_t nPolygons = int32_t(park.polygons.size());
	for (const ParkPolygonData& polygon : park.polygons)
		nIndices += int32_t(polygon.indices.size());
	for (const ParkBodyData& body : park.bodies)
	{
		for (const ParkPolygonData& polygon : body.polygons)
			nIndices += int32_t(polygon.indices.size());
		nVertices += int32_t(body.vertices.size());
		nPolygons += int32_t(body.polygons.size());
	}
	pMesh->Initialise(nVertices, nPolygons, nIndices);
	for (const Vec3& v3 : park.collisionVertices)
		pMesh->AddVertex(v3);
	for (const ParkBodyData& body : park.bodies)
	{
		for (const Vec3& v3 : body.vertices)
			pMesh->AddVertex(v3);
	}
	auto addPolygons = [&](const std::vector<ParkPolygonData>& polygons, int32_t nFirstVertex) {
		for (const ParkPolygonData& polygon : polygons)
		{
			const uint32_t nKind = polygon.nAttribute & k_nSurfaceMaterialMask;
			if (bLightOnly && (nKind == k_nSurfaceInvisibleWall || nKind == k_nSurfaceRespawn))
				continue;
			std::vector<int32_t> indices;
			for (uint16_t nIndex : polygon.indices)
				indices.push_back(nFirstVertex + int32_t(nIndex));
			pMesh->AddPolygon(int32_t(indices.size()), indices.data(), polygon.nAttribute);
		}
	};
	addPolygons(park.polygons, 0);
	int32_t nFirstVertex = int32_t(park.collisionVertices.size());
	for (const ParkBodyData& body : park.bodies)
	{
		addPolygons(body.polygons, nFirstVertex);
		nFirstVertex += int32_t(body.vertices.size());
	}
	pMesh->BuildTree();

	volumes.clear();
	volumeNames.clear();
	for (const ParkVolumeData& record : park.volumes)
	{
		World::Volume volume;
		World_SetVolumeFrame(volume, record.v3Position, VL::Mat33(record.pv3Axes[0], record.pv3Axes[1], record.pv3Axes[2]));
		volumes.push_back(volume);
		volumeNames.push_back(record.sName);
	}
	edges.clear();
	for (const ParkEdgeData& edge : park.edges)
		edges.push_back({edge.nType, edge.v3Start, edge.v3End});
	for (const ParkBodyData& body : park.bodies)
	{
		for (const ParkEdgeData& edge : body.edges)
			edges.push_back({edge.nType, edge.v3Start, edge.v3End});
	}
}

ParkGeometry::Hit ParkGeometry::TestSegment(const Vec3& v3Start, const Vec3& v3End, bool bAttribute) const
{
	Hit hit;
	const Vec3 v3Delta = v3End - v3Start;
	const float fLength = v3Delta.Length();
	if (fLength <= 0.0f || !pMesh)
		return hit;
	VL::Collision collision;
	collision.fFraction = 1.0f;
	if (!pMesh->TestLineForCollision(v3Start, v3Delta / fLength, fLength, collision))
		return hit;
	hit.bHit = true;
	hit.fFraction = collision.fFraction;
	hit.v3Position = collision.v3Position;
	hit.v3Normal = collision.v3Normal;
	if (!bAttribute)
		return hit;
	const VL::CollisionObjectAABBMesh::Data* pData = pMesh->GetData();
	for (int32_t nOffset = 0; nOffset < pData->polygonWords.GetCount();)
	{
		const int32_t* pPolygon = &pData->polygonWords[nOffset];
		if (uint32_t(VL::CollisionObjectAABBMesh::GetPolygonIndex(pPolygon)) == collision.nPolygonIndex)
		{
			hit.nAttribute = VL::CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon);
			break;
		}
		nOffset += VL::CollisionObjectAABBMesh::ePolygonWordFirstVertex + VL::CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon);
	}
	return hit;
}

const World::Volume* ParkGeometry::FindVolume(const char* szName) const
{
	for (size_t i = 0; i < volumes.size(); ++i)
	{
		if (volumeNames[i] == szName)
			return &volumes[i];
	}
	return nullptr;
}

namespace
{

// How far inside a volume a point is across the ground (its local x and z): 1 at the centre, 0 on
// its side.
float Depth(const World::Volume& volume, const Vec3& v3Point)
{
	const Vec3 v3Local = volume.inverseFrame.Transform(v3Point);
	return 1.0f - std::max(std::fabs(v3Local.x), std::fabs(v3Local.z));
}

}   // namespace

Vec3 ParkGeometry_PopVelocity(const Vec3& v3Rolling, const Vec3& v3Normal)
{
	const float kv = std::min(k_fPopTiltPerSpeed * v3Rolling.Length(), k_fPopTiltMax);
	Vec3 u(v3Normal.x * kv, v3Normal.y + 2.0f, v3Normal.z * kv);
	u.Normalise();
	const float fPop = k_fPopSpeed * (k_fPopLevel * v3Normal.y + k_fPopBase);
	const float vu = v3Rolling.Dot(u);
	return vu < fPop ? v3Rolling + u * (fPop - vu) : v3Rolling;
}

bool ParkGeometry_CheckWitness(const ParkGeometry& geometry, const char* szStart, const char* szEnd,
	const SceneWitness& witness, std::string* pReason, float fMaxTakeOffSlope, float* pfDepth)
{
	auto fail = [pReason](const std::string& sWhy) {
		if (pReason)
			*pReason = sWhy;
		return false;
	};
	const World::Volume* pStart = geometry.FindVolume(szStart);
	const World::Volume* pEnd = geometry.FindVolume(szEnd);
	if (!pStart || !pEnd)
		return fail("a marker is not a volume");
	if (witness.fSpeed < 0.0f || witness.fSpeed > k_fMaxSpeed)
		return fail("speed out of range");
	// The game asks the start volume for the board's axles, which ride above the ground: a take-off
	// whose ground lies at (or a little under) the volume's floor still counts.
	const Vec3 v3AxleRise(0.0f, k_fAxleHeight, 0.0f);
	if (!World_IsInsideVolume(*pStart, witness.v3From, 1.0f) && !World_IsInsideVolume(*pStart, witness.v3From + v3AxleRise, 1.0f))
		return fail("the take-off point is outside the start volume");

	const float fHeading = witness.fHeading * k_fPi / 180.0f;
	const float fClimb = witness.fClimb * k_fPi / 180.0f;
	const Vec3 v3Wanted = Vec3(std::sin(fHeading) * std::cos(fClimb), std::sin(fClimb), std::cos(fHeading) * std::cos(fClimb));
	Vec3 v3Normal;
	Vec3 v3Tangent;
	const bool bGrindStart = strncmp(szStart, "G_", 2) == 0;
	if (bGrindStart)
	{
		// On a grind edge, along it.
		const World::GrindEdge* pEdge = nullptr;
		for (const World::GrindEdge& edge : geometry.edges)
		{
			if ((edge.nType & (k_nEdgeLip | k_nEdgeThin)) &&
				VL::Geometry::FindShortestDistanceToLineSqrd(witness.v3From, edge.v3Start, edge.v3End) < 0.01f * 0.01f)
			{
				pEdge = &edge;
				break;
			}
		}
		if (!pEdge)
			return fail("the take-off point is on no grind edge");
		v3Tangent = (pEdge->v3End - pEdge->v3Start).GetNormalised();
		if (v3Tangent.Dot(v3Wanted) < 0.0f)
			v3Tangent = -v3Tangent;
		const ParkGeometry::Hit below = geometry.TestSegment(witness.v3From + Vec3(0, 0.05f, 0), witness.v3From - Vec3(0, 0.5f, 0));
		if (!below.bHit)
			return fail("no surface under the grind edge");
		v3Normal = below.v3Normal;
	}
	else
	{
		const ParkGeometry::Hit below = geometry.TestSegment(witness.v3From + Vec3(0, 0.3f, 0), witness.v3From - Vec3(0, 0.3f, 0));
		if (!below.bHit)
			return fail("the take-off point is on no surface");
		v3Normal = below.v3Normal;
		// The game counts some gaps only from a ramp.
		if (v3Normal.y > fMaxTakeOffSlope)
			return fail("the take-off ground is flatter than the gap allows");
		// Faster than a push takes a slope to gain it on.
		if (v3Normal.y > k_fLevelNormalY && witness.fSpeed > k_fMaxPushedSpeed)
			return fail("faster than a pushed board rolls on level ground");
		v3Tangent = v3Wanted - v3Normal * v3Wanted.Dot(v3Normal);
		if (v3Tangent.Length() < 1e-3f)
			return fail("no tangent in that direction");
		v3Tangent.Normalise();
	}

	Vec3 v3Velocity = ParkGeometry_PopVelocity(v3Tangent * witness.fSpeed, v3Normal);
	Vec3 v3Horizontal(v3Velocity.x, 0.0f, v3Velocity.z);
	if (v3Horizontal.Length() < 1e-3f)
		v3Horizontal = Vec3(1, 0, 0);
	v3Horizontal.Normalise();
	// The game takes off from the start volume when either axle of the board is in it.
	Vec3 v3Along(v3Tangent.x, 0.0f, v3Tangent.z);
	if (v3Along.Length() > 1e-3f)
	{
		v3Along.Normalise();
		bool bAxleIn = false;
		for (const Vec3& v3Axle : {witness.v3From + v3Along * k_fAxleHalf, witness.v3From - v3Along * k_fAxleHalf})
			bAxleIn = bAxleIn || World_IsInsideVolume(*pStart, v3Axle, 1.0f) || World_IsInsideVolume(*pStart, v3Axle + v3AxleRise, 1.0f);
		if (!bGrindStart && !bAxleIn)
			return fail("neither axle is in the start volume at the take-off");
	}
	const bool bGrindEnd = strncmp(szEnd, "G_", 2) == 0;
	// The board keeps its take-off attitude in the air: its wheels' contact points about the path's
	// point, front pair first.
	const Vec3 v3Side = v3Normal.Cross(v3Tangent);
	Vec3 pv3Wheels[4];
	for (int i = 0; i < 4; ++i)
		pv3Wheels[i] = v3Tangent * (i < 2 ? k_fAxleHalf : -k_fAxleHalf) + v3Side * (i % 2 ? k_fWheelHalfTrack : -k_fWheelHalfTrack);
	// A surface a wheel meets faces the board's underside (its normal along the board's up) and the
	// wheel comes towards it.
	auto underWheels = [&](const ParkGeometry::Hit& hit, const Vec3& v3Moving) {
		return hit.bHit && hit.v3Normal.Dot(v3Normal) > k_fUnderWheels && hit.v3Normal.Dot(v3Moving) < 0.0f;
	};
	// The wheels down so far: each one that met such a surface in an earlier step, and each one that
	// meets one on its way from the path's point v3From to v3At or stands within its reach of one there.
	bool pbDown[4] = {};
	auto wheelsDown = [&](const Vec3& v3From, const Vec3& v3At, const Vec3& v3Moving) {
		int nDown = 0;
		for (int i = 0; i < 4; ++i)
			nDown += pbDown[i] || underWheels(geometry.TestSegment(v3From + pv3Wheels[i], v3At + pv3Wheels[i] - v3Normal * k_fWheelReach),
				v3Moving) ? 1 : 0;
		return nDown;
	};
	auto axlesIn = [&](const Vec3& v3Axles, const Vec3& v3Along) {
		if (!World_IsInsideVolume(*pEnd, v3Axles + v3Along * k_fAxleHalf, 1.0f) ||
			!World_IsInsideVolume(*pEnd, v3Axles - v3Along * k_fAxleHalf, 1.0f))
			return false;
		if (pfDepth)
			*pfDepth = std::min(Depth(*pEnd, v3Axles + v3Along * k_fAxleHalf), Depth(*pEnd, v3Axles - v3Along * k_fAxleHalf));
		return true;
	};
	Vec3 v3Position = witness.v3From + v3Normal * 0.05f;
	for (int nStep = 0; nStep < 1000; ++nStep)
	{
		const Vec3 v3Next = v3Position + v3Velocity * k_fStep + Vec3(0, -0.5f * k_fGravity * k_fStep * k_fStep, 0);
		const Vec3 v3NextVelocity = v3Velocity + Vec3(0, -k_fGravity * k_fStep, 0);
		const ParkGeometry::Hit hit = geometry.TestSegment(v3Position, v3Next);
		if (bGrindEnd)
		{
			// Over a grind edge of the end volume, close to it seen from above and a little above it.
			for (const World::GrindEdge& edge : geometry.edges)
			{
				if (!(edge.nType & (k_nEdgeLip | k_nEdgeThin)))
					continue;
				const Vec3 v3Run(edge.v3End.x - edge.v3Start.x, 0.0f, edge.v3End.z - edge.v3Start.z);
				const float fRunSqrd = v3Run.LengthSqrd();
				const Vec3 v3To(v3Next.x - edge.v3Start.x, 0.0f, v3Next.z - edge.v3Start.z);
				const float u = fRunSqrd > 0.0f ? std::clamp(v3To.Dot(v3Run) / fRunSqrd, 0.0f, 1.0f) : 0.0f;
				const Vec3 v3OnEdge = edge.v3Start + (edge.v3End - edge.v3Start) * u;
				const float fAcross = Vec3(v3Next.x - v3OnEdge.x, 0.0f, v3Next.z - v3OnEdge.z).Length();
				const float fAbove = v3Next.y - v3OnEdge.y;
				if (fAcross <= k_fOverEdge && fAbove >= 0.0f && fAbove <= k_fGrindAbove && (!hit.bHit || hit.fFraction >= 1.0f) &&
					World_IsInsideVolume(*pEnd, v3OnEdge, 1.0f))
				{
					if (pfDepth)
						*pfDepth = Depth(*pEnd, v3OnEdge);
					return true;
				}
			}
		}
		char szWhere[160];
		if (hit.bHit)
		{
			// Down on its wheels: the game asks its gap there, with both axles in the end volume. A
			// surface the board flies at underside first is met by its wheels too: a wall ride.
			const bool bGround = v3Velocity.y < 0.0f && hit.v3Normal.y > 0.5f;
			if (!bGrindEnd && (bGround || underWheels(hit, v3Velocity)))
			{
				// Met underside first but not on the ground: only the wheels take it (two of them).
				if (!bGround && wheelsDown(v3Position, v3Next, v3Velocity) < 2)
				{
					snprintf(szWhere, sizeof(szWhere), "meets a wall at (%.2f, %.2f, %.2f) after %.3f s without its wheels",
						hit.v3Position.x, hit.v3Position.y, hit.v3Position.z, float(nStep) * k_fStep);
					return fail(szWhere);
				}
				const Vec3 v3Axles = hit.v3Position + hit.v3Normal * k_fAxleHeight;
				if (axlesIn(v3Axles, bGround ? v3Horizontal : v3Tangent))
					return true;
				snprintf(szWhere, sizeof(szWhere), "lands at (%.2f, %.2f, %.2f) after %.3f s, not in the end volume",
					hit.v3Position.x, hit.v3Position.y, hit.v3Position.z, float(nStep) * k_fStep);
				return fail(szWhere);
			}
			snprintf(szWhere, sizeof(szWhere), "hits a polygon at (%.2f, %.2f, %.2f) after %.3f s", hit.v3Position.x,
				hit.v3Position.y, hit.v3Position.z, float(nStep) * k_fStep);
			return fail(szWhere);
		}
		// The wheels can come down where the board's middle does not: one side's pair on a rail's top
		// with the middle beside it. The game counts two wheels down, its axles where the middle is;
		// with nothing close under the middle the board stays on them, otherwise its middle comes
		// down a moment later and is judged there.
		for (int i = 0; i < 4 && !bGrindEnd; ++i)
			pbDown[i] = pbDown[i] || underWheels(geometry.TestSegment(v3Position + pv3Wheels[i], v3Next + pv3Wheels[i]), v3Velocity);
		if (!bGrindEnd && wheelsDown(v3Next, v3Next, v3Velocity) >= 2 &&
			!geometry.TestSegment(v3Next, v3Next - v3Normal * k_fMiddleReach).bHit && axlesIn(v3Next + v3Normal * k_fAxleHeight, v3Tangent))
			return true;
		v3Position = v3Next;
		v3Velocity = v3NextVelocity;
	}
	return fail("never comes down");
}
