/*
 * Checks how the game builds, replaces and dresses the skateboard in a real physics world with a
 * GL context. Most tests put board files, pictures or a catalogue into private folders, call the
 * game and then look at the global board, its physics body, the statistics and the files left
 * behind. Fixtures build on each other: the base one owns world and folders, a derived one adds an
 * account, a slot and a first board. Much of the state is global, so setting up and putting back
 * in the right order matters.
 */
#include "game/frame/Game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Allocation.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/Physics.h"
#include "game/board/PictureFile.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/ErrorMessage.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "media/Image.h"
#include "media/Texture.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/HeapCounter.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

using VL::Vec3;

std::string TestBoardFile(const std::string& sName)
{
	return std::string(TestBuild_BinaryDir()) + "/generated/fixtures/testboard/" + sName;
}

// The game's world with the board callback, the build's resources as the bundle; every test ends
// with the board and the world gone and checks that nothing was left behind.
class GameBoard : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		std::filesystem::create_directories(temp.sDocuments);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		// The shader cache keeps its programs (and their engine containers) for the whole process:
		// a first board fills it before anything is counted.
		delete new Skateboard(nullptr, 4);
		// Both counts are taken after the warm-up board but before the world exists, so everything
		// the world and the test's boards allocate must be gone again at the end.
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		pWorld = GameWorld_Create(Game_PreProcessCollisionCallBack);
		ASSERT_NE(pWorld, nullptr);
		g_bInertialMult = false;
		g_bCheatGlitches = false;
	}
	void TearDown() override
	{
		// Objects leave the world before their reference is released, and the world itself goes
		// last. The counts are compared only after that, as earlier they would still include live
		// objects.
		if (pGround)
		{
			pWorld->RemoveStaticObject(pGround);
			pGround->Release();
		}
		if (g_pDynamicObjectSkateboard)
		{
			pWorld->RemoveDynamicObject(g_pDynamicObjectSkateboard);
			g_pDynamicObjectSkateboard->Release();
			g_pDynamicObjectSkateboard = nullptr;
		}
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GameWorld_Destroy();
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
		Folders_Reset();
		GLTest::TearDown();
	}

	// Copies the built test board into the documents folder, leaving out szSkipped if given. An
	// assertion that fails in here ends only this helper, not the calling test.
	void InstallTestBoard(const char* szSkipped = nullptr)
	{
		for (const auto& entry : std::filesystem::directory_iterator(TestBoardFile("")))
		{
			const std::string sName = entry.path().filename().string();
			if (szSkipped && sName == szSkipped)
				continue;
			ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + sName, TempFolders::ReadFile(entry.path().string())));
		}
	}

	// Child 0 of the body's combined shape is the deck. The cast is unchecked, so a body must
	// exist and its shape must be a combo.
	static VL::AABB DeckBox()
	{
		auto* pCombo = static_cast<VL::CollisionObjectCombo*>(g_pDynamicObjectSkateboard->pCollisionObject);
		return pCombo->GetChild(0)->CalculateBoundingBox();
	}

	TempFolders temp;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	int nTexturesAtStart = 0;
	int nEngineAtStart = 0;
};

TEST_F(GameBoard, BuiltInBoardAndItsBody)
{
	// The scale is read while the body is made and comes out as its pump factor. It is put back at
	// once because g_config is shared by all tests.
	g_config.fBoardUpdateScale = 1.5f;
	EXPECT_TRUE(g_game.ReCreateSkateboard(""));
	g_config.fBoardUpdateScale = 1.0f;
	ASSERT_NE(g_pSkateboard, nullptr);
	ASSERT_NE(g_pDynamicObjectSkateboard, nullptr);
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	EXPECT_TRUE(pBody->bInWorld);
	EXPECT_NE(pBody->pMovingListEntry, nullptr);
	EXPECT_FLOAT_EQ(pBody->fFriction, 0.1f);
	EXPECT_FLOAT_EQ(pBody->fPumpFactor, 1.5f);
	EXPECT_EQ(pBody->m33Inertia, s_m33Interia);
	EXPECT_EQ(pBody->frame.m33Rotation, VL::k_m33Identity);
	EXPECT_EQ(pBody->wheels[3].v3Centre, g_pSkateboard->wheelFrame[3].v3Translation);
	// The shipped collision file's deck: its tip points are at z = 4.06.
	EXPECT_GT(DeckBox().v3HalfExtent.z, 4.0f);
}

