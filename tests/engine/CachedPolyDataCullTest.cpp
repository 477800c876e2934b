#include "board/BoardCollisionShape.h"
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CollisionShared.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/SphereAgainstCachedPolyData.h"
#include "engine/StaticObject.h"

#include "SceneTestSupport.h"
#include "WorldTestSupport.h"
#include "support/EngineTestFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Every child test of a compound (sphere, capsule, hull, rays) skips cached polygons out of the
// child's own reach, and a sphere that stays well inside a face skips its edge and vertex sweeps.
// These tests run the same motions with the cut on and off and ask for the very same contacts in the
// very same order.

namespace
{

using VL::Collision;
using VL::MFrame;
using VL::Vec3;

// Bumpy ground of 16 x 16 cells of 0.25, with sharp random heights so that ridges, valleys and
// seams lie close together, and a wall along one side.
VL::CollisionObjectAABBMesh* MakeBumpyMesh(uint32_t nSeed)
{
	constexpr int k_nCells = 16;
	constexpr float k_fCell = 0.25f;
	std::mt19937 random(nSeed);
	std::uniform_real_distribution<float> height(-0.12f, 0.12f);
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise((k_nCells + 1) * (k_nCells + 1), 2 * k_nCells * k_nCells, 6 * k_nCells * k_nCells);
	for (int i = 0; i <= k_nCells; ++i)
		for (int j = 0; j <= k_nCells; ++j)
		{
			float fY = i == k_nCells ? 1.0f : height(random);
			pMesh->AddVertex(Vec3(k_fCell * (float)(i - k_nCells / 2), fY, k_fCell * (float)(j - k_nCells / 2)));
		}
	for (int i = 0; i < k_nCells; ++i)
		for (int j = 0; j < k_nCells; ++j)
		{
			int32_t n = i * (k_nCells + 1) + j;
			int32_t const pnA[3] = {n, n + k_nCells + 1, n + k_nCells + 2};
			int32_t const pnB[3] = {n, n + k_nCells + 2, n + 1};
			pMesh->AddPolygon(3, pnA, (uint32_t)(i + j) & 3u);
			pMesh->AddPolygon(3, pnB, (uint32_t)(i * j) & 3u);
		}
	pMesh->BuildTree();
	return pMesh;
}

bool SameBits(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}

bool SameBits(Vec3 const& a, Vec3 const& b)
{
	return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Everything a pair test fills in, compared bit for bit.
// Shapes built anew for each run sit elsewhere in memory: their addresses are only compared when
// both runs shared them.
void ExpectSameStreams(std::vector<Collision> const& on, std::vector<Collision> const& off, int nCase, bool bSameShapes)
{
	ASSERT_EQ(on.size(), off.size()) << "case " << nCase;
	for (size_t i = 0; i < on.size(); ++i)
	{
		Collision const& a = on[i];
		Collision const& b = off[i];
		EXPECT_TRUE(SameBits(a.v3Position, b.v3Position) && SameBits(a.v3Normal, b.v3Normal) &&
			SameBits(a.fFraction, b.fFraction) && SameBits(a.fDistance, b.fDistance) && a.nFlags == b.nFlags &&
			a.nAttributeA == b.nAttributeA && a.nAttributeB == b.nAttributeB &&
			(!bSameShapes || (a.pCollisionObjectA == b.pCollisionObjectA && a.pCollisionObjectB == b.pCollisionObjectB)))
			<< "case " << nCase << " contact " << i;
	}
}

bool Record(Collision& contact, void* pUser)
{
	static_cast<std::vector<Collision>*>(pUser)->push_back(contact);
	return true;
}

MFrame RandomFrame(std::mt19937& random, Vec3 const& v3Position, float fMaxAngle)
{
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	Vec3 v3Axis(unit(random), unit(random), unit(random));
	if (v3Axis.LengthSqrd() < 1e-4f)
		v3Axis = Vec3(0, 1, 0);
	MFrame frame;
	frame.m33Rotation.SetRotation(v3Axis.GetNormalised(), fMaxAngle * unit(random));
	frame.v3Translation = v3Position;
	return frame;
}

class CachedPolyDataCull : public EngineTestFixture
{
protected:
	~CachedPolyDataCull() override { VL::g_bCachedPolyDataCull = true; }
};

// One motion: a compound (one reference, let go after the case) moved from frame0 to frame1.
struct CullCase
{
	VL::CollisionObjectCombo* pCombo;
	MFrame frame0;
	MFrame frame1;
};

struct CullTally
{
	int nContacts = 0;
	int nCasesWithContacts = 0;
};

// Sweeps nCases motions, each drawn by makeCase(random, nCase) from one generator seeded with nSeed,
// against the mesh with the cut on and then off, and expects the very same contacts in the very same
// order from both.
template <class MakeCase>
CullTally CompareCutOnAndOff(VL::CollisionObjectAABBMesh& mesh, uint32_t nSeed, int nCases, MakeCase makeCase)
{
	auto* pWorld = new VL::Physics();
	VL::g_fSolverScale = 1.0f;
	std::mt19937 random(nSeed);
	CullTally tally;
	for (int nCase = 0; nCase < nCases; ++nCase)
	{
		CullCase c = makeCase(random, nCase);
		std::vector<Collision> on;
		std::vector<Collision> off;
		VL::g_bCachedPolyDataCull = true;
		VL::TestMovementForCollision(*pWorld->pGlobals, *c.pCombo, c.frame0, c.frame1, mesh, Record, &on);
		VL::g_bCachedPolyDataCull = false;
		VL::TestMovementForCollision(*pWorld->pGlobals, *c.pCombo, c.frame0, c.frame1, mesh, Record, &off);
		ExpectSameStreams(on, off, nCase, true);
		tally.nContacts += (int)off.size();
		tally.nCasesWithContacts += off.empty() ? 0 : 1;
		c.pCombo->Release();
	}
	pWorld->Finalise();
	delete pWorld;
	return tally;
}

// Spheres and capsules from wheel size to larger than a cell, placed over and into the bumps and
// moved and turned (some by more than the cut's limit of turn) in one step.
TEST_F(CachedPolyDataCull, RandomMotionsOverBumpsGiveTheSameContacts)
{
	VL::CollisionObjectAABBMesh* pMesh = MakeBumpyMesh(7);
	constexpr int k_nCases = 1200;
	CullTally tally = CompareCutOnAndOff(*pMesh, 12345, k_nCases, [](std::mt19937& random, int nCase) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		auto* pCombo = new VL::CollisionObjectCombo();
		for (int i = 0; i < 2; ++i)
		{
			float fRadius = 0.02f + 0.4f * unit(random) * unit(random);
			Vec3 v3Offset(unit(random) - 0.5f, 0.3f * unit(random), unit(random) - 0.5f);
			auto* pSphere = new VL::CollisionObjectSphere();
			pSphere->Set(v3Offset, fRadius);
			pCombo->AddCollisionObject(pSphere);
			pSphere->Release();

			auto* pCapsule = new VL::CollisionObjectCapsule();
			float fHalf = 0.05f + 0.6f * unit(random);
			pCapsule->Set(v3Offset - Vec3(fHalf, 0, 0), v3Offset + Vec3(fHalf, 0.1f * unit(random), 0), 0.02f + 0.3f * unit(random) * unit(random));
			pCombo->AddCollisionObject(pCapsule);
			pCapsule->Release();
		}
		Vec3 v3Start(4.0f * unit(random) - 2.0f, 0.5f * unit(random) - 0.1f, 4.0f * unit(random) - 2.0f);
		Vec3 v3Move = Vec3(unit(random) - 0.5f, unit(random) - 0.7f, unit(random) - 0.5f) * (nCase % 3 == 0 ? 1.0f : 0.2f);
		float fTurn = nCase % 5 == 0 ? 2.0f : 0.3f;
		MFrame frame0 = RandomFrame(random, v3Start, 3.0f);
		MFrame frame1 = nCase % 7 == 0 ? frame0 : MFrame(frame0.m33Rotation, v3Start + v3Move);
		if (nCase % 7 != 0)
		{
			MFrame turn = RandomFrame(random, VL::k_v3Zero, fTurn);
			frame1.m33Rotation = frame0.m33Rotation * turn.m33Rotation;
		}
		if (nCase % 4 == 1)
		{
			// Grazing: axes along the grid's lines or diagonals, gliding along them just over the
			// bumps, where the swept edge tests are worst conditioned.
			static Vec3 const pv3Along[3] = {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0.70710678f, 0, 0.70710678f)};
			Vec3 v3Along = pv3Along[nCase % 3];
			frame0.m33Rotation.SetRotation(Vec3(0, 1, 0), nCase % 2 == 0 ? 0.0f : 1.5707964f);
			frame0.v3Translation.y = 0.12f * unit(random);
			frame1 = frame0;
			frame1.v3Translation += v3Along * (0.6f * unit(random) - 0.3f) + Vec3(0, -0.002f * unit(random), 0);
		}
		return CullCase{pCombo, frame0, frame1};
	});
	// The sweep must really meet the mesh for the comparison to mean anything.
	EXPECT_GT(tally.nCasesWithContacts, k_nCases / 3);
	EXPECT_GT(tally.nContacts, 4000);
	pMesh->Release();
}

