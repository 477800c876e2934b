#pragma once

#include "screens/UiFormZembra.h"

// The reset menu, opened by holding the HUD's reset button: put the player's respawn marker where
// the board stands, take it away again, or put the board back on its respawn point at once.
class UiFormReset : public UiFormZembra
{
public:
	UiFormReset();

	// The base update, then the rows' dimming: the set row while the board stands exactly on the
	// marker, the reset row while there is no marker. Only the buttons dim; dimmed, they still
	// take clicks.
	void Update(float fDt) override;

	static void OnSetSessionMarker(UiControlButton* pButton);
	static void OnResetSessionMarker(UiControlButton* pButton);
	static void OnResetPosition(UiControlButton* pButton);
	static void OnPlayResumeClicked(UiControlButton* pButton);
	// The reset-position transition's end: play resumes, then the board respawns.
	static void Respawn();

	ButtonWidthDescription setMarker;
	ButtonWidthDescription resetMarker;
	ButtonWidthDescription resetPosition;
};
