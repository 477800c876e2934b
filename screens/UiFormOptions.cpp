/*
 * Builds the scrolling options screen and applies each choice to the running game as soon as it is
 * made. The constructor reads the current settings to choose slider positions and row texts, and
 * leaves out rows that the device or the game type cannot use. After that the static click and
 * slider handlers write straight to globals such as g_game, g_realism, g_tips and g_tiltControls;
 * the text-row handlers then find their screen again through the button's parents to refresh the
 * row. Settings and screen are therefore tied only by both sides using the same text pairs and the
 * same test for "on". The options are saved when the screen is destroyed, not on each change.
 */
#include "screens/UiFormOptions.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Tips.h"
#include "game/missions/SessionMarker.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "media/MixerState.h"
#include "online/ICloudManager.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "ui/UiControlPanel.h"

#include <algorithm>

namespace
{
// Ids passed to Text(). The order inside a group varies: the early groups list both captions and
// then both descriptions, the later ones put each description right after its caption. Only the
// grab modes are reached by arithmetic, so the other rows must name all four of their ids.
enum OptionsText : int
{
	eTextBack = 1,
	eTextNoticesShown = 1312,
	eTextNoticesHidden = 1313,
	eTextNoticesShownInfo = 1314,
	eTextNoticesHiddenInfo = 1315,
	eTextHudMessagesOn = 1316,
	eTextHudMessagesOff = 1317,
	eTextHudMessagesOnInfo = 1318,
	eTextHudMessagesOffInfo = 1319,
	eTextTiltSidewaysOn = 1320,
	eTextTiltSidewaysOff = 1321,
	eTextTiltSidewaysOnInfo = 1322,
	eTextTiltSidewaysOffInfo = 1323,
	eTextTiltRampOn = 1324,
	eTextTiltRampOff = 1325,
	eTextTiltRampOnInfo = 1326,
	eTextTiltRampOffInfo = 1327,
	eTextTiltCameraOn = 1328,
	eTextTiltCameraOnInfo = 1329,
	eTextTiltCameraOff = 1330,
	eTextTiltCameraOffInfo = 1331,
	eTextRealisticOn = 1332,
	eTextRealisticOnInfo = 1333,
	eTextRealisticOff = 1334,
	eTextRealisticOffInfo = 1335,
	eTextGoofy = 1336,
	eTextGoofyInfo = 1337,
	eTextRegular = 1338,
	eTextRegularInfo = 1339,
	eTextCrashCamOn = 1340,
	eTextCrashCamOnInfo = 1341,
	eTextCrashCamOff = 1342,
	eTextCrashCamOffInfo = 1343,
	eTextGrabModeFirst = 1344,   // caption and description of mode 1, then of modes 2 to 6
	eTextGlitchesOn = 1356,
	eTextGlitchesOnInfo = 1357,
	eTextGlitchesOff = 1358,
	eTextGlitchesOffInfo = 1359,
	eTextTipsOn = 1360,
	eTextTipsOnInfo = 1361,
	eTextTipsOff = 1362,
	eTextTipsOffInfo = 1363,
	eTextCloudOff = 1364,
	eTextCloudOffInfo = 1365,
	eTextCloudOn = 1366,
	eTextCloudOnInfo = 1367,
	eTextRealisticMessage = 1368,
	eTextGoofyMessage = 1369,
	eTextCrashCamOffMessage = 1370,
	eTextGlitchesMessage = 1372,
	eTextTitle = 1380,
	eTextSwipePower = 1381,
	eTextMasterVolume = 1382,
	eTextEffectsVolume = 1383,
	eTextAmbientVolume = 1384,
	eTextHudOpacity = 1385,
	eTextAutoSlowMotionOn = 1386,
	eTextAutoSlowMotionOnInfo = 1387,
	eTextAutoSlowMotionOff = 1388,
	eTextAutoSlowMotionOffInfo = 1389,
	eTextSpinCamButtonOn = 1390,
	eTextSpinCamButtonOnInfo = 1391,
	eTextSpinCamButtonOff = 1392,
	eTextSpinCamButtonOffInfo = 1393,
	eTextSlowMoButtonOn = 1394,
	eTextSlowMoButtonOnInfo = 1395,
	eTextSlowMoButtonOff = 1396,
	eTextSlowMoButtonOffInfo = 1397,
	eTextSetMarker = 1398,
	eTextSetMarkerInfo = 1399,
	eTextResetMarker = 1400,
	eTextResetMarkerInfo = 1401,
	eTextLanguage = 1730,
	eTextLanguageInfo = 1731,
};

// Alpha of a session marker button whose action would currently change nothing.
constexpr float k_fDimmed = 0.5f;
// The set-marker row stands a little apart from the rows after it.
constexpr int k_nAfterSetMarkerGap = 30;
// The slider's 0..1 maps to an opacity of 0.2..1.0, so the HUD cannot be made fully invisible from
// here. The constructor undoes this with a factor of 1.25, which is 1 / 0.8; change the range and
// that factor together.
constexpr float k_fLowestHudOpacity = 0.2f;
constexpr float k_fHudOpacityRange = 0.8f;
// Used both for wrapping round in OnToggleGrabMode and for the range check in GrabModeCaption.
// Each mode takes two consecutive text ids, and mode 6 ends at 1355, directly before the glitches
// texts, so a seventh mode would need its ids arranged differently.
constexpr int k_nGrabModes = 6;
// The realism factors (pop, grind pop, spin) of the realistic option, and of the ordinary game.
constexpr float k_afRealisticFactors[3] = {0.7f, 0.7f, 1.8f};
constexpr float k_afOrdinaryFactors[3] = {1.0f, 1.0f, 1.35f};
// One frame at 60 Hz, the time step for the single camera update made when realistic mode is
// switched.
constexpr float k_fCameraStep = 1.0f / 60.0f;
// The options' cloud byte: 0 never asked, 1 on, 2 turned off by the player.
constexpr uint8_t k_nCloudOn = 1;
constexpr uint8_t k_nCloudOff = 2;

// A slider's thumb stays on its track whatever the stored value.
float OnTrack(float fValue)
{
	return std::clamp(fValue, 0.0f, 1.0f);
}

// The screen of a row's button: the button's panel, then the panel's parent.
UiFormOptions* ScreenOf(UiControlButton* pButton)
{
	// Relies on the nesting button, panel, screen. A null button, a missing parent or a parent of
	// another type gives null; the handlers then still change the setting and merely skip the text
	// refresh.
	UiControl* pPanel = pButton ? pButton->pParent : nullptr;
	return pPanel ? dynamic_cast<UiFormOptions*>(pPanel->pParent) : nullptr;
}

// Changes the texts of a row that already exists, without building or moving anything. The caption
// hangs off the button by pointer and is checked, while the description is part of the row itself.
void Show(UiFormZembra::ButtonWidthDescription& row, int nCaption, int nDescription)
{
	if (row.button.pCaption)
		row.button.pCaption->text = Text(nCaption);
	row.description.text = Text(nDescription);
}

// A two-state row's texts: the first pair while bOn, the second otherwise.
void ShowState(UiFormZembra::ButtonWidthDescription& row, bool bOn, int nCaptionOn, int nDescriptionOn,
	int nCaptionOff, int nDescriptionOff)
{
	Show(row, bOn ? nCaptionOn : nCaptionOff, bOn ? nDescriptionOn : nDescriptionOff);
}

// Creates a row with the text pair that fits the current state. The ids must be given in the same
// on/off order as in the ShowState call of the row's handler, or the texts would swap meaning
// after the first click.
void AddStateRow(UiFormOptions& screen, UiFormZembra::ButtonWidthDescription& row, bool bOn, int nCaptionOn,
	int nDescriptionOn, int nCaptionOff, int nDescriptionOff, UiControlButton::ClickCallback pfnOnClick)
{
	screen.AddTextButtonWithDefaultStyle(row, Text(bOn ? nCaptionOn : nCaptionOff), pfnOnClick,
		Text(bOn ? nDescriptionOn : nDescriptionOff));
}

// Modes outside 2..6 read as mode 1.
int GrabModeCaption(int32_t nMode)
{
	// The result is the caption's id, and the description is always the id after it. Mode 3 gives
	// 1344 + 2 * 2 = 1348, with its description at 1349; a stored 0 or 9 is shown as mode 1, id
	// 1344.
	const int nShown = nMode >= 2 && nMode <= k_nGrabModes ? nMode : 1;
	return eTextGrabModeFirst + 2 * (nShown - 1);
}

// The message is dropped, not queued, when there is no manager or it cannot open a popup. Callers
// change their setting whether or not the message appears.
void PopupMessage(int nTextId)
{
	if (g_pUiManager && g_pUiManager->CanOpenPopup())
		g_pUiManager->DoPopupMessage(Text(nTextId), nullptr, nullptr);
}

bool CloudCanBeUsed()
{
	return g_pCloudManager && g_pCloudManager->IsICloudAvailable();
}

// While this holds, the constructor leaves out the realistic, crash camera, grab mode and glitches
// rows, so they cannot be switched during a challenge or mission.
bool InChallengeOrMission()
{
	return g_eGameType == eGameTypeChallenge || g_eGameType == eGameTypeMission;
}

// The follow view's transient state back at its start values (the up, the grab blends, the roll,
// the swing and time, and the spin pull-in and nudges), so the switch starts the view afresh
// behind the respawned board. The anchor and the chosen view stay.
void ResetTransientFollow(Camera& camera)
{
	// A default-constructed camera supplies the start values, so they are not repeated here. A new
	// field that carries state from frame to frame has to be added to this list, or it will
	// survive the respawn.
	const Camera start;
	camera.v3Up = start.v3Up;
	camera.fGrabBlend = start.fGrabBlend;
	camera.fGrabAlign = start.fGrabAlign;
	camera.fGrabPull = start.fGrabPull;
	camera.fRoll = start.fRoll;
	camera.fRollTarget = start.fRollTarget;
	camera.fSwingTime = start.fSwingTime;
	camera.fTime = start.fTime;
	// The spin pull-in and nudges live in a global shared outside the Camera object, so resetting
	// the camera's own fields would not reach them.
	const CameraStatics startStatics;
	g_cameraStatics.fAmmount3 = startStatics.fAmmount3;
	g_cameraStatics.fForwardNudgeAmount = startStatics.fForwardNudgeAmount;
	g_cameraStatics.fSideNudgeAmount = startStatics.fSideNudgeAmount;
}

// The HUD button rows flip the game's 0/1 bytes; the toggle record keeps their texts.
void FlipButtonOption(UiControlButton* pButton, uint8_t& nOption)
{
	// pUser must point to the row's toggle record, since the static_cast cannot check it. The byte
	// is flipped before the null test, so the option changes even when there is no row to redraw.
	auto* pRow = pButton ? static_cast<UiFormZembra::ButtonWidthDescriptionToggle*>(pButton->pUser) : nullptr;
	nOption = nOption ? 0 : 1;
	if (pRow == nullptr)
		return;
	if (pButton->pCaption)
		pButton->pCaption->text = nOption ? pRow->captionOn : pRow->captionOff;
	pRow->description.text = nOption ? pRow->descriptionOn : pRow->descriptionOff;
}

// Takes a reference to an array of exactly three, so a table of another length does not compile.
// The elements are matched by position: pop, grind pop, spin.
void SetRealismFactors(const float (&afFactors)[3])
{
	g_realism.fPopScale = afFactors[0];
	g_realism.fGrindPopScale = afFactors[1];
	g_realism.fSpinScale = afFactors[2];
}
}

