#pragma once

#include "screens/UiFormPopup.h"
#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// Shown while a friend challenge downloads: its title grows a row of dots, quickly at first and
// then ever more slowly, until the challenge request's slot reports the end. A failure freezes
// the title to the failure message; a challenge that arrived closes the popup and fades to the
// accept screen in the challenge's park. Cancel asks first and only stops the waiting: the
// request runs on.
class UiFormPopupWaiting : public UiFormZembra
{
public:
	// The dots approach this many and never reach it.
	static constexpr int k_nMostDots = k_nPopupMostDots;

	explicit UiFormPopupWaiting(UiFormFactory* pFactory);

	// While open, not asking and not finished: the slot's state, then the dots.
	void Update(float fDt) override;
	void Render() override;
	void OnOpen() override;
	void OnClose() override;

	static void OnCancel(UiControlButton* pButton);
	// The end of the fade to the accept screen: the game moves to the challenge's park.
	static void OnAcceptTransitionComplete();
	static void OnCancelConfirm(bool bYes, void* pPopup);

	UiControlButton cancelButton;
	bool bConfirming = false;
	float fElapsed = 0.0f;
	int32_t nDots = 0;   // -1 once a final message shows

private:
	// The title becomes a final message and the dots stop.
	void ShowFinalMessage(int nTextId);
};

extern UiFormFactory FormFactory_PopupDownloadingChallenge;
