#pragma once

#include <cstdint>

#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "engine/common/Vec3.h"

// The two tricks that are held rather than popped: the manual (the board rolls on the two wheels
// of one truck) and the wall ride (on its wheels up a vertical surface). These are their rules on
// the detector's records; the HUD, the replay and the combo's success are the caller's.

// What one step of the manual reads.
struct ManualStepInput
{
	int32_t nWheelsOnGround = 0;
	uint32_t nWhichWheelsOnGround = 0;
	bool bGrinding = false;
	bool bContact = false;          // a board part other than the wheels touched
	bool bBoardDown = false;        // a wheel or a contact
	float fSpeedSquared = 0.0f;
	bool bFacingForward = false;    // the camera's previous third axis . the board's Z axis >= 0
	VL::Vec3 v3Position;            // the board's, for the combo entry
};

// What the step did that the caller shows or records.
struct ManualStepResult
{
	int32_t nRegistered = -1;       // trick whose name to show, -1 none
	int32_t nRecorded = -1;         // trick that ended and is recorded, -1 none
	uint8_t nQuality = 0;           // its quality byte
	int32_t nPoints = 0;            // the points it added to the combo
};

// One step of the manual on g_manualState: counts the attempt, registers it at its threshold
// (which counts as trick time), earns 50/k points per step while it lasts, and ends it after five
// steps off its two wheels, recording it into the running combo.
ManualStepResult Manual_Step(const ManualStepInput& in);

// The manual's threshold and cap in the current scoring.
int32_t Manual_MaximumPoints();
int32_t Manual_OpeningThreshold();
int32_t Manual_InComboThreshold();

// Back to no manual; bNextInCombo keeps the count of manuals the combo already holds, plus one.
void Manual_Clear(bool bNextInCombo);

// The evaluation's result r corrected for the manual: a running attempt holds the combo open, and
// an attempt lost or a manual ended on the ground lands it.
int32_t Manual_CorrectResult(int32_t nResult, bool bBoardDown, bool bGrinding);

// What one step of the wall ride did.
struct WallRideStepResult
{
	bool bShowName = false;         // the ride has just begun to count
	bool bRecorded = false;         // it ended: trick 93 with nQuality
	uint8_t nQuality = 0;
	int32_t nPoints = 0;            // the points it added to the combo
};

// One step of the wall ride on g_wallRideState: ten steps on a wall begin it (quality 5), each
// further step moving faster than 0.5 along the wall adds 1 quality, up to 250; the eleventh step
// in a row off the wall ends it. fSlideSpeedSquared is the squared speed without the component
// along the board's up axis. Points go to the combo score.
WallRideStepResult WallRide_Step(bool bOnWall, float fSlideSpeedSquared);

// Appends a trick to the running combo (while it holds fewer than 128) and to the recent tricks;
// false when the combo is full.
bool Combo_AppendTrick(int32_t nTrick, const VL::Vec3& v3Position);

// Adds points to the running combo and keeps the flow's copy of it.
void Combo_AddPoints(int32_t nPoints);
