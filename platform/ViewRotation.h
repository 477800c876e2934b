#pragma once

#include <cstdint>

// Which of the two portrait orientations is up: 0 portrait, 1 portrait upside down. The view
// controller writes it when the screen turns; the game's motion update reads it to turn the sensor
// axes. Main thread only.
extern uint8_t ViewRotation;
