/*
 * Synthesises a ride frame by frame and feeds it to the replay recorder, with no game simulation
 * behind it. Each frame computes a position for the chosen path, layers jitter, grabs and the
 * largest-recording overrides on top, fills the global touch table, then hands everything to
 * Replay::AddNode, followed by that frame's tricks and markers. Nearly every value is a function
 * of the frame number; the noise comes from the scene's seed. Playing a scored run makes the
 * buffers first, because recording needs them, and then sets the game's state around the result.
 */
#include "support/ReplayScenes.h"

#include <cmath>

#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"

namespace
{

// A linear congruential generator: the unsigned state wraps modulo 2^32, so a given seed repeats
// its sequence.
struct Random
{
	uint32_t nState;

	// Uniform in [-1, 1].
	float Next()
	{
		nState = nState * 1664525u + 1013904223u;
		// The top 24 bits fit a float exactly; the quotient runs from 0 to just under 2, so the
		// result never quite reaches 1.
		return float(nState >> 8) / float(1u << 23) - 1.0f;
	}
};

constexpr int32_t k_nJumpEvery = 120;       // about 2 s
constexpr int32_t k_nJumpFrames = 40;
constexpr int32_t k_nRespawnEvery = 1800;

void SetTouch(TouchPanelEntry& entry, bool bPressed, int32_t nX, int32_t nY)
{
	entry.nPressed = bPressed ? 1 : 0;
	entry.nX = nX;
	entry.nY = nY;
}

} // namespace

