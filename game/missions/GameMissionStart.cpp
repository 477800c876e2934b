#include "game/frame/Game.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/missions/MissionState.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace
{
// The popup that tells the player a demonstration could not be shown: text 278, the mission's
// name in quotes, text 279.
constexpr int32_t k_nTextDemonstrationOf = 278;
constexpr int32_t k_nTextCouldNotBeLoaded = 279;

// A mission without a demonstration shows its start from this far behind the board.
constexpr float k_fIntroCameraBack = 10.0f;
// The follow distance around the ghost at the start of a run.
constexpr float k_fStartFollowRadius = 4.0f;
// The view blend a demonstration starts with.
constexpr float k_fViewBlendSeconds = 0.5f;

bool IsTimedScoreMission(MissionType eType)
{
	return eType == eMissionScore || eType == eMissionStreetLeague;
}

// Only in the menus: in play nobody is looking at the intro screen the popup would explain.
void ReportDemonstrationFailed(const MissionInfo& mission)
{
	if (g_eGameMode != eGameModeMenus || g_pUiManager == nullptr)
		return;
	WString text = g_localisationManager.GetText(k_nTextDemonstrationOf);
	text += L" '";
	text += mission.name;
	text += L"'";
	text += g_localisationManager.GetText(k_nTextCouldNotBeLoaded);
	g_pUiManager->DoPopupMessage(text, MissionLoadFailed, nullptr);
}

// The demonstration into the ghost and the recording, its start into the mission. 1 decoded,
// 0 not shown (reported), -1 not a demonstration of ours (ignored).
int LoadDemonstration(const MissionInfo& mission)
{
	DemonstrationFileContent content;
	const DemonstrationReadResult eRead = DemonstrationFile_Read(mission.szDemoFile, content);
	if (eRead == eDemonstrationRead_NotOurs)
		return -1;
	std::unique_ptr<uint8_t[]> pBlock(content.pBlock);
	ReplayCompressedHeader* pHeader = reinterpret_cast<ReplayCompressedHeader*>(pBlock.get());
	if (eRead != eDemonstrationRead_Ok || Replay::Decompress(pHeader, content.nBytes) != 1)
	{
		// A damaged download goes, so that it is fetched again; the bundle's copy stays.
		if (content.bFromSupport)
			DemonstrationFile_DeleteFromSupport(mission.szDemoFile);
		return 0;
	}
	MissionState& state = g_missionState;
	state.bHasStart = 1;
	state.v3StartPosition = VL::Vec3(pHeader->afStartPosition[0], pHeader->afStartPosition[1], pHeader->afStartPosition[2]);
	state.eaStartAngles = VL::EulerAngles(pHeader->afStartAngles[0], pHeader->afStartAngles[1], pHeader->afStartAngles[2]);
	state.v3StartCameraPosition = VL::Vec3(pHeader->afStartCameraPosition[0], pHeader->afStartCameraPosition[1],
		pHeader->afStartCameraPosition[2]);
	return 1;
}

// A mission without a demonstration: the board at the start frame, the camera settled behind it,
// and that start kept for the run.
void PlaceAtStartFrame(Game& game, const VL::MFrame& start)
{
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard)
	{
		pBoard->Clear();
		pBoard->SetFrame(start);
	}
	Camera* pCamera = g_pCamera;
	if (pCamera)
	{
		const VL::Vec3 v3Eye = start.v3Translation + start.m33Rotation[2] * k_fIntroCameraBack;
		pCamera->transform = VL::MFrame(start.m33Rotation, v3Eye);
		pCamera->v3Anchor = v3Eye;
		pCamera->LeaveSpecialViews();
		if (pBoard)
			pCamera->SettleBehind(pBoard);
	}
	MissionState& state = g_missionState;
	state.bHasStart = 1;
	state.v3StartPosition = start.v3Translation;
	state.eaStartAngles.Initialise(start.m33Rotation);
	state.v3StartCameraPosition = pCamera ? pCamera->transform.v3Translation : start.v3Translation;
	game.ClearVariablesOnStartOrRestartOrRespawn();
}
}   // namespace

