#pragma once

// The real board and camera, the game's UI manager with a plain screen open (popups need one), the
// English texts and fresh statistics: the mission start, its intro and the tutorial start are
// played on it.

#include "../screens/PopupSupport.h"
#include "BoardWithReplay.h"
#include "board/TrickState.h"
#include "game/control/GSensor.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/missions/MissionState.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/progress/Stats.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "screens/UiFormPopupMessage.h"
#include "support/GameUiFont.h"
#include "support/ParkMissions.h"
#include "support/ReplayScenes.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

inline void ExpectVec3Near(const VL::Vec3& a, const VL::Vec3& b, const char* szWhat, float fTolerance = 1e-4f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance) << szWhat;
	EXPECT_NEAR(a.y, b.y, fTolerance) << szWhat;
	EXPECT_NEAR(a.z, b.z, fTolerance) << szWhat;
}

// A mission with a demonstration: the tests below put theirs (or none) into the support folder and
// start the intro with StartIntroFromTheSupportFolder, so it does not matter which recordings the
// build ships.
inline bool MissionStart_HasADemonstration(const MissionInfo& mission)
{
	return mission.szDemoFile != nullptr;
}

// Where a demonstration starts, as its header carries it.
const VL::Vec3 k_v3DemoStart(12.0f, 0.5f, -7.0f);
const VL::EulerAngles k_eaDemoStart(0.1f, 0.6f, -0.05f);
const VL::Vec3 k_v3DemoCamera(12.0f, 4.0f, -15.0f);

// What a mission start, its intro and leaving play change besides the mission itself, kept at the
// fixture's start and put back at its end so that later tests find play as it was.
struct PlayGlobals
{
	void Take()
	{
		tilt = g_tiltControls;
		gsensor = g_gsensor;
		fLevelTime = g_fLevelTime;
		fLastRespawnTime = g_fLastRespawnTime;
		fReadySetGoTime = g_fReadySetGoTime;
		bSoundLoopsOff = g_bSoundLoopsOff;
		nPlayTick = g_game.nPlayTick;
		bCrashed = g_game.bCrashed;
		fCrashTime = g_game.fCrashTime;
		nScore = g_nScore;
		sls = g_slsScoring;
		notification = g_notificationSC;
		eMode = g_eGameMode;
		eType = g_eGameType;
		nWorld = g_eCurrentWorld;
		hud = g_hud;
		backup = g_playerPosBackUp;
		frameTimes = g_gameFrameTimes;
		serverStatus = g_vlServerStatus;
		fGhostTime = g_fGhostTime;
		bGhostAtEnd = g_bGhostAtEnd;
		ghostTransform = g_ghostTransform;
		ghostTransformInterpolated = g_ghostTransformInterpolated;
		bGhostNextTrickSet = g_bGhostNextTrickSet;
		bGhostNextTrickStartSet = g_bGhostNextTrickStartSet;
		std::memcpy(anGhostTricks, g_pnGhostTricksForFindMatchingTrick, sizeof(anGhostTricks));
	}

	void Restore() const
	{
		g_tiltControls = tilt;
		g_gsensor = gsensor;
		g_fLevelTime = fLevelTime;
		g_fLastRespawnTime = fLastRespawnTime;
		g_fReadySetGoTime = fReadySetGoTime;
		g_bSoundLoopsOff = bSoundLoopsOff;
		g_game.nPlayTick = nPlayTick;
		g_game.bCrashed = bCrashed;
		g_game.fCrashTime = fCrashTime;
		g_nScore = nScore;
		g_slsScoring = sls;
		g_notificationSC = notification;
		g_eGameMode = eMode;
		g_eGameType = eType;
		g_eCurrentWorld = nWorld;
		g_hud = hud;
		g_playerPosBackUp = backup;
		g_gameFrameTimes = frameTimes;
		g_vlServerStatus = serverStatus;
		g_fGhostTime = fGhostTime;
		g_bGhostAtEnd = bGhostAtEnd;
		g_ghostTransform = ghostTransform;
		g_ghostTransformInterpolated = ghostTransformInterpolated;
		g_bGhostNextTrickSet = bGhostNextTrickSet;
		g_bGhostNextTrickStartSet = bGhostNextTrickStartSet;
		std::memcpy(g_pnGhostTricksForFindMatchingTrick, anGhostTricks, sizeof(anGhostTricks));
		g_missionState = MissionState();
	}

	TiltControls tilt;
	GSensor gsensor;
	float fLevelTime = 0.0f;
	float fLastRespawnTime = 0.0f;
	float fReadySetGoTime = 0.0f;
	bool bSoundLoopsOff = false;
	int32_t nPlayTick = 0;
	uint8_t bCrashed = 0;
	float fCrashTime = 0.0f;
	int32_t nScore = 0;
	StreetLeagueScoring sls;
	StarCreditsNotification notification;
	GameMode eMode = eGameModeStartUp;
	GameType eType = eGameTypeFreeSkate;
	int32_t nWorld = -1;
	Hud hud;
	PlayerPositionBackup backup;
	GameFrameTimes frameTimes;
	VlServerStatus serverStatus;
	float fGhostTime = 0.0f;
	bool bGhostAtEnd = false;
	VL::MFrame ghostTransform;
	VL::MFrame ghostTransformInterpolated;
	bool bGhostNextTrickSet = false;
	bool bGhostNextTrickStartSet = false;
	uint8_t anGhostTricks[k_nGhostTricksForMatchBytes] = {};
};