void ReplayScenes_Record(const ReplayScene& scene)
{
	Replay::Reset();
	g_bReplayJustRespawned = true;
	g_touchPanel = TouchPanel{};
	g_touchPanel.nWidth = 640;
	g_touchPanel.nHeight = 960;
	Random random{scene.nSeed};

	ReplayNodeValues values;
	values.bParkLoaded = true;
	values.fSpeedSquared = 1.0f;
	values.pTouchPanel = &g_touchPanel;

	// Carried from frame to frame: on the riding path a frame depends on all the frames before it,
	// so it cannot be computed alone.
	VL::Vec3 v3Ride(0.0f, 0.0f, 0.0f);
	float fHeading = 0.0f;
	float fFlip = 0.0f, fSpin = 0.0f;
	for (int32_t i = 0; i < scene.nFrames; ++i)
	{
		values.nPlayTick = 17 + i;
		// One values object serves the whole run, so flags and hands are cleared each frame;
		// otherwise a grab would last past its end.
		values.nFlags = k_nReplayFlagNoCrashCam;
		values.afHand[0] = values.afHand[1] = 0.0f;
		values.fSteer = std::sin(float(i) * 0.01f);
		VL::Vec3 v3Position;
		switch (scene.ePath)
		{
		case ReplayScenePath::Straight:
			fHeading = 0.3f;
			v3Position = VL::Vec3(1.3f + 0.25f * std::cos(fHeading) * float(i), 0.0f, -2.1f + 0.25f * std::sin(fHeading) * float(i));
			break;
		case ReplayScenePath::Circle:
			fHeading = 0.01f * float(i);
			v3Position = VL::Vec3(50.0f * std::cos(fHeading), 0.0f, 50.0f * std::sin(fHeading));
			break;
		case ReplayScenePath::Still:
			v3Position = VL::Vec3(3.0f, 1.0f, -2.0f);
			break;
		case ReplayScenePath::Riding:
		{
			if (i > 0 && i % k_nRespawnEvery == 0)
			{
				// Frame 1800 restarts at x = 10, frame 3600 at x = 20. The heading is not reset,
				// and since 1800 is a multiple of 120 a jump begins on the same frame.
				g_bReplayJustRespawned = true;
				v3Ride = VL::Vec3(10.0f * float(i / k_nRespawnEvery), 0.0f, 0.0f);
			}
			fHeading += 0.004f * std::sin(float(i) * 0.003f);
			v3Ride += VL::Vec3(0.2f * std::cos(fHeading), 0.0f, 0.2f * std::sin(fHeading));
			const int32_t nJump = i % k_nJumpEvery;
			float fHeight = 0.0f;
			if (nJump < k_nJumpFrames)
			{
				const float t = float(nJump) / float(k_nJumpFrames);
				// A parabola that is 0 at take-off and peaks at 1.5 when t is 0.5, 20 frames in.
				fHeight = 6.0f * t * (1.0f - t);
				fFlip += 0.2f;
				fSpin += 0.2f;
				// Every second jump is grabbed: frames 120 to 159 are, frames 0 to 39 are not.
				if ((i / k_nJumpEvery) % 2 == 1)
				{
					values.nFlags |= 1;
					values.afHand[0] = 0.1f;
					values.afHand[1] = -0.05f;
				}
			}
			else
			{
				// Only the flip is levelled on landing; the spin stays and keeps turning the
				// board's heading.
				fFlip = 0.0f;
			}
			v3Position = v3Ride + VL::Vec3(0.0f, fHeight, 0.0f);
			break;
		}
		}
		if (scene.fJitter > 0.0f)
			v3Position += VL::Vec3(random.Next(), random.Next(), random.Next()) * scene.fJitter;

		// With nGrabEvery at 100, frames 0 to 29 set flag 1 and frames 100 to 129 set flag 2. The
		// hand offsets cycle over 97 and 89 frames, so the pair is slow to repeat.
		if (scene.nGrabEvery > 0 && i % scene.nGrabEvery < 30)
		{
			values.nFlags |= (i / scene.nGrabEvery) % 2 == 0 ? 1 : 2;
			values.afHand[0] = 0.001f * float(i % 97);
			values.afHand[1] = -0.002f * float(i % 89);
		}
		if (scene.bLargest)
		{
			// Assigned rather than or-ed, so flags set by the path or the grab above are dropped.
			values.nFlags = uint8_t((i % 2 ? k_nReplayFlagSpinView : 0) | k_nReplayFlagNoCrashCam);
			if (i % 100 < 50)
			{
				values.nFlags |= 1;
				values.afHand[0] = 0.25f;
				values.afHand[1] = float(i % 7) * 0.01f;
			}
		}

		values.v3Position = v3Position;
		values.eaAngles = VL::EulerAngles(0.3f * std::sin(fFlip), fHeading + fSpin, 0.1f * std::sin(float(i) * 0.02f));
		// The general formula rocks the board with the frame number, which would keep a still
		// board turning.
		if (scene.ePath == ReplayScenePath::Still)
			values.eaAngles = VL::EulerAngles(0.2f, 1.0f, 0.0f);
		// Four behind and two above the board, placed by the heading without the spin, so a
		// spinning board does not swing the camera.
		values.v3CameraPosition = v3Position + VL::Vec3(-4.0f * std::cos(fHeading), 2.0f, -4.0f * std::sin(fHeading));
		values.fCameraHeading = fHeading;

		TouchPanelEntry& touch0 = g_touchPanel.entries[0];
		TouchPanelEntry& touch1 = g_touchPanel.entries[1];
		if (scene.bLargest)
		{
			SetTouch(touch0, i % 2 == 0, 100 + i % 300, 200 + i % 500);
			SetTouch(touch1, i % 2 == 1, 500 - i % 300, 900 - i % 500);
		}
		else if (scene.bTouches)
		{
			// Fingers rest, then slide for a few frames, as on the deck.
			const int32_t nSlide0 = i % 30 < 6 ? i % 30 : 6;
			const int32_t nSlide1 = i % 45 < 9 ? i % 45 : 9;
			// At frame 35 the slide is 5 and the second rest place is in use, giving x = 200 + 35
			// + 40 = 275 and y = 700 - 55 = 645.
			SetTouch(touch0, i % 150 < 110, 200 + 7 * nSlide0 + 40 * ((i / 30) % 5), 700 - 11 * nSlide0);
			SetTouch(touch1, i % 230 > 40, 100 + 13 * nSlide1, 300 + 17 * nSlide1 + 20 * ((i / 45) % 7));
		}
		else
		{
			SetTouch(touch0, false, 0, 0);
			SetTouch(touch1, false, 0, 0);
		}

		// The values point at g_touchPanel, so the entries must be filled before this call.
		Replay::AddNode(values);

		if (scene.nTrickEvery > 0 && i % scene.nTrickEvery == 0)
			Replay::AddTrick(i % 360, 100);
		if (scene.bEvents || scene.bLargest)
		{
			if (i % 3 == 0)
				Replay::AddTrick(i % 360, uint8_t(i % 256));
			if (i % 7 == 0)
				Replay::AddGrind(i % 27, uint16_t(i));
			if (i % 11 == 0)
				Replay::AddTrickStart();
			// Frame 13 is odd and lands its combo; frames 0 and 26 are even and lose theirs.
			if (i % 13 == 0)
				Replay::AddComboEnd(i % 2 ? k_nReplayComboLanded : k_nReplayComboLost);
		}
	}
}

bool ReplayScenes_PlayScoredRun(const ReplayScene& scene)
{
	if (!Replay_InitialiseBuffers())
		return false;
	ReplayScenes_Record(scene);
	g_stats.Initialise();
	g_eCurrentWorld = 0;
	g_eGameMode = eGameModePlay;
	g_bCheatGlitches = false;
	g_game.bCrashCam = 1;
	g_game.nPlayTick = scene.nFrames;
	return true;
}
