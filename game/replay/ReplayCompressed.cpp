/*
 * Packs a window of recorded replay frames into one block and unpacks such a block into the replay
 * rings. Replay::Compress fits the motion, loosening its tolerance while the records stay too
 * large, then thins the two touch tracks, copies the trick events and hand states, and writes the
 * header last. Replay::Decompress checks the whole block before it decodes anything, because the
 * decoding steps carry few bounds checks of their own. Both directions share RunStep, TouchCurve
 * and the half-float conversions, so the compressor can test what a decoder will produce.
 * ReplayCompressed_InitialiseBuffers must run first, and both directions use the same work block,
 * g_compressed.
 */
#include "game/replay/ReplayCompressed.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/Allocation.h"
#include "game/control/TouchPanel.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "protocol/ReplayBlob.h"

// The block checker has its own copies of these constants. If one drifted from the game's value,
// blocks would be checked against a layout other than the one written here.
static_assert(k_nReplayBlobHeaderBytes == sizeof(ReplayCompressedHeader));
static_assert(k_nReplayBlobNewestVersion == k_nReplayCompressedVersion);
static_assert(k_nReplayBlobMaxBytes == k_nReplayBlockBytes);
static_assert(k_nReplayBlobMaxFrames == k_nReplayFrames);
static_assert(k_nReplayBlobTrickBytes == k_nReplayTrickRingBytes);
static_assert(k_nReplayBlobRecordBytes == k_nReplayRecordBytes);
static_assert(k_nReplayBlobTouchKeySize == k_nReplayTouchKeySize);
static_assert(k_nReplayBlobStateChangeSize == k_nReplayStateChangeSize);
static_assert(k_nReplayBlobMaxStateChanges == k_nReplayMaxStateChanges);

ReplayCompressedBuffer g_compressed;
int32_t s_nCompressPasses = 0;

