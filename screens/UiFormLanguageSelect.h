#pragma once

#include "media/LocalisationManager.h"
#include "screens/UiFormZembra.h"

// The language choice, reached from the options screen: one row for every language whose text
// file can be opened, the language in use left out. A confirmed choice closes every screen and
// asks the game loop to switch at its next frame, so no screen is ever built with the old texts.
class UiFormLanguageSelect : public UiFormZembra
{
public:
	static constexpr int k_nRows = 11;

	UiFormLanguageSelect();

	static void OnSelectLanguageButtonClicked(UiControlButton* pButton);
	static void OnConfirmLanguageChange(bool bYes, void* pUser);

	// The language of the row clicked last; it outlives the screen.
	static LocalisationManager::Language m_langSelected;

	ButtonWidthDescription aRows[k_nRows];
};