UiFormFactory FormFactory_Options = {[]() -> UiForm* { return new UiFormOptions; }};

// The calls that add rows run from top to bottom of the screen and move the cursor as they go, so
// their order is the order the player sees. Rows that are skipped leave no gap.
UiFormOptions::UiFormOptions() : UiFormZembra(&FormFactory_Options, false)
{
	Game& game = g_game;
	SetTitle(Text(eTextTitle));
	AddBackButton(&FormFactory_HelpAndOptions);
	AddBottomLeftButton(Text(eTextBack), &FormFactory_HelpAndOptions, 295);
	AddPanel();

	// Swipe power is stored as 1..2 and the slider works in 0..1, hence the offset of one; a
	// stored 1.5 puts the thumb in the middle. OnSwipePowerSlider adds the one back.
	AddSliderWithDefaultStyle(Text(eTextSwipePower), OnSwipePowerSlider, OnTrack(game.fSwipePower - 1.0f));
	// The mixer's volume is an integer where 256 is full, so a stored 128 places the thumb at 0.5.
	AddSliderWithDefaultStyle(
		Text(eTextMasterVolume), OnSounMasterVolumeSlider, OnTrack(float(mix.nMasterVolume.load()) / 256.0f));
	AddSliderWithDefaultStyle(Text(eTextEffectsVolume), OnSoundFxVolumeSlider, OnTrack(game.fSoundFxVolume));
	AddSliderWithDefaultStyle(Text(eTextAmbientVolume), OnAmbientVolumeSlider, OnTrack(game.fAmbientVolume));
	// The returned caption is kept because it doubles as a preview: its alpha follows the chosen
	// opacity. For the thumb, a stored 0.6 gives (0.6 - 0.2) * 1.25 = 0.5.
	pHudTransparencyCaption = AddSliderWithDefaultStyle(Text(eTextHudOpacity), OnHudTransparencySlider,
		OnTrack((game.fHudTransparency - k_fLowestHudOpacity) * 1.25f));

	AddStateRow(*this, hudMessages, game.bHudMessages != 0, eTextHudMessagesOn, eTextHudMessagesOnInfo,
		eTextHudMessagesOff, eTextHudMessagesOffInfo, OnToggleHudMessages);
	AddStateRow(*this, notifications, g_bNotificationsEnabled, eTextNoticesHidden, eTextNoticesHiddenInfo,
		eTextNoticesShown, eTextNoticesShownInfo, OnToggleNotifications);
	// Availability is tested once, when the screen is built. It can change while the screen is
	// open, which is why OnCloudToggle tests it again before switching on.
	if (CloudCanBeUsed())
		AddStateRow(*this, cloud, game.bCloudEnabled == k_nCloudOn, eTextCloudOn, eTextCloudOnInfo, eTextCloudOff,
			eTextCloudOffInfo, OnCloudToggle);
	// This option is a real bool, so the row is bound directly to the global and needs no handler
	// in this class.
	AddToggleButton(autoSlowMotion, Text(eTextAutoSlowMotionOn), Text(eTextAutoSlowMotionOnInfo),
		Text(eTextAutoSlowMotionOff), Text(eTextAutoSlowMotionOffInfo), &g_bAutoSlowMotoinEnabled);
	// The two HUD button options are bytes, not bools: the rows keep the toggle's texts and flip
	// the byte with a handler of their own.
	bool bSpinCamShown = game.bShowSpinCamButton != 0;
	AddToggleButton(spinCamButton, Text(eTextSpinCamButtonOn), Text(eTextSpinCamButtonOnInfo),
		Text(eTextSpinCamButtonOff), Text(eTextSpinCamButtonOffInfo), &bSpinCamShown);
	// The row was given the address of a local that dies with the constructor. The pointer must be
	// cleared, and the click handler replaced, before the row can be clicked; the same goes for
	// the slow motion row below.
	spinCamButton.pbValue = nullptr;
	spinCamButton.button.pfnClicked = OnToggleSpinCamButton;
	bool bSlowMoShown = game.bShowSlowMoButton != 0;
	AddToggleButton(slowMoButton, Text(eTextSlowMoButtonOn), Text(eTextSlowMoButtonOnInfo),
		Text(eTextSlowMoButtonOff), Text(eTextSlowMoButtonOffInfo), &bSlowMoShown);
	slowMoButton.pbValue = nullptr;
	slowMoButton.button.pfnClicked = OnToggleSlowMoButton;
	AddTextButtonWithDefaultStyle(setMarker, Text(eTextSetMarker), OnSetSessionMarker, Text(eTextSetMarkerInfo));
	cursor.y += k_nAfterSetMarkerGap;
	AddTextButtonWithDefaultStyle(resetMarker, Text(eTextResetMarker), OnResetSessionMarker, Text(eTextResetMarkerInfo));
	// Stricter than the ramp row that follows: sideways tilt needs the gyroscope, and an
	// accelerometer alone does not bring up this row.
	if (g_gsensor.bGyroscopeInUse)
		AddStateRow(*this, tiltSideways, g_tiltControls.bSidewaysTiltControl != 0, eTextTiltSidewaysOn,
			eTextTiltSidewaysOnInfo, eTextTiltSidewaysOff, eTextTiltSidewaysOffInfo, OnToggleTiltOllieControlSideways);
	// The ramp tilt reads whichever motion sensor runs; without one (a desktop) the row would offer
	// a switch that can do nothing.
	if (g_gsensor.bGyroscopeInUse || g_gsensor.bAccelerometerInUse)
		AddStateRow(*this, tiltRamp, g_tiltControls.bOllieOnRampTiltControl != 0, eTextTiltRampOn,
			eTextTiltRampOnInfo, eTextTiltRampOff, eTextTiltRampOffInfo, OnToggleTiltOllieControlRamp);
	AddStateRow(*this, tiltCamera, g_bTiltCameraUpHill, eTextTiltCameraOn, eTextTiltCameraOnInfo, eTextTiltCameraOff,
		eTextTiltCameraOffInfo, OnToggleTiltCameraOnSlope);
	// Read once and used for two blocks, because the stance row sits between them and is offered
	// in every game type.
	const bool bPlayRows = !InChallengeOrMission();
	if (bPlayRows)
		AddStateRow(*this, realistic, g_realism.bRealistic != 0, eTextRealisticOn, eTextRealisticOnInfo,
			eTextRealisticOff, eTextRealisticOffInfo, OnToggleRealisticMode);
	AddStateRow(*this, stance, g_bIsGoofy, eTextGoofy, eTextGoofyInfo, eTextRegular, eTextRegularInfo, OnToggleStance);
	if (bPlayRows)
	{
		AddStateRow(*this, crashCam, game.bCrashCam != 0, eTextCrashCamOn, eTextCrashCamOnInfo, eTextCrashCamOff,
			eTextCrashCamOffInfo, OnToggleCrashCam);
		const int nGrabCaption = GrabModeCaption(game.nGrabMode);
		AddTextButtonWithDefaultStyle(grabMode, Text(nGrabCaption), OnToggleGrabMode, Text(nGrabCaption + 1));
		AddStateRow(*this, glitches, g_bCheatGlitches, eTextGlitchesOn, eTextGlitchesOnInfo, eTextGlitchesOff,
			eTextGlitchesOffInfo, OnToggleGlitches);
	}
	AddStateRow(*this, tips, g_tips.bEnabled == 1, eTextTipsOn, eTextTipsOnInfo, eTextTipsOff, eTextTipsOffInfo,
		OnToggleTips);
	AddTextButtonWithDefaultStyle(language, Text(eTextLanguage), OnLanguageButtonClicked, Text(eTextLanguageInfo));

	// Must come after the last row, when cursor.y holds the full height of the content. The extra
	// 200 lets the last row scroll clear of the bottom edge.
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;

	// Caps a stored opacity above 1 before it is used as the caption's alpha. A value below 0.2 is
	// left alone: the thumb then rests at 0 and the stored value stays until the slider is moved.
	game.fHudTransparency = std::min(game.fHudTransparency, 1.0f);
	if (pHudTransparencyCaption)
		SetControlAlpha(*pHudTransparencyCaption, game.fHudTransparency);
}

