#pragma once

#include <cstdint>

// Deterministic recordings made through the recorder's own step (Replay::AddNode), so that tests
// and benchmarks compress what play would record.
enum class ReplayScenePath
{
	Straight,   // 0.25 per step at a heading of 0.3, level, no turn
	Circle,     // radius 50 at 0.5 per step
	Still,      // one key frame, then the board never moves
	Riding,     // a curved ride with jumps, flips, spins, grabs and respawns
};

struct ReplayScene
{
	ReplayScenePath ePath = ReplayScenePath::Riding;
	int32_t nFrames = 7200;
	float fJitter = 0.0f;           // uniform per-step position noise of +- this much
	bool bTouches = false;          // both fingers move, press and release
	bool bEvents = false;           // tricks, grinds and markers through the ride
	// Bit 7 toggles every frame, both fingers go up and down every frame and a grab starts every
	// 100 frames: every frame its own record and key.
	bool bLargest = false;
	int32_t nGrabEvery = 0;
	int32_t nTrickEvery = 0;        // a trick (id: frame modulo 360) every this many frames; 0 none         // a grab of 30 frames starts every this many frames; 0 none
	uint32_t nSeed = 1;
};

// Empties the recording and records the scene into g_buffer (the replay buffers must exist). The
// touch table g_touchPanel is set to 640 x 960.
void ReplayScenes_Record(const ReplayScene& scene);

// Makes the replay buffers, records the scene and leaves it as a run just played on the first park
// whose score may be kept: fresh statistics, play, the crash option on, glitches off, the step
// counter at the run's end. False, with nothing recorded, when the buffers cannot be made.
bool ReplayScenes_PlayScoredRun(const ReplayScene& scene);
