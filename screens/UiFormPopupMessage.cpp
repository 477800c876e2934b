/*
 * Lays out a text with one OK button from statics filled beforehand, and dims the screen below
 * while it is open. The callback and its user value are copied at construction, so they must be
 * set before the form is made. OK puts the popup into closing before it runs the callback, so the
 * opener is told when the screen below is already restored.
 */
#include "screens/UiFormPopupMessage.h"

#include "screens/UiFormPopup.h"

WString UiFormPopupMessage::s_strMessage;
void (*UiFormPopupMessage::s_pfnOnComplete)(void*) = nullptr;
void* UiFormPopupMessage::s_pUserData = nullptr;
float UiFormPopupMessage::s_fFontScale = 0.65f;

namespace
{
constexpr int k_nTextOk = 3;
}

UiFormFactory FormFactory_PopupMessage = {[]() -> UiForm* { return new UiFormPopupMessage(&FormFactory_PopupMessage); }};

UiFormPopupMessage::UiFormPopupMessage(UiFormFactory* pFactory)
	: UiFormZembra(pFactory, false), pfnOnComplete(s_pfnOnComplete), pUserData(s_pUserData)
{
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	const int y = UiFormPopup_PlaceText(*this, s_strMessage, s_fFontScale);
	UiFormPopup_PlaceButton(*this, okButton, cursor.x + 295, y, k_nTextOk, true, OnOk);
}

void UiFormPopupMessage::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPopupMessage::OnClose()
{
	UiFormPopup_RestoreParent(pParent);
	UiFormZembra::OnClose();
}

void UiFormPopupMessage::OnOk(UiControlButton* pButton)
{
	UiFormPopupMessage* pPopup = static_cast<UiFormPopupMessage*>(pButton->pUser);
	pPopup->nState = eState_Closing;
	pPopup->OnClose();
	if (pPopup->pfnOnComplete)
		pPopup->pfnOnComplete(pPopup->pUserData);
}
