/*
 * Tests the screen on which the player puts an own picture on the deck or grip, or takes it off. A
 * pick runs through static state of the form and the global g_imagePicker: Delivered sets both as
 * a finished chooser leaves them, the next update puts the picture on the board and asks, and the
 * answer keeps or refuses it. Keeping writes the picture file and marks the current slot in
 * g_stats; refusing goes back to the saved file, the remembered address or the default. bBusy
 * holds off the other actions meanwhile.
 */
#include "BoardScreenFixture.h"

#include "platform/Folders.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormBoardCustomisation.h"
#include "support/TestBuild.h"

#include <filesystem>
#include <string>

namespace
{

using Form = UiFormBoardCustomisation;

// Text ids of the messages and questions that the popups show.
constexpr int k_nNoCustomDeck = 368;
constexpr int k_nResetDeckQuestion = 369;
constexpr int k_nDefaultGrip = 370;
constexpr int k_nResetGripQuestion = 371;
constexpr int k_nWriteFailed = 383;
constexpr int k_nKeepDeck = 387;
constexpr int k_nKeepGrip = 388;

class UiFormBoardCustomisationTest : public BoardScreenFixture
{
protected:
	Form* OpenScreen() { return static_cast<Form*>(Open(&FormFactory_BoardCustomisation)); }

	// The state a pick is in once the chooser has delivered (or not) and closed.
	static void Delivered(int32_t eType, Image* pPicture, const char* szAddress = "pictures:new.png")
	{
		Form::s_eImageLoadType = eType;
		Form::s_bWaitingForFileLoad = true;
		// A reload is not the player's pick, so it runs without the busy flag.
		Form::bBusy = eType == Form::eLoadDeck || eType == Form::eLoadGrip;
		g_imagePicker.bBusy = 0;
		g_imagePicker.pPickedImage = pPicture;
		std::snprintf(g_imagePicker.szAssetAddress, sizeof g_imagePicker.szAssetAddress, "%s", szAddress);
	}

	bool TopIsScreen(const Form* pScreen) const { return pManager->GetTopForm() == pScreen; }
};

// The tap still turns the board to its deck side, although no picture can be chosen.
TEST_F(UiFormBoardCustomisationTest, WithoutAPicturesFolderThePickEndsAtOnce)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->deckImage.button);
	EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
	EXPECT_TRUE(TopIsScreen(pScreen));
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
}

// The board starts with own pictures on both sides. An empty pick leaves them alone, while an
// empty reload puts the default on the side it was for, and on that side alone.
TEST_F(UiFormBoardCustomisationTest, NothingDeliveredEndsThePickAndARefusedReloadFallsBack)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	const struct
	{
		int32_t eType;
		bool bDeckDefault;
		bool bGripDefault;
	} cases[] = {{Form::eLoadDeck, false, false}, {Form::eReloadDeck, true, false}, {Form::eReloadGrip, false, true}};
	for (const auto& c : cases)
	{
		Image* pPicture = NewPicture(8, 4, 24, 60);
		ASSERT_TRUE(g_pSkateboard->ReplaceDeckImage(pPicture));
		ASSERT_TRUE(g_pSkateboard->ReplaceGripImage(pPicture));
		// The board keeps showing the picture after this, so the caller frees its own image.
		Image_Free(pPicture);
		Delivered(c.eType, nullptr);
		Steps(1);
		EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
		EXPECT_FALSE(Form::bBusy);
		EXPECT_FALSE(Form::s_bWaitingForFileLoad);
		EXPECT_EQ(g_pSkateboard->eDeckImage == 0, c.bDeckDefault) << c.eType;
		EXPECT_EQ(g_pSkateboard->bDefaultGrip, c.bGripDefault) << c.eType;
	}
}

