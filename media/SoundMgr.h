#pragma once

struct Sound;

// Starts samples on the mixer's voices. Callers test g_pSoundMgr for null before playing.
class SoundMgr
{
public:
	// Plays the sample from its start at its own pitch. nVolume: 65536 = unity. nFlags bit 0: loop.
	// When all voices are busy, the voice with the lowest priority below 1000 is taken over, but
	// only by a sample of strictly higher priority. Returns the voice handle (voice number + 1,
	// 1 to 16), or 0 when nothing was started: a bad handle, the sample at its voice limit, or no
	// voice to take.
	int PlaySound(Sound* pSound, int nVolume, int nFlags);
};

extern SoundMgr* g_pSoundMgr;
