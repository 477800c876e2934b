#pragma once

#include <cstdint>

// Slow motion: with the automatic option off, the slow-motion button (or the joint button) is
// held; with it on, the button switches the automatic slow motion that starts on its own while a
// trick flies with no finger on the board. Free skating in play only, never while rewinding nor
// shortly after a rewind press or release.

extern bool g_bAutoSlowMo;      // with the option on: the automatic slow motion is switched on
// The held button drives slow motion; cleared once it is no longer held.
extern bool g_bIgnorNextSloMobuttonTriggerUntilReleased;

// Slow motion runs game time at a quarter of real time.
constexpr float k_fSlowMoRealTimePerGameTime = 4.0f;

// Ticks after a rewind press or release in which slow motion cannot start.
constexpr int32_t k_nSlowMoAfterRewindTicks = 32;

// The frame's time step for nMilliseconds of real time: decides whether this frame runs in slow
// motion and adds a quarter or all of it to the game time (g_gameFrameTimes).
void GameSlowMotion_AddFrameTime(uint32_t nTick, int nMilliseconds);

// The slow-motion and spin-camera buttons take touches again; the joint button only while both
// are shown.
void GameSlowMotion_EnableButtons();
// The joint button engages both it stands for; then the slow-motion button's hold or switch.
void GameSlowMotion_UpdateButtons();
