/*
 * Defines the remembered game type, -1 until a caller stores one.
 */
#include "online/UiFormLeaderboardList.h"

int32_t UiFormLeaderboardList::s_nPreviousGameType = -1;
