#pragma once

#include "screens/UiFormZembra.h"

// The deck and grip pictures of the current board slot: pick a picture from the pictures folder
// for either side, see it on the board and keep it or not, take either side back to the default,
// flip the preview. A pick runs while the screen polls the picker state once per frame.
//
// The state of a pick is the program's, not the screen's, and a new screen clears it:
//   idle       type 0, not waiting, not busy
//   picking    type 1 (deck) or 2 (grip), waiting, busy: the chooser is open
//   asking     type 1 or 2, not waiting, busy: keep the picture?
//   reloading  type 3 (deck) or 4 (grip), waiting, not busy: a refused picture's predecessor
//              comes back from its address
class UiFormBoardCustomisation : public UiFormZembra
{
public:
	enum ImageLoadType : int32_t
	{
		eLoadNothing = 0,
		eLoadDeck = 1,
		eLoadGrip = 2,
		eReloadDeck = 3,
		eReloadGrip = 4,
	};

	static int32_t s_eImageLoadType;
	static bool s_bWaitingForFileLoad;
	// A pick or a question of this screen is under way: back, bottom-left and the resets wait.
	static bool bBusy;

	UiFormBoardCustomisation();
	~UiFormBoardCustomisation() override;

	// The base update and the rows' look, then a failed write's message (once this screen is on
	// top) and the picker's result once it is no longer busy.
	void Update(float fDt) override;
	// Reset deck lit only while a custom deck picture shows, reset grip only while the grip is not
	// the default; the description follows its button. Dimmed rows still take clicks.
	void UpdateItemState();

	static void ApplyImageResponse(bool bYes, void* pScreen);
	static void OnDeckImage(UiControlButton* pButton);
	static void OnGripImage(UiControlButton* pButton);
	static void OnResetDeck(UiControlButton* pButton);
	static void OnResetGrip(UiControlButton* pButton);
	static void OnFlipDeck(UiControlButton* pButton);
	static void RedirectBackButton(UiControlButton* pButton);
	static void OnResetDeckResponse(bool bYes, void* pUser);
	static void OnResetGripResponse(bool bYes, void* pUser);

	ButtonWidthDescription deckImage;
	ButtonWidthDescription gripImage;
	ButtonWidthDescription resetDeck;
	ButtonWidthDescription resetGrip;
	ButtonWidthDescription flipDeck;
};

// A kept picture could not be written; the screen says so on its next update as the top screen.
extern bool g_bErrorSavingImage;
