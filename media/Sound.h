#pragma once

#include <cstdint>

// A loaded sample as its users hold it: the slot index (0 to 63) carried in the pointer's value;
// -1 means loading failed, so callers test for a negative handle before playing. Never
// dereferenced. The handle of slot 0 has the value of a null pointer, which looping sounds take as
// "no sound": the game loads an interface sound first, so slot 0 never holds a loop.
struct Sound;

inline Sound* Sound_FromSlot(int nSlot)
{
	return reinterpret_cast<Sound*>(static_cast<intptr_t>(nSlot));
}

inline intptr_t Sound_GetSlot(const Sound* pSound)
{
	return reinterpret_cast<intptr_t>(pSound);
}

inline bool Sound_IsLoaded(const Sound* pSound)
{
	return Sound_GetSlot(pSound) >= 0;
}