TEST_F(GameBoard, TestBoardUsesItsOwnCollisionFile)
{
	InstallTestBoard();
	// A test-board deck half again as wide as the shipped one shows that its own file was read.
	Vec3 points[18];
	ASSERT_TRUE(BoardCollisionShape_ReadPoints((temp.sDocuments + "/testboard_collision.bin").c_str(), points));
	for (Vec3& v3 : points)
		v3.x *= 1.5f;
	// The widened file must be in place before the board is created, which is when it is read.
	ASSERT_TRUE(BoardCollisionShape_WritePoints((temp.sDocuments + "/testboard_collision.bin").c_str(), points, 18));
	EXPECT_TRUE(g_game.ReCreateSkateboard("testboard"));
	EXPECT_STREQ(g_pSkateboard->szName, "testboard");
	// 1.03 * 1.5 is 1.545; the shipped deck's 1.03 lies far outside the tolerance of 0.05.
	EXPECT_NEAR(DeckBox().v3HalfExtent.x, 1.03f * 1.5f, 0.05f);
}

// Every case ends with the built-in board; bResult tells whether that was what the name asked for.
// A null or one-character name means the built-in board and gives true, while a name that is
// refused or fails to load gives false.
struct FallbackCase
{
	const char* szName;
	const char* szBoard;
	const char* szSkipped;
	bool bResult;
};

class BoardFallback : public GameBoard, public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(BoardFallback, GivesTheBuiltInBoard)
{
	InstallTestBoard(GetParam().szSkipped);
	EXPECT_EQ(g_game.ReCreateSkateboard(GetParam().szBoard), GetParam().bResult);
	EXPECT_STREQ(g_pSkateboard->szName, "");
	EXPECT_TRUE(g_pSkateboard->IsComplete());
	EXPECT_NE(g_pDynamicObjectSkateboard, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardFallback,
	::testing::Values(FallbackCase{"TestBoardWithoutTrucks", "testboard", "testboard_trucks.bin", false},
		FallbackCase{"OneCharacter", "t", nullptr, true}, FallbackCase{"NullName", nullptr, nullptr, true},
		FallbackCase{"UnknownBoard", "nosuchboard", nullptr, false},
		FallbackCase{"NameWithASpace", "test board", nullptr, false},
		FallbackCase{"NameTooLong", "testboard_testboard_x", nullptr, false}),
	[](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.szName); });

TEST_F(GameBoard, ARebuildContinuesTheOldBodysMotion)
{
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	VL::DynamicObjectSkateboard* pOld = g_pDynamicObjectSkateboard;
	// The extra reference keeps the old body alive through the rebuild, so that its world mark and
	// number can still be read. It also keeps its memory from being reused, which could give the
	// new body the same address.
	pOld->AddRef();
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(Vec3(0.0f, 1.0f, 0.0f), 0.7f);
	frame.v3Translation = Vec3(3.0f, 2.0f, -5.0f);
	pOld->SetFrame(frame);
	pOld->v3Velocity = Vec3(1.0f, 0.0f, 4.0f);
	pOld->v3AngularVelocity = Vec3(0.0f, 0.5f, 0.0f);
	// Doubling the inertia makes a value that no board file supplies, so finding it in the new
	// body and in s_m33Interia shows that it was carried over.
	const VL::Mat33 m33ByHand = pOld->m33Inertia * 2.0f;
	pOld->SetInertia(m33ByHand);

	InstallTestBoard();
	ASSERT_TRUE(g_game.ReCreateSkateboard("testboard"));
	VL::DynamicObjectSkateboard* pNew = g_pDynamicObjectSkateboard;
	EXPECT_NE(pNew, pOld);
	EXPECT_FALSE(pOld->bInWorld);
	EXPECT_TRUE(pNew->bInWorld);
	EXPECT_EQ(pNew->frame.v3Translation, frame.v3Translation);
	EXPECT_EQ(pNew->frame.m33Rotation, frame.m33Rotation);
	EXPECT_EQ(pNew->v3Velocity, Vec3(1.0f, 0.0f, 4.0f));
	EXPECT_EQ(pNew->v3AngularVelocity, Vec3(0.0f, 0.5f, 0.0f));
	EXPECT_EQ(pNew->m33Inertia, m33ByHand);
	EXPECT_EQ(s_m33Interia, m33ByHand);
	EXPECT_GT(pNew->nID, pOld->nID);
	pOld->Release();
}

TEST_F(GameBoard, ARebuildWhileHeldCarriesTheBaseInertia)
{
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	const VL::Mat33 m33Base = s_m33Interia;
	// A finger holds the board: its inertia is tripled for the step.
	g_bInertialMult = true;
	g_pDynamicObjectSkateboard->SetInertia(m33Base * 3.0f);
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	EXPECT_EQ(s_m33Interia, m33Base);
	EXPECT_EQ(g_pDynamicObjectSkateboard->m33Inertia, m33Base);
	// Every further change while held keeps the base.
	g_pDynamicObjectSkateboard->SetInertia(m33Base * 3.0f);
	// A second rebuild shows that the factor does not build up: carrying the tripled value along
	// would give 3 and then 9 times the base.
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	EXPECT_EQ(s_m33Interia, m33Base);
	g_bInertialMult = false;
}

