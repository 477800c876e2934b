/*
 * Defines global variables shared between source files and gives them their start values: every
 * count, time and flag begins at zero or false.
 */
#include "game/GameStep.h"

uint32_t g_nWhichWheelsOnGround = 0;
int32_t g_nNumWheelsOnGround = 0;
bool g_bCollisionOccured = false;
float g_fAutoRespawnTime = 0.0f;
float g_fReadySetGoTime = 0.0f;
float g_fLevelTime = 0.0f;
int32_t g_nNumRespawns = 0;
float g_fOllieUpBoost = 0.0f;
float g_fOllieUpBoostApplied = 0.0f;
int32_t g_nTimeOfLastOllieUpBoost = 0;
bool g_bSoundLoopsOff = false;
bool g_bGoIntoTutorialWhenCameraSettles = false;
bool g_bResumeTutorial = false;
bool g_bTutorialCompleteThisRun = false;
int32_t g_nNextTutorial = 0;
