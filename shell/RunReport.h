#pragma once

#include <string>

// What a run leaves for a check from outside: a small JSON object about the game's state when the
// run ended (frames run, the game's 16 ms steps of any kind so far, whether the staged start-up
// finished, game mode and type, the park, the run's score, the tricks of the landed combos with
// their names and points, the gaps cleared, where the board is, the names of the screens
// constructed during the run in order, and the top screen at the end).
// A test aid, not a game feature.
std::string RunReport_Build(int nFramesRun);

// Writes RunReport_Build's text to the file; false, with one diagnostic line, when it cannot.
bool RunReport_Write(const char* szPath, int nFramesRun);
