#include "PopupSupport.h"

#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupMessage.h"

namespace
{

class UiFormEmptyTest : public ScreenFixture {};

TEST_F(UiFormEmptyTest, OnTopItStartsTheReturnToPlayOnce)
{
	UiFormEmpty* pForm = Push(new UiFormEmpty(&FormFactory_Empty));
	Steps(1);
	EXPECT_TRUE(pForm->bDone);
	EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
	EXPECT_EQ(pForm->nState, UiForm::eState_Closing);

	// Later updates during its close do not start it again.
	pManager->pfnTransition = nullptr;
	Steps(1);
	EXPECT_EQ(pManager->pfnTransition, nullptr);
}

TEST_F(UiFormEmptyTest, PlayResumesOnceItHasClosed)
{
	g_eGameMode = eGameModeMenus;
	Push(new UiFormEmpty(&FormFactory_Empty));
	int nSteps = 0;
	while (g_eGameMode != eGameModePlay && nSteps < 60)
	{
		Steps(1);
		++nSteps;
	}
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
	EXPECT_EQ(pManager->fFadeAmount, 0.0f) << "no fade";
}

TEST_F(UiFormEmptyTest, APopupOnTopKeepsItWaiting)
{
	UiFormEmpty* pForm = Push(new UiFormEmpty(&FormFactory_Empty));
	AnswerLog log;
	pManager->DoPopupMessage(L"Gone.", LogDone, &log);
	Steps(40);
	EXPECT_FALSE(pForm->bDone);
	EXPECT_EQ(pForm->nState, UiForm::eState_Open);

	auto* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	// The popup slides out first; the step after it has gone the screen is on top.
	int nSteps = 0;
	while (!pForm->bDone && nSteps < 60)
	{
		Steps(1);
		++nSteps;
	}
	EXPECT_TRUE(pForm->bDone);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
}

// The pass-through screen play opens when it only has to come back carries its own identity.
class PassThroughFactory : public UiFormEmptyTest, public ::testing::WithParamInterface<UiFormFactory*>
{
};

TEST_P(PassThroughFactory, MakesThePassThroughScreen)
{
	UiFormFactory* pFactory = GetParam();
	ASSERT_NE(pFactory->pfnCreate, nullptr);
	UiForm* pForm = pFactory->pfnCreate();
	auto* pEmpty = dynamic_cast<UiFormEmpty*>(pForm);
	EXPECT_NE(pEmpty, nullptr);
	EXPECT_EQ(pForm->pIdentity, pFactory);
	delete pForm;
}

INSTANTIATE_TEST_SUITE_P(Screens, PassThroughFactory,
	::testing::Values(&FormFactory_Empty));

}
