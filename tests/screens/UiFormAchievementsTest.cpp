/*
 * Tests the achievements screen from its data to its pixels: the layout and texts of its rows, the
 * slide-in, the two sources that progress is merged from on opening, and the drawn picture.
 * Progress lives in g_stats.afAchievementProgress, which a test fills directly or through the game
 * service or the cloud copy before the screen opens. Rows then turns the panel's flat child list
 * into image, name and description triples that the checks read. Service, manager and cloud are
 * global, so they are released again after use.
 */
#include "ScreenFixture.h"

#include "support/GLTest.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/Stats.h"
#include "online/ICloudManager.h"
#include "platform/MainQueue.h"
#include "support/TempFolders.h"
#include "online/GameCenterManager.h"
#include "platform/GameService.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormAchievements.h"
#include "ui/PackedImageCoords.inc"
#include "media/Image.h"
#include "media/Texture.h"
#include "ui/UiControlImage.h"
#include "ui/UiRenderer.h"

#include <cstdlib>

#include <vector>

namespace
{

// The achievements screen with the game service's local player signed in and its statistics set
// up, all forgotten again afterwards.
class UiFormAchievementsTest : public ScreenFixture
{
protected:
	// The service and its manager are cleared before the statistics are set up, so no sign-in from
	// an earlier test carries over.
	void SetUp() override
	{
		ScreenFixture::SetUp();
		GameService_Reset();
		GameCenterManager_Release();
		g_gameCenterStats.Initialise();
	}

	void TearDown() override
	{
		GameCenterManager_Release();
		GameService_Reset();
		g_stats.nGameCenterFlags = nFlagsBefore;
		ScreenFixture::TearDown();
	}

	// Signs the local player in and enables the user on the manager. The result is null when the
	// login yields no manager, so callers must assert it.
	static GameCenterManager* SignIn()
	{
		g_stats.nGameCenterFlags = 1;
		GameCenterManager_Login();
		GameCenterManager* pManager = GameCenterManager_GetManager();
		if (pManager)
			pManager->setIsUserEnabled(true);
		return pManager;
	}

	UiFormZembra* OpenAchievements() { return static_cast<UiFormZembra*>(Open(&FormFactory_Achievements)); }

	// The pointers belong to the screen and hold only as long as it lives; one is null when the
	// child at that place has another type.
	struct Row
	{
		UiControlImage* pImage = nullptr;
		UiControlLabel* pName = nullptr;
		UiControlLabel* pDescription = nullptr;
	};

	// Depends on the order in which the screen adds its children: image, name, description, then
	// the next row. 24 children give 8 rows; one or two left over at the end are ignored.
	static std::vector<Row> Rows(UiFormZembra& screen)
	{
		std::vector<Row> rows;
		const auto& children = screen.pPanel->children;
		for (int n = 0; n + 2 < children.GetCount(); n += 3)
			rows.push_back({dynamic_cast<UiControlImage*>(children[n]), dynamic_cast<UiControlLabel*>(children[n + 1]),
				dynamic_cast<UiControlLabel*>(children[n + 2])});
		return rows;
	}

	static bool Shows(const UiControlImage& image, const PackedImageCoords& coords)
	{
		return image.image == UiTexture::FromAtlas(coords);
	}

	// Taken while the fixture object is constructed, thus before SetUp or SignIn can change the
	// flags.
	const decltype(g_stats.nGameCenterFlags) nFlagsBefore = g_stats.nGameCenterFlags;
};

}

