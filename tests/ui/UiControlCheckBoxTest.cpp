/*
 * Checks a check box made of two atlas pictures, an optional caption to their left and a state
 * that clicks flip. The fixture supplies a real font and UI manager on a GL context, because the
 * layout depends on measured text. Setting or changing a caption does not move anything by itself:
 * the next Update measures it, so geometry is read after an Update except where the delay is the
 * point.
 */
#include "ui/UiControlCheckBox.h"

#include "UiTestManager.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "ui/PackedImageCoords.inc"

#include <gtest/gtest.h>

namespace
{

class UiControlCheckBoxTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		pManager = std::make_unique<UiTestManager>(pFont.get());
	}

	void TearDown() override
	{
		// The manager was built on the raw font pointer, so it goes before the font, and both go
		// before the GL context.
		pManager.reset();
		pFont.reset();
		GLTest::TearDown();
	}

	static UiControlCheckBox* MakeBox()
	{
		return new UiControlCheckBox(UiTexture::FromAtlas(g_packedImageCoords_checkboxOn),
			UiTexture::FromAtlas(g_packedImageCoords_checkboxOff));
	}

	int TextWidth(const wchar_t* szText)
	{
		// The measured width depends on these font settings, which other drawing may have changed.
		pFont->fScaleX = pFont->fScaleY = 1.0f;
		pFont->nLetterSpacing = 1;
		return pFont->GetTextWidth(szText);
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiTestManager> pManager;
};

}

TEST_F(UiControlCheckBoxTest, StartsCheckedAroundItsBox)
{
	std::unique_ptr<UiControlCheckBox> pBox(MakeBox());
	EXPECT_TRUE(pBox->bChecked);
	EXPECT_TRUE(pBox->bToggles);
	EXPECT_EQ(pBox->nWidth, 64);
	EXPECT_EQ(pBox->nHeight, 64);
	EXPECT_EQ(pBox->onImage.nX, 0);
	EXPECT_EQ(pBox->onImage.nY, 0);
	EXPECT_EQ(pBox->pCaption, nullptr);
	EXPECT_EQ(pBox->pBackground, nullptr);
}

TEST_F(UiControlCheckBoxTest, ACaptionSizesItAtTheNextUpdateAndAClickFlipsTheBox)
{
	std::unique_ptr<UiControlCheckBox> pBox(MakeBox());
	UiControlLabel::ConstructionProperties caption;
	caption.text = L"Remember me";
	pBox->SetLabel(caption);
	pBox->pCaption->nWidth = 500;
	pBox->pCaption->nHeight = 92;
	const int tw = TextWidth(L"Remember me");
	ASSERT_GT(tw, 100);
	EXPECT_EQ(pBox->nWidth, 64) << "not before the update";
	pBox->Update(0.016f);
	// The wider of box plus text and the caption's own 500 wins: a text of 300 would give 364, so
	// the width would be 500.
	EXPECT_EQ(pBox->nWidth, std::max(64 + tw, 500));
	EXPECT_EQ(pBox->nHeight, 92);
	EXPECT_EQ(pBox->onImage.nX, tw);

	// Update has moved only the picture being shown. The off picture gets its place when the click
	// brings it up.
	ASSERT_EQ(pBox->offImage.nX, 0);
	EXPECT_TRUE(pBox->OnMouseClicked(UiPoint(10, 10)));
	EXPECT_FALSE(pBox->bChecked);
	EXPECT_EQ(pBox->offImage.nX, tw);

	// A longer caption re-sizes at the next update only.
	pBox->pCaption->text = L"Remember me on this device";
	const int tw2 = TextWidth(L"Remember me on this device");
	EXPECT_EQ(pBox->offImage.nX, tw);
	pBox->Update(0.016f);
	EXPECT_EQ(pBox->offImage.nX, tw2);
	EXPECT_EQ(pBox->nWidth, std::max(64 + tw2, 500));

	// The box is unchecked here, so a click that still toggled would show as true.
	pBox->bToggles = false;
	pBox->OnMouseClicked(UiPoint(10, 10));
	EXPECT_FALSE(pBox->bChecked);
}

TEST_F(UiControlCheckBoxTest, DrawsOnlyTheCaptionAndTheBoxOfItsState)
{
	std::unique_ptr<UiControlCheckBox> pBox(MakeBox());
	UiControlLabel::ConstructionProperties caption;
	caption.text = L"A";
	pBox->SetLabel(caption);
	pBox->Update(0.016f);
	pBox->OnMouseClicked(UiPoint(10, 10));
	UiRenderer& renderer = UiRenderer::GetInstance();
	// Sends out quads queued earlier, so that the counters zeroed next see this box alone.
	renderer.Flush(false);
	renderer.nDrawCalls = renderer.nQuadsDrawn = 0;
	pBox->Render();
	renderer.Flush(false);
	EXPECT_EQ(renderer.nQuadsDrawn, 1u) << "the off box alone; the caption is text";
	pFont->End();
}

TEST_F(UiControlCheckBoxTest, AlphaReachesBothBoxes)
{
	std::unique_ptr<UiControlCheckBox> pBox(MakeBox());
	pBox->SetAlpha(0.5f);
	EXPECT_EQ(pBox->fAlpha, 0.5f);
	EXPECT_EQ(pBox->onImage.fAlpha, 0.5f);
	EXPECT_EQ(pBox->offImage.fAlpha, 0.5f);
}
