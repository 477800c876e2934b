/*
 * Checks what Game::LoadWorld, KeepLoadingWorld and MoveCarToGround do to the game's globals.
 * LoadWorld sets up the park record, load screen, board, camera, tip and game mode in one call;
 * repeated KeepLoadingWorld calls then bring in the signage and sky pictures, one a call, before
 * the record's own steps. The tests remove files from the bundle or copy them to the support
 * folder to decide which load succeeds, then read the error code, the load state and the texture
 * count. A second fixture builds collision ground by hand, so that setting the board down can be
 * compared with computed frames.
 */
#include "game/GameWorldLoadFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/CollisionObjectAABBMesh.h"
#include "engine/StaticObject.h"
#include "game/camera/StartPlacement.h"
#include "support/HeapCounter.h"

namespace
{

using VL::Vec3;

// All three rotation rows and the position must match, so a change in either one is enough to tell
// two frames apart.
bool FramesEqual(const VL::MFrame& a, const VL::MFrame& b)
{
	return a.m33Rotation[0] == b.m33Rotation[0] && a.m33Rotation[1] == b.m33Rotation[1] &&
		a.m33Rotation[2] == b.m33Rotation[2] && a.v3Translation == b.v3Translation;
}

// A downloaded park other than the first: row nFlags has (or lacks) the tablet load screen.
int FindDownloadedPark(bool bTabletLayout)
{
	// Starts at 1 to leave out the first park. A sky box is required as well, because the callers
	// copy the row's sky pictures. They assert that the result is at least 1, which catches the
	// -1.
	for (int i = 1; i < k_nNumWorlds; ++i)
	{
		const WorldInfo& row = g_pWorldInfo[i];
		if (((row.nFlags & k_nWorldFlagTabletLoadScreen) != 0) == bTabletLayout && (row.nFlags & k_nWorldFlagSkyBox))
			return i;
	}
	return -1;
}

TEST_F(GameWorldLoad, AnIndexOutsideTheTableChangesNothing)
{
	const VL::MFrame board = pBoard->frame;
	// Before the first load g_eCurrentWorld is itself -1. The range check therefore has to come
	// before the test for the current park, or -1 would pass for a park already loaded and return
	// true.
	for (int nPark : {-1, 25, 1000, -1000})
	{
		EXPECT_FALSE(g_game.LoadWorld(nPark, false)) << nPark;
		EXPECT_EQ(g_pWorld, nullptr) << nPark;
		EXPECT_EQ(g_pSkyBox, nullptr) << nPark;
		EXPECT_EQ(g_eCurrentWorld, -1) << nPark;
		EXPECT_EQ(g_pGapList, nullptr) << nPark;
		EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture) << nPark;
		EXPECT_EQ(g_tips.nLastTip, Tips::k_nNoTip) << nPark;
		EXPECT_TRUE(FramesEqual(pBoard->frame, board)) << nPark;
	}
}

