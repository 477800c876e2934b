#include "game/Tips.h"

Tips g_tips;
