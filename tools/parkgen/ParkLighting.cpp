/*
 * Computes a park's light as an octree of packed colour codes by casting rays at the collision
 * mesh. ParkLighting_Build boxes the park and hands its eight top cells to threads; each Builder
 * splits its cell recursively, sampling the children's centres and stopping where the light is
 * even enough. Graft then joins the lists under one root, and light is averaged from the leaves
 * upwards. The geometry must be initialised first, and the threads share it and the scene for
 * reading only.
 */
#include "ParkLighting.h"

#include <algorithm>
#include <cmath>
#include <thread>

using VL::Vec3;

namespace
{

constexpr int k_nSkyRays = 32;
constexpr float k_fRayLength = 400.0f;
constexpr uint32_t k_nMaxDepth = 8;
constexpr float k_fNear = 3.0f;

bool NearPolygons(const ParkGeometry& geometry, const Vec3& v3Min, const Vec3& v3Max)
{
	bool bFound = false;
	const VL::AABB box = VL::AABB::FromMinMax(v3Min - Vec3(k_fNear, k_fNear, k_fNear), v3Max + Vec3(k_fNear, k_fNear, k_fNear));
	geometry.pMesh->GetData()->tree.ParseAABBTree(box, [](VL::AABBTree::Item*, void* pUser) { *static_cast<bool*>(pUser) = true; },
		&bFound);
	return bFound;
}

// Full brightness would land one past the top level, so it is clamped: 1.0 with 8 levels gives 8,
// stored as 7.
int Channel(float fValue, int nLevels)
{
	const int n = int(fValue * float(nLevels));
	return std::clamp(n, 0, nLevels - 1);
}

// Red takes bits 0 to 2, green 3 to 5 and blue 6 and 7: a half in each channel gives 4, 4 and 2,
// packed as 164.
uint8_t Code(const Vec3& v3Colour)
{
	return uint8_t(Channel(v3Colour.x, 8) | (Channel(v3Colour.y, 8) << 3) | (Channel(v3Colour.z, 4) << 6));
}

// Light codes are compared channel by channel.
bool Differs(uint8_t a, uint8_t b)
{
	const int pnShift[3] = {0, 3, 6};
	const int pnMask[3] = {7, 7, 3};
	for (int c = 0; c < 3; ++c)
	{
		if (std::abs(((a >> pnShift[c]) & pnMask[c]) - ((b >> pnShift[c]) & pnMask[c])) > 1)
			return true;
	}
	return false;
}

// Each channel is averaged apart and rounded to nearest: eight reds adding up to 12 give (12 + 4)
// / 8 = 2. The count must not be 0.
uint8_t Mean(const uint8_t* pnCodes, int nCount)
{
	int pnSum[3] = {0, 0, 0};
	for (int i = 0; i < nCount; ++i)
	{
		pnSum[0] += pnCodes[i] & 7;
		pnSum[1] += (pnCodes[i] >> 3) & 7;
		pnSum[2] += pnCodes[i] >> 6;
	}
	const int nHalf = nCount / 2;
	return uint8_t(((pnSum[0] + nHalf) / nCount) | (((pnSum[1] + nHalf) / nCount) << 3) | (((pnSum[2] + nHalf) / nCount) << 6));
}

struct Builder
{
	const ParkScene& scene;
	const ParkGeometry& geometry;
	std::vector<OctreeData::Node> nodes;

	// Builds the subtree of a cell into this builder's node list; the index of its root.
	int32_t Build(const Vec3& v3Min, const Vec3& v3Max, uint32_t nDepth, uint8_t nCentreCode)
	{
		// The node is added before its children, so a subtree's root is the first in its list,
		// which Graft relies on. It is kept as an index because later additions can move the list.
		const int32_t nIndex = int32_t(nodes.size());
		nodes.push_back(OctreeData::Node());
		nodes[size_t(nIndex)].nLight = nCentreCode;
		if (nDepth == k_nMaxDepth)
			return nIndex;
		const Vec3 v3Centre = (v3Min + v3Max) * 0.5f;
		uint8_t pnChildCodes[8];
		Vec3 pv3Min[8], pv3Max[8];
		bool bVaries = false;
		for (int k = 0; k < 8; ++k)
		{
			pv3Min[k] = Vec3(k & 1 ? v3Centre.x : v3Min.x, k & 2 ? v3Centre.y : v3Min.y, k & 4 ? v3Centre.z : v3Min.z);
			pv3Max[k] = Vec3(k & 1 ? v3Max.x : v3Centre.x, k & 2 ? v3Max.y : v3Centre.y, k & 4 ? v3Max.z : v3Centre.z);
			pnChildCodes[k] = ParkLighting_Sample(scene, geometry, (pv3Min[k] + pv3Max[k]) * 0.5f);
			// Every child is sampled even once a difference is found, since its code is passed
			// down when the cell splits. Children are compared with the first and the centre, not
			// with each other: 2 and 4 around a 3 still count as even.
			bVaries = bVaries || Differs(pnChildCodes[k], pnChildCodes[0]) || Differs(pnChildCodes[k], nCentreCode);
		}
		// The first levels always split, so that no large cell hides what lies in it.
		if (!bVaries && nDepth >= 3 && (nDepth >= scene.nLightNearDepth || !NearPolygons(geometry, v3Min, v3Max)))
			return nIndex;
		for (int k = 0; k < 8; ++k)
		{
			const int32_t nChild = Build(pv3Min[k], pv3Max[k], nDepth + 1, pnChildCodes[k]);
			nodes[size_t(nIndex)].pnChildren[k] = nChild;
		}
		uint8_t pnBuilt[8];
		for (int k = 0; k < 8; ++k)
			pnBuilt[k] = nodes[size_t(nodes[size_t(nIndex)].pnChildren[k])].nLight;
		// The children's light is final by now, so their mean replaces the single sample taken at
		// the centre.
		nodes[size_t(nIndex)].nLight = Mean(pnBuilt, 8);
		return nIndex;
	}
};

// Appends a subtree built elsewhere, renumbering its nodes.
int32_t Graft(std::vector<OctreeData::Node>& target, const std::vector<OctreeData::Node>& source)
{
	// Links are shifted by the target's size before the append: with one node there already, child
	// 5 becomes 6. Negative links mean no child and stay as they are.
	const int32_t nBase = int32_t(target.size());
	for (OctreeData::Node node : source)
	{
		for (int32_t& nChild : node.pnChildren)
		{
			if (nChild >= 0)
				nChild += nBase;
		}
		target.push_back(node);
	}
	return nBase;
}

} // namespace