TEST_F(GameWorldLoad, TheFirstParkFromProgramStartIsMadeAndTheBoardStandsAtItsFirstStart)
{
	// The values set here differ from those a load leaves, so that a reset that didn't happen
	// shows: the ready time goes from 2.25 to 0, the contact tick from 77 to 0, the crash capture
	// from 0 to 1. The view, 3, is the one that has to survive.
	g_game.nPerformanceClass = 2;
	g_fReadySetGoTime = 2.25f;
	PathOverRideWithLocation = 2;
	g_pCamera->nView = 3;
	g_pCamera->bCrashView = 1;
	g_pCamera->bCrashCapture = 0;
	g_pCamera->fGrabBlend = 0.5f;
	g_pCamera->nContactTick = 77;

	ASSERT_TRUE(g_game.LoadWorld(0, true));
	const WorldInfo& row = g_pWorldInfo[0];
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_eCurrentWorld, 0);
	EXPECT_EQ(g_pWorld->nParkIndex, 0);
	EXPECT_EQ(g_pWorld->nLoadState, 0);
	EXPECT_EQ(g_pWorld->nErrorCode, 0);
	EXPECT_NE(g_pWorld->pOctreeRoot, nullptr);
	EXPECT_EQ(memcmp(g_pWorld->pfSpecularRotation, row.pfSpecularRotation, sizeof(row.pfSpecularRotation)), 0);
	EXPECT_EQ(g_pGapList, row.pGapList);
	// The count is the park's list up to its terminator.
	ASSERT_GT(g_nNumGaps, 0);
	EXPECT_NE(row.pGapList[g_nNumGaps - 1].szStartMarker, nullptr);
	EXPECT_EQ(row.pGapList[g_nNumGaps].szStartMarker, nullptr);
	EXPECT_EQ(memcmp(g_game.v4ClearColour, row.pfClearColour, sizeof(row.pfClearColour)), 0);
	ASSERT_NE(g_pSkyBox, nullptr);
	EXPECT_NE(g_pSkyBox->pMesh, nullptr);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(PathOverRideWithLocation, 0);
	EXPECT_EQ(World::s_nPerformanceClass, 2);
	EXPECT_EQ(g_eGameMode, eGameModeStartUp) << "start-up drives the loading itself";
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture) << "the picture already shown stays";

	// No collision mesh exists yet: the board keeps the start's own frame.
	const VL::MFrame start = StartPlacement_StartFrame(row.pStartPositions[0]);
	EXPECT_TRUE(FramesEqual(pBoard->frame, start));
	// The checkpoint takes the levelled form of the start, while the board keeps the start's frame
	// as it is.
	EXPECT_TRUE(FramesEqual(g_checkPointTransfrom, StartPlacement_LevelledFrame(start)));

	const Camera& camera = *g_pCamera;
	EXPECT_EQ(camera.fSwingTime, 100.0f);
	EXPECT_EQ(camera.nView, 3) << "the view is the player's";
	EXPECT_EQ(camera.bCrashView, 0);
	EXPECT_EQ(camera.bCrashCapture, 1);
	EXPECT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_EQ(camera.nContactTick, 0u);
	// Behind the board, looking along it: the camera's back row, seen from above, points against the
	// board's forward axis, and the eye is on the board's tail side.
	const Vec3& v3Back = camera.transform.m33Rotation[2];
	const Vec3& F = start.m33Rotation[2];
	// The height is dropped and the rest normalised so that the camera's pitch doesn't count. A
	// cosine below -0.95 allows about 18 degrees to either side of looking straight along the
	// board.
	EXPECT_LT(Vec3(v3Back.x, 0.0f, v3Back.z).GetNormalised().Dot(F), -0.95f);
	EXPECT_LT((camera.transform.v3Translation - start.v3Translation).Dot(F), -1.0f);
	EXPECT_GT(camera.transform.m33Rotation[1].y, 0.5f) << "upright";

	// The signage, then the sky's pictures, take the load's first calls, one a call, while the
	// record waits in its first state; then the record loads as any park does.
	EXPECT_EQ(g_pWorld->pSignageTexture, nullptr);
	EXPECT_EQ(g_pSkyBox->faces[0].nId, Texture::k_nNoTexture);
	const int nTexturesBefore = Texture::s_nTextureCount;
	// Call 0 must bring the count to one above nTexturesBefore, call 1 to two above, and so on.
	// The load state stays 0 all the while, so it can't be used to tell how far the pictures are.
	for (int nCall = 0; nCall < Game::k_nWorldPieces; ++nCall)
	{
		ASSERT_EQ(g_game.KeepLoadingWorld(), 0) << "call " << nCall;
		EXPECT_EQ(g_pWorld->nLoadState, 0) << "call " << nCall;
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesBefore + nCall + 1) << "one picture a call, call " << nCall;
	}
	EXPECT_NE(g_pWorld->pSignageTexture, nullptr);
	for (int i = 0; i < SkyBox::k_nHemiCubeFaces; ++i)
		EXPECT_NE(g_pSkyBox->faces[i].nId, Texture::k_nNoTexture) << "face " << i;
	EXPECT_EQ(PathOverRideWithLocation, 0);
	// The first call after the pictures is the record's own, and the first to move its load state.
	EXPECT_EQ(g_game.KeepLoadingWorld(), 0);
	EXPECT_EQ(g_pWorld->nLoadState, 1);
	EXPECT_EQ(g_pWorld->nErrorCode, 0);
}

// For the first park an absent picture is no error: the texture stays empty and the load goes on.
// The downloaded parks further down fail in the same situation.
TEST_F(GameWorldLoad, TheFirstParkLoadsEvenWithoutItsPictures)
{
	const WorldInfo& row = g_pWorldInfo[0];
	RemoveFromBundle(row.szLoadScreen);
	RemoveFromBundle(row.szTabletLoadScreen);
	for (const char* szFace : row.pszSkyImages)
		RemoveFromBundle(szFace);
	g_eGameMode = eGameModeMenus;
	ASSERT_TRUE(g_game.LoadWorld(0, false));
	// The pieces take as many calls without their pictures as with them.
	EXPECT_EQ(LoadWorldPieces(), Game::k_nWorldPieces);
	EXPECT_EQ(g_pWorld->nErrorCode, 0);
	EXPECT_EQ(g_game.KeepLoadingWorld(), 0) << "the record's load goes on";
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	ASSERT_NE(g_pSkyBox, nullptr);
	EXPECT_EQ(g_pSkyBox->faces[0].nId, Texture::k_nNoTexture);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	EXPECT_EQ(PathOverRideWithLocation, 0);
}

