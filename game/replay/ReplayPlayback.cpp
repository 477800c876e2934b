/*
 * Rewinds the recorded run in g_buffer to its oldest frame, puts board and camera back at the
 * run's start, and reads camera positions and trick events out of the recording. Restart sets
 * nPlayIndex, and ForceCameraPosition reads the frame at that index. Grind names reach the HUD
 * through Replay_ForEachEvent, which decodes the event ring and hands each event to a callback.
 */
#include "game/replay/Replay.h"

#include <cstring>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/ReplayPose.h"
#include "media/LocalisationManager.h"

namespace
{

void LookAtBoard(Camera& camera, const VL::Vec3& v3Board)
{
	camera.LookAt(camera.transform.v3Translation, v3Board);
}

} // namespace

// The board is placed before the camera because the camera aims at the board's frame; with no
// board it aims at the given position instead.
void Replay_PlaceAtStart(const VL::Vec3& v3Position, const VL::EulerAngles& eaAngles, const VL::Vec3& v3CameraPosition)
{
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard)
	{
		pBoard->Clear();
		pBoard->SetFrame(VL::MFrame(ReplayPose_Rotation(eaAngles.x, eaAngles.y, eaAngles.z), v3Position));
	}
	if (g_pCamera)
	{
		g_pCamera->transform.v3Translation = v3CameraPosition;
		g_pCamera->v3Anchor = v3CameraPosition;
		LookAtBoard(*g_pCamera, pBoard ? pBoard->frame.v3Translation : v3Position);
	}
}

void Replay::Restart()
{
	Replay& replay = g_buffer;
	// With 300 as write index and 200 frames, play starts at 100. A difference below -1 means the
	// frames wrap round the ring, so play starts one past the write index, or at 0 when that runs
	// off the end.
	const int32_t d = replay.nWriteIndex - replay.nFrames;
	if (d >= 0)
		replay.nPlayIndex = d;
	else if (d == -1)
		replay.nPlayIndex = 0;
	else
		replay.nPlayIndex = replay.nWriteIndex + 1 >= k_nReplayFrames ? 0 : replay.nWriteIndex + 1;

	if (g_eGameType == eGameTypeMission && g_missionState.bHasStart)
		Replay_PlaceAtStart(g_missionState.v3StartPosition, g_missionState.eaStartAngles, g_missionState.v3StartCameraPosition);
	else if (g_eGameType == eGameTypeReplay)
		Replay_PlaceAtStart(g_v3ReplayStartPos, g_eaReplayStartAngles, g_v3ReplayStartCamPos);

	g_game.ClearScreenPresses();
}

void Replay::ForceCameraPosition()
{
	const Replay& replay = g_buffer;
	Camera* pCamera = g_pCamera;
	if (!pCamera || !replay.pFrames || replay.nPlayIndex < 0 || replay.nPlayIndex >= k_nReplayFrames)
		return;
	const ReplayFrame& frame = replay.pFrames[replay.nPlayIndex];
	// Crash-camera frames leave the camera as it is.
	if (frame.nFlags & k_nReplayFlagCrashCam)
		return;

	pCamera->LeaveSpecialViews();

	float afPosition[3];
	std::memcpy(afPosition, reinterpret_cast<const uint8_t*>(&frame) + offsetof(ReplayFrame, v3CameraPosition),
		sizeof(afPosition));
	const VL::Vec3 v3Position(afPosition[0], afPosition[1], afPosition[2]);
	pCamera->transform.v3Translation = v3Position;
	pCamera->v3Anchor = v3Position;
	if (g_pDynamicObjectSkateboard)
		LookAtBoard(*pCamera, g_pDynamicObjectSkateboard->frame.v3Translation);
}

namespace
{
void ShowGrindName(uint64_t nEvent, void*)
{
	// The id picks the grind's name, so ids from k_nNumGrinds up are skipped.
	const int32_t nId = ReplayEvent_Id(nEvent);
	if (ReplayEvent_Kind(nEvent) == k_nReplayEventGrind && nId < k_nNumGrinds)
		g_hud.AddMessage(g_localisationManager.GetText(Grind_GetNameId(nId)).GetChars(), k_nHudMessageSticky,
			nullptr, 0.0f);
}
}   // namespace

void Replay::CalculateScoreFromReplay()
{
	Replay_ForEachEvent(g_buffer, ShowGrindName, nullptr);
}

void Replay_ForEachEvent(const Replay& replay, void (*pfnEvent)(uint64_t nEvent, void* pUser), void* pUser)
{
	// The events are read from the oldest one held: after the ring has wrapped, position 0 lies
	// in the middle of some event.
	int32_t nLeft = replay.nTrickBytes;
	int nPosition = replay.nTrickStart;
	while (nLeft >= 3)
	{
		// An event is two bytes followed by its code, and decoding moves nNext past the code. From
		// position 10 the code is at 12; if nNext becomes 13, the length is 3. The mask keeps the
		// distance right across the ring's end.
		const int nCode = (nPosition + 2) & (k_nReplayTrickRingBytes - 1);
		int nNext = nCode;
		const uint64_t nEvent = Replay::GetTrickDataFromBuffer(replay.trickRing, nNext);
		const int32_t nLength = 2 + ((nNext - nCode) & (k_nReplayTrickRingBytes - 1));
		// An event longer than the bytes left is incomplete, so the walk ends without reporting
		// it.
		if (nLength > nLeft)
			break;
		nLeft -= nLength;
		nPosition = nNext;
		pfnEvent(nEvent, pUser);
	}
}