UiFormOptions::~UiFormOptions()
{
	// The handlers change live values only, so this is the one place in the class where the
	// options are written out.
	g_game.SaveOptions();
}

void UiFormOptions::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	// Worked out every frame because the board's position and the marker can change without a
	// click on these rows. Only the look changes here; a dimmed button keeps its click handler.
	setMarker.button.SetAlpha(MenuActions_IsBoardOnSessionMarker() ? k_fDimmed : 1.0f);
	resetMarker.button.SetAlpha(g_bCustomSessionMarker ? 1.0f : k_fDimmed);
}

void UiFormOptions::OnSwipePowerSlider(UiControl*, float fValue)
{
	g_game.fSwipePower = std::clamp(fValue + 1.0f, 1.0f, 2.0f);
}

void UiFormOptions::OnSounMasterVolumeSlider(UiControl*, float fValue)
{
	// Scales 0..1 to 0..256, rounding down: 0.5 gives 32768 / 256 = 128, and 0.3 gives 19660 / 256
	// = 76. A reopened screen may thus show the thumb slightly lower than it was left.
	mix.nMasterVolume = uint32_t(int(fValue * 65536.0f)) / 256u;
}

void UiFormOptions::OnSoundFxVolumeSlider(UiControl*, float fValue)
{
	g_game.fSoundFxVolume = fValue;
}

