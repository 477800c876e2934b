/*
 * Builds the replay editor's controls and steers the playback by moving the play index of the ring
 * g_buffer. Update turns the pause flag and nStepSpeed into jumps of that index, fades the
 * controls by the idle time s_fLastControlTouch and counts the recording time. A video goes from
 * OnShareClicked, by way of a yes-or-no answer if the playback was running, through StartRecording
 * to EndRecording, and EveryplayHiddenCallback then brings the controls back. The constructor
 * takes over game, camera and HUD state that the destructor hands back, so a change to one needs a
 * look at the other.
 */
#include "screens/UiFormReplayEdit.h"

#include "board/BoardContactRecords.h"
#include "game/frame/Game.h"
#include "game/camera/Camera.h"
#include "game/frame/GameFrame.h"
#include "game/sound/GameSounds.h"
#include "game/frame/GameStep.h"
#include "game/camera/GameStepCamera.h"
#include "game/hud/Hud.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "board/Skateboard.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "online/Everyplay_iOS.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <cwchar>

// Set by the constructor and cleared by the destructor. The recorder's and the popup's callbacks
// reach the editor through it, so they have to test it for null.
UiFormReplayEdit* g_ClassUiFormReplayEdit = nullptr;
bool UiFormReplayEdit::s_bExitToGame = false;
float UiFormReplayEdit::s_fLastControlTouch = 0.0f;

namespace
{

enum ReplayEditText : int
{
	eTextExit = 1,
	eTextCannotRecord = 1436,
	eTextRecordQuestion = 1438,
	eTextTitle = 1439,
	eTextHide = 1440,
	eTextShare = 1441,
};

// One 0.016 s step of the game, shown while the playback stands still.
constexpr int k_nStepMilliseconds = 16;
// A full fade of the controls takes 0.5 s.
constexpr float k_fFadeRate = 2.0f;
// Below this the controls count as hidden: a tap anywhere brings them back.
constexpr float k_fHiddenAlpha = 0.1f;
// Share is never fully shown while nothing can record the picture.
constexpr float k_fShareAlphaWithoutRecording = 0.5f;
// However short a recording was, the recorder counts it as long enough to finish.
constexpr float k_fEndedRecordingTime = 2.0f;
constexpr float k_fTrackAlpha = 0.5f;
// The insets are measured up from the bottom edge of the UI to the top of a row: the bottom
// buttons start at 110 and are 92 high, which leaves 18 below them.
constexpr int k_nBottomInset = 110;
constexpr int k_nStepButtonInset = 215;
constexpr int k_nStepButtonWidth = 181;
constexpr int k_nIconSize = 60;
// A space, 52 hyphens and two spaces under the slider.
constexpr wchar_t k_szTrack[] = L" ----------------------------------------------------  ";
// 1 space, 52 hyphens, 2 spaces and the terminating null make 56. The count catches a hyphen lost
// in an edit, which the eye would miss.
static_assert(sizeof(k_szTrack) / sizeof(wchar_t) == 56);

int UiWidth()
{
	return UiRenderer::GetInstance().nUiWidth;
}

int UiHeight()
{
	return UiRenderer::GetInstance().nUiHeight;
}

void SetRect(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

// The editor a control belongs to: the screen at the top of its parents.
UiFormReplayEdit* EditorOf(UiControl* pControl)
{
	// Climbs to the topmost parent. The cast gives null for a null control as well as for one that
	// sits on another screen, so callers test a single result.
	while (pControl && pControl->pParent)
		pControl = pControl->pParent;
	return dynamic_cast<UiFormReplayEdit*>(pControl);
}

bool CanRecord()
{
	const VideoCapture* pCapture = Everyplay_GetCapture();
	return pCapture && pCapture->IsSupported();
}

int32_t EndMode()
{
	return g_game.pReplay ? g_game.pReplay->nHoldAtEnd : 0;
}

// Every press of a control counts as use; the control acts only once the controls are fully
// shown, so a press on controls still fading in only keeps them coming.
UiFormReplayEdit* TakeGuardedPress(UiControl* pControl)
{
	// A recording, or the recorder's view it ends in, owns the screen.
	if (g_bWaitingForVideoUi || g_bVideoRecordingOn)
		return nullptr;
	UiFormReplayEdit* pEditor = EditorOf(pControl);
	if (!pEditor)
		return nullptr;
	UiFormReplayEdit::s_fLastControlTouch = 0.0f;
	return pEditor->GetControllerAlpha() >= 1.0f ? pEditor : nullptr;
}

// The touch trails and the HUD's messages follow the playback: shown with it (messages only where
// the player had them), otherwise the queued messages let go and no new ones come.
void ApplyHudRule(const UiFormReplayEdit& editor, bool bShown)
{
	g_game.bShowTouchTrails = bShown ? 1 : 0;
	// With the messages switched off by the player, a shown playback still gets its trails but
	// falls through to the lines that keep the messages off.
	if (bShown && editor.bSavedMessagesEnabled)
	{
		g_hud.bMessagesEnabled = 1;
		return;
	}
	g_hud.NewMessageGroup();
	g_hud.bMessagesEnabled = 0;
}

void SetPlayPauseIcon(UiFormReplayEdit& editor)
{
	// The icon shows what a press would do, not the present state: play while paused, pause while
	// running. It reads g_bPauseReplay, so call this after the flag has changed.
	editor.playPauseIcon.SetTexture(g_bPauseReplay ? g_packedImageCoords_hudButtonPlay : g_packedImageCoords_hudButtonPause);
}

// Play or pause. Playing on from either end starts from the first frame.
void ForceTogglePause(UiControlButton* pButton)
{
	UiFormReplayEdit* pEditor = EditorOf(pButton);
	if (!pEditor)
		return;
	g_bPauseReplay = g_bPauseReplay ? 0 : 1;
	if (!g_bPauseReplay)
	{
		// In a ring of 100 frames, frame 99 and frame 0 both go through Restart; resuming at frame
		// 40 goes on from there.
		const int32_t R = pEditor->GetRelativeFrame();
		if (R >= g_buffer.nFrames - 1 || R == 0)
		{
			Replay::Restart();
			Replay::ForceCameraPosition();
		}
		g_bSoundLoopsOff = true;
	}
	else
	{
		g_game.StopSoundLoops();
	}
	// Pausing and resuming both drop back to normal speed. The icon and the HUD follow the flag
	// toggled above, so these calls have to stay behind the toggle.
	pEditor->nStepSpeed = 0;
	pEditor->UpdateSpeedText();
	SetPlayPauseIcon(*pEditor);
	ApplyHudRule(*pEditor, !g_bPauseReplay);
}

// Shared by the slower and faster buttons. A press also starts a paused playback, and the speed is
// held within -5..4. There is no slow motion: one press of slower at normal speed gives -1, which
// is backward playback at x1. At any speed other than 0 the trails and messages are off.
void ChangeSpeed(UiControlButton* pButton, int32_t nChange)
{
	UiFormReplayEdit* pEditor = TakeGuardedPress(pButton);
	if (!pEditor)
		return;
	g_bPauseReplay = 0;
	g_bSoundLoopsOff = true;
	pEditor->nStepSpeed = std::clamp(pEditor->nStepSpeed + nChange, UiFormReplayEdit::k_nSlowestSpeed,
		UiFormReplayEdit::k_nFastestSpeed);
	ApplyHudRule(*pEditor, pEditor->nStepSpeed == 0);
	pEditor->UpdateSpeedText();
}

void TransitionTo(UiFormFactory* pFactory, UiManagerBase::TransitionCallback pfnOnDone)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(pFactory, pfnOnDone, false);
}

}

