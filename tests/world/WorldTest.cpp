#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "engine/Allocation.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/StaticObject.h"
#include "media/FilePaths.h"
#include "media/Shader.h"
#include "platform/HeapPages.h"
#include "support/EngineTestFixture.h"
#include "support/GLTest.h"
#include "support/TestBuild.h"
#include "world/ParkFormat.h"
#include "world/ShaderWorld.h"
#include "world/World.h"
#include "world/WorldInfo.h"

namespace
{

constexpr int k_nPark = 3;   // "skatepark04.bin": a downloaded technique-1 row without quirks: its files sit in the support folder

class WorldLoad : public ParkLoadTest {};

TEST_F(WorldLoad, TakesOneCallPerStateAndTextureAndLandsInTheWorld)
{
	for (int nTextures : {1, 3})
	{
		std::vector<std::string> names;
		for (int i = 0; i < nTextures; ++i)
			names.push_back("wall" + std::to_string(i) + "_D");
		ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
		ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor(names))));
		ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
		pWorld = park.MakeWorld(k_nPark);
		ASSERT_NE(pWorld->pOctreeRoot, nullptr);

		int nCalls = 0;
		int nResult = 0;
		while (nResult == 0 && nCalls < 100)
		{
			const int nState = pWorld->nLoadState;
			nResult = pWorld->KeepLoading();
			++nCalls;
			if (nResult == 0)
			{
				EXPECT_LE(pWorld->nLoadState, nState + 1) << "one state per call";
			}
		}
		EXPECT_EQ(nCalls, nTextures + 9);
		EXPECT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_EQ(pWorld->pParkFile, nullptr) << "the park file is closed";
		EXPECT_EQ(pWorld->KeepLoading(), 1);
		EXPECT_EQ(pWorld->nTextureCount, nTextures);
		for (int i = 0; i < nTextures; ++i)
		{
			EXPECT_NE(pWorld->pTextures[i].nId, Texture::k_nNoTexture);
			EXPECT_NE(pWorld->pPartnerTextures[i].nId, Texture::k_nNoTexture);
		}
		EXPECT_EQ(ParkFixture_CountVariants(*pWorld), 6);
		EXPECT_EQ(pWorld->pnTextureAlphaFlags, nullptr);
		EXPECT_EQ(pWorld->nMeshCount, 1);
		EXPECT_NE(pWorld->nVertexBuffer, 0xFFFFFFFFu);
		EXPECT_NE(pWorld->pMeshes[0].nIndexBuffer, 0xFFFFFFFFu);
		EXPECT_EQ(pWorld->pMeshes[0].pnIndexCopy, nullptr) << "only sorted meshes keep their indices";
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 1);
		EXPECT_EQ(pWorld->nGrindEdgeCount, 1);
		EXPECT_EQ(pWorld->nVolumeCount, 1);
		delete pWorld;
		pWorld = nullptr;
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 0);
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
	}
}

// A load from an empty shader cache, then one from the cache it filled: the number of checks that
// failed (each printed). Only for a process of its own: emptying the cache takes programs that
// other tests of the process count on.
int ColdThenWarmLoadFaults(const ParkFolders& park, int nTextures)
{
	int nFaults = 0;
	auto check = [&nFaults](bool bOk, const std::string& sWhat) {
		if (!bOk)
		{
			++nFaults;
			std::fprintf(stderr, "failed: %s\n", sWhat.c_str());
		}
	};
	Shader_ReleaseCache();
	World* pWorld = park.MakeWorld(k_nPark);
	int pnCallsInState[World::k_nLoadStateLoaded + 1] = {};
	int nBuilt = 0;
	for (int nCall = 0; nCall < 100; ++nCall)
	{
		const int nState = pWorld->nLoadState;
		const int nProgramsBefore = Shader_GetCacheCounts().nPrograms;
		const int nResult = pWorld->KeepLoading();
		const int nNew = Shader_GetCacheCounts().nPrograms - nProgramsBefore;
		check(nNew <= 1, "call " + std::to_string(nCall) + " in state " + std::to_string(nState) + " built " +
			std::to_string(nNew) + " programs");
		nBuilt += nNew;
		++pnCallsInState[nState];
		if (nResult != 0)
			break;
	}
	check(pWorld->nLoadState == World::k_nLoadStateLoaded, "loaded");
	check(nBuilt == 6, "6 programs built, the device's detail only: " + std::to_string(nBuilt));
	check(pnCallsInState[1] == 2, "2 calls in state 1: " + std::to_string(pnCallsInState[1]));
	check(pnCallsInState[2] == 4, "4 calls in state 2: " + std::to_string(pnCallsInState[2]));
	GLuint pnColdPrograms[World::k_nNumShaderVariants] = {};
	for (int i = 0; i < World::k_nNumShaderVariants; ++i)
	{
		const ShaderWorld* pVariant = pWorld->pShaderVariants[i];
		check(pVariant == nullptr || pVariant->bLinked, "slot " + std::to_string(i) + " linked");
		pnColdPrograms[i] = pVariant ? pVariant->nProgram : 0;
	}
	check(ParkFixture_CountVariants(*pWorld) == 6, "6 variants");
	delete pWorld;

	pWorld = park.MakeWorld(k_nPark);
	check(ParkFolders::LoadToEnd(*pWorld) == nTextures + 9, "a call per state from the full cache");
	check(pWorld->nLoadState == World::k_nLoadStateLoaded, "loaded from the full cache");
	for (int i = 0; i < World::k_nNumShaderVariants; ++i)
	{
		const ShaderWorld* pVariant = pWorld->pShaderVariants[i];
		check((pVariant ? pVariant->nProgram : 0u) == pnColdPrograms[i], "slot " + std::to_string(i) + " the same program");
	}
	delete pWorld;
	return nFaults;
}

// A program the driver has to compile costs tens of milliseconds in a software driver: from an empty
// shader cache a call builds at most one, so states 1 and 2 take a call per program, and the load
// ends with the programs a load from the full cache finds in one call per state.
TEST_F(WorldLoad, BuildsAtMostOneShaderProgramPerCall)
{
	const std::vector<std::string> names = {"wall0_D"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor(names))));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	// The build's shaders in the private bundle, for the cache to be built from afresh.
	std::error_code error;
	std::filesystem::create_directories(park.folders.sBundle + "/res", error);
	std::filesystem::copy(std::string(TestBuild_BinaryDir()) + "/res/shaders", park.folders.sBundle + "/res/shaders",
		std::filesystem::copy_options::recursive, error);
	ASSERT_FALSE(error) << error.message();

	// A process of its own (the test program run again for this test alone), ended without its
	// exit handlers: the loads leave the cache to the process's end.
	const std::string sStyle = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(std::_Exit(ColdThenWarmLoadFaults(park, int(names.size()))), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, sStyle);
}

