#include "game/MissionState.h"

MissionState g_missionState;
