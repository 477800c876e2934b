#include "BoardScreenFixture.h"

#include "screens/ScreenFactories.h"
#include "screens/UiFormBoardCustomisation.h"
#include "screens/UiFormPicturePicker.h"

#include <filesystem>
#include <string>

namespace
{

using Form = UiFormBoardCustomisation;

constexpr int k_nKeepDeck = 387;
constexpr wchar_t k_szUnusable[] =
	L"Deck Customization\n\nUnable to load the selected image.\nOnly PNG and JPEG pictures can be used.";

class UiFormPicturePickerTest : public BoardScreenFixture
{
protected:
	// The board customisation screen with the chooser opened by its deck row.
	UiFormPicturePicker* OpenChooser()
	{
		pScreen = static_cast<Form*>(Open(&FormFactory_BoardCustomisation));
		if (pScreen == nullptr)
			return nullptr;
		Tap(pScreen->deckImage.button);
		return static_cast<UiFormPicturePicker*>(UpdateUntilOpen(&FormFactory_PicturePicker));
	}

	Form* pScreen = nullptr;
};

TEST_F(UiFormPicturePickerTest, APickedPictureReachesTheDeckAndTheQuestion)
{
	ASSERT_TRUE(WritePicturesPng("holiday/beach.png", 200));
	ASSERT_TRUE(WritePicturesPng("a.png", 120));
	UiFormPicturePicker* pChooser = OpenChooser();
	ASSERT_NE(pChooser, nullptr);
	EXPECT_EQ(pChooser->pParent, pScreen);
	EXPECT_LT(pScreen->fAlpha, 1.0f) << "the screen below is dimmed";
	EXPECT_EQ(Text(pChooser->title.text), L"Choose a picture");
	ASSERT_EQ(pChooser->rows.size(), 2u);
	EXPECT_EQ(Text(pChooser->rows[0]->pCaption->text), L"a.png");
	EXPECT_EQ(Text(pChooser->rows[1]->pCaption->text), L"holiday/beach.png");
	EXPECT_EQ(Text(pChooser->pBottomLeftButton->pCaption->text), TextOf(421));
	EXPECT_EQ(g_imagePicker.bBusy, 1);
	EXPECT_TRUE(Form::bBusy);
	EXPECT_TRUE(Form::s_bWaitingForFileLoad);

	Tap(*pChooser->rows[1]);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	ASSERT_NE(g_imagePicker.pPickedImage, nullptr);
	EXPECT_EQ(g_imagePicker.pPickedImage->nWidth, 16);
	EXPECT_STREQ(g_imagePicker.szAssetAddress, "pictures:holiday/beach.png");
	EXPECT_EQ(pChooser->nState, UiForm::eState_Closing);
	ASSERT_TRUE(TopIs(&FormFactory_YesOrNo));
	EXPECT_EQ(PopupText(), TextOf(k_nKeepDeck));
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);
}

TEST_F(UiFormPicturePickerTest, CancelEndsThePickWithNothing)
{
	ASSERT_TRUE(WritePicturesPng("a.png"));
	UiFormPicturePicker* pChooser = OpenChooser();
	ASSERT_NE(pChooser, nullptr);
	Tap(*pChooser->pBottomLeftButton);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	ASSERT_TRUE(TopIs(&FormFactory_BoardCustomisation));
	Steps(1);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
	EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
}

TEST_F(UiFormPicturePickerTest, APictureThatDoesNotDecodeIsExplained)
{
	ASSERT_TRUE(TempFolders::WriteFile(sPictures + "/broken.jpg", "\xFF\xD8\xFF not a picture at all"));
	UiFormPicturePicker* pChooser = OpenChooser();
	ASSERT_NE(pChooser, nullptr);
	ASSERT_EQ(pChooser->rows.size(), 1u);
	Tap(*pChooser->rows[0]);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	ASSERT_TRUE(TopIs(&FormFactory_PopupMessage));
	EXPECT_EQ(PopupText(), k_szUnusable);
	EXPECT_EQ(pManager->GetTopForm()->pParent, pScreen);
	Steps(1);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
}