// Flat ground of n x n square cells of the given side (two triangles each) around the origin.
VL::CollisionObjectAABBMesh* MakeFlatMesh(int nCells, float fCell)
{
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise((nCells + 1) * (nCells + 1), 2 * nCells * nCells, 6 * nCells * nCells);
	for (int i = 0; i <= nCells; ++i)
		for (int j = 0; j <= nCells; ++j)
			pMesh->AddVertex(Vec3(fCell * (float)(i - nCells / 2), 0.0f, fCell * (float)(j - nCells / 2)));
	for (int i = 0; i < nCells; ++i)
		for (int j = 0; j < nCells; ++j)
		{
			int32_t n = i * (nCells + 1) + j;
			int32_t const pnA[3] = {n, n + nCells + 1, n + nCells + 2};
			int32_t const pnB[3] = {n, n + nCells + 2, n + 1};
			pMesh->AddPolygon(3, pnA, 0u);
			pMesh->AddPolygon(3, pnB, 0u);
		}
	pMesh->BuildTree();
	return pMesh;
}

// A capsule well above flat ground that spins about its own axis does not move, but the ground's
// vertices move round it relative to it, up past its side: the swept vertex tests meet it although
// its axis stays higher than the ground by more than its radius at both ends of the step.
TEST_F(CachedPolyDataCull, CapsulesSpinningOverGroundGiveTheSameContacts)
{
	VL::CollisionObjectAABBMesh* pMesh = MakeFlatMesh(16, 0.25f);
	constexpr int k_nCases = 1500;
	CullTally tally = CompareCutOnAndOff(*pMesh, 31337, k_nCases, [](std::mt19937& random, int nCase) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		float fRadius = 0.03f + 0.1f * unit(random);
		auto* pCombo = new VL::CollisionObjectCombo();
		auto* pCapsule = new VL::CollisionObjectCapsule();
		pCapsule->Set(Vec3(-0.3f, 0.0f, 0.0f), Vec3(0.3f, 0.0f, 0.0f), fRadius);
		pCombo->AddCollisionObject(pCapsule);
		pCapsule->Release();
		MFrame frame0;
		frame0.m33Rotation.SetRotation(Vec3(0, 1, 0), 6.2831853f * unit(random));
		// Higher than the ground by more than the radius and the cut's allowance.
		frame0.v3Translation = Vec3(3.0f * unit(random) - 1.5f, fRadius + 0.012f + 0.03f * unit(random),
			3.0f * unit(random) - 1.5f);
		MFrame frame1 = frame0;
		MFrame spin;
		spin.m33Rotation.SetRotation(Vec3(1, 0, 0), (nCase % 2 == 0 ? 1.0f : -1.0f) * 3.0f * unit(random));
		frame1.m33Rotation = spin.m33Rotation * frame0.m33Rotation;
		return CullCase{pCombo, frame0, frame1};
	});
	EXPECT_GT(tally.nContacts, k_nCases / 4);
	pMesh->Release();
}