TEST_F(GameWorldLoad, TheCurrentParkIsNeitherReloadedNorReset)
{
	ASSERT_TRUE(g_game.LoadWorld(0, false));
	World* pWorld = g_pWorld;
	SkyBox* pSky = g_pSkyBox;
	const uint32_t nLoadScreen = g_loadScreen.texture.nId;
	const int nTextures = Texture::s_nTextureCount;

	// From here on each value is moved away from what a load would write, so that even a partial
	// reset would show: a swing time of 0.5 instead of 100, a null gap list, a load state of 5, a
	// mode that a real load would turn into park loading.
	VL::MFrame moved = pBoard->frame;
	moved.v3Translation += Vec3(3.0f, 1.0f, -2.0f);
	pBoard->SetFrame(moved);
	g_pCamera->transform.v3Translation = Vec3(9.0f, 9.0f, 9.0f);
	g_pCamera->fSwingTime = 0.5f;
	g_pGapList = nullptr;
	g_nNumGaps = 4;
	g_tips.nTip = 3;
	g_tips.fX = 17.0f;
	g_loadScreen.bShown = 0;
	g_pWorld->nLoadState = 5;
	g_eGameMode = eGameModePlay;

	// The flag says whether the load screen is kept. With false a real load would replace the
	// picture, so both values are tried: the early return has to come before the flag matters.
	for (bool bKeep : {false, true})
	{
		EXPECT_TRUE(g_game.LoadWorld(0, bKeep));
		EXPECT_EQ(g_pWorld, pWorld);
		EXPECT_EQ(g_pWorld->nLoadState, 5);
		EXPECT_EQ(g_pSkyBox, pSky);
		EXPECT_EQ(g_loadScreen.texture.nId, nLoadScreen);
		EXPECT_EQ(g_loadScreen.bShown, 0);
		EXPECT_EQ(Texture::s_nTextureCount, nTextures);
		EXPECT_TRUE(FramesEqual(pBoard->frame, moved));
		EXPECT_EQ(g_pCamera->transform.v3Translation, Vec3(9.0f, 9.0f, 9.0f));
		EXPECT_EQ(g_pCamera->fSwingTime, 0.5f);
		EXPECT_EQ(g_pGapList, nullptr);
		EXPECT_EQ(g_nNumGaps, 4);
		EXPECT_EQ(g_tips.nTip, 3);
		EXPECT_EQ(g_tips.fX, 17.0f);
		EXPECT_EQ(g_eGameMode, eGameModePlay);
	}
}

struct ModeCase
{
	GameMode eBefore;
	GameMode eAfter;
};

class GameWorldLoadModes : public GameWorldLoad, public ::testing::WithParamInterface<ModeCase>
{
};

// Each case starts from no loaded park, so LoadWorld runs in full and doesn't take its early
// return for the current park.
TEST_P(GameWorldLoadModes, PlayAndTheMenusTurnIntoParkLoading)
{
	g_eGameMode = GetParam().eBefore;
	ASSERT_TRUE(g_game.LoadWorld(0, true));
	EXPECT_EQ(g_eGameMode, GetParam().eAfter);
}

// Only play and the menus change. Start-up, park loaded and intro keep their mode, and park
// loading stays what it is.
INSTANTIATE_TEST_SUITE_P(Modes, GameWorldLoadModes, ::testing::Values(
	ModeCase{eGameModeStartUp, eGameModeStartUp}, ModeCase{eGameModeParkLoaded, eGameModeParkLoaded},
	ModeCase{eGameModeIntro, eGameModeIntro}, ModeCase{eGameModePlay, eGameModeParkLoading},
	ModeCase{eGameModeMenus, eGameModeParkLoading}, ModeCase{eGameModeParkLoading, eGameModeParkLoading}));

TEST_F(GameWorldLoad, KeepingTheLoadScreenLeavesItsPictureAndFlag)
{
	g_loadScreen.texture.Load("loadscreen.jpg", Texture::Properties());
	const uint32_t nId = g_loadScreen.texture.nId;
	ASSERT_NE(nId, Texture::k_nNoTexture);
	// A load that does replace the first park's picture leaves 1 here, so a 0 that survives shows
	// the flag wasn't written.
	g_loadScreen.bShown = 0;
	const int nTextures = Texture::s_nTextureCount;
	ASSERT_TRUE(g_game.LoadWorld(0, true));
	LoadWorldPieces();
	EXPECT_EQ(g_loadScreen.texture.nId, nId);
	EXPECT_EQ(g_loadScreen.bShown, 0);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures + 6) << "the sky's five faces and the signage picture only";
}

// nLargePicture is the value expected in g_loadScreen.bShown. It follows the park's row and not
// the device: a tablet park on a phone shows the phone picture and still expects 1.
struct PictureCase
{
	const char* szName;
	bool bTabletLayout;     // the park's row has the tablet picture
	int nDeviceKind;
	bool bTabletPicture;
	uint8_t nLargePicture;
};