TEST_F(GameBoard, TheNewBoardIsBuiltBeforeTheOldGoes)
{
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	// The GL names are noted now because the textures of the old board are gone after the rebuild.
	std::set<uint32_t> oldIds;
	for (Texture* p : {g_pSkateboard->pDeckNormalMap, g_pSkateboard->pDeckOutDiffuse, g_pSkateboard->pWheelOutDiffuse,
			 g_pSkateboard->pShadowTexture, g_pSkateboard->pCustomDeckImage})
		oldIds.insert(p->nId);
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	// GL hands freed names out again: had the old board gone first, the new one would reuse them.
	for (Texture* p : {g_pSkateboard->pDeckNormalMap, g_pSkateboard->pDeckOutDiffuse, g_pSkateboard->pWheelOutDiffuse,
			 g_pSkateboard->pShadowTexture, g_pSkateboard->pCustomDeckImage})
		EXPECT_EQ(oldIds.count(p->nId), 0u);
	EXPECT_NEAR(s_v3SkateboardWearExtents.x, 1.05f, 1e-5f);
}

TEST_F(GameBoard, FlagsAreHandedToTheBody)
{
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	g_bPumpBoost = true;
	g_bCheatGlitches = true;
	// The flags reach the body only through this call, so it has to be repeated whenever they
	// change, also to switch them off.
	g_game.HandBoardFlagsToBody();
	EXPECT_TRUE(g_pDynamicObjectSkateboard->bPumpBoost);
	EXPECT_TRUE(g_pDynamicObjectSkateboard->bCheatGlitches);
	g_bPumpBoost = false;
	g_bCheatGlitches = false;
	g_game.HandBoardFlagsToBody();
	EXPECT_FALSE(g_pDynamicObjectSkateboard->bPumpBoost);
	EXPECT_FALSE(g_pDynamicObjectSkateboard->bCheatGlitches);
}

// In the game's world the callback sees the board's contacts: it rests on its wheels, and the
// steps of a rolling board allocate nothing.
TEST_F(GameBoard, RestsOnItsWheelsAndRollsWithoutAllocating)
{
	ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	pGround = GameWorld_MakeGround(200.0f);
	pWorld->AddStaticObject(pGround);
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	VL::MFrame frame;
	frame.v3Translation = Vec3(0.0f, 1.5f, 0.0f);
	pBody->SetFrame(frame);
	bool bRays = false;
	bool bWheels = false;
	bool bDeck = false;
	// 250 steps of 0.008 are 2 seconds, enough to drop from a height of 1.5 and settle. The
	// records are cleared before each step and gathered with "or", so a deck contact in a single
	// step is enough to fail the test.
	for (int n = 0; n < 250; ++n)
	{
		BoardContactRecords_Clear();
		pWorld->Update(0.008f);
		bRays = bRays || g_pbCollided[0];
		bWheels = bWheels || g_pbCollided[2] || g_pbCollided[3] || g_pbCollided[4] || g_pbCollided[5];
		bDeck = bDeck || g_pbCollided[1] || g_pbCollided[8] || g_pbCollided[9];
	}
	EXPECT_EQ(pBody->nWheelsOnGround, 4);
	EXPECT_TRUE(bRays);
	EXPECT_TRUE(bWheels);
	EXPECT_FALSE(bDeck);

	// The game keeps its board awake; here it is woken once and pushed.
	pWorld->AddDynamicObjectToMovingList(pBody, 0);
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
	// One step runs before counting starts, so what the first step after waking may allocate is
	// left out of the count.
	pWorld->Update(0.008f);
	const int nEngineBefore = VL::s_nNumAllocationsUnFreed;
	HeapCounter_Start();
	for (int n = 0; n < 1000; ++n)
	{
		BoardContactRecords_Clear();
		g_game.HandBoardFlagsToBody();
		pWorld->Update(0.008f);
	}
	const int nHeap = HeapCounter_Stop();
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineBefore);
	// The heap count is checked only where the counter works in this build; the engine's own count
	// is checked regardless.
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nHeap, 0);
	}
	// One wheel may be off the ground at the moment of the check, so three are enough.
	EXPECT_GE(pBody->nWheelsOnGround, 3);
	// The wheel spheres drag on the ground, so the push runs out after a few units.
	EXPECT_GT(pBody->frame.v3Translation.z, 2.0f);
}

}