void Game::StartMissionIntro()
{
	g_hud.NewMessageGroup();
	g_eGameType = eGameTypeMission;
	BackupPlayerPosition();
	ResetTrickState();
	MissionState cleared;
	cleared.nMission = g_missionState.nMission;
	cleared.bFromTutorial = g_missionState.bFromTutorial;
	cleared.bFromPlay = g_missionState.bFromPlay;
	g_missionState = cleared;
	TrickFlow_Finish(true);
	g_notificationSC.nPending = 0;

	const MissionInfo* pMission = MissionState_RunningMission();
	if (pMission == nullptr)
		return;
	if (pMission->szDemoFile == nullptr)
	{
		PlaceAtStartFrame(*this, pMission->startFrame);
		return;
	}

	if (Camera* pCamera = g_pCamera)
	{
		pCamera->nViewPending = 0;
		pCamera->fViewBlendTime = k_fViewBlendSeconds;
	}
	// The demonstration carries the board away while no ground contact is tracked, and Skip resumes
	// free skate wherever it left it: without a new run the first landing would count the whole way
	// from where the player stood as one long jump.
	AchievementState_RestartRun();
	const int nLoaded = LoadDemonstration(*pMission);
	if (nLoaded == 1)
	{
		Replay::Restart();
		g_missionState.nState = 1;
		g_missionState.nGhostTricks = MissionState_CountGhostTricks(g_buffer, pMission->eType == eMissionFollowLeader);
	}
	else if (nLoaded == 0)
	{
		ReportDemonstrationFailed(*pMission);
	}
}

void Game::StartMission(bool bRestart)
{
	if (bCrashed)
		GameStepCamera_ClearCrash(*this);
	ResetTrickState();
	g_hud.NewMessageGroup();

	g_eGameType = eGameTypeMission;
	g_nScore = 0;
	g_slsScoring.nLines = 0;
	std::fill(std::begin(g_slsScoring.pnLineScores), std::end(g_slsScoring.pnLineScores), 0);
	MissionState& state = g_missionState;
	state.nState = 2;
	state.fMissionTime = 0.0f;
	state.fFollowError = 0.0f;
	state.fMatchedTricks = 0.0f;
	state.nObjectiveCount = 0;
	state.fFollowRadius = k_fStartFollowRadius;
	state.bFollowStarted = 0;
	state.bGhostFinished = 0;

	const MissionInfo* pMission = MissionState_RunningMission();
	const MissionType eType = pMission ? pMission->eType : eMissionPush;
	if (eType == eMissionFollowLeader || eType == eMissionRepeatGhost)
		std::memcpy(g_pnGhostTricksForFindMatchingTrick, g_ghost.trickRing, sizeof(g_pnGhostTricksForFindMatchingTrick));
	Tricks_ClearRecentBuffer();
	if (IsTimedScoreMission(eType))
		g_fReadySetGoTime = k_fReadySetGoSeconds;
	else if (bRestart)
		g_hud.AddMessage(g_localisationManager.GetText(k_nTextMissionRestarted).GetChars(), 0, nullptr, 0.0f);

	if (state.bHasStart && pMission && (pMission->szDemoFile != nullptr || bRestart))
	{
		Replay_PlaceAtStart(state.v3StartPosition, state.eaStartAngles, state.v3StartCameraPosition);
		ClearVariablesOnStartOrRestartOrRespawn();
	}
	if (const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
		state.v3RunStartPosition = pBoard->frame.v3Translation;
	if (IsTimedScoreMission(eType))
		Replay::Reset();

	// The ghost starts over from its first frame.
	g_ghost.nPlayIndex = 0;
	g_bGhostAtEnd = false;
	g_fGhostTime = 0.0f;
	if (g_ghost.pFrames != nullptr && g_ghost.nFrames > 0)
		g_ghostTransform = ReplayPose_Get(g_ghost.pFrames[0]);
	g_ghostTransformInterpolated = g_ghostTransform;
	g_bGhostNextTrickSet = false;
	g_bGhostNextTrickStartSet = false;

	Resume();
	SetButtonVisibility();
	ClearVariablesOnStartOrRestartOrRespawn();
	g_fLastRespawnTime = g_fLevelTime;
}

void Game::FollowTheLeaderFinished()
{
	MissionState& state = g_missionState;
	state.bFinished = 1;
	// The result waits for the trick in progress to land or fail.
	if (g_eTrickStart != 0 || g_grindState.eGrind != 0 || g_nTrickBufferSize > 0)
		return;
	const MissionInfo* pMission = MissionState_RunningMission();
	if (pMission == nullptr)
		return;
	const int32_t nScore = MissionState_FollowScore(pMission->eType, state);
	if (nScore < 0)
		return;
	UpdateMissionStatsForScore(nScore);
	GoToMenuFromGame(&FormFactory_MissionFinished);
	// The park's mission markers show what the result just changed.
	WorldOverlayInitialise();
}

void Game_StartMission()
{
	g_game.StartMission(false);
}

void Game_StartMissionIntro()
{
	g_game.StartMissionIntro();
}

void Game_OnFadeOutToTutorial(UiFormFactory*, int, void*)
{
	g_missionState.bFromTutorial = 1;
	g_missionState.bFromPlay = 0;
	g_game.GoToMenuFromGame(&FormFactory_MissionIntro);
	g_game.StartMissionIntro();
}

void MissionLoadFailed(void*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Missions, nullptr, false);
	g_eGameType = eGameTypeFreeSkate;
	g_game.ResetTrickState();
	g_game.SetButtonVisibility();
}