void PrintTo(const PictureCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GameWorldLoadPictures : public GameWorldLoad, public ::testing::WithParamInterface<PictureCase>
{
};

// A downloaded park's pictures, in the support folder; the one shown before is replaced.
TEST_P(GameWorldLoadPictures, TheRowsPictureReplacesTheOneShown)
{
	const PictureCase& c = GetParam();
	const int nPark = FindDownloadedPark(c.bTabletLayout);
	ASSERT_GE(nPark, 1);
	const WorldInfo& row = g_pWorldInfo[nPark];
	ASSERT_TRUE(CopyToSupport("loadscreen.jpg", row.szLoadScreen));
	// Rows without a tablet picture hold null here, and there is then nothing to copy.
	if (row.szTabletLoadScreen)
	{
		ASSERT_TRUE(CopyToSupport("loadscreenipadretina.jpg", row.szTabletLoadScreen));
	}
	// One picture serves for all the faces, since the test only counts them.
	for (const char* szFace : row.pszSkyImages)
		ASSERT_TRUE(CopyToSupport("skatepark01sky_05.jpg", szFace));
	g_game.nDeviceKind = c.nDeviceKind;
	g_loadScreen.texture.Load("concrete.jpg", Texture::Properties());
	const int nTextures = Texture::s_nTextureCount;
	// Starts from the opposite of the expected value: when 1 is expected it is set to 0, so a load
	// that leaves the flag alone fails.
	g_loadScreen.bShown = 1 - c.nLargePicture;

	EXPECT_TRUE(g_game.LoadWorld(nPark, false));
	EXPECT_EQ(g_pWorld->nErrorCode, 0);
	ASSERT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(g_loadScreen.texture.nWidth, 1024) << "a JPEG padded to a square";
	EXPECT_EQ(LoadScreenIsTabletPicture(), c.bTabletPicture);
	EXPECT_EQ(g_loadScreen.bShown, c.nLargePicture);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures) << "the old picture went, the new one came";
	EXPECT_EQ(PathOverRideWithLocation, 0);
	LoadWorldPieces();
	EXPECT_EQ(g_pWorld->nErrorCode, 0);
	// Five, against the six that the first park adds: no signage picture comes with this one.
	EXPECT_EQ(Texture::s_nTextureCount, nTextures + 5) << "and the five sky faces, from the support folder";
	EXPECT_EQ(PathOverRideWithLocation, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, GameWorldLoadPictures, ::testing::Values(
	PictureCase{"TabletParkOnAPhone", true, 0, false, 1},
	PictureCase{"TabletParkOnATablet", true, k_nDeviceKindTablet, true, 1},
	PictureCase{"PhoneParkOnAPhone", false, 0, false, 0},
	PictureCase{"PhoneParkOnATablet", false, k_nDeviceKindTablet, false, 0}));

// Covers a picture put away and the park change after it. bKept settles what the first half
// expects, bParkPicture whether the change succeeds, and bSameStorage whether the texture's name
// must stay the same.
struct KeptStorageCase
{
	const char* szName;
	const char* szShown;       // the picture put away before the park change
	bool bKept;                // its storage is held through play
	bool bParkPicture;         // the park's pictures are in its pack
	bool bSameStorage;         // the park's picture goes into the storage kept (a new texture may
	                           // take a deleted one's name: only this way round is told)
};

void PrintTo(const KeptStorageCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GameWorldLoadKeptStorage : public GameWorldLoad, public ::testing::WithParamInterface<KeptStorageCase>
{
};

// A new texture's storage is new memory the driver clears: the picture put away at the end of a
// load keeps its storage through play, and the next park's picture of that size and format is
// decoded into it, its own pixels and nothing of the old picture's.
TEST_P(GameWorldLoadKeptStorage, TheNextParksPictureGoesIntoTheStorageLeftByTheLast)
{
	const KeptStorageCase& c = GetParam();
	// A park with a tablet picture goes with the tablet device set below, so that the picture
	// loaded is the tablet one, which LoadScreenIsTabletPicture can tell from the phone picture
	// shown before.
	const int nPark = FindDownloadedPark(true);
	ASSERT_GE(nPark, 1);
	const WorldInfo& row = g_pWorldInfo[nPark];
	// The first downloadable parks' pictures ship with the game; a later park's come with its pack.
	RemoveFromBundle(row.szTabletLoadScreen);
	if (c.bParkPicture)
	{
		ASSERT_TRUE(CopyToSupport("loadscreenipadretina.jpg", row.szTabletLoadScreen));
		// A park without its sky's pictures fails its change: the pack brings them too.
		for (const char* szFace : row.pszSkyImages)
			ASSERT_TRUE(CopyToSupport("skatepark01sky_05.jpg", szFace));
	}
	g_game.nDeviceKind = k_nDeviceKindTablet;
	LoadScreen_LoadPicture(c.szShown);
	const uint32_t nShown = g_loadScreen.texture.nId;
	ASSERT_NE(nShown, Texture::k_nNoTexture);
	// Taken while the first picture is up, so it includes that one; the counts below are relative
	// to this.
	const int nTextures = Texture::s_nTextureCount;

	LoadScreen_PutPictureAway();
	EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(g_loadScreen.kept.nId, c.bKept ? nShown : Texture::k_nNoTexture);
	EXPECT_EQ(g_loadScreen.pKeptPages != nullptr, c.bKept) << "a block for the next picture's pixels";
	// Kept storage is still a live texture and goes on counting. Only a picture that isn't kept
	// lowers the count.
	EXPECT_EQ(Texture::s_nTextureCount, nTextures - (c.bKept ? 0 : 1));
	// The block's pages are touched a share a frame, and then no more.
	const size_t nBlock = c.bKept ? size_t(g_loadScreen.kept.nWidth) * g_loadScreen.kept.nHeight * 4 : 0;
	EXPECT_EQ(g_loadScreen.nKeptPagesBytes, nBlock);
	int nFrames = 0;
	// Stops at the first call that makes no progress, so nFrames counts only the calls that
	// touched something. Without a block the very first call ends it and nFrames stays 0. The
	// limit of 1000 keeps a counter that never settles from looping for ever.
	for (size_t nTouched = 0; nFrames < 1000; ++nFrames)
	{
		LoadScreen_TouchKeptPages();
		if (g_loadScreen.nKeptPagesTouched == nTouched)
			break;
		EXPECT_EQ(g_loadScreen.nKeptPagesTouched, std::min(nBlock, nTouched + k_nLoadScreenTouchBytesPerFrame));
		nTouched = g_loadScreen.nKeptPagesTouched;
	}
	// The division rounds up, since the last share may be a partial one: a block of two and a half
	// shares takes three frames.
	EXPECT_EQ(nFrames, int((nBlock + k_nLoadScreenTouchBytesPerFrame - 1) / k_nLoadScreenTouchBytesPerFrame));
	EXPECT_EQ(g_loadScreen.nKeptPagesTouched, nBlock);

	// Without its pictures the park change fails, and the return value has to say so.
	EXPECT_EQ(g_game.LoadWorld(nPark, false), c.bParkPicture);
	if (!c.bParkPicture)
	{
		EXPECT_EQ(g_loadScreen.texture.nId, Texture::k_nNoTexture);
		EXPECT_EQ(g_loadScreen.kept.nId, c.bKept ? nShown : Texture::k_nNoTexture) << "kept for a later picture";
		EXPECT_EQ(Texture::s_nTextureCount, nTextures - (c.bKept ? 0 : 1));
		return;
	}
	ASSERT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	if (c.bSameStorage)
	{
		EXPECT_EQ(g_loadScreen.texture.nId, nShown);
	}
	EXPECT_EQ(g_loadScreen.kept.nId, Texture::k_nNoTexture) << "the picture's now, or deleted";
	// The count comes back to where it was by three routes: the kept texture is used again, or it
	// is deleted as a new one is made, or the old one went when it was put away and the new one
	// fills its place.
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	EXPECT_EQ(g_loadScreen.texture.nWidth, 1024);
	EXPECT_EQ(g_loadScreen.texture.nHeight, 1024);
	EXPECT_EQ(g_loadScreen.texture.nFormat, uint32_t(GL_RGB));
	EXPECT_TRUE(LoadScreenIsTabletPicture()) << "the phone picture's texels are gone";
	EXPECT_EQ(g_loadScreen.pKeptPages, nullptr) << "freed for the picture's pixels";
}

// AnotherSize is kept through play but can't take the next picture, so it is given up at the
// change. TooSmallToKeep has neither texture nor block to hand on. NoParkPicture shows that a
// failed change doesn't use up what was kept.
INSTANTIATE_TEST_SUITE_P(Pictures, GameWorldLoadKeptStorage, ::testing::Values(
	KeptStorageCase{"SameSize", "loadscreen.jpg", true, true, true},
	KeptStorageCase{"AnotherSize", "skatepark01sky_03.jpg", true, true, false},
	KeptStorageCase{"TooSmallToKeep", "concrete.jpg", false, true, false},
	KeptStorageCase{"NoParkPicture", "loadscreen.jpg", true, false, false}));

TEST_F(GameWorldLoad, TheFirstParksPictureIsFoundInTheSupportFolderByTheSecondTry)
{
	const WorldInfo& row = g_pWorldInfo[0];
	// With the picture gone from the bundle the first try finds nothing, so a texture at the end
	// can only come from the support folder.
	RemoveFromBundle(row.szLoadScreen);
	ASSERT_TRUE(CopyToSupport("loadscreen.jpg", row.szLoadScreen));
	ASSERT_TRUE(g_game.LoadWorld(0, false));
	EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_FALSE(LoadScreenIsTabletPicture());
	EXPECT_EQ(g_loadScreen.bShown, 1);
	EXPECT_EQ(PathOverRideWithLocation, 0);
}

TEST_F(GameWorldLoad, ADownloadedParkWithoutItsFilesFailsAfterPlacingTheBoard)
{
	g_eGameMode = eGameModePlay;
	// Placing the camera sets this to 100, so starting at 0 lets the check below tell that it was
	// placed although the load fails.
	g_pCamera->fSwingTime = 0.0f;
	// Park 1's load screens ship with the game; park 2's pictures come only with its pack.
	constexpr int nPark = 2;
	ASSERT_FALSE(g_game.LoadWorld(nPark, false));
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_eCurrentWorld, nPark);
	EXPECT_EQ(g_pWorld->nErrorCode, 1);
	EXPECT_EQ(g_pWorld->pOctreeRoot, nullptr);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	EXPECT_TRUE(FramesEqual(pBoard->frame, StartPlacement_StartFrame(g_pWorldInfo[nPark].pStartPositions[0])));
	EXPECT_EQ(g_pCamera->fSwingTime, 100.0f) << "the camera was placed";
	EXPECT_EQ(g_tips.nLastTip, Tips::k_nNoTip) << "no tip for a park that fails";
	EXPECT_EQ(PathOverRideWithLocation, 0);
	// Asks the record directly and not through the game: a record with an error returns 1 at once
	// and stays in its first state.
	EXPECT_EQ(g_pWorld->KeepLoading(), 1);
	EXPECT_EQ(g_pWorld->nLoadState, 0);
}

TEST_F(GameWorldLoad, ADownloadedParkMissingASkyFaceFailsWithTheSkyError)
{
	g_eGameMode = eGameModeMenus;
	const WorldInfo& row = g_pWorldInfo[1];
	ASSERT_TRUE(row.nFlags & k_nWorldFlagSkyBox);
	ASSERT_TRUE(CopyToSupport("loadscreen.jpg", row.szLoadScreen));
	// Copies four of the five faces, leaving the one at index 4 absent. The load screen is there,
	// so the error is 2, for the sky, and not the 1 that a park without any of its files gets.
	for (int i = 0; i < 4; ++i)
		ASSERT_TRUE(CopyToSupport("skatepark01sky_05.jpg", row.pszSkyImages[i]));
	// The change itself fails, after placing the board and the camera and without a tip.
	EXPECT_FALSE(g_game.LoadWorld(1, false));
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_eCurrentWorld, 1);
	EXPECT_EQ(g_pWorld->nErrorCode, 2);
	EXPECT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
	EXPECT_EQ(g_eGameMode, eGameModeParkLoading);
	EXPECT_TRUE(FramesEqual(pBoard->frame, StartPlacement_StartFrame(row.pStartPositions[0])));
	EXPECT_EQ(g_tips.nLastTip, Tips::k_nNoTip);
	EXPECT_EQ(PathOverRideWithLocation, 0);
	EXPECT_EQ(g_game.KeepLoadingWorld(), 1) << "the record's first call stops";
	EXPECT_EQ(g_pWorld->nLoadState, 0);
	EXPECT_EQ(g_game.KeepLoadingWorld(), 1) << "and it stays stopped";
}