void UiFormOptions::OnAmbientVolumeSlider(UiControl*, float fValue)
{
	g_game.fAmbientVolume = fValue;
}

void UiFormOptions::OnHudTransparencySlider(UiControl* pScreen, float fValue)
{
	// A slider value of 0.5 gives 0.2 + 0.8 * 0.5 = 0.6. The cap keeps float rounding from pushing
	// the result past 1.
	g_game.fHudTransparency = std::min(1.0f, k_fLowestHudOpacity + k_fHudOpacityRange * fValue);
	// The callback is expected to receive the screen itself, not the slider. If the cast fails,
	// the opacity is still set and only the caption preview is skipped.
	auto* pOptions = dynamic_cast<UiFormOptions*>(pScreen);
	if (pOptions && pOptions->pHudTransparencyCaption)
		SetControlAlpha(*pOptions->pHudTransparencyCaption, g_game.fHudTransparency);
}

void UiFormOptions::OnToggleHudMessages(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_game.bHudMessages = g_game.bHudMessages ? 0 : 1;
	if (pScreen)
		ShowState(pScreen->hudMessages, g_game.bHudMessages != 0, eTextHudMessagesOn, eTextHudMessagesOnInfo,
			eTextHudMessagesOff, eTextHudMessagesOffInfo);
}

