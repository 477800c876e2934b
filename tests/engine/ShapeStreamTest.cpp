/*
 * Checks that collision shapes survive being saved to bytes and loaded again, and that damaged
 * bytes are refused. Maker functions build small known shapes, Save and Load pass them through a
 * MemorySerialiser, and IsEmpty tells whether a failed load left anything behind. Parameterised
 * tests run round trips and truncations over five kinds of shape, while further tests patch chosen
 * words of a saved shape and expect the load to fail. The patched offsets follow from the stream
 * layout, so a change to the format or to a maker's contents changes those numbers as well.
 */
#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "media/MemorySerialiser.h"

#include "support/EngineTestFixture.h"

#include <bit>
#include <cstring>
#include <limits>
#include <ostream>
#include <functional>
#include <vector>

namespace
{

using VL::AABB;
using VL::Collision;
using VL::CollisionObject;
using VL::CollisionObjectAABBMesh;
using VL::CollisionObjectCapsule;
using VL::CollisionObjectCombo;
using VL::CollisionObjectLineList;
using VL::CollisionObjectSimple;
using VL::CollisionObjectSphere;
using VL::Vec3;

// Save and Load default to this version. A mesh can also be loaded as the older 1011, but not
// saved as it.
VL::Version const k_current = VL::g_fileVersion;

// A serialiser made without data writes, so the same Serialise call that loads a shape fills a
// byte buffer here. A failed save marks the test as failed but does not stop the caller.
std::vector<uint8_t> Save(CollisionObject& shape, VL::Version version = k_current)
{
	MemorySerialiser serialiser;
	EXPECT_TRUE(shape.Serialise(serialiser, version));
	return serialiser.GetBytes();
}

// Handing the serialiser existing bytes makes it read. The result is returned unchecked because
// many callers expect a failure, and the shape may already hold contents.
bool Load(CollisionObject& shape, std::vector<uint8_t> const& bytes, VL::Version version = k_current)
{
	MemorySerialiser serialiser(bytes.data(), bytes.size());
	return shape.Serialise(serialiser, version);
}

// Like the other makers, hands the caller a new shape whose reference the caller must Release.
CollisionObjectSphere* MakeSphere()
{
	CollisionObjectSphere* p = new CollisionObjectSphere();
	p->Set(Vec3(1, 2, 3), 0.75f);
	return p;
}

CollisionObjectCapsule* MakeCapsule()
{
	CollisionObjectCapsule* p = new CollisionObjectCapsule();
	p->Set(Vec3(-1, 0, 0), Vec3(1, 0.5f, 0), 0.25f);
	return p;
}

CollisionObjectLineList* MakeLineList()
{
	CollisionObjectLineList* p = new CollisionObjectLineList();
	p->AddLine(Vec3(0, 0, 0), Vec3(0, -1, 0));
	p->AddLine(Vec3(1, 0, 0), Vec3(1, -1, 0));
	p->AddLine(Vec3(1, 0, 1), Vec3(1, -1, 1));
	return p;
}

// The compound keeps its own reference to each child, so the maker's is dropped right after
// adding; otherwise the children would outlive the compound. The sphere must stay first for tests
// that patch the first child's type.
CollisionObjectCombo* MakeCombo()
{
	CollisionObjectCombo* p = new CollisionObjectCombo();
	CollisionObjectSimple* children[3] = {MakeSphere(), MakeCapsule(), MakeLineList()};
	for (CollisionObjectSimple* pChild : children)
	{
		p->AddCollisionObject(pChild);
		pChild->Release();
	}
	return p;
}

// Two triangles, a quad and a degenerate polygon, in the plane y = 0.
CollisionObjectAABBMesh* MakeMesh()
{
	CollisionObjectAABBMesh* p = new CollisionObjectAABBMesh();
	// Six vertices, four polygons and 3 + 3 + 3 + 4 = 13 vertex indices.
	p->Initialise(6, 4, 13);
	p->AddVertex(Vec3(0, 0, 0));
	p->AddVertex(Vec3(1, 0, 0));
	p->AddVertex(Vec3(0, 0, 1));
	p->AddVertex(Vec3(1, 0, 1));
	p->AddVertex(Vec3(3, 0, 0));
	p->AddVertex(Vec3(3, 0, 1));
	int first[3] = {0, 1, 2};
	int second[3] = {1, 3, 2};
	int quad[4] = {1, 4, 5, 3};
	// Naming vertex 0 three times gives a polygon without area. It still counts as a polygon but
	// gets no leaf, so the tree has three items for four polygons, and the quad keeps polygon
	// index 3.
	int flat[3] = {0, 0, 0};
	p->AddPolygon(3, first, 10);
	p->AddPolygon(3, second, 11);
	p->AddPolygon(3, flat, 12);
	p->AddPolygon(4, quad, 13);
	// Comes last because the tree is made from the polygons added. Three items give five nodes:
	// leaves 0 to 2, the root at 3 and one internal node at 4.
	p->BuildTree();
	return p;
}

// Supplies a blank target of the right class, which the caller has to choose because the stream of
// a lone shape does not carry its type.
CollisionObject* MakeEmptyOfType(int nType)
{
	switch (nType)
	{
	case CollisionObject::eTypeAABBMesh:
		return new CollisionObjectAABBMesh();
	case CollisionObject::eTypeCombo:
		return new CollisionObjectCombo();
	default:
		return CollisionObjectCombo::CreateSimpleShape(nType);
	}
}

// Compares the fields of each type with those of a shape without contents, so a load that fails
// halfway cannot leave part of the old or new data unnoticed. An unknown type counts as not empty,
// which fails the expecting test.
bool IsEmpty(CollisionObject const& shape)
{
	switch (shape.GetType())
	{
	case CollisionObject::eTypeSphere:
	{
		auto const& s = static_cast<CollisionObjectSphere const&>(shape);
		return s.fRadius == 0.0f && s.v3Centre == VL::k_v3Zero && s.GetAABB().v3HalfExtent == VL::k_v3Zero;
	}
	case CollisionObject::eTypeCapsule:
	{
		auto const& c = static_cast<CollisionObjectCapsule const&>(shape);
		return c.fRadius == 0.0f && c.v3PointA == VL::k_v3Zero && c.v3PointB == VL::k_v3Zero;
	}
	case CollisionObject::eTypeLineList:
		return static_cast<CollisionObjectLineList const&>(shape).lines.GetCount() == 0 &&
			   shape.GetAABB().v3HalfExtent == VL::k_v3Zero;
	case CollisionObject::eTypeCombo:
	{
		auto const& c = static_cast<CollisionObjectCombo const&>(shape);
		// The line list is also reachable through GetLineList, so that pointer has to be cleared
		// together with the children.
		return c.GetNumChildren() == 0 && c.GetLineList() == nullptr && c.GetAABB().v3HalfExtent == VL::k_v3Zero &&
			   c.GetAABB().v3Centre == VL::k_v3Zero;
	}
	case CollisionObject::eTypeAABBMesh:
	{
		auto const& m = static_cast<CollisionObjectAABBMesh const&>(shape);
		// An emptied mesh still has its data object. Its arrays are empty and the root is -1,
		// because 0 would name a node.
		return m.GetData() != nullptr && m.GetNumPolygons() == 0 && m.GetData()->polygonWords.GetCount() == 0 &&
			   m.GetData()->vertices.GetCount() == 0 && m.GetData()->tree.nRoot == -1 &&
			   m.GetAABB().v3HalfExtent == VL::k_v3Zero;
	}
	default:
		return false;
	}
}

struct ShapeCase
{
	char const* szName;
	// Makes a fresh shape at each call; the truncation test needs a full one for every prefix.
	std::function<CollisionObject*()> fnMake;
	int nExpectedBytes;  // -1: not checked
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of ShapeCase.
void PrintTo(ShapeCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ShapeStream : public EngineTestFixtureT<::testing::TestWithParam<ShapeCase>>
{
};

// Saving the loaded shape again must give identical bytes, which catches a misread field even
// where the box and the line tests would not show it.
TEST_P(ShapeStream, RoundTrips)
{
	CollisionObject* pOriginal = GetParam().fnMake();
	std::vector<uint8_t> bytes = Save(*pOriginal);
	if (GetParam().nExpectedBytes >= 0)
	{
		EXPECT_EQ((int)bytes.size(), GetParam().nExpectedBytes);
	}

	// Starts blank, so whatever matches the original afterwards came from the bytes.
	CollisionObject* pLoaded = MakeEmptyOfType(pOriginal->GetType());
	ASSERT_TRUE(Load(*pLoaded, bytes));
	EXPECT_EQ(Save(*pLoaded), bytes);
	EXPECT_EQ(pLoaded->GetAABB().v3Centre, pOriginal->GetAABB().v3Centre);
	EXPECT_EQ(pLoaded->GetAABB().v3HalfExtent, pOriginal->GetAABB().v3HalfExtent);

	// The loaded shape answers line tests like the original.
	Vec3 v3Starts[3] = {Vec3(-3, 2, 0.3f), Vec3(0.4f, 3, 0.3f), Vec3(2.0f, 4, 0.5f)};
	for (Vec3 const& v3Start : v3Starts)
	{
		// The common target (0.5, 0, 0.4) lies on the mesh's first triangle, since 0.5 + 0.4 is
		// below 1.
		Vec3 v3Direction = (Vec3(0.5f, 0, 0.4f) - v3Start).GetNormalised();
		Collision a, b;
		a.fFraction = b.fFraction = 1.0f;
		// Both results start from the same limits, so a difference afterwards comes from the
		// shapes.
		a.fDistance = b.fDistance = 20.0f;
		EXPECT_EQ(pOriginal->TestLineForCollision(v3Start, v3Direction, 20.0f, a),
			pLoaded->TestLineForCollision(v3Start, v3Direction, 20.0f, b));
		EXPECT_EQ(a.fDistance, b.fDistance);
		EXPECT_EQ(a.nPolygonIndex, b.nPolygonIndex);
	}
	pOriginal->Release();
	pLoaded->Release();
}

// Tries every length short of the whole: for the 20-byte sphere, prefixes of 0 to 19 bytes.
TEST_P(ShapeStream, EveryTruncationFailsAndLeavesTheShapeEmpty)
{
	CollisionObject* pOriginal = GetParam().fnMake();
	std::vector<uint8_t> bytes = Save(*pOriginal);
	for (size_t nSize = 0; nSize < bytes.size(); ++nSize)
	{
		// Loaded over a full shape, so that emptiness is the load's doing.
		CollisionObject* pLoaded = GetParam().fnMake();
		std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + (long)nSize);
		EXPECT_FALSE(Load(*pLoaded, prefix)) << nSize << " bytes";
		EXPECT_TRUE(IsEmpty(*pLoaded)) << nSize << " bytes";
		pLoaded->Release();
	}
	pOriginal->Release();
}

// The sizes spell out the layout. A line list is a count and 32 bytes per line, 4 + 96 = 100. A
// compound is a 32-byte box, a child count and each child behind a 4-byte type, 36 + 24 + 40 + 104
// = 204. The last argument names the cases, and GoogleTest needs those names to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, ShapeStream,
	::testing::Values(ShapeCase{"Sphere", [] { return MakeSphere(); }, 16 + 4},
		ShapeCase{"Capsule", [] { return MakeCapsule(); }, 16 + 16 + 4},
		ShapeCase{"LineList", [] { return MakeLineList(); }, 4 + 3 * 32},
		ShapeCase{"Combo", [] { return MakeCombo(); }, 32 + 4 + (4 + 20) + (4 + 36) + (4 + 100)},
		ShapeCase{"Mesh", [] { return MakeMesh(); }, -1}),
	[](::testing::TestParamInfo<ShapeCase> const& info) { return std::string(info.param.szName); });

class ShapeStreamTest : public EngineTestFixture
{
};

// Uses memcpy because an offset into a byte vector need not be aligned for an int32_t. A failing
// ASSERT_LE leaves only this function, not the calling test, and compiles here because the
// function returns void.
void PutWord(std::vector<uint8_t>& bytes, size_t nOffset, int32_t nValue)
{
	ASSERT_LE(nOffset + 4, bytes.size());
	std::memcpy(bytes.data() + nOffset, &nValue, 4);
}

// Makes no range check, so the caller must ensure that nOffset + 4 lies within the bytes.
int32_t GetWord(std::vector<uint8_t> const& bytes, size_t nOffset)
{
	int32_t nValue = 0;
	std::memcpy(&nValue, bytes.data() + nOffset, 4);
	return nValue;
}

void AppendWord(std::vector<uint8_t>& bytes, int32_t nValue)
{
	uint8_t b[4];
	std::memcpy(b, &nValue, 4);
	bytes.insert(bytes.end(), b, b + 4);
}

TEST_F(ShapeStreamTest, ComboRefusesUnknownChildTypes)
{
	for (int32_t nType : {-1, 5, 6, 7, 99, 0x7fffffff})
	{
		CollisionObjectCombo* pCombo = MakeCombo();
		std::vector<uint8_t> bytes = Save(*pCombo);
		// The first child's type follows the box and the count.
		PutWord(bytes, 36, nType);
		EXPECT_FALSE(Load(*pCombo, bytes)) << nType;
		EXPECT_TRUE(IsEmpty(*pCombo)) << nType;
		pCombo->Release();
	}
}

TEST_F(ShapeStreamTest, BadCountsAreRefused)
{
	struct CountCase
	{
		std::function<CollisionObject*()> fnMake;
		// Where the count is stored: at 0 in a line list, at 32 in a compound, whose box comes
		// first.
		size_t nOffset;
		int32_t nValue;
	};
	// Four lines need 132 bytes where the stream has 100. The byte size of 0x00ffffff lines still
	// fits in 32 bits, while that of 0x7fffffff lines does not, so the two probe a size check
	// differently.
	CountCase cases[] = {
		{[] { return MakeLineList(); }, 0, -1},
		{[] { return MakeLineList(); }, 0, 4},           // one line more than the stream holds
		{[] { return MakeLineList(); }, 0, 0x00ffffff},  // far more than the stream holds
		{[] { return MakeLineList(); }, 0, 0x7fffffff},
		{[] { return MakeCombo(); }, 32, -5},
		{[] { return MakeCombo(); }, 32, 0x7fffffff},
	};
	for (CountCase const& c : cases)
	{
		CollisionObject* pShape = c.fnMake();
		std::vector<uint8_t> bytes = Save(*pShape);
		PutWord(bytes, c.nOffset, c.nValue);
		EXPECT_FALSE(Load(*pShape, bytes)) << c.nValue;
		EXPECT_TRUE(IsEmpty(*pShape)) << c.nValue;
		pShape->Release();
	}
}

// Where the parts of a saved mesh are.
struct MeshLayout
{
	size_t nWords;       // first polygon word
	size_t nVertexCount;
	size_t nRoot;
	size_t nItemCount;
	size_t nNodeCount;
	size_t nOffsets;     // first item offset
};

// Walks the stream by its own counts, so it needs undamaged bytes. MakeMesh gives 9 + 9 + 9 + 10 =
// 37 polygon words, hence the vertex count at 4 + 148 = 152, the root at 152 + 4 + 6 * 16 = 252,
// the node count at 260 and, after five nodes, the item offsets at 424.
MeshLayout LayoutOf(std::vector<uint8_t> const& bytes)
{
	MeshLayout layout;
	layout.nWords = 4;
	layout.nVertexCount = 4 + 4 * (size_t)GetWord(bytes, 0);
	layout.nRoot = layout.nVertexCount + 4 + 16 * (size_t)GetWord(bytes, layout.nVertexCount);
	layout.nItemCount = layout.nRoot + 4;
	layout.nNodeCount = layout.nRoot + 8;
	layout.nOffsets = layout.nRoot + 12 + 32 * (size_t)GetWord(bytes, layout.nNodeCount);
	return layout;
}

TEST_F(ShapeStreamTest, MeshRefusesDamagedPolygonsAndTrees)
{
	struct Damage
	{
		char const* szName;
		// Changes one word of a valid stream, so the refusal can be put down to that word. Item
		// offsets count bytes from the first polygon word: adding 2 breaks the word alignment,
		// adding 4 points inside a polygon, -36 lies one nine-word triangle before the start, and
		// 37 * 4 = 148 is just past the end.
		std::function<void(std::vector<uint8_t>&, MeshLayout const&)> fnDamage;
	};
	// The first polygon: words 0-2 normal, 3 index, 4 attribute, 5 vertex count, 6-8 vertices.
	Damage damages[] = {
		{"TwoVertices", [](auto& b, auto const& l) { PutWord(b, l.nWords + 5 * 4, 2); }},
		{"ThirtyTwoVertices", [](auto& b, auto const& l) { PutWord(b, l.nWords + 5 * 4, 32); }},
		{"NegativeVertexCount", [](auto& b, auto const& l) { PutWord(b, l.nWords + 5 * 4, -3); }},
		{"PolygonRunsPastTheWords", [](auto& b, auto const&) { PutWord(b, 0, GetWord(b, 0) - 1); }},
		{"VertexIndexTooBig", [](auto& b, auto const& l) { PutWord(b, l.nWords + 7 * 4, 6); }},
		{"VertexIndexNegative", [](auto& b, auto const& l) { PutWord(b, l.nWords + 6 * 4, -1); }},
		{"NegativeWordCount", [](auto& b, auto const&) { PutWord(b, 0, -4); }},
		{"HugeWordCount", [](auto& b, auto const&) { PutWord(b, 0, 0x7ffffff0); }},
		{"NegativeVertexCountOfMesh", [](auto& b, auto const& l) { PutWord(b, l.nVertexCount, -1); }},
		{"FewerVerticesThanIndexed", [](auto& b, auto const& l) { PutWord(b, l.nVertexCount, 2); }},
		{"RootNotTheItemCount", [](auto& b, auto const& l) { PutWord(b, l.nRoot, 1); }},
		{"MoreItemsThanPolygons", [](auto& b, auto const& l) { PutWord(b, l.nItemCount, 5); }},
		{"NegativeItemCount", [](auto& b, auto const& l) { PutWord(b, l.nItemCount, -1); }},
		{"WrongNodeCount", [](auto& b, auto const& l) { PutWord(b, l.nNodeCount, 4); }},
		{"OffsetMisaligned", [](auto& b, auto const& l) { PutWord(b, l.nOffsets, GetWord(b, l.nOffsets) + 2); }},
		{"OffsetInsideAPolygon", [](auto& b, auto const& l) { PutWord(b, l.nOffsets, GetWord(b, l.nOffsets) + 4); }},
		{"OffsetNegative", [](auto& b, auto const& l) { PutWord(b, l.nOffsets, -36); }},
		{"OffsetPastTheEnd", [](auto& b, auto const& l) { PutWord(b, l.nOffsets, GetWord(b, 0) * 4); }},
	};
	for (Damage const& damage : damages)
	{
		CollisionObjectAABBMesh* pMesh = MakeMesh();
		std::vector<uint8_t> bytes = Save(*pMesh);
		MeshLayout layout = LayoutOf(bytes);
		// The wrong values below depend on this count: with three items the root must be 3 and the
		// node count 5.
		ASSERT_EQ(GetWord(bytes, layout.nItemCount), 3);
		damage.fnDamage(bytes, layout);
		EXPECT_FALSE(Load(*pMesh, bytes)) << damage.szName;
		EXPECT_TRUE(IsEmpty(*pMesh)) << damage.szName;
		pMesh->Release();
	}
}

// Works on the bit pattern, since an ordinary conversion would turn the integer's value into a
// float. Adding NaN gives NaN whatever was stored.
void MoveWordFloat(std::vector<uint8_t>& bytes, size_t nOffset, float fBy)
{
	float f = std::bit_cast<float>(GetWord(bytes, nOffset)) + fBy;
	PutWord(bytes, nOffset, std::bit_cast<int32_t>(f));
}

// A stored box 50 m off its geometry would make it intangible: the compound's box is made again
// from its children, and a mesh whose leaf or node boxes miss what they hold is refused.
TEST_F(ShapeStreamTest, StoredBoxesAreNeverTrusted)
{
	CollisionObjectCombo* pCombo = MakeCombo();
	std::vector<uint8_t> honest = Save(*pCombo);
	std::vector<uint8_t> moved = honest;
	MoveWordFloat(moved, 4, 50.0f);   // the box's centre y
	CollisionObjectCombo* pLoaded = new CollisionObjectCombo();
	ASSERT_TRUE(Load(*pLoaded, moved));
	EXPECT_EQ(pLoaded->GetAABB().v3Centre, pCombo->GetAABB().v3Centre);
	EXPECT_EQ(pLoaded->GetAABB().v3HalfExtent, pCombo->GetAABB().v3HalfExtent);
	// The moved box does not travel on through a load and a save.
	EXPECT_EQ(Save(*pLoaded), honest);
	pLoaded->Release();
	pCombo->Release();

	// Nodes: the three leaves, the root, the root's internal child; 32 bytes each.
	struct Damage
	{
		char const* szName;
		size_t nNode;
		size_t nWord;   // 1: centre y, 5: half extent y
		float fBy;
	};
	// Ordered comparisons with NaN are false, so a check for a box being too small would let
	// NodeNaN through, while a check for it being large enough refuses it.
	Damage damages[] = {{"LeafUp", 0, 1, 50.0f}, {"LeafThin", 2, 5, -0.5f}, {"RootUp", 3, 1, 50.0f},
		{"NodeUp", 4, 1, 50.0f}, {"NodeNaN", 4, 5, std::numeric_limits<float>::quiet_NaN()}};
	for (Damage const& damage : damages)
	{
		CollisionObjectAABBMesh* pMesh = MakeMesh();
		std::vector<uint8_t> bytes = Save(*pMesh);
		MeshLayout layout = LayoutOf(bytes);
		ASSERT_EQ(GetWord(bytes, layout.nNodeCount), 5);
		// For RootUp this is 260 + 4 + 32 * 3 + 4 * 1 = 364, the root's centre y.
		MoveWordFloat(bytes, layout.nNodeCount + 4 + 32 * damage.nNode + 4 * damage.nWord, damage.fBy);
		EXPECT_FALSE(Load(*pMesh, bytes)) << damage.szName;
		EXPECT_TRUE(IsEmpty(*pMesh)) << damage.szName;
		pMesh->Release();
	}
}

TEST_F(ShapeStreamTest, MeshReadsTheOlderTreeLayout)
{
	CollisionObjectAABBMesh* pMesh = MakeMesh();
	std::vector<uint8_t> current = Save(*pMesh);
	MeshLayout layout = LayoutOf(current);
	VL::AABBTree const& tree = pMesh->GetData()->tree;

	// Polygons and vertices as now, then the item count, a word, per item its box and offset, and the
	// old internal nodes (40 bytes each).
	std::vector<uint8_t> old(current.begin(), current.begin() + (long)layout.nRoot);
	int32_t nItems = tree.nItemCount;
	AppendWord(old, nItems);
	AppendWord(old, 0);
	for (int32_t i = 0; i < nItems; ++i)
	{
		// The leaves are the first nItems nodes, in the same order as the item offsets, so box i
		// belongs to offset i.
		uint8_t const* pBox = reinterpret_cast<uint8_t const*>(&tree.nodes[i]);
		old.insert(old.end(), pBox, pBox + 32);
		AppendWord(old, GetWord(current, layout.nOffsets + 4 * (size_t)i));
	}
	// Three items take two old nodes, 80 bytes. The filler describes no tree, so a successful load
	// shows that these bytes are skipped and the tree is built anew from the items.
	old.insert(old.end(), 40 * (size_t)(nItems - 1), 0xcd);

	CollisionObjectAABBMesh* pLoaded = new CollisionObjectAABBMesh();
	ASSERT_TRUE(Load(*pLoaded, old, VL::Version{1011}));
	EXPECT_EQ(pLoaded->GetNumPolygons(), 4);
	EXPECT_EQ(pLoaded->GetData()->tree.nRoot, 3);
	// The rebuilt tree finds the quad.
	Collision result;
	result.fFraction = 1.0f;
	// Goes straight down at x = 2, inside the quad's span from 1 to 3; both triangles end at x = 1
	// and cannot answer.
	ASSERT_TRUE(pLoaded->TestLineForCollision(Vec3(2, 1, 0.5f), Vec3(0, -1, 0), 2.0f, result));
	EXPECT_EQ(result.nPolygonIndex, 3u);
	EXPECT_EQ(result.nAttributeB, 13);

	// An item box that misses its polygon is refused, as in the current layout.
	std::vector<uint8_t> moved = old;
	// The item count and the extra word take 8 bytes, and 4 more reach the centre y of the first
	// item's box.
	MoveWordFloat(moved, layout.nRoot + 8 + 4, 50.0f);
	CollisionObjectAABBMesh* pMoved = new CollisionObjectAABBMesh();
	EXPECT_FALSE(Load(*pMoved, moved, VL::Version{1011}));
	EXPECT_TRUE(IsEmpty(*pMoved));
	pMoved->Release();

	// Truncated in the old nodes.
	old.resize(old.size() - 1);
	// The old nodes must be there in full although their contents go unused. pLoaded held a good
	// mesh until now, so its emptiness is this load's doing.
	EXPECT_FALSE(Load(*pLoaded, old, VL::Version{1011}));
	EXPECT_TRUE(IsEmpty(*pLoaded));

	// Only the current layout is written.
	MemorySerialiser serialiser;
	EXPECT_FALSE(pMesh->Serialise(serialiser, VL::Version{1011}));
	pMesh->Release();
	pLoaded->Release();
}

TEST_F(ShapeStreamTest, ReadingPastTheEndYieldsZerosAndSticks)
{
	uint8_t data[3] = {1, 2, 3};
	MemorySerialiser serialiser(data, sizeof(data));
	EXPECT_TRUE(serialiser.IsLoading());
	uint8_t two[2] = {9, 9};
	EXPECT_TRUE(serialiser.SerialiseBytes(two, 2));
	EXPECT_EQ(two[1], 2);
	int32_t nWord = -1;
	// Four bytes are asked for with one left. The target is cleared rather than partly filled, so
	// a reader sees zero instead of a stale value.
	EXPECT_FALSE(serialiser.SerialiseBytes(&nWord, 4));
	EXPECT_EQ(nWord, 0);
	EXPECT_TRUE(serialiser.HasFailed());
	// The one byte left stays unread once the stream has failed.
	EXPECT_FALSE(serialiser.SerialiseBytes(two, 1));
}

} // namespace