TEST_F(UiFormBoardCustomisationTest, ADeliveredDeckPictureIsShownAskedAboutAndKept)
{
	g_stats.nCurrentBoardSlot = 2;
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	g_pSkateboard->bBottomWear = true;
	// 9 + 118 = 127 characters, 128 bytes with the terminator; the address must reach the
	// statistics uncut.
	const std::string sAddress = "pictures:" + std::string(118, 'a');
	Image* pPicture = NewPicture(16, 8, 24, 80);
	Delivered(Form::eLoadDeck, pPicture, sAddress.c_str());
	Steps(1);
	// The picture is on the board before the player answers, so the question is about something
	// visible.
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
	EXPECT_TRUE(Form::bBusy);
	EXPECT_EQ(PopupText(), TextOf(k_nKeepDeck));
	// The picker holds the picture until the answer, since keeping it still has to write the file.
	EXPECT_EQ(g_imagePicker.pPickedImage, pPicture);

	AnswerTopQuestion(true);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_FALSE(g_pSkateboard->bBottomWear);
	EXPECT_TRUE(DocumentExists(PictureFileName(ePictureDeck, 2)));
	EXPECT_EQ(g_stats.aBoardSlot[2].nCustomDeck, 1u);
	EXPECT_EQ(std::string(g_stats.szDeckImage), sAddress);
	// SetUp set the revision to 0, so keeping the picture saves the statistics exactly once, under
	// the name ending in _rev1.
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_TRUE(DocumentExists(std::string(g_stats.szFileName) + "_rev1"));
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
	EXPECT_EQ(Alpha(pScreen->resetDeck.button), 1.0f);
	EXPECT_EQ(pScreen->resetDeck.description.fAlpha, 1.0f);
	EXPECT_FALSE(g_bErrorSavingImage);
}

TEST_F(UiFormBoardCustomisationTest, AKeptGripPictureMarksTheSlotsGrip)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// The grip is the top side: a new grip picture clears top wear, as a new deck picture clears
	// bottom wear.
	g_pSkateboard->bTopWear = true;
	Delivered(Form::eLoadGrip, NewPicture(8, 16, 32, 200), "pictures:grip.png");
	Steps(1);
	EXPECT_FALSE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(PopupText(), TextOf(k_nKeepGrip));
	AnswerTopQuestion(true);
	EXPECT_FALSE(g_pSkateboard->bTopWear);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomGrip, 1u);
	EXPECT_STREQ(g_stats.szGripImage, "pictures:grip.png");
	EXPECT_TRUE(DocumentExists(PictureFileName(ePictureGrip, 0)));
	EXPECT_EQ(Alpha(pScreen->resetGrip.button), 1.0f);
}

TEST_F(UiFormBoardCustomisationTest, APictureThatCannotBecomeATextureIsDroppedWithoutAQuestion)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// The third argument is 16 here, where the tests with usable pictures pass 24 or 32.
	Delivered(Form::eLoadDeck, NewPicture(8, 8, 16, 1));
	Steps(1);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_TRUE(TopIsScreen(pScreen));
	// A picture that fails is released at once and the pick ends, with no question left to do it
	// later.
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
}

struct RefuseCase
{
	const char* szName;
	// Whether slot 1 has its deck picture in the documents folder before the new one is refused.
	bool bSavedFile;
	const char* szAddress;
	bool bReload;          // a reload from the address starts
	int32_t eDeckImage;    // what the board shows once the updates are through
};

class RefuseDeck : public UiFormBoardCustomisationTest, public ::testing::WithParamInterface<RefuseCase>
{
};

