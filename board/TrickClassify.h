#pragma once

#include <cstdint>

// Turning the rotation the detector measured during a trick into one trick id, and the marker
// tricks recorded with it.

// How a trick began (g_eTrickStart): none, the pop from the tail or the nose, late in the air, out
// of a grind or slide.
constexpr int32_t k_eTrickStartNone = 0;
constexpr int32_t k_eTrickStartOllie = 1;
constexpr int32_t k_eTrickStartNollie = 2;
constexpr int32_t k_eTrickStartLate = 3;
constexpr int32_t k_eTrickStartFromGrind = 4;

// Radians to turns.
constexpr float k_fRadiansToTurns = 0.15915507f;

// The measured rotation of one trick, in turns.
struct TrickTurns
{
	float fImpossible = 0.0f;   // end over end, about the board's cross axis
	float fFlip = 0.0f;         // about the board's long axis
	float fSpin = 0.0f;         // the long axis turned in space
	float fBody = 0.0f;         // the rider's heading (the camera's)
	float fSpinAxisY = 1.0f;    // upright part of the accumulated spin axis
};

// What else decides how the rotation reads.
struct TrickReading
{
	bool bStartBoardReversed = false;   // the board's front pointed backwards at the start
	int32_t eTrickStart = 0;            // how the trick began (2: popped from the nose)
	float fSpinOffset = -0.05f;         // moves the board-spin bands (Trick_GetSpinBandOffset)
	bool bSpinCamButton = false;        // the spin-camera option
	// Travel now . travel at take-off, ground-normal parts removed: below -0.1 the board came
	// back the way it went.
	float fTravelDot = 0.0f;
};

// The board-spin band offset: a trick that starts from or lands on a board slide, tail slide or
// nose slide needs more spin before it counts as a half turn.
float Trick_GetSpinBandOffset(int32_t eGrind, int32_t eTrickStart, int32_t eTrickStartFromGrind);

// The trick id (0 to 359) of a measured rotation.
int32_t Trick_Classify(const TrickTurns& turns, const TrickReading& reading);

// Most ids one classified trick records.
constexpr int32_t k_nMaxRecordedIds = 3;

// The ids a classified trick records, in order: the nollie, late or riding-backwards markers,
// then the trick itself, unless it is a trick without rotation that the start does not name.
// bBufferEmpty: the combo holds nothing yet; each recorded id joins it. Returns the count.
int32_t Trick_GetRecordedIds(int32_t nTrick, int32_t eTrickStart, bool bRidingBackward, bool bMidAirTrigger,
	bool bBufferEmpty, int32_t pnIds[k_nMaxRecordedIds]);