// Flat ground tiled with L-shaped hexagons of side 2 and arm 0.5, each turned by a quarter more than
// the last: every arm lies outside the line of its inner edge, so a sphere over an arm is outside
// one of its polygon's edge lines and still touches that polygon's edges.
VL::CollisionObjectAABBMesh* MakeConcaveMesh()
{
	constexpr int k_nTiles = 4;
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(6 * k_nTiles * k_nTiles, k_nTiles * k_nTiles, 6 * k_nTiles * k_nTiles);
	static float const pfCorners[6][2] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 2.0f}, {0.0f, 2.0f}};
	for (int i = 0; i < k_nTiles; ++i)
		for (int j = 0; j < k_nTiles; ++j)
		{
			int nTurn = (i + 2 * j) & 3;
			int32_t pnIndices[6];
			for (int k = 0; k < 6; ++k)
			{
				float fX = pfCorners[k][0] - 1.0f;
				float fZ = pfCorners[k][1] - 1.0f;
				for (int t = 0; t < nTurn; ++t)
				{
					float fTurned = -fZ;
					fZ = fX;
					fX = fTurned;
				}
				pnIndices[k] = pMesh->GetData()->vertices.GetCount();
				pMesh->AddVertex(Vec3(2.0f * (float)(i - k_nTiles / 2) + 1.0f + fX, 0.0f, 2.0f * (float)(j - k_nTiles / 2) + 1.0f + fZ));
			}
			pMesh->AddPolygon(6, pnIndices, 0u);
		}
	pMesh->BuildTree();
	return pMesh;
}