TEST_F(GameWorldLoad, ADownloadedParkWithADamagedSkyFaceFailsInItsFirstCalls)
{
	const WorldInfo& row = g_pWorldInfo[1];
	ASSERT_TRUE(CopyToSupport("loadscreen.jpg", row.szLoadScreen));
	for (int i = 0; i < 4; ++i)
		ASSERT_TRUE(CopyToSupport("skatepark01sky_05.jpg", row.pszSkyImages[i]));
	// The fifth face exists but can't be decoded. LoadWorld only notices an absent file, so it
	// succeeds here and the error comes up later, when the picture's turn comes in
	// KeepLoadingWorld.
	ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + row.pszSkyImages[4], "no picture"));
	// The pictures are decoded in the load's first calls: the one that is no picture stops the load
	// there, before any of the record's own steps.
	ASSERT_TRUE(g_game.LoadWorld(1, false));
	// Starts at 1 so that the call that stops the load is counted too: if the third call returns
	// 1, the body has run twice and nCalls is 3.
	int nCalls = 1;
	while (nCalls < 100 && g_game.KeepLoadingWorld() == 0)
		++nCalls;
	EXPECT_LE(nCalls, Game::k_nWorldPieces);
	EXPECT_EQ(g_pWorld->nErrorCode, 2);
	EXPECT_EQ(g_pWorld->nLoadState, 0);
	EXPECT_EQ(PathOverRideWithLocation, 0);
	EXPECT_EQ(g_game.KeepLoadingWorld(), 1) << "and it stays stopped";
}