void UiFormOptions::OnCloudToggle(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	Game& game = g_game;
	// Both 0 (never asked) and 2 (turned off) lead to switching on. If the cloud cannot be used,
	// the handler returns before touching anything, so the byte and the row's text stay in step.
	if (game.bCloudEnabled != k_nCloudOn)
	{
		if (!CloudCanBeUsed())
			return;
		game.bCloudEnabled = k_nCloudOn;
		if (pScreen)
			Show(pScreen->cloud, eTextCloudOn, eTextCloudOnInfo);
		// The manager was proved non-null by CloudCanBeUsed above. Access is enabled first,
		// because the synchronisation after it needs the cloud.
		g_pCloudManager->EnableICloud(true);
		g_stats.SyncronizeWithCloud(3);
		return;
	}
	// Stores 2 rather than 0, so that a refusal by the player stays distinct from never having
	// been asked. Switching off needs no available cloud, so this path works offline too.
	game.bCloudEnabled = k_nCloudOff;
	if (pScreen)
		Show(pScreen->cloud, eTextCloudOff, eTextCloudOffInfo);
	// What the store would have kept now stays on this device alone.
	g_stats.SaveToNextRevision();
	// This branch never called CloudCanBeUsed, so the manager may be null here and needs its own
	// check.
	if (g_pCloudManager)
		g_pCloudManager->EnableICloud(false);
}

