#pragma once

// SIGTERM and SIGINT as a request to quit. The frame loop looks at the request between frames and
// ends the run the ordinary way (progress saved, files closed). A frame that never returns (a GL
// driver stuck in a draw) cannot look, so the process ends by itself a few seconds after the
// signal, and at once on a second signal.

// Installs the handlers; before SDL starts, so that SDL keeps its own away from these signals.
void QuitSignal_Install();

// True once a quit signal has come.
bool QuitSignal_Requested();

// Seconds between the first signal and the forced end of a run that has not ended by then.
constexpr unsigned k_nQuitSignalGraceSeconds = 10;
