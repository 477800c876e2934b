/*
 * Holds the paused-tick count, which FrameDriver::Tick raises during a login pause.
 */
#include "shell/FramePause.h"

uint32_t g_nNumTicksPaused = 0;
