#pragma once

// The challenge screens on the game's UI manager: logged out on a scripted transport, an empty
// mailbox, a fresh challenge record and a camera to back up; what the screens change in the game
// (its clocks, the challenge, the player's saved position, the park) goes back afterwards.

#include "../screens/ScreenFixture.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/GameFrame.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/replay/ReplayCompressed.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "screens/PopupSupport.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "support/FakeTransport.h"
#include "world/WorldInfo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class ChallengeScreens : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		g_challenge = ChallengeInfo();
		g_challengeMailBox = ChallengeMailBox();
		header = ReplayCompressedHeader{};
		header.nVersion = k_nReplayCompressedVersion;
		pBlockBefore = g_compressed.pBlock;
		g_compressed.pBlock = &header;
		g_pCamera = &camera;
	}

	void TearDown() override
	{
		pManager.reset();
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		g_challenge = ChallengeInfo();
		g_challengeMailBox = ChallengeMailBox();
		g_compressed.pBlock = pBlockBefore;
		g_pCamera = nullptr;
		g_fReadySetGoTime = fCountdownBefore;
		g_nScore = nScoreBefore;
		g_game.nPlayTick = nPlayTickBefore;
		g_game.runClockBackup = runClockBefore;
		g_game.nLastWorld = nLastWorldBefore;
		g_eCurrentWorld = nWorldBefore;
		g_playerPosBackUp = positionBefore;
		TrickState_Reset();
		ScreenFixture::TearDown();
	}

	static void LogIn(int32_t eType = eVlServerLoginType_Social)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eType;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	}

	static VlServerPost& Slot(VlServerPostType eType) { return g_postStateDataArray[eType]; }

	// The bodies of the requests to one script, oldest first.
	std::vector<std::string> BodiesTo(const char* szScript) const
	{
		std::vector<std::string> bodies;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find(szScript) != std::string::npos)
				bodies.push_back(transport.BodyText(s));
		return bodies;
	}

	// Appends a mail item; the challenge id is the item's number + 9000.
	static ChallengeMailItem& AddMail(int32_t nDirection, int32_t nResult, int32_t nPark = 2)
	{
		ChallengeMailBox& mail = g_challengeMailBox;
		ChallengeMailItem& item = mail.items[mail.nCount % k_nChallengeMailMax];
		item = ChallengeMailItem();
		item.nDirection = nDirection;
		item.nResult = nResult;
		item.nPark = nPark;
		std::snprintf(item.szChallengeId, sizeof(item.szChallengeId), "%d", 9000 + mail.nCount);
		std::snprintf(item.szOtherUserId, sizeof(item.szOtherUserId), "%d", 100000001 + mail.nCount);
		std::snprintf(item.szOtherUserName, sizeof(item.szOtherUserName), "Rider %d", mail.nCount);
		std::snprintf(item.szTitle, sizeof(item.szTitle), "Challenge %d", mail.nCount);
		++mail.nCount;
		return item;
	}

	static std::wstring T(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	FakeTransport transport;
	ReplayCompressedHeader header;
	Camera camera;
	ReplayCompressedHeader* pBlockBefore = nullptr;
	const float fCountdownBefore = g_fReadySetGoTime;
	const int32_t nScoreBefore = g_nScore;
	const int32_t nPlayTickBefore = g_game.nPlayTick;
	const Game::RunClockBackup runClockBefore = g_game.runClockBackup;
	const int32_t nLastWorldBefore = g_game.nLastWorld;
	const int32_t nWorldBefore = g_eCurrentWorld;
	const PlayerPositionBackup positionBefore = g_playerPosBackUp;
};
