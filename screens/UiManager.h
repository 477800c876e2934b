#pragma once

#include "media/WString.h"
#include "ui/UiManagerBase.h"

class UiFont;

// The game's UI manager: one default font serves every font slot, and popups open through it at
// once on top of the open screen, which stays on the stack dimmed. Made by the start-up and
// deleted, with every screen it holds, at shut-down.
class UiManager : public UiManagerBase
{
public:
	// Sets the renderer's UI size, the game's fade rate (0.4 s) and g_pUiManager.
	UiManager(int nUiWidthIn, int nUiHeightIn, UiFont* pDefaultFontIn);
	// The screens go from the top down, so no popup outlives the screen it dims.
	~UiManager() override;

	UiFont* GetDefaultFont() override { return pDefaultFont; }
	int GetNumFonts() override { return 1; }
	UiFont* GetFont(int) override { return pDefaultFont; }
	// Ends the default font's batch and opens it (and its fallbacks) again at once.
	void FlushFonts() override;

	// The message popup with an OK button; the callback runs once, at the click.
	void DoPopupMessage(const WString& text, void (*pfnOnDone)(void*), void* pUser);
	// A list of up to 16 choices; ignored while a drop-down exists. x and y are kept, not used.
	void DoDropDownBox(int x, int y, int nCount, const WString* pItems, void (*pfnOnSelect)(int, void*), void* pUser);

	// Whether a popup may open: there is a screen on top of the stack to open it on.
	bool CanOpenPopup() const;
	// Makes the popup of the factory on top of the stack at once, on the top screen (or, when that
	// one is closing, on its parent), and opens it. A transition waiting for its screens to close
	// keeps its pending screen. Null when the factory makes nothing.
	UiForm* OpenPopup(UiFormFactory* pFactory);

	int32_t nUiWidth = 0;
	int32_t nUiHeight = 0;
	UiFont* pDefaultFont = nullptr;   // replaced when the language changes
};

extern UiManager* g_pUiManager;