// Spheres dropping and sliding onto concave polygons, many over an arm outside the polygon's inner
// edge line: a sphere there can still meet the arm's edges, so the cut must not take the polygon for
// out of reach.
TEST_F(CachedPolyDataCull, SpheresOverConcavePolygonsGiveTheSameContacts)
{
	VL::CollisionObjectAABBMesh* pMesh = MakeConcaveMesh();
	CullTally tally = CompareCutOnAndOff(*pMesh, 4242, 1500, [](std::mt19937& random, int) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		float fRadius = 0.02f + 0.2f * unit(random);
		auto* pCombo = new VL::CollisionObjectCombo();
		auto* pSphere = new VL::CollisionObjectSphere();
		pSphere->Set(VL::k_v3Zero, fRadius);
		pCombo->AddCollisionObject(pSphere);
		pSphere->Release();
		MFrame frame0;
		frame0.v3Translation = Vec3(7.0f * unit(random) - 3.5f, fRadius + 0.05f * unit(random) + 0.001f, 7.0f * unit(random) - 3.5f);
		MFrame frame1 = frame0;
		frame1.v3Translation += Vec3(0.3f * unit(random) - 0.15f, -0.1f * unit(random) - 0.05f, 0.3f * unit(random) - 0.15f);
		return CullCase{pCombo, frame0, frame1};
	});
	// Only the corner of an L is inside all its edges: the arms give edge and vertex contacts alone.
	EXPECT_GT(tally.nContacts, 40);
	pMesh->Release();
}


class CachedPolyDataCullLines : public CachedPolyDataCull, public ::testing::WithParamInterface<int>
{
};

// Line lists of every length, their lines standing through the bumps near one another and far apart:
// a placed list compares each polygon with its lines' reaches four at a time, and must test the
// lines it meets in their own order, in every group of four and in the last, part-filled one; a list
// too long to place is tested line by line.
TEST_P(CachedPolyDataCullLines, EveryLineOfAListFindsWhatItFindsUncut)
{
	int const nLines = GetParam();
	VL::CollisionObjectAABBMesh* pMesh = MakeBumpyMesh(5);
	constexpr int k_nCases = 40;
	CullTally tally = CompareCutOnAndOff(*pMesh, 4242u + (uint32_t)nLines, k_nCases, [&](std::mt19937& random, int nCase) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		auto* pCombo = new VL::CollisionObjectCombo();
		auto* pLines = new VL::CollisionObjectLineList();
		float fSpread = nCase % 2 == 0 ? 0.3f : 2.4f;
		for (int i = 0; i < nLines; ++i)
		{
			Vec3 v3Foot(fSpread * (unit(random) - 0.5f), 0.0f, fSpread * (unit(random) - 0.5f));
			pLines->AddLine(v3Foot + Vec3(0, 0.3f, 0), v3Foot - Vec3(0.05f * unit(random), 0.3f, 0));
		}
		pLines->UpdateBoundingBox();
		pCombo->AddCollisionObject(pLines);
		pLines->Release();
		MFrame frame0 = RandomFrame(random, Vec3(0.5f * unit(random) - 0.25f, 0.0f, 0.5f * unit(random) - 0.25f), 0.2f);
		return CullCase{pCombo, frame0, frame0};
	});
	// Every line crosses the ground from above, most of them where the cache still had room.
	EXPECT_GE(tally.nContacts, k_nCases * nLines / 2);
	pMesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Lengths, CachedPolyDataCullLines, ::testing::Values(1, 3, 4, 5, 8, 13, 16, 17, 40));