// A tree of nDepth levels below the root: the first two levels have every child, the rest a
// varying mask, each node a light of its own.
OctreeData VaryingOctree(uint32_t nDepth)
{
	OctreeData octree;
	octree.nDepth = nDepth;
	octree.v3Min = VL::Vec3(-40.0f, -40.0f, -40.0f);
	octree.v3Max = VL::Vec3(40.0f, 40.0f, 40.0f);
	uint32_t nSeed = 7;
	std::function<int32_t(uint32_t)> add = [&](uint32_t nLevel) {
		const int32_t nIndex = int32_t(octree.nodes.size());
		octree.nodes.emplace_back();
		octree.nodes.back().nLight = uint8_t(nIndex * 13 + 5);
		if (nLevel == nDepth)
			return nIndex;
		nSeed = nSeed * 1103515245u + 12345u;
		const uint8_t nMask = nLevel < 2 ? 0xFF : uint8_t(nSeed >> 16);
		for (int k = 0; k < 8; ++k)
			if (nMask & (1 << k))
			{
				const int32_t nChild = add(nLevel + 1);
				octree.nodes[size_t(nIndex)].pnChildren[k] = nChild;
			}
		return nIndex;
	};
	add(0);
	return octree;
}

// Nodes reachable from pNode; differences from the reference tree counted in nMismatches.
int CompareOctrees(const World::OctreeNode* pNode, const World::OctreeNode* pReference, int& nMismatches)
{
	if (!pNode || !pReference)
	{
		nMismatches += pNode != pReference;
		return pNode ? 1 : 0;
	}
	nMismatches += pNode->nLight != pReference->nLight;
	int nNodes = 1;
	for (int k = 0; k < 8; ++k)
		nNodes += CompareOctrees(pNode->pChildren[k], pReference->pChildren[k], nMismatches);
	return nNodes;
}

int CountTreeNodes(const World::OctreeNode* pNode)
{
	int nMismatches = 0;
	return CompareOctrees(pNode, pNode, nMismatches);
}

struct OctreeBatchCase
{
	const char* szName;
	int nPerCall;
};

class WorldOctreeBatches : public ParkLoadTest, public ::testing::WithParamInterface<OctreeBatchCase>
{
protected:
	void TearDown() override
	{
		World::s_nOctreeNodesPerCall = nSavedPerCall;
		ParkLoadTest::TearDown();
	}
	const int nSavedPerCall = World::s_nOctreeNodesPerCall;
};

// A park's octree is megabytes of nodes: the park change reads its file and makes the root, and the
// last state makes a batch a call after the volumes. Every call stays within its batch, and the load
// ends with the tree a whole read makes.
TEST_P(WorldOctreeBatches, TheLastStateMakesTheOctreeABatchACallIntoTheWholeTree)
{
	const int nPerCall = GetParam().nPerCall;
	const std::vector<std::string> names = {"wall0_D"};
	const std::vector<uint8_t> octreeBytes = OctreeWriter_Write(VaryingOctree(4));
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor(names))));
	ASSERT_TRUE(park.WriteOctree(k_nPark, octreeBytes));
	World reference(k_nPark);
	File file;
	ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, reference.eFileLocation));
	ASSERT_TRUE(reference.ReadOctreeFile(file));
	file.Close();
	const int nNodes = CountTreeNodes(reference.pOctreeRoot);
	ASSERT_GT(nNodes, 1000);
	ASSERT_FALSE(reference.IsOctreeBuilding());

	World::s_nOctreeNodesPerCall = nPerCall;
	pWorld = new World(k_nPark);
	ASSERT_TRUE(file.Load(g_pWorldInfo[k_nPark].szOctreeFile, File::eModeRead, pWorld->eFileLocation));
	ASSERT_TRUE(pWorld->StartOctreeFile(file));
	file.Close();
	ASSERT_NE(pWorld->pOctreeRoot, nullptr);
	int nMade = CountTreeNodes(pWorld->pOctreeRoot);
	EXPECT_EQ(nMade, 1) << "the root only";
	int nCallsInLastState = 0;
	int nResult = 0;
	for (int nCall = 0; nCall < nNodes + 20 && nResult == 0; ++nCall)
	{
		const int nState = pWorld->nLoadState;
		nResult = pWorld->KeepLoading();
		const int nNow = CountTreeNodes(pWorld->pOctreeRoot);
		EXPECT_LE(nNow - nMade, nState == 8 ? nPerCall : 0) << "call " << nCall << " in state " << nState;
		nMade = nNow;
		nCallsInLastState += nState == 8;
	}
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_FALSE(pWorld->IsOctreeBuilding());
	const int nBatches = (nNodes - 1 + nPerCall - 1) / nPerCall;
	EXPECT_EQ(nCallsInLastState, 1 + nBatches) << "the volumes' call, then one a batch";
	int nMismatches = 0;
	EXPECT_EQ(CompareOctrees(pWorld->pOctreeRoot, reference.pOctreeRoot, nMismatches), nNodes);
	EXPECT_EQ(nMismatches, 0);
	EXPECT_EQ(pWorld->nOctreeDepth, reference.nOctreeDepth);
	EXPECT_EQ(pWorld->GetOctreeRadianceAt(VL::Vec3(3.0f, -7.0f, 11.0f)), reference.GetOctreeRadianceAt(VL::Vec3(3.0f, -7.0f, 11.0f)));
}

INSTANTIATE_TEST_SUITE_P(Table, WorldOctreeBatches, ::testing::Values(
	OctreeBatchCase{"ANodeACall", 1},
	OctreeBatchCase{"UnevenBatches", 700},
	OctreeBatchCase{"TheWholeTreeInOneCall", 1 << 20}),
	[](const auto& info) { return std::string(info.param.szName); });

// The floor park with a sorted mesh over a block of many vertices (technique-1 sorted vertices:
// position, texture coordinates, normal, fade) and a grid of collision quads with one polygon too
// long for the engine, which the load cuts into a fan.
ParkFileData ManyPartsPark()
{
	ParkFileData data = ParkFixture_Floor({"ground", "Fence_Alpha"});
	data.vertexBlock.clear();
	const int nVertices = 300;
	for (int i = 0; i < nVertices; ++i)
	{
		const float pfVertex[9] = {float(i % 17), float(i % 5) * 0.5f, float(i / 17), 0, 0, 0, 1, 0, float(i % 11) / 11.0f};
		const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
		data.vertexBlock.insert(data.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
	}
	data.nVertexCount = nVertices;
	data.meshes[0].indices = {0, 1, 2};
	ParkMeshData sorted;
	sorted.nFlags = k_nMeshFlagTriangleList;
	for (uint16_t i = 0; i + 2 < nVertices; ++i)
		sorted.indices.insert(sorted.indices.end(), {i, uint16_t(i + 1), uint16_t((i * 7 + 2) % nVertices)});
	data.meshes.push_back(sorted);

	const int nSide = 16;
	data.collisionVertices.clear();
	data.polygons.clear();
	for (int z = 0; z <= nSide; ++z)
		for (int x = 0; x <= nSide; ++x)
			data.collisionVertices.push_back(VL::Vec3(float(x) * 2.0f, float((x * 3 + z) % 4) * 0.25f, float(z) * 2.0f));
	for (int z = 0; z < nSide; ++z)
		for (int x = 0; x < nSide; ++x)
		{
			const uint16_t i = uint16_t(z * (nSide + 1) + x);
			data.polygons.push_back({uint32_t(x + z), {i, uint16_t(i + nSide + 1), uint16_t(i + nSide + 2), uint16_t(i + 1)}});
		}
	ParkPolygonData edge;
	for (uint16_t x = 0; x <= nSide; ++x)
		edge.indices.push_back(x);
	for (int x = nSide; x >= 0; --x)
		edge.indices.push_back(uint16_t(nSide * (nSide + 1) + x));
	data.polygons.push_back(edge);
	return data;
}

// The bytes of a GL buffer, read back through a mapping.
std::vector<uint8_t> BufferBytes(uint32_t nBuffer, int nBytes)
{
	std::vector<uint8_t> bytes(size_t(nBytes > 0 ? nBytes : 0));
	glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
	const void* pMapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, nBytes, GL_MAP_READ_BIT);
	if (pMapped)
		memcpy(bytes.data(), pMapped, bytes.size());
	else
		bytes.clear();
	glUnmapBuffer(GL_ARRAY_BUFFER);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	return bytes;
}

