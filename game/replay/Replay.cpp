/*
 * Records play into g_buffer as two linked rings, one of fixed-size frames and one of
 * variable-length trick events. Replay::AddNode writes a frame, and the other Add methods attach
 * events to the newest frame through AppendEvent. Each event starts with its frame's index and
 * each frame holds the position of its first event, so both must be updated together when old data
 * is dropped. Replay_InitialiseBuffers has to come first, since nothing is recorded without frame
 * storage.
 */
#include "game/replay/Replay.h"

#include <cmath>
#include <cstring>

#include "board/DynamicObjectSkateboard.h"
#include "engine/Allocation.h"
#include "game/camera/Camera.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"

Replay g_buffer;
Replay g_ghost;

VL::Vec3 g_v3ReplayStartPos;
VL::Vec3 g_v3ReplayStartCamPos;
VL::EulerAngles g_eaReplayStartAngles;
bool g_bReplayJustRespawned = false;

float g_fGhostTime = 0.0f;
bool g_bGhostAtEnd = false;
VL::MFrame g_ghostTransform;
VL::MFrame g_ghostTransformInterpolated;
VL::MFrame g_ghostNextTrickTransform;
VL::MFrame g_ghostNextTrickStartTransform;
bool g_bGhostNextTrickSet = false;
bool g_bGhostNextTrickStartSet = false;

int32_t s_nOffsetIndex = 0;
bool s_bNewTrickRepresentation = false;
bool g_bHasRotation = true;