UiFormFactory FormFactory_ReplayEdit = {[]() -> UiForm* { return new UiFormReplayEdit; }};

// The oldest frame lies at the write index once the ring has wrapped, and at 0 while the write
// index still equals the frame count. With 100 frames, write index 30 and play index 10, the
// oldest is 30 and 10 - 30 = -20 wraps to relative frame 80.
int32_t UiFormReplayEdit::RelativeFrameOf(int32_t nFrames, int32_t nWrite, int32_t nPlay)
{
	const int32_t nOldest = nWrite >= nFrames ? nWrite - nFrames : nWrite;
	const int32_t R = nPlay - nOldest;
	return R < 0 ? R + nFrames : R;
}

int32_t UiFormReplayEdit::PlayIndexOf(int32_t nFrames, int32_t nWrite, int32_t nRelative, bool bClamp)
{
	// The lower bound is applied last, so an empty ring, whose upper bound is -1, still gives 0.
	// std::clamp would not do here, as its bounds must not cross.
	if (bClamp)
		nRelative = std::max(std::min(nRelative, nFrames - 1), 0);
	const int32_t nOldest = nWrite >= nFrames ? nWrite - nFrames : nWrite;
	int32_t P = nOldest + nRelative;
	if (P >= nOldest + nFrames)
		P -= nFrames;
	// In a full ring of k_nReplayFrames frames with write index 30, the newest relative frame
	// gives k_nReplayFrames + 29 and wraps to 29, the place just before the write index. The
	// negative case arises only without the clamp: relative frame -1 with the oldest at 0 becomes
	// the last index.
	if (P >= k_nReplayFrames)
		P -= k_nReplayFrames;
	else if (P < 0)
		P += nFrames;
	return P;
}

