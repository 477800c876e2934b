#include "PopupSupport.h"

#include "screens/UiFormPopupDropDownBox.h"

namespace
{

class UiFormPopupDropDownBoxTest : public ScreenFixture
{
protected:
	void OpenList(int nCount, AnswerLog& log)
	{
		for (int n = 0; n < 20; ++n)
			items[n] = WString(L"Item ") + n;
		pManager->DoDropDownBox(5, 6, nCount, items, LogSelect, &log);
	}

	WString items[20];
};

}

TEST_F(UiFormPopupDropDownBoxTest, ShowsTheFirstSixteenItemsInAnOverlappingColumn)
{
	Push(new PlainScreen);
	AnswerLog log;
	OpenList(20, log);
	UiForm* pPopup = pManager->GetTopForm();
	ASSERT_EQ(pPopup->pIdentity, &FormFactory_PopupDropDownBox);
	ASSERT_EQ(pPopup->ownedChildren.GetCount(), 16);
	Steps(17);
	for (int i = 0; i < 16; ++i)
	{
		const UiControlButton& button = *static_cast<UiControlButton*>(pPopup->ownedChildren[i]);
		EXPECT_EQ(button.nX, 80);
		EXPECT_EQ(button.nY, 150 + 60 * i);
		EXPECT_EQ(button.nWidth, 295);
		EXPECT_EQ(button.nHeight, 92);
		EXPECT_EQ(Text(button.pCaption->text), L"Item " + std::to_wstring(i));
		EXPECT_EQ(button.pCaption->fScaleX, 0.65f);
	}
}

struct CountCase
{
	int nCount;
	int nButtons;
};

class UiFormPopupDropDownBoxCount : public UiFormPopupDropDownBoxTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(UiFormPopupDropDownBoxCount, IsHeldWithinZeroToSixteen)
{
	Push(new PlainScreen);
	AnswerLog log;
	OpenList(GetParam().nCount, log);
	EXPECT_EQ(UiFormPopupDropDownBox::s_initData.nCount, GetParam().nButtons);
	EXPECT_EQ(pManager->GetTopForm()->ownedChildren.GetCount(), GetParam().nButtons);
}

INSTANTIATE_TEST_SUITE_P(UiFormPopupDropDownBox, UiFormPopupDropDownBoxCount,
	::testing::Values(CountCase{-3, 0}, CountCase{0, 0}, CountCase{5, 5}, CountCase{16, 16}, CountCase{17, 16}));

TEST_F(UiFormPopupDropDownBoxTest, AChoiceAnswersAtTheClickAndTheScreenBelowStaysDimUntilTheListIsGone)
{
	PlainScreen* pScreen = Push(new PlainScreen);
	AnswerLog log;
	OpenList(8, log);
	UiForm* pPopup = pManager->GetTopForm();
	Steps(17);
	UiControlButton* pFifth = static_cast<UiControlButton*>(pPopup->ownedChildren[5]);
	pFifth->pfnClicked(pFifth);
	EXPECT_EQ(log.answers, std::vector<std::string>{"select 5"});
	EXPECT_EQ(pScreen->fAlpha, 0.25f);

	// While it slides away no second list opens.
	AnswerLog other;
	OpenList(3, other);
	EXPECT_EQ(pManager->formStack.GetCount(), 2);
	Steps(16);
	EXPECT_EQ(pScreen->fAlpha, 0.25f);
	Steps(1);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
	EXPECT_EQ(pScreen->child.fAlphaInherited, 1.0f);

	OpenList(3, other);
	EXPECT_EQ(pManager->formStack.GetCount(), 2);
}
