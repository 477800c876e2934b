#include "screens/UiFormMissions.h"

int32_t UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