namespace
{

constexpr size_t k_nHeaderBytes = sizeof(ReplayCompressedHeader);
// A run's frame count is stored in one byte, so ChooseRun caps its candidates here.
constexpr int32_t k_nMaxRunFrames = 254;
constexpr int32_t k_nMaxTouchPasses = 12;
constexpr int32_t k_nMaxPasses = 20;
// Angle units per radian: 32768 units make a half turn, divided by the 3.14159 used below.
constexpr float k_fHeadingToUnits = 10430.387f;
constexpr float k_fHalfTurn = 3.14159f;
constexpr float k_fFullTurn = 6.28318f;
// Stands in the X byte when no finger is down. TouchByteOfCurve stops at 254 so that a curve can't
// produce this mark.
constexpr uint8_t k_nFingerUp = 255;

// The compressor's scratch: the window's true orientations and positions, made once per call.
VL::Mat33* s_pWindowRotations = nullptr;
VL::Vec3* s_pWindowPositions = nullptr;

// Little-endian fields at any byte offset.
uint16_t Get16(const uint8_t* p)
{
	return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float GetFloat(const uint8_t* p)
{
	const uint32_t nBits = Get32(p);
	float f;
	std::memcpy(&f, &nBits, sizeof(f));
	return f;
}

void Put16(uint8_t* p, uint32_t n)
{
	p[0] = uint8_t(n);
	p[1] = uint8_t(n >> 8);
}

void Put32(uint8_t* p, uint32_t n)
{
	Put16(p, n);
	Put16(p + 2, n >> 16);
}

uint32_t FloatBits(float f)
{
	uint32_t n;
	std::memcpy(&n, &f, sizeof(n));
	return n;
}

float WrapAngle(float f)
{
	if (f > k_fHalfTurn)
		f -= k_fFullTurn;
	else if (f < -k_fHalfTurn)
		f += k_fFullTurn;
	return f;
}

float HeadingRadians(uint16_t nHeading)
{
	return float(nHeading) * k_fReplayAngleUnit;
}

// Drops the low 8 bits, so 0x12FF becomes 0x12. Going through uint16_t keeps the sign bit as a
// plain top bit: -1 gives 0xFF.
uint8_t HighByte(int16_t nAngle)
{
	return uint8_t(uint16_t(nAngle) >> 8);
}

// Puts the stored bytes back as high bytes with zero low bytes. The compressor uses this as well,
// so it measures errors from the coarse orientation the decoder sees and not from the recorded
// one.
VL::Mat33 RotationOfBytes(const uint8_t* pnBytes)
{
	return ReplayPose_RotationOfAngles(int16_t(pnBytes[0] << 8), int16_t(pnBytes[1] << 8), int16_t(pnBytes[2] << 8));
}

// One frame of a run: the running increment takes its share of the two end increments, and the
// position moves by it. The compressor and the decoder both step with this, so they agree exactly.
void RunStep(VL::Vec3& v3P, VL::Vec3& v3V, const VL::Vec3& v3A1, const VL::Vec3& v3A0, int32_t i, int32_t n)
{
	// The share runs from 0 to (n - 1) / n and doesn't reach 1: with n = 4 the weights of A1 are
	// 0, 0.25, 0.5 and 0.75. A run of one frame therefore uses A0 alone. The increment changes
	// before the position does, and FitRun's sums depend on that order.
	const float t = float(i) / float(n);
	v3V += v3A1 * t + v3A0 * (1.0f - t);
	v3P += v3V;
}

// The rotation from one record's orientation to the next, as an axis and an angle.
struct RunRotation
{
	VL::Mat33 m33Start;
	VL::Vec3 v3Axis;
	float fAngle = 0.0f;

	RunRotation(const VL::Mat33& m33From, const VL::Mat33& m33To) : m33Start(m33From)
	{
		VL::Mat33 m33Delta;
		// The delta is To times the transpose of From, so applying it on the left of m33Start, as
		// At does, gives m33To at a share of 1.
		VL::Mat33::MulByTranspose(m33To, m33From, m33Delta);
		m33Delta.GetRotationAxisAndMagnitude(v3Axis, fAngle);
	}

	// The orientation after the given share of the rotation.
	VL::Mat33 At(float fShare) const
	{
		VL::Mat33 m33Turn;
		m33Turn.SetRotation(v3Axis, fAngle * fShare);
		return m33Turn * m33Start;
	}
};

// ---- touch tracks ------------------------------------------------------------------------------

struct TouchKey
{
	// Frames from this key to the next one. The last key's value isn't used for timing, as that
	// key sits on the last frame.
	uint8_t nDuration;
	uint8_t nX;
	uint8_t nY;
};

static_assert(sizeof(TouchKey) == k_nReplayTouchKeySize);

bool IsUp(const TouchKey& key)
{
	return key.nX == k_nFingerUp;
}

// The decoder's curve on the span from key 0 (at frame nF0) to key 1 (at nF1), with the keys before
// and after for the tangents, at a frame of the span: the value before truncation.
void TouchCurve(const TouchKey& keyBefore, const TouchKey& key0, const TouchKey& key1, const TouchKey& keyAfter,
	int32_t nFBefore, int32_t nF0, int32_t nF1, int32_t nFAfter, int32_t nFrame, float afValue[2])
{
	// A lifted finger has no position, so a neighbour stands in for it. With key1 up, the curve
	// heads back to key0's own place instead of towards 255.
	const TouchKey& keyP1 = IsUp(key1) ? key0 : key1;
	const TouchKey& keyPn = IsUp(keyAfter) ? keyP1 : keyAfter;
	const TouchKey& keyPp = IsUp(keyBefore) ? key0 : keyBefore;
	const float fSpan = float(nF1 - nF0);
	const float s = float(nFrame - nF0) / fSpan;
	const float s2 = s * s;
	const float s3 = s2 * s;
	// Tangents are scaled by the span's part of the distance between the outer keys, which allows
	// for uneven spacing. With X 10, 20, 30 at frames 0, 4, 8 and a span from 4 to 8, the scale is
	// 4 / 8 and the start tangent (30 - 10) * 0.5 = 10.
	const int32_t nDen0 = nF1 - nFBefore;
	const int32_t nDen1 = nFAfter - nF0;
	const float fScale0 = nDen0 < 1 ? 1.0f : fSpan / float(nDen0);
	const float fScale1 = nDen1 < 1 ? 1.0f : fSpan / float(nDen1);
	// Cubic Hermite weights. At s = 0 only h00 is non-zero, so a key's own frame decodes to
	// exactly that key's bytes.
	const float h00 = 1.0f - 3.0f * s2 + 2.0f * s3;
	const float h01 = s2 * (3.0f - 2.0f * s);
	const float h10 = s - 2.0f * s2 + s3;
	const float h11 = s3 - s2;
	const float afP0[2] = {float(key0.nX), float(key0.nY)};
	const float afP1[2] = {float(keyP1.nX), float(keyP1.nY)};
	const float afPn[2] = {float(keyPn.nX), float(keyPn.nY)};
	const float afPp[2] = {float(keyPp.nX), float(keyPp.nY)};
	for (int a = 0; a < 2; ++a)
	{
		const float fT0 = (afP1[a] - afPp[a]) * fScale0;
		const float fT1 = (afPn[a] - afP0[a]) * fScale1;
		afValue[a] = afP0[a] * h00 + afP1[a] * h01 + fT0 * h10 + fT1 * h11;
	}
}

// Truncates rather than rounds, so 99.9 gives 99. The cubic can overshoot its keys, hence the
// clamp at both ends.
uint8_t TouchByteOfCurve(float f)
{
	const int32_t n = f <= 0.0f ? 0 : (f >= 254.0f ? 254 : int32_t(f));
	return uint8_t(n);
}

// ---- the block's layout ------------------------------------------------------------------------

// The header's rule lives with the wire formats, so the server checks blocks without the game.
using BlockLayout = ReplayBlobLayout;

// Fills layout with the counts and section offsets taken from the header. The result must be
// checked before any of them is used.
bool ReadLayout(const uint8_t* pBlock, size_t nBytes, BlockLayout& layout)
{
	return ReplayBlob_ReadLayout(pBlock, nBytes, layout);
}

struct MotionRecord
{
	// Steer, angles and heading belong to the record's last frame. The decoder interpolates
	// towards them from the record before.
	int8_t nSteer;
	// Holds for every frame of a run, which is why ChooseRun ends a run where the flags change.
	uint8_t nFlags;
	uint8_t nCount;
	uint8_t anAngles[3];
	uint16_t anLow[3];      // key: low halves of the position; run: A1 as half floats
	uint16_t anHigh[3];     // key: high halves; run: A0
	uint16_t nHeading;
};

MotionRecord ReadRecord(const uint8_t* p, int32_t nRecordBytes)
{
	MotionRecord record;
	record.nSteer = int8_t(p[0]);
	record.nFlags = p[1];
	record.nCount = p[2];
	for (int a = 0; a < 3; ++a)
	{
		record.anAngles[a] = p[3 + a];
		record.anLow[a] = Get16(p + 6 + 2 * a);
		record.anHigh[a] = Get16(p + 12 + 2 * a);
	}
	// Shorter records end before the heading, so reading it would take bytes of the next record.
	// DecodeMotion then writes a heading of 0.
	record.nHeading = nRecordBytes >= k_nReplayRecordBytes ? Get16(p + 18) : 0;
	return record;
}

void WriteRecord(uint8_t* p, const MotionRecord& record)
{
	p[0] = uint8_t(record.nSteer);
	p[1] = record.nFlags;
	p[2] = record.nCount;
	for (int a = 0; a < 3; ++a)
	{
		p[3 + a] = record.anAngles[a];
		Put16(p + 6 + 2 * a, record.anLow[a]);
		Put16(p + 12 + 2 * a, record.anHigh[a]);
	}
	Put16(p + 18, record.nHeading);
}

// Joins the two halves of each float's bits, so a key's position comes back exactly, unlike a
// run's.
VL::Vec3 KeyPosition(const MotionRecord& record)
{
	VL::Vec3 v3;
	for (int a = 0; a < 3; ++a)
	{
		const uint32_t nBits = uint32_t(record.anLow[a]) | (uint32_t(record.anHigh[a]) << 16);
		float f;
		std::memcpy(&f, &nBits, sizeof(f));
		v3[a] = f;
	}
	return v3;
}

VL::Vec3 HalfVector(const uint16_t anHalf[3])
{
	return VL::Vec3(Replay_HalfToFloat(anHalf[0]), Replay_HalfToFloat(anHalf[1]), Replay_HalfToFloat(anHalf[2]));
}

// Size of the event whose frame index is at nAt; 0 when it does not end within nEnd.
size_t EventSize(const uint8_t* pBytes, size_t nAt, size_t nEnd)
{
	// An event takes at least three bytes: a two-byte frame index and one code byte.
	if (nAt + 3 > nEnd)
		return 0;
	// The reader wraps at the ring's size: a copy keeps it inside this block's bytes.
	uint8_t anEvent[6] = {};
	// The rest of anEvent stays zero, so an event cut off by nEnd is still read from defined
	// bytes. The size test below then refuses it.
	std::memcpy(anEvent, pBytes + nAt + 2, std::min<size_t>(4, nEnd - nAt - 2));
	int nPosition = 0;
	Replay::GetTrickDataFromBuffer(anEvent, nPosition);
	// The reader moves nPosition past the code it read, which gives the code's length. That length
	// depends on s_bNewTrickRepresentation, so the caller must have set it for the block's
	// version.
	const size_t nSize = 2 + size_t(nPosition);
	return nAt + nSize <= nEnd ? nSize : 0;
}

// A place a block may start from (NaN fails the compare).
bool WithinStartExtent(const VL::Vec3& v3)
{
	return std::fabs(v3.x) <= k_fReplayBlobStartExtent && std::fabs(v3.y) <= k_fReplayBlobStartExtent
		&& std::fabs(v3.z) <= k_fReplayBlobStartExtent;
}

// Everything past the header that decoding relies on: the records cover exactly the frames, every
// frame lies where a block may start, the keys end on the last frame, the events are whole.
bool CheckBody(const uint8_t* pBlock, const BlockLayout& layout)
{
	// Positions are followed as the decoder makes them. A run decoded into the rings may be
	// compressed again from any window of its frames, and every reader refuses a block that starts
	// beyond the extent: a frame out there could never be written back, and no park reaches it.
	int32_t nCovered = 0;
	VL::Vec3 v3P, v3V;
	for (int32_t r = 0; r < layout.nRecords; ++r)
	{
		const MotionRecord record = ReadRecord(pBlock + layout.nRecordsAt + size_t(r) * size_t(layout.nRecordBytes), layout.nRecordBytes);
		if (record.nCount == 0)
			return false;
		if (record.nFlags & k_nReplayFlagKey)
		{
			// DecodeMotion writes one frame for a key whatever its count says. Any other count
			// would make the total checked here differ from the frames written there.
			if (record.nCount != 1)
				return false;
			v3P = KeyPosition(record);
			// A key also stops the motion, so a run after it starts from a zero increment.
			// DecodeMotion and CompressMotion do the same, and all three must agree.
			v3V.SetZero();
			if (!WithinStartExtent(v3P))
				return false;
		}
		else
		{
			const VL::Vec3 v3A1 = HalfVector(record.anLow);
			const VL::Vec3 v3A0 = HalfVector(record.anHigh);
			// Every frame is tested and not just the last, since a run can leave the extent and
			// come back.
			for (int32_t i = 0; i < record.nCount; ++i)
			{
				RunStep(v3P, v3V, v3A1, v3A0, i, record.nCount);
				if (!WithinStartExtent(v3P))
					return false;
			}
		}
		nCovered += record.nCount;
		if (nCovered > layout.nFrames)
			return false;
	}
	// Too few frames would leave old ring contents among the decoded ones.
	if (nCovered != layout.nFrames)
		return false;

	for (int t = 0; t < 2; ++t)
	{
		const uint8_t* pKeys = pBlock + layout.anKeysAt[t];
		int32_t nFrame = 0;
		// The last key's duration is left out. For 150 frames the durations before it must add up
		// to 149, for example 100 + 49.
		for (int32_t k = 0; k + 1 < layout.anKeys[t]; ++k)
		{
			const int32_t nDuration = pKeys[k * k_nReplayTouchKeySize];
			// A duration of at least 1 keeps the keys' frames strictly rising.
			if (nDuration < 1)
				return false;
			nFrame += nDuration;
			if (nFrame > layout.nFrames - 1)
				return false;
		}
		if (nFrame != layout.nFrames - 1)
			return false;
	}

	// The events are read in the representation of the block's version.
	const bool bSaved = s_bNewTrickRepresentation;
	// Set only for the walk over the events and put back afterwards, because a refused block must
	// not change how the events already in the rings are read. The loop breaks instead of
	// returning so that the old value is restored on failure too.
	s_bNewTrickRepresentation = layout.nVersion < 2;
	size_t nAt = layout.nTricksAt;
	const size_t nEnd = layout.nTricksAt + size_t(layout.nTrickBytes);
	bool bWhole = true;
	while (nAt < nEnd)
	{
		const size_t nSize = EventSize(pBlock, nAt, nEnd);
		if (nSize == 0)
		{
			bWhole = false;
			break;
		}
		nAt += nSize;
	}
	s_bNewTrickRepresentation = bSaved;
	return bWhole;
}

// ---- decoding ----------------------------------------------------------------------------------

void DecodeMotion(const uint8_t* pBlock, const BlockLayout& layout, ReplayFrame* pFrames)
{
	VL::Vec3 v3P, v3V;
	int32_t nFrame = 0;
	// Before the first record there is nothing to turn from, so it serves as its own predecessor:
	// a run at the start holds its end orientation, heading and steer throughout. RunWithinLimits
	// makes the same choice.
	MotionRecord previous = ReadRecord(pBlock + layout.nRecordsAt, layout.nRecordBytes);
	const bool bHeading = layout.nRecordBytes >= k_nReplayRecordBytes;
	for (int32_t r = 0; r < layout.nRecords; ++r)
	{
		const MotionRecord record = ReadRecord(pBlock + layout.nRecordsAt + size_t(r) * size_t(layout.nRecordBytes), layout.nRecordBytes);
		if (record.nFlags & k_nReplayFlagKey)
		{
			// Frames are written without a bounds check. CheckBody has already shown that the
			// counts add up to layout.nFrames.
			ReplayFrame& frame = pFrames[nFrame++];
			v3P = KeyPosition(record);
			v3V.SetZero();
			for (int a = 0; a < 3; ++a)
			{
				frame.v3Position[a] = v3P[a];
				frame.anAngles[a] = int16_t(record.anAngles[a] << 8);
			}
			frame.nCameraHeading = int16_t(record.nHeading);
			frame.nFlags = record.nFlags;
			frame.nSteer = record.nSteer;
			previous = record;
			continue;
		}

		const int32_t n = record.nCount;
		const VL::Vec3 v3A1 = HalfVector(record.anLow);
		const VL::Vec3 v3A0 = HalfVector(record.anHigh);
		const RunRotation rotation(RotationOfBytes(previous.anAngles), RotationOfBytes(record.anAngles));
		const float fHeading0 = HeadingRadians(previous.nHeading);
		// Wrapped so that a heading crossing zero turns the short way and doesn't sweep almost a
		// full circle.
		const float fTurn = WrapAngle(HeadingRadians(record.nHeading) - fHeading0);
		for (int32_t i = 0; i < n; ++i)
		{
			ReplayFrame& frame = pFrames[nFrame++];
			RunStep(v3P, v3V, v3A1, v3A0, i, n);
			// Unlike the share in RunStep, this one reaches 1, so the run's last frame has the
			// record's own orientation.
			const float fShare = float(i + 1) / float(n);
			VL::EulerAngles angles;
			angles.Initialise(rotation.At(fShare));
			for (int a = 0; a < 3; ++a)
				frame.v3Position[a] = v3P[a];
			frame.anAngles[0] = ReplayPose_WrapUnits(angles.x * k_fHeadingToUnits);
			frame.anAngles[1] = ReplayPose_WrapUnits(angles.y * k_fHeadingToUnits);
			frame.anAngles[2] = ReplayPose_WrapUnits(angles.z * k_fHeadingToUnits);
			frame.nCameraHeading = bHeading ? ReplayPose_WrapUnits((fHeading0 + float(i + 1) * fTurn / float(n)) * k_fHeadingToUnits) : 0;
			// Integer interpolation, with the multiplication first to keep the fraction: from 10
			// to 13 over 2 frames gives 10 + 3 * 1 / 2 = 11, then 13.
			int32_t nSteer = previous.nSteer + (record.nSteer - previous.nSteer) * (i + 1) / n;
			frame.nSteer = int8_t(nSteer < -127 ? -127 : (nSteer > 127 ? 127 : nSteer));
			frame.nFlags = record.nFlags;
		}
		previous = record;
	}
}

// Walks the spans between neighbouring keys. With durations 4 and 3 before the last key, the spans
// cover frames 0 to 3 and 4 to 6, and frame 7 is written after the loop. Needs the key timing that
// CheckBody verified.
void DecodeTouches(const uint8_t* pBlock, const BlockLayout& layout, ReplayFrame* pFrames)
{
	for (int t = 0; t < 2; ++t)
	{
		// The cast works at any offset because TouchKey is made of single bytes and its size is
		// asserted to match the stored key.
		const TouchKey* pKeys = reinterpret_cast<const TouchKey*>(pBlock + layout.anKeysAt[t]);
		const int32_t nKeys = layout.anKeys[t];
		const int32_t nLast = layout.nFrames - 1;
		int32_t nFBefore = 0, nF0 = 0;
		int32_t nF1 = nKeys > 1 ? pKeys[0].nDuration : 0;
		for (int32_t j = 1; j < nKeys; ++j)
		{
			// The final span has no key beyond it, so its end key also serves as the one after, at
			// the same frame.
			const int32_t jAfter = j + 1 < nKeys ? j + 1 : nKeys - 1;
			const int32_t nFAfter = jAfter == j ? nF1 : nF1 + pKeys[j].nDuration;
			const TouchKey& key0 = pKeys[j - 1];
			for (int32_t f = nF0; f < nF1; ++f)
			{
				uint8_t* pTouch = pFrames[f].aTouch[t];
				pTouch[0] = 1;
				// An up key holds until the next key with no curve, so the finger comes down
				// exactly on that key's frame.
				if (IsUp(key0))
				{
					pTouch[1] = k_nFingerUp;
					pTouch[2] = k_nFingerUp;
					continue;
				}
				float afValue[2];
				TouchCurve(pKeys[j >= 2 ? j - 2 : 0], key0, pKeys[j], pKeys[jAfter], nFBefore, nF0, nF1,
					std::min(nFAfter, nLast), f, afValue);
				pTouch[1] = TouchByteOfCurve(afValue[0]);
				pTouch[2] = TouchByteOfCurve(afValue[1]);
			}
			// Moves the three key frames along by one span, so the loop needs no table of absolute
			// frames.
			nFBefore = nF0;
			nF0 = nF1;
			nF1 = nFAfter;
		}
		// The last frame is the last key's own.
		const TouchKey& keyLast = pKeys[nKeys - 1];
		uint8_t* pTouch = pFrames[nLast].aTouch[t];
		pTouch[0] = 1;
		pTouch[1] = IsUp(keyLast) ? k_nFingerUp : keyLast.nX;
		pTouch[2] = IsUp(keyLast) ? k_nFingerUp : keyLast.nY;
	}
}

// Whole oldest events are dropped until the rest fits the ring with its free byte.
void DecodeEvents(const uint8_t* pBlock, const BlockLayout& layout, Replay& replay)
{
	const uint8_t* pEvents = pBlock + layout.nTricksAt;
	const size_t nEnd = size_t(layout.nTrickBytes);
	size_t nStart = 0;
	// The block was checked to hold whole events, so every size here is above 0.
	while (nEnd - nStart > size_t(k_nReplayTrickRingHeld))
		nStart += std::max<size_t>(1, EventSize(pEvents, nStart, nEnd));
	// All bytes are copied, dropped events included, so an offset in the block's event section is
	// also the offset in the ring. Only nTrickStart skips the dropped ones.
	std::memcpy(replay.trickRing, pEvents, nEnd);
	replay.nTrickStart = int32_t(nStart);
	// The mask needs a ring size that is a power of two. A section that fills the ring exactly
	// wraps the write position to 0.
	replay.nTrickWrite = int32_t(nEnd) & (k_nReplayTrickRingBytes - 1);
	replay.nTrickBytes = int32_t(nEnd - nStart);
	for (size_t nAt = nStart; nAt < nEnd; nAt += std::max<size_t>(1, EventSize(pEvents, nAt, nEnd)))
	{
		const int32_t nFrame = Get16(pEvents + nAt);
		// Only the first event of a frame sets the offset, and later ones follow it in the ring.
		// This relies on Decompress having set the offsets to -1 beforehand.
		if (nFrame < k_nReplayFrames && replay.pFrames[nFrame].nTrickOffset == -1)
			replay.pFrames[nFrame].nTrickOffset = int16_t(nAt);
	}
}

void DecodeStateChanges(const uint8_t* pBlock, const BlockLayout& layout, ReplayFrame* pFrames)
{
	for (int32_t f = 0; f < k_nReplayFrames; ++f)
	{
		pFrames[f].anHand[0] = 0;
		pFrames[f].anHand[1] = 0;
	}
	// The last change at or before a frame is the one that holds there.
	for (int32_t g = 0; g < layout.nChangesHeld; ++g)
	{
		const uint8_t* pChange = pBlock + layout.nChangesAt + size_t(g) * k_nReplayStateChangeSize;
		const int16_t nHand0 = int16_t(Get16(pChange + 2));
		const int16_t nHand1 = int16_t(Get16(pChange + 4));
		// Fills from the change to the end of the storage, and the next change overwrites the
		// tail. Changes at 10 and 40 leave the first in frames 10 to 39. This needs the changes in
		// rising frame order, as CompressStateChanges writes them.
		for (int32_t f = Get16(pChange); f < k_nReplayFrames; ++f)
		{
			pFrames[f].anHand[0] = nHand0;
			pFrames[f].anHand[1] = nHand1;
		}
	}
}

// ---- compression -------------------------------------------------------------------------------

struct Window
{
	const Replay* pReplay = nullptr;
	int32_t nFrames = 0;
	int32_t nFirstSlot = 0;

	// Index 0 is the window's oldest frame. One subtraction is enough because nFirstSlot and i are
	// both below the ring's frame count: with 600 frames and first slot 590, index 15 is slot 5.
	const ReplayFrame& operator[](int32_t i) const
	{
		int32_t nSlot = nFirstSlot + i;
		if (nSlot >= pReplay->nFrames)
			nSlot -= pReplay->nFrames;
		return pReplay->pFrames[nSlot];
	}
};

struct RunFit
{
	VL::Vec3 v3A1;
	VL::Vec3 v3A0;
};

struct PassState
{
	// Largest allowed angle, in radians, for both orientation and camera heading.
	float fRotationLimit = 0.0f;
	// Compared with squared lengths, so it is a squared distance.
	float fStepLimit = 0.0f;
	// Weight of a run's inner frames against its last one.
	float fWeight = 0.0f;
	// v3P and v3V are the position and increment the decoder will have after the records written
	// so far. v3Q is the true position of the last frame covered, from which the next true step is
	// measured.
	VL::Vec3 v3P, v3V, v3Q;
	MotionRecord previous{};
	bool bHasPrevious = false;
};

// Sends a vector through the stored half-float form and back, so that a limit test sees the
// rounding the decoder will see.
VL::Vec3 Halved(const VL::Vec3& v3)
{
	return VL::Vec3(Replay_HalfToFloat(Replay_FloatToHalf(v3.x)), Replay_HalfToFloat(Replay_FloatToHalf(v3.y)),
		Replay_HalfToFloat(Replay_FloatToHalf(v3.z)));
}

// The two end increments that best carry the decoder's running position and increment over n
// frames from s, balancing the positions against the steps.
RunFit FitRun(const PassState& pass, int32_t s, int32_t n)
{
	const VL::Vec3* pP = s_pWindowPositions + s;
	RunFit fit;
	if (n >= 2)
	{
		double a11 = 0, a10 = 0, a21 = 0, a20 = 0;
		double ab1[3] = {}, ab2[3] = {};
		double fS1 = 0, fS0 = 0, fC1 = 0, fC0 = 0;
		for (int32_t k = 0; k < n; ++k)
		{
			const double t = double(k) / double(n);
			// fS1 and fS0 are the total shares of A1 and A0 in the increment after frame k, and
			// fC1 and fC0 their totals in the position. For n = 2 they go from 0, 1, 0, 1 to 0.5,
			// 1.5, 0.5, 2.5. They mirror RunStep and must change with it.
			fS1 += t;
			fS0 += 1.0 - t;
			fC1 += fS1;
			fC0 += fS0;
			// The last frame weighs 4n, 32 for a run of 8, because the next run starts from where
			// this one ends.
			const double fW = k == n - 1 ? 4.0 * n : double(pass.fWeight);
			a11 += fW * fC1;
			a10 += fW * fC0;
			a21 += fW * fS1;
			a20 += fW * fS0;
			const VL::Vec3& v3Before = k == 0 ? pass.v3Q : pP[k - 1];
			for (int a = 0; a < 3; ++a)
			{
				// What A1 and A0 have to supply: the true position less where the old increment
				// alone would lead, and below it the true step less that increment. Starting from
				// the decoder's position lets each fit absorb the error left by earlier runs.
				ab1[a] += fW * (double(pP[k][a]) - pass.v3P[a] - double(k + 1) * pass.v3V[a]);
				ab2[a] += fW * (double(pP[k][a]) - v3Before[a] - pass.v3V[a]);
			}
		}
		// Two equations for A1 and A0, one making the weighted position errors sum to zero and one
		// the step errors, solved by Cramer's rule.
		const double fDet = a11 * a20 - a10 * a21;
		if (fDet != 0.0 && std::isfinite(fDet))
		{
			for (int a = 0; a < 3; ++a)
			{
				fit.v3A1[a] = float((ab1[a] * a20 - a10 * ab2[a]) / fDet);
				fit.v3A0[a] = float((a11 * ab2[a] - a21 * ab1[a]) / fDet);
			}
			return fit;
		}
	}
	// For a single frame, or when the equations have no usable solution: the increment that lands
	// on the first frame. After it, v3V equals that frame's position less v3P.
	fit.v3A1 = pP[0] - pass.v3P - pass.v3V;
	fit.v3A0 = fit.v3A1;
	return fit;
}

// Whether a run of n >= 3 frames from s keeps its decoded steps and its orientations within the
// pass's limits.
bool RunWithinLimits(const Window& window, const PassState& pass, int32_t s, int32_t n, const RunFit& fit)
{
	const VL::Vec3 v3A1 = Halved(fit.v3A1);
	const VL::Vec3 v3A0 = Halved(fit.v3A0);
	const VL::Vec3* pP = s_pWindowPositions + s;
	VL::Vec3 v3P = pass.v3P, v3V = pass.v3V;
	float fLargest = 0.0f;
	for (int32_t k = 0; k < n; ++k)
	{
		RunStep(v3P, v3V, v3A1, v3A0, k, n);
		// Compares steps between frames rather than positions, so what is judged is how smoothly
		// the motion plays.
		const VL::Vec3 v3True = pP[k] - (k == 0 ? pass.v3Q : pP[k - 1]);
		const float e = (v3V - v3True).LengthSqrd();
		if (e > fLargest)
			fLargest = e * (k == n - 1 ? 1.0f : pass.fWeight);
	}
	// Leaving here spares a refused run the matrix work of the rotation test.
	if (fLargest > pass.fStepLimit)
		return false;

	const ReplayFrame& last = window[s + n - 1];
	// The end orientation is cut down to bytes first, as the record will hold it.
	uint8_t anBytes[3] = {HighByte(last.anAngles[0]), HighByte(last.anAngles[1]), HighByte(last.anAngles[2])};
	const VL::Mat33 m33End = RotationOfBytes(anBytes);
	const RunRotation rotation(pass.bHasPrevious ? RotationOfBytes(pass.previous.anAngles) : m33End, m33End);
	const uint16_t nHeading0 = pass.bHasPrevious ? pass.previous.nHeading : uint16_t(last.nCameraHeading);
	const float fHeading0 = HeadingRadians(nHeading0);
	const float fTurn = WrapAngle(HeadingRadians(uint16_t(last.nCameraHeading)) - fHeading0);
	for (int32_t k = 0; k < n; ++k)
	{
		const float fShare = float(k + 1) / float(n);
		const float fHeading = fHeading0 + fShare * fTurn;
		if (std::fabs(WrapAngle(fHeading - HeadingRadians(uint16_t(window[s + k].nCameraHeading)))) > pass.fRotationLimit)
			return false;
		VL::Mat33 m33Error;
		// The rotation left between the decoded and the recorded orientation. Its angle is the
		// error, whichever axis it is about.
		VL::Mat33::MulByTranspose(rotation.At(fShare), s_pWindowRotations[s + k], m33Error);
		VL::Vec3 v3Axis;
		float fAngle;
		m33Error.GetRotationAxisAndMagnitude(v3Axis, fAngle);
		if (std::fabs(fAngle) > pass.fRotationLimit)
			return false;
	}
	return true;
}

// Also the starting point for run records: CompressMotion calls it with the run's last frame, then
// replaces the flags, the count and the position halves.
MotionRecord KeyRecord(const ReplayFrame& frame)
{
	MotionRecord record{};
	record.nSteer = frame.nSteer;
	record.nFlags = frame.nFlags;
	record.nCount = 1;
	for (int a = 0; a < 3; ++a)
	{
		record.anAngles[a] = HighByte(frame.anAngles[a]);
		const uint32_t nBits = FloatBits(frame.v3Position[a]);
		record.anLow[a] = uint16_t(nBits);
		record.anHigh[a] = uint16_t(nBits >> 16);
	}
	record.nHeading = uint16_t(frame.nCameraHeading);
	return record;
}

// The length of the run from s: candidates grow by a quarter until one breaks a limit, meets a
// change of flags, or reaches the end of the window.
int32_t ChooseRun(const Window& window, const PassState& pass, int32_t s, RunFit& chosen)
{
	const int32_t nLeft = window.nFrames - s;
	const uint8_t nFlags = window[s].nFlags;
	int32_t nPrevious = 0;
	RunFit previousFit;
	int32_t n = 1;
	for (;;)
	{
		bool bLast = false;
		// Frames below nPrevious passed this test with an earlier candidate, so only the new ones
		// are compared.
		for (int32_t d = nPrevious > 1 ? nPrevious : 1; d < n; ++d)
		{
			if (window[s + d].nFlags != nFlags)
			{
				// The run stops just before the frame whose flags differ. If that gives the
				// previous length again, the saved fit is returned below without another test.
				n = d > nPrevious ? d : nPrevious;
				bLast = true;
				break;
			}
		}
		if (n == nPrevious)
		{
			chosen = previousFit;
			return nPrevious;
		}
		const RunFit fit = FitRun(pass, s, n);
		// Runs of one or two frames skip the limit test, so at least one frame is returned and
		// CompressMotion keeps advancing. A candidate that reaches the window's end counts as a
		// break: with 5 frames left and the limits kept, 1, 2, 3 and 4 are tried, 5 breaks, and
		// the run is 4 long, leaving one frame for the next.
		const bool bBreaks = s + n >= window.nFrames || (n >= 3 && !RunWithinLimits(window, pass, s, n, fit));
		if (bBreaks)
		{
			if (nPrevious == 0)
			{
				chosen = fit;
				return n;
			}
			chosen = previousFit;
			return nPrevious;
		}
		// The window's first record starts the decoder from position 0: one frame places it.
		if (bLast || n > k_nMaxRunFrames - 1 || !pass.bHasPrevious)
		{
			chosen = fit;
			return n;
		}
		nPrevious = n;
		previousFit = fit;
		// Gives 1, 2, 3, 4, 6, 8, 11, 14, 18 and so on. The + 1 keeps short runs growing while n /
		// 4 is still 0.
		n = n + n / 4 + 1;
		if (n > k_nMaxRunFrames)
			n = k_nMaxRunFrames;
		if (n > nLeft)
			n = nLeft;
	}
}

// Writes records from the start of pRecords on every call, so a later pass replaces an earlier
// one. Each record covers at least one frame, so there can't be more records than frames.
int32_t CompressMotion(const Window& window, float fTolerance, uint8_t* pRecords)
{
	PassState pass;
	// At tolerance 1 this is about ten degrees. The step limit below is a distance of 0.02 times
	// the tolerance, squared.
	pass.fRotationLimit = fTolerance * 0.17453279f;
	pass.fStepLimit = fTolerance * fTolerance * 0.0004f;
	pass.fWeight = fTolerance <= 100.0f ? 1.0f / fTolerance : 0.0f;
	int32_t nRecords = 0;
	int32_t s = 0;
	while (s < window.nFrames)
	{
		const ReplayFrame& frame = window[s];
		MotionRecord record;
		if (frame.nFlags & k_nReplayFlagKey)
		{
			record = KeyRecord(frame);
			// A key stores the full float bits, so the decoder's position equals the true one
			// here.
			pass.v3P = s_pWindowPositions[s];
			pass.v3Q = pass.v3P;
			pass.v3V.SetZero();
			s += 1;
		}
		else
		{
			RunFit fit;
			const int32_t n = ChooseRun(window, pass, s, fit);
			const ReplayFrame& last = window[s + n - 1];
			record = KeyRecord(last);
			record.nFlags = frame.nFlags;
			record.nCount = uint8_t(n);
			for (int a = 0; a < 3; ++a)
			{
				record.anLow[a] = Replay_FloatToHalf(fit.v3A1[a]);
				record.anHigh[a] = Replay_FloatToHalf(fit.v3A0[a]);
			}
			const VL::Vec3 v3A1 = HalfVector(record.anLow);
			const VL::Vec3 v3A0 = HalfVector(record.anHigh);
			// Replays the run with the rounded increments read back from the record, not with the
			// fit. Otherwise pass would drift away from the decoder and later fits would correct
			// the wrong error.
			for (int32_t i = 0; i < n; ++i)
				RunStep(pass.v3P, pass.v3V, v3A1, v3A0, i, n);
			pass.v3Q = s_pWindowPositions[s + n - 1];
			s += n;
		}
		WriteRecord(pRecords + size_t(nRecords) * k_nReplayRecordBytes, record);
		++nRecords;
		pass.previous = record;
		pass.bHasPrevious = true;
	}
	return nRecords;
}

// Thins one touch track of the window into keys at pKeys; returns the count kept.
int32_t CompressTouches(const Window& window, int t, TouchKey* pKeys)
{
	int32_t nKeys = window.nFrames;
	// Starts with one key per frame. The thinning below then works in place: nKept stays at or
	// below c, so a write can't overtake the keys still to be read.
	for (int32_t i = 0; i < nKeys; ++i)
	{
		const ReplayFrame& frame = window[i];
		pKeys[i] = TouchKey{1, frame.aTouch[t][1], frame.aTouch[t][2]};
		if (IsUp(pKeys[i]))
			pKeys[i].nY = k_nFingerUp;
	}
	bool bRemoved = true;
	for (int32_t nPass = 0; nPass < k_nMaxTouchPasses && bRemoved; ++nPass)
	{
		bRemoved = false;
		int32_t nKept = 1;
		int32_t nFLast = 0, nFBefore = 0;
		int32_t c = 1;
		while (c < nKeys)
		{
			TouchKey& last = pKeys[nKept - 1];
			const TouchKey key = pKeys[c];
			bool bRemove = false;
			// The window's last key must stay, since CheckBody wants the keys to end there, and
			// the joined duration has to fit in its byte.
			if (c + 1 < nKeys && last.nDuration + key.nDuration <= 255)
			{
				// A key is removed only between like states. Where the finger lands or lifts both
				// keys stay, which keeps the frame of the change exact.
				if (IsUp(last) && IsUp(key))
					bRemove = true;
				else if (!IsUp(last) && !IsUp(key))
				{
					const TouchKey& next = pKeys[c + 1];
					const int32_t nFNext = nFLast + last.nDuration + key.nDuration;
					const bool bHasAfter = c + 2 < nKeys;
					const TouchKey& after = bHasAfter ? pKeys[c + 2] : next;
					const int32_t nFAfter = bHasAfter ? nFNext + next.nDuration : nFNext;
					const TouchKey& before = nKept >= 2 ? pKeys[nKept - 2] : last;
					bRemove = true;
					// Tests against the recorded frames and not the keys of the last pass, so
					// errors don't add up from pass to pass.
					for (int32_t f = nFLast + 1; f < nFNext && bRemove; ++f)
					{
						const uint8_t* pTouch = window[f].aTouch[t];
						if (pTouch[1] == k_nFingerUp)
						{
							bRemove = false;
							break;
						}
						float afValue[2];
						TouchCurve(before, last, next, after, nFBefore, nFLast, nFNext, nFAfter, f, afValue);
						const double dx = double(afValue[0]) - pTouch[1];
						const double dy = double(afValue[1]) - pTouch[2];
						// A squared distance, so the curve may miss by at most 0.02 of a touch
						// unit.
						bRemove = dx * dx + dy * dy <= 0.0004;
					}
				}
			}
			if (bRemove)
			{
				last.nDuration = uint8_t(last.nDuration + key.nDuration);
				bRemoved = true;
				// The key after a removed one is kept untested this pass.
				++c;
			}
			// Reading pKeys[c] is valid after a removal too, because a key is removed only when
			// another follows it. For a still finger over nine frames the passes keep frames 0, 2,
			// 4, 6, 8, then 0, 4, 8, then 0, 8.
			const TouchKey kept = pKeys[c];
			nFBefore = nFLast;
			nFLast += pKeys[nKept - 1].nDuration;
			pKeys[nKept++] = kept;
			++c;
		}
		nKeys = nKept;
	}
	return nKeys;
}

// The events of the window's frames, their frame indices rebased on the window's first frame and
// written the way this version reads them (a decoded older block holds the older trick form).
int32_t CompressEvents(const Window& window, uint8_t* pOut)
{
	const Replay& replay = *window.pReplay;
	int32_t nStart = -1;
	// Finds the oldest frame in the window that has an event. From there the events lie one after
	// another up to the write position.
	for (int32_t i = 0; i < window.nFrames && nStart < 0; ++i)
		nStart = window[i].nTrickOffset;
	if (nStart < 0 || nStart >= k_nReplayTrickRingBytes || replay.nTrickBytes <= 0)
		return 0;
	const int32_t nMask = k_nReplayTrickRingBytes - 1;
	const int32_t nAvailable = (replay.nTrickWrite - nStart) & nMask;
	// The offset is outside the bytes the ring still holds, so the events it pointed to are gone.
	if (((nStart - replay.nTrickStart) & nMask) >= replay.nTrickBytes)
		return 0;
	// Slot of the window's first frame before wrapping. With write index 100 and a window of 60
	// the base is 40, and an event at slot 70 becomes frame 30. A wrapped window makes the base
	// negative, and the modulo below brings the index back into range.
	const int32_t nBase = replay.nWriteIndex - window.nFrames;
	int32_t nIn = 0, nOut = 0;
	while (nIn < nAvailable)
	{
		const int32_t nAt = (nStart + nIn) & nMask;
		const int32_t nOld = replay.trickRing[nAt] | (replay.trickRing[(nAt + 1) & nMask] << 8);
		if (nOld >= replay.nFrames)
			break;
		int nCode = (nAt + 2) & nMask;
		const uint64_t nEvent = Replay::GetTrickDataFromBuffer(replay.trickRing, nCode);
		// Masked because an event may run over the ring's end, which leaves nCode below nAt.
		const int32_t nSize = (nCode - nAt) & nMask;
		if (nIn + nSize > nAvailable)
			break;
		uint8_t anCode[3] = {ReplayEvent_Code(nEvent)};
		int32_t nCodeBytes = 1;
		const uint32_t nQuality = ReplayEvent_Quality(nEvent);
		if (ReplayEvent_Kind(nEvent) == k_nReplayEventTrick)
		{
			const int32_t nId = ReplayEvent_Id(nEvent);
			// Six low bits of the id go in the first byte and the rest in the second: id 200
			// becomes 8 and 3, as 3 * 64 + 8 = 200.
			anCode[0] = uint8_t(nId & 63);
			anCode[1] = uint8_t(nId >> 6);
			anCode[2] = uint8_t(nQuality);
			nCodeBytes = 3;
		}
		else if (ReplayEvent_Kind(nEvent) == k_nReplayEventGrind)
		{
			anCode[1] = uint8_t(nQuality);
			anCode[2] = uint8_t(nQuality >> 8);
			nCodeBytes = 3;
		}
		// When space runs out the newest events are left off. Staying within the held size means
		// DecodeEvents has nothing to drop.
		if (nOut + 2 + nCodeBytes > k_nReplayTrickRingHeld)
			break;
		int32_t nNew = (nOld - nBase) % k_nReplayFrames;
		if (nNew < 0)
			nNew += k_nReplayFrames;
		Put16(pOut + nOut, uint32_t(nNew));
		std::memcpy(pOut + nOut + 2, anCode, size_t(nCodeBytes));
		nOut += 2 + nCodeBytes;
		nIn += nSize;
	}
	return nOut;
}

int32_t CompressStateChanges(const Window& window, uint8_t* pOut)
{
	int32_t nChanges = 0;
	uint8_t nPreviousGrab = 0;
	for (int32_t i = 0; i < window.nFrames; ++i)
	{
		const ReplayFrame& frame = window[i];
		const uint8_t nGrab = frame.nFlags & k_nReplayFlagGrab;
		// Only the first frame of a grab is recorded. Grabs over frames 10 to 20 and 30 to 35 give
		// changes at 10 and 30, and the first one's hands hold until 30 when decoded.
		if (nGrab != 0 && nPreviousGrab == 0 && nChanges < k_nReplayMaxStateChanges)
		{
			uint8_t* pChange = pOut + size_t(nChanges) * k_nReplayStateChangeSize;
			Put16(pChange, uint32_t(i));
			Put16(pChange + 2, uint16_t(frame.anHand[0]));
			Put16(pChange + 4, uint16_t(frame.anHand[1]));
			++nChanges;
		}
		nPreviousGrab = nGrab;
	}
	return nChanges;
}

void* AllocateZeroed(size_t nBytes)
{
	void* p = VL::Allocate(nBytes);
	std::memset(p, 0, nBytes);
	return p;
}

// Takes the pointer by reference and clears it, so a second call does nothing and
// InitialiseBuffers knows to allocate again.
template <class T> void FreeBlock(T*& p)
{
	if (p)
		VL::Free(p);
	p = nullptr;
}

} // namespace

// Moves the exponent bias from 127 to 15, a difference of 112, and cuts the mantissa to 10 bits
// without rounding. -2.5 becomes 0xC100. Magnitudes below 2^-15 become 0 and lose their sign.
uint16_t Replay_FloatToHalf(float f)
{
	const uint32_t nBits = FloatBits(f);
	const uint32_t nExponent = (nBits >> 23) & 255;
	if (nExponent < 112)
		return 0;
	return uint16_t(((nBits >> 16) & 0x8000) | (((nExponent - 112) & 31) << 10) | ((nBits >> 13) & 0x3FF));
}

// Only the all-zero pattern means 0. Other values with a zero exponent field are read with the
// same bias as the rest, not as IEEE subnormals, which matches what Replay_FloatToHalf writes.
float Replay_HalfToFloat(uint16_t nHalf)
{
	if (nHalf == 0)
		return 0.0f;
	const uint32_t nBits = (uint32_t(nHalf & 0x8000) << 16) | ((((uint32_t(nHalf) >> 10) & 31) + 112) << 23) | (uint32_t(nHalf & 0x3FF) << 13);
	float f;
	std::memcpy(&f, &nBits, sizeof(f));
	return f;
}

uint64_t Replay_GetStoredLength(const ReplayCompressedHeader* pHeader)
{
	return ReplayBlob_GetStoredLength(reinterpret_cast<const uint8_t*>(pHeader));
}

// Can be called again without leaking, as only missing buffers are allocated.
bool ReplayCompressed_InitialiseBuffers()
{
	g_compressed.nCapacity = uint32_t(k_nReplayBlockBytes - k_nHeaderBytes);
	if (!g_compressed.pBlock)
		g_compressed.pBlock = static_cast<ReplayCompressedHeader*>(AllocateZeroed(k_nReplayBlockBytes));
	// Points into pBlock and owns nothing. Records are written straight to their final place
	// behind the header.
	g_compressed.pMotionRecords = reinterpret_cast<uint8_t*>(g_compressed.pBlock) + k_nHeaderBytes;
	if (!g_compressed.pTouchKeys)
		g_compressed.pTouchKeys = static_cast<uint8_t*>(AllocateZeroed(k_nReplayTouchKeyBytes));
	if (!s_pWindowRotations)
		s_pWindowRotations = new (VL::Allocate(sizeof(VL::Mat33) * size_t(k_nReplayFrameStorage))) VL::Mat33[k_nReplayFrameStorage];
	if (!s_pWindowPositions)
		s_pWindowPositions = new (VL::Allocate(sizeof(VL::Vec3) * size_t(k_nReplayFrameStorage))) VL::Vec3[k_nReplayFrameStorage];
	return true;
}

void ReplayCompressed_FinaliseBuffers()
{
	FreeBlock(g_compressed.pBlock);
	FreeBlock(g_compressed.pTouchKeys);
	g_compressed.pMotionRecords = nullptr;
	FreeBlock(s_pWindowRotations);
	FreeBlock(s_pWindowPositions);
}

// Returns the shared work block, not a copy: the next Compress or Decompress overwrites it, and
// the caller must not free it. A frame count outside 1 to the number held takes all frames.
// Returns null when there is nothing recorded or the buffers are missing.
ReplayCompressedHeader* Replay::Compress(int nFrames, int)
{
	const Replay& replay = g_buffer;
	if (replay.nFrames < 1 || !replay.pFrames || !g_compressed.pBlock || !s_pWindowRotations)
		return nullptr;
	Window window;
	window.pReplay = &replay;
	window.nFrames = nFrames > 0 && nFrames <= replay.nFrames ? nFrames : replay.nFrames;
	// The write index is one past the newest frame. With 600 frames, write index 100 and a window
	// of 150 this is -50, which wraps to slot 550.
	window.nFirstSlot = replay.nWriteIndex - window.nFrames;
	while (window.nFirstSlot < 0)
		window.nFirstSlot += replay.nFrames;
	while (window.nFirstSlot >= replay.nFrames)
		window.nFirstSlot -= replay.nFrames;
	s_nOffsetIndex = window.nFrames;

	for (int32_t i = 0; i < window.nFrames; ++i)
	{
		const ReplayFrame& frame = window[i];
		s_pWindowRotations[i] = ReplayPose_RotationOfAngles(frame.anAngles[0], frame.anAngles[1], frame.anAngles[2]);
		s_pWindowPositions[i] = VL::Vec3(frame.v3Position[0], frame.v3Position[1], frame.v3Position[2]);
	}

	uint8_t* pBlock = reinterpret_cast<uint8_t*>(g_compressed.pBlock);
	float fTolerance = 1.0f;
	int32_t nPreviousRecords = INT_MAX;
	int32_t nRecords = 0;
	s_nCompressPasses = 0;
	for (;;)
	{
		nRecords = CompressMotion(window, fTolerance, g_compressed.pMotionRecords);
		++s_nCompressPasses;
		// A looser pass that saves no records ends the search. The block then holds that pass, and
		// nRecords is its count, so the two still match.
		if (nRecords >= nPreviousRecords)
			break;
		nPreviousRecords = nRecords;
		// Integer division, so records of less than 49 KB are accepted. Otherwise the tolerance
		// doubles: 1, 2, 4 and so on.
		if ((nRecords * k_nReplayRecordBytes) / 1024 <= 48 || s_nCompressPasses >= k_nMaxPasses)
			break;
		fTolerance *= 2.0f;
	}

	// The sections follow each other without gaps: records, keys of track 0, keys of track 1,
	// events, state changes. They can be placed only once the final record count is known.
	size_t nAt = k_nHeaderBytes + size_t(nRecords) * k_nReplayRecordBytes;
	int32_t anKeys[2];
	for (int t = 0; t < 2; ++t)
	{
		// Both tracks share this scratch, so the first must be copied out before the second is
		// thinned.
		TouchKey* pKeys = reinterpret_cast<TouchKey*>(g_compressed.pTouchKeys);
		anKeys[t] = CompressTouches(window, t, pKeys);
		std::memcpy(pBlock + nAt, pKeys, size_t(anKeys[t]) * k_nReplayTouchKeySize);
		nAt += size_t(anKeys[t]) * k_nReplayTouchKeySize;
	}
	const int32_t nTrickBytes = CompressEvents(window, pBlock + nAt);
	nAt += size_t(nTrickBytes);
	const int32_t nChanges = CompressStateChanges(window, pBlock + nAt);

	const ReplayFrame& first = window[0];
	ReplayCompressedHeader header{};
	header.nVersion = k_nReplayCompressedVersion;
	header.nFrameCount = window.nFrames;
	header.nMotionRecordCount = uint32_t(nRecords);
	header.nTouchKeyCount0 = anKeys[0];
	header.nTouchKeyCount1 = anKeys[1];
	header.nRunValue = -1;
	header.fLevelTime = g_fLevelTime;
	header.nRespawnCount = g_nNumRespawns;
	header.nTrickEventBytes = uint32_t(nTrickBytes);
	header.nScreenWidth = uint16_t(g_touchPanel.nWidth);
	header.nScreenHeight = uint16_t(g_touchPanel.nHeight);
	for (int a = 0; a < 3; ++a)
	{
		header.afStartPosition[a] = first.v3Position[a];
		// Through uint16_t, a negative angle becomes its positive equivalent: -16384 counts as
		// 49152 units.
		header.afStartAngles[a] = float(uint16_t(first.anAngles[a])) * k_fReplayAngleUnit;
		header.afStartCameraPosition[a] = first.v3CameraPosition[a];
		header.afConstantsLow[a] = -1.0f;
		header.afConstantsHigh[a] = 2.0f;
	}
	header.nStateChangeCount = uint8_t(nChanges);
	std::memcpy(pBlock, &header, sizeof(header));
	return g_compressed.pBlock;
}

// Returns 1 with the replay in both g_buffer and g_ghost. A block that fails the checks returns 0
// and leaves both as they were. The last test can also return 0 after decoding: the ghost is then
// loaded and g_buffer is left empty. The caller's header is written to, so it must be writable.
uint32_t Replay::Decompress(ReplayCompressedHeader* pHeader, size_t nBytes)
{
	uint8_t* pSource = reinterpret_cast<uint8_t*>(pHeader);
	uint8_t* pWork = reinterpret_cast<uint8_t*>(g_compressed.pBlock);
	BlockLayout layout;
	if (!pWork || !g_buffer.pFrames || !g_ghost.pFrames || !ReadLayout(pSource, nBytes, layout) || !CheckBody(pSource, layout))
		return 0;

	Put32(pSource + 4, uint32_t(layout.nFrames));
	// memmove, since the source may be the work block itself, as returned by Compress.
	std::memmove(pWork, pSource, layout.nCopyBytes);
	Put16(pWork + 56, layout.nWidth);
	Put16(pWork + 58, layout.nHeight);
	pWork[136] = uint8_t(layout.nChanges);

	Replay& buffer = g_buffer;
	buffer.nFrames = layout.nFrames;
	buffer.nWriteIndex = layout.nFrames;
	// Set for good this time, unlike in CheckBody: the ring now holds events in this form, and
	// DecodeEvents below and a later CompressEvents read them by it.
	s_bNewTrickRepresentation = layout.nVersion < 2;
	g_bHasRotation = layout.nVersion > 2;

	ReplayFrame* pFrames = buffer.pFrames;
	DecodeMotion(pWork, layout, pFrames);
	DecodeTouches(pWork, layout, pFrames);
	// Must come before DecodeEvents, which fills only offsets that are still -1. Camera positions
	// are cleared because the block has none per frame.
	for (int32_t f = 0; f < k_nReplayFrames; ++f)
	{
		pFrames[f].nTrickOffset = -1;
		for (int a = 0; a < 3; ++a)
			pFrames[f].v3CameraPosition[a] = 0.0f;
	}
	DecodeEvents(pWork, layout, buffer);
	DecodeStateChanges(pWork, layout, pFrames);

	Replay& ghost = g_ghost;
	ghost.nFrames = layout.nFrames;
	std::memcpy(ghost.pFrames, pFrames, sizeof(ReplayFrame) * size_t(k_nReplayFrames));
	std::memcpy(ghost.trickRing, buffer.trickRing, sizeof(ghost.trickRing));
	ghost.nTrickStart = buffer.nTrickStart;
	ghost.nTrickWrite = buffer.nTrickWrite;
	ghost.nTrickBytes = buffer.nTrickBytes;
	ghost.nPlayIndex = 0;
	// The recording counts as empty until the header's time and respawn count have been accepted
	// below.
	buffer.nFrames = 0;
	buffer.nWriteIndex = 0;
	g_bGhostAtEnd = false;
	g_fGhostTime = 0.0f;
	g_bGhostNextTrickSet = false;
	g_bGhostNextTrickStartSet = false;
	g_ghostTransform = ReplayPose_Get(pFrames[0]);
	g_ghostTransformInterpolated = g_ghostTransform;

	const float fLevelTime = GetFloat(pWork + 40);
	const int32_t nRespawns = int32_t(Get32(pWork + 44));
	// Written as a negated comparison so that a NaN level time is refused as well.
	if (!(fLevelTime > 0.0f) || nRespawns < 0)
		return 0;
	buffer.nFrames = layout.nFrames;
	buffer.nWriteIndex = layout.nFrames;
	return 1;
}
