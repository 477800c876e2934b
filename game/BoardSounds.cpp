/*
 * Defines the ollie and footstep sound handles, all starting from slot -1, with three footstep
 * variants for each of the three surfaces.
 */
#include "game/BoardSounds.h"

#include "media/Sound.h"

Sound* g_pSoundOllie1 = Sound_FromSlot(-1);
Sound* g_pSoundOllie2 = Sound_FromSlot(-1);
Sound* g_pSoundOllie3 = Sound_FromSlot(-1);
Sound* g_ppSoundFootStepsConcrete[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
Sound* g_ppSoundFootStepsWood[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
Sound* g_ppSoundFootStepsGrass[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