namespace
{

// The server account and board slot for one test, put back afterwards.
class AccountAndSlot
{
public:
	// The old values are already saved when this body runs, since the initialisers of the two
	// members below come first.
	AccountAndSlot(int64_t nUserId, int32_t nSlot)
	{
		VlServer_nUserId = nUserId;
		g_stats.nCurrentBoardSlot = nSlot;
	}
	~AccountAndSlot()
	{
		VlServer_nUserId = nUserBefore;
		g_stats.nCurrentBoardSlot = nSlotBefore;
	}
	// A copy would put the old values back twice, the first time while the other object is still
	// in use.
	AccountAndSlot(const AccountAndSlot&) = delete;
	AccountAndSlot& operator=(const AccountAndSlot&) = delete;

private:
	const int64_t nUserBefore = VlServer_nUserId;
	const int32_t nSlotBefore = g_stats.nCurrentBoardSlot;
};

// The first two values are the state of the game, the last two the numbers expected in the wear
// file's name. The user is cut to its low 32 bits, and slot 12, which does not exist, becomes slot
// 0 while slot 9 stays.
struct SleepCase
{
	int64_t nUserId;
	int32_t nSlot;
	int nFileUser;
	int nFileSlot;
};

class PutToSleep : public GameBoard, public ::testing::WithParamInterface<SleepCase>
{
};

TEST_P(PutToSleep, SavesTheWearOfTheAccountAndSlot)
{
	const SleepCase& c = GetParam();
	{
		// The account is put back at the end of this block. The checks after it name user and slot
		// themselves and do not depend on the global state.
		const AccountAndSlot account(c.nUserId, c.nSlot);
		g_pSkateboard = new Skateboard(nullptr, 4);
		g_pSkateboard->nWheelWear = 17;
		g_game.OnPutToSleep();
	}

	char szName[Skateboard::k_nFileNameSize];
	Skateboard::WearFileName(c.nFileUser, c.nFileSlot, szName);
	ASSERT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + szName)) << szName;
	int nFiles = 0;
	// "st.bin" is left out of the count, as it appears only for some of the cases.
	for (const auto& entry : std::filesystem::directory_iterator(temp.sDocuments))
		nFiles += entry.path().filename() != "st.bin";
	EXPECT_EQ(nFiles, 1) << "the wear file, beside the play sessions of an account";
	// The wear is set to 0 first, so the 17 can only come from the file.
	g_pSkateboard->nWheelWear = 0;
	g_pSkateboard->LoadWear(c.nFileUser, c.nFileSlot);
	EXPECT_EQ(g_pSkateboard->nWheelWear, 17);
}

// 123456789012 is 0x1CBE991A14: its low 32 bits are 0xBE991A14.
INSTANTIATE_TEST_SUITE_P(Cases, PutToSleep,
	::testing::Values(SleepCase{-1, 3, -1, 3}, SleepCase{123456789012, 12, static_cast<int>(0xBE991A14u), 0},
		SleepCase{42, 9, 42, 9}));

} // namespace

namespace
{

struct GripLoadCase
{
	const char* szName;
	int64_t nUserId;
	const char* szText;        // the statistics' grip picture text
	const char* szFileWritten; // null: none
	bool bDamaged;
	bool bShown;
	const char* szFileAfter;   // a file that must exist afterwards
};

class LoadGrip : public GameBoard, public ::testing::WithParamInterface<GripLoadCase>
{
};

TEST_P(LoadGrip, TheSlotsGripOrTheBoardsOwn)
{
	const GripLoadCase& c = GetParam();
	const AccountAndSlot account(c.nUserId, 3);
	// The text decides whether a picture is looked for at all: with an empty one the grip file is
	// ignored even though it exists.
	snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%s", c.szText);
	g_stats.aBoardSlot[3].nCustomGrip = 1;
	g_pSkateboard = new Skateboard(nullptr, 4);
	if (c.szFileWritten)
	{
		std::vector<unsigned char> pixels(8 * 4 * 3, 90);
		Image image;
		image.nWidth = 8;
		image.nHeight = 4;
		image.nBitsPerPixel = 24;
		image.pPixels = pixels.data();
		ASSERT_TRUE(PictureFile_Write(c.szFileWritten, ePictureGrip, image));
		if (c.bDamaged)
		{
			const std::string sPath = temp.sDocuments + "/" + c.szFileWritten;
			std::string sBytes = TempFolders::ReadFile(sPath);
			// One flipped bit in the last byte is enough to have the picture refused, while the
			// file keeps its name and length.
			sBytes.back() = static_cast<char>(sBytes.back() ^ 1);
			ASSERT_TRUE(TempFolders::WriteFile(sPath, sBytes));
		}
	}
	// The slot's wear comes with its grip.
	g_pSkateboard->nWheelWear = 9;
	// The cast keeps the low 32 bits of the account, as the game does for its file names: 77 stays
	// 77 and -1 stays -1.
	g_pSkateboard->SaveWear(static_cast<int>(static_cast<uint32_t>(c.nUserId)), 3);
	g_pSkateboard->nWheelWear = 0;

	EXPECT_EQ(g_game.LoadGripImage(), c.bShown);
	EXPECT_EQ(g_pSkateboard->bDefaultGrip, !c.bShown);
	// A picture that cannot be shown also clears the slot's mark, so the statistics agree with
	// what the board displays.
	EXPECT_EQ(g_stats.aBoardSlot[3].nCustomGrip, c.bShown ? 1u : 0u);
	// The wear depends on the text and not on the picture: it is loaded even when the picture file
	// is damaged or missing.
	EXPECT_EQ(g_pSkateboard->nWheelWear, c.szText[0] ? 9 : 0);
	if (c.szFileAfter)
	{
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + c.szFileAfter)) << c.szFileAfter;
	}

	g_stats.szGripImage[0] = '\0';
	g_stats.aBoardSlot[3].nCustomGrip = 0;
}