void UiFormOptions::OnToggleNotifications(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_bNotificationsEnabled = !g_bNotificationsEnabled;
	if (pScreen)
		ShowState(pScreen->notifications, g_bNotificationsEnabled, eTextNoticesHidden, eTextNoticesHiddenInfo,
			eTextNoticesShown, eTextNoticesShownInfo);
}

void UiFormOptions::OnToggleSpinCamButton(UiControlButton* pButton)
{
	FlipButtonOption(pButton, g_game.bShowSpinCamButton);
}

void UiFormOptions::OnToggleSlowMoButton(UiControlButton* pButton)
{
	FlipButtonOption(pButton, g_game.bShowSlowMoButton);
}

void UiFormOptions::OnSetSessionMarker(UiControlButton*)
{
	MenuActions_SetSessionMarker();
}

void UiFormOptions::OnResetSessionMarker(UiControlButton*)
{
	// Only clears the flag; the next Update sees it and dims the reset button.
	g_bCustomSessionMarker = false;
}

void UiFormOptions::OnToggleTiltOllieControlSideways(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_tiltControls.bSidewaysTiltControl = g_tiltControls.bSidewaysTiltControl ? 0 : 1;
	if (pScreen)
		ShowState(pScreen->tiltSideways, g_tiltControls.bSidewaysTiltControl != 0, eTextTiltSidewaysOn,
			eTextTiltSidewaysOnInfo, eTextTiltSidewaysOff, eTextTiltSidewaysOffInfo);
}

