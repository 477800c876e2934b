#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameView.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/ScreenNotices.h"
#include "game/park/WorldOverlay.h"
#include "game/render/BoardDrawing.h"
#include "game/render/SceneTarget.h"
#include "media/Font.h"
#include "media/MatrixStack.h"
#include "media/SkyBox.h"
#include "media/Texture.h"
#include "media/TextureCache.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

#include <algorithm>

namespace
{

// The park's surfaces show once it has loaded.
bool IsParkShown()
{
	return g_pWorld != nullptr && g_pWorld->nLoadState > World::k_nLoadStateLoaded - 1;
}

float SkyAngle()
{
	return g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds ? g_pWorldInfo[g_eCurrentWorld].fSkyAngle : 0.0f;
}

// The open screens show in the menus every frame, and in play only while the screen fader runs.
bool AreScreensShown(const UiManagerBase& manager)
{
	return g_eGameMode == eGameModeMenus || (manager.pFader != nullptr && !manager.pFader->IsStopped());
}

void RenderScreens(UiManagerBase& manager)
{
	UiFont* pDefault = manager.GetDefaultFont();
	if (pDefault)
		pDefault->Begin();
	const int nFonts = manager.GetNumFonts();
	for (int i = 0; i < nFonts; ++i)
		if (UiFont* pFont = manager.GetFont(i))
			pFont->Begin();
	manager.RenderActiveForms();
	if (pDefault)
		pDefault->End();
	manager.RenderFader();
	// The fader turns the depth test back on; the rest of the frame relies on draw order.
	glDisable(GL_DEPTH_TEST);
}

}

void Game::Render()
{
	// While the game starts and while a park is readied, only the load screen shows.
	if (g_nFirstUpdate != 0 || g_eGameMode == eGameModeParkLoaded || g_eGameMode == eGameModeParkLoading)
	{
		g_loadScreen.fAlpha = 1.0f;
		RenderLogoScreen();
		if (g_pFont && g_pUiFont)
			g_pUiFont->UpdateCache();
		return;
	}

	if (g_pSkateboard)
		g_pSkateboard->RenderWear();
	// Pictures go into the cache only here, one a frame at most, before anything samples it.
	if (pTextureCache)
		pTextureCache->FrameStep(g_gameFrameTimes.nRefreshes);

	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	MatrixStack_Color4f(1.0f, 1.0f, 1.0f, 1.0f);

	// The scene goes off-screen for the lens views and for a reduced scale; when no buffer can be
	// had it goes straight to the framebuffer.
	const bool bLens = pSceneTarget != nullptr && g_pCamera != nullptr && SceneTarget_IsLensView(g_pCamera->nView);
	const bool bOffScreen = (bLens || fRenderScale < 1.0f) && pSceneTarget != nullptr
		&& pSceneTarget->Begin(nFramebufferWidth, nFramebufferHeight, fRenderScale, g_pCamera ? g_pCamera->nView : 0,
			v4ClearColour);
	if (!bOffScreen)
	{
		glViewport(0, 0, nFramebufferWidth, nFramebufferHeight);
		glClearColor(v4ClearColour[0], v4ClearColour[1], v4ClearColour[2], v4ClearColour[3]);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
	}

	SetPerspective();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
	float pfView[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	if (g_pCamera)
		Game_CameraViewMatrix(pfView);
	std::copy_n(pfView, 16, MatrixStack_GetCurrentTop());

	g_worldView.pCameraTransform = g_pCamera ? &g_pCamera->transform : nullptr;
	g_worldView.nCubeMap = pSkyCubeMap ? pSkyCubeMap->nId : 0;
	// A view gone bad (not a number, infinite) would reach the rasteriser as it is: the scene is
	// left out of the frame instead, and the HUD and screens still draw.
	const bool bSceneViewed =
		MatrixStack_IsFinite(pfView) && MatrixStack_IsFinite(MatrixStack_GetTop(eMatrixStack_Projection));
	// The slowest class (a software renderer among them) lays the board's depth down first: the
	// park behind the board then costs no shading, and the board still draws after the park.
	if (bSceneViewed && g_pSkateboard && nPerformanceClass <= 1)
	{
		BoardDrawInputs depthInputs;
		Game_FillBoardDrawInputs(depthInputs);
		g_pSkateboard->RenderDepth(depthInputs);
	}
	if (bSceneViewed && IsParkShown())
		g_pWorld->Render();
	if (bSceneViewed && g_pSkyBox)
		g_pSkyBox->Render(pfView, SkyAngle());
	if (bSceneViewed && IsParkShown())
		g_pWorld->RenderAlpha();

	std::copy_n(MatrixStack_GetTop(eMatrixStack_ModelView), 16, s_pfViewMatrix);
	std::copy_n(MatrixStack_GetTop(eMatrixStack_Projection), 16, s_pfProjectionMatrix);

	if (bSceneViewed && g_pSkateboard)
	{
		// After the park passes: they set the board's brightness.
		BoardDrawInputs inputs;
		Game_FillBoardDrawInputs(inputs);
		if (g_fSkateboardRenderHackAmount <= 0.1f)
			g_pSkateboard->RenderShadow(inputs);
		if (inputs.pGhostFrame)
			g_pSkateboard->RenderGhost(inputs);
		if (pWorldOverlay)
			pWorldOverlay->RenderGroundOverlay();
		g_pSkateboard->Render(inputs);
		if (pHand)
			g_pSkateboard->RenderHand(pHand, inputs);
	}
	else if (bSceneViewed && pWorldOverlay)
	{
		pWorldOverlay->RenderGroundOverlay();
	}
	if (bSceneViewed && pWorldOverlay)
		pWorldOverlay->RenderFloatingTextOverlay(g_gameFrameTimes.nRefreshes);
	if (bSceneViewed)
		Game_RenderMissionArrows();

	glDisable(GL_DEPTH_TEST);
	if (bOffScreen)
		pSceneTarget->End(nFramebufferWidth, nFramebufferHeight, bLens);

	RenderHud();
	// The HUD leaves the depth test on by the drawing convention; the 2-D layers after it rely on
	// draw order alone.
	glDisable(GL_DEPTH_TEST);
	Game_RenderScreenNotices();

	if (g_pUiManagerBase && AreScreensShown(*g_pUiManagerBase))
		RenderScreens(*g_pUiManagerBase);

	if (g_loadScreen.fAlpha > 0.0f)
	{
		RenderLogoScreen();
		glDisable(GL_DEPTH_TEST);
	}

	Game_RenderRecordingNotice(nFramebufferWidth, nFramebufferHeight);

	if (g_pUiFont)
		g_pUiFont->UpdateCache();
}