// The previous deck is looked for in order: first the slot's saved file, then the remembered
// address, and last the default deck. Only the second way takes further updates, because the
// picture comes through the picker again.
TEST_P(RefuseDeck, ThePreviousDeckComesBack)
{
	const RefuseCase& c = GetParam();
	g_stats.nCurrentBoardSlot = 1;
	if (c.bSavedFile)
	{
		ASSERT_TRUE(WritePictureFile(ePictureDeck, 1));
	}
	// Written for each case, so a case without a reload is not explained by a missing source
	// picture.
	ASSERT_TRUE(WritePicturesPng("a.png"));
	std::snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", c.szAddress);
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Delivered(Form::eLoadDeck, NewPicture(16, 8, 24, 10));
	Steps(1);
	AnswerTopQuestion(false);
	EXPECT_FALSE(Form::bBusy);
	// The refused picture is gone; a reload's picture waits for the next update.
	EXPECT_EQ(g_imagePicker.pPickedImage != nullptr, c.bReload);
	EXPECT_EQ(Form::s_bWaitingForFileLoad, c.bReload);
	// Without a reload the type keeps its old value, so s_bWaitingForFileLoad is what tells
	// whether a load is pending.
	EXPECT_EQ(Form::s_eImageLoadType, c.bReload ? Form::eReloadDeck : Form::eLoadDeck);
	if (c.bReload)
	{
		// The slot counts as custom as soon as the reload starts, before its picture is on the
		// board.
		EXPECT_EQ(g_stats.aBoardSlot[1].nCustomDeck, 1u);
	}
	// 30 updates are 0.48 s, time for the question to close and for a reloaded picture to be taken
	// up.
	Steps(30);
	EXPECT_EQ(g_pSkateboard->eDeckImage, c.eDeckImage);
	EXPECT_TRUE(TopIsScreen(pScreen)) << "no question for a reload";
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	// No new file came of it.
	EXPECT_EQ(DocumentExists(PictureFileName(ePictureDeck, 1)), c.bSavedFile);
}

// With the file there, it is used and the address is left alone. Without it, the address starts a
// reload that ends with deck 2 again. The text "2" starts no reload, so the board falls to deck 0.
INSTANTIATE_TEST_SUITE_P(Cases, RefuseDeck,
	::testing::Values(RefuseCase{"SavedFileIntact", true, "pictures:a.png", false, 2},
		RefuseCase{"SavedFileMissing", false, "pictures:a.png", true, 2},
		RefuseCase{"OnlyTheSlotMarker", false, "2", false, 0}),
	[](const ::testing::TestParamInfo<RefuseCase>& info) { return std::string(info.param.szName); });

TEST_F(UiFormBoardCustomisationTest, ARefusedGripWithNothingToGoBackToIsTheDefaultGrip)
{
	// The slot claims an own grip, but no file was written for it; the refusal has to clear the
	// mark as well.
	g_stats.aBoardSlot[0].nCustomGrip = 1;
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Delivered(Form::eLoadGrip, NewPicture(16, 8, 24, 10));
	Steps(1);
	EXPECT_FALSE(g_pSkateboard->bDefaultGrip);
	AnswerTopQuestion(false);
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomGrip, 0u);
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
}

// The documents folder cannot be written: the picture stays on the board, the slot remembers it
// and its address (start-up can fetch it again), and the player hears of it once, on top.
TEST_F(UiFormBoardCustomisationTest, AKeptPictureThatCannotBeWrittenIsReportedOnTheNextUpdate)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Delivered(Form::eLoadDeck, NewPicture(16, 8, 24, 10), "pictures:kept.png");
	Steps(1);
	// An ordinary file named blocked cannot contain a folder, so writing to blocked/documents
	// fails.
	ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/blocked", "a file where a folder should be"));
	const std::string sBlocked = temp.sRoot + "/blocked/documents";
	Folders_Set(sBlocked.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	AnswerTopQuestion(true);
	// The real folder is back before the next update, so the failure is limited to what the answer
	// itself writes.
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	EXPECT_TRUE(g_bErrorSavingImage);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomDeck, 1u);
	EXPECT_STREQ(g_stats.szDeckImage, "pictures:kept.png");
	EXPECT_EQ(g_stats.nRevision, 1);

	// Not while the question is still closing over the screen; then once.
	for (int n = 0; n < 120 && !TopIsScreen(pScreen); ++n)
	{
		EXPECT_TRUE(g_bErrorSavingImage);
		Steps(1);
	}
	ASSERT_TRUE(TopIsScreen(pScreen));
	Steps(1);
	EXPECT_FALSE(g_bErrorSavingImage);
	EXPECT_EQ(PopupText(), TextOf(k_nWriteFailed));
}

