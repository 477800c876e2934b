#pragma once

#include "screens/UiFormZembra.h"

// The settings screen: five sliders and the rows of switches, cycles and actions on one scrolling
// panel. Every change reaches the running game at the click or the slide; the options file is
// written once, when the screen goes, whichever way the player leaves it. Rows that make no sense
// here are left out without a gap: the cloud row without a usable cloud account, tilting sideways
// without a gyroscope, and the realistic, crash camera, grab layout and glitches rows during a
// challenge or a mission.
class UiFormOptions : public UiFormZembra
{
public:
	UiFormOptions();
	// Writes the options file.
	~UiFormOptions() override;

	// The base update, then the marker rows' dimming, as on the reset menu.
	void Update(float fDt) override;

	// Slider callbacks: the screen and the thumb's place 0..1.
	static void OnSwipePowerSlider(UiControl* pScreen, float fValue);
	static void OnSounMasterVolumeSlider(UiControl* pScreen, float fValue);
	static void OnSoundFxVolumeSlider(UiControl* pScreen, float fValue);
	static void OnAmbientVolumeSlider(UiControl* pScreen, float fValue);
	static void OnHudTransparencySlider(UiControl* pScreen, float fValue);

	static void OnToggleHudMessages(UiControlButton* pButton);
	static void OnToggleNotifications(UiControlButton* pButton);
	// The cloud row, shown only while a cloud account can be used: turning it on merges and uploads
	// at once; turning it off saves the progress on this device first.
	static void OnCloudToggle(UiControlButton* pButton);
	static void OnToggleSpinCamButton(UiControlButton* pButton);
	static void OnToggleSlowMoButton(UiControlButton* pButton);
	static void OnSetSessionMarker(UiControlButton* pButton);
	static void OnResetSessionMarker(UiControlButton* pButton);
	static void OnToggleTiltOllieControlSideways(UiControlButton* pButton);
	static void OnToggleTiltOllieControlRamp(UiControlButton* pButton);
	static void OnToggleTiltCameraOnSlope(UiControlButton* pButton);
	static void OnToggleRealisticMode(UiControlButton* pButton);
	static void OnToggleStance(UiControlButton* pButton);
	static void OnToggleCrashCam(UiControlButton* pButton);
	static void OnToggleGrabMode(UiControlButton* pButton);
	static void OnToggleGlitches(UiControlButton* pButton);
	static void OnToggleTips(UiControlButton* pButton);
	static void OnLanguageButtonClicked(UiControlButton* pButton);

	// The caption label of the HUD opacity slider: it shows the opacity as its own alpha.
	UiControlLabel* pHudTransparencyCaption = nullptr;

	ButtonWidthDescription hudMessages;
	ButtonWidthDescription notifications;
	ButtonWidthDescription cloud;
	ButtonWidthDescriptionToggle autoSlowMotion;
	ButtonWidthDescriptionToggle spinCamButton;
	ButtonWidthDescriptionToggle slowMoButton;
	ButtonWidthDescription setMarker;
	ButtonWidthDescription resetMarker;
	ButtonWidthDescription tiltSideways;
	ButtonWidthDescription tiltRamp;
	ButtonWidthDescription tiltCamera;
	ButtonWidthDescription realistic;
	ButtonWidthDescription stance;
	ButtonWidthDescription crashCam;
	ButtonWidthDescription grabMode;
	ButtonWidthDescription glitches;
	ButtonWidthDescription tips;
	ButtonWidthDescription language;
};
