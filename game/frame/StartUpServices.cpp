#include "game/frame/StartUp.h"

#include "engine/Physics.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/park/OldParkFiles.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "online/ContentPacks.h"
#include "online/FacebookManager.h"
#include "online/ICloudManager.h"
#include "online/LocalSocialClient.h"
#include "online/OnlineConfig.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerPostCompleteCallback.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/DeviceInfo.h"
#include "world/ParkFileLists.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace
{

Replay s_replayRecord;


// Gravity of the game's world at a gravity scale of 1, in units per second squared.
constexpr float k_fGravity = 70.35487f;
constexpr float k_fWorldHalfExtent = 1500.0f;
// The options' cloud byte of a player who turned the cloud off.
constexpr uint8_t k_nCloudOptionOff = 2;
// The solver is made for 128 contacts of its bodies; the game's steps then keep it at 8.
constexpr int k_nMatrixCollisionsInPlay = 8;
// A record still at this version or below after the save was never written.
constexpr int32_t k_nUnwrittenGlobalStatsVersion = 2;

// The social network's configuration texts, its glue on the local stand-in network (made once),
// and no user of it known yet.
void SetUpSocialNetwork()
{
	g_szFacebookAppId = k_szFacebookAppIdConfig;
	g_szFacebookSchemeSuffix = k_szFacebookSchemeSuffixConfig;
	if (facebookManager == nullptr)
	{
		const OnlineConfig& config = OnlineConfig_GetInstalled();
		std::string sIdentity = config.sSocialIdentity;
		if (sIdentity.empty())
		{
			char szUser[64] = {};
			DeviceInfo_GetUserName(szUser, sizeof(szUser));
			sIdentity = szUser;
		}
		facebookManager = new FacebookManager(std::make_unique<LocalSocialClient>(sIdentity, config.sSocialSecret));
	}
	Facebook_bUserInformationAvailable = false;
	Facebook_userInfo.name = L"";
	Facebook_userInfo.id = L"";
}

// The server client made ready (which hands it to the social glue) with the game's hearing of
// its replies, the stored accounts with the two callbacks of the logins, the first two requests,
// and the login the options ask for unless a user is current already.
void StartServerRequests()
{
	VlServer_ResetState();
	g_vlServerPostCompleteCallback = VlServerPostCompleteCallback;
	UserAccount_LoadAll();
	g_pfnServerLoginFailCallback = Game::OnServerLoginFail;
	g_pfnServerAccountChangeCallback = Game::OnServerAccountChange;
	VlServer_PostGetServerStatus();
	// The news are asked for once per start; a request still under way answers for this one.
	g_bCheckNews = true;
	if (g_postStateDataArray[eVlServerPost_GetNews].eState != eVlServerPostState_InProgress)
		VlServer_PostGetNews(0);
	UserAccount_StartUpLogin(g_game.nServerLoginState);
}

// The game's world: the engine's construction values (pools, octree, kernels, polygon cache) plus the
// game's box and gravity, set up once, then the solver limit and the board's contact callback,
// which a world kept from before gets as well.
bool MakePhysicsWorld()
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	if (pWorld == nullptr)
	{
		pWorld = new VL::Physics();
		if (pWorld == nullptr || VL::Physics::s_pPhysics != pWorld)
			return false;
		pWorld->settings.v3WorldCentre = VL::Vec3(0.0f, 0.0f, 0.0f);
		pWorld->settings.v3WorldHalfExtent = VL::Vec3(k_fWorldHalfExtent, k_fWorldHalfExtent, k_fWorldHalfExtent);
		pWorld->SetGravity(VL::Vec3(0.0f, -k_fGravity * g_config.fGravityScale, 0.0f));
		pWorld->SetupSimulation();
	}
	pWorld->settings.nMaxMatrixCollisions = k_nMatrixCollisionsInPlay;
	pWorld->nFlags |= VL::Physics::k_nSettingsChanged;
	pWorld->pfnPreCollisionCallBack = Game_PreProcessCollisionCallBack;
	return true;
}

// The cloud is used without asking whenever an account is signed in, unless the player turned it
// off.
void JoinTheCloud()
{
	if (g_game.bCloudEnabled == k_nCloudOptionOff || !g_pCloudManager || !g_pCloudManager->IsICloudAvailable())
		return;
	g_pfnCloudLoginCallback = CloudLoginCallback;
	g_pCloudManager->EnableICloud(true);
	g_pCloudManager->SyncronizeCloud();
	// Nobody is asked: the answer is "use it", unless the synchronisation took the handler away.
	if (g_pfnCloudLoginCallback != nullptr)
		g_pfnCloudLoginCallback(1);
}

// The player's statistics under the file name of the current user.
void LoadPlayerStats()
{
	char szName[Stats::k_nFileNameSize];
	StartUp_StatsFileName(VlServer_nUserId, szName, sizeof(szName));
	// A user's own file already in use is not read again.
	if (VlServer_nUserId >= 0 && std::strstr(g_stats.szFileName, szName) != nullptr)
		return;
	if (std::strcmp(g_stats.szFileName, szName) != 0)
	{
		std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", szName);
		g_stats.SetToDefaults();
		g_stats.bFetchCloudStarCredits = 1;
		g_stats.bFetchCloudSlowMotionTime = 1;
		g_gameCenterStats.SyncronizeWithServer();
	}
	g_stats.Load();
}

}

void StartUp_StatsFileName(int64_t nUserId, char* szName, int nSize)
{
	if (nUserId >= 0)
		std::snprintf(szName, size_t(nSize), "stats_%" PRId64 ".bin", nUserId);
	else
		std::snprintf(szName, size_t(nSize), "%s", "stats.bin");
}

bool StartUp_ServicesAndRecords()
{
	std::srand(unsigned(std::time(nullptr)));
	SetUpSocialNetwork();
	StartServerRequests();

	g_config = GameConfig();
	Replay_InitialiseBuffers();
	// The game's replay record: it exists from here on, holding no replay, and carries the
	// playback's end mode.
	s_replayRecord = Replay();
	g_game.pReplay = &s_replayRecord;
	MakePhysicsWorld();
	JoinTheCloud();

	g_globalStats.Load();
	OldParkFiles_Move(g_pszFiles_skatepark02);
	Store_FinishInterruptedInstalls();
	g_globalStats.Save();
	if (g_globalStats.nVersion <= k_nUnwrittenGlobalStatsVersion)
		g_globalStats.Save();

	LoadPlayerStats();
	g_stats.SyncronizeWithCloud(1);
	return true;
}