// A trophy from exactly 1.0 on, a padlock below; names and descriptions from the achievement texts.
TEST_F(UiFormAchievementsTest, RowsShowEachAchievementWithItsTrophyOrPadlock)
{
	// The limit from both sides: 1.0 and 1.5 earn the trophy, while 0.99 is not rounded up. The
	// other rows keep their defaults and show the padlock.
	g_stats.afAchievementProgress[0] = 1.0f;
	g_stats.afAchievementProgress[1] = 0.99f;
	g_stats.afAchievementProgress[7] = 1.5f;
	UiFormZembra* pScreen = OpenAchievements();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_NE(FindLabel(364), nullptr);
	const std::vector<Row> rows = Rows(*pScreen);
	ASSERT_EQ(rows.size(), 8u);
	// Rows would skip a stray child at the end, so the count is checked as well.
	ASSERT_EQ(pScreen->pPanel->children.GetCount(), 24);
	// Follows the top of each row. Rows have no fixed height: a description 60 high puts the next
	// row 60 + 40 = 100 further down, at 115 after the first.
	int y = 15;
	for (int i = 0; i < 8; ++i)
	{
		const Row& row = rows[size_t(i)];
		ASSERT_TRUE(row.pImage && row.pName && row.pDescription) << "row " << i;
		const bool bTrophy = i == 0 || i == 7;
		EXPECT_TRUE(Shows(*row.pImage, bTrophy ? g_packedImageCoords_hudButtonTrophie : g_packedImageCoords_hudButtonPadlock))
			<< "row " << i;
		EXPECT_EQ(row.pImage->nX, 30);
		EXPECT_EQ(row.pImage->nY, y + 10);
		EXPECT_EQ(row.pImage->nWidth, 64);
		// Names and descriptions alternate in the texts, so row 7 has its name at 1604 and its
		// description at 1605.
		EXPECT_TRUE(ShowsText(*row.pName, 1590 + 2 * i)) << "row " << i;
		EXPECT_EQ(Rect(*row.pName).x - Rect(*pScreen->pPanel).x, 80);
		EXPECT_EQ(row.pName->nY, y);
		EXPECT_EQ(row.pName->nWidth, 540);
		EXPECT_EQ(row.pName->nHeight, 92);
		EXPECT_EQ(row.pName->fScaleY, 1.0f);
		EXPECT_TRUE(ShowsText(*row.pDescription, 1591 + 2 * i)) << "row " << i;
		EXPECT_EQ(row.pDescription->nX, 30);
		EXPECT_EQ(row.pDescription->nY, y + 50);
		EXPECT_EQ(row.pDescription->nWidth, 590);
		EXPECT_EQ(row.pDescription->fScaleY, 0.5f);
		EXPECT_EQ(row.pDescription->bWrapped, 1);
		EXPECT_GT(row.pDescription->nHeight, 38);
		y += row.pDescription->nHeight + 40;
	}
	// The farthest scroll offset plus the visible height is the height of the content, which ends
	// 200 past the row after the last.
	EXPECT_EQ(pScreen->pPanel->scrollMaximumOffset.y + pScreen->pPanel->nHeight, y + 200);
}

// Images and names come in from the right, descriptions from the left.
TEST_F(UiFormAchievementsTest, ImagesAndNamesSlideInFromTheRight)
{
	// The transition is started by hand because Open returns only once the screen is open, when
	// the slide is over.
	pManager->TransitionToForm(&FormFactory_Achievements, nullptr, false);
	pManager->Update(0.016f);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_NE(pTop, nullptr);
	const std::vector<Row> rows = Rows(*static_cast<UiFormZembra*>(pTop));
	ASSERT_EQ(rows.size(), 8u);
	EXPECT_GT(rows[0].pImage->nX, 200);
	EXPECT_GT(rows[0].pName->nX, 200);
	EXPECT_LT(rows[0].pDescription->nX, -100);
	// The same row pointers are read again afterwards, so this must go on with the screen already
	// made and not open another.
	UpdateUntilOpen(&FormFactory_Achievements);
	EXPECT_EQ(rows[0].pImage->nX, 30);
	EXPECT_EQ(rows[0].pName->nX, 80);
	EXPECT_EQ(rows[0].pDescription->nX, 30);
}

// Every opening takes the service's progress first: an achievement the service knows as done shows
// its trophy, the second time as the first.
TEST_F(UiFormAchievementsTest, EveryOpeningSynchronisesWithTheGameService)
{
	// This local hides the fixture's UiManager of the same name, which is why the transition below
	// is written with this->pManager.
	GameCenterManager* pManager = SignIn();
	ASSERT_NE(pManager, nullptr);
	// The service counts in percent, the statistics in fractions: 100.0 here comes back as 1.0.
	GameService_ReportAchievement(GameCenterStats::k_apszAchievementIds[0], 100.0);
	pManager->initAchievementCache();
	for (int nOpening = 1; nOpening <= 2; ++nOpening)
	{
		// Cleared for each opening, so the 1.0 expected below has to come from a new
		// synchronisation.
		g_stats.afAchievementProgress[0] = 0.0f;
		UiFormZembra* pScreen = OpenAchievements();
		ASSERT_NE(pScreen, nullptr);
		EXPECT_EQ(g_stats.afAchievementProgress[0], 1.0f) << "opening " << nOpening;
		EXPECT_TRUE(Shows(*Rows(*pScreen)[0].pImage, g_packedImageCoords_hudButtonTrophie)) << "opening " << nOpening;
		this->pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
		Steps(40);
	}
}

// Every opening also merges the cloud's copy of the progress: an achievement done on another
// device shows its trophy here.
TEST_F(UiFormAchievementsTest, EveryOpeningMergesTheCloudCopy)
{
	// The sync hook is switched off while the test feeds the cloud by hand, and put back at the
	// end.
	void (*pfnCloudSyncBefore)() = g_pfnCloudSync;
	g_pfnCloudSync = nullptr;
	ICloudManager_Create((temp.sRoot + "/cloud.db").c_str(), "player");
	g_pCloudManager->EnableICloud(true);
	// A second record stands in for the other device: it is saved to a file, and the bytes of that
	// file become the cloud's value.
	Stats copy;
	copy.Initialise();
	copy.afAchievementProgress[2] = 1.0f;
	ASSERT_TRUE(copy.Save("copy.bin"));
	const std::string sCopy = TempFolders::ReadFile(temp.sDocuments + "/copy.bin");
	g_pCloudManager->SetKeyValue("stats.bin", std::vector<uint8_t>(sCopy.begin(), sCopy.end()));
	// The record's file name is the same string as the cloud key set above, which ties the two
	// together.
	std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", "stats.bin");

	UiFormZembra* pScreen = OpenAchievements();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(g_stats.afAchievementProgress[2], 1.0f);
	EXPECT_TRUE(Shows(*Rows(*pScreen)[2].pImage, g_packedImageCoords_hudButtonTrophie));
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(40);
	ICloudManager_Release();
	// Runs the main queue once before the hook returns, so work queued during the test meets the
	// hook still off.
	MainQueue_RunTick();
	g_pfnCloudSync = pfnCloudSyncBefore;
}

