#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// Asked when the social-network account the player attaches already belongs to another server
// account: log into that account, move the social account over to this one, or give up. The
// popup only reports the choice to its opener, after it has started to close.
class UiFormPopupReattachFacebook : public UiFormZembra
{
public:
	// Selections reported to the opener; a cancel reports anything else.
	static constexpr int k_nSwitchAccount = 0;
	static constexpr int k_nReattach = 1;
	static constexpr int k_nCancel = 2;

	UiFormPopupReattachFacebook();

	// The screen below fades to a quarter while the popup is open, and back when it closes.
	void OnOpen() override;
	void OnClose() override;
	void Render() override;
	// What the back action does: the same as Cancel.
	void Back();

	static void OnYes(UiControlButton* pButton);
	static void OnNo(UiControlButton* pButton);

	// Set by the opener before the popup opens; null: the buttons only close the popup.
	static void (*s_pfnOnSelection)(int nSelection, void* pUser);
	static void* s_pSelectionUser;

	UiControlLabel question;
	ButtonWidthDescription switchRow;
	ButtonWidthDescription reattachRow;
	ButtonWidthDescription cancelRow;
	UiControlButton* pBackControl = nullptr;   // the Cancel button

private:
	void CloseAndReport(int nSelection);
};

extern UiFormFactory FormFactory_ReattachFacebook;