// With an account, a shared "gripimg.bin" is copied to the slot's own file name on loading;
// without one it is used as it is.
INSTANTIATE_TEST_SUITE_P(Cases, LoadGrip,
	::testing::Values(GripLoadCase{"NoPicture", 77, "", "gripimg_77_3.bin", false, false, nullptr},
		GripLoadCase{"SlotFile", 77, "3", "gripimg_77_3.bin", false, true, nullptr},
		GripLoadCase{"CopiedFromTheSharedFile", 77, "3", "gripimg.bin", false, true, "gripimg_77_3.bin"},
		GripLoadCase{"WithoutAnAccount", -1, "3", "gripimg.bin", false, true, nullptr},
		GripLoadCase{"DamagedFile", 77, "3", "gripimg_77_3.bin", true, false, nullptr},
		GripLoadCase{"MissingFile", 77, "3", nullptr, false, false, nullptr}),
	[](const ::testing::TestParamInfo<GripLoadCase>& info) { return std::string(info.param.szName); });

} // namespace

namespace
{

// The deck catalogue with a deck for the built-in board, one for the test board and a pack.
std::string BrandCatalogue()
{
	// Each deck names the picture file "brand", which is the "brand.pvr" the tests write. Its
	// shape is the board it needs, and an empty shape stands for the built-in board.
	auto deck = [](const std::string& sIdentifier, const std::string& sShape) {
		return "{\"itemName\":\"N\",\"itemDescription\":\"D\",\"itemBrand\":\"B\",\"itemFile\":\"brand\",\"itemIdentifier\":\""
			+ sIdentifier + "\",\"itemDownload\":\"d\",\"itemThumbnailDownload\":\"t\",\"itemThumbnail\":\"t\","
			"\"itemCost\":1,\"itemShape\":\"" + sShape + "\"}";
	};
	const std::string sText = "{\"decks\":[" + deck("ours.plain", "") + "," + deck("ours.wide", "testboard")
		+ ",\"deckPack\":{\"itemName\":\"P\",\"itemDescription\":\"D\",\"itemBrand\":\"B\",\"itemIdentifier\":\"ours.pack\"}]}";
	return SaveFileBytes().Bytes(sText).Scrambled(true);
}

// These must match the game's texts word for word, since the tests compare them as strings.
constexpr const char* k_szNotInCatalogue = "Your branded deck was not found in the deck catalogue.";
constexpr const char* k_szNoCatalogue = "Your branded deck is not available because the deck catalogue could not be loaded.";
constexpr const char* k_szBoardFailed = "Your branded deck could not be loaded.\n\nTry applying it from the Skateboard menu again.";

// The board pictures of slot 3 of account 77: the game's mode, the waiting text and the slot's
// texts and marks are put back afterwards.
class BoardPictures : public GameBoard
{
protected:
	void SetUp() override
	{
		// The base comes first: creating the board below needs its folders and its world.
		GameBoard::SetUp();
		g_pErrorMessageToShow = nullptr;
		g_stats.szDeckImage[0] = '\0';
		g_stats.aBoardSlot[3] = Stats::BoardSlot();
		// An account change asks for the pictures at the next frame; a test of it may leave the
		// request behind.
		g_bUpdateDeckImages = false;
		ASSERT_TRUE(g_game.ReCreateSkateboard(""));
	}
	void TearDown() override
	{
		// The game's own state is put back before the base removes the board and the world.
		g_pErrorMessageToShow = nullptr;
		g_eGameMode = eModeBefore;
		g_stats.szDeckImage[0] = '\0';
		g_stats.szGripImage[0] = '\0';
		g_stats.aBoardSlot[3] = Stats::BoardSlot();
		GameBoard::TearDown();
	}

	void WriteBrandedDeck() const
	{
		// The build's own deck texture serves as the branded picture, packed under the name the
		// catalogue leads to.
		const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
		ASSERT_FALSE(sPayload.empty());
		ASSERT_TRUE(temp.WriteDocument("brand.pvr", temp.PackedFile("brand.pvr", sPayload)));
	}