namespace
{

ReplayEventListener s_pfnEventListener = nullptr;
void* s_pEventListenerUser = nullptr;

// Both scales lie close to 65536 / (2 pi), about 10430.38, but they are not equal; swapping them
// would shift recorded values slightly.
constexpr float k_fAngleToUnits = 10430.2275f;     // radians to recorded angle units
constexpr float k_fHeadingToUnits = 10430.387f;

// The mask works as a modulo because the ring size is a power of two. It also brings negative
// differences back into range: 2050 gives 2 and -3 gives 2045.
int32_t Wrap(int32_t nPosition)
{
	return nPosition & (k_nReplayTrickRingBytes - 1);
}

// The range and NaN tests come before the cast because converting a float that does not fit an
// int32_t is undefined. Fractions are cut towards zero.
int32_t ClampTruncate(float f, int32_t nMin, int32_t nMax)
{
	if (std::isnan(f))
		return 0;
	if (f <= float(nMin))
		return nMin;
	if (f >= float(nMax))
		return nMax;
	return int32_t(f);
}

uint8_t TouchByte(int32_t nValue, int32_t nSize)
{
	if (nSize <= 0)
		return 0;
	// Widened to 64 bits so that the product cannot overflow. A touch at 400 on a panel 800 wide
	// gives 127.
	const int64_t nScaled = int64_t(nValue) * 254 / nSize;
	// 255 means "finger up": a touch past the table's edge stays on the edge.
	return uint8_t(nScaled < 0 ? 0 : (nScaled > 254 ? 254 : nScaled));
}

uint64_t EventValue(uint32_t nId, uint8_t nCode, uint8_t nKind, uint32_t nQuality)
{
	return uint64_t(nId & 0xFFFF) | (uint64_t(nCode) << 16) | (uint64_t(nKind) << 24) | (uint64_t(nQuality & 0xFFFF) << 32);
}

// Low byte first. Each byte's position is wrapped on its own, as an event may run across the
// ring's end.
int32_t EventFrameAt(const Replay& replay, int32_t nPosition)
{
	return replay.trickRing[Wrap(nPosition)] | (replay.trickRing[Wrap(nPosition + 1)] << 8);
}

// Bytes of the event that starts at nPosition, frame index included.
int32_t EventSizeAt(const Replay& replay, int32_t nPosition)
{
	// Decodes the event just to see where it ends: a marker takes 3 bytes, a recorded trick or
	// grind 5. A marker at 2046 ends at 1, and the wrapped difference is still 3.
	int nCode = Wrap(nPosition + 2);
	Replay::GetTrickDataFromBuffer(replay.trickRing, nCode);
	return Wrap(nCode - nPosition);
}

// Drops the oldest event; the frame it belonged to moves on to its next event, or to none.
void DropOldestEvent(Replay& replay)
{
	const int32_t nOldest = replay.nTrickStart;
	const int32_t nFrame = EventFrameAt(replay, nOldest);
	int32_t nSize = EventSizeAt(replay, nOldest);
	// Keeps the byte count from going below zero.
	if (nSize > replay.nTrickBytes)
		nSize = replay.nTrickBytes;
	replay.nTrickStart = Wrap(nOldest + nSize);
	replay.nTrickBytes -= nSize;
	// The frame's link is changed only if it points at the event being dropped; the range test
	// keeps a bad index away from pFrames.
	if (nFrame >= k_nReplayFrames || replay.pFrames[nFrame].nTrickOffset != nOldest)
		return;
	const bool bMore = replay.nTrickBytes > 0 && EventFrameAt(replay, replay.nTrickStart) == nFrame;
	replay.pFrames[nFrame].nTrickOffset = int16_t(bMore ? replay.nTrickStart : -1);
}

void AppendEvent(const uint8_t* pCode, int32_t nCodeBytes, uint64_t nValue)
{
	if (s_pfnEventListener)
		s_pfnEventListener(nValue, s_pEventListenerUser);

	Replay& replay = g_buffer;
	if (replay.nFrames < 1 || !replay.pFrames)
		return;
	// The newest frame lies just before the write slot, so with a write index of 0 it is the last
	// slot.
	const int32_t nFrame = replay.nWriteIndex < 1 ? k_nReplayFrames - 1 : replay.nWriteIndex - 1;
	const int32_t nBytes = nCodeBytes + 2;
	// Makes room by dropping whole events, oldest first, so that the start position is always on
	// an event's first byte.
	while (replay.nTrickBytes > 0 && replay.nTrickBytes + nBytes > k_nReplayTrickRingHeld)
		DropOldestEvent(replay);

	ReplayFrame& frame = replay.pFrames[nFrame];
	// Only a frame's first event sets the link; later ones follow it in the ring and are known by
	// their frame index.
	if (frame.nTrickOffset == -1)
		frame.nTrickOffset = int16_t(replay.nTrickWrite);
	// Room for the frame index and at most three code bytes, the most that any caller passes.
	uint8_t anEvent[2 + 3] = {uint8_t(nFrame), uint8_t(nFrame >> 8)};
	std::memcpy(anEvent + 2, pCode, size_t(nCodeBytes));
	for (int32_t i = 0; i < nBytes; ++i)
	{
		replay.trickRing[replay.nTrickWrite] = anEvent[i];
		replay.nTrickWrite = Wrap(replay.nTrickWrite + 1);
	}
	replay.nTrickBytes = Wrap(replay.nTrickWrite - replay.nTrickStart);
}

// The id and kind both come from the code byte: 193 is kind 0xC0 with id 1.
void AppendMarker(uint8_t nCode)
{
	AppendEvent(&nCode, 1, EventValue(nCode & 63u, nCode, nCode & 0xC0, 0));
}

// Without a board the earlier start pose is kept.
void TakeStartFrame()
{
	if (!g_pDynamicObjectSkateboard)
		return;
	const VL::MFrame& frame = g_pDynamicObjectSkateboard->frame;
	g_v3ReplayStartPos = frame.v3Translation;
	g_eaReplayStartAngles.Initialise(frame.m33Rotation);
	if (g_pCamera)
		g_v3ReplayStartCamPos = g_pCamera->transform.v3Translation;
}

// Needed even for zero-filled frames, because 0 is a valid ring position and would link every
// frame to an event there.
void ClearOffsets(Replay& replay)
{
	if (!replay.pFrames)
		return;
	for (int32_t i = 0; i < k_nReplayFrames; ++i)
		replay.pFrames[i].nTrickOffset = -1;
}

void ClearTrickCounters(Replay& replay)
{
	replay.nTrickBytes = 0;
	replay.nTrickStart = 0;
	replay.nTrickWrite = 0;
}

// Resets only the counters. The frames' old event links remain, which is why Replay::Reset also
// calls ClearOffsets.
void ClearRing(Replay& replay)
{
	replay.nFrames = 0;
	replay.nPlayIndex = 0;
	replay.nWriteIndex = 0;
	ClearTrickCounters(replay);
}

ReplayFrame* AllocateFrames(ReplayFrame* pFrames)
{
	if (pFrames)
		return pFrames;
	void* pBlock = VL::Allocate(sizeof(ReplayFrame) * size_t(k_nReplayFrameStorage));
	std::memset(pBlock, 0, sizeof(ReplayFrame) * size_t(k_nReplayFrameStorage));
	return static_cast<ReplayFrame*>(pBlock);
}

// Takes the pointer by reference to null it, so that a second call frees nothing and recording
// stops at its null tests.
void FreeFrames(ReplayFrame*& pFrames)
{
	if (pFrames)
		VL::Free(pFrames);
	pFrames = nullptr;
}

} // namespace