TEST_F(GameWorldLoad, TheTipAtAParkChangeIsNeverTheOneShownLast)
{
	// Without its sky pictures and octree the first park's record is made quickly, and still made.
	for (const char* szFace : g_pWorldInfo[0].pszSkyImages)
		RemoveFromBundle(szFace);
	RemoveFromBundle(g_pWorldInfo[0].szOctreeFile);
	// A fixed seed gives the same run of tips each time, so a failure can be repeated.
	srand(1);
	g_game.nFramebufferWidth = 750;
	for (int i = 0; i < 100; ++i)
	{
		const int32_t nLast = g_tips.nLastTip;
		// Makes park 0 count as not loaded. Otherwise LoadWorld would return early from the second
		// round on and choose no tip.
		g_eCurrentWorld = -1;
		// The tip on screen alternates between 5 and none, to show that the choice avoids nLastTip
		// whatever nTip holds.
		g_tips.nTip = i % 2 ? 5 : Tips::k_nNoTip;
		ASSERT_TRUE(g_game.LoadWorld(0, true));
		ASSERT_NE(g_tips.nTip, nLast) << "change " << i;
		// The unsigned comparison checks both ends at once, because a negative tip turns into a
		// very large number.
		ASSERT_LT(uint32_t(g_tips.nTip), uint32_t(Tips::k_nNumTips));
		ASSERT_EQ(g_tips.nLastTip, g_tips.nTip);
		// 30 beyond the framebuffer width of 750 set above.
		ASSERT_EQ(g_tips.fX, 780.0f);
	}

	// With tips off the change still resets the position and speed, but fX becomes 0 and not the
	// 780 of a shown tip.
	g_tips.bEnabled = 0;
	g_tips.fX = 55.0f;
	g_eCurrentWorld = -1;
	ASSERT_TRUE(g_game.LoadWorld(0, true));
	EXPECT_EQ(g_tips.nTip, Tips::k_nNoTip);
	EXPECT_EQ(g_tips.fX, 0.0f);
	EXPECT_EQ(g_tips.fSpeed, 2.0f);
}

