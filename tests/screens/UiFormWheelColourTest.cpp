/*
 * Checks the wheel colour screen, where touching a row and accepting it are separate steps. A
 * touch only recolours the board being shown and remembers the row's index; accepting writes that
 * index to the current board slot and saves, and going back restores the stored colour. The tests
 * follow this through g_pSkateboard for the visible colour, the slot for the stored one and
 * g_stats.nRevision for the number of saves. One test also renders the screen and reads a swatch's
 * pixel back.
 */
#include "BoardScreenFixture.h"

#include "game/board/WheelColours.h"
#include "media/Texture.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormWheelColour.h"
#include "ui/UiControlPanel.h"
#include "ui/UiRenderer.h"

#include <string>
#include <vector>

namespace
{

constexpr int k_nNothingChosen = 1581;

class UiFormWheelColourTest : public BoardScreenFixture
{
protected:
	UiFormWheelColour* OpenScreen() { return static_cast<UiFormWheelColour*>(Open(&FormFactory_WheelColour)); }

	// Collects the rows in the order the panel holds them, so index i is also the colour index;
	// the first test checks that against nColourIndex. The pointers still belong to the panel and
	// are good only while the screen lives.
	static std::vector<UiFormWheelColour::WheelColourButton*> Rows(const UiFormWheelColour& screen)
	{
		std::vector<UiFormWheelColour::WheelColourButton*> rows;
		for (UiControl* pChild : screen.pPanel->ownedChildren)
			if (auto* pRow = dynamic_cast<UiFormWheelColour::WheelColourButton*>(pChild))
				rows.push_back(pRow);
		return rows;
	}

	void ExpectWheels(const VL::Vec3& v3Colour) const
	{
		EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.x, v3Colour.x);
		EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.y, v3Colour.y);
		EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.z, v3Colour.z);
	}
};

TEST_F(UiFormWheelColourTest, FourteenRowsEachWithItsSwatch)
{
	UiFormWheelColour* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	const std::vector<UiFormWheelColour::WheelColourButton*> rows = Rows(*pScreen);
	ASSERT_EQ(rows.size(), size_t(k_nWheelColourCount));
	for (int i = 0; i < k_nWheelColourCount; ++i)
	{
		const UiFormWheelColour::WheelColourButton& row = *rows[size_t(i)];
		EXPECT_EQ(row.nColourIndex, i);
		EXPECT_EQ(row.nX, 30);
		// Rows are 100 apart and 92 high, which leaves a gap of 8. The last one, row 13, starts at
		// 1315.
		EXPECT_EQ(row.nY, 15 + 100 * i);
		EXPECT_EQ(row.nWidth, 590);
		EXPECT_EQ(row.nHeight, 92);
		ASSERT_NE(row.pCaption, nullptr);
		// The caption is the same on each row, so the swatch is what tells the colours apart.
		EXPECT_EQ(Text(row.pCaption->text), TextOf(372) + L" " + TextOf(1584));
		EXPECT_EQ(row.pCaption->nPaddingX, 20);
		EXPECT_EQ(row.pCaption->nPaddingY, 68);
		EXPECT_EQ(row.pCaption->fScaleX, 0.5f);
		EXPECT_EQ(row.pCaption->fScaleY, 0.5f);
		EXPECT_EQ(row.pCaption->fAlpha, 0.5f);
		EXPECT_EQ(row.pBackground, nullptr);
		EXPECT_EQ(row.swatch.pParent, &row);
		EXPECT_EQ(row.swatch.nX, 0);
		EXPECT_EQ(row.swatch.nY, 0);
		EXPECT_EQ(row.swatch.nWidth, 64);
		EXPECT_EQ(row.swatch.nHeight, 64);
		const UiColour expected{g_pWheelColours[i].x, g_pWheelColours[i].y, g_pWheelColours[i].z, 1.0f};
		EXPECT_EQ(row.swatch.colour, expected) << i;
	}
	// Fourteen rows of 100 after a top margin of 15 end at 1415. With the 200 below them the
	// content is 1615 high, and the panel scrolls by whatever of that it can't show.
	EXPECT_EQ(pScreen->pPanel->scrollMaximumOffset.y, 15 + 1400 + 200 - pScreen->pPanel->nHeight);
	EXPECT_EQ(pScreen->nSelectedColour, -1);
}

// Drawn with the game's UI atlas: the swatch of row 4 shows its colour at its centre.
TEST_F(UiFormWheelColourTest, TheSwatchShowsTheColour)
{
	Texture atlas;
	Texture::Properties properties;
	atlas.Load("hud.png", properties);
	ASSERT_EQ(atlas.nWidth, 256);
	UiRenderer::GetInstance().pCurrentTexture = &atlas;
	UiFormWheelColour* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Steps(30);

	GLTestTarget target;
	ASSERT_TRUE(target.Initialise(320, 480));
	// The font cache is updated after each render, so the second pass can draw with glyphs that
	// the first one asked for.
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		target.Bind();
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		pManager->RenderActiveForms();
		pFont->UpdateCache();
	}
	const UiRectangle swatch = Rows(*pScreen)[4]->swatch.GetAbsoluteRectangle();
	// The target is half the size of the 640 by 960 interface, hence the division by 2. GL counts
	// rows from the bottom, so y is flipped as well: y 100 is read from row 480 - 1 - 100 = 379.
	const int x = (swatch.x + swatch.width / 2) / 2;
	const int y = (swatch.y + swatch.height / 2) / 2;
	const Rgba pixel = target.ReadPixel(x, target.nHeight - 1 - y);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	// The renderer points at the local atlas, so the pointer is cleared before the atlas is
	// destroyed.
	UiRenderer::GetInstance().pCurrentTexture = nullptr;
	// These are the channels 0.5, 0.2 and 0.7 scaled by 255, with 2 allowed for rounding.
	EXPECT_NEAR(pixel.r, 128, 2);
	EXPECT_NEAR(pixel.g, 51, 2);
	EXPECT_NEAR(pixel.b, 179, 2);
}