// The wheel rays are placed on whole vectors: every point must come out as MFrame::Transform places
// it, to the bit (a sum taken in another order rounds otherwise), with its fourth word zero, whatever
// the frame's and the point's own fourth words hold; a coordinate that is not a number or infinite
// stays what the plain sums make of it.
TEST(CachedPolyDataPlace, PlacesAPointAsTheFrameTransformsIt)
{
	float const fInf = std::numeric_limits<float>::infinity();
	float const fNaN = std::numeric_limits<float>::quiet_NaN();
	struct PlaceCase
	{
		Vec3 v3Local;
		Vec3 v3Translation;
		float fAngle;
	};
	PlaceCase const pCases[] = {
		{Vec3(0.3f, -0.2f, 0.1f), Vec3(0, 0, 0), 0.0f},
		{Vec3(0.3f, -0.2f, 0.1f), Vec3(12.5f, 0.031f, -47.25f), 0.7f},
		{Vec3(1e-7f, 3e5f, -2.5e-3f), Vec3(-3e4f, 1e-6f, 2.0f), 2.9f},
		{Vec3(-0.0f, 0.0f, -0.0f), Vec3(-0.0f, -0.0f, 0.0f), 1.3f},
		{Vec3(0.25f, fInf, 0.5f), Vec3(1, 2, 3), 0.4f},
		{Vec3(0.25f, 0.5f, fNaN), Vec3(1, 2, 3), -1.1f},
		{Vec3(0.1f, 0.2f, 0.3f), Vec3(fInf, -fInf, 0.0f), 0.0f},
	};
	std::mt19937 random(17);
	for (PlaceCase const& placeCase : pCases)
	{
		for (int nAxis = 0; nAxis < 8; ++nAxis)
		{
			MFrame frame = RandomFrame(random, placeCase.v3Translation, 3.1f);
			if (nAxis == 0)
				frame.m33Rotation.SetRotation(Vec3(0.0f, 1.0f, 0.0f), placeCase.fAngle);
			// Words that are no coordinate, which neither sum may carry into the point.
			Vec3 v3Local = placeCase.v3Local;
			v3Local.fUnused = 7.0f;
			frame.m33Rotation.row[1].fUnused = fNaN;
			frame.v3Translation.fUnused = -3.0f;
			Vec3 v3Placed(99.0f, 99.0f, 99.0f);
			v3Placed.fUnused = 5.0f;
			VL::CachedPolyData_Place(frame, v3Local, v3Placed);
			Vec3 v3Expected = frame.Transform(v3Local);
			EXPECT_TRUE(SameBits(v3Placed, v3Expected) || (std::isnan(v3Placed.x) == std::isnan(v3Expected.x) &&
				std::isnan(v3Placed.y) == std::isnan(v3Expected.y) && std::isnan(v3Placed.z) == std::isnan(v3Expected.z) &&
				std::isnan(v3Expected.x + v3Expected.y + v3Expected.z)))
				<< v3Placed.x << " " << v3Placed.y << " " << v3Placed.z << " for " << v3Expected.x << " "
				<< v3Expected.y << " " << v3Expected.z;
			EXPECT_TRUE(SameBits(v3Placed.fUnused, 0.0f));
		}
	}
}