// Crafted ground under the board: a square of side 40 through the origin, tilted about the x axis
// (falling towards -z). With pExactNormal its stored normal is that vector, so that a steepness
// exactly at the limit can be tried.
class MoveCarToGround : public GameWorldLoad
{
protected:
	// The ground has to leave the physics world before the base fixture's teardown. A test that
	// already removed its ground sets the pointer to null, and a test that made none leaves it so.
	void TearDown() override
	{
		if (pGround)
		{
			pPhysics->RemoveStaticObject(pGround);
			pGround->Release();
		}
		GameWorldLoad::TearDown();
	}

	// Builds the chain from mesh to body to static object and puts it in the physics world. It
	// overwrites pGround, so any earlier ground must be removed and released first. At 20 degrees
	// the edge at z = 20 ends up at y = 6.84, z = 18.79.
	void MakeGround(float fTiltDegrees, const Vec3* pExactNormal = nullptr)
	{
		const float fTilt = fTiltDegrees * 3.14159265f / 180.0f;
		auto* pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(4, 1, 4);
		for (float z : {-20.0f, 20.0f})
			for (float x : {-20.0f, 20.0f})
				pMesh->AddVertex(Vec3(x, z * std::sin(fTilt), z * std::cos(fTilt)));
		// The loops add the corners row by row, so 2 lies behind 0 and 3 behind 1. The order 0, 1,
		// 3, 2 walks round the edge, where 0, 1, 2, 3 would cross the square.
		const int32_t anIndices[4] = {0, 1, 3, 2};
		pMesh->AddPolygon(4, anIndices, 0);
		if (pExactNormal)
		{
			// The polygon's first three words are its normal.
			auto& words = const_cast<VL::Array<int32_t>&>(pMesh->GetData()->polygonWords);
			// The array holds integers, so the floats' bits are copied and not converted. The copy
			// needs x, y and z to lie one after another in the vector.
			memcpy(&words[0], &pExactNormal->x, sizeof(float) * 3);
		}
		pMesh->BuildTree();
		auto* pBody = new VL::DynamicObject();
		pBody->Initialise(pMesh);
		// The local reference is given up once the body has the mesh, as it is for the body below.
		// Only the static object's reference is kept, in pGround.
		pMesh->Release();
		pGround = new VL::StaticObject();
		pGround->SetDynamicObject(pBody);
		pBody->Release();
		pPhysics->AddStaticObject(pGround);
	}

	// The right axis is world up crossed with forward: (0.6, 0, 0.8) gives (0.8, 0, -0.6). Forward
	// must be level and of unit length, or the three rows are no rotation.
	void PlaceBoard(const Vec3& v3Forward, const Vec3& v3Position)
	{
		VL::MFrame frame;
		frame.m33Rotation = VL::Mat33(Vec3(v3Forward.z, 0.0f, -v3Forward.x).GetNormalised(), Vec3(0.0f, 1.0f, 0.0f), v3Forward);
		frame.v3Translation = v3Position;
		pBoard->SetFrame(frame);
	}

	VL::StaticObject* pGround = nullptr;
};

TEST_F(MoveCarToGround, FlatGroundLevelsTheBoardOneUnitAboveIt)
{
	MakeGround(0.0f);
	pBoard->SetFrame(StartPlacement_StartFrame(StartPosition{Vec3(2.0f, 4.0f, -3.0f), VL::EulerAngles(0.0f, -0.822685f, -0.07f), Vec3()}));
	const Vec3 F = pBoard->frame.m33Rotation[2];
	// The expected rows rest on this: only with a level forward axis is the right axis (F.z, 0,
	// -F.x) and the up axis exactly world up.
	ASSERT_EQ(F.y, 0.0f);
	g_game.MoveCarToGround();
	const VL::MFrame& frame = pBoard->frame;
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(frame.m33Rotation[0][i], Vec3(F.z, 0.0f, -F.x)[i], 1e-5f) << i;
		EXPECT_NEAR(frame.m33Rotation[1][i], VL::k_v3UnitY[i], 1e-5f) << i;
		// The board started at height 4 above ground at 0. It keeps its x and z and ends one unit
		// above the hit.
		EXPECT_NEAR(frame.v3Translation[i], Vec3(2.0f, 1.0f, -3.0f)[i], 1e-4f) << i;
	}
	EXPECT_EQ(frame.m33Rotation[2], F) << "the forward axis stays";
}