	void WritePicture(PictureKind eKind, const char* szName) const
	{
		std::vector<unsigned char> pixels(8 * 4 * 3, 90);
		Image image;
		image.nWidth = 8;
		image.nHeight = 4;
		image.nBitsPerPixel = 24;
		image.pPixels = pixels.data();
		ASSERT_TRUE(PictureFile_Write(szName, eKind, image));
	}

	// The slot's wear, saved with a mark the loads can be seen by.
	void SaveSlotWear() const
	{
		// Saves a wear of 9 and then sets the board to 0. A later 9 means that the wear was loaded
		// and a 0 that it was not.
		g_pSkateboard->nWheelWear = 9;
		g_pSkateboard->SaveWear(77, 3);
		g_pSkateboard->nWheelWear = 0;
	}

	// Counts everything in the folder, so pictures, wear files and board files all change the
	// result.
	int DocumentCount() const
	{
		int n = 0;
		for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.sDocuments))
			++n;
		return n;
	}

	// Members live from before SetUp until after TearDown, so the account holds for the whole test
	// and the mode is saved before a test can change it.
	const AccountAndSlot account{77, 3};
	const GameMode eModeBefore = g_eGameMode;
};

struct DeckLoadCase
{
	const char* szName;
	const char* szText;        // the statistics' deck picture text
	const char* szFile;        // the picture file written; null: none
	bool bDamaged;
	bool bShown;
};

class LoadDeck : public BoardPictures, public ::testing::WithParamInterface<DeckLoadCase>
{
};

TEST_P(LoadDeck, TheSlotsPictureOrTheBoardsOwn)
{
	const DeckLoadCase& c = GetParam();
	snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", c.szText);
	g_stats.aBoardSlot[3].nCustomDeck = 1;
	if (c.szFile)
	{
		WritePicture(ePictureDeck, c.szFile);
		if (c.bDamaged)
		{
			const std::string sPath = temp.sDocuments + "/" + c.szFile;
			std::string sBytes = TempFolders::ReadFile(sPath);
			sBytes.back() = static_cast<char>(sBytes.back() ^ 1);
			ASSERT_TRUE(TempFolders::WriteFile(sPath, sBytes));
		}
	}
	SaveSlotWear();

	EXPECT_EQ(g_game.LoadDeckImage(), c.bShown);
	// eDeckImage is 2 for the player's own picture, 1 for a branded deck and 0 for the board's own
	// deck.
	EXPECT_EQ(g_pSkateboard->eDeckImage, c.bShown ? 2 : 0);
	EXPECT_EQ(g_stats.aBoardSlot[3].nCustomDeck, c.bShown ? 1u : 0u);
	// Without a picture text and a branded deck nothing else is loaded.
	EXPECT_EQ(g_pSkateboard->nWheelWear, c.szText[0] ? 9 : 0);
	// A picture of the player's that fails to load leaves no message, unlike a branded deck.
	EXPECT_EQ(g_pErrorMessageToShow, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadDeck,
	::testing::Values(DeckLoadCase{"NoPicture", "", "deckimg_77_3.bin", false, false},
		DeckLoadCase{"SlotFile", "3", "deckimg_77_3.bin", false, true},
		DeckLoadCase{"CopiedFromTheSharedFile", "3", "deckimg.bin", false, true},
		DeckLoadCase{"DamagedFile", "3", "deckimg_77_3.bin", true, false},
		DeckLoadCase{"MissingFile", "3", nullptr, false, false}),
	[](const ::testing::TestParamInfo<DeckLoadCase>& info) { return std::string(info.param.szName); });

struct BrandedCase
{
	const char* szName;
	const char* szIdentifier;
	bool bCatalogue;
	bool bBoardFiles;          // the test board's files are in the documents folder
	GameMode eMode;
	const char* szWaitingBefore;
	bool bApplied;
	int32_t eDeckImage;
	const char* szBoard;       // the board in use afterwards
	const char* szWaiting;     // the text waiting afterwards; null: none
};

class LoadBrandedDeck : public BoardPictures, public ::testing::WithParamInterface<BrandedCase>
{
protected:
	// The build's resources without the deck catalogue the game ships, so that no catalogue at
	// all is usable.
	void UseBundleWithoutShippedCatalogue()
	{
		// The other resources are linked and not copied. Leaving out the one fallback file matters
		// because the game would otherwise use it when the documents folder has no catalogue.
		const std::filesystem::path bundle = temp.sRoot + "/bundle_without_catalogue";
		std::filesystem::create_directories(bundle / "res");
		for (const auto& entry : std::filesystem::directory_iterator(std::string(TestBuild_BinaryDir()) + "/res"))
		{
			if (entry.path().filename() != "deck_catalogue_fallback.json")
				std::filesystem::create_symlink(entry.path(), bundle / "res" / entry.path().filename());
		}
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), bundle.c_str());
	}
};