struct SplitStateCounts
{
	int nRenderCalls = 0;
	int nCollisionCalls = 0;
};

class WorldSplitStates : public ParkLoadTest
{
protected:
	void TearDown() override
	{
		World::s_nVertexBytesPerCall = nSavedVertexBytes;
		World::s_nCollisionPolygonsPerCall = nSavedPolygons;
		World::s_nCollisionTreeWorkPerCall = nSavedTreeWork;
		ParkLoadTest::TearDown();
	}

	World* LoadCounting(SplitStateCounts& counts)
	{
		World* pLoaded = park.MakeWorld(k_nPark);
		for (int nCall = 0; nCall < 10000; ++nCall)
		{
			const int nState = pLoaded->nLoadState;
			const int nResult = pLoaded->KeepLoading();
			counts.nRenderCalls += nState == 5;
			counts.nCollisionCalls += nState == 6;
			if (nResult != 0)
				break;
		}
		return pLoaded;
	}

	const int nSavedVertexBytes = World::s_nVertexBytesPerCall;
	const int nSavedPolygons = World::s_nCollisionPolygonsPerCall;
	const int nSavedTreeWork = World::s_nCollisionTreeWorkPerCall;
};

// The vertex block and the collision polygons of a large park are read a share a call, the meshes
// take a call of their own and the collision tree a share of its build a call: the park loaded so
// is the park loaded a state a call.
TEST_F(WorldSplitStates, ReadInSharesTheParkIsTheSameAsReadWhole)
{
	const ParkFileData data = ManyPartsPark();
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(data)));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	SplitStateCounts whole;
	std::unique_ptr<World> pWhole(LoadCounting(whole));
	ASSERT_EQ(pWhole->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_EQ(whole.nRenderCalls, 1);
	EXPECT_EQ(whole.nCollisionCalls, 1);

	const int nBlockBytes = int(data.vertexBlock.size());
	const int nPolygons = int(data.polygons.size());
	// nCollisionCalls negative: more than its size, the tree taking several calls.
	struct Share { int nBytes; int nPolygons; int nTreeWork; int nRenderCalls; int nCollisionCalls; };
	const Share pShares[] = {
		// The GL buffer's call, ceil(10,800 / 1,000) reads and the meshes' call; ceil(257 / 50)
		// shares and the tree's call.
		{1000, 50, 1 << 20, 1 + 11 + 1, 6 + 1},
		{1000, 50, 500, 1 + 11 + 1, -(6 + 2)},
		{nBlockBytes - 1, nPolygons - 1, 1 << 20, 1 + 2 + 1, 2 + 1},
		{nBlockBytes, nPolygons, 1, 1, 1},
	};
	for (const Share& share : pShares)
	{
		World::s_nVertexBytesPerCall = share.nBytes;
		World::s_nCollisionPolygonsPerCall = share.nPolygons;
		World::s_nCollisionTreeWorkPerCall = share.nTreeWork;
		SplitStateCounts counts;
		pWorld = LoadCounting(counts);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << share.nBytes;
		EXPECT_EQ(counts.nRenderCalls, share.nRenderCalls) << share.nBytes;
		if (share.nCollisionCalls < 0)
		{
			EXPECT_GT(counts.nCollisionCalls, -share.nCollisionCalls) << share.nTreeWork;
		}
		else
		{
			EXPECT_EQ(counts.nCollisionCalls, share.nCollisionCalls) << share.nBytes;
		}
		ASSERT_EQ(pWorld->nVertexBlockSize, pWhole->nVertexBlockSize);
		const std::vector<uint8_t> vertexBytes = BufferBytes(pWorld->nVertexBuffer, pWorld->nVertexBlockSize);
		EXPECT_EQ(vertexBytes.size(), data.vertexBlock.size());
		EXPECT_TRUE(vertexBytes == data.vertexBlock) << "the GL buffer holds the file's block";
		const World::Mesh& mesh = pWorld->pMeshes[1];
		const World::Mesh& wholeMesh = pWhole->pMeshes[1];
		const size_t nTriangles = size_t(wholeMesh.nIndexCount / 3);
		ASSERT_EQ(mesh.nIndexCount, wholeMesh.nIndexCount);
		ASSERT_NE(mesh.pfTriangleCentroids, nullptr);
		EXPECT_EQ(memcmp(mesh.pnIndexCopy, wholeMesh.pnIndexCopy, size_t(mesh.nIndexCount) * 2), 0);
		EXPECT_EQ(memcmp(mesh.pfTriangleCentroids, wholeMesh.pfTriangleCentroids, nTriangles * 12), 0);
		EXPECT_EQ(memcmp(mesh.pfLargestFade, wholeMesh.pfLargestFade, nTriangles * 4), 0);

		const VL::CollisionObjectAABBMesh::Data& got = *pWorld->pCollisionMesh->GetData();
		const VL::CollisionObjectAABBMesh::Data& want = *pWhole->pCollisionMesh->GetData();
		EXPECT_EQ(got.nNumPolygons, want.nNumPolygons);
		EXPECT_GT(got.nNumPolygons, nPolygons) << "the long polygon became a fan";
		ASSERT_EQ(got.polygonWords.GetCount(), want.polygonWords.GetCount());
		EXPECT_EQ(memcmp(got.polygonWords.GetData(), want.polygonWords.GetData(), size_t(got.polygonWords.GetCount()) * 4), 0);
		ASSERT_EQ(got.vertices.GetCount(), want.vertices.GetCount());
		EXPECT_EQ(memcmp(got.vertices.GetData(), want.vertices.GetData(), sizeof(VL::Vec3) * size_t(got.vertices.GetCount())), 0);
		ASSERT_EQ(got.tree.nodes.GetCount(), want.tree.nodes.GetCount());
		EXPECT_EQ(memcmp(got.tree.nodes.GetData(), want.tree.nodes.GetData(), sizeof(VL::AABB) * size_t(got.tree.nodes.GetCount())), 0);
		ASSERT_EQ(got.cachedPolygons.GetCount(), want.cachedPolygons.GetCount());
		EXPECT_EQ(memcmp(got.cachedPolygons.GetData(), want.cachedPolygons.GetData(),
					  sizeof(got.cachedPolygons[0]) * size_t(got.cachedPolygons.GetCount())), 0);
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 2) << "both parks' meshes are in the world";
		delete pWorld;
		pWorld = nullptr;
	}
}