class MissionStart : public BoardWithReplay
{
protected:
	void SetUp() override
	{
		before.Take();
		MakeUi();
		BoardWithReplay::SetUp();
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
		pManager->formStack.Append(new PlainScreen);
		pManager->formStack[0]->nState = UiForm::eState_Open;
		UiFormPopupMessage::s_strMessage = WString();
		UiFormPopupMessage::s_pfnOnComplete = nullptr;
		UiFormPopupMessage::s_fFontScale = 0.0f;
		g_stats.Initialise();
		g_hud = Hud();
		// A trick or grind an earlier test left open would hold back every result.
		TrickState_Reset();
		g_missionState = MissionState();
		g_eGameMode = eGameModeMenus;
		g_eGameType = eGameTypeFreeSkate;
		g_fReadySetGoTime = 0.0f;
		g_fLevelTime = 17.0f;
		g_fLastRespawnTime = 0.0f;
		g_nScore = 1234;
		g_game.bCrashed = 0;
		g_game.nPlayTick = 300;
		BoardOnGround_Place(*pBody, VL::Vec3(-20.0f, 0.5f, 30.0f), VL::Vec3(3.0f, 0.0f, 1.0f));
		camera.transform.v3Translation = VL::Vec3(-20.0f, 4.0f, 40.0f);
	}

	void TearDown() override
	{
		TrickState_Reset();
		pManager.reset();
		pFont.reset();
		BoardWithReplay::TearDown();
		before.Restore();
	}

	void Enter(int nWorld, int nMission)
	{
		g_eCurrentWorld = nWorld;
		g_missionState.nMission = nMission;
	}

	void EnterFirst(const std::function<bool(const MissionInfo&)>& accept)
	{
		int nWorld = 0;
		int nMission = 0;
		ASSERT_TRUE(ParkMissions_FindIf(accept, nWorld, nMission));
		Enter(nWorld, nMission);
	}

	// A UI manager and its font keep engine blocks for as long as the context lives (their shader
	// records), and earlier tests may have let them go: one is made and dropped before the fixture
	// starts counting.
	static void MakeUi()
	{
		if (!GLTest_MakeContextCurrent())
			return;
		TempFolders folders;
		std::unique_ptr<UiFont> pUiFont = GameUiFont_Make(folders);
		if (pUiFont)
			UiManager manager(640, 960, pUiFont.get());
	}

	// Steps of the UI manager, 0.016 s each.
	void Steps(int nCount)
	{
		for (int n = 0; n < nCount; ++n)
			pManager->Update(0.016f);
	}

	const MissionInfo& Running() const { return *MissionState_RunningMission(); }
	std::string SupportPath() const { return temp.sDocuments + "/" + Running().szDemoFile; }

	// A recorded run with tricks, its start in the header, as a compressed block; the recording is
	// emptied again so that only a decoded demonstration can fill it.
	static std::string DemonstrationBlock()
	{
		ReplayScene scene;
		scene.nFrames = 400;
		scene.bEvents = true;
		ReplayScenes_Record(scene);
		ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
		if (pHeader == nullptr)
			return {};
		const float afStart[3] = {k_v3DemoStart.x, k_v3DemoStart.y, k_v3DemoStart.z};
		const float afAngles[3] = {k_eaDemoStart.x, k_eaDemoStart.y, k_eaDemoStart.z};
		const float afCamera[3] = {k_v3DemoCamera.x, k_v3DemoCamera.y, k_v3DemoCamera.z};
		std::memcpy(pHeader->afStartPosition, afStart, sizeof(afStart));
		std::memcpy(pHeader->afStartAngles, afAngles, sizeof(afAngles));
		std::memcpy(pHeader->afStartCameraPosition, afCamera, sizeof(afCamera));
		const std::string sBlock(reinterpret_cast<const char*>(pHeader), Replay_GetStoredLength(pHeader));
		Replay::Reset();
		return sBlock;
	}

	// The game reads a demonstration the bundle ships before the support folder's: while the intro
	// starts the bundle is an empty folder, as for a park whose pack brought the file.
	void StartIntroFromTheSupportFolder()
	{
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		g_game.StartMissionIntro();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	}

	bool WriteDemonstration(const std::string& sBlock)
	{
		return DemonstrationFile_Write(SupportPath().c_str(), sBlock.data(), sBlock.size());
	}

	// The popup's text for the running mission.
	std::wstring FailureText() const
	{
		WString text = g_localisationManager.GetText(278);
		text += L" '";
		text += Running().name;
		text += L"'";
		text += g_localisationManager.GetText(279);
		return ScreenText(text);
	}

	static std::wstring ScreenText(const WString& text) { return std::wstring(text.GetChars(), text.GetLength()); }

	PlayGlobals before;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
};