void Replay_SetEventListener(ReplayEventListener pfnListener, void* pUser)
{
	s_pfnEventListener = pfnListener;
	s_pEventListenerUser = pUser;
}

bool Replay_InitialiseBuffers()
{
	g_bReplayJustRespawned = true;
	g_buffer.pFrames = AllocateFrames(g_buffer.pFrames);
	g_ghost.pFrames = AllocateFrames(g_ghost.pFrames);
	if (!ReplayCompressed_InitialiseBuffers())
		return false;
	// The ghost's ring is cleared here because Replay::Reset clears only its events. Reset has to
	// follow the allocation, since ClearOffsets skips a ring without frames.
	ClearRing(g_ghost);
	Replay::Reset();
	return true;
}

void Replay_FinaliseBuffers()
{
	FreeFrames(g_buffer.pFrames);
	FreeFrames(g_ghost.pFrames);
	ClearRing(g_buffer);
	ClearRing(g_ghost);
	ReplayCompressed_FinaliseBuffers();
}

void Replay::Reset()
{
	ClearRing(g_buffer);
	ClearTrickCounters(g_ghost);
	TakeStartFrame();
	ClearOffsets(g_buffer);
	ClearOffsets(g_ghost);
	s_nOffsetIndex = 0;
	s_bNewTrickRepresentation = false;
	g_bHasRotation = true;
}

void Replay::AddNode(const ReplayNodeValues& values)
{
	Replay& replay = g_buffer;
	if (!replay.pFrames || !values.bParkLoaded || values.nPlayTick < 17)
		return;
	// Recording waits until the speed exceeds 0.1; after that a standing board is recorded too.
	// The negated test also turns away a NaN speed.
	if (replay.nFrames == 0 && !(values.fSpeedSquared > 0.01f))
		return;

	const int32_t nSlot = replay.nWriteIndex >= k_nReplayFrames || replay.nWriteIndex < 0 ? 0 : replay.nWriteIndex;
	// The oldest frame is overwritten: its events go with it.
	if (replay.nTrickBytes > 0 && replay.pFrames[nSlot].nTrickOffset == replay.nTrickStart)
	{
		// Must run before the slot is rewritten, as DropOldestEvent still updates the old frame's
		// link. A frame may own several events, hence the loop.
		while (replay.nTrickBytes > 0 && EventFrameAt(replay, replay.nTrickStart) == nSlot)
			DropOldestEvent(replay);
	}
	replay.nWriteIndex = nSlot + 1 >= k_nReplayFrames ? 0 : nSlot + 1;
	if (replay.nFrames < k_nReplayFrames)
		++replay.nFrames;

	ReplayFrame frame{};
	frame.nTrickOffset = -1;
	frame.nSteer = int8_t(ClampTruncate(values.fSteer * 127.0f, -127, 127));
	uint8_t nFlags = uint8_t(values.nFlags & ~k_nReplayFlagKey);
	// nFrames already counts this frame, so below 2 means the first one. The caller's own key bit
	// was masked off above.
	if (replay.nFrames < 2 || g_bReplayJustRespawned)
		nFlags |= k_nReplayFlagKey;
	g_bReplayJustRespawned = false;
	frame.nFlags = nFlags;
	// A hand value of 0.5 is stored as 1024; 16 and above stop at 32767.
	frame.anHand[0] = int16_t(ClampTruncate(values.afHand[0] * 2048.0f, -32768, 32767));
	frame.anHand[1] = int16_t(ClampTruncate(values.afHand[1] * 2048.0f, -32768, 32767));
	for (int i = 0; i < 3; ++i)
	{
		frame.v3Position[i] = values.v3Position[i];
		frame.v3CameraPosition[i] = values.v3CameraPosition[i];
	}
	frame.nCameraHeading = ReplayPose_WrapUnits(values.fCameraHeading * k_fHeadingToUnits);
	frame.anAngles[0] = ReplayPose_WrapUnits(values.eaAngles.x * k_fAngleToUnits);
	frame.anAngles[1] = ReplayPose_WrapUnits(values.eaAngles.y * k_fAngleToUnits);
	frame.anAngles[2] = ReplayPose_WrapUnits(values.eaAngles.z * k_fAngleToUnits);
	for (int t = 0; t < 2; ++t)
	{
		frame.aTouch[t][0] = 0;
		frame.aTouch[t][1] = 255;
		frame.aTouch[t][2] = 255;
		if (!values.pTouchPanel)
			continue;
		const TouchPanel& panel = *values.pTouchPanel;
		const TouchPanelEntry& entry = panel.entries[t];
		if (entry.nPressed)
		{
			frame.aTouch[t][1] = TouchByte(entry.nX, panel.nWidth);
			frame.aTouch[t][2] = TouchByte(entry.nY, panel.nHeight);
		}
	}
	// Stored with an event link of -1; events added from now until the next node attach to this
	// frame.
	replay.pFrames[nSlot] = frame;
}

