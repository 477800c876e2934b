#pragma once

// A mission's demonstration run, recorded on the real game from its description: the start frame
// on the park, then the player's touches frame by frame. The recording and the checks of the
// committed files play a description the same way, so a recording can be played again and compared.
//
// Description (<stem>.touch beside the recording <stem>.bin), one statement a line, '#' comments:
//   park N                       the park row it is played in (0 when not given); a downloadable
//                                 park is installed from its pack archive as the game installs it
//   start X Y Z HEADING          the board's centre and the way its +z end (the deck's front
//                                 part) points (degrees about up, 0 along +z, 90 along +x); the
//                                 board stands still there, and a push rolls it the other way
//                                 (heading 0 towards -z, 90 towards -x, 180 towards +z)
//   frames N                     how many 16 ms frames the run lasts
//   F SLOT press|move|release TARGET
//                                 a touch at frame F in slot 0..4; TARGET is one of
//                                 hud X Y (HUD units, 640 wide), tail|nose|centre|side [DX DY]
//                                 (a point of the board where it is on the screen at that frame,
//                                 moved by DX DY pixels) or here (where the finger is); a slot is
//                                 one finger, so a second finger takes a slot of its own (a press
//                                 in a slot still pressed takes the place of the finger there)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "support/scenario/Scenario.h"

struct MissionInfo;
class Replay;

struct DemonstrationDescription
{
	int nPark = 0;
	VL::MFrame start = VL::k_mFrameIdentity;
	int nFrames = 0;
	std::vector<ScenarioTouch> touches;
	// The game's crash option, on in a fresh game: a hard landing bails and the game puts the board
	// back. Recordings are made with it off, so a description never sets it; a check of how a player
	// rides a start sets it.
	bool bCrashOption = false;
};

struct DemonstrationRun;

// Asked after each frame of a play with the run so far (its events, gaps, crash and respawns, the
// board's place; nFrames the frames played): true ends the run there. A check that only asks
// whether something happens stops once it knows, rather than playing the frames that cannot change
// its answer. Empty plays every frame.
using DemonstrationStop = std::function<bool(const DemonstrationRun& soFar)>;

// A trick or grind event of a run: kind (trick 0x00, grind 0x80) and id; or the end of a
// combination: landed (0x40, scored) or lost (0xC0), id 0.
struct DemonstrationEvent
{
	uint8_t nKind = 0;
	int32_t nId = 0;
	bool operator==(const DemonstrationEvent&) const = default;
};

struct DemonstrationRun
{
	std::vector<uint8_t> block;                // the compressed replay, start fields set
	std::vector<DemonstrationEvent> events;    // trick, grind and combination-end events, oldest first
	// For each event, the names of the park's volumes the board's centre passed through since the
	// event before it, up to the frame the game recorded it (what a rule that names the feature a
	// trick or grind is done on asks: the rail slid along, the stairs flown over).
	std::vector<std::vector<std::string>> eventVolumes;
	std::vector<int> gaps;                     // the park's gaps landed, by gap-list index, in order
	VL::Vec3 v3End;                            // the board's centre at the last frame
	VL::Vec3 v3EndUp;                          // the deck's up axis at the last frame
	int nFrames = 0;
	// The times the game put the board back at a respawn point during the run (after a bail, or
	// the reset button), and the frame of the first, -1 for none: each restarts the recording, so
	// the recording then holds only the run after the last.
	int nRespawns = 0;
	int nFirstRespawnFrame = -1;
	// The frame at which the game first took the board for crashed (a bail), -1 for none; with the
	// crash option off (DemonstrationDescription::bCrashOption) the game never does.
	int nFirstCrashFrame = -1;
};

// The park a description without a park statement is played in.
constexpr int k_nDemonstrationPark = 0;
// The most frames a recording holds.
constexpr int k_nDemonstrationMostFrames = 7200;
// The seed of the game's random numbers for every run.
constexpr unsigned k_nDemonstrationSeed = 1;
// Demonstration_Play's reason when the run recorded nothing: the board never moved (it stood still,
// or was put back at a respawn and stood still there).
constexpr const char* k_szDemonstrationNothingRecorded = "nothing was recorded";

// False, with the line and the reason in *pError, for a file that cannot be read or parsed.
bool Demonstration_ReadDescription(const std::string& sPath, DemonstrationDescription* pDescription,
	std::string* pError);

// The folder of content/missions/ that holds a park's demonstrations ("skatepark" for park 0, the
// scene's name for a downloadable park); empty for a park that has none.
std::string Demonstration_Folder(int nPark);

// Installs a downloadable park's pack archive, as the build serves it from the local storage, into
// the support folder of the current folders, the way the park list's download does: afterwards
// the park-loading step finds the park's files where it finds an installed park's. Park 0 needs
// nothing. False, with the reason, when the park has no pack or the archive does not install.
bool Demonstration_InstallPark(int nPark, std::string* pError);

// Plays the description on the game in its park through Game::Update(16) and takes the
// recording. Needs a current GL context. False, with the reason, when the game does not start or
// nothing was recorded (the run's respawns are set then too: a board put back at the respawn that
// stands still there records nothing).
bool Demonstration_Play(const DemonstrationDescription& description, DemonstrationRun* pRun, std::string* pError,
	const DemonstrationStop& stopWhen = {});

// The trick, grind and combination-end events of a ring, oldest first.
std::vector<DemonstrationEvent> Demonstration_Events(const Replay& replay);

// How many of a run's combinations a counting mission (the tutorials' trick, N tricks, N grinds)
// counts, as the running mission counts them when a combination lands: a trick mission counts a
// landed combination that is that one trick alone; a grind mission one that holds the grind (or a
// trick of that id) anywhere, once however many times. A lost combination, or one still running
// when the run ends, counts nothing. 0 for the other mission types.
int Demonstration_CountedCombos(const MissionInfo& mission, const std::vector<DemonstrationEvent>& events);

// Whether a decoded demonstration (in g_buffer) shows what its mission asks for: what the mission's
// type demands (the tutorial's trick once, the counted trick or grind in N landed combinations, a
// trick or grind the ghost can be matched on), and the mission's own rule from DemonstrationRules.h (its grind kind,
// its gap, its trick and count, the feature they are done on). The run gives the gaps it landed and
// the volumes each event was recorded in. False with the reason.
bool Demonstration_ShowsMission(int nPark, const MissionInfo& mission, const DemonstrationRun& run,
	std::string* pReason);

// The line that says a run was put back at the park's respawn (see DemonstrationRun::nRespawns),
// naming the description; empty for a run that never was.
std::string Demonstration_RespawnNote(const std::string& sDescription, const DemonstrationRun& run);

// Writes and reads a recording as the game reads a demonstration file.
bool Demonstration_Write(const std::string& sPath, const DemonstrationRun& run);
