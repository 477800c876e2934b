#pragma once

// The game's sample handles carry the slot of the mixer that loaded them. A start-up's shut-down
// deletes the game's mixer and a test's own mixer goes with the test, but the handles keep their
// slots, which the next mixer fills with other samples: a handle left behind plays one of those.

#include "game/sound/BoardSounds.h"
#include "game/sound/StartUpSamples.h"
#include "media/Sound.h"

// Every handle start-up fills, and the park's ambience, back as a fresh process has them: the
// one-shots hold the failed handle, the loops no sample at all.
inline void SampleHandles_Forget()
{
	for (const StartUpSample& row : g_aStartUpSamples)
		*row.ppHandle = Sound_FromSlot(-1);
	for (Sound*& pSound : g_ppSoundRollingList)
		pSound = nullptr;
	for (Sound*& pSound : g_pSoundScrapeList)
		pSound = nullptr;
	g_pSkid = nullptr;
	g_pSkidWood = nullptr;
	g_pSoundEnvironmental1 = nullptr;
	g_pSoundEnvironmental2 = nullptr;
}