void UiFormOptions::OnToggleTiltOllieControlRamp(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_tiltControls.bOllieOnRampTiltControl = g_tiltControls.bOllieOnRampTiltControl ? 0 : 1;
	if (pScreen)
		ShowState(pScreen->tiltRamp, g_tiltControls.bOllieOnRampTiltControl != 0, eTextTiltRampOn,
			eTextTiltRampOnInfo, eTextTiltRampOff, eTextTiltRampOffInfo);
}

void UiFormOptions::OnToggleTiltCameraOnSlope(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_bTiltCameraUpHill = !g_bTiltCameraUpHill;
	if (pScreen)
		ShowState(pScreen->tiltCamera, g_bTiltCameraUpHill, eTextTiltCameraOn, eTextTiltCameraOnInfo,
			eTextTiltCameraOff, eTextTiltCameraOffInfo);
}

void UiFormOptions::OnToggleRealisticMode(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	// The respawn comes first, so that the camera reset and the single update below start from the
	// board's new position. Without that update the view would keep its old placement until the
	// next regular camera step.
	g_game.ReSpawn();
	if (g_pCamera && g_pDynamicObjectSkateboard)
	{
		ResetTransientFollow(*g_pCamera);
		const VL::Vec3 v3Up(0.0f, 1.0f, 0.0f);
		g_pCamera->Update(k_fCameraStep, g_pDynamicObjectSkateboard, v3Up, v3Up, false);
	}
	// From here on the flag is the new mode. The factors, the overlay and the row's text all
	// depend on it, so they must come after this line. The popup appears only when realistic mode
	// is switched on.
	g_realism.bRealistic = g_realism.bRealistic ? 0 : 1;
	if (g_realism.bRealistic)
	{
		SetRealismFactors(k_afRealisticFactors);
		PopupMessage(eTextRealisticMessage);
	}
	else
	{
		SetRealismFactors(k_afOrdinaryFactors);
	}
	// The markers depend on the mode (realistic play hides the tutorial ones), so they are laid out anew.
	g_game.WorldOverlayInitialise();
	if (pScreen)
		ShowState(pScreen->realistic, g_realism.bRealistic != 0, eTextRealisticOn, eTextRealisticOnInfo,
			eTextRealisticOff, eTextRealisticOffInfo);
}