struct BoardGround
{
	char const* szName;
	int nCells;
	float fCell;  // 0: the bumps
};

void PrintTo(BoardGround const& ground, std::ostream* pOut)
{
	*pOut << ground.szName;
}

class CachedPolyDataCullBoards : public CachedPolyDataCull, public ::testing::WithParamInterface<BoardGround>
{
};

// The game's board (hull, trucks, wheels and wheel rays) resting, rolling, turning, landing and
// tumbling over ground from big flat cells (where the wheels sit well inside a face) to quarter-unit
// cells and bumps (where they sit on seams): the same contacts with the cut on and off, and no list
// of the pair tests ever full (a full list is the one case the cut may change).
TEST_P(CachedPolyDataCullBoards, BoardMotionsGiveTheSameContacts)
{
	BoardGround const& ground = GetParam();
	VL::CollisionObjectAABBMesh* pMesh = ground.fCell > 0.0f ? MakeFlatMesh(ground.nCells, ground.fCell) : MakeBumpyMesh(11);
	VL::CollisionObjectCombo* pBoard = MakeBoardShape();
	VL::g_narrowPhaseDrops = VL::NarrowPhaseDrops();
	constexpr int k_nCases = 1500;
	CullTally tally = CompareCutOnAndOff(*pMesh, 977, k_nCases, [&](std::mt19937& random, int nCase) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		// Over the bumps the board rides their middle height, wheels among the peaks.
		float fHeight = ground.fCell > 0.0f ? 0.0f : 0.02f;
		Vec3 v3Start(3.0f * unit(random) - 1.5f, fHeight + 0.005f * unit(random) - 0.002f, 3.0f * unit(random) - 1.5f);
		MFrame frame0;
		frame0.m33Rotation.SetRotation(Vec3(0, 1, 0), 6.2831853f * unit(random));
		frame0.v3Translation = v3Start;
		int nKind = nCase % 5;
		if (nKind == 3)
			frame0 = RandomFrame(random, v3Start + Vec3(0, 0.1f, 0), 0.6f);  // tilted, on an edge
		MFrame frame1 = frame0;
		if (nKind == 0)
			frame1.v3Translation.y -= 0.001f * unit(random);  // resting, pressed in a little
		else if (nKind == 1)
			frame1.v3Translation += frame0.m33Rotation[0] * (0.1f * unit(random)) - Vec3(0, 0.002f * unit(random), 0);
		else if (nKind == 2)
		{
			frame0.v3Translation.y += 0.05f * unit(random);  // landing
			frame1.v3Translation = frame0.v3Translation + Vec3(0.05f * unit(random), -0.1f * unit(random), 0.0f);
		}
		else
		{
			MFrame turn = RandomFrame(random, VL::k_v3Zero, nKind == 4 ? 1.0f : 0.2f);
			frame1.m33Rotation = frame0.m33Rotation * turn.m33Rotation;
			frame1.v3Translation += Vec3(0.2f * unit(random) - 0.1f, -0.05f * unit(random), 0.2f * unit(random) - 0.1f);
		}
		// The same board every case: the case's reference is let go after it.
		pBoard->AddRef();
		return CullCase{pBoard, frame0, frame1};
	});
	EXPECT_GT(tally.nCasesWithContacts, k_nCases / 3);
	EXPECT_GT(tally.nContacts, k_nCases);
	VL::NarrowPhaseDrops const& drops = VL::g_narrowPhaseDrops;
	EXPECT_EQ(drops.nPointCollisions + drops.nEdgeCollisions + drops.nDisallowedPoints + drops.nDisallowedPointEdges +
			drops.nDisallowedEdges + drops.nPendingEdges + drops.nSkippedShapes,
		0);
	pBoard->Release();
	pMesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Grounds, CachedPolyDataCullBoards,
	::testing::Values(BoardGround{"BigCells", 6, 2.0f}, BoardGround{"UnitCells", 12, 1.0f},
		BoardGround{"QuarterCells", 24, 0.25f}, BoardGround{"Bumps", 0, 0.0f}),
	[](::testing::TestParamInfo<BoardGround> const& info) { return std::string(info.param.szName); });

