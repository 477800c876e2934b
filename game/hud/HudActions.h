#pragma once

#include <cstdint>

class Game;
class WorldOverlay;

// What the HUD's buttons do in play, and the checks the frame runs around them: the alert button,
// the news check, the out-of-park respawn, the camera spin and grab, Reset (tap and hold), Pause,
// instant replay and the camera button. The slow-motion, combined and rewind buttons live with slow
// motion and rewind.

// Play top: a click of the alert button acts on the world overlay's lit marker: a mission marker
// opens the missions screen on that mission alone, a video marker plays its challenge's video.
void HudActions_AlertButton(Game& game);
// Play top: a pending news check shows newer news once its request has ended; without a pending
// check the gifts are looked at.
void HudActions_CheckNewsOrGifts(Game& game);

// Each step, in play and in the menus: the alert button shows only while the world overlay is shown
// and raises an alert, sliding down into place as the alert level rises.
void HudActions_PlaceAlertButton(const WorldOverlay* pOverlay);
// Each play step: a board touching a respawn polygon, or delayed-respawn surfaces for more than
// 90 steps in a row, is put back (in play mode only) with "OUT OF BOUNDS".
void HudActions_OutOfParkRespawn(Game& game);
// Each play step in play mode while no fade runs: the buttons follow the fingers, and spin
// camera, grab mode, Reset, Pause and instant replay act.
void HudActions_UpdateButtons(Game& game);
// Each play step: the camera button moves to the next view and keeps it in the options.
void HudActions_CameraButton(Game& game);

// The time Reset has been held, in seconds.
extern float s_fResetTime;
// Steps in a row the board has touched delayed-respawn surfaces (a gap of 15 ticks restarts it).
extern int32_t g_nAttributeRespawnDelayedTimer;