// A damaged index or polygon found after the first share stops the load in its state, with no
// vertex buffer kept, and the record deletes cleanly.
TEST_F(WorldSplitStates, DamageFoundAfterTheFirstShareStopsInItsState)
{
	struct Case { const char* szName; std::function<void(ParkFileData&)> damage; int nState; };
	const Case cases[] = {
		{"IndexPastTheBlock", [](ParkFileData& d) { d.meshes[1].indices.back() = 300; }, 5},
		{"PolygonVertexPastTheList", [](ParkFileData& d) { d.polygons[200].indices[2] = 2000; }, 6},
	};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	World::s_nVertexBytesPerCall = 1000;
	World::s_nCollisionPolygonsPerCall = 50;
	for (const Case& c : cases)
	{
		ParkFileData data = ManyPartsPark();
		c.damage(data);
		ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(data))) << c.szName;
		SplitStateCounts counts;
		pWorld = LoadCounting(counts);
		EXPECT_EQ(pWorld->nLoadState, c.nState) << c.szName;
		EXPECT_EQ(pWorld->KeepLoading(), 1) << c.szName;
		EXPECT_EQ(c.nState == 5 ? counts.nRenderCalls : counts.nCollisionCalls, c.nState == 5 ? 13 : 5) << c.szName;
		if (c.nState == 5)
		{
			EXPECT_EQ(pWorld->nVertexBuffer, 0xFFFFFFFFu) << c.szName;
		}
		delete pWorld;
		pWorld = nullptr;
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 0) << c.szName;
	}
}

// Polygons of every length from none to the most a record can hold, more of them than one read
// takes, read in shares that end at every kind of record: each share leaves the file where its
// last polygon ends, so the grind edges that follow read as written, and every share size builds
// the same mesh, with each long polygon cut into its fan.
TEST_F(WorldSplitStates, PolygonsOfEveryLengthLeaveTheFileAtTheGrindEdges)
{
	ParkFileData data = ManyPartsPark();
	data.polygons.clear();
	// Points on a circle: any run of them is a flat convex polygon.
	const uint16_t nRing = uint16_t(data.collisionVertices.size());
	for (int i = 0; i < 256; ++i)
	{
		const float fAngle = float(i) * 6.2831853f / 256.0f;
		data.collisionVertices.push_back(VL::Vec3(10.0f * std::cos(fAngle), 0.0f, 10.0f * std::sin(fAngle)));
	}
	int nExpected = 0;
	for (int k = 0; k < 3000; ++k)
	{
		const int n = k % 7 == 6 ? 255 - k % 5 : k % 40;
		ParkPolygonData polygon;
		polygon.nAttribute = uint32_t(k) * 0x01010101u;
		for (int i = 0; i < n; ++i)
			polygon.indices.push_back(uint16_t(nRing + (k + i) % 256));
		data.polygons.push_back(polygon);
		nExpected += n <= 2 ? 0 : (n - 2 + k_nParkPolygonMaxVertices - 3) / (k_nParkPolygonMaxVertices - 2);
	}
	data.edges.clear();
	for (int i = 0; i < 5; ++i)
		data.edges.push_back({uint32_t(0x1004000 + i), VL::Vec3(float(i), 1.0f, 2.0f), VL::Vec3(3.0f, float(i), 4.0f)});
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(data)));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));

	std::unique_ptr<World> pWhole;
	for (const int nShare : {3000, 1, 6, 7, 40, 1001})
	{
		World::s_nCollisionPolygonsPerCall = nShare;
		SplitStateCounts counts;
		std::unique_ptr<World> pLoaded(LoadCounting(counts));
		ASSERT_EQ(pLoaded->nLoadState, World::k_nLoadStateLoaded) << nShare;
		ASSERT_EQ(pLoaded->nGrindEdgeCount, 5) << nShare;
		for (int i = 0; i < 5; ++i)
		{
			EXPECT_EQ(pLoaded->pGrindEdges[i].nType, data.edges[size_t(i)].nType) << nShare;
			EXPECT_EQ(pLoaded->pGrindEdges[i].v3Start, data.edges[size_t(i)].v3Start) << nShare;
			EXPECT_EQ(pLoaded->pGrindEdges[i].v3End, data.edges[size_t(i)].v3End) << nShare;
		}
		const VL::CollisionObjectAABBMesh::Data& got = *pLoaded->pCollisionMesh->GetData();
		EXPECT_EQ(got.nNumPolygons, nExpected) << nShare;
		if (!pWhole)
		{
			pWhole = std::move(pLoaded);
			continue;
		}
		const VL::CollisionObjectAABBMesh::Data& want = *pWhole->pCollisionMesh->GetData();
		ASSERT_EQ(got.polygonWords.GetCount(), want.polygonWords.GetCount()) << nShare;
		EXPECT_EQ(memcmp(got.polygonWords.GetData(), want.polygonWords.GetData(), size_t(got.polygonWords.GetCount()) * 4), 0)
			<< nShare;
	}
}

// A timed call takes another step only while the state's longest recent step still fits in what is
// left: a short step does not let a long one start late and run the call over its time, a warm that
// ran to the call's end is not taken for a step's length, and one slow step stops shortening the
// calls after a while. Steps that fit fill the call. Each case is a run of steps, the microseconds
// passed in their call after each and the step's own length; the answer after the last.
TEST(WorldCallSteps, AnotherStepOnlyWhereTheStatesLongestRecentStepFits)
{
	constexpr int64_t k_nCall = 16000;
	struct Step { int64_t nPassed; int64_t nStep; };
	struct Case { const char* szName; std::vector<Step> steps; bool bFits; };
	std::vector<Step> fading = {{12000, 12000}};
	for (int i = 0; i < 40; ++i)
		fading.push_back({8000, 1000});
	const Case pCases[] = {
		{"a band then a short step: room for another band", {{6000, 6000}, {6300, 300}}, true},
		{"a band then short steps: no room for another band", {{6000, 6000}, {6300, 300}, {11000, 300}}, false},
		{"a short step alone late in the call", {{11000, 300}}, true},
		{"the call's time is up", {{15900, 100}, {16000, 100}}, false},
		{"a warm that took the call's rest, then a short step", {{16100, 16100}, {500, 500}}, true},
		{"a step that began late and ran past the end, then a short step", {{30000, 20000}, {500, 500}}, true},
		{"a slow step, then many short ones", fading, true},
		{"a slow step, then a few short ones", {{12000, 12000}, {8000, 1000}, {8000, 1000}}, false},
	};
	for (const Case& c : pCases)
	{
		int64_t nLongest = 0;
		bool bFits = false;
		for (const Step& step : c.steps)
			bFits = World::NextStepFits(step.nPassed, step.nStep, k_nCall, nLongest);
		EXPECT_EQ(bFits, c.bFits) << c.szName;
	}

	// Steps of a millisecond from the call's start: fifteen fit, the sixteenth would end at its time.
	int64_t nLongest = 0;
	int nSteps = 1;
	while (World::NextStepFits(int64_t(nSteps) * 1000, 1000, k_nCall, nLongest))
		++nSteps;
	EXPECT_EQ(nSteps, 15);
}

