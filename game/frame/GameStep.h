#pragma once

#include <cstdint>

namespace VL
{
class DynamicObjectSkateboard;
}

// The second half of a play step, after the board control (Game::StepAfterBoardControl), and the
// state it keeps: what it counts of the board's contacts, the countdown and run clocks, the pop's
// upward boost, and the tutorial requests. The per-part contact records live with the board
// (board/BoardContactRecords.h), the board's last velocity with the trick state
// (board/TrickState.h).

extern uint32_t g_nWhichWheelsOnGround;   // bit i: wheel i of the board body touches something
extern int32_t g_nNumWheelsOnGround;      // 0..4
extern bool g_bCollisionOccured;          // a contact of the board carried an impulse this step
extern float g_fAutoRespawnTime;          // seconds counted towards an automatic respawn
extern float g_fReadySetGoTime;           // start countdown in seconds; 0 when none runs
constexpr float k_fReadySetGoSeconds = 2.25f;   // the countdown of a start, restart or respawn
extern float g_fLevelTime;                // seconds of the current run, counted in play only
extern int32_t g_nNumRespawns;            // respawns of the current run
extern float g_fLastRespawnTime;          // g_fLevelTime of the last respawn or start
extern float g_fOllieUpBoost;             // upward boost of the last pop still to give
extern float g_fOllieUpBoostApplied;      // and what it has given
extern int32_t g_nTimeOfLastOllieUpBoost; // nPlayTick of the last pop
// 1 while the board's contact and loop sounds may play (despite the name).
extern bool g_bSoundLoopsOff;
extern bool g_bGoIntoTutorialWhenCameraSettles;
extern bool g_bResumeTutorial;
extern bool g_bTutorialCompleteThisRun;
extern int32_t g_nNextTutorial;           // next tutorial mission of the first park

// The steering handed to the board body (limited to [-2, 2]) with its filtered change, which the
// body's step reads; the drive words the body inherits from the car carry no drive, but for the
// last one, which playback sets.
void Game_HandSteeringToBody(VL::DynamicObjectSkateboard& body, float fSteer, float fLastDriveWord);

// The engine would put a board that stands still to sleep; the player's board must answer every
// finger at once, so it is woken every step. A body the world cannot take on its moving list stays
// as it is.
void Game_KeepBoardAwake(VL::DynamicObjectSkateboard& body);