// Drawn at one pixel a unit: row 0's picture is the atlas picture of its state, at its centre and
// wherever the trophy and the padlock differ.
TEST_F(UiFormAchievementsTest, TheFirstRowDrawsItsTrophyOrPadlock)
{
	// The atlas is loaded twice: this copy supplies the expected pixels, the texture below is what
	// the renderer draws from.
	Image* pAtlas = Image_LoadFromPng("hud.png", 0);
	ASSERT_NE(pAtlas, nullptr);
	// AtlasOverBlack steps four bytes a pixel, so another depth would make it read the wrong
	// places.
	ASSERT_EQ(pAtlas->nBitsPerPixel, 32);
	Texture atlas;
	Texture::Properties properties;
	atlas.Load("hud.png", properties);
	ASSERT_EQ(atlas.nWidth, 256);
	UiRenderer::GetInstance().pCurrentTexture = &atlas;
	GLTestTarget target;
	ASSERT_TRUE(target.Initialise(640, 960));

	// An atlas pixel over black, as the screen draws it.
	auto AtlasOverBlack = [&](const PackedImageCoords& coords, int dx, int dy) {
		const unsigned char* p = pAtlas->pPixels + (size_t(coords.nTop + dy) * size_t(pAtlas->nWidth) + size_t(coords.nLeft + dx)) * 4;
		// Blending over black leaves colour times alpha: 200 at alpha 128 gives 200 * 128 / 255 =
		// 100.
		return Rgba{uint8_t(p[0] * p[3] / 255), uint8_t(p[1] * p[3] / 255), uint8_t(p[2] * p[3] / 255), 255};
	};
	auto Near = [](const Rgba& a, const Rgba& b) {
		return std::abs(a.r - b.r) <= 24 && std::abs(a.g - b.g) <= 24 && std::abs(a.b - b.b) <= 24;
	};
	const PackedImageCoords& trophy = g_packedImageCoords_hudButtonTrophie;
	const PackedImageCoords& padlock = g_packedImageCoords_hudButtonPadlock;
	// The centre is compared even if both pictures agree there; the other points are taken from a
	// grid of 15 x 15 where they differ.
	std::vector<std::pair<int, int>> points = {{32, 32}};
	for (int dy = 4; dy < 64; dy += 4)
		for (int dx = 4; dx < 64; dx += 4)
			if (!Near(AtlasOverBlack(trophy, dx, dy), AtlasOverBlack(padlock, dx, dy)))
				points.emplace_back(dx, dy);
	// With too few differing points, the wrong picture could pass the comparison.
	ASSERT_GT(points.size(), 10u) << "the two pictures must differ somewhere";

	for (float fProgress : {1.0f, 0.5f})
	{
		g_stats.afAchievementProgress[0] = fProgress;
		UiFormZembra* pScreen = OpenAchievements();
		ASSERT_NE(pScreen, nullptr);
		Steps(30);
		const UiRectangle rect = Rect(*Rows(*pScreen)[0].pImage);
		// At a width of 64 an offset in the atlas picture is the same offset on the screen.
		ASSERT_EQ(rect.width, 64);
		target.Bind();
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		pManager->RenderActiveForms();
		// Drawing is collected in the renderer, so it has to be flushed before pixels are read.
		UiRenderer::GetInstance().Flush(false);
		const PackedImageCoords& shown = fProgress >= 1.0f ? trophy : padlock;
		int nMismatches = 0;
		for (const auto& [dx, dy] : points)
		{
			// Rows are read from the bottom, screen coordinates run from the top: y 132 is row 959
			// - 132 = 827.
			const Rgba drawn = target.ReadPixel(rect.x + dx, 959 - (rect.y + dy));
			nMismatches += Near(drawn, AtlasOverBlack(shown, dx, dy)) ? 0 : 1;
		}
		EXPECT_EQ(nMismatches, 0) << "progress " << fProgress << " over " << points.size() << " points";
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
		Steps(40);
	}
	// The renderer must not keep the address of the local texture, which ends with this test.
	UiRenderer::GetInstance().pCurrentTexture = nullptr;
	Image_Free(pAtlas);
}
