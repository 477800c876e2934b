#pragma once

// The flow run's operations on g_trickFlow (board/TrickState.h): a run is a chain of lines
// landed one after another without stalling; its end pays StarCredits and queues its score.

// Starts a fresh record (multiplier 1, inactive) whose replay starts at the game's run start
// tick and never at or before its floor tick; also empties the trick path and the recent tricks.
void TrickFlow_Reset();
// Ends an active run: its score is multiplied by the whole multiplier, paid in StarCredits and,
// with the crash option on and glitches off, queued as a flow score due 60 steps on (never after
// the run start tick when bCapDueTick). The recent tricks are emptied. Nothing while no run is
// active.
void TrickFlow_Finish(bool bCapDueTick);
// One step of the run (0.016 s whatever fDt says): ends it on a sharp turn or stop on level
// ground and when its clock reaches 30 s.
void TrickFlow_Update(float fDt);