int32_t UiFormReplayEdit::GetRelativeFrame() const
{
	return RelativeFrameOf(g_buffer.nFrames, g_buffer.nWriteIndex, g_buffer.nPlayIndex);
}

void UiFormReplayEdit::SetRelativeFrame(int32_t nRelative)
{
	// The end mode decides between holding and wrapping. TakeOverTheGame sets it to 1, so while a
	// replay object exists a jump past either end stops at that end; without one the index wraps
	// around.
	g_buffer.nPlayIndex = PlayIndexOf(g_buffer.nFrames, g_buffer.nWriteIndex, nRelative, EndMode() == 1);
}

UiFormReplayEdit::UiFormReplayEdit() : UiFormZembra(&FormFactory_ReplayEdit, false)
{
	g_ClassUiFormReplayEdit = this;
	SetTitle(Text(eTextTitle));
	AddBackButton(OnPlayResumeClicked);

	// The bottom row hangs off the layout cursor's x.
	AddBottomButton(exitButton, eTextExit, cursor.x - 10, 20, false, OnPlayResumeClicked);
	AddBottomButton(hideButton, eTextHide, cursor.x + 394, 20, true, OnHideClicked);
	AddBottomButton(shareButton, eTextShare, cursor.x + 196, 37, true, OnShareClicked);
	// Dimmed, the button still takes presses, and OnShareClicked then answers with a popup instead
	// of recording.
	if (!CanRecord())
		shareButton.SetAlpha(k_fShareAlphaWithoutRecording);

	// These are global pointers that outlive the form, so the destructor has to clear them.
	g_fnEveryplayRecordingFinishedCallback = EveryplayRecordingFinishedCallback;
	g_fnEveryplayHiddenCallback = EveryplayHiddenCallback;
	g_fnEveryplayRecordingStartedCallback = EveryplayRecordingStartedCallback;
	bRecording = false;
	bShareAnswerPending = false;
	bShareAnswer = false;

	const int H = UiHeight();
	UiControlLabel::ConstructionProperties trackStyle = DefaultLabelStyle(WString(k_szTrack));
	trackStyle.fScaleX = trackStyle.fScaleY = 0.5f;
	pTrackLabel = new UiControlLabel(trackStyle);
	SetRect(*pTrackLabel, 53, H - 185, 590, 92);
	SetControlAlpha(*pTrackLabel, k_fTrackAlpha);
	pTrackLabel->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddManagedControl(*pTrackLabel);
	AddPositionSlider();

	SetRect(speedLabel, (UiWidth() - 50) / 2, H - k_nBottomInset, 0, 0);
	speedLabel.nPaddingX = 20;
	speedLabel.nPaddingY = 38;
	speedLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddControl(speedLabel);

	AddStepButton(playPauseButton, playPauseIcon, 231, g_packedImageCoords_hudButtonPause, OnTogglePause);
	AddStepButton(slowerButton, slowerIcon, 50, g_packedImageCoords_hudButtonRewind, OnLastFrame);
	// Swapping the left and right texture coordinates mirrors the rewind picture, so the faster
	// button needs no image of its own.
	PackedImageCoords mirrored = g_packedImageCoords_hudButtonRewind;
	std::swap(mirrored.nLeft, mirrored.nRight);
	AddStepButton(fasterButton, fasterIcon, 412, mirrored, OnNextFrame);

	activateControlsButton.pfnClicked = OnActivateControls;
	PlaceActivateButton(false);
	AddControl(activateControlsButton);

	// Comes after the controls are built, because it sets the play/pause icon and already runs a
	// step of the game.
	TakeOverTheGame();

	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	g_bSoundLoopsOff = true;
}

void UiFormReplayEdit::AddBottomButton(UiControlButton& button, int nTextId, int x, int nPaddingX, bool bRightAligned,
	ClickCallback pfnOnClick)
{
	SetRect(button, x, UiHeight() - k_nBottomInset, 196, 92);
	UiControlLabel::ConstructionProperties style = DefaultLabelStyle(Text(nTextId));
	style.nPaddingX = nPaddingX;
	button.SetLabel(style);
	button.pCaption->bRightAligned = bRightAligned ? 1 : 0;
	button.pfnClicked = pfnOnClick;
	AddControl(button);
	button.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
}

