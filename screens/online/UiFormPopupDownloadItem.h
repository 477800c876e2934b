#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// Shown over the deck picker while a branded deck downloads and is put on the board, then with the
// result. Its message grows dots while it waits; the deck picker writes a result over it or
// switches it to its finished state, in which Done replaces Cancel. The screen below is dimmed
// while it is open. The popup starts nothing itself.
class UiFormPopupDownloadItem : public UiFormZembra
{
public:
	explicit UiFormPopupDownloadItem(UiFormFactory* pFactory);
	~UiFormPopupDownloadItem() override;

	void Update(float fDt) override;
	void OnOpen() override;
	void OnClose() override;

	// Done replaces Cancel, the dots stop and the message empties; the screen below goes to 0.05
	// (on the first update when there is none yet).
	void OnDownloadFinishedAndApplied();

	// Cancel also ends the deck picker's wait for its deck, while a picker exists.
	static void OnCancel(UiControlButton* pButton);
	static void OnDone(UiControlButton* pButton);

	UiControlLabel message;
	float fElapsed = 0.0f;
	int32_t nDots = 0;            // -1: the dots have stopped
	bool bPendingDim = false;
};

// The popup alive, or null; the deck picker reaches it only through this.
extern UiFormPopupDownloadItem* g_pUiFormPopupDownloadItem;

// The downloading form, and the applied form, finished from the start.
extern UiFormFactory FormFactory_PopupDownloadingItem;
extern UiFormFactory FormFactory_PopupAppliedItem;
