#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/common/Matrix.h"
#include "game/control/TouchPanel.h"

struct ReplayCompressedHeader;

constexpr int32_t k_nReplayFrames = 7200;           // 115.2 s of 0.016 s steps
constexpr int32_t k_nReplayFrameStorage = 7201;     // frames allocated per ring
constexpr int32_t k_nReplayTrickRingBytes = 2048;
// One byte of the event ring always stays free: a full ring would read as an empty one.
constexpr int32_t k_nReplayTrickRingHeld = k_nReplayTrickRingBytes - 1;

// Frame flag bits.
constexpr uint8_t k_nReplayFlagGrab = 0x03;         // 1, or 2 with the hand's second grab flag
constexpr uint8_t k_nReplayFlagBroken = 0x04;
constexpr uint8_t k_nReplayFlagKey = 0x08;          // stored exactly by the compressed form
constexpr uint8_t k_nReplayFlagCrashCam = 0x10;
constexpr uint8_t k_nReplayFlagNoCrashCam = 0x20;
constexpr uint8_t k_nReplayFlagGrabMode = 0x40;
constexpr uint8_t k_nReplayFlagSpinView = 0x80;

// Event kinds, the top two bits of an event's code byte.
constexpr uint8_t k_nReplayEventTrick = 0x00;
constexpr uint8_t k_nReplayEventMarker = 0x40;      // landed: the combination was scored
constexpr uint8_t k_nReplayEventGrind = 0x80;
constexpr uint8_t k_nReplayEventStart = 0xC0;       // lost (0xC0 itself) and the three start markers
constexpr uint8_t k_nReplayComboLanded = 0x40;
constexpr uint8_t k_nReplayComboLost = 0xC0;

#pragma pack(push, 1)
// One recorded step. Packed: the rings and the stored files share this exact 46-byte layout, so
// members are read and written by value only, never through a pointer to one of them.
struct ReplayFrame
{
	int8_t nSteer;                  // steering x 127
	uint8_t nFlags;
	int16_t anAngles[3];            // Euler angles, 65536 = one turn
	int16_t nCameraHeading;         // 65536 = one turn
	int16_t nTrickOffset;           // ring position of this frame's first event; -1 none
	int16_t anHand[2];              // the hand's grab values x 2048
	uint8_t aTouch[2][3];           // marker, x, y per touch; x and y 255 while not pressed
	float v3Position[3];
	float v3CameraPosition[3];
};
#pragma pack(pop)

static_assert(sizeof(ReplayFrame) == 46);
static_assert(offsetof(ReplayFrame, nCameraHeading) == 8);
static_assert(offsetof(ReplayFrame, nTrickOffset) == 10);
static_assert(offsetof(ReplayFrame, anHand) == 12);
static_assert(offsetof(ReplayFrame, aTouch) == 16);
static_assert(offsetof(ReplayFrame, v3Position) == 22);
static_assert(offsetof(ReplayFrame, v3CameraPosition) == 34);

// What the play step gathers for one recorded frame.
struct ReplayNodeValues
{
	bool bParkLoaded = false;
	int32_t nPlayTick = 0;
	float fSpeedSquared = 0.0f;         // the board's squared linear speed
	float fSteer = 0.0f;
	uint8_t nFlags = 0;                 // every flag bit but the key bit, which the ring decides
	float afHand[2] = {};               // the hand's two grab values; 0 while it holds nothing
	const TouchPanel* pTouchPanel = nullptr;   // touches 0 and 1 are recorded
	VL::Vec3 v3Position;
	VL::EulerAngles eaAngles;           // the board's orientation
	VL::Vec3 v3CameraPosition;
	float fCameraHeading = 0.0f;        // radians
};

// One ring of recorded frames and, beside it, the ring of the trick events that happened in them.
class Replay
{
public:
	int32_t nFrames = 0;                // frames held, 0..7200
	ReplayFrame* pFrames = nullptr;
	int32_t nPlayIndex = 0;
	int32_t nWriteIndex = 0;            // slot of the next recorded frame
	int32_t nTrickBytes = 0;            // (nTrickWrite - nTrickStart) modulo 2048
	int32_t nTrickStart = 0;            // ring position of the oldest event byte
	int32_t nTrickWrite = 0;
	uint8_t trickRing[k_nReplayTrickRingBytes] = {};
	// Playback of this ring through Game::pReplay: 1 stops on the newest frame instead of starting
	// over; 1 shows a combo's end as its multiplier instead of its score.
	int32_t nHoldAtEnd = 0;
	int32_t nShowMultiplier = 0;

	// Empties the recording and the ghost's events (its frames stay), and takes the start frame.
	static void Reset();

