#include "game/missions/GameIntro.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "ui/UiAnimator.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

#include <cmath>

namespace
{

constexpr float k_fHalfTurn = 3.14159f;
constexpr float k_fFullTurn = 6.28318f;
constexpr float k_fQuarterTurn = 1.570795f;
// The follow camera's step during the hand-over, and the blend into the player's view afterwards.
constexpr float k_fCameraStep = 1.0f / 60.0f;
constexpr float k_fViewBlendSeconds = 0.5f;
// The device-wide record's version from which Skip works: before it, a first run sees the intro.
constexpr int32_t k_nSkipFromVersion = 3;

// The first park's script: it looks at one end of the park, sweeps across to the other end and
// looks there, then hands over from node 7 on.
const VL::Vec3 k_v3FirstParkLookA(178.956253f, 17.0852623f, 46.8432808f);
const VL::Vec3 k_v3FirstParkLookB(-225.241364f, 15.9691467f, 44.7447052f);
constexpr int k_nFirstParkSweepNode = 3;
constexpr int k_nFirstParkLookBNode = 5;
constexpr int k_nFirstParkHandOverNode = 7;

// The sweep from the first look (a = 0) to the second (a = pi).
VL::Vec3 FirstParkSweep(float a)
{
	const float c = std::cos(a);
	return VL::Vec3(202.098816f * c - 23.1425629f, 0.558057785f * c + 16.5272045f, 1.0492878f * c + 45.7939911f);
}

float Spline(float p0, float p1, float p2, float p3, float t)
{
	return 0.5f * (2.0f * p1 + t * (p2 - p0) + t * t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3)
		+ t * t * t * (3.0f * (p1 - p2) - p0 + p3));
}

// The four nodes around segment nNode, the end nodes repeated.
void SegmentNodes(const CamPathNode* pNodes, int nNodes, int nNode, const CamPathNode* (&apNodes)[4])
{
	for (int k = 0; k < 4; ++k)
	{
		int n = nNode - 1 + k;
		n = n < 0 ? 0 : (n > nNodes - 1 ? nNodes - 1 : n);
		apNodes[k] = &pNodes[n];
	}
}

// Each angle within half a turn of the one before it.
float UnwrappedSpline(float a0, float a1, float a2, float a3, float t)
{
	float a[4] = {a0, a1, a2, a3};
	for (int k = 1; k < 4; ++k)
	{
		while (a[k] - a[k - 1] > k_fHalfTurn)
			a[k] -= k_fFullTurn;
		while (a[k] - a[k - 1] < -k_fHalfTurn)
			a[k] += k_fFullTurn;
	}
	return Spline(a[0], a[1], a[2], a[3], t);
}

// Camera rows looking from v3From at v3Target with the world's up.
VL::Mat33 LookAt(const VL::Vec3& v3From, const VL::Vec3& v3Target)
{
	return Camera_LookRows(v3From - v3Target, VL::Vec3(0.0f, 1.0f, 0.0f));
}

// The hand-over: the follow camera is stepped behind the board, and the camera moves from the path
// (w = 1) to it (w = 0), looking at a target that moves with w from the path's own towards the
// follow camera's.
struct HandOver
{
	float w;
	VL::Vec3 v3PathTarget;
	bool bFollowLook;           // the target ends 10 units along the follow view, else at the board
};

void PlaceHandOver(Camera& camera, const VL::Vec3& v3PathPosition, const HandOver& handOver)
{
	VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard)
		camera.Update(k_fCameraStep, pBoard, pBoard->v3GroundNormal, pBoard->v3GroundNormal, false);
	const VL::MFrame follow = camera.transform;
	const float w = handOver.w;
	const VL::Vec3 v3Position = follow.v3Translation + (v3PathPosition - follow.v3Translation) * w;
	VL::Vec3 v3End = pBoard ? pBoard->frame.v3Translation : handOver.v3PathTarget;
	if (handOver.bFollowLook)
		v3End = follow.v3Translation - follow.m33Rotation.row[2] * 10.0f;
	const VL::Vec3 v3Target = handOver.v3PathTarget + (v3End - handOver.v3PathTarget) * (1.0f - w);
	camera.transform.m33Rotation.Interpolate(LookAt(v3Position, v3Target), follow.m33Rotation, 1.0f - w);
	camera.transform.v3Translation = v3Position;
}

