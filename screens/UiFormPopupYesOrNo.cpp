/*
 * Asks a question with two buttons and passes the answer to a callback, either at the click or
 * after the popup has slid away. AreYouSure fills the statics and opens the form, whose
 * constructor copies the answer route out of them. Both buttons lead to Answer, which starts the
 * closing and picks the moment of the callback.
 */
#include "screens/UiFormPopupYesOrNo.h"

#include "screens/UiFormPopup.h"
#include "screens/UiManager.h"

WString UiFormPopupYesOrNo::s_strQuestion;
UiFormPopupYesOrNo::AnswerCallback UiFormPopupYesOrNo::s_pfnOnYesOrNo = nullptr;
void* UiFormPopupYesOrNo::s_pUserData = nullptr;
bool UiFormPopupYesOrNo::s_bWaitForClose = false;

namespace
{
constexpr int k_nTextYes = 1413;
constexpr int k_nTextNo = 1414;
constexpr float k_fQuestionScale = 0.65f;
}

UiFormFactory FormFactory_YesOrNo = {[]() -> UiForm* { return new UiFormPopupYesOrNo(&FormFactory_YesOrNo); }};

UiFormPopupYesOrNo::UiFormPopupYesOrNo(UiFormFactory* pFactory)
	: UiFormZembra(pFactory, false), pfnOnAnswer(s_pfnOnYesOrNo), pUser(s_pUserData),
	  bAnswerAfterClose(s_bWaitForClose)
{
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	const int y = UiFormPopup_PlaceText(*this, s_strQuestion, k_fQuestionScale);
	UiFormPopup_PlaceButton(*this, noButton, cursor.x, y, k_nTextNo, false, OnNo);
	UiFormPopup_PlaceButton(*this, yesButton, cursor.x + 295, y, k_nTextYes, true, OnYes);
}

void UiFormPopupYesOrNo::Render()
{
	UiFormPopup_RenderUpright(*this);
}

void UiFormPopupYesOrNo::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPopupYesOrNo::OnClose()
{
	UiFormPopup_RestoreParent(pParent);
	UiFormZembra::OnClose();
}

void UiFormPopupYesOrNo::Answer(bool bYes)
{
	// The choice is kept in which function pfnOnClosed points to, as that callback receives the
	// form and no answer. It has to be set before OnClose starts the slide-out.
	if (bAnswerAfterClose)
	{
		pfnOnClosed = bYes ? OnYesAfterScrollOff : OnNoAfterScrollOff;
		nState = eState_Closing;
		OnClose();
		return;
	}
	// Closing comes first, so the screen below has its alpha back by the time the callback runs.
	nState = eState_Closing;
	OnClose();
	if (pfnOnAnswer)
		pfnOnAnswer(bYes, pUser);
}

void UiFormPopupYesOrNo::OnYes(UiControlButton* pButton)
{
	static_cast<UiFormPopupYesOrNo*>(pButton->pUser)->Answer(true);
}

void UiFormPopupYesOrNo::OnNo(UiControlButton* pButton)
{
	static_cast<UiFormPopupYesOrNo*>(pButton->pUser)->Answer(false);
}

void UiFormPopupYesOrNo::OnYesAfterScrollOff(UiForm* pForm)
{
	UiFormPopupYesOrNo* pPopup = static_cast<UiFormPopupYesOrNo*>(pForm);
	if (pPopup->pfnOnAnswer)
		pPopup->pfnOnAnswer(true, pPopup->pUser);
}

void UiFormPopupYesOrNo::OnNoAfterScrollOff(UiForm* pForm)
{
	UiFormPopupYesOrNo* pPopup = static_cast<UiFormPopupYesOrNo*>(pForm);
	if (pPopup->pfnOnAnswer)
		pPopup->pfnOnAnswer(false, pPopup->pUser);
}

void UiFormPopupYesOrNo_AreYouSure(const WString& question, UiFormPopupYesOrNo::AnswerCallback pfnOnAnswer,
	void* pUser, bool bAnswerAfterClose)
{
	// The test comes before the statics are touched: a refused question leaves them as they were,
	// and its callback does not run.
	if (!g_pUiManager || !g_pUiManager->CanOpenPopup())
		return;
	UiFormPopupYesOrNo::s_strQuestion = question;
	UiFormPopupYesOrNo::s_pfnOnYesOrNo = pfnOnAnswer;
	UiFormPopupYesOrNo::s_pUserData = pUser;
	UiFormPopupYesOrNo::s_bWaitForClose = bAnswerAfterClose;
	g_pUiManager->OpenPopup(&FormFactory_YesOrNo);
}