void UiFormReplayEdit::AddPositionSlider()
{
	// The editor passes itself as the user pointer, which OnMovePositionSlider receives and hands
	// to TakeGuardedPress.
	pPositionSlider = new UiControlSlider({72, UiHeight() - 200, 451, 82}, g_packedImageCoords_HorizontalSliderTick,
		UiPoint(0, 47), UiPoint(451, 47), 0.0f, OnMovePositionSlider, this);
	pPositionSlider->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddSliderCaps(*pPositionSlider);
	AddManagedControl(*pPositionSlider);
}

void UiFormReplayEdit::AddStepButton(UiControlButton& button, UiControlImage& icon, int x,
	const PackedImageCoords& image, ClickCallback pfnOnClick)
{
	cursor = UiPoint(x, UiHeight() - k_nStepButtonInset);
	AddTextButtonWithDefaultStyle(button, WString(), pfnOnClick);
	button.nWidth = k_nStepButtonWidth;
	icon.SetTexture(image);
	// The icon is placed from the rectangle the button ended up with, so the button comes first.
	// An offset of 60 centres the 60 wide icon in the 181 wide button.
	SetRect(icon, button.nX + 60, button.nY + button.nHeight - 100, k_nIconSize, k_nIconSize);
	icon.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddControl(icon);
}

// The order matters: the crash state, the run clock and the board's position are put by before
// Restart and the first step move the game on. The saved values are what the destructor works
// from.
void UiFormReplayEdit::TakeOverTheGame()
{
	bSavedCrashed = g_game.bCrashed != 0;
	if (Camera* pCamera = g_pCamera)
	{
		savedCrashView = CrashView{pCamera->fCrashViewTime, pCamera->transformCrashStart, pCamera->transformCrashEnd};
		// The editor keeps the crash view it found; the replay's crashes take no new one.
		pCamera->bCrashCapture = 0;
	}

	g_game.BackupRunClock();
	std::fill(std::begin(g_pnCollidedCount), std::end(g_pnCollidedCount), 0);

	// Guarded so that opening the editor from replay viewing leaves the position backup as it is.
	if (g_eGameType != eGameTypeReplay)
	{
		PlayerPositionBackup_TakeBoardAndCamera(g_playerPosBackUp);
		g_eGameType = eGameTypeReplay;
	}

	Replay& ring = g_buffer;
	if (ring.nFrames >= 1 && ring.pFrames)
	{
		// The remainder takes the sign of the dividend in C++, so a write index smaller than the
		// offset needs the correction below: with 100 frames, 3 - 10 gives -7, which becomes 93.
		int32_t nIndex = (ring.nWriteIndex - s_nOffsetIndex) % ring.nFrames;
		if (nIndex < 0)
			nIndex += ring.nFrames;
		ReplayFrame frame;
		std::memcpy(&frame, &ring.pFrames[nIndex], sizeof frame);
		g_v3ReplayStartPos = VL::Vec3(frame.v3Position[0], frame.v3Position[1], frame.v3Position[2]);
		g_v3ReplayStartCamPos = VL::Vec3(frame.v3CameraPosition[0], frame.v3CameraPosition[1], frame.v3CameraPosition[2]);
		g_eaReplayStartAngles = ReplayPose_Angles(frame.anAngles[0], frame.anAngles[1], frame.anAngles[2]);
	}

	Replay::Restart();
	Replay::ForceCameraPosition();
	g_hud.NewMessageGroup();

	// The pause is lifted before the step, as it is wherever this screen runs a single step to
	// show a frame.
	g_bPauseReplay = 0;
	g_game.Update(k_nStepMilliseconds);
	SetPlayPauseIcon(*this);

	s_fLastControlTouch = 0.0f;
	nStepSpeed = 0;
	// Read before the mode is overwritten below. The value 1 is also what makes SetRelativeFrame
	// hold its target within the ring.
	nSavedEndMode = EndMode();
	if (g_game.pReplay)
		g_game.pReplay->nHoldAtEnd = 1;
	bSavedMessagesEnabled = g_hud.bMessagesEnabled != 0;
	bSavedShowTouchTrails = g_game.bShowTouchTrails != 0;
}

