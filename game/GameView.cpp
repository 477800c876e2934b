/*
 * Builds the view and projection matrices from the camera and uses them to go from world points to
 * the screen and from screen points to world lines. UpdateViewAndProjection fills the two shared
 * matrices; ProjectPointToScreen and the three line methods only read them, so they answer for the
 * camera as it stood at the last update. The lens is not stored: each call derives it again from
 * the current view and scene target.
 */
#include "game/GameView.h"

#include "board/ScreenRays.h"
#include "game/Camera.h"
#include "game/Game.h"
#include "game/GameConfig.h"
#include "game/GameFrame.h"
#include "game/TouchPanel.h"
#include "media/FrameBufferObject.h"
#include "world/WorldInfo.h"

float s_pfViewMatrix[16] = {};
float s_pfProjectionMatrix[16] = {};
float g_fIntroFovInterpolate = 1.0f;

namespace
{

constexpr float k_fNearFar = 5000.0f;
constexpr float k_fFarFar = 12000.0f;

// The wide views 4 to 7 are drawn through the scene target's lens.
bool IsWideView(int nView)
{
	return nView >= 4 && nView <= 7;
}

// Without a camera, a scene target or a wide view the lens keeps its default values, so callers
// test its target width before dividing by it.
ScreenLens CurrentLens()
{
	ScreenLens lens;
	const FrameBufferObject* pTarget = g_game.pSceneTarget;
	if (pTarget && g_pCamera && IsWideView(g_pCamera->nView))
	{
		lens.bActive = true;
		lens.fTargetWidth = float(pTarget->nWidth);
		lens.fTargetHeight = float(pTarget->nHeight);
	}
	return lens;
}

float FieldOfView()
{
	if (!g_pCamera)
		return 105.0f;
	if (g_pCamera->nView == 0)
		return g_config.fFieldOfView;
	return IsWideView(g_pCamera->nView) ? 130.0f : 105.0f;
}

float FarPlane()
{
	// The world index is checked first because it is used to read g_pWorldInfo; outside the parks
	// the shorter distance applies.
	const bool bPark = g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds;
	return bPark && (g_pWorldInfo[g_eCurrentWorld].nFlags & k_nWorldFlagFarView) ? k_fFarFar : k_fNearFar;
}

}

VL::Vec2 ProjectPointToScreen(const VL::Vec3& v3Point)
{
	return ScreenRays_Project(s_pfViewMatrix, s_pfProjectionMatrix, CurrentLens(), v3Point);
}

void Game::UpdateViewAndProjection()
{
	if (g_pCamera)
	{
		if (g_fSlowMoTime != 0.0f)
			ScreenRays_ViewMatrixBetween(g_pCamera->transformPrevious, g_pCamera->transform, g_fSlowMoTime,
				s_pfViewMatrix);
		else
			ScreenRays_ViewMatrix(g_pCamera->transform, s_pfViewMatrix);
	}
	// This is height over width: 1920 by 1080 gives 0.5625. A framebuffer with no width yet gives
	// 0 instead of a division by zero.
	const float fAspect = nFramebufferWidth != 0 ? float(nFramebufferHeight) / float(nFramebufferWidth) : 0.0f;
	ScreenRays_Perspective(FieldOfView(), g_fIntroFovInterpolate, nDeviceKind == k_nDeviceKindTablet, fAspect,
		FarPlane(), s_pfProjectionMatrix);
}

bool Game::GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(float x, float y, VL::Vec3& v3Start,
	VL::Vec3& v3End) const
{
	const int32_t nWidth = g_touchPanel.nWidth;
	const int32_t nHeight = g_touchPanel.nHeight;
	if (nWidth <= 0 || nHeight <= 0)
	{
		v3Start = v3End = VL::Vec3();
		return false;
	}
	// Maps panel units to -1..1 with y pointing up: on a panel 480 wide, x = 0 gives -1, 240 gives
	// 0 and 480 gives 1.
	const float fX = (x - float(nWidth / 2)) * 2.0f / float(nWidth);
	const float fY = (float(nHeight / 2) - y) * 2.0f / float(nHeight);
	const ScreenLens lens = CurrentLens();
	const float fLensYScale = lens.fTargetWidth > 0.0f ? lens.fTargetHeight / lens.fTargetWidth : 0.0f;
	return ScreenRays_Line(s_pfViewMatrix, s_pfProjectionMatrix, lens, fLensYScale, fX, fY, v3Start, v3End);
}

bool Game::GetWorldSpaceMouseClickCollisionTestLine2(float nx, float ny, VL::Vec3& v3Start, VL::Vec3& v3End) const
{
	const ScreenLens lens = CurrentLens();
	float fLensYScale = 0.0f;
	// Unlike the other two line methods, this one also multiplies by the framebuffer's width over
	// height, so a target of the framebuffer's own shape gives 1: 512 / 1024 * 1000 / 500.
	if (lens.fTargetWidth > 0.0f && nFramebufferHeight != 0)
		fLensYScale = lens.fTargetHeight / lens.fTargetWidth * float(nFramebufferWidth) / float(nFramebufferHeight);
	return ScreenRays_Line(s_pfViewMatrix, s_pfProjectionMatrix, lens, fLensYScale, -nx, -ny, v3Start, v3End);
}

bool Game::GetWorldSpaceTouchLine(int x, int y, VL::Vec3& v3Start, VL::Vec3& v3End) const
{
	if (nFramebufferWidth <= 0 || nFramebufferHeight <= 0)
	{
		v3Start = v3End = VL::Vec3();
		return false;
	}
	const float fX = 2.0f * float(x - nFramebufferWidth / 2) / float(nFramebufferWidth);
	const float fY = 2.0f * float(nFramebufferHeight / 2 - y) / float(nFramebufferHeight);
	const ScreenLens lens = CurrentLens();
	const float fLensYScale = lens.fTargetWidth > 0.0f ? lens.fTargetHeight / lens.fTargetWidth : 0.0f;
	return ScreenRays_Line(s_pfViewMatrix, s_pfProjectionMatrix, lens, fLensYScale, fX, fY, v3Start, v3End);
}
