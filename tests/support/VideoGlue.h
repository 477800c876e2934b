#pragma once

#include "media/VideoCapture.h"
#include "online/Everyplay_iOS.h"

// The recording glue over a capture of the test's own, as the game's start-up makes it.
inline void VideoGlue_Install(VideoCapture& capture)
{
	g_everyplayiOS = new Everyplay_iOS();
	capture.SetDelegate(g_everyplayiOS);
	VideoCapture_SetShared(&capture);
}

// The glue gone again and the recording state words as a fresh start leaves them.
inline void VideoGlue_Remove()
{
	VideoCapture_SetShared(nullptr);
	delete g_everyplayiOS;
	g_everyplayiOS = nullptr;
	g_bVideoRecordingOn = false;
	g_bWaitingForVideoUi = false;
	g_bNotReadyToEndRecording = false;
	g_nVideoRecordingRestartCount = 0;
	g_fVideoRecordTime = 0.0f;
	g_fVideoRecordDelay = 0.0f;
}