// Gives the heap's free pages back to the system and takes every free stretch below its top with
// blocks never written, until it goes: the next large blocks come from fresh pages at the top.
class HeapHolesTaken
{
public:
	HeapHolesTaken()
	{
		malloc_trim(0);
		for (size_t nSize = size_t(16) << 20; nSize >= 256; nSize /= 2)
		{
			for (;;)
			{
				const size_t nHolesBefore = Holes();
				if (nHolesBefore < nSize)
					break;
				void* p = malloc(nSize - 64);
				if (p == nullptr || Holes() >= nHolesBefore)
				{
					free(p);
					break;
				}
				blocks.push_back(p);
			}
		}
	}
	~HeapHolesTaken()
	{
		for (void* p : blocks)
			free(p);
	}
	HeapHolesTaken(const HeapHolesTaken&) = delete;
	HeapHolesTaken& operator=(const HeapHolesTaken&) = delete;

private:
	// Free bytes of the heap but its top.
	static size_t Holes()
	{
		const struct mallinfo2 info = mallinfo2();
		return info.fordblks - info.keepcost;
	}
	std::vector<void*> blocks;
};

// Timed, a large park's collision has the pages of its mesh, tree and polygon cache mapped in calls
// of their own before it makes them: the calls that read the polygons and build the tree then
// first-touch few pages of their own, where the mesh's megabytes would otherwise be thousands of
// first touches in them. The mesh is the one a counted load makes.
TEST_F(WorldSplitStates, ATimedLargeCollisionFindsItsMeshPagesMapped)
{
	if (!HeapPages_KeepFreed())
		GTEST_SKIP() << "the heap does not keep freed pages here (a sanitizer's allocator)";
	ParkFileData data = ManyPartsPark();
	const int nSide = 250;
	data.collisionVertices.clear();
	data.polygons.clear();
	for (int z = 0; z <= nSide; ++z)
		for (int x = 0; x <= nSide; ++x)
			data.collisionVertices.push_back(VL::Vec3(float(x), float((x * 3 + z) % 4) * 0.25f, float(z)));
	int nIndices = 0;
	for (int z = 0; z < nSide; ++z)
		for (int x = 0; x < nSide; ++x)
		{
			const uint16_t i = uint16_t(z * (nSide + 1) + x);
			data.polygons.push_back({uint32_t(x + z), {i, uint16_t(i + nSide + 1), uint16_t(i + nSide + 2), uint16_t(i + 1)}});
			nIndices += 4;
		}
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(data)));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	const long nMeshPages = long(VL::CollisionObjectAABBMesh::StorageBytes(
		int32_t(data.collisionVertices.size()), int32_t(data.polygons.size()), nIndices) / 4096);
	// Free pages earlier work in the process left mapped would serve the mesh without the warm: they
	// are given back, and the free stretches inside the heap taken, so that the mesh's arrays come from
	// the heap's top, as after a cold start.
	const HeapHolesTaken holes;

	World::s_nCollisionPolygonsPerCall = 1000;
	World::s_nLargeParkMicrosecondsPerCall = 1;
	pWorld = park.MakeWorld(k_nPark);
	long nBuildFaults = 0;
	int nWarmCalls = 0;
	for (int nCall = 0; nCall < 100000 && pWorld->nLoadState != World::k_nLoadStateLoaded; ++nCall)
	{
		const bool bCollision = pWorld->nLoadState == 6;
		const bool bMade = pWorld->pCollisionMesh != nullptr;
		rusage before{};
		getrusage(RUSAGE_THREAD, &before);
		if (pWorld->KeepLoading() != 0)
			break;
		rusage after{};
		getrusage(RUSAGE_THREAD, &after);
		nWarmCalls += bCollision && !bMade;
		if (bCollision && bMade)
			nBuildFaults += after.ru_minflt - before.ru_minflt;
	}
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_GE(nWarmCalls, 2) << "the warm takes a step of its own before the mesh is made";
	EXPECT_LT(nBuildFaults, nMeshPages / 8) << "of the mesh's " << nMeshPages << " pages";

	World::s_nLargeParkMicrosecondsPerCall = 0;
	SplitStateCounts counts;
	std::unique_ptr<World> pCounted(LoadCounting(counts));
	ASSERT_EQ(pCounted->nLoadState, World::k_nLoadStateLoaded);
	const VL::CollisionObjectAABBMesh::Data& got = *pWorld->pCollisionMesh->GetData();
	const VL::CollisionObjectAABBMesh::Data& want = *pCounted->pCollisionMesh->GetData();
	ASSERT_EQ(got.polygonWords.GetCount(), want.polygonWords.GetCount());
	EXPECT_EQ(memcmp(got.polygonWords.GetData(), want.polygonWords.GetData(), size_t(got.polygonWords.GetCount()) * 4), 0);
	ASSERT_EQ(got.tree.nodes.GetCount(), want.tree.nodes.GetCount());
	EXPECT_EQ(memcmp(got.tree.nodes.GetData(), want.tree.nodes.GetData(), sizeof(VL::AABB) * size_t(got.tree.nodes.GetCount())), 0);
	ASSERT_EQ(got.cachedPolygons.GetCount(), want.cachedPolygons.GetCount());
	EXPECT_EQ(memcmp(got.cachedPolygons.GetData(), want.cachedPolygons.GetData(),
				  sizeof(got.cachedPolygons[0]) * size_t(got.cachedPolygons.GetCount())), 0);
}

