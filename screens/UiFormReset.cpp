/*
 * Builds a menu of three actions on the board's respawn marker and position, with handlers that
 * work on the game directly. The marker rows stay on the screen, and Update shows their effect by
 * dimming. Resetting the position and going back both leave through a transition to
 * FormFactory_Invalid, and the callback given to that transition resumes play.
 */
#include "screens/UiFormReset.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/Game.h"
#include "game/missions/SessionMarker.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiManagerBase.h"

namespace
{
constexpr int k_nTextTitle = 1446;
constexpr int k_nTextBack = 1;
constexpr int k_nTextSetMarker = 1398;
constexpr int k_nTextSetMarkerInfo = 1447;
constexpr int k_nTextResetMarker = 1400;
constexpr int k_nTextResetMarkerInfo = 1401;
constexpr int k_nTextResetPosition = 1448;
constexpr int k_nTextResetPositionInfo = 1449;
// The reset-position row stands apart from the marker rows.
constexpr int k_nResetPositionGap = 50;
constexpr float k_fDimmed = 0.5f;
}

UiFormFactory FormFactory_Reset = {[]() -> UiForm* { return new UiFormReset; }};

UiFormReset::UiFormReset() : UiFormZembra(&FormFactory_Reset, false)
{
	SetTitle(Text(k_nTextTitle));
	AddBackButton(OnPlayResumeClicked);
	AddBottomLeftButton(Text(k_nTextBack), OnPlayResumeClicked, 295);
	AddTextButtonWithDefaultStyle(setMarker, Text(k_nTextSetMarker), OnSetSessionMarker, Text(k_nTextSetMarkerInfo));
	AddTextButtonWithDefaultStyle(
		resetMarker, Text(k_nTextResetMarker), OnResetSessionMarker, Text(k_nTextResetMarkerInfo));
	cursor.y += k_nResetPositionGap;
	AddTextButtonWithDefaultStyle(
		resetPosition, Text(k_nTextResetPosition), OnResetPosition, Text(k_nTextResetPositionInfo));
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

void UiFormReset::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	// Worked out anew in each update from the game's state, so the click handlers need not touch
	// the buttons themselves.
	setMarker.button.SetAlpha(MenuActions_IsBoardOnSessionMarker() ? k_fDimmed : 1.0f);
	resetMarker.button.SetAlpha(g_bCustomSessionMarker ? 1.0f : k_fDimmed);
}

void UiFormReset::OnSetSessionMarker(UiControlButton*)
{
	MenuActions_SetSessionMarker();
}

void UiFormReset::OnResetSessionMarker(UiControlButton*)
{
	// Drops the flag and nothing else; the next Update dims the row because of it.
	g_bCustomSessionMarker = false;
}

void UiFormReset::OnResetPosition(UiControlButton*)
{
	// Respawn is handed over as the transition's callback and not called here. Without a UI
	// manager the press does nothing.
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Respawn, false);
}

void UiFormReset::OnPlayResumeClicked(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}

void UiFormReset::Respawn()
{
	g_game.Resume();
	g_game.ReSpawn();
}