	// Starts playback of g_buffer at its oldest frame. In a mission with a start, and when watching
	// the last run, the board and the camera go back to where that run began.
	static void Restart();
	// Puts the camera where the frame being played recorded it, looking at the board, unless the
	// frame was filmed by the crash view.
	static void ForceCameraPosition();
	// Shows the name of every grind the recording holds as a HUD message.
	static void CalculateScoreFromReplay();

	// Records one step into g_buffer.
	static void AddNode(const ReplayNodeValues& values);

	// Event appends to g_buffer; each belongs to the frame recorded last and is dropped while
	// nothing has been recorded.
	static void AddTrick(int32_t nTrick, uint8_t nQuality);
	static void AddGrind(int32_t nGrind, uint16_t nQuality);
	static void AddGrindStart();
	static void AddTrickStart();
	static void AddLateTrickStart();
	// k_nReplayComboLanded or k_nReplayComboLost; any other code is ignored.
	static void AddComboEnd(uint8_t nMarker);

	// Reads the event whose code byte is at nPosition (the caller has skipped its frame index)
	// from a 2048-byte ring, and moves nPosition past it. Bits 0-15 id, 16-23 raw code, 24-31
	// kind, 32-47 quality.
	static uint64_t GetTrickDataFromBuffer(const uint8_t* pBytes, int& nPosition);

	// The newest nFrames frames of g_buffer (all when 0 or more than held) as a block in
	// g_compressed; null when nothing is recorded. The second argument is not read.
	static ReplayCompressedHeader* Compress(int nFrames, int nUnused);
	// Checks the nBytes the caller holds and decodes them into g_buffer and g_ghost: 1 on
	// success, 0 when the block is damaged (nothing changed) or its run is not valid (the ghost
	// is filled all the same).
	static uint32_t Decompress(ReplayCompressedHeader* pHeader, size_t nBytes);
};

// The event value layout of GetTrickDataFromBuffer.
inline int32_t ReplayEvent_Id(uint64_t nEvent) { return int32_t(nEvent & 0xFFFF); }
inline uint8_t ReplayEvent_Code(uint64_t nEvent) { return uint8_t(nEvent >> 16); }
inline uint8_t ReplayEvent_Kind(uint64_t nEvent) { return uint8_t(nEvent >> 24); }
inline uint32_t ReplayEvent_Quality(uint64_t nEvent) { return uint32_t((nEvent >> 32) & 0xFFFF); }

// The board, still, at a run's start pose, and the camera at its start position looking at it.
void Replay_PlaceAtStart(const VL::Vec3& v3Position, const VL::EulerAngles& eaAngles, const VL::Vec3& v3CameraPosition);
// Calls pfnEvent with every whole event of the ring, oldest first (GetTrickDataFromBuffer's value).
void Replay_ForEachEvent(const Replay& replay, void (*pfnEvent)(uint64_t nEvent, void* pUser), void* pUser);

// Told of every event the trick detector reports, whether or not a frame holds it, so that a test
// can follow the detector without recording frames. Null (the default) tells no one.
using ReplayEventListener = void (*)(uint64_t nEvent, void* pUser);
void Replay_SetEventListener(ReplayEventListener pfnListener, void* pUser);

// The fixed blocks of both rings and of g_compressed, through the engine's counted allocation;
// then both rings are cleared as at start-up. A second call keeps the blocks it already has.
bool Replay_InitialiseBuffers();
void Replay_FinaliseBuffers();

extern Replay g_buffer;             // the recording; also the decoder's working ring
extern Replay g_ghost;              // the ghost and the demonstrations

extern VL::Vec3 g_v3ReplayStartPos;
extern VL::Vec3 g_v3ReplayStartCamPos;
extern VL::EulerAngles g_eaReplayStartAngles;
extern bool g_bReplayJustRespawned; // the next recorded frame is a key frame

extern float g_fGhostTime;
extern bool g_bGhostAtEnd;
extern VL::MFrame g_ghostTransform;
extern VL::MFrame g_ghostTransformInterpolated;
extern VL::MFrame g_ghostNextTrickTransform;
extern VL::MFrame g_ghostNextTrickStartTransform;
extern bool g_bGhostNextTrickSet;
extern bool g_bGhostNextTrickStartSet;

extern int32_t s_nOffsetIndex;              // frames the last Compress took
extern bool s_bNewTrickRepresentation;      // events read as blocks of versions 0 and 1 wrote them
extern bool g_bHasRotation;                 // frames carry a camera heading

// The colour of the ghost's next-trick marker, four bytes in memory order.
extern uint32_t g_nGhostNextTrickColour;
// The trick matcher's copy of the ghost's event ring, filled when a follow mission starts; a
// matched event's code byte is overwritten here so that it never matches again.
constexpr int32_t k_nGhostTricksForMatchBytes = k_nReplayTrickRingBytes;
extern uint8_t g_pnGhostTricksForFindMatchingTrick[k_nGhostTricksForMatchBytes];
