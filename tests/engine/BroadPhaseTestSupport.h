/*
 * Gives broad-phase tests a common item type, query wrappers, seeded random geometry and a
 * brute-force check. The wrappers gather a division's callbacks into a vector, which keeps repeats
 * visible. The check then compares that vector with direct overlap tests on all items, so a
 * division may report too many candidates but never miss one or repeat one.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/SpaceDivision.h"

// An item for broad-phase tests: a world box, an own (shape) box that defaults to the world box,
// and the memory a body lends to the compressed octree.
struct BroadPhaseItem : VL::SpaceDivisionObject
{
	VL::AABB box;
	VL::AABB localBox;
	bool bOwnLocalBox = false;
	alignas(16) unsigned char aNodeMemory[144] = {};

	VL::Vec3 const& GetCollisionGridWorldPos() const override { return box.v3Centre; }
	VL::AABB const& GetCollisionGridWorldAABB() const override { return box; }
	VL::AABB const& GetCollisionGridGetLocalAABB() const override { return bOwnLocalBox ? localBox : box; }
	void* GetSpaceDivisionNodeMemory() override { return aNodeMemory; }
	int GetSpaceDivisionNodeMemorySize() override { return int(sizeof(aNodeMemory)); }
};

// Both casts are unchecked: pUser must point to a vector of BroadPhaseItem pointers, and each
// object in the division must be a BroadPhaseItem.
inline void CollectBroadPhaseItem(VL::SpaceDivisionObject& object, void* pUser)
{
	static_cast<std::vector<BroadPhaseItem*>*>(pUser)->push_back(static_cast<BroadPhaseItem*>(&object));
}

inline std::vector<BroadPhaseItem*> QueryBroadPhaseBox(VL::SpaceDivision& division, VL::AABB const& box)
{
	std::vector<BroadPhaseItem*> found;
	division.ForAllIntersections(box, CollectBroadPhaseItem, &found);
	return found;
}

inline std::vector<BroadPhaseItem*> QueryBroadPhaseSegment(VL::SpaceDivision& division, VL::Vec3 const& a, VL::Vec3 const& b)
{
	std::vector<BroadPhaseItem*> found;
	division.ForAllIntersectionsWithLineSegment(a, b, CollectBroadPhaseItem, &found);
	return found;
}

inline bool Reports(std::vector<BroadPhaseItem*> const& found, BroadPhaseItem const* pItem)
{
	return std::find(found.begin(), found.end(), pItem) != found.end();
}

// Slab test of a segment against a box, on the axes whose flag is set.
inline bool SegmentTouchesBox(VL::Vec3 const& a, VL::Vec3 const& b, VL::AABB const& box, bool const abAxes[3])
{
	// The part of the segment, as fractions from a to b, that lies inside every slab handled so
	// far.
	float fMin = 0.0f, fMax = 1.0f;
	for (int i = 0; i < 3; ++i)
	{
		if (!abAxes[i])
			continue;
		float d = b[i] - a[i];
		float lo = box.v3Centre[i] - box.v3HalfExtent[i];
		float hi = box.v3Centre[i] + box.v3HalfExtent[i];
		// A segment almost parallel to the slab would divide by nearly zero, so its start alone
		// decides: outside the slab it misses, otherwise this axis sets no limit.
		if (std::fabs(d) < 1e-6f)
		{
			if (a[i] < lo || a[i] > hi)
				return false;
			continue;
		}
		// From 0 to 10 against a slab of 2 to 4, the fractions are 0.2 and 0.4. Running the other
		// way they come out reversed, hence the swap.
		float t0 = (lo - a[i]) / d, t1 = (hi - a[i]) / d;
		if (t0 > t1)
			std::swap(t0, t1);
		fMin = std::max(fMin, t0);
		fMax = std::min(fMax, t1);
		// Equal limits still pass, so touching a face, edge or corner counts as a hit.
		if (fMin > fMax)
			return false;
	}
	return true;
}

// One generator feeds all the draws, so adding or reordering calls changes the geometry that
// follows for a given seed.
class BroadPhaseRandom
{
public:
	explicit BroadPhaseRandom(unsigned nSeed) : random(nSeed) {}
	float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
	// Returns 0 to nCount - 1, so nCount must be at least 1.
	int Index(int nCount) { return std::uniform_int_distribution<int>(0, nCount - 1)(random); }
	VL::Vec3 Point(float fWorld) { return VL::Vec3(Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld), Uniform(-fWorld, fWorld)); }
	VL::AABB Box(float fWorld, float fMinHalf, float fMaxHalf)
	{
		VL::Vec3 c = Point(fWorld);
		VL::Vec3 h(Uniform(fMinHalf, fMaxHalf), Uniform(fMinHalf, fMaxHalf), Uniform(fMinHalf, fMaxHalf));
		return VL::AABB(c, h);
	}

private:
	std::mt19937 random;
};

// Checks that box and segment queries report every item that truly touches them (on the axes the
// broad phase looks at), and no item twice.
inline void ExpectCandidatesContainTheExactSets(VL::SpaceDivision& division, std::vector<BroadPhaseItem>& items,
	BroadPhaseRandom& random, int nQueries, float fWorld, bool const abAxes[3])
{
	for (int q = 0; q < nQueries; ++q)
	{
		VL::AABB query = random.Box(fWorld, 0.0f, fWorld * 0.05f);
		std::vector<BroadPhaseItem*> found = QueryBroadPhaseBox(division, query);
		std::set<BroadPhaseItem*> foundSet(found.begin(), found.end());
		ASSERT_EQ(foundSet.size(), found.size()) << "an item was reported twice";
		for (BroadPhaseItem& item : items)
		{
			// Items with a null ppSpaceDivisionLinkBack are not required. Overlap is tested on all
			// three axes even if the division looks at fewer, since a true overlap also holds on
			// any subset.
			bool bMust = item.ppSpaceDivisionLinkBack && item.box.Overlaps(query);
			ASSERT_TRUE(!bMust || foundSet.count(&item)) << "box query " << q << " missed an overlapping item";
		}

		VL::Vec3 a = random.Point(fWorld), b = random.Point(fWorld);
		// Every fourth segment runs along an axis, every eighth is a point.
		if (q % 4 == 1)
		{
			b = a;
			// The axis varies with q: query 1 runs along y, 5 along z and 9 along x. The end may
			// lie up to twice fWorld from the origin.
			b[q % 3] += random.Uniform(-fWorld, fWorld);
		}
		if (q % 8 == 3)
			b = a;
		std::vector<BroadPhaseItem*> hits = QueryBroadPhaseSegment(division, a, b);
		std::set<BroadPhaseItem*> hitSet(hits.begin(), hits.end());
		ASSERT_EQ(hitSet.size(), hits.size()) << "an item was reported twice";
		for (BroadPhaseItem& item : items)
		{
			// Ignoring an unflagged axis widens what must be found: the division cannot rule an
			// item out by an axis it does not look at.
			bool bMust = item.ppSpaceDivisionLinkBack && SegmentTouchesBox(a, b, item.box, abAxes);
			ASSERT_TRUE(!bMust || hitSet.count(&item)) << "segment query " << q << " missed an item";
		}
	}
}