void Replay::AddTrick(int32_t nTrick, uint8_t nQuality)
{
	// The id is split into its low six bits and a second byte: trick 70 is stored as 6 and 1, and
	// read back as 6 + 1 * 64. Keeping the first byte below 64 marks the event as a trick.
	const uint8_t anCode[3] = {uint8_t(nTrick & 63), uint8_t(nTrick / 64), nQuality};
	AppendEvent(anCode, 3, EventValue(uint32_t(nTrick), anCode[0], k_nReplayEventTrick, nQuality));
}

void Replay::AddGrind(int32_t nGrind, uint16_t nQuality)
{
	// Grind 5 with quality 300 becomes 0x85, 44, 1. Only six id bits fit beside the kind.
	const uint8_t anCode[3] = {uint8_t(k_nReplayEventGrind | (nGrind & 63)), uint8_t(nQuality), uint8_t(nQuality >> 8)};
	AppendEvent(anCode, 3, EventValue(uint32_t(nGrind & 63), anCode[0], k_nReplayEventGrind, nQuality));
}

void Replay::AddGrindStart()
{
	AppendMarker(193);
}

void Replay::AddTrickStart()
{
	AppendMarker(194);
}

void Replay::AddLateTrickStart()
{
	AppendMarker(195);
}

void Replay::AddComboEnd(uint8_t nMarker)
{
	if (nMarker == k_nReplayComboLanded || nMarker == k_nReplayComboLost)
		AppendMarker(nMarker);
}

uint64_t Replay::GetTrickDataFromBuffer(const uint8_t* pBytes, int& nPosition)
{
	int32_t p = Wrap(nPosition);
	uint32_t nCode = pBytes[p];
	uint32_t nKind = nCode & 0xC0;
	uint32_t nId = nCode & 63;
	// The same bytes are read differently under the two representations, so the flag must match
	// the ring's contents; EventSizeAt depends on it as well.
	if (!s_bNewTrickRepresentation)
	{
		if (nKind == k_nReplayEventTrick)
		{
			p = Wrap(p + 1);
			nId |= uint32_t(pBytes[p]) << 6;
		}
	}
	else if (nCode == 255)
	{
		// Here 255 is an escape: the next byte is the whole trick id, and it replaces the raw code
		// in the result.
		nKind = k_nReplayEventTrick;
		p = Wrap(p + 1);
		nId = nCode = pBytes[p];
	}
	p = Wrap(p + 1);
	uint32_t nQuality = 0;
	// Grinds carry two quality bytes and tricks one; the other kinds have none and report 0.
	if (nKind == k_nReplayEventGrind)
	{
		nQuality = pBytes[p] | (uint32_t(pBytes[Wrap(p + 1)]) << 8);
		p = Wrap(p + 2);
	}
	else if (nKind == k_nReplayEventTrick)
	{
		nQuality = pBytes[p];
		p = Wrap(p + 1);
	}
	// Handed back already wrapped, so the caller can use it directly as a ring position.
	nPosition = p;
	return EventValue(nId, uint8_t(nCode), uint8_t(nKind), nQuality);
}