// Timed, a large park's vertex block and collision go in steps of an eighth of their shares (the
// collision vertices too), a call taking steps until its time has passed: every step of a state in
// one call when the time is long, many calls when it is shorter than a step; a block or a collision
// that fits in one share stays one call however short the time. The GL buffer, the meshes, the
// collision mesh, its tree and its polygon cache come out as loaded whole.
TEST_F(WorldSplitStates, ATimedBlockOrCollisionCallTakesStepsUntilItsTimeHasPassed)
{
	const ParkFileData data = ManyPartsPark();
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground", "Fence_Alpha"}));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(data)));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	SplitStateCounts whole;
	std::unique_ptr<World> pWhole(LoadCounting(whole));
	ASSERT_EQ(pWhole->nLoadState, World::k_nLoadStateLoaded);

	const int nBlockBytes = int(data.vertexBlock.size());
	const int nPolygons = int(data.polygons.size());
	constexpr int k_nLong = 60 * 1000 * 1000;
	// Calls 0: more than one call.
	struct Case { int nBytes; int nPolygons; int nTreeWork; int nMicroseconds; int nRenderCalls; int nCollisionCalls; };
	const Case pCases[] = {
		{1000, 50, 500, 0, 1 + 11 + 1, 0},
		{1000, 50, 500, 1, 0, 0},
		{1000, 50, 500, k_nLong, 1, 1},
		{64, 7, 1 << 20, 1, 0, 0},
		{64, 7, 1 << 20, k_nLong, 1, 1},
		{nBlockBytes, nPolygons, 1, 1, 1, 1},
	};
	for (const Case& c : pCases)
	{
		World::s_nVertexBytesPerCall = c.nBytes;
		World::s_nCollisionPolygonsPerCall = c.nPolygons;
		World::s_nCollisionTreeWorkPerCall = c.nTreeWork;
		World::s_nLargeParkMicrosecondsPerCall = c.nMicroseconds;
		SplitStateCounts counts;
		pWorld = LoadCounting(counts);
		const std::string sCase = std::to_string(c.nBytes) + " bytes, " + std::to_string(c.nPolygons) + " polygons, " +
			std::to_string(c.nMicroseconds) + " us";
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << sCase;
		for (const auto& [nGot, nWant] : {std::pair(counts.nRenderCalls, c.nRenderCalls), std::pair(counts.nCollisionCalls, c.nCollisionCalls)})
		{
			if (nWant > 0)
				EXPECT_EQ(nGot, nWant) << sCase;
			else
				EXPECT_GT(nGot, 1) << sCase;
		}

		ASSERT_EQ(pWorld->nVertexBlockSize, pWhole->nVertexBlockSize) << sCase;
		EXPECT_TRUE(BufferBytes(pWorld->nVertexBuffer, pWorld->nVertexBlockSize) == data.vertexBlock) << sCase;
		const World::Mesh& sorted = pWorld->pMeshes[1];
		ASSERT_EQ(sorted.nIndexCount, pWhole->pMeshes[1].nIndexCount) << sCase;
		ASSERT_NE(sorted.pnIndexCopy, nullptr) << sCase;
		EXPECT_EQ(memcmp(sorted.pnIndexCopy, pWhole->pMeshes[1].pnIndexCopy, size_t(sorted.nIndexCount) * 2), 0) << sCase;
		const VL::CollisionObjectAABBMesh::Data& got = *pWorld->pCollisionMesh->GetData();
		const VL::CollisionObjectAABBMesh::Data& want = *pWhole->pCollisionMesh->GetData();
		EXPECT_EQ(got.nNumPolygons, want.nNumPolygons) << sCase;
		ASSERT_EQ(got.polygonWords.GetCount(), want.polygonWords.GetCount()) << sCase;
		EXPECT_EQ(memcmp(got.polygonWords.GetData(), want.polygonWords.GetData(), size_t(got.polygonWords.GetCount()) * 4), 0) << sCase;
		ASSERT_EQ(got.vertices.GetCount(), want.vertices.GetCount()) << sCase;
		EXPECT_EQ(memcmp(got.vertices.GetData(), want.vertices.GetData(), sizeof(VL::Vec3) * size_t(got.vertices.GetCount())), 0) << sCase;
		ASSERT_EQ(got.tree.nodes.GetCount(), want.tree.nodes.GetCount()) << sCase;
		EXPECT_EQ(memcmp(got.tree.nodes.GetData(), want.tree.nodes.GetData(), sizeof(VL::AABB) * size_t(got.tree.nodes.GetCount())), 0) << sCase;
		ASSERT_EQ(got.cachedPolygons.GetCount(), want.cachedPolygons.GetCount()) << sCase;
		EXPECT_EQ(memcmp(got.cachedPolygons.GetData(), want.cachedPolygons.GetData(),
					  sizeof(got.cachedPolygons[0]) * size_t(got.cachedPolygons.GetCount())), 0) << sCase;
		EXPECT_EQ(ParkFixture_CountStaticObjects(*park.pPhysics), 2) << sCase;
		delete pWorld;
		pWorld = nullptr;
	}
}

TEST_F(WorldLoad, AParkWithoutTexturesDrawsWithConcreteAndBuildsNoVariant)
{
	ASSERT_TRUE(park.folders.WriteBundle("res/concrete.jpg", ParkFixture_Jpeg(16, 16)));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor({}))));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	pWorld = park.MakeWorld(k_nPark);
	EXPECT_EQ(pWorld->KeepLoading(), 0);
	EXPECT_EQ(pWorld->nTextureCount, 1);
	EXPECT_TRUE(pWorld->bNoTextures);
	EXPECT_NE(pWorld->pTextures[0].nId, Texture::k_nNoTexture);
	EXPECT_EQ(pWorld->pPartnerTextures, nullptr);
	pWorld->KeepLoading();
	pWorld->KeepLoading();
	ASSERT_EQ(pWorld->nLoadState, 3);
	EXPECT_EQ(pWorld->KeepLoading(), 0);
	EXPECT_EQ(pWorld->nLoadState, 4) << "nothing to read in state 3";
	EXPECT_EQ(ParkFolders::LoadToEnd(*pWorld), 5);
	EXPECT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_EQ(ParkFixture_CountVariants(*pWorld), 0);
}

// One damage, where the load stops and with which error code.
struct FailureCase
{
	const char* szName;
	std::function<void(ParkFileData&)> damageData;
	std::function<void(std::vector<uint8_t>&, const ParkFileOffsets&)> damageBytes;
	int nState;
	int nError;
	bool bWriteOctree = true;
	bool bWritePark = true;
	const char* szMissingFile = nullptr;   // a texture file not written
};

void Patch(std::vector<uint8_t>& bytes, size_t nOffset, const char* szTag)
{
	memcpy(&bytes[nOffset + 4], szTag, 4);
}

class WorldLoadFailure : public WorldLoad, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WorldLoadFailure, StopsInItsStateAndDeletesCleanly)
{
	const FailureCase& c = GetParam();
	const std::vector<std::string> names = {"wall_D", "Fence_Alpha"};
	ParkFileData data = ParkFixture_Floor(names);
	if (c.damageData)
		c.damageData(data);
	ParkFileOffsets offsets;
	std::vector<uint8_t> bytes = ParkWriter_Write(data, &offsets);
	if (c.damageBytes)
		c.damageBytes(bytes, offsets);
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names));
	ASSERT_TRUE(park.WriteFile(k_nPark, "wall_D.pvr", ParkFixture_Pvr(8, true)));   // as technique 2 names it
	if (c.szMissingFile)
	{
		ASSERT_EQ(std::remove((park.FolderOf(k_nPark) + "/" + c.szMissingFile).c_str()), 0);
	}
	if (c.bWritePark)
	{
		ASSERT_TRUE(park.WritePark(k_nPark, bytes));
	}
	if (c.bWriteOctree)
	{
		ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	}
	pWorld = park.MakeWorld(k_nPark);

	ParkFolders::LoadToEnd(*pWorld);
	EXPECT_EQ(pWorld->nLoadState, c.nState);
	EXPECT_EQ(pWorld->nErrorCode, c.nError);
	EXPECT_EQ(PathOverRideWithLocation, 0);
	EXPECT_EQ(pWorld->KeepLoading(), 1) << "a stopped load stays stopped";
	EXPECT_EQ(pWorld->nLoadState, c.nState);
	if (!c.bWriteOctree)
	{
		EXPECT_EQ(pWorld->pParkFile, nullptr) << "without an octree the park file is never opened";
	}

	// A wrong tag leaves the file at the start of the header it read.
	const size_t pnHeaders[] = {offsets.nVisualHeader, 0, 0, 0, 0, 0, offsets.nCollisionHeader, offsets.nEdgeHeader,
		offsets.nVolumeHeader};
	if (c.nError == 0 && c.szName && strstr(c.szName, "Tag"))
	{
		EXPECT_EQ(pWorld->pParkFile->Tell(), long(pnHeaders[c.nState]));
	}
}

