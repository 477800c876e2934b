#pragma once

#include "media/LoopingSound.h"

struct Sound;

// The sounds of the fingers on the board, loaded by start-up; until then they hold the handle of a
// failed load and nothing plays.
extern Sound* g_pSoundOllie1;
extern Sound* g_pSoundOllie2;
extern Sound* g_pSoundOllie3;
extern Sound* g_ppSoundFootStepsConcrete[3];
extern Sound* g_ppSoundFootStepsWood[3];
extern Sound* g_ppSoundFootStepsGrass[3];

// The board's looping sounds: one rolling loop per ground kind (concrete, wood, grass), the two
// skid loops, the park's two ambience loops and the seven grind and slide scrapes, each with the
// sample it plays (null until loaded: the loop stays silent). Game::UpdateSkateboardSounds sets
// their levels once per play step; Game::StopSoundLoops silences them all.
constexpr int k_nRollingSounds = 3;
constexpr int k_nScrapeSounds = 7;

extern Sound* g_ppSoundRollingList[k_nRollingSounds];
extern Sound* g_pSkid;
extern Sound* g_pSkidWood;
extern Sound* g_pSoundScrapeList[k_nScrapeSounds];
// The park's ambience samples; none until the park's sounds are loaded, and the loops stay silent.
extern Sound* g_pSoundEnvironmental1;
extern Sound* g_pSoundEnvironmental2;

extern LoopingSound g_pLoopingSoundRollingList[k_nRollingSounds];
extern LoopingSound g_loopingSoundSkid;
extern LoopingSound g_loopingSoundSkidWood;
extern LoopingSound g_loopingSoundEnvironmental1;
extern LoopingSound g_loopingSoundEnvironmental2;
extern LoopingSound g_pLoopingSoundScrapeList[k_nScrapeSounds];

// The sample files of the rolling, skid and scrape loops, in list order.
extern const char* const g_pszRollingSoundFiles[k_nRollingSounds];
extern const char* const g_pszSkidSoundFile;
extern const char* const g_pszSkidWoodSoundFile;
extern const char* const g_pszScrapeSoundFiles[k_nScrapeSounds];
// How the board's loops are loaded into the mixer.
constexpr int k_nBoardLoopPriority = 220;
constexpr int k_nBoardLoopVoices = 2;

// Voice steps (1024 = the sample's own pitch) of the rolling loops at speed s and of the skid loops
// at sideways speed l, both in units per second.
int BoardSounds_RollingStep(float s);
int BoardSounds_SkidStep(float l);
