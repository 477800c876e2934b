#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "engine/Allocation.h"
#include "engine/StaticObject.h"
#include "media/FilePaths.h"
#include "media/Shader.h"
#include "support/EngineTestFixture.h"
#include "support/GLTest.h"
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
	std::filesystem::copy(std::string(ZEMBRA_BINARY_DIR) + "/res/shaders", park.folders.sBundle + "/res/shaders",
		std::filesystem::copy_options::recursive, error);
	ASSERT_FALSE(error) << error.message();

	// A process of its own (the test program run again for this test alone), ended without its
	// exit handlers: the loads leave the cache to the process's end.
	const std::string sStyle = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(std::_Exit(ColdThenWarmLoadFaults(park, int(names.size()))), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, sStyle);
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

// A main picture larger than a call's share leaves its partner to the next call: two long decodes
// never share a call, and small pairs still load in one.
struct PartnerCallCase
{
	const char* szName;
	int nSide;
	int nClass;
	bool bPartnerMissing;
	int nCallsInTextureState;   // both textures and the call that ends the state
	int nPartnerWidth;          // 0: the load stops
};

class WorldPartnerCalls : public ParkLoadTest, public ::testing::WithParamInterface<PartnerCallCase> {};

TEST_P(WorldPartnerCalls, ALargePicturesPartnerTakesTheNextCall)
{
	const PartnerCallCase& c = GetParam();
	World::s_nPerformanceClass = c.nClass;
	const std::vector<std::string> names = {"wall_D", "rock_D"};
	ASSERT_TRUE(park.WriteTechnique1Textures(k_nPark, names, c.nSide));
	if (c.bPartnerMissing)
		ASSERT_EQ(std::remove((park.FolderOf(k_nPark) + "/rock_S.pvr").c_str()), 0);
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
	EXPECT_EQ(nCallsInTextureState, c.nCallsInTextureState);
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
	PartnerCallCase{"SmallPairsShareACall", 8, 4, false, 3, 8},
	PartnerCallCase{"LargestSharedPair", 512, 4, false, 3, 512},
	PartnerCallCase{"LargePairsTakeTwoCalls", 1024, 4, false, 5, 1024},
	PartnerCallCase{"TheWaitingPartnerKeepsItsHalfWidth", 1024, 2, false, 5, 512},
	PartnerCallCase{"AMissingWaitingPartnerStopsTheLoad", 1024, 4, true, 4, 0}),
	[](const auto& info) { return std::string(info.param.szName); });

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