INSTANTIATE_TEST_SUITE_P(Table, WorldLoadFailure, ::testing::Values(
	FailureCase{"NoOctree", nullptr, nullptr, 0, 0, false},
	FailureCase{"NoParkFile", nullptr, nullptr, 0, 0, true, false},
	FailureCase{"VisualTag", nullptr, [](auto& b, auto& o) { Patch(b, o.nVisualHeader, "VIZ "); }, 0, 0},
	FailureCase{"CollisionTag", nullptr, [](auto& b, auto& o) { Patch(b, o.nCollisionHeader, "COLL"); }, 6, 0},
	FailureCase{"EdgeTag", nullptr, [](auto& b, auto& o) { Patch(b, o.nEdgeHeader, "EDGF"); }, 7, 0},
	FailureCase{"VolumeTag", nullptr, [](auto& b, auto& o) { Patch(b, o.nVolumeHeader, "VOL "); }, 8, 0},
	FailureCase{"PolygonCutShort", nullptr, [](auto& b, auto& o) { b.resize(o.nEdgeHeader - 1); }, 6, 0},
	FailureCase{"VersionBelow", [](ParkFileData& d) { d.nVersion = 999; }, nullptr, 0, 0},
	FailureCase{"VersionAbove", [](ParkFileData& d) { d.nVersion = 1004; }, nullptr, 0, 0},
	FailureCase{"MaterialWithoutTextures", [](ParkFileData& d) { d.materials[0].textures.clear(); }, nullptr, 4, 0},
	FailureCase{"MaterialWithThreeTextures", [](ParkFileData& d) { d.materials[0].textures = {0, 1, 0}; }, nullptr, 4, 0},
	FailureCase{"CompositeWithTwoTextures", [](ParkFileData& d) {
		d.nFlags = k_nParkFlagTechnique2;
		d.textures = {"wall_D", "wall_D"};
		d.materials[0].nType = k_nMaterialTypeComposite;
		d.materials[0].textures = {0, 1};
	}, nullptr, 4, 0},
	FailureCase{"MissingTexture", nullptr, nullptr, 3, World::k_nErrorTexture, true, true, "wall_Dsd.pvr"},
	FailureCase{"MissingPartner", nullptr, nullptr, 3, World::k_nErrorPartnerTexture, true, true, "wall_S.pvr"},
	FailureCase{"MissingAlpha", nullptr, nullptr, 3, World::k_nErrorAlphaTexture, true, true, "Fence_Alpha.png"}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST_F(WorldLoad, ChunkHeaderCheckPutsTheFileBackOnAMismatch)
{
	ASSERT_TRUE(park.folders.WriteDocument("chunks.bin", std::string("\x10\0\0\0EDGE\x20\0\0\0VOLU", 16)));
	File file;
	ASSERT_TRUE(file.Load("chunks.bin", File::eModeRead, File::eLocationDocuments));
	EXPECT_FALSE(World::CheckChunckHeader(file, "VOLU"));
	EXPECT_EQ(file.Tell(), 0);
	EXPECT_TRUE(World::CheckChunckHeader(file, "EDGE"));
	EXPECT_EQ(file.Tell(), 8);
	EXPECT_TRUE(World::CheckChunckHeader(file, "VOLU"));
	EXPECT_EQ(file.Tell(), 16);
}

// The texture step through GL: signage pictures, their fallbacks and the hook.
int s_nHookCalls = 0;
void CountHook()
{
	++s_nHookCalls;
}

TEST_F(WorldLoad, SignageLoadsItsJpegPairAndCallsTheHookWhenBothTriesFail)
{
	for (bool bPresent : {true, false})
	{
		s_nHookCalls = 0;
		World::s_pfnSignageTextureFailed = CountHook;
		const std::vector<std::string> names = {"wall_D", "signage_universal"};
		ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"wall_D"}));
		if (bPresent)
		{
			ASSERT_TRUE(park.WriteFile(k_nPark, "signage_universal.jpg", ParkFixture_Jpeg(16, 16)));
			ASSERT_TRUE(park.WriteFile(k_nPark, "signage_universal_alpha.jpg", ParkFixture_Jpeg(16, 16)));
		}
		else
		{
			std::remove((park.FolderOf(k_nPark) + "/signage_universal.jpg").c_str());
		}
		Load(ParkFixture_Floor(names));
		EXPECT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_EQ(pWorld->nSignageTextureIndex, 1);
		EXPECT_EQ(pWorld->pTextures[1].nId != Texture::k_nNoTexture, bPresent);
		EXPECT_EQ(pWorld->pPartnerTextures[1].nId, Texture::k_nNoTexture) << "signage has no partner";
		EXPECT_FLOAT_EQ(pWorld->fSignageLevel, bPresent ? 0.95f : 0.0f);
		EXPECT_EQ(s_nHookCalls, bPresent ? 0 : 1);
		delete pWorld;
		pWorld = nullptr;
	}
}

TEST_F(WorldLoad, OldSignageNamesTakeTheDefaultPictureFromTheDocuments)
{
	const std::vector<std::string> names = {"signage_universal", "signage_board_c", "wall_D"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"wall_D"}));
	ASSERT_TRUE(park.WriteFile(k_nPark, "signage_universal.jpg", ParkFixture_Jpeg(16, 16)));
	ASSERT_TRUE(park.WriteFile(k_nPark, "signage_universal_alpha.jpg", ParkFixture_Jpeg(16, 16)));
	ASSERT_TRUE(park.folders.WriteDocument("singage_default_c.png", ParkFixture_Png(4, 4)));
	Load(ParkFixture_Floor(names));
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_NE(pWorld->pTextures[1].nId, Texture::k_nNoTexture);
	EXPECT_EQ(pWorld->pTextures[1].nWidth, 4);
	EXPECT_EQ(pWorld->nSignageTextureIndex, 0) << "the default picture is not the signage texture";
}

TEST_F(WorldLoad, ClassOneAndTwoLoadPartnersAtHalfTheMainWidth)
{
	for (int nClass : {1, 2, 3})
	{
		World::s_nPerformanceClass = nClass;
		ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"wall_D"}, 32));
		Load(ParkFixture_Floor({"wall_D"}));
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_EQ(pWorld->pTextures[0].nWidth, 32);
		EXPECT_EQ(pWorld->pPartnerTextures[0].nWidth, nClass <= 2 ? 16 : 32) << "class " << nClass;
		delete pWorld;
		pWorld = nullptr;
	}
}

// A main picture larger than a call's share goes on over the next calls and leaves its partner
// until after it: two long decodes never share a call, and small pairs still load in one. A
// 1024 x 1024 picture takes 5 calls: its storage, its decode, two bands of 512 rows, and the
// smaller levels.
struct PartnerCallCase
{
	const char* szName;
	int nSide;
	int nClass;
	bool bPartnerMissing;
	int nCallsInTextureState;   // both textures and the call that ends the state
	int nPartnerWidth;          // 0: the load stops
	int nChainsInSteps;         // pictures whose storage is made in a call of its own
};