struct HullGround
{
	char const* szName;
	int nHull;    // 0: the board's deck, 1: a rock of 30 points, 2: a slab thinner than a hair
	int nCells;   // with fCell 0: the bumps
	float fCell;
};

void PrintTo(HullGround const& ground, std::ostream* pOut)
{
	*pOut << ground.szName;
}

class CachedPolyDataCullHulls : public CachedPolyDataCull, public ::testing::WithParamInterface<HullGround>
{
};

std::vector<Vec3> HullPoints(int nHull)
{
	if (nHull == 0)
		return BoardDeckPoints();
	std::vector<Vec3> points;
	if (nHull == 1)
	{
		std::mt19937 random(41);
		std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
		while (points.size() < 30)
		{
			Vec3 v(unit(random), unit(random), unit(random));
			if (v.LengthSqrd() > 0.05f && v.LengthSqrd() <= 1.0f)
				points.push_back(Vec3(0.35f * v.x, 0.2f * v.y, 0.25f * v.z).GetNormalised() * 0.3f);
		}
		return points;
	}
	// An octagon 0.3 across and 0.0002 thick: the triangles from its centre to its rim edges are
	// slivers.
	for (int i = 0; i < 8; ++i)
	{
		float fAngle = 0.7853982f * (float)i + 0.3f;
		for (float fY : {-0.0001f, 0.0001f})
			points.push_back(Vec3(0.3f * std::cos(fAngle), fY, 0.2f * std::sin(fAngle)));
	}
	return points;
}

// Hulls lying on the ground any way up (the board upside down among them, as boards end up after a
// fall), pressed in, sliding, turning and still: the hull's edge tests skip pairs of edges that lie
// apart, and must find the same contacts in the same order as without the cut.
TEST_P(CachedPolyDataCullHulls, HullsLyingAnyWayUpGiveTheSameContacts)
{
	HullGround const& ground = GetParam();
	VL::CollisionObjectAABBMesh* pMesh = ground.fCell > 0.0f ? MakeFlatMesh(ground.nCells, ground.fCell) : MakeBumpyMesh(5);
	std::vector<Vec3> points = HullPoints(ground.nHull);
	auto* pCombo = new VL::CollisionObjectCombo();
	VL::CollisionObjectConvex* pHull = BoardCollisionShape_CreateHull(points.data(), (int)points.size());
	ASSERT_NE(pHull, nullptr);
	pCombo->AddCollisionObject(pHull);
	pHull->Release();
	constexpr int k_nCases = 700;
	CullTally tally = CompareCutOnAndOff(*pMesh, 2024, k_nCases, [&](std::mt19937& random, int nCase) {
		std::uniform_real_distribution<float> unit(0.0f, 1.0f);
		MFrame frame0;
		int nKind = nCase % 5;
		if (nCase % 3 == 0)
		{
			// Upside down, turned about the vertical.
			MFrame yaw;
			yaw.m33Rotation.SetRotation(Vec3(0, 1, 0), 6.2831853f * unit(random));
			frame0.m33Rotation.SetRotation(Vec3(1, 0, 0), 3.1415927f);
			frame0.m33Rotation = frame0.m33Rotation * yaw.m33Rotation;
		}
		else
			frame0 = RandomFrame(random, VL::k_v3Zero, 3.1415927f);
		// Lowest point just above or just into the ground (the bumps' middle height).
		float fLowest = 1e9f;
		for (Vec3 const& v : points)
			fLowest = std::fmin(fLowest, frame0.m33Rotation.Rotate(v).y);
		float fGap = ground.fCell > 0.0f ? 0.01f * unit(random) - 0.004f : 0.2f * unit(random) - 0.1f;
		frame0.v3Translation = Vec3(3.0f * unit(random) - 1.5f, fGap - fLowest, 3.0f * unit(random) - 1.5f);
		MFrame frame1 = frame0;
		float fHeading = 6.2831853f * unit(random);
		Vec3 v3Slide(std::cos(fHeading), 0.0f, std::sin(fHeading));
		if (nKind == 0)
			frame1.v3Translation.y -= 0.003f * unit(random);  // pressed in
		else if (nKind == 1)
			frame1.v3Translation += v3Slide * (0.1f * unit(random)) - Vec3(0, 0.002f * unit(random), 0);
		else if (nKind == 2 || nKind == 3)
		{
			MFrame turn = RandomFrame(random, VL::k_v3Zero, nKind == 2 ? 0.1f : 0.5f);
			frame1.m33Rotation = frame0.m33Rotation * turn.m33Rotation;
			frame1.v3Translation += v3Slide * (0.05f * unit(random)) - Vec3(0, 0.01f * unit(random), 0);
		}
		// nKind 4 stays still: the edges are then only tried where they cross.
		pCombo->AddRef();
		return CullCase{pCombo, frame0, frame1};
	});
	EXPECT_GT(tally.nCasesWithContacts, k_nCases / 3);
	EXPECT_GT(tally.nContacts, k_nCases / 2);
	pCombo->Release();
	pMesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Shapes, CachedPolyDataCullHulls,
	::testing::Values(HullGround{"BoardOnUnitCells", 0, 12, 1.0f}, HullGround{"BoardOnQuarterCells", 0, 24, 0.25f},
		HullGround{"BoardOnBumps", 0, 0, 0.0f}, HullGround{"RockOnUnitCells", 1, 12, 1.0f},
		HullGround{"RockOnBumps", 1, 0, 0.0f}, HullGround{"SlabOnQuarterCells", 2, 24, 0.25f},
		HullGround{"SlabOnBumps", 2, 0, 0.0f}),
	[](::testing::TestParamInfo<HullGround> const& info) { return std::string(info.param.szName); });