void UiFormOptions::OnToggleStance(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_bIsGoofy = !g_bIsGoofy;
	if (g_bIsGoofy)
		PopupMessage(eTextGoofyMessage);
	if (pScreen)
		ShowState(pScreen->stance, g_bIsGoofy, eTextGoofy, eTextGoofyInfo, eTextRegular, eTextRegularInfo);
}

void UiFormOptions::OnToggleCrashCam(UiControlButton* pButton)
{
	// Runs before the flag is flipped, so trick handling is finished while the old setting still
	// holds. The grab mode and glitches handlers keep the same order.
	TrickFlow_Finish(false);
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_game.bCrashCam = g_game.bCrashCam ? 0 : 1;
	if (!g_game.bCrashCam)
		PopupMessage(eTextCrashCamOffMessage);
	if (pScreen)
		ShowState(pScreen->crashCam, g_game.bCrashCam != 0, eTextCrashCamOn, eTextCrashCamOnInfo, eTextCrashCamOff,
			eTextCrashCamOffInfo);
}

void UiFormOptions::OnToggleGrabMode(UiControlButton* pButton)
{
	TrickFlow_Finish(false);
	UiFormOptions* pScreen = ScreenOf(pButton);
	const int32_t nMode = g_game.nGrabMode;
	// Steps 1 to 6 and then wraps: 5 becomes 6, 6 becomes 1. A stored value outside the range also
	// becomes 1, which agrees with GrabModeCaption already showing it as mode 1.
	g_game.nGrabMode = nMode >= 1 && nMode < k_nGrabModes ? nMode + 1 : 1;
	// Has to follow the assignment, since the button positions are set for the mode just stored.
	g_game.SetGrabAndSpinButtonPos();
	if (pScreen)
	{
		const int nCaption = GrabModeCaption(g_game.nGrabMode);
		Show(pScreen->grabMode, nCaption, nCaption + 1);
	}
}

void UiFormOptions::OnToggleGlitches(UiControlButton* pButton)
{
	TrickFlow_Finish(false);
	UiFormOptions* pScreen = ScreenOf(pButton);
	g_bCheatGlitches = !g_bCheatGlitches;
	if (g_bCheatGlitches)
		PopupMessage(eTextGlitchesMessage);
	if (pScreen)
		ShowState(pScreen->glitches, g_bCheatGlitches, eTextGlitchesOn, eTextGlitchesOnInfo, eTextGlitchesOff,
			eTextGlitchesOffInfo);
}

void UiFormOptions::OnToggleTips(UiControlButton* pButton)
{
	UiFormOptions* pScreen = ScreenOf(pButton);
	// Only the exact value 1 counts as on, as in the constructor, so a click on any other value
	// switches tips on.
	if (g_tips.bEnabled != 1)
	{
		g_tips.bEnabled = 1;
	}
	else
	{
		g_tips.bEnabled = 0;
		// No tip may stay on screen once tips are off.
		g_tips.Reset();
	}
	if (pScreen)
		ShowState(pScreen->tips, g_tips.bEnabled == 1, eTextTipsOn, eTextTipsOnInfo, eTextTipsOff, eTextTipsOffInfo);
}

void UiFormOptions::OnLanguageButtonClicked(UiControlButton*)
{
	// The row's text does not depend on a state, so there is nothing to refresh; without a manager
	// the click has no effect.
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_LanguageSelect, nullptr, false);
}
