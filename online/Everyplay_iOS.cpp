/*
 * Connects the game's replay recording to the shared capture object. Everyplay_Initialise makes
 * the delegate and a local recorder and joins them, after which the recorder's events pass through
 * the delegate to whichever callback pointers are set. When a recording finishes, the finished
 * callback either restarts a too-short one or attaches session data and plays it.
 * Everyplay_Finalise takes the setup apart again.
 */
#include "online/Everyplay_iOS.h"

#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "world/WorldInfo.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

Everyplay_iOS* g_everyplayiOS = nullptr;
void (*g_fnEveryplayRecordingStartedCallback)(void*) = nullptr;
void (*g_fnEveryplayRecordingFinishedCallback)(void*) = nullptr;
void (*g_fnEveryplayHiddenCallback)(void*) = nullptr;
bool g_bVideoRecordingOn = false;
bool g_bWaitingForVideoUi = false;
bool g_bNotReadyToEndRecording = false;
int32_t g_nVideoRecordingRestartCount = 0;
float g_fVideoRecordTime = 0.0f;
float g_fVideoRecordDelay = 0.0f;

namespace
{
// The recorder Everyplay_Initialise made (owned); the library's instance points to it.
LocalVideoCapture* s_pLocalCapture = nullptr;
}

void Everyplay_iOS::OnRecordingStarted()
{
	if (g_fnEveryplayRecordingStartedCallback)
		g_fnEveryplayRecordingStartedCallback(nullptr);
}

void Everyplay_iOS::OnRecordingStopped()
{
	if (g_fnEveryplayRecordingFinishedCallback)
		g_fnEveryplayRecordingFinishedCallback(nullptr);
}

void Everyplay_iOS::OnViewHidden()
{
	if (g_fnEveryplayHiddenCallback)
		g_fnEveryplayHiddenCallback(nullptr);
}

VideoCapture* Everyplay_GetCapture()
{
	return g_everyplayiOS ? VideoCapture_GetShared() : nullptr;
}

void EveryplayRecordingStartedCallback(void*)
{
	g_fVideoRecordDelay = k_fVideoRecordStartDelay;
}

void Everyplay_UserIdText(int64_t nUserId, char* szText, int nSize)
{
	if (nSize <= 0)
		return;
	if (nUserId == -1)
		szText[0] = 0;
	else
		std::snprintf(szText, size_t(nSize), "%lld", static_cast<long long>(nUserId));
}

void EveryplayRecordingFinishedCallback(void*)
{
	// NaN compares false, so an unknown time counts as too short.
	const bool bTooShort = !(g_fVideoRecordTime >= k_fVideoRecordShortest);
	// A first recording that stops at 0.6 s is started again and the counter becomes 1. If the
	// second also stops at 0.6 s, the counter is no longer 0, so that one is played.
	if (g_nVideoRecordingRestartCount == 0 && bTooShort)
	{
		g_bNotReadyToEndRecording = true;
		g_nVideoRecordingRestartCount = 1;
		if (VideoCapture* pCapture = Everyplay_GetCapture())
			pCapture->Start();
		return;
	}
	// Reset before the capture check, so the next recording has its restart again even when there
	// is nothing to play.
	g_nVideoRecordingRestartCount = 0;
	VideoCapture* pCapture = Everyplay_GetCapture();
	if (!pCapture)
		return;
	const bool bParkKnown = g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds;
	// An unknown world or a null name becomes empty text, because a std::string must not be built
	// from null.
	const char* szPark = bParkKnown && g_pWorldInfo[g_eCurrentWorld].szDisplayName ? g_pWorldInfo[g_eCurrentWorld].szDisplayName : "";
	// The longest int64_t text has 20 characters with its sign, so 24 bytes also hold the
	// terminator.
	char szUserId[24];
	Everyplay_UserIdText(VlServer_nUserId, szUserId, sizeof(szUserId));
	pCapture->MergeSessionData("skatepark", std::string(szPark));
	pCapture->MergeSessionData("realistic", bool(g_realism.bRealistic));
	pCapture->MergeSessionData("glitch", bool(g_bCheatGlitches));
	pCapture->MergeSessionData("skatepark_id", int64_t(g_eCurrentWorld));
	pCapture->MergeSessionData("user_id", std::string(szUserId));
	pCapture->PlayLastRecording();
}

bool Everyplay_Initialise()
{
	if (g_everyplayiOS)
		return false;
	g_everyplayiOS = new Everyplay_iOS();
	s_pLocalCapture = new LocalVideoCapture();
	const std::string sDocuments = Folders_GetDocuments();
	if (!sDocuments.empty())
		s_pLocalCapture->Initialise(sDocuments + "/recordings");
	s_pLocalCapture->SetDelegate(g_everyplayiOS);
	VideoCapture_SetShared(s_pLocalCapture);
	return true;
}

void Everyplay_Finalise()
{
	if (VideoCapture_GetShared() == s_pLocalCapture)
		VideoCapture_SetShared(nullptr);
	// The recorder goes before the delegate it points to.
	delete s_pLocalCapture;
	s_pLocalCapture = nullptr;
	delete g_everyplayiOS;
	g_everyplayiOS = nullptr;
}