struct StreamLog
{
	std::vector<Collision> contacts;
};

StreamLog* s_pStreamLog = nullptr;
constexpr float k_fStep = 0.016f;

bool OnPreCollision(VL::PreCollision& c)
{
	s_pStreamLog->contacts.push_back(c);
	return true;
}

// Boards tumbling onto the bumps and sliding off them in a stepped world: the whole stream the
// pre-collision callback sees, steps included, is the same with the cut on and off.
std::vector<Collision> RunBoards(bool bCull)
{
	VL::g_bCachedPolyDataCull = bCull;
	StreamLog log;
	s_pStreamLog = &log;
	auto* pWorld = new VL::Physics();
	ApplyGameSettings(*pWorld);
	pWorld->SetupSimulation();
	pWorld->pfnPreCollisionCallBack = OnPreCollision;
	VL::CollisionObjectAABBMesh* pMesh = MakeBumpyMesh(3);
	auto* pGroundBody = new VL::DynamicObject();
	pGroundBody->Initialise(pMesh);
	pMesh->Release();
	auto* pGround = new VL::StaticObject();
	pGround->SetDynamicObject(pGroundBody);
	pGroundBody->Release();
	pWorld->AddStaticObject(pGround);
	std::vector<VL::DynamicObject*> bodies;
	for (int i = 0; i < 3; ++i)
	{
		MFrame frame;
		frame.m33Rotation.SetRotation(Vec3(0.3f, 1.0f, 0.2f * (float)i).GetNormalised(), 0.7f * (float)i + 0.2f);
		frame.v3Translation = Vec3(-1.2f + 1.1f * (float)i, 0.5f + 0.2f * (float)i, 0.4f * (float)i - 0.6f);
		VL::DynamicObject* pBody = MakeBody(MakeBoardShape(), frame);
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
	}
	for (int nStep = 0; nStep < 240; ++nStep)
		pWorld->Update(k_fStep);
	pWorld->Finalise();
	delete pWorld;
	for (VL::DynamicObject* pBody : bodies)
		pBody->Release();
	pGround->Release();
	s_pStreamLog = nullptr;
	return log.contacts;
}

TEST_F(CachedPolyDataCull, SteppedBoardsOnBumpsSeeTheSameContacts)
{
	std::vector<Collision> on = RunBoards(true);
	std::vector<Collision> off = RunBoards(false);
	EXPECT_GT(off.size(), 500u);
	ExpectSameStreams(on, off, 0, false);
}

} // namespace