TEST_F(UiFormPicturePickerTest, AnEmptyFolderSaysWhereItLooked)
{
	std::filesystem::create_directories(sPictures);
	UiFormPicturePicker* pChooser = OpenChooser();
	ASSERT_NE(pChooser, nullptr);
	EXPECT_TRUE(pChooser->rows.empty());
	std::vector<UiControl*> controls;
	Collect(*pChooser, controls);
	const std::wstring expected = L"No PNG or JPEG pictures in " + std::wstring(sPictures.begin(), sPictures.end());
	bool bFound = false;
	for (UiControl* pControl : controls)
		if (auto* pLabel = dynamic_cast<UiControlLabel*>(pControl))
			bFound = bFound || Text(pLabel->text) == expected;
	EXPECT_TRUE(bFound);
}

// However the chooser goes (its screen left under it, or the whole UI torn down), the pick ends.
TEST_F(UiFormPicturePickerTest, TheChooserGoingAnyOtherWayEndsThePick)
{
	ASSERT_TRUE(WritePicturesPng("a.png"));
	ASSERT_NE(OpenChooser(), nullptr);
	pManager->TransitionToForm(&FormFactory_Customise, nullptr, false);
	ASSERT_TRUE(TopIs(&FormFactory_Customise));
	EXPECT_EQ(g_imagePicker.bBusy, 0);

	ASSERT_NE(OpenChooser(), nullptr);
	EXPECT_EQ(g_imagePicker.bBusy, 1);
	pManager.reset();
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	// Without a UI nothing can show the chooser.
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 0);
	pManager = std::make_unique<UiManager>(640, 960, pFont.get());
	// Nor with a UI that shows no screen.
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 0);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
}

// A chooser that outlives its pick (closing while a new pick began) leaves the new one alone.
TEST_F(UiFormPicturePickerTest, AnOldChooserDoesNotEndANewerPick)
{
	ASSERT_TRUE(WritePicturesPng("a.png"));
	UiFormPicturePicker* pChooser = OpenChooser();
	ASSERT_NE(pChooser, nullptr);
	Tap(*pChooser->pBottomLeftButton);
	// The next pick starts before the closing chooser is gone (a presenter that shows nothing).
	ImagePicker_SetPresenter([]() { return true; });
	ASSERT_EQ(Image_StartLoadFromFilePicker(), 1);
	ImagePicker_SetPresenter(UiFormPicturePicker::Present);
	EXPECT_EQ(g_imagePicker.bBusy, 1);
	ASSERT_TRUE(TopIs(&FormFactory_BoardCustomisation));
	EXPECT_EQ(g_imagePicker.bBusy, 1);
	ImagePicker_FinishCancel();
}

struct Utf8Case
{
	const char* szBytes;
	const wchar_t* szText;
};

class PathText : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(PathText, ReadsAsUtf8WithAReplacementPerBadByte)
{
	EXPECT_EQ(ScreenFixture::Text(UiFormPicturePicker_Utf8ToWide(GetParam().szBytes)), GetParam().szText);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathText,
	::testing::Values(Utf8Case{"plain.png", L"plain.png"}, Utf8Case{"caf\xC3\xA9.jpg", L"caf\u00E9.jpg"},
		Utf8Case{"\xE6\x9D\xB1\xE4\xBA\xAC.png", L"\u6771\u4EAC.png"}, Utf8Case{"\xF0\x9F\x9B\xB9.png", L"\U0001F6F9.png"},
		Utf8Case{"\xFF.png", L"\uFFFD.png"}, Utf8Case{"cut\xC3", L"cut\uFFFD"}, Utf8Case{"\xC0\xAF", L"\uFFFD\uFFFD"},
		Utf8Case{"\xE6\x9D.png", L"\uFFFD\uFFFD.png"}, Utf8Case{"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}));

}