TEST_F(MoveCarToGround, OnASlopeTheForwardAxisStaysAndUpLeansToTheSurface)
{
	MakeGround(20.0f);
	// The board faces across the slope at an angle and not along the x axis, so its forward axis
	// isn't in the surface and up can't simply become the surface normal.
	PlaceBoard(Vec3(0.6f, 0.0f, 0.8f), Vec3(0.0f, 5.0f, 0.0f));
	const Vec3 F = pBoard->frame.m33Rotation[2];
	g_game.MoveCarToGround();
	const float fTilt = 20.0f * 3.14159265f / 180.0f;
	// The normal of a plane rising towards +z: it leans to -z and is at right angles to the slope
	// direction (0, sin, cos).
	const Vec3 n(0.0f, std::cos(fTilt), -std::sin(fTilt));
	// The right axis comes from the normal and the untouched forward axis, and up from those two.
	// Up is thus as near to the normal as it can get while staying at right angles to F.
	const Vec3 X = n.Cross(F).GetNormalised();
	const Vec3 Y = F.Cross(X);
	const VL::MFrame& frame = pBoard->frame;
	EXPECT_EQ(frame.m33Rotation[2], F);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(frame.m33Rotation[0][i], X[i], 1e-5f) << i;
		EXPECT_NEAR(frame.m33Rotation[1][i], Y[i], 1e-5f) << i;
		EXPECT_NEAR(frame.v3Translation[i], Y[i], 1e-4f) << "the hit at the origin plus Y, axis " << i;
	}
}

TEST_F(MoveCarToGround, SteepOrFarGroundLeavesTheBoardWhereItWas)
{
	struct Case
	{
		const char* szName;
		float fTiltDegrees;
		Vec3 v3ExactNormal;
		float fHeight;
	};
	// Makes the normal's length 1: 0.25 from y and 0.75 from z. With y at exactly 0.5 the ground
	// is refused, so the limit itself counts as too steep.
	const float fSide = std::sqrt(0.75f);
	for (const Case& c : {Case{"normal y exactly 0.5", 60.0f, Vec3(0.0f, 0.5f, -fSide), 3.0f},
			 Case{"a wall", 80.0f, Vec3(), 3.0f}, Case{"ground 10.5 below", 0.0f, Vec3(), 10.5f}})
	{
		// A zero vector stands for no exact normal, and the mesh then keeps the one it works out
		// from its corners.
		MakeGround(c.fTiltDegrees, c.v3ExactNormal.IsZero() ? nullptr : &c.v3ExactNormal);
		PlaceBoard(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, c.fHeight, 0.0f));
		const VL::MFrame before = pBoard->frame;
		g_game.MoveCarToGround();
		EXPECT_TRUE(FramesEqual(pBoard->frame, before)) << c.szName;
		// Each case needs its own ground, since a leftover one would be hit in the next. The null
		// keeps TearDown from releasing it a second time if the test ends here.
		pPhysics->RemoveStaticObject(pGround);
		pGround->Release();
		pGround = nullptr;
	}
	// Just inside the limits, the same board is set down.
	MakeGround(0.0f);
	// 9.9 above the ground is still within reach, where 10.5 in the case above was not.
	PlaceBoard(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 9.9f, 0.0f));
	g_game.MoveCarToGround();
	EXPECT_NEAR(pBoard->frame.v3Translation.y, 1.0f, 1e-4f);
}

TEST_F(MoveCarToGround, ABoardStandingOnItsTailGetsTheIdentityRows)
{
	MakeGround(0.0f);
	VL::MFrame frame;
	// Forward points straight up, along the ground's normal. Their cross product is zero and gives
	// no right axis, which is why the identity rows are expected, with the height still brought
	// from 2 to 1.
	frame.m33Rotation = VL::Mat33(Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f));
	frame.v3Translation = Vec3(1.0f, 2.0f, 3.0f);
	pBoard->SetFrame(frame);
	g_game.MoveCarToGround();
	EXPECT_TRUE(FramesEqual(pBoard->frame, VL::MFrame(VL::k_m33Identity, Vec3(1.0f, 1.0f, 3.0f))));
}

TEST_F(MoveCarToGround, PlacingAndLevellingAllocateNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	MakeGround(20.0f);
	PlaceBoard(Vec3(0.6f, 0.0f, 0.8f), Vec3(0.0f, 5.0f, 0.0f));
	// One run before the counter starts keeps allocations made only the first time out of the
	// count.
	g_game.MoveCarToGround();
	HeapCounter_Start();
	for (int i = 0; i < 20; ++i)
	{
		// Lifts the board back to height 5, so that each round sets it down anew from the same
		// place.
		PlaceBoard(Vec3(0.6f, 0.0f, 0.8f), Vec3(0.0f, 5.0f, 0.0f));
		g_game.MoveCarToGround();
		g_game.CreateRespawnPointAtStart();
	}
	EXPECT_EQ(HeapCounter_Stop(), 0);
	// The checkpoint is level even though the board was left leaning on a slope of 20 degrees.
	EXPECT_EQ(g_checkPointTransfrom.m33Rotation[1], VL::k_v3UnitY);
}

} // namespace
