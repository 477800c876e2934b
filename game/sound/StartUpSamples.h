#pragma once

#include <cstdint>

struct Sound;

// The samples start-up loads in four batches, one batch a frame, and the handles they fill (the
// interface's, the board's and its contacts'). A handle that failed to load holds -1 (Sound.h) and
// plays nothing.

constexpr int32_t k_nStartUpSampleBatches = 4;
constexpr int32_t k_nStartUpSampleCount = 50;

// One load of the table: the handle it fills, the file under the resources, the mixer's priority
// and most voices.
struct StartUpSample
{
	int32_t nBatch;
	Sound** ppHandle;
	const char* szFile;
	int32_t nPriority;
	int32_t nMaxVoices;
};

// Every load in order; rows of one batch follow each other.
extern const StartUpSample g_aStartUpSamples[k_nStartUpSampleCount];

// Loads one sample from the resource path szPath ("res/..."); the mixer's slot or -1.
using StartUpSampleLoader = int (*)(const char* szPath, int nPriority, int nMaxVoices, void* pUser);

// Loads the rows of one batch (0 to 3) through pfnLoad, or GameSounds_Load into the game's mixer when it is null, and
// stores each result in its handle. A batch outside the table loads nothing.
void StartUpSamples_LoadBatch(int32_t nBatch, StartUpSampleLoader pfnLoad = nullptr, void* pUser = nullptr);
