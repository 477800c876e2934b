#pragma once

#include "engine/common/Matrix.h"
#include "screens/UiFormZembra.h"
#include "ui/UiControlButton.h"
#include "ui/UiControlImage.h"
#include "ui/UiControlLabel.h"
#include "ui/UiControlSlider.h"

#include <cstdint>

// The replay editor: the last run again from the recording ring, in the game's own view, with
// play and pause, faster and backward playback, a position slider and the controls hidden for a
// clean picture. The game keeps running beneath it in replay viewing, one recorded frame per
// simulation step; the editor moves the playback itself and, to show a single step while paused,
// runs Game::Update(16). Opening takes over the game, camera and HUD state that closing gives
// back. Play opens it from the instant-replay button, the main menu from its replay row.
class UiFormReplayEdit : public UiFormZembra
{
public:
	UiFormReplayEdit();
	// Gives back the end mode, the crash state, the camera's crash view and the HUD's flags found
	// on opening, and stops the board's loops.
	~UiFormReplayEdit() override;

	void Update(float fDt) override;
	void Render() override;

	// The speed label from the step speed: "x2".."x5" forward, "x1".."x5" backward, empty at 0.
	void UpdateSpeedText();
	// Every control at this alpha (0..1); below 0.1 the activate-controls button covers the screen.
	void SetControllerAlpha(float fAlpha);
	// The controls' alpha, as the play/pause button shows it.
	float GetControllerAlpha() const;

	// The playback's frame counted from the ring's oldest one, and the playback put at such a frame
	// (held within the ring while the playback stops at its end).
	int32_t GetRelativeFrame() const;
	void SetRelativeFrame(int32_t nRelative);

	// R from the ring's frame count N, write index W and play index P: 0 the oldest frame, N - 1
	// the newest. Every value of the ring is valid, an empty ring included.
	static int32_t RelativeFrameOf(int32_t nFrames, int32_t nWrite, int32_t nPlay);
	// The play index of relative frame R; with bClamp R is first held within 0..N - 1.
	static int32_t PlayIndexOf(int32_t nFrames, int32_t nWrite, int32_t nRelative, bool bClamp);

	// Back and Exit: out of replay viewing, to play or to the main menu.
	static void OnPlayResumeClicked(UiControlButton* pButton);
	static void OnHideClicked(UiControlButton* pButton);
	static void OnShareClicked(UiControlButton* pButton);
	static void OnTogglePause(UiControlButton* pButton);
	// Slower and faster.
	static void OnLastFrame(UiControlButton* pButton);
	static void OnNextFrame(UiControlButton* pButton);
	static void OnActivateControls(UiControlButton* pButton);
	static void OnMovePositionSlider(UiControl* pUser, float fValue);

	// Leaving the editor returns to play rather than to the main menu.
	static bool s_bExitToGame;
	// Seconds since the controls were last used; above 5 they fade out.
	static float s_fLastControlTouch;

	static constexpr int32_t k_nSlowestSpeed = -5;
	static constexpr int32_t k_nFastestSpeed = 4;
	static constexpr float k_fIdleSeconds = 5.0f;

	UiControlButton playPauseButton;
	UiControlImage playPauseIcon;
	UiControlButton slowerButton;
	UiControlImage slowerIcon;
	UiControlButton fasterButton;
	UiControlImage fasterIcon;
	UiControlSlider* pPositionSlider = nullptr;   // owned by the screen
	UiControlLabel* pTrackLabel = nullptr;        // owned by the screen
	UiControlLabel speedLabel;
	UiControlButton activateControlsButton;
	UiControlButton hideButton;
	UiControlButton exitButton;
	UiControlButton shareButton;
	int32_t nStepSpeed = 0;                  // -5..4: 0 normal, above faster, below backward
	int32_t nSavedEndMode = 0;
	bool bSavedMessagesEnabled = false;
	bool bSavedShowTouchTrails = false;
	bool bSavedCrashed = false;
	// The camera's crash view as opening found it: its time and its start and end frames.
	struct CrashView
	{
		float fTime = 0.0f;
		VL::MFrame start;
		VL::MFrame end;
	};
	CrashView savedCrashView;

private:
	void AddBottomButton(UiControlButton& button, int nTextId, int x, int nPaddingX, bool bRightAligned,
		ClickCallback pfnOnClick);
	void AddStepButton(UiControlButton& button, UiControlImage& icon, int x, const PackedImageCoords& image,
		ClickCallback pfnOnClick);
	void AddPositionSlider();
	// Opening's steps on the game: the crash state and the run clock kept, replay viewing from the
	// ring's oldest frame, one step shown.
	void TakeOverTheGame();
	// Paused at an end of the playback, speed 0, the HUD's trails and messages off, loops silent.
	void StopAtEnd();
	void PlaceKnob();
	void PlaceActivateButton(bool bCoverScreen);
};

// The open editor; null while none is.
extern UiFormReplayEdit* g_ClassUiFormReplayEdit;