// Places the camera for the current node and time. False when the path has ended for a park other
// than the first: the follow camera then holds the view, and the frame ends the intro.
void PlaceCamera(Camera& camera, const CamPathNode* pNodes, int nNodes, const WorldInfo& park)
{
	const int i = g_nCamPathPos;
	const float t = g_fCamPosTime;
	const int nNode = i < 0 ? 0 : (i > nNodes - 1 ? nNodes - 1 : i);
	const VL::Vec3 v3Position = GameIntro_PathPosition(pNodes, nNodes, nNode, t);
	camera.transform.m33Rotation = GameIntro_PathAngles(pNodes, nNodes, nNode, t).GetRotation();
	camera.transform.v3Translation = v3Position;

	if (g_eCurrentWorld == 0)
	{
		if (i < k_nFirstParkSweepNode)
			camera.transform.m33Rotation = LookAt(v3Position, k_v3FirstParkLookA);
		else if (i < k_nFirstParkLookBNode)
			camera.transform.m33Rotation =
				LookAt(v3Position, FirstParkSweep(t * k_fQuarterTurn + float(i - k_nFirstParkSweepNode) * k_fQuarterTurn));
		else if (i < k_nFirstParkHandOverNode)
			camera.transform.m33Rotation = LookAt(v3Position, k_v3FirstParkLookB);
		else
		{
			const float u = i == k_nFirstParkHandOverNode ? t : t + 1.0f;
			PlaceHandOver(camera, v3Position, HandOver{0.5f * std::cos(u * k_fQuarterTurn) + 0.5f, k_v3FirstParkLookB, false});
			g_fIntroFovInterpolate = 1.0f - 0.5f * u;
		}
	}
	else if (i < nNodes - 2)
	{
		camera.transform.m33Rotation = LookAt(v3Position, park.v3CamPathLookAt);
	}
	else if (i == nNodes - 2)
	{
		// One segment does what the first park's two do: the view narrows back as w falls.
		PlaceHandOver(camera, v3Position, HandOver{0.5f * std::cos(t * k_fHalfTurn) + 0.5f, park.v3CamPathLookAt, true});
		g_fIntroFovInterpolate = 1.0f - t;
	}
	else
	{
		// The last node: the follow camera takes over at once, and the time carries the path past
		// its end.
		g_nCamPathPos = nNodes + 1;
		g_fCamPosTime = 2.0f;
		if (VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard)
			camera.Update(k_fCameraStep, pBoard, pBoard->v3GroundNormal, pBoard->v3GroundNormal, false);
	}
	// Drawing never blends across the path's jumps.
	camera.transformPrevious = camera.transform;
}

const WorldInfo* CurrentPark()
{
	return g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds ? &g_pWorldInfo[g_eCurrentWorld] : nullptr;
}

}   // namespace

VL::Vec3 GameIntro_PathPosition(const CamPathNode* pNodes, int nNodes, int nNode, float t)
{
	const CamPathNode* p[4];
	SegmentNodes(pNodes, nNodes, nNode, p);
	return VL::Vec3(Spline(p[0]->fX, p[1]->fX, p[2]->fX, p[3]->fX, t), Spline(p[0]->fY, p[1]->fY, p[2]->fY, p[3]->fY, t),
		Spline(p[0]->fZ, p[1]->fZ, p[2]->fZ, p[3]->fZ, t));
}

VL::EulerAngles GameIntro_PathAngles(const CamPathNode* pNodes, int nNodes, int nNode, float t)
{
	const CamPathNode* p[4];
	SegmentNodes(pNodes, nNodes, nNode, p);
	return VL::EulerAngles(UnwrappedSpline(p[0]->fAngleX, p[1]->fAngleX, p[2]->fAngleX, p[3]->fAngleX, t),
		UnwrappedSpline(p[0]->fAngleY, p[1]->fAngleY, p[2]->fAngleY, p[3]->fAngleY, t),
		UnwrappedSpline(p[0]->fAngleZ, p[1]->fAngleZ, p[2]->fAngleZ, p[3]->fAngleZ, t));
}

