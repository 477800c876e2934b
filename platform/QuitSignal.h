#pragma once

// SIGTERM and SIGINT as a request to quit. The frame loop looks at the request between frames and
// ends the run the ordinary way (progress saved, files closed). A frame that never returns (a GL
// driver stuck in a draw) cannot look, so while frames run the process ends by itself a few
// seconds after the signal, and at once on a second signal. The start-up before the first frame
// and the ordinary end after the last have no such deadline: on a busy machine either can take
// longer than any grace, and cutting them short would only lose what they save; a second signal
// still ends them at once.

// Installs the handlers; before SDL starts, so that SDL keeps its own away from these signals.
void QuitSignal_Install();

// Puts back what the signals did before the install and forgets any request.
void QuitSignal_Uninstall();

// True once a quit signal has come.
bool QuitSignal_Requested();

// The frame loop begins, and ends: the grace covers what lies between.
void QuitSignal_FramesStarting();
void QuitSignal_FramesEnded();

// Seconds between the first signal and the forced end of a run that has not ended by then.
constexpr unsigned k_nQuitSignalGraceSeconds = 10;
