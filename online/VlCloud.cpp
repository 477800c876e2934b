#include "online/VlCloud.h"

uint8_t VlCloud_bPauseWhileWaitingForApproval = 0;