TEST_F(UiFormBoardCustomisationTest, ResetDeckTakesOnlyTheOwnPictureOff)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// Deck 1 is not the player's own picture, so there is nothing to reset: a message appears and
	// the deck stays.
	g_pSkateboard->eDeckImage = 1;
	Tap(pScreen->resetDeck.button);
	EXPECT_EQ(PopupText(), TextOf(k_nNoCustomDeck));
	EXPECT_EQ(g_pSkateboard->eDeckImage, 1);
	EXPECT_FALSE(Form::bBusy);
	DismissMessage();

	g_stats.nCurrentBoardSlot = 3;
	Image* pPicture = NewPicture(8, 4, 24, 60);
	ASSERT_TRUE(g_pSkateboard->ReplaceDeckImage(pPicture));
	Image_Free(pPicture);
	g_pSkateboard->bBottomWear = true;
	std::snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", "pictures:a.png");
	Stats::BoardSlot& slot = g_stats.aBoardSlot[3];
	slot.nCustomDeck = 1;
	// All bytes are filled, so the loop below shows that the whole field is zeroed and not just
	// its first character.
	memset(slot.szBrandedDeck, 'x', sizeof slot.szBrandedDeck);
	// Starts on the grip side, so the 1.0 expected later shows that the reset turned the board to
	// its deck.
	g_fSkateboardRenderHackTargetAngle = 0.0f;
	Tap(pScreen->resetDeck.button);
	// The screen is busy for as long as the question is open; the answer releases it.
	EXPECT_TRUE(Form::bBusy);
	EXPECT_EQ(PopupText(), TextOf(k_nResetDeckQuestion));
	AnswerTopQuestion(true);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_STREQ(g_stats.szDeckImage, "");
	EXPECT_EQ(slot.nCustomDeck, 0u);
	for (char c : slot.szBrandedDeck)
		ASSERT_EQ(c, 0);
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	EXPECT_FALSE(g_pSkateboard->bBottomWear);
}

TEST_F(UiFormBoardCustomisationTest, ResetGripTakesTheOwnGripOff)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->resetGrip.button);
	EXPECT_EQ(PopupText(), TextOf(k_nDefaultGrip));
	DismissMessage();

	Image* pPicture = NewPicture(8, 4, 24, 60);
	ASSERT_TRUE(g_pSkateboard->ReplaceGripImage(pPicture));
	Image_Free(pPicture);
	g_stats.aBoardSlot[0].nCustomGrip = 1;
	g_pSkateboard->bTopWear = true;
	// The reverse of the deck test: the preview starts on the deck side and must turn to the grip
	// at 0.0.
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	Tap(pScreen->resetGrip.button);
	EXPECT_EQ(PopupText(), TextOf(k_nResetGripQuestion));
	AnswerTopQuestion(true);
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomGrip, 0u);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 0.0f);
	EXPECT_FALSE(g_pSkateboard->bTopWear);
	EXPECT_EQ(g_stats.nRevision, 1);
}