uint8_t ParkLighting_Sample(const ParkScene& scene, const ParkGeometry& geometry, const Vec3& v3Point)
{
	// Inside a solid (under an upward face with no downward face between): lift onto its top.
	Vec3 v3At = v3Point;
	// The mesh answers only to a face's front, so the ray down finds a top surface and the ray
	// back up finds a ceiling. A point under a bridge meets that ceiling and stays where it is.
	const ParkGeometry::Hit top = geometry.TestSegment(Vec3(v3Point.x, v3Point.y + 200.0f, v3Point.z), v3Point);
	if (top.bHit)
	{
		const ParkGeometry::Hit roof = geometry.TestSegment(v3Point, top.v3Position);
		if (!roof.bHit)
			v3At = top.v3Position + Vec3(0.0f, 0.5f, 0.0f);
	}

	int nOpen = 0;
	for (int i = 0; i < k_nSkyRays; ++i)
	{
		// An even spread over the sky, the same for every sample.
		const float z = (float(i) + 0.5f) / float(k_nSkyRays);
		// Equal steps in height cut the half sphere into bands of equal area, so each ray can
		// count the same.
		const float r = std::sqrt(1.0f - z * z);
		const float fAngle = float(i) * 2.3999632f;
		const Vec3 v3Ray(r * std::cos(fAngle), z, r * std::sin(fAngle));
		if (!geometry.TestSegment(v3At, v3At + v3Ray * k_fRayLength).bHit)
			++nOpen;
	}
	const float fSky = float(nOpen) / float(k_nSkyRays);
	const float fSun = geometry.TestSegment(v3At, v3At + scene.v3SunDirection * k_fRayLength).bHit ? 0.0f : 1.0f;
	return Code(scene.v3SkyColour * fSky + scene.v3SunColour * fSun);
}

OctreeData ParkLighting_Build(const ParkScene& scene, const ParkGeometry& geometry, const ParkFileData& park)
{
	OctreeData octree;
	Vec3 v3Min = park.collisionVertices.empty() ? Vec3() : park.collisionVertices[0];
	Vec3 v3Max = v3Min;
	for (const Vec3& v3 : park.collisionVertices)
	{
		v3Min = VL::Min(v3Min, v3);
		v3Max = VL::Max(v3Max, v3);
	}
	octree.v3Min = v3Min - Vec3(2.0f, 0.0f, 2.0f);
	octree.v3Max = v3Max + Vec3(2.0f, 15.0f, 2.0f);
	octree.nDepth = k_nMaxDepth;

	// The eight top cells are built side by side, each into its own list, then put together in
	// order: the file comes out the same whatever the threads do.
	const Vec3 v3Centre = (octree.v3Min + octree.v3Max) * 0.5f;
	std::vector<Builder> builders;
	for (int k = 0; k < 8; ++k)
		builders.push_back(Builder{scene, geometry, {}});
	std::vector<std::thread> threads;
	// The hardware count may be reported as 0, which still has to give one thread.
	const unsigned nThreads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
	for (unsigned t = 0; t < nThreads; ++t)
	{
		threads.emplace_back([&, t]() {
			// Cells are dealt out in strides: with three threads the first takes 0, 3 and 6, the
			// second 1, 4 and 7, the third 2 and 5.
			for (int k = int(t); k < 8; k += int(nThreads))
			{
				const Vec3 a(k & 1 ? v3Centre.x : octree.v3Min.x, k & 2 ? v3Centre.y : octree.v3Min.y, k & 4 ? v3Centre.z : octree.v3Min.z);
				const Vec3 b(k & 1 ? octree.v3Max.x : v3Centre.x, k & 2 ? octree.v3Max.y : v3Centre.y, k & 4 ? octree.v3Max.z : v3Centre.z);
				builders[size_t(k)].Build(a, b, 1, ParkLighting_Sample(scene, geometry, (a + b) * 0.5f));
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();

	// The root goes in first to hold index 0; the grafted subtrees follow it.
	octree.nodes.push_back(OctreeData::Node());
	uint8_t pnCodes[8];
	for (int k = 0; k < 8; ++k)
	{
		const int32_t nChild = Graft(octree.nodes, builders[size_t(k)].nodes);
		octree.nodes[0].pnChildren[k] = nChild;
		pnCodes[k] = octree.nodes[size_t(nChild)].nLight;
	}
	octree.nodes[0].nLight = Mean(pnCodes, 8);
	return octree;
}
