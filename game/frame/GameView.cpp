/*
 * Builds the scene's view and projection matrices and carries points between world and screen
 * through them. Game::UpdateViewAndProjection stores the pair that the point projection and the
 * three line functions read, so until it runs after a camera move they still answer for the
 * earlier view. SetPerspective computes the projection afresh through the same helper and puts it
 * on the matrix stack, leaving the stored pair alone.
 */
#include "game/frame/GameView.h"

#include "board/ScreenRays.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameConfig.h"
#include "game/frame/GameFrame.h"
#include "game/render/SceneTarget.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "world/WorldInfo.h"

float s_pfViewMatrix[16] = {};
float s_pfProjectionMatrix[16] = {};
float g_fIntroFovInterpolate = 1.0f;
const CamPathNode* g_pCurrentCamPath = nullptr;
float g_fCamPosTime = 0.0f;
int32_t g_nCamPathPos = 0;

namespace
{

constexpr float k_fNearFar = 5000.0f;
constexpr float k_fFarFar = 12000.0f;

// The lens keeps its defaults unless a scene framebuffer exists and the camera is in a lens view,
// so callers check fTargetWidth before dividing by it.
ScreenLens CurrentLens()
{
	ScreenLens lens;
	const FrameBufferObject* pTarget = g_game.pSceneTarget ? g_game.pSceneTarget->pFrameBuffer : nullptr;
	if (pTarget && g_pCamera && SceneTarget_IsLensView(g_pCamera->nView))
	{
		lens.bActive = true;
		lens.fTargetWidth = float(pTarget->nWidth);
		lens.fTargetHeight = float(pTarget->nHeight);
	}
	return lens;
}

// The line through a point normalised across each axis of the screen (x right, y up).
bool LineThroughNormalised(float fX, float fY, VL::Vec3& v3Start, VL::Vec3& v3End)
{
	const ScreenLens lens = CurrentLens();
	const float fLensYScale = lens.fTargetWidth > 0.0f ? lens.fTargetHeight / lens.fTargetWidth : 0.0f;
	return ScreenRays_Line(s_pfViewMatrix, s_pfProjectionMatrix, lens, fLensYScale, fX, fY, v3Start, v3End);
}

float FieldOfView()
{
	if (!g_pCamera)
		return 105.0f;
	if (g_pCamera->nView == 0)
		return g_config.fFieldOfView;
	return SceneTarget_IsLensView(g_pCamera->nView) ? 130.0f : 105.0f;
}

float FarPlane()
{
	// The range check must come first: it guards the index into g_pWorldInfo when no park is
	// current.
	const bool bPark = g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds;
	return bPark && (g_pWorldInfo[g_eCurrentWorld].nFlags & k_nWorldFlagFarView) ? k_fFarFar : k_fNearFar;
}

// The one projection of the scene: the camera's view angle, the intro zoom, the park's far plane
// and the device's shape.
void ScenePerspective(const Game& game, float (&pfProjection)[16])
{
	// Height over width, so 1920 by 1080 gives 0.5625.
	const float fAspect = game.nFramebufferWidth != 0
		? float(game.nFramebufferHeight) / float(game.nFramebufferWidth) : 0.0f;
	ScreenRays_Perspective(FieldOfView(), g_fIntroFovInterpolate, game.nDeviceKind == k_nDeviceKindTablet, fAspect,
		FarPlane(), pfProjection);
}

}

VL::Vec2 ProjectPointToScreen(const VL::Vec3& v3Point)
{
	return ScreenRays_Project(s_pfViewMatrix, s_pfProjectionMatrix, CurrentLens(), v3Point);
}

void Game_CameraViewMatrix(float (&pfView)[16])
{
	if (g_fSlowMoTime != 0.0f)
		ScreenRays_ViewMatrixBetween(g_pCamera->transformPrevious, g_pCamera->transform, g_fSlowMoTime, pfView);
	else
		ScreenRays_ViewMatrix(g_pCamera->transform, pfView);
}

void Game::UpdateViewAndProjection()
{
	// Without a camera the view matrix keeps its last contents, while the projection still follows
	// the framebuffer's shape.
	if (g_pCamera)
		Game_CameraViewMatrix(s_pfViewMatrix);
	ScenePerspective(*this, s_pfProjectionMatrix);
}

void Game::SetPerspective()
{
	float afProjection[16];
	ScenePerspective(*this, afProjection);
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	float* pfTop = MatrixStack_GetCurrentTop();
	for (int i = 0; i < 16; ++i)
		pfTop[i] = afProjection[i];
	// Later matrix calls would otherwise change the projection just written.
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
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
	// Panel y grows downwards and is flipped here. On a 640 by 960 panel, (480, 240) becomes (0.5,
	// 0.5).
	return LineThroughNormalised((x - float(nWidth / 2)) * 2.0f / float(nWidth),
		(float(nHeight / 2) - y) * 2.0f / float(nHeight), v3Start, v3End);
}

bool Game::GetWorldSpaceMouseClickCollisionTestLine2(float nx, float ny, VL::Vec3& v3Start, VL::Vec3& v3End) const
{
	const ScreenLens lens = CurrentLens();
	float fLensYScale = 0.0f;
	// Unlike LineThroughNormalised, this multiplies in the framebuffer's width over height, so a
	// target of the framebuffer's shape gives a scale of 1.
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
	// The halves are integer divisions: at width 641 the centre is pixel 320, which maps to
	// exactly 0.
	return LineThroughNormalised(2.0f * float(x - nFramebufferWidth / 2) / float(nFramebufferWidth),
		2.0f * float(nFramebufferHeight / 2 - y) / float(nFramebufferHeight), v3Start, v3End);
}
