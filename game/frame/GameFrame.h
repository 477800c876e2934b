#pragma once

#include <cstdint>

// The state of the game's frame (Game::Update): the start-up countdown, the frame counters, the
// time model and the flags that the frame's stages share. Everything here has static storage and
// is touched on the main thread only.

// Length of one fixed simulation step, in seconds. Every accumulator is compared with it and has
// it subtracted in single precision, so a capped frame of 0.128 s gives 7 steps, not 8.
constexpr float k_fStepSeconds = 0.016f;
// Most time one frame may add to either accumulator; the rest of a long frame is dropped.
constexpr float k_fMaxFrameSeconds = 0.128f;
// Milliseconds after which the frame counters start again.
constexpr int32_t k_nFpsWindowMs = 960;
// What moves once a drawn frame at 60 Hz moves once per this many milliseconds of real time, so
// that it moves as fast on a faster or slower display; at most k_nMostRefreshMs of it a frame.
constexpr int32_t k_nRefreshMs = 16;
constexpr int32_t k_nMostRefreshMs = 128;

// 3 at program start: the first frame only counts down, then one start-up state runs per frame
// (2 and 1 alternately) until start-up reports that it has finished (1), and the frame after that
// turns it to 0 and runs normally from then on.
extern int32_t g_nFirstUpdate;
extern int32_t g_nFpsTimeCounter;     // milliseconds since the counters were last reset
extern int32_t g_nFpsFrameCounter;
extern float g_fSlowMoTime;           // in slow motion, the fraction of a step already played
extern bool g_bIsSlowMo;              // this frame runs in slow motion
extern bool g_bUserSlowMo;            // the player holds the slow-motion button
extern bool g_bTrickWasSlowMo;        // a frame ran in slow motion since the trick detector asked
extern bool g_bDisableRewind;         // the rewind button is ignored in this frame
extern bool g_bRewind;                // the board is being rewound
extern int32_t g_nTimeOfRewindButtonPressOrRelease;   // nTick of the last one; -100 at start
extern bool g_bCleanupWorldLoad;      // delete the load-screen picture once its fade has ended
extern bool g_bUpdateDeckImages;      // reload the deck and grip pictures at the next frame
extern bool g_bSkateboardRenderHack;  // the board is faded in for the menus' board preview
extern float g_fSkateboardRenderHackAmount;   // 0..1, moving 0.064 a step towards the request

// Moves the board fade one step towards its request (in the menu steps and the board's play steps).
void Game_StepSkateboardRenderHack();

// The running score of the trick detector; the run report reads it.
extern int32_t g_nScore;

// Set by start-up and by every wake: when the current play session began, in seconds since 1970.
extern uint32_t g_nSessionStartTime;
// The grab button is held in its grab role (off at start-up).
extern bool g_bGrabMode;

// The replay editor's flags: it sets g_bHackityHackHack around its own calls of Game::Update, so
// that its screen does not call once more from inside the nested frame, and g_bPauseReplay while
// playback stands still.
extern uint8_t g_bHackityHackHack;
extern uint8_t g_bPauseReplay;

// The time model: real time and game time not yet consumed, each at most k_fMaxFrameSeconds.
// The loops read these afresh after every step, because a screen may run a whole nested frame
// from inside one.
struct GameFrameTimes
{
	float fRealDt = 0.0f;       // feeds the real-time HUD steps and the park's animation
	float fTotalDt = 0.0f;      // feeds the fixed steps; a quarter speed in slow motion
	float fSlowMoLag = 0.0f;    // slow motion still owed after the automatic trigger ended
	int32_t nRefreshMs = 0;     // real time towards the next 60 Hz refresh, in milliseconds
	// The 60 Hz refreshes the frame's real time holds: 1 a frame at 60 Hz, every other frame at
	// 120 Hz, 2 a frame at 30 Hz. What is animated once a drawn frame is animated this often.
	int32_t nRefreshes = 1;
	// The first-run server-login prompt has been looked at.
	bool bVlServerPromptFirstRun = false;
	// This frame may prompt for the server login (read by the park intro and the after-step tasks).
	bool bPromptFirstRun = false;
};
extern GameFrameTimes g_gameFrameTimes;

// The staged start-up that Game::InitialiseUpdate runs one state per frame. A state function does
// its work and answers whether it has finished (the state advances) or must run again next frame.
// A state without a function does nothing and advances. Only state 18, the last, ends start-up.
constexpr int32_t k_nStartUpStates = 18;
using StartUpState = bool (*)();
struct StartUpStates
{
	int32_t s_nInitialiseUpdateState = 1;   // the state the next call runs
	int32_t s_nSoundsInitialiseState = 0;   // the samples' next batch; 4 once all are loaded
	int32_t nStepInState = 0;               // the next call of a state that takes several
	bool bDeckImageLoadStarted = false;     // the deck picture is on its way from the photo library
	bool bGripImageLoadStarted = false;
	bool bFirstParkFailed = false;          // the first park itself cannot load: start-up stops
	StartUpState apfnStates[k_nStartUpStates] = {};
};
extern StartUpStates g_startUpStates;
