#pragma once

#include <cstdint>

// Set while the cloud layer waits for the player's cloud identity (looked up off the main thread)
// and cleared once it is known or the player has answered the cloud-use question. While it is set
// the shell's frame tick runs neither the update nor the render and shows the last image again.
extern uint8_t VlCloud_bPauseWhileWaitingForApproval;
