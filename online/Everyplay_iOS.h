#pragma once

#include "media/VideoCapture.h"

#include <cstdint>

// The glue between the game and gameplay video recording: the delegate that hears the recording
// library's events and hands them to whoever registered for them (the replay editor), the
// recording state words the editor, the frame and the callbacks share, and the callbacks
// themselves. Main thread only: the library's events arrive from the main queue.
class Everyplay_iOS : public VideoCaptureDelegate
{
public:
	void OnRecordingStarted() override;
	void OnRecordingStopped() override;
	void OnViewHidden() override;
};

// The delegate, made by the game's initialisation; null means no recording glue, and then no
// recording is started, stopped or restarted.
extern Everyplay_iOS* g_everyplayiOS;

// Run when the library reports a recording started, a recording stopped, and its view hidden;
// the argument is not used. Null means nobody listens.
extern void (*g_fnEveryplayRecordingStartedCallback)(void*);
extern void (*g_fnEveryplayRecordingFinishedCallback)(void*);
extern void (*g_fnEveryplayHiddenCallback)(void*);

extern bool g_bVideoRecordingOn;             // a replay video recording runs
extern bool g_bWaitingForVideoUi;            // a recording was ended and the library's view is expected
extern bool g_bNotReadyToEndRecording;       // a too-short recording was restarted
extern int32_t g_nVideoRecordingRestartCount;   // 0, 1 after the one restart, 10 once the editor ended it
extern float g_fVideoRecordTime;             // seconds the current recording has run
extern float g_fVideoRecordDelay;            // seconds before the replay moves in a new recording

// The replay's movement waits this long after the library reports a recording started.
constexpr float k_fVideoRecordStartDelay = 0.4f;
// A recording that stops by itself earlier than this is restarted once.
constexpr float k_fVideoRecordShortest = 1.0f;
// The restart counter once the editor ended the recording: never restarted.
constexpr int32_t k_nVideoRecordingEndedByEditor = 10;

// The recording library's capture; null without the glue.
VideoCapture* Everyplay_GetCapture();

// Sets the replay's start delay.
void EveryplayRecordingStartedCallback(void*);
// A stop too early in a recording that was never restarted restarts it once; any other stop
// merges the session's metadata and asks the library to play the recording.
void EveryplayRecordingFinishedCallback(void*);
// The library's view is gone: the editor may take input again (the replay editor defines it, as
// the owner of the controls it gives back).
void EveryplayHiddenCallback(void*);

// The text of a server user id as the session's "user_id": empty when not logged in (-1).
void Everyplay_UserIdText(int64_t nUserId, char* szText, int nSize);

// The game's initialisation: the delegate, and the local recorder as the library's instance,
// recording into the documents folder's "recordings". Needs no client id, secret or address.
// False when the delegate already exists.
bool Everyplay_Initialise();
// The game's shut-down: the library's instance and the delegate are released.
void Everyplay_Finalise();