TEST_F(UiFormWheelColourTest, TouchingAColourShowsItAndStoresNothing)
{
	UiFormWheelColour* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	const int32_t nRevision = g_stats.nRevision;
	Tap(*Rows(*pScreen)[6]);
	// The colour is written out here instead of being read from the table, so this also pins entry
	// 6 of g_pWheelColours.
	ExpectWheels(VL::Vec3(0.9f, 0.5f, 0.7f));
	EXPECT_EQ(pScreen->nSelectedColour, 6);
	EXPECT_EQ(g_stats.GetCurrentBoardSlot().nWheelColour, Stats::k_nDefaultWheelColour);
	EXPECT_EQ(g_stats.nRevision, nRevision);
}

TEST_F(UiFormWheelColourTest, AcceptBeforeAnyTouchOnlyAsks)
{
	UiFormWheelColour* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// The selected index is still -1, so accepting opens a popup as a child of the screen, which
	// stays open and saves nothing.
	Tap(*pScreen->pBottomRightButton);
	EXPECT_EQ(PopupText(), TextOf(k_nNothingChosen));
	EXPECT_EQ(pManager->GetTopForm()->pParent, pScreen);
	EXPECT_EQ(pScreen->nState, UiForm::eState_Open);
	EXPECT_EQ(g_stats.nRevision, 0);
}

TEST_F(UiFormWheelColourTest, AcceptStoresTheLastTouchedColourOnceAndGoesBack)
{
	// A slot other than the first shows that the colour goes to the current slot and not to a
	// fixed one.
	g_stats.nCurrentBoardSlot = 3;
	UiFormWheelColour* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Tap(*Rows(*pScreen)[6]);
	Tap(*Rows(*pScreen)[2]);
	Tap(*pScreen->pBottomRightButton);
	EXPECT_EQ(g_stats.aBoardSlot[3].nWheelColour, 2u);
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_TRUE(DocumentExists(std::string(g_stats.szFileName) + "_rev1"));
	ExpectWheels(g_pWheelColours[2]);
	EXPECT_TRUE(g_bSkateboardRenderHack);
	ASSERT_TRUE(TopIs(&FormFactory_Customise));
	// Asked again once the customise screen is on top, to show that leaving the screen adds no
	// second save.
	EXPECT_EQ(g_stats.nRevision, 1);

	// The stored colour accepted again is stored and saved again.
	pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// A newly opened screen has no selection even when a colour is stored, so the row must be
	// touched again before accepting.
	Tap(*Rows(*pScreen)[2]);
	Tap(*pScreen->pBottomRightButton);
	EXPECT_EQ(g_stats.nRevision, 2);
}

TEST_F(UiFormWheelColourTest, BackPutsTheStoredColourOnTheWheelsAndSavesNothing)
{
	// Index 5 is in the table of 14 and gives its own colour. Index 20 lies past the end, so the
	// wheels turn white while the stored 20 stays as it is. The flag sends one case through each
	// of the two ways back.
	const struct
	{
		uint32_t nStored;
		VL::Vec3 v3Wheels;
		bool bBottomLeft;
	} cases[] = {{5, g_pWheelColours[5], false}, {20, VL::Vec3(1.0f, 1.0f, 1.0f), true}};
	for (const auto& c : cases)
	{
		g_stats.GetCurrentBoardSlot().nWheelColour = c.nStored;
		UiFormWheelColour* pScreen = OpenScreen();
		ASSERT_NE(pScreen, nullptr);
		Tap(*Rows(*pScreen)[0]);
		ExpectWheels(g_pWheelColours[0]);
		Tap(c.bBottomLeft ? *pScreen->pBottomLeftButton : pScreen->backButton);
		ExpectWheels(c.v3Wheels);
		EXPECT_EQ(g_stats.GetCurrentBoardSlot().nWheelColour, c.nStored);
		EXPECT_EQ(g_stats.nRevision, 0);
		EXPECT_TRUE(g_bSkateboardRenderHack);
		ASSERT_TRUE(TopIs(&FormFactory_Customise));
	}
}

TEST_F(UiFormWheelColourTest, ThePreviewShowsTheUndersideWhateverItShowedBefore)
{
	const bool abWasOn[] = {false, true};
	for (const bool bWasOn : abWasOn)
	{
		g_bSkateboardRenderHack = bWasOn;
		g_fSkateboardRenderHackTargetAngle = 0.0f;
		// Creating the form is enough to turn the preview on and set its angle; it is never
		// opened. The globals keep their values after the delete, and the angle is zeroed in each
		// pass so that an earlier pass can't satisfy the check.
		delete FormFactory_WheelColour.pfnCreate();
		EXPECT_TRUE(g_bSkateboardRenderHack);
		EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	}
}

}
