#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>

class UiControlLabel;
struct MissionInfo;

extern UiFormFactory FormFactory_MissionIntro;

// The running mission's name, what it asks for, its medal targets and what each medal pays, shown
// over the park while the mission's demonstration plays behind it. Play starts the mission; Back
// returns to the missions list (or to play, when the intro came from play); during the first
// run's tutorial, Skip settles every tutorial instead.
class UiFormMissionIntro : public UiFormZembra
{
public:
	UiFormMissionIntro();

	static void OnPlayMission(UiControlButton* pButton);
	static void OnBackPressed(UiControlButton* pButton);
	static void OnSkipPressed(UiControlButton* pButton);
	static void OnSkipTutorials(void* pUser);

	// The intro's text of a mission at an index of the current park, into a buffer of
	// k_nTextCapacity characters: empty for a kind the game does not know.
	static void FormatText(const MissionInfo& mission, int32_t nMission, wchar_t* szText);

	static constexpr int k_nTextCapacity = 512;

	UiControlLabel* pNameLabel = nullptr;
	UiControlLabel* pTextLabel = nullptr;
};

// The transition callback of the intro's way back to the missions list: the board and camera go
// back to where play left them before the demonstration took them over.
void Game_MissionIntroBack();

// A wide label of the mission screens (a name, a description, a result line), sized to its text
// and sliding in from the left.
UiControlLabel* MissionScreens_NewLabel(const wchar_t* szText, int x, int y, float fScale, bool bWrapped);
