#pragma once

#include <cstdint>

struct Sound;

// Multiplies every looping sound's volume; the game core sets it each update (1 = unchanged).
extern float g_fSoundFade;

// One looping voice kept at a level that ramps towards a target, updated once per 0.016 s step.
// A loop brought to level 0 keeps its voice, silent, for up to a minute so that it can come back
// without a new start; after that the voice is given up.
class LoopingSound
{
public:
	// Ramps the level by fRampUp or fRampDown towards fTarget and plays pSound at it. A null
	// pSound stops the loop. When no voice can be had the loop tries again at the next call.
	void Update(Sound* pSound, float fRampUp, float fRampDown, float fTarget);
	// Stops the voice and forgets it.
	void Stop();

	// The voice this loop started still plays for it (not freed, not taken over since).
	bool HasVoice() const;

	intptr_t nHandle = 0;          // voice number + 1; 0 = no voice
	float fLevel = 0.0f;           // 1 = unity
	float fSilentSeconds = 0.0f;
	uint32_t nVoiceSerial = 0;     // the voice's start serial when this loop started it
};