UiFormReplayEdit::~UiFormReplayEdit()
{
	g_fnEveryplayRecordingStartedCallback = nullptr;
	g_fnEveryplayRecordingFinishedCallback = nullptr;
	g_fnEveryplayHiddenCallback = nullptr;
	// Static, so it would carry over to the next editor: whoever wants the return to play has to
	// set it again for each opening.
	s_bExitToGame = false;
	g_bPauseReplay = 0;
	if (g_game.pReplay)
		g_game.pReplay->nHoldAtEnd = nSavedEndMode;

	Camera* pCamera = g_pCamera;
	if (pCamera)
		pCamera->bCrashCapture = 1;

	// There are two cases to undo. If the player had crashed before the editor opened, the crash
	// is started again where the replay ended it; if not, a crash left behind by the replay is
	// cleared. Without the crash camera, a crash found on opening needs no view put back.
	if (bSavedCrashed)
	{
		if (g_game.bCrashCam)
		{
			if (!g_game.bCrashed)
				GameStepCamera_StartCrash(g_game);
			if (pCamera)
			{
				// Written after GameStepCamera_StartCrash, so that the saved view is the one that
				// remains.
				pCamera->bCrashView = 1;
				pCamera->fCrashViewTime = savedCrashView.fTime;
				pCamera->transformCrashStart = savedCrashView.start;
				pCamera->transformCrashEnd = savedCrashView.end;
				pCamera->bCrashCapture = 1;
			}
		}
	}
	else if (g_game.bCrashed)
	{
		GameStepCamera_ClearCrash(g_game);
	}

	if (bSavedMessagesEnabled != (g_hud.bMessagesEnabled != 0))
	{
		if (!bSavedMessagesEnabled)
		{
			g_hud.NewMessageGroup();
			g_hud.bMessagesEnabled = 0;
		}
		else
		{
			g_hud.bMessagesEnabled = 1;
		}
	}
	g_game.bShowTouchTrails = bSavedShowTouchTrails ? 1 : 0;

	g_game.StopSoundLoops();
	// Clears the pointer only if it still names this editor, so one that registered later stays
	// reachable.
	if (g_ClassUiFormReplayEdit == this)
		g_ClassUiFormReplayEdit = nullptr;
}

void UiFormReplayEdit::Render()
{
	UiForm::Render();
}

void UiFormReplayEdit::StopAtEnd()
{
	// Sets the pause outright rather than toggling it. EndRecording may have paused the playback
	// just before, and a toggle would start it again.
	g_bPauseReplay = 1;
	nStepSpeed = 0;
	UpdateSpeedText();
	playPauseIcon.SetTexture(g_packedImageCoords_hudButtonPlay);
	ApplyHudRule(*this, false);
	g_game.StopSoundLoops();
}

void UiFormReplayEdit::Update(float fDt)
{
	// The game's own step updates the screens: a step this update runs must not come back here.
	if (g_bHackityHackHack)
		return;

	if (bShareAnswerPending)
	{
		// A yes starts the video from the first frame, a no from where the playback stands. Both
		// record; the answer cannot cancel.
		bShareAnswerPending = false;
		if (bShareAnswer)
		{
			g_bPauseReplay = 0;
			Replay::Restart();
			Replay::ForceCameraPosition();
			g_bHackityHackHack = 1;
			g_game.Update(k_nStepMilliseconds);
			g_bHackityHackHack = 0;
			g_bPauseReplay = 1;
		}
		StartRecording();
	}

	UiFormZembra::Update(fDt);

	const int32_t N = g_buffer.nFrames;
	const int32_t R0 = GetRelativeFrame();
	// The game plays one frame forward per step by itself, and the jumps here allow for it. Speed
	// -1 moves by -2 and the step adds 1, a net -1 shown as x1; speed 1 moves by 1 and the step
	// adds 1, a net 2 shown as x2. A backward jump past the start, such as from frame 2 at speed
	// -5, is held at 0 by the end mode.
	if (!g_bPauseReplay)
	{
		if (nStepSpeed < 0)
		{
			if (R0 > 1)
			{
				SetRelativeFrame(R0 + nStepSpeed - 1);
				Replay::ForceCameraPosition();
			}
			else
			{
				SetRelativeFrame(0);
				StopAtEnd();
			}
		}
		else if (R0 >= N - 1)
		{
			// Has to come before the test of the two video flags. Ending a recording raises
			// g_bWaitingForVideoUi, so the idle time is not reset and the controls stay away until
			// the recorder's view has gone.
			EndRecording();
			SetRelativeFrame(N - 1);
			if (!g_bWaitingForVideoUi && !g_bVideoRecordingOn)
				s_fLastControlTouch = 0.0f;
			StopAtEnd();
		}
		else if (nStepSpeed >= 1)
		{
			SetRelativeFrame(R0 + nStepSpeed);
			Replay::ForceCameraPosition();
		}
	}

	const float a = GetControllerAlpha();
	// Up to 5 idle seconds the controls fade in or stay, after that they fade out. At 0.016 s a
	// step, the alpha changes by 0.032.
	if (s_fLastControlTouch <= k_fIdleSeconds)
	{
		if (a < 1.0f)
			SetControllerAlpha(a + k_fFadeRate * fDt);
		// Standing on the last frame, the controls stay shown.
		if (R0 < N - 1 || s_fLastControlTouch > 0.0f)
			s_fLastControlTouch += fDt;
	}
	else if (a >= 0.0f)
	{
		SetControllerAlpha(a - k_fFadeRate * fDt);
	}

	PlaceKnob();

	if (bRecording)
	{
		// Counts from the start of the recording, the delay included. OnActivateControls compares
		// it with the shortest length a tap may end.
		g_fVideoRecordTime += fDt;
		if (g_fVideoRecordDelay > 0.0f)
		{
			// The playback waits until the recorder has been running for a moment.
			g_fVideoRecordDelay -= fDt;
			if (g_fVideoRecordDelay <= 0.0f)
			{
				g_fVideoRecordDelay = 0.0f;
				g_bPauseReplay = 0;
				g_bSoundLoopsOff = true;
			}
		}
	}
}

