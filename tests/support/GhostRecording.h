#pragma once

// A ghost for the missions ridden against one, for tests and benchmarks: frames recorded through
// the recorder's own step (Replay::AddNode) and moved into the ghost ring. Header only.

#include "game/replay/Replay.h"

#include <algorithm>
#include <cstdint>

// nFrames frames at v3Start, v3Start + v3Step, ...; pfnEvents adds the events of a frame after it
// is recorded. The replay buffers must exist; the recording ring is left holding the same frames.
inline void GhostRecording_Record(int32_t nFrames, const VL::Vec3& v3Start, const VL::Vec3& v3Step,
	void (*pfnEvents)(int32_t nFrame) = nullptr)
{
	Replay::Reset();
	ReplayNodeValues values;
	values.bParkLoaded = true;
	values.nPlayTick = 100;
	values.fSpeedSquared = 1.0f;
	for (int32_t i = 0; i < nFrames; ++i)
	{
		values.v3Position = v3Start + v3Step * float(i);
		Replay::AddNode(values);
		if (pfnEvents)
			pfnEvents(i);
	}
	Replay& ghost = g_ghost;
	ReplayFrame* pFrames = ghost.pFrames;
	std::copy_n(g_buffer.pFrames, nFrames, pFrames);
	ghost = g_buffer;
	ghost.pFrames = pFrames;
	ghost.nPlayIndex = 0;
}