float GameIntro_SpeedFactor(float s, bool bFirstPark)
{
	float fFactor = 1.0f - 0.1f / (s * s + 0.11f);
	if (bFirstPark)
		fFactor *= (1.0f - 0.05f / ((1.85f - s) * (1.85f - s) + 0.06f)) * (1.0f - 0.05f / ((6.0f - s) * (6.0f - s) + 0.06f));
	return fFactor;
}

bool GameIntro_IsRunning()
{
	const WorldInfo* pPark = CurrentPark();
	return g_eGameMode == eGameModeIntro && g_pCurrentCamPath != nullptr && pPark != nullptr && pPark->nNumCamPathNodes > 0;
}

void GameIntro_RunFrame(Game& game, bool bPromptFirstRun)
{
	const WorldInfo* pPark = CurrentPark();
	const CamPathNode* pNodes = g_pCurrentCamPath;
	if (pPark == nullptr || pNodes == nullptr || pPark->nNumCamPathNodes <= 0)
		return;
	const int nNodes = pPark->nNumCamPathNodes;

	// The park's markers wait for play: none lights up, and the alert button stays away, while the
	// camera flies.
	if (game.pWorldOverlay)
		game.pWorldOverlay->bShown = 0;

	const HudButton* pSkip = g_ppHudButtons[eHudButtonSkip];
	if (g_globalStats.nVersion >= k_nSkipFromVersion && pSkip && (pSkip->nFlags & k_nHudButtonHeld))
		g_nCamPathPos = nNodes - 1;

	g_hud.UpdateButtons(g_touchPanel);
	float fElapsed = 0.0f;
	while (g_gameFrameTimes.fTotalDt >= k_fStepSeconds)
	{
		++game.nTick;
		g_hud.Update(k_fStepSeconds);
		fElapsed += k_fStepSeconds;
		g_gameFrameTimes.fTotalDt -= k_fStepSeconds;
	}

	if (g_pCamera)
		PlaceCamera(*g_pCamera, pNodes, nNodes, *pPark);

	const float s = float(g_nCamPathPos) + g_fCamPosTime;
	g_fCamPosTime += GameIntro_SpeedFactor(s, g_eCurrentWorld == 0) * fElapsed;
	while (g_fCamPosTime > 1.0f)
	{
		g_fCamPosTime -= 1.0f;
		++g_nCamPathPos;
		if (g_nCamPathPos >= nNodes)
			GameIntro_End(game, bPromptFirstRun);
	}
}

void GameIntro_End(Game& game, bool bPromptFirstRun)
{
	g_nCamPathPos = 0;
	g_fIntroFovInterpolate = 0.0f;
	g_eGameMode = eGameModePlay;
	game.SetButtonVisibility();
	g_hud.nHideDirection = 0;
	if (g_pCamera)
	{
		g_pCamera->nViewPending = game.nCameraMode;
		g_pCamera->fViewBlendTime = k_fViewBlendSeconds;
	}

	const WorldInfo* pPark = CurrentPark();
	if (pPark == nullptr || pPark->nNumTutorialMissions < 1)
		return;
	if (Stats::s_pfnSyncronizeWithCloud)
		Stats::s_pfnSyncronizeWithCloud(g_stats, 3);
	const Stats::MissionRecord* pRecords = g_stats.aWorld[g_eCurrentWorld].pMissions;
	if (pRecords == nullptr)
		return;
	if (pRecords[0].nRank <= k_nMedalPlayed)
	{
		g_bGoIntoTutorialWhenCameraSettles = true;
		return;
	}
	// The server prompt comes first; the tutorial waits for another intro.
	if (bPromptFirstRun)
		return;
	for (int nTutorial = 1; nTutorial < pPark->nNumTutorialMissions; ++nTutorial)
	{
		if (pRecords[nTutorial].nRank > k_nMedalPlayed)
			continue;
		g_nNextTutorial = nTutorial;
		g_missionState.nMission = nTutorial;
		if (UiManagerBase* pManager = g_pUiManagerBase)
		{
			pManager->pfnFadeOut = Game_OnFadeOutToTutorial;
			if (pManager->pFader)
				pManager->pFader->nState = UiFaderLinear::eState_Forward;
		}
		return;
	}
}