void UiFormReplayEdit::PlaceKnob()
{
	if (!pPositionSlider)
		return;
	UiControlSlider& slider = *pPositionSlider;
	const int32_t N = g_buffer.nFrames;
	// An empty ring (only a damaged state has one) leaves the knob at the track's start.
	int x = slider.trackStart.x;
	// With a track from 0 to 451 and 100 frames, relative frame 50 lands at 225.5, cut to 225.
	if (N >= 1)
		x = int(float(slider.trackStart.x)
			+ float(slider.trackEnd.x - slider.trackStart.x) * float(GetRelativeFrame()) / float(N));
	slider.thumb.nX = x;
	slider.thumb.nY = slider.trackStart.y;
}

void UiFormReplayEdit::UpdateSpeedText()
{
	// Zeroed, so speed 0 leaves an empty text. Forward speeds show one more than nStepSpeed, as
	// normal playback already counts as x1: 4 gives x5, while -3 gives x3.
	wchar_t szText[8] = {};
	if (nStepSpeed >= 1)
		kwprintf(szText, 8, L"x%d", nStepSpeed + 1);
	else if (nStepSpeed < 0)
		kwprintf(szText, 8, L"x%d", -nStepSpeed);
	if (std::wcscmp(speedLabel.text.GetChars(), szText) != 0)
		speedLabel.text = szText;
}

float UiFormReplayEdit::GetControllerAlpha() const
{
	// SetControllerAlpha gives this button the common value without a cap. The share button could
	// not stand in for it: held at 0.5 when recording is impossible, it would make
	// TakeGuardedPress refuse its own press.
	return playPauseButton.GetAlpha();
}

void UiFormReplayEdit::SetControllerAlpha(float fAlpha)
{
	// The clamp lets Update add or subtract a whole fade step without checking for overshoot.
	const float a = std::clamp(fAlpha, 0.0f, 1.0f);
	for (UiControlButton* pButton : {&playPauseButton, &slowerButton, &fasterButton, &backButton, &hideButton, &exitButton})
		pButton->SetAlpha(a);
	for (UiControl* pControl : {static_cast<UiControl*>(&playPauseIcon), static_cast<UiControl*>(&slowerIcon),
			 static_cast<UiControl*>(&fasterIcon), static_cast<UiControl*>(&speedLabel), static_cast<UiControl*>(&title)})
		SetControlAlpha(*pControl, a);
	if (pPositionSlider)
		SetControlAlpha(*pPositionSlider, a);
	if (pTrackLabel)
		SetControlAlpha(*pTrackLabel, a);
	shareButton.SetAlpha(CanRecord() ? a : std::min(a, k_fShareAlphaWithoutRecording));
	PlaceActivateButton(a < k_fHiddenAlpha || bRecording);
}

void UiFormReplayEdit::PlaceActivateButton(bool bCoverScreen)
{
	// The button is either the whole screen or a single unit outside the top left corner, where no
	// tap lands on it. It is moved, not added and removed.
	if (bCoverScreen)
		SetRect(activateControlsButton, 0, 0, UiWidth(), UiHeight());
	else
		SetRect(activateControlsButton, -10, -10, 1, 1);
}

// Leaves replay viewing first, then changes screens. s_bExitToGame is read here, while the editor
// is still open, because the destructor resets it.
void UiFormReplayEdit::OnPlayResumeClicked(UiControlButton* pButton)
{
	if (!TakeGuardedPress(pButton))
		return;
	g_game.ExitReplay();
	if (s_bExitToGame)
		TransitionTo(&FormFactory_Invalid, Game_Resume);
	else
		TransitionTo(&FormFactory_Main, nullptr);
}

