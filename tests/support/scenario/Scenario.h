#pragma once

// The headless scenario harness: the game in play on a generated park with the built-in board, a
// follow camera and the hand, driven frame by frame through g_game.Update(16) with scripted
// touches, and recorded step by step.
//
//   Scenario scenario;
//   ASSERT_TRUE(scenario.Start());                  // a fresh game, park, board, camera and hand
//   scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));  // frame and velocities between steps
//   scenario.Run({{0, 0, ScenarioAction::ePress, ScenarioTarget::Board(k_v3Tail)},
//                 {3, 0, ScenarioAction::eMove, ScenarioTarget::Board(k_v3Tail + ...)}}, 60);
//   const std::vector<ScenarioStep>& steps = scenario.Steps();
//   scenario.Stop();                                // everything released (the destructor too)
//
// Touches may also go straight to g_game.OnScreenPressed and the others, at Pixel(target), with
// Now() for the state they left.
//
// - Every frame is exactly 16 ms and runs one fixed step; StepCount tells when a frame ran another
//   number (two fingers landing together defer theirs to the next frame).
// - Touches are sent between frames through the game's touch operations, in framebuffer pixels of
//   a 640 x 960 phone. A board target is projected with the frame's own view at that frame; a move
//   is spread over the frames since the slot's previous entry.
// - The board control's hooks are replaced by recorders for the run (each still calls the
//   function it replaced); their calls are counted per step.
// - The park: level ground at y = 0 over x -100..100 and z -100..300, a 20 x 20 grass patch
//   (surface 0x300000) over x 30..50, z -10..10, a 65 degree bank (normal y 0.42) rising
//   towards -x from x = -100, a vertical wall 30 high at x = 90 over z -40..300 facing -x, a quarter
//   pipe 6 high with a coping at z = -60 over x -85..-65 facing +z, the named volumes 1_A and 1_B 12
//   apart along -z at x = 70, and G_Rail1_A and G_Rail1_B along -z at x = -50 (ScenarioPark.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/DurorTouch.h"
#include "shell/TouchScript.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec2.h"
#include "engine/common/Vec3.h"

namespace VL
{
class DynamicObjectSkateboard;
}

// Board-space points fingers aim at.
inline const VL::Vec3 k_v3Tail(0.0f, 0.1f, -2.6f);
inline const VL::Vec3 k_v3Nose(0.0f, 0.1f, 2.6f);
inline const VL::Vec3 k_v3DeckCentre(0.0f, 0.1f, 0.0f);
inline const VL::Vec3 k_v3DeckSide(0.9f, 0.1f, 0.0f);

// Where a touch is: a HUD point (HUD units from the top left, 640 wide); a board-space point where
// it is on the screen at that frame, moved by a number of pixels (x right, y down); where the
// slot's finger already is (a move there holds the finger still until that frame); or a pixel of
// the screen, which a move reaches at its own frame in one step, as a recorded touch does.
struct ScenarioTarget
{
	enum Kind
	{
		eHud,
		eBoard,
		eHere,
		ePixel,
	};

	static ScenarioTarget Hud(float x, float y) { return ScenarioTarget{eHud, VL::Vec3(x, y, 0.0f), VL::Vec2()}; }
	static ScenarioTarget Pixel(float x, float y) { return ScenarioTarget{ePixel, VL::Vec3(), VL::Vec2(x, y)}; }
	static ScenarioTarget Board(const VL::Vec3& v3Point, const VL::Vec2& v2Pixels = VL::Vec2())
	{
		return ScenarioTarget{eBoard, v3Point, v2Pixels};
	}
	static ScenarioTarget Here() { return ScenarioTarget{eHere, VL::Vec3(), VL::Vec2()}; }

	Kind eKind = eHud;
	VL::Vec3 v3Point;
	VL::Vec2 v2Pixels;
};

enum class ScenarioAction
{
	ePress,
	eMove,
	eRelease,
};

struct ScenarioTouch
{
	int nFrame = 0;
	int nSlot = 0;
	ScenarioAction eAction = ScenarioAction::ePress;
	ScenarioTarget target;
	float fForce = -1.0f;
};

// The board control's hooks the recorders count.
enum ScenarioHook
{
	eHookLipGrindLockOn,
	eHookCopingPull,
	eHookGrindEdgeHold,
	eHookKickOutOfGrind,
	eHookStompDown,
	eHookPrimo,
	eHookAddTrickStart,
	eHookReSpawn,
	eHookCount,
};

