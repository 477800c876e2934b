#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// A message with an OK button over the open screen. Opened by UiManager::DoPopupMessage, which
// fills the statics; the popup copies the callback and its user value when it is made, so each
// message answers its own opener.
class UiFormPopupMessage : public UiFormZembra
{
public:
	static WString s_strMessage;
	static void (*s_pfnOnComplete)(void* pUser);
	static void* s_pUserData;
	static float s_fFontScale;

	explicit UiFormPopupMessage(UiFormFactory* pFactory);

	// The screen below is dimmed while the popup is open, and back at full alpha once it closes.
	void OnOpen() override;
	void OnClose() override;

	// Closes the popup, then tells the opener.
	static void OnOk(UiControlButton* pButton);

	UiControlButton okButton;
	void (*pfnOnComplete)(void* pUser) = nullptr;
	void* pUserData = nullptr;
};

extern UiFormFactory FormFactory_PopupMessage;
