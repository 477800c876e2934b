#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

struct FlowNotification;
struct MissionModifier;

// The texts the frame draws over the scene (the currency and trick-line notices) and the arrow
// markers of follow missions, as pure functions of the records they show.

constexpr int k_nNoticeTextSize = 32;
constexpr uint32_t k_nNoticeColour = 0xB4FFFFFFu;

// The currency notice: the balance without the amount still counting in, and, while one is, the
// amount (" + n"). False when nothing is pending (szPending is then empty).
bool ScreenNotices_CurrencyTexts(int nBalance, int nPending, char (&szBalance)[k_nNoticeTextSize],
	char (&szPending)[k_nNoticeTextSize]);

// The line notice: the score (per multiplier once the line has ended), the multiplier (" x n" with
// the font's multiplication sign, empty below 2) and the second line ("Line Ended" or the seconds
// the run has left).
void ScreenNotices_LineTexts(const FlowNotification& flow, float fFlowTime, char (&szScore)[k_nNoticeTextSize],
	char (&szMultiplier)[k_nNoticeTextSize], char (&szSecond)[k_nNoticeTextSize]);

// The HUD's transparency factor, 0..256, of its fade value.
int ScreenNotices_HudFactor(float fHudFade);
// A gate's arrow alpha nSteps after the last gate change, with the HUD factor: gate A fades in
// over 8 steps, gate B out over 16; -1 once gate B has faded out (it is then not drawn).
int ScreenNotices_GateAlphaA(int32_t nSteps, int nHudFactor);
int ScreenNotices_GateAlphaB(int32_t nSteps, int nHudFactor);
// 0..256: a gate's arrows give way to a ghost spot within about 11.3 units and show fully from 16.
int ScreenNotices_GhostSpotFactor(float fDistanceSquared);
// Turns a marker frame half a turn about its own up axis when its third row looks along the
// camera's back row, so that its texts read from the camera.
void ScreenNotices_FaceCamera(VL::MFrame& frame, const VL::Vec3& v3CameraBack);
// The radius of the next-trick arrows: 4 plus the first height-tolerance modifier of the list (at
// most 30 entries are read; a null list has none).
float ScreenNotices_NextTrickRadius(const MissionModifier* pModifiers);

// The currency and line notices over the scene, in HUD units with the UI font, while either shows.
void Game_RenderScreenNotices();
// While a video is recorded: the recorder's snapshot of the finished frame, then the recording
// notice over it, so the notice never shows in the video.
void Game_RenderRecordingNotice(int nFramebufferWidth, int nFramebufferHeight);

// The model-view factor (GL order, applied after the marker's frame) of one of the four arrows
// around a ghost spot: fAngleDegrees about the spot's up axis, lying flat, fRadius out, text scale.
void ScreenNotices_RingArrowMatrix(float fAngleDegrees, float fRadius, float (&pfOut)[16]);

// Mission gate arrows and the ghost's next-trick rings, in mission games while the gates show;
// culling is off while they draw and on again after.
void Game_RenderMissionArrows();