class WorldPartnerCalls : public ParkLoadTest, public ::testing::WithParamInterface<PartnerCallCase> {};

TEST_P(WorldPartnerCalls, ALargePicturesPartnerTakesTheNextCall)
{
	const PartnerCallCase& c = GetParam();
	World::s_nPerformanceClass = c.nClass;
	const std::vector<std::string> names = {"wall_D", "rock_D"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names, c.nSide));
	if (c.bPartnerMissing)
	{
		ASSERT_EQ(std::remove((park.FolderOf(k_nPark) + "/rock_S.pvr").c_str()), 0);
	}
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor(names))));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	pWorld = park.MakeWorld(k_nPark);

	int nCallsInTextureState = 0;
	int nResult = 0;
	for (int nCall = 0; nCall < 100 && nResult == 0; ++nCall)
	{
		const int nState = pWorld->nLoadState;
		nResult = pWorld->KeepLoading();
		nCallsInTextureState += nState == 3;
	}
	// Where the heap keeps freed pages, such a 1024 x 1024 chain's storage (5.4 MiB) has its pages
	// touched a MiB a call first: five calls before the one that makes it.
	const int nWarmingCalls = HeapPages_KeepFreed() ? 5 : 0;
	EXPECT_EQ(nCallsInTextureState, c.nCallsInTextureState + c.nChainsInSteps * nWarmingCalls);
	if (c.nPartnerWidth == 0)
	{
		EXPECT_EQ(pWorld->nLoadState, 3);
		EXPECT_EQ(pWorld->nErrorCode, World::k_nErrorPartnerTexture);
		EXPECT_NE(pWorld->pTextures[1].nId, Texture::k_nNoTexture);
		EXPECT_EQ(pWorld->KeepLoading(), 1) << "a stopped load stays stopped";
		return;
	}
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(pWorld->pTextures[i].nWidth, c.nSide) << "texture " << i;
		EXPECT_EQ(pWorld->pPartnerTextures[i].nWidth, c.nPartnerWidth) << "partner " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Table, WorldPartnerCalls, ::testing::Values(
	PartnerCallCase{"SmallPairsShareACall", 8, 4, false, 3, 8, 0},
	PartnerCallCase{"LargestSharedPair", 512, 4, false, 3, 512, 0},
	PartnerCallCase{"LargePairsTakeCallsOfTheirOwn", 1024, 4, false, 2 * (5 + 5) + 1, 1024, 4},
	PartnerCallCase{"TheWaitingPartnerKeepsItsHalfWidth", 1024, 2, false, 2 * (5 + 1) + 1, 512, 2},
	PartnerCallCase{"AMissingWaitingPartnerStopsTheLoad", 1024, 4, true, (5 + 5) + (5 + 1), 0, 3}),
	[](const auto& info) { return std::string(info.param.szName); });

// Timed, a texture-state call takes steps until its time has passed: every step of the state when
// the time is long, about one a call when the time is shorter than a step (the untimed count), and
// the pictures come out the same either way.
TEST_F(WorldLoad, ATimedTextureCallTakesStepsUntilItsTimeHasPassed)
{
	const std::vector<std::string> names = {"wall_D", "rock_D"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names, 1024));
	ASSERT_TRUE(park.WritePark(k_nPark, ParkWriter_Write(ParkFixture_Floor(names))));
	ASSERT_TRUE(park.WriteOctree(k_nPark, OctreeWriter_Write(ParkFixture_FlatOctree())));
	std::vector<Rgba> untimedTexels;
	int nUntimedCalls = 0;
	for (const int nMicroseconds : {0, 1, 60 * 1000 * 1000})
	{
		World::s_nTextureMicrosecondsPerCall = nMicroseconds;
		pWorld = park.MakeWorld(k_nPark);
		int nCallsInTextureState = 0;
		for (int nCall = 0; nCall < 200 && pWorld->nLoadState != World::k_nLoadStateLoaded; ++nCall)
		{
			const int nState = pWorld->nLoadState;
			pWorld->KeepLoading();
			nCallsInTextureState += nState == 3;
		}
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded) << nMicroseconds << " microseconds";
		if (nMicroseconds == 0)
		{
			nUntimedCalls = nCallsInTextureState;
			EXPECT_GT(nUntimedCalls, 2);
		}
		else if (nMicroseconds == 1)
		{
			// A step can take less than a microsecond (a warm share of pages the heap kept).
			EXPECT_GT(nCallsInTextureState, 1);
			EXPECT_LE(nCallsInTextureState, nUntimedCalls);
		}
		else
		{
			EXPECT_EQ(nCallsInTextureState, 1);
		}
		// Each picture's largest level as the untimed load made it.
		std::vector<Rgba> texels;
		for (const Texture* pTexture : {&pWorld->pTextures[0], &pWorld->pPartnerTextures[1]})
		{
			const std::vector<Rgba> level = GLTest_ReadTexture(pTexture->nId, 1024, 1024);
			ASSERT_EQ(level.size(), size_t(1024 * 1024));
			texels.insert(texels.end(), level.begin(), level.end());
		}
		if (untimedTexels.empty())
			untimedTexels = texels;
		EXPECT_EQ(memcmp(texels.data(), untimedTexels.data(), texels.size() * sizeof(Rgba)), 0) << nMicroseconds << " microseconds";
		delete pWorld;
		pWorld = nullptr;
	}
}

TEST_F(WorldLoad, OnlyTheCurrentDetailsSixVariantsExist)
{
	struct Case { int nClass; uint32_t nFlags; int nDetail; };
	for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 1}, Case{3, 0, 2}, Case{4, 0, 2}, Case{3, k_nParkFlagTechnique2, 1},
		Case{4, k_nParkFlagTechnique2, 2}})
	{
		World::s_nPerformanceClass = c.nClass;
		ParkFileData data = ParkFixture_Floor({"ground"}, c.nFlags);
		if (c.nFlags)
		{
			ASSERT_TRUE(park.WriteFile(k_nPark, "ground.pvr", ParkFixture_Pvr(8, true)));
		}
		else
			ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, {"ground"}));
		Load(data);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		EXPECT_EQ(pWorld->GetDetailLevel(), c.nDetail);
		for (int i = 0; i < World::k_nNumShaderVariants; ++i)
		{
			const bool bExpected = i % 3 == c.nDetail;
			ShaderWorld* pVariant = pWorld->pShaderVariants[i];
			EXPECT_EQ(pVariant != nullptr, bExpected) << "class " << c.nClass << " variant " << i;
			if (pVariant)
			{
				EXPECT_NE(pVariant->pCachedFrom, nullptr);
				// Our park shaders arrive with the park drawing: until then nothing links.
				if (!pVariant->bLinked)
					for (int32_t nLocation : pVariant->pnUniformLocations)
					{
						EXPECT_EQ(nLocation, -1);
					}
			}
		}
		delete pWorld;
		pWorld = nullptr;
	}
}

} // namespace
