#pragma once

struct Sound;

// The sounds of the fingers on the board, loaded by start-up; until then they hold the handle of a
// failed load and nothing plays.
extern Sound* g_pSoundOllie1;
extern Sound* g_pSoundOllie2;
extern Sound* g_pSoundOllie3;
extern Sound* g_ppSoundFootStepsConcrete[3];
extern Sound* g_ppSoundFootStepsWood[3];
extern Sound* g_ppSoundFootStepsGrass[3];