// What one step left.
struct ScenarioStep
{
	int32_t nPlayTick = 0;
	VL::MFrame frame;
	VL::Vec3 v3Velocity;
	VL::Vec3 v3AngularVelocity;
	uint32_t nWheelMask = 0;
	int32_t nWheels = 0;
	DurorTouch first;
	DurorTouch second;
	DurorTouch inAir;
	int32_t eTrickStart = 0;
	bool bTouchesCancelled = false;
	bool bFlickOccured = false;
	bool bCancelStabalizeBoard = false;
	bool bCollisionOccured = false;
	bool bWheelsCollided = false;
	bool bBodyCollided = false;
	VL::Vec3 v3MostUpFacingNormal;
	VL::Vec3 v3GroundNormal;       // the body's
	int32_t anHookCalls[eHookCount] = {};
	int32_t nOllieVoices = 0;      // voices holding an ollie sound after the step
	int32_t anFootstepVoices[3] = {};   // concrete, wood, grass
	int32_t nStepsInFrame = 1;     // fixed steps the frame ran
	bool bCrashed = false;         // the rider has bailed and waits to be put back
};

// A player's touches as the game's --touch-script file holds them (lines "<ms> down|move|up <id>
// <x> <y>", positions in pixels of the 640 x 960 view) turned into the harness's touches: each at
// the frame of its time (16 ms frames), each touch in the lowest slot free at its press, as the
// shell gives them. False, with the reason in *pError, for a file that cannot be read or parsed,
// a cancel, a touch pressed twice, moved or let go without a press, more than five at once, or two
// events of one touch in the same frame.
bool Scenario_ReadTouchScript(const std::string& sPath, std::vector<ScenarioTouch>* pTouches, std::string* pError);

// A touch script file's events as the shell parses them, for tests that play them at their own
// times. False, with the reason in *pError, for a file that cannot be read or parsed.
bool Scenario_ReadTouchEvents(const std::string& sPath, std::vector<TouchScriptEvent>* pEvents, std::string* pError);

class Scenario
{
public:
	Scenario();
	~Scenario();
	Scenario(const Scenario&) = delete;
	Scenario& operator=(const Scenario&) = delete;

	// Brings the game into play from scratch; false (with a message on stderr) when a part fails.
	// With nBundledPark, that row's own park as the build made it instead of the harness's park.
	bool Start(unsigned nSeed = 1, int nBundledPark = -1);
	// The same in park row nPark with the park and octree files given (written where that row's
	// files are looked for): a park made in memory, such as a scene built by parkgen's library.
	bool StartInPark(int nPark, const std::string& sParkFile, const std::string& sOctreeFile, unsigned nSeed = 1);
	void Stop();
	// Runs in Start once the game's folders are set, before the park loads (a downloadable park's
	// pack is installed there, as the park list's download does); false fails Start.
	std::function<bool()> beforeParkLoads;

	// A board standing upright at the origin with its nose towards -z, away from the placed camera,
	// and the velocity of rolling nose first at fSpeed.
	static VL::MFrame Standing();
	static VL::Vec3 Rolling(float fSpeed);
	void PlaceBoard(const VL::MFrame& frame, const VL::Vec3& v3Velocity = VL::Vec3(),
		const VL::Vec3& v3AngularVelocity = VL::Vec3());
	// Places the camera behind the board as a park load does (Start does it once).
	void PlaceCamera();
	VL::DynamicObjectSkateboard& Body() const;

	// Runs nFrames frames, sending each entry of the script before the frame it names.
	void Run(const std::vector<ScenarioTouch>& script, int nFrames);
	// One frame: the touches due now, then g_game.Update(16), then its record.
	void Frame(const std::vector<ScenarioTouch>& script);

	// Plays a touch script (positions in pixels of the 640 x 960 view) as the shell plays one, in
	// frames of fFramePeriodMs on the touch clock: frame k is drawn at k x fFramePeriodMs; the
	// events up to then go through the shell's touch input with their own times (slots, the
	// hold-back of short taps), then the due releases, then g_game.Update with the milliseconds the
	// frame driver's clock makes of the frame (FrameClock) and the frame's time, as the frame
	// driver runs it. A frame of 16 ms runs one step, of 33 ms two, of 83 ms five (and sometimes
	// one more), of 8.33 ms (120 a second) one every second frame. Runs the frames that fit in
	// fDurationMs, one record each.
	void PlayScript(const std::vector<TouchScriptEvent>& events, double fFramePeriodMs, double fDurationMs);

	// The pixel a target is at now (640 x 960, from the top left); for Here, the slot's finger.
	VL::Vec2 Pixel(const ScenarioTarget& target, int nSlot = 0) const;

	const std::vector<ScenarioStep>& Steps() const { return steps; }
	// The record of the state now, as a step's record would hold it (for touches sent outside Frame);
	// its hook calls count from the start of the last frame.
	ScenarioStep Now() const;
	int FrameCount() const { return nFrame; }

private:
	struct ParkFiles;
	bool StartWith(unsigned nSeed, int nBundledPark, const ParkFiles* pFiles);

	struct Impl;
	std::unique_ptr<Impl> pImpl;
	std::vector<ScenarioStep> steps;
	int nFrame = 0;
	bool bStarted = false;
};
