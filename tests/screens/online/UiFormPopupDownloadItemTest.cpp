/*
 * Checks the popup shown while an item downloads and its variant for an applied item, from opening
 * to removal. The fixture opens the popup over a plain screen, and the tests then step time, call
 * the finish handler or invoke button callbacks directly. Two things are followed throughout: the
 * alpha of the screen below, which the popup lowers and must restore on closing, and the global
 * pointer to the open popup, which must be null once it closes. A dot count of -1 marks a message
 * that time no longer changes.
 */
#include "screens/online/UiFormPopupDownloadItem.h"

#include "screens/PopupSupport.h"

namespace
{

// The popup opened over a plain screen, as the deck picker opens it.
class UiFormPopupDownloadItemTest : public ScreenFixture
{
protected:
	// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value and does
	// not compile in a function that returns one.
	UiFormPopupDownloadItem* Open(UiFormFactory* pFactory)
	{
		pScreen = Push(new PlainScreen);
		pManager->OpenPopup(pFactory);
		auto* pPopup = static_cast<UiFormPopupDownloadItem*>(pManager->GetTopForm());
		EXPECT_EQ(pPopup->pIdentity, pFactory);
		EXPECT_EQ(g_pUiFormPopupDownloadItem, pPopup);
		return pPopup;
	}

	// The expected message for a number of dots. The count must not be negative: -1 would turn
	// into a huge length in the cast.
	static std::wstring Message(int nDots)
	{
		return Text(g_localisationManager.GetText(1405)) + std::wstring(size_t(nDots), L'.');
	}

	PlainScreen* pScreen = nullptr;
};

TEST_F(UiFormPopupDownloadItemTest, ItsTextsAreInTheBuiltTable)
{
	for (int nId : {1403, 1404, 1405})
		EXPECT_GT(g_localisationManager.GetText(nId).GetLength(), 0u) << nId;
}

TEST_F(UiFormPopupDownloadItemTest, TheDownloadingFormGrowsDotsAndDimsTheScreenBelow)
{
	UiFormPopupDownloadItem* pPopup = Open(&FormFactory_PopupDownloadingItem);
	EXPECT_EQ(Text(pPopup->title.text), Text(g_localisationManager.GetText(1404)));
	EXPECT_EQ(pScreen->fAlpha, 0.25f);
	EXPECT_EQ(pScreen->child.fAlphaInherited, 0.25f);
	ASSERT_NE(pPopup->pBottomLeftButton, nullptr);
	EXPECT_EQ(Text(pPopup->pBottomLeftButton->pCaption->text), Text(g_localisationManager.GetText(421)));
	EXPECT_EQ(pPopup->pBottomLeftButton->nWidth, 295);
	EXPECT_EQ(pPopup->pBottomLeftButton->nY, 960 - 180);
	EXPECT_EQ(pPopup->message.nY, static_cast<int>(960 * 0.45f));
	EXPECT_EQ(pPopup->pBottomRightButton, nullptr);

	struct Mark
	{
		float fSeconds;
		int nDots;
	};
	// The marks follow each other on one running clock, and the dots slow down: 19 in the first
	// ten seconds, 34 in the next fifty and only 5 in the following nine minutes.
	for (const Mark& mark : {Mark{10.0f, 19}, Mark{60.0f, 53}, Mark{600.0f, 58}})
	{
		// The margin ends the loop on an update that falls just short of the mark, so rounding in
		// the summed time does not add one update too many.
		while (pPopup->fElapsed + 0.008f < mark.fSeconds)
			Steps(1);
		EXPECT_EQ(pPopup->nDots, mark.nDots) << mark.fSeconds << " s";
		EXPECT_EQ(Text(pPopup->message.text), Message(mark.nDots));
	}
}

TEST_F(UiFormPopupDownloadItemTest, AResultWrittenOverTheDotsStays)
{
	UiFormPopupDownloadItem* pPopup = Open(&FormFactory_PopupDownloadingItem);
	Steps(100);
	pPopup->message.text = WString(L"That deck is not for sale any more.");
	// Stands for code outside the popup that writes its result. It has to set the count to -1 as
	// well, or the next dot would replace the text.
	pPopup->nDots = -1;
	Steps(1000);
	EXPECT_EQ(Text(pPopup->message.text), L"That deck is not for sale any more.");
	EXPECT_EQ(pPopup->nDots, -1);
}

TEST_F(UiFormPopupDownloadItemTest, FinishingShowsDoneAndClosingRestoresTheScreenBelow)
{
	UiFormPopupDownloadItem* pPopup = Open(&FormFactory_PopupDownloadingItem);
	Steps(30);
	pPopup->OnDownloadFinishedAndApplied();
	ASSERT_NE(pPopup->pBottomRightButton, nullptr);
	EXPECT_EQ(Text(pPopup->pBottomRightButton->pCaption->text), Text(g_localisationManager.GetText(3)));
	// The left button stays in place but loses its callback and becomes invisible, so a finished
	// download can no longer be cancelled.
	EXPECT_EQ(pPopup->pBottomLeftButton->pfnClicked, nullptr);
	EXPECT_EQ(pPopup->pBottomLeftButton->fAlpha, 0.0f);
	EXPECT_EQ(pPopup->nDots, -1);
	EXPECT_EQ(Text(pPopup->message.text), L"");
	// Finishing dims the screen below further, from 0.25 to 0.05.
	EXPECT_EQ(pScreen->fAlpha, 0.05f);
	Steps(100);
	EXPECT_EQ(Text(pPopup->message.text), L"");

	pPopup->pBottomRightButton->pfnClicked(pPopup->pBottomRightButton);
	// The state, the alpha and the global pointer change within the click itself, without waiting
	// for the closing animation.
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
	EXPECT_EQ(pScreen->child.fAlphaInherited, 1.0f);
	EXPECT_EQ(g_pUiFormPopupDownloadItem, nullptr);
}

TEST_F(UiFormPopupDownloadItemTest, TheAppliedFormDimsOnItsFirstUpdate)
{
	// Made straight from the factory without a manager, so it has no parent to dim yet. The
	// dimming stays pending until the first update that finds one.
	UiForm* pForm = FormFactory_PopupAppliedItem.pfnCreate();
	auto* pPopup = static_cast<UiFormPopupDownloadItem*>(pForm);
	EXPECT_EQ(Text(pPopup->title.text), Text(g_localisationManager.GetText(1403)));
	EXPECT_TRUE(pPopup->bPendingDim) << "no screen below at construction";
	EXPECT_EQ(pPopup->nDots, -1);
	PlainScreen below;
	pPopup->pParent = &below;
	pPopup->Update(0.016f);
	EXPECT_EQ(below.fAlpha, 0.05f);
	EXPECT_FALSE(pPopup->bPendingDim);
	// The parent is a local object of this test, so the link is taken off before the form is
	// deleted.
	pPopup->pParent = nullptr;
	delete pForm;
	EXPECT_EQ(g_pUiFormPopupDownloadItem, nullptr) << "cleared by the destructor";
}

TEST_F(UiFormPopupDownloadItemTest, CancelOnlyClosesThePopup)
{
	UiFormPopupDownloadItem* pPopup = Open(&FormFactory_PopupDownloadingItem);
	Steps(20);
	pPopup->pBottomLeftButton->pfnClicked(pPopup->pBottomLeftButton);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
	EXPECT_EQ(g_pUiFormPopupDownloadItem, nullptr);
	// A closing popup stays on top of the stack until its animation is over, although the global
	// pointer is already null.
	EXPECT_EQ(pManager->GetTopForm(), pPopup);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
}

}