TEST_P(LoadBrandedDeck, FromTheCatalogueOnItsBoard)
{
	const BrandedCase& c = GetParam();
	WriteBrandedDeck();
	if (c.bCatalogue)
		ASSERT_TRUE(temp.WriteDocument("deck_catalogue_local.json", BrandCatalogue()));
	else
		UseBundleWithoutShippedCatalogue();
	if (c.bBoardFiles)
		InstallTestBoard();
	// The deck text is empty from SetUp, so the slot's branded deck is what gets loaded.
	snprintf(g_stats.aBoardSlot[3].szBrandedDeck, sizeof g_stats.aBoardSlot[3].szBrandedDeck, "%s", c.szIdentifier);
	g_stats.aBoardSlot[3].nCustomDeck = 1;
	g_eGameMode = c.eMode;
	g_pErrorMessageToShow = c.szWaitingBefore;
	SaveSlotWear();

	EXPECT_EQ(g_game.LoadDeckImage(), c.bApplied);
	ASSERT_NE(g_pSkateboard, nullptr);
	EXPECT_EQ(g_pSkateboard->eDeckImage, c.eDeckImage);
	EXPECT_STREQ(g_pSkateboard->szName, c.szBoard);
	// The mark starts at 1 and ends at 0 in every case, also when no deck could be applied,
	// because no picture of the player's is shown.
	EXPECT_EQ(g_stats.aBoardSlot[3].nCustomDeck, 0u);
	if (c.szWaiting)
		EXPECT_STREQ(g_pErrorMessageToShow, c.szWaiting);
	else
		EXPECT_EQ(g_pErrorMessageToShow, nullptr);
	// The wear comes with a deck the catalogue holds, whether or not its board loaded.
	const bool bInCatalogue =
		c.bCatalogue && (strcmp(c.szIdentifier, "ours.plain") == 0 || strcmp(c.szIdentifier, "ours.wide") == 0);
	EXPECT_EQ(g_pSkateboard->nWheelWear, bInCatalogue ? 9 : 0);
}

// A failure falls back to the built-in board with its own deck and leaves a text that names the
// cause. A text already waiting is kept, so the earlier message is not lost.
INSTANTIATE_TEST_SUITE_P(Cases, LoadBrandedDeck,
	::testing::Values(BrandedCase{"OnTheBuiltInBoard", "ours.plain", true, false, eGameModePlay, nullptr, true, 1, "", nullptr},
		BrandedCase{"OnItsOwnBoard", "ours.wide", true, true, eGameModePlay, nullptr, true, 1, "testboard", nullptr},
		BrandedCase{"ItsBoardDoesNotLoad", "ours.wide", true, false, eGameModeParkLoaded, nullptr, false, 0, "",
			k_szBoardFailed},
		BrandedCase{"NotInTheCatalogue", "ours.other", true, false, eGameModeParkLoaded, nullptr, false, 0, "",
			k_szNotInCatalogue},
		BrandedCase{"APackIsNoDeck", "ours.pack", true, false, eGameModeParkLoaded, nullptr, false, 0, "",
			k_szNotInCatalogue},
		BrandedCase{"NoCatalogue", "ours.plain", false, false, eGameModePlay, nullptr, false, 0, "", k_szNoCatalogue},
		BrandedCase{"AWaitingTextStays", "ours.other", true, false, eGameModeParkLoaded, "Earlier.", false, 0, "",
			"Earlier."},
		BrandedCase{"NoBrandedDeck", "", true, false, eGameModePlay, nullptr, false, 0, "", nullptr}),
	[](const ::testing::TestParamInfo<BrandedCase>& info) { return std::string(info.param.szName); });

TEST_F(BoardPictures, ApplyingTheSlotsChoiceKeepsTheWear)
{
	WritePicture(ePictureDeck, "deckimg_77_3.bin");
	SaveSlotWear();
	// The mark selects the source: with 1 the slot number is written as the picture text and the
	// slot's picture is loaded, with 0 the text is emptied and the branded deck is used.
	g_stats.aBoardSlot[3].nCustomDeck = 1;
	g_game.ApplyDeckImageFromStats();
	EXPECT_STREQ(g_stats.szDeckImage, "3");
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);

	// Back to the branded deck: the text is emptied and the slot's wear is not loaded again.
	WriteBrandedDeck();
	ASSERT_TRUE(temp.WriteDocument("deck_catalogue_local.json", BrandCatalogue()));
	snprintf(g_stats.aBoardSlot[3].szBrandedDeck, sizeof g_stats.aBoardSlot[3].szBrandedDeck, "ours.plain");
	g_stats.aBoardSlot[3].nCustomDeck = 0;
	// The saved file still holds 9, so a wear of 0 after the next call shows that it was not read
	// again.
	g_pSkateboard->nWheelWear = 0;
	g_game.ApplyDeckImageFromStats();
	EXPECT_STREQ(g_stats.szDeckImage, "");
	EXPECT_EQ(g_pSkateboard->eDeckImage, 1);
	EXPECT_EQ(g_pSkateboard->nWheelWear, 0);
}

