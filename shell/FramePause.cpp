#include "shell/FramePause.h"

uint8_t g_bPauseForGameCenterAuthentication = 0;
uint32_t g_nNumTicksPaused = 0;