// Does not use TakeGuardedPress, which would set the idle time to 0 and keep the controls up. At
// exactly 5 the next Update still counts on, and the fade starts with the one after it. This also
// works on the last frame, where the idle time stands still only at 0.
void UiFormReplayEdit::OnHideClicked(UiControlButton*)
{
	if (s_fLastControlTouch < k_fIdleSeconds)
		s_fLastControlTouch = k_fIdleSeconds;
}

void UiFormReplayEdit::OnShareClicked(UiControlButton* pButton)
{
	UiFormReplayEdit* pEditor = TakeGuardedPress(pButton);
	if (!pEditor)
		return;
	if (!CanRecord())
	{
		if (g_pUiManager)
			g_pUiManager->DoPopupMessage(Text(eTextCannotRecord), nullptr, nullptr);
		return;
	}
	if (!g_bPauseReplay)
	{
		// The playback holds while the player chooses where the video starts.
		g_game.StopSoundLoops();
		// The question is asked only when the playback was running. From a pause the player has
		// already picked the place, and recording starts at once.
		g_bPauseReplay = 1;
		UiFormPopupYesOrNo_AreYouSure(Text(eTextRecordQuestion), OnShareClickedYesOrNo, &pEditor->shareButton, true);
		return;
	}
	// Standing at the end there is nothing left to record: the video starts from the beginning.
	if (pEditor->GetRelativeFrame() >= g_buffer.nFrames - 2)
	{
		g_bPauseReplay = 0;
		Replay::Restart();
		Replay::ForceCameraPosition();
		g_game.Update(k_nStepMilliseconds);
		g_bPauseReplay = 1;
	}
	pEditor->StartRecording();
}

void UiFormReplayEdit::OnShareClickedYesOrNo(bool bYes, void* pUser)
{
	// The answer comes after the question closed; only the open editor's own Share button counts.
	UiFormReplayEdit* pEditor = g_ClassUiFormReplayEdit;
	if (!pEditor || pUser != &pEditor->shareButton)
		return;
	// Only notes the answer. The restart, the game step and the recording happen in the editor's
	// next Update.
	pEditor->bShareAnswerPending = true;
	pEditor->bShareAnswer = bYes;
}

void UiFormReplayEdit::StartRecording()
{
	if (bRecording)
		return;
	g_bNotReadyToEndRecording = false;

	// The player's own board pictures stay out of shared videos.
	if (Skateboard* pBoard = g_pSkateboard)
	{
		// Nothing is saved here: EndRecording loads the deck and the grip again from g_stats.
		if (pBoard->eDeckImage == 2)
			pBoard->SetDefaultDeck();
		if (!pBoard->bDefaultGrip)
			pBoard->SetDefaultGrip();
	}

	if (g_bPauseReplay && !g_bWaitingForVideoUi && !g_bVideoRecordingOn)
	{
		// Runs the toggle for its side effects: speed 0, the pause icon, the HUD as in normal
		// playback, and a restart if the playback stands at an end. The pause itself is set again
		// further down, without touching the icon or the HUD.
		s_fLastControlTouch = 0.0f;
		if (GetControllerAlpha() >= 1.0f)
			ForceTogglePause(&playPauseButton);
	}

	SetControllerAlpha(0.0f);
	// With the idle time left at 0, Update would fade the controls back in over the video.
	if (s_fLastControlTouch < k_fIdleSeconds)
		s_fLastControlTouch = k_fIdleSeconds;

	// The playback waits for the recorder's started report.
	g_game.StopSoundLoops();
	g_bSoundLoopsOff = true;
	g_bPauseReplay = 1;
	g_game.StopSoundLoops();

	if (g_everyplayiOS)
		if (VideoCapture* pCapture = Everyplay_GetCapture())
			pCapture->Start();

	PlaceActivateButton(true);
	bRecording = true;
	// From here TakeGuardedPress refuses presses. The activate-controls button, now over the whole
	// screen, is the way to end the video.
	g_bVideoRecordingOn = true;
	g_fVideoRecordTime = 0.0f;
}