TEST_F(UiFormBoardCustomisationTest, WhileBusyOnlyTheFlipWorks)
{
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Image* pPicture = NewPicture(8, 4, 24, 60);
	// With own pictures on both sides the reset rows would ask their questions, so their silence
	// below is due to bBusy.
	ASSERT_TRUE(g_pSkateboard->ReplaceDeckImage(pPicture));
	ASSERT_TRUE(g_pSkateboard->ReplaceGripImage(pPicture));
	Image_Free(pPicture);
	Form::bBusy = true;
	for (UiControlButton* pButton : {&pScreen->resetDeck.button, &pScreen->resetGrip.button, &pScreen->backButton,
			 pScreen->pBottomLeftButton})
	{
		Tap(*pButton);
		// One update gives a screen change, had the tap started one, the chance to show.
		Steps(1);
		EXPECT_TRUE(TopIsScreen(pScreen));
		EXPECT_EQ(pScreen->nState, UiForm::eState_Open);
	}
	// From a target of 0.2 the flip goes to the far side at 1.0, and the next one back to 0.0.
	g_fSkateboardRenderHackTargetAngle = 0.2f;
	Tap(pScreen->flipDeck.button);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	Tap(pScreen->flipDeck.button);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 0.0f);

	Form::bBusy = false;
	Tap(pScreen->backButton);
	EXPECT_EQ(pManager->bCreateAfterFade, 0) << "no fade";
	EXPECT_TRUE(TopIs(&FormFactory_Customise));
	// The preview stays on across the change between the two screens.
	EXPECT_TRUE(g_bSkateboardRenderHack);
}

struct LookCase
{
	int32_t eDeckImage;
	bool bDefaultGrip;
	float fResetDeck;
	float fResetGrip;
};

class RowLook : public UiFormBoardCustomisationTest, public ::testing::WithParamInterface<LookCase>
{
};

TEST_P(RowLook, TheResetRowsFollowTheBoard)
{
	const LookCase& c = GetParam();
	Form* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	// Set on the open screen without loading a picture: the looks must follow the board at the
	// next update, not just at opening.
	g_pSkateboard->eDeckImage = c.eDeckImage;
	g_pSkateboard->bDefaultGrip = c.bDefaultGrip;
	Steps(1);
	EXPECT_EQ(Alpha(pScreen->resetDeck.button), c.fResetDeck);
	EXPECT_EQ(pScreen->resetDeck.description.fAlpha, c.fResetDeck);
	EXPECT_EQ(Alpha(pScreen->resetGrip.button), c.fResetGrip);
	EXPECT_EQ(pScreen->resetGrip.description.fAlpha, c.fResetGrip);
	for (const auto* pRow : {&pScreen->deckImage, &pScreen->gripImage, &pScreen->flipDeck})
		EXPECT_EQ(Alpha(pRow->button), 1.0f);
	// Back to what the board really carries before it goes.
	g_pSkateboard->eDeckImage = 0;
	g_pSkateboard->bDefaultGrip = true;
}

// Deck 1 leaves the deck's reset row dimmed like deck 0; just deck 2, the player's own, lights it.
// The grip row depends on bDefaultGrip alone.
INSTANTIATE_TEST_SUITE_P(Cases, RowLook,
	::testing::Values(LookCase{0, true, 0.5f, 0.5f}, LookCase{1, true, 0.5f, 0.5f}, LookCase{2, true, 1.0f, 0.5f},
		LookCase{0, false, 0.5f, 1.0f}));

TEST_F(UiFormBoardCustomisationTest, ThePreviewTurnsOnFacingTheGripUnlessAlreadyOn)
{
	// Unlike the menu made by FormFactory_Customise, this screen leaves the preview on when it is
	// deleted.
	delete FormFactory_BoardCustomisation.pfnCreate();
	EXPECT_TRUE(g_bSkateboardRenderHack);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 0.0f);
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	// Static state outlives a screen, so values left from an unfinished reload must be cleared by
	// the next construction.
	Form::bBusy = true;
	Form::s_bWaitingForFileLoad = true;
	Form::s_eImageLoadType = Form::eReloadGrip;
	delete FormFactory_BoardCustomisation.pfnCreate();
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	EXPECT_FALSE(Form::bBusy);
	EXPECT_FALSE(Form::s_bWaitingForFileLoad);
	EXPECT_EQ(Form::s_eImageLoadType, Form::eLoadNothing);
	EXPECT_TRUE(g_bSkateboardRenderHack);
}

}
