#pragma once

// The real board and camera, the game's UI manager with a plain screen open (popups need one), the
// English texts and fresh statistics: the mission start, its intro and the tutorial start are
// played on it.

#include "../screens/PopupSupport.h"
#include "BoardWithReplay.h"
#include "board/TrickState.h"
#include "game/DemonstrationFile.h"
#include "game/GameFrame.h"
#include "game/GameStep.h"
#include "game/Hud.h"
#include "game/MissionState.h"
#include "game/ReplayCompressed.h"
#include "game/Stats.h"
#include "screens/UiFormPopupMessage.h"
#include "support/GameUiFont.h"
#include "support/ReplayScenes.h"
#include "world/WorldInfo.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>

inline void ExpectVec3Near(const VL::Vec3& a, const VL::Vec3& b, const char* szWhat, float fTolerance = 1e-4f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance) << szWhat;
	EXPECT_NEAR(a.y, b.y, fTolerance) << szWhat;
	EXPECT_NEAR(a.z, b.z, fTolerance) << szWhat;
}

inline bool FindMission(const std::function<bool(const MissionInfo&)>& accept, int& nWorld, int& nMission)
{
	for (nWorld = 0; nWorld < k_nNumWorlds; ++nWorld)
		for (nMission = 0; nMission < g_pWorldInfo[nWorld].nNumMissions; ++nMission)
			if (accept(g_pWorldInfo[nWorld].pMissionList[nMission]))
				return true;
	return false;
}

// Where a demonstration starts, as its header carries it.
const VL::Vec3 k_v3DemoStart(12.0f, 0.5f, -7.0f);
const VL::EulerAngles k_eaDemoStart(0.1f, 0.6f, -0.05f);
const VL::Vec3 k_v3DemoCamera(12.0f, 4.0f, -15.0f);

class MissionStart : public BoardWithReplay
{
protected:
	void SetUp() override
	{
		MakeUiOnce();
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
		g_missionState = MissionState();
		g_eGameType = eGameTypeFreeSkate;
		g_eGameMode = eModeBefore;
		g_eCurrentWorld = -1;
		g_hud = Hud();
		g_fReadySetGoTime = 0.0f;
		pManager.reset();
		pFont.reset();
		BoardWithReplay::TearDown();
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
		ASSERT_TRUE(FindMission(accept, nWorld, nMission));
		Enter(nWorld, nMission);
	}

	// The UI's first manager and font keep engine blocks for the whole process (its shader
	// records): made once before the fixture starts counting.
	static void MakeUiOnce()
	{
		static bool s_bMade = false;
		if (s_bMade || !GLTest_MakeContextCurrent())
			return;
		s_bMade = true;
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

	const GameMode eModeBefore = g_eGameMode;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
};