// Called by Update on the last frame and by a tap through OnActivateControls. The tap's test can
// also pass with no recording under way, since the recorded time keeps its last value, so the
// early return is needed.
void UiFormReplayEdit::EndRecording()
{
	if (!bRecording)
		return;
	if (g_everyplayiOS)
		if (VideoCapture* pCapture = Everyplay_GetCapture())
			pCapture->Stop();

	PlaceActivateButton(false);
	bRecording = false;
	g_bVideoRecordingOn = false;
	if (!g_bPauseReplay)
		ForceTogglePause(&playPauseButton);

	g_game.ApplyDeckImageFromStats();
	if (Skateboard* pBoard = g_pSkateboard)
	{
		// A stored slot outside the table counts as slot 0, which keeps the array access below in
		// range.
		int32_t nSlot = g_stats.nCurrentBoardSlot;
		if (nSlot < 0 || nSlot >= Stats::k_nNumBoardSlots)
			nSlot = 0;
		if (g_stats.aBoardSlot[nSlot].nCustomGrip)
		{
			// The grip image is named by its slot number, so slot 2 gives "2". The name has to be
			// set before LoadGripImage; an empty name goes with the default grip.
			std::snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%d", nSlot);
			g_game.LoadGripImage();
		}
		else
		{
			g_stats.szGripImage[0] = 0;
			pBoard->SetDefaultGrip();
		}
	}

	// The recorder's stop report now finishes the video, and its view is awaited.
	g_bWaitingForVideoUi = true;
	g_nVideoRecordingRestartCount = k_nVideoRecordingEndedByEditor;
	if (g_fVideoRecordTime < k_fEndedRecordingTime)
		g_fVideoRecordTime = k_fEndedRecordingTime;
}

void UiFormReplayEdit::OnTogglePause(UiControlButton* pButton)
{
	// The guard sits here and not in ForceTogglePause, because EndRecording toggles while the
	// controls are hidden, when the guard would refuse.
	if (TakeGuardedPress(pButton))
		ForceTogglePause(pButton);
}

// Changes the speed by one notch; the frame itself moves in Update.
void UiFormReplayEdit::OnLastFrame(UiControlButton* pButton)
{
	ChangeSpeed(pButton, -1);
}

void UiFormReplayEdit::OnNextFrame(UiControlButton* pButton)
{
	ChangeSpeed(pButton, 1);
}

void UiFormReplayEdit::OnActivateControls(UiControlButton* pButton)
{
	// Setting the idle time to 0 is enough to bring the controls back, as Update then fades them
	// in.
	if (!g_bVideoRecordingOn && s_fLastControlTouch > 0.0f && !g_bWaitingForVideoUi)
		s_fLastControlTouch = 0.0f;
	// A tap ends a recording once it has run long enough, or at once after the recorder restarted it.
	if (g_fVideoRecordTime > k_fVideoRecordShortest || g_bNotReadyToEndRecording)
		if (UiFormReplayEdit* pEditor = EditorOf(pButton))
			pEditor->EndRecording();
}

void UiFormReplayEdit::OnMovePositionSlider(UiControl* pUser, float fValue)
{
	UiFormReplayEdit* pEditor = TakeGuardedPress(pUser);
	if (!pEditor)
		return;
	const int32_t N = g_buffer.nFrames;
	const uint8_t bWasPaused = g_bPauseReplay;
	g_bPauseReplay = 0;
	if (N < 1)
	{
		Replay::Restart();
	}
	else
	{
		// Maps the slider's 0..1 to frames 0..N - 1: with 101 frames, 0.5 gives frame 50. The
		// clamp keeps a value dragged beyond the track from asking for a frame outside the ring.
		const int32_t nTarget = int32_t(float(N - 1) * std::clamp(fValue, 0.0f, 1.0f));
		if (nTarget == 0)
			Replay::Restart();
		else
			pEditor->SetRelativeFrame(nTarget);
	}
	Replay::ForceCameraPosition();
	g_bPauseReplay = 0;
	g_game.Update(k_nStepMilliseconds);
	// The step above needed the pause lifted; a playback that was paused is paused again on the
	// new frame.
	g_bPauseReplay = bWasPaused;
	if (!g_bWaitingForVideoUi && !g_bVideoRecordingOn && !pEditor->bShareAnswerPending)
	{
		s_fLastControlTouch = 0.0f;
		pEditor->SetControllerAlpha(1.0f);
	}
}

// The recorder's view is gone: the editor takes input again, unless a recording or its answer
// still holds it.
void EveryplayHiddenCallback(void*)
{
	// Cleared before the editor is looked up, so the flag does not stay set when the editor has
	// closed in the meantime.
	g_bWaitingForVideoUi = false;
	UiFormReplayEdit* pEditor = g_ClassUiFormReplayEdit;
	if (!pEditor || g_bVideoRecordingOn || pEditor->bRecording || pEditor->bShareAnswerPending)
		return;
	UiFormReplayEdit::s_fLastControlTouch = 0.0f;
	pEditor->SetControllerAlpha(1.0f);
}
