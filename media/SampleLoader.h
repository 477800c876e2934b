#pragma once

#include "platform/SampleFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class InAudioMixer;

// One sample file read into the mixer a piece per call, so that a long loop sample never holds up
// a frame: the first call checks the file's chunks up to its frames (the format as
// InAudioMixer::LoadSample checks it; a frame count the file cannot hold is refused), every further
// call reads k_nBytesPerStep bytes of frames straight into the mixer's layout, and the last puts
// them into a free slot in one short mixer edit. Until then nothing of it is in the mixer, so a
// load dropped half-way frees only its own memory and no voice can ever play it.
class SampleLoader
{
public:
	// The most bytes of frames read in one call.
	static constexpr size_t k_nBytesPerStep = 256 * 1024;

	SampleLoader() = default;
	~SampleLoader();
	SampleLoader(const SampleLoader&) = delete;
	SampleLoader& operator=(const SampleLoader&) = delete;

	// Drops any load under way and opens the file. False when it cannot be opened: the load has
	// then already finished with slot -1.
	bool Start(const char* szPath, int nPriority, int nMaxVoices);
	// One piece of the work. True once the load has finished (at once when none is under way).
	bool Step(InAudioMixer& mixer);
	// Drops a load under way and all it has read; a finished load keeps its slot.
	void Cancel();

	// Started and not finished yet.
	bool IsLoading() const;
	// The slot the finished load filled; -1 when it failed, was dropped or never started.
	int GetSlot() const;

private:
	enum class Stage
	{
		eIdle,
		eChecking,
		eReading,
		eCopying,
	};

	// Reads the chunks up to the frames and leaves the file at the first frame; sets nFrames.
	bool CheckHeader();
	void Finish(int nResult);

	Stage eStage = Stage::eIdle;
	std::string sPath;
	std::FILE* pFile = nullptr;
	size_t nFileBytes = 0;
	int16_t* pFrames = nullptr;
	int nFrames = 0;
	int nFramesRead = 0;
	int nPriority = 0;
	int nMaxVoices = 0;
	int nSlot = -1;
};