TEST_F(BoardPictures, TheSameBoardOnlyChangesTheDeck)
{
	WriteBrandedDeck();
	const Skateboard* pBoard = g_pSkateboard;
	EXPECT_TRUE(g_game.SetBrandedDeck("brand.pvr", ""));
	// The empty name is the board already in use, so the object is kept and only its deck changes;
	// a rebuild would have given another board.
	EXPECT_EQ(g_pSkateboard, pBoard);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 1);
}

TEST_F(BoardPictures, ANamedBoardThatDoesNotLoadLosesItsDeckAndTrucks)
{
	WriteBrandedDeck();
	for (GameMode eMode : {eGameModePlay, eGameModeMenus})
	{
		// Each round installs the files again, because the previous one lost its deck mesh.
		// Fifteen board files without the trucks and the branded picture make 16.
		InstallTestBoard("testboard_trucks.bin");
		ASSERT_EQ(DocumentCount(), 16);
		g_eGameMode = eMode;
		g_pErrorMessageToShow = nullptr;
		EXPECT_FALSE(g_game.SetBrandedDeck("brand.pvr", "testboard"));
		ASSERT_NE(g_pSkateboard, nullptr);
		EXPECT_STREQ(g_pSkateboard->szName, "");
		EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
		// The deck mesh goes (the trucks were missing already); the other fourteen files and the
		// branded picture stay.
		EXPECT_FALSE(std::filesystem::exists(temp.sDocuments + "/testboard_deck.bin"));
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/testboard_wheels.bin"));
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/testboard_collision.bin"));
		EXPECT_EQ(DocumentCount(), 15);
		// In the menus the failure is reported only by the return value; in play a text waits to
		// be shown as well.
		if (eMode == eGameModeMenus)
			EXPECT_EQ(g_pErrorMessageToShow, nullptr);
		else
			EXPECT_STREQ(g_pErrorMessageToShow, k_szBoardFailed);
	}
}

struct BadNamesCase
{
	const char* szFile;
	const char* szBoard;
};

class BrandedDeckNames : public BoardPictures, public ::testing::WithParamInterface<BadNamesCase>
{
};

TEST_P(BrandedDeckNames, ThatAreNotABoardsOrAPicturesTouchNothing)
{
	const BadNamesCase& c = GetParam();
	WriteBrandedDeck();
	// The test board is fully installed so that a refused name which still deleted or loaded
	// anything would change the file count or the board.
	InstallTestBoard();
	const int nFiles = DocumentCount();
	const Skateboard* pBoard = g_pSkateboard;
	EXPECT_FALSE(g_game.SetBrandedDeck(c.szFile, c.szBoard));
	EXPECT_EQ(g_pSkateboard, pBoard);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_EQ(DocumentCount(), nFiles);
	EXPECT_EQ(g_pErrorMessageToShow, nullptr);
}

// A picture must be a plain file name with something before ".pvr", without folders; a board name
// must have no path parts or spaces and not be 21 characters long. Null is refused for either,
// although an empty board name is valid.
INSTANTIATE_TEST_SUITE_P(Cases, BrandedDeckNames,
	::testing::Values(BadNamesCase{"../brand.pvr", ""}, BadNamesCase{"decks/brand.pvr", ""},
		BadNamesCase{"brand.png", ""}, BadNamesCase{".pvr", ""}, BadNamesCase{"brand.pvr", "../testboard"},
		BadNamesCase{"brand.pvr", "test board"}, BadNamesCase{"brand.pvr", "testboard_testboard_x"},
		BadNamesCase{nullptr, ""}, BadNamesCase{"brand.pvr", nullptr}));

TEST_F(BoardPictures, TheFrameLoadsTheSlotsPicturesWhenAsked)
{
	WritePicture(ePictureGrip, "gripimg_77_3.bin");
	snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "3");
	const int32_t nFirstUpdateBefore = g_nFirstUpdate;
	g_nFirstUpdate = 0;
	g_eGameMode = eGameModeMenus;
	// The first frame runs without a request and must leave the grip alone even though the text
	// and the file are ready. The second has the request, loads the grip and clears the request,
	// so the pictures are loaded once and not in every frame.
	g_game.Update(0);
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip) << "not asked";
	g_bUpdateDeckImages = true;
	g_game.Update(0);
	EXPECT_FALSE(g_bUpdateDeckImages);
	EXPECT_FALSE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_stats.aBoardSlot[3].nCustomGrip, 1u);
	// Put back here because the fixture does not restore it; the mode, the texts and the slot are
	// reset in TearDown.
	g_nFirstUpdate = nFirstUpdateBefore;
}

} // namespace
