#pragma once

#include "platform/ViewRotation.h"

// The screen keeps to the two portrait orientations; ViewRotation says which one is up.

// The orientations the game takes: portrait and portrait upside down (as a mask of bits 1 and 2).
constexpr int k_nSupportedInterfaceOrientations = 6;

// The device turned to nDeviceOrientation (a DeviceOrientation): unknown or portrait sets
// ViewRotation to 0, upside down to 1, any other leaves it. Always agrees to turn.
bool ViewController_ShouldAutorotate(int nDeviceOrientation);

// Whether the interface may turn to nOrientation: only to the two portrait orientations, which
// then set ViewRotation; any other is refused and leaves it.
bool ViewController_ShouldAutorotateToInterfaceOrientation(int nOrientation);
