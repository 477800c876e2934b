/*
 * Renders whole frames of the game into a small off-screen target and judges them by their pixels,
 * the GL state they leave, the copied matrices and the allocations they make. The fixture brings
 * the globals to a playable state, and Frame then binds the target, renders and returns the
 * pixels. A typical test changes one global, such as the park, the sky, the camera view or the
 * game mode, and compares the new frame with one drawn before the change. Because that state is
 * global, pointers taken away for a frame are put back before the test ends.
 */
#include "game/GameWorldLoadFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/ScreenRays.h"
#include "board/Skateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameView.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Tips.h"
#include "game/render/SceneTarget.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "media/SkyBox.h"
#include "media/VideoCapture.h"
#include "online/Everyplay_iOS.h"
#include "platform/MainQueue.h"
#include "support/HeapCounter.h"
#include "ui/UiRenderer.h"
#include "ui/UiTestManager.h"
#include "world/World.h"

// A frame of play over the first park, loaded as start-up loads it, with its sky, the built-in
// board at the park's first start and the camera behind it, on a 135 x 240 framebuffer.
namespace
{

constexpr int k_nWidth = 135;
constexpr int k_nHeight = 240;

// One-off allocations that stay for the life of the process would look like growth caused by a
// test. SetUp therefore measures s_nNumAllocationsUnFreed around each such step and adds the
// difference to the inherited nEngineAtStart.
class GameRender : public GameWorldLoad
{
public:
	GameRender() : GameWorldLoad(k_nWidth, k_nHeight) {}

protected:
	void SetUp() override
	{
		GameWorldLoad::SetUp();
		// A failed ASSERT returns only from the function it stands in, so the base SetUp and
		// LoadFirstPark each need this check before anything uses what they were to prepare.
		if (HasFatalFailure())
			return;
		g_game.nFramebufferWidth = k_nWidth;
		g_game.nFramebufferHeight = k_nHeight;
		LoadFirstPark();
		if (HasFatalFailure())
			return;
		// The load screen's and the scene target's programs join the process's shader cache the
		// first time, for good.
		const int32_t nEngineBefore = VL::s_nNumAllocationsUnFreed;
		g_game.pShaderTextured = new Shader;
		g_game.pShaderTextured->CopyFrom(
			Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv_ucolor.frag"));
		g_game.pSceneTarget = new SceneTarget;
		g_game.pSceneTarget->Initialise(k_nWidth, k_nHeight, 1.0f, false);
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nEngineBefore;
		// The HUD as start-up sets it up, shown. The UI renderer and the HUD's programs are made
		// the first time, for good.
		const int32_t nBeforeHud = VL::s_nNumAllocationsUnFreed;
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = 640;
		renderer.nUiHeight = 960;
		g_game.fHudTransparency = 1.0f;
		g_tips.bEnabled = 0;
		// The HUD is built twice on purpose. The first build and its teardown leave only what
		// stays for good, which goes into the baseline; the second build, outside the measurement,
		// is the one the tests draw and TearDown must free.
		ASSERT_TRUE(g_game.InitialiseHud());
		FinaliseHud();
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBeforeHud;
		ASSERT_TRUE(g_game.InitialiseHud());
		g_hud.fHideAmount = 0.0f;
		g_game.fRenderScale = 1.0f;
		// A zero count, play mode and a transparent load screen together let Render reach the
		// scene; the loading test below shows that a count of 3 keeps the frame on the load
		// screen.
		g_nFirstUpdate = 0;
		g_eGameMode = eGameModePlay;
		g_loadScreen.fAlpha = 0.0f;
		g_pCamera->nView = 1;
		// With both camera steps equal, blending between them gives the same view whatever the
		// slow-motion time is. A test that moves the camera has to set both, unless the blend is
		// what it checks.
		g_pCamera->transformPrevious = g_pCamera->transform;
		// The first HUD frame of the program keeps a few engine strings for good.
		static bool s_bFirstFrameDrawn = false;
		// The flag is static, so only the first test to run in the process draws this extra frame
		// and adds its cost to the baseline.
		if (!s_bFirstFrameDrawn)
		{
			const int32_t nBefore = VL::s_nNumAllocationsUnFreed;
			Frame();
			nEngineAtStart += VL::s_nNumAllocationsUnFreed - nBefore;
			s_bFirstFrameDrawn = true;
		}
	}

	// Resets g_hud to a fresh Hud and clears the button table as well as releasing the texture, so
	// that a following InitialiseHud starts with no pointer left from the previous build.
	static void FinaliseHud()
	{
		g_hud.FinaliseDrawing();
		g_hud = Hud();
		g_textureHud.Release();
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
	}

	// Frees what SetUp made before the base fixture tears down, and resets the render scale,
	// slow-motion time, load-screen alpha, culling and depth writes, which tests or frames may
	// have changed and which would otherwise reach the next test.
	void TearDown() override
	{
		FinaliseHud();
		delete g_game.pSceneTarget;
		g_game.pSceneTarget = nullptr;
		Shader_DeleteRecord(g_game.pShaderTextured);
		g_game.fRenderScale = 1.0f;
		g_fSlowMoTime = 0.0f;
		g_loadScreen.fAlpha = 1.0f;
		glDisable(GL_CULL_FACE);
		glDepthMask(GL_TRUE);
		GameWorldLoad::TearDown();
	}

	static void LoadFirstPark()
	{
		ASSERT_TRUE(g_game.LoadWorld(0, true));
		int nSteps = 0;
		// KeepLoadingWorld is called for as long as it returns 0. The cap of 100000 steps turns a
		// load that never finishes into a failed assertion below instead of a hang.
		while (g_game.KeepLoadingWorld() == 0 && ++nSteps < 100000)
		{
		}
		ASSERT_EQ(g_pWorld->nLoadState, World::k_nLoadStateLoaded);
	}

	// Draws one frame and returns its pixels row by row, so pixel (x, y) is at y * k_nWidth + x.
	// The target is bound each time because a test may have left another framebuffer current.
	std::vector<Rgba> Frame()
	{
		target.Bind();
		g_game.Render();
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		return ReadPixels();
	}

	static Rgba ClearColour()
	{
		// Adding 0.5 before the cast rounds to the nearest byte: a component of 0.5 gives 127.5 +
		// 0.5 = 128.
		const float* c = g_game.v4ClearColour;
		return Rgba{uint8_t(c[0] * 255.0f + 0.5f), uint8_t(c[1] * 255.0f + 0.5f), uint8_t(c[2] * 255.0f + 0.5f),
			uint8_t(c[3] * 255.0f + 0.5f)};
	}

	// Counts pixels that differ by more than the tolerance of 2, which absorbs rounding. Only the
	// length common to both frames is compared.
	static int CountDifferent(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
	{
		int n = 0;
		for (size_t i = 0; i < a.size() && i < b.size(); ++i)
			n += PixelNear(a[i], b[i], 2) ? 0 : 1;
		return n;
	}

	// The UI's programs join the process's shader cache the first time, for good.
	void WarmUpScreens()
	{
		// Making and deleting one manager leaves just the cached programs behind, and these go
		// into the baseline. It has to run before the test creates its own manager, whose memory
		// must not be counted as permanent.
		const int32_t nEngineBefore = VL::s_nNumAllocationsUnFreed;
		delete new UiTestManager;
		nEngineAtStart += VL::s_nNumAllocationsUnFreed - nEngineBefore;
	}

	// A red load-screen picture, wholly revealed, so that every frame draws the same of it.
	static void ShowRedLoadScreen(float fAlpha)
	{
		// Rows of 16 RGB pixels are 48 bytes, a multiple of 4, so they fit GL's default unpack
		// alignment without padding. Only each third byte, the red one, is set.
		std::vector<uint8_t> red(16 * 16 * 3);
		for (size_t i = 0; i < red.size(); i += 3)
			red[i] = 255;
		g_loadScreen.texture.CreateTexture(Texture::Properties(), GL_RGB, 16, 16, red.data());
		// This ASSERT ends only the helper, so callers check HasFatalFailure before they draw.
		ASSERT_NE(g_loadScreen.texture.nId, Texture::k_nNoTexture);
		g_loadScreen.fRevealTop = 1.0f;
		g_loadScreen.fRevealBottom = 0.0f;
		g_loadScreen.fAlpha = fAlpha;
	}

	// Undoes ShowRedLoadScreen: it frees the texture, sets the reveal edges to 0.6 and 0.4, and
	// makes the screen transparent so that later frames show the scene.
	static void HideLoadScreen()
	{
		g_loadScreen.texture.Release();
		g_loadScreen.fRevealTop = 0.6f;
		g_loadScreen.fRevealBottom = 0.4f;
		g_loadScreen.fAlpha = 0.0f;
	}

	// The board's centre on the screen through the frame's matrix copies, in pixels.
	static void BoardPixel(int& x, int& y)
	{
		// Needs a frame drawn beforehand, since the matrix copies are those of the last Render,
		// and reads the board's position as it is now, so it must be called before a test moves
		// the board. Projected coordinates run from -1 to 1: a point at (0, 0) lands on pixel (67,
		// 120) after truncation.
		const VL::Vec3 v3Centre = g_pDynamicObjectSkateboard->frame.v3Translation;
		const VL::Vec2 s = ScreenRays_Project(s_pfViewMatrix, s_pfProjectionMatrix, ScreenLens(), v3Centre);
		x = int((s.x + 1.0f) * 0.5f * k_nWidth);
		y = int((s.y + 1.0f) * 0.5f * k_nHeight);
	}
};

// Three states must give exactly the logo picture: play with a first-update count of 3, and the
// two park-loading modes. The same frame in plain play must then differ, which proves that the
// comparison can fail.
TEST_F(GameRender, StartUpAndLoadingFramesShowOnlyTheLoadScreen)
{
	// What the load screen alone draws over a cleared target: a red picture.
	ShowRedLoadScreen(1.0f);
	if (HasFatalFailure())
		return;
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	g_game.RenderLogoScreen();
	const std::vector<Rgba> logo = ReadPixels();
	ASSERT_TRUE(PixelNear(logo[size_t(k_nHeight / 2) * k_nWidth + k_nWidth / 2], Rgba{255, 0, 0, 255}));

	struct Case
	{
		int32_t nFirstUpdate;
		GameMode eMode;
	};
	for (const Case& c : {Case{3, eGameModePlay}, Case{0, eGameModeParkLoaded}, Case{0, eGameModeParkLoading}})
	{
		g_nFirstUpdate = c.nFirstUpdate;
		g_eGameMode = c.eMode;
		// Starting from 0.25 shows that the frame itself raises the alpha to 1; a frame that drew
		// with the alpha it found would not match the opaque logo picture.
		g_loadScreen.fAlpha = 0.25f;
		g_loadScreen.fRevealTop = 1.0f;
		g_loadScreen.fRevealBottom = 0.0f;
		const int32_t nWearTime = Skateboard::s_nWearTime;
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		EXPECT_EQ(CountDifferent(Frame(), logo), 0) << "mode " << c.eMode;
		EXPECT_EQ(Skateboard::s_nWearTime, nWearTime) << "the wear pass waits";
		EXPECT_EQ(g_loadScreen.fAlpha, 1.0f);
	}
	g_nFirstUpdate = 0;
	g_eGameMode = eGameModePlay;
	g_loadScreen.fAlpha = 0.0f;
	// The wear counter tells whether the wear pass ran: it stood still in the loading frames and
	// must go up by exactly one in a single frame of play.
	const int32_t nWearTime = Skateboard::s_nWearTime;
	EXPECT_NE(CountDifferent(Frame(), logo), 0);
	EXPECT_EQ(Skateboard::s_nWearTime, nWearTime + 1);
	HideLoadScreen();
}

TEST_F(GameRender, TheBoardIsDrawnWhereTheMatrixCopiesProjectIt)
{
	const std::vector<Rgba> withBoard = Frame();
	int x = 0;
	int y = 0;
	BoardPixel(x, y);
	ASSERT_GE(x, 0);
	ASSERT_LT(x, k_nWidth);
	ASSERT_GE(y, 0);
	ASSERT_LT(y, k_nHeight);
	const Rgba board = withBoard[size_t(y) * k_nWidth + x];

	// Lifting the board 100 units takes it off the pixel worked out above. If that pixel stays the
	// same, it was never the board that was drawn there.
	g_pDynamicObjectSkateboard->frame.v3Translation.y += 100.0f;
	const std::vector<Rgba> without = Frame();
	EXPECT_FALSE(PixelNear(without[size_t(y) * k_nWidth + x], board, 2));
}

TEST_F(GameRender, TheSkyFillsOnlyWhatTheParkLeftClear)
{
	// The scene alone: the HUD's see-through buttons would blend over both. The camera looks up
	// from its place behind the board, over the land round the park and into the sky.
	g_hud.fHideAmount = 1.0f;
	VL::Mat33 up;
	up.SetRotation(VL::Vec3(1.0f, 0.0f, 0.0f), -0.6f);
	g_pCamera->transform.m33Rotation = g_pCamera->transform.m33Rotation * up;
	g_pCamera->transformPrevious = g_pCamera->transform;
	// Two frames that differ only in the sky show which pixels it wrote. The pointer is put back
	// straight after the second one, before any check.
	const std::vector<Rgba> withSky = Frame();
	SkyBox* pSky = g_pSkyBox;
	g_pSkyBox = nullptr;
	const std::vector<Rgba> withoutSky = Frame();
	g_pSkyBox = pSky;

	const Rgba clear = ClearColour();
	int nDifferent = 0;
	int nClear = 0;
	for (size_t i = 0; i < withSky.size(); ++i)
	{
		nClear += PixelNear(withoutSky[i], clear, 2) ? 1 : 0;
		if (!PixelNear(withSky[i], withoutSky[i], 2))
		{
			EXPECT_TRUE(PixelNear(withoutSky[i], clear, 2)) << "pixel " << i;
			++nDifferent;
		}
	}
	// The land round the park closes the horizon; the sky shows above it, in what it left clear.
	EXPECT_GT(nDifferent, 0) << "the sky shows above the park";
	// Each changed pixel was clear without the sky, as checked in the loop, so equal counts mean
	// that the two sets of pixels are the same: no clear pixel is left and no park pixel is
	// covered.
	EXPECT_EQ(nDifferent, nClear) << "the sky fills every pixel the park left clear";
}

// Compares a finished park, one set back to load state 8 and no park at all. The last two must
// match, so a half-loaded park adds nothing to the frame, while the board and sky do not depend on
// it.
TEST_F(GameRender, AParkStillLoadingShowsNothingOfItself)
{
	const std::vector<Rgba> loaded = Frame();
	g_pWorld->nLoadState = 8;
	const std::vector<Rgba> loading = Frame();
	g_pWorld->nLoadState = World::k_nLoadStateLoaded;
	World* pWorld = g_pWorld;
	g_pWorld = nullptr;
	const std::vector<Rgba> none = Frame();
	g_pWorld = pWorld;

	EXPECT_GT(CountDifferent(loaded, loading), 0);
	EXPECT_EQ(CountDifferent(loading, none), 0) << "sky and board alike with or without the park";
	int x = 0;
	int y = 0;
	BoardPixel(x, y);
	EXPECT_FALSE(PixelNear(none[size_t(y) * k_nWidth + x], ClearColour(), 2)) << "the board is still drawn";
}

// At a slow-motion time of 0.5 the view must come from the midpoint of the two transforms: the
// step of (2, 0.5, -1) contributes (1, 0.25, -0.5), and the rotation is interpolated separately.
// Only the matrix copy is checked, so the pixels are dropped.
TEST_F(GameRender, SlowMotionLooksFromBetweenTheLastTwoCameraSteps)
{
	const VL::MFrame previous = g_pCamera->transform;
	VL::MFrame current = previous;
	current.v3Translation = previous.v3Translation + VL::Vec3(2.0f, 0.5f, -1.0f);
	VL::Mat33 turn;
	turn.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), 0.3f);
	current.m33Rotation = current.m33Rotation * turn;
	g_pCamera->transformPrevious = previous;
	g_pCamera->transform = current;
	g_fSlowMoTime = 0.5f;
	Frame();

	VL::MFrame halfway;
	halfway.v3Translation = previous.v3Translation + (current.v3Translation - previous.v3Translation) * 0.5f;
	halfway.m33Rotation.Interpolate(previous.m33Rotation, current.m33Rotation, 0.5f);
	float pfExpected[16];
	ScreenRays_ViewMatrix(halfway, pfExpected);
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(s_pfViewMatrix[i], pfExpected[i], 1e-4f) << i;
}

// View 1 is drawn straight and views 4 and 6 go through the lens, so both ways of ending a frame
// must leave the same state. Depth writes have to be on because glClear obeys the depth mask.
TEST_F(GameRender, LeavesTheFramesGLState)
{
	for (int nView : {1, 4, 6})
	{
		g_pCamera->nView = nView;
		Frame();
		GLint n = -1;
		glGetIntegerv(GL_CURRENT_PROGRAM, &n);
		EXPECT_EQ(n, 0) << nView;
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &n);
		EXPECT_EQ(n, 0) << nView;
		glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &n);
		EXPECT_EQ(n, 0) << nView;
		glGetIntegerv(GL_ACTIVE_TEXTURE, &n);
		EXPECT_EQ(n, GL_TEXTURE0) << nView;
		EXPECT_FALSE(glIsEnabled(GL_BLEND)) << nView;
		EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << nView;
		EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << nView << ": it stays off until the next frame's scene";
		GLboolean bDepthWrites = GL_FALSE;
		glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrites);
		EXPECT_TRUE(bDepthWrites) << nView;
	}
}

TEST_F(GameRender, AFrameOfPlayAllocatesNothingOfItsOwn)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "no AddressSanitizer allocation stacks in this build: own allocations cannot be told apart";
	// Straight and through the lens pass.
	for (int nView : {1, 6})
	{
		g_pCamera->nView = nView;
		// Render is called directly, since Frame would allocate a vector for the pixels. The ten
		// frames before counting give the view time to build what it keeps, such as the larger
		// scene buffer of view 6.
		target.Bind();
		for (int i = 0; i < 10; ++i)
			g_game.Render();
		HeapCounter_StartOwn();
		for (int i = 0; i < 100; ++i)
			g_game.Render();
		const int nOwn = HeapCounter_StopOwn();
		EXPECT_EQ(nOwn, 0) << "view " << nView << ": " << HeapCounter_DescribeOwn(0);
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

struct ScalePathCase
{
	float fRenderScale;
	int nView;
	bool bOffScreen;
	float fScale;   // the buffer's scale afterwards
};

// The order matters: the straight rows expect 0.56 because that is what the test's Initialise
// left, so they must come before any row that rebuilds the buffer. In the last row 0.4 becomes
// 0.45, and view 6 multiplies it by 1.5 to give 0.675.
const ScalePathCase k_pScalePaths[] = {
	{1.0f, 0, false, 0.56f},
	{1.0f, 3, false, 0.56f},
	{1.0f, 8, false, 0.56f},
	{0.6f, 1, true, 0.56f},
	{0.4f, 2, true, 0.45f},
	{1.0f, 4, true, 1.0f},
	{0.4f, 6, true, 0.675f},
};

TEST_F(GameRender, TheSceneGoesOffScreenForReducedScalesAndTheLensViews)
{
	// Nothing of the scene but the clear colour, so that the straight frame shows it everywhere.
	delete g_game.pSceneTarget;
	// The replacement is left in g_game, where TearDown deletes it like the one from SetUp.
	g_game.pSceneTarget = new SceneTarget;
	ASSERT_TRUE(g_game.pSceneTarget->Initialise(k_nWidth, k_nHeight, 0.6f, false));
	World* pWorld = g_pWorld;
	SkyBox* pSky = g_pSkyBox;
	g_pWorld = nullptr;
	g_pSkyBox = nullptr;
	g_pDynamicObjectSkateboard->frame.v3Translation.y += 1000.0f;
	for (const ScalePathCase& c : k_pScalePaths)
	{
		g_game.fRenderScale = c.fRenderScale;
		g_pCamera->nView = c.nView;
		// A straight frame must leave the buffer alone, so the pointer is compared as well as the
		// scale. Off-screen rows may replace it, and for them only the scale is checked.
		const FrameBufferObject* pBefore = g_game.pSceneTarget->pFrameBuffer;
		const std::vector<Rgba> frame = Frame();
		EXPECT_NEAR(g_game.pSceneTarget->fScale, c.fScale, 1e-6f) << c.fRenderScale << " view " << c.nView;
		if (!c.bOffScreen)
		{
			EXPECT_EQ(g_game.pSceneTarget->pFrameBuffer, pBefore);
		}
		EXPECT_TRUE(PixelNear(frame[size_t(k_nHeight / 2) * k_nWidth + k_nWidth / 2], ClearColour(), 3))
			<< c.fRenderScale << " view " << c.nView;
		// The scene may have been drawn at another size, so the viewport must be back at the whole
		// framebuffer for whatever is drawn next.
		GLint pnViewport[4] = {};
		glGetIntegerv(GL_VIEWPORT, pnViewport);
		EXPECT_EQ(pnViewport[2], k_nWidth);
		EXPECT_EQ(pnViewport[3], k_nHeight);
	}
	g_pWorld = pWorld;
	g_pSkyBox = pSky;
}

struct ScreensCase
{
	GameMode eMode;
	bool bFaderRunning;
	bool bDrawn;
};

// In the menus the screens are drawn whatever the fader does, while in play they need a running
// fader. A drawn case must black out all 32400 pixels, and the undrawn one fewer than half of
// them, which leaves room for dark parts of the scene.
TEST_F(GameRender, ScreensShowInTheMenusAndInPlayOnlyWhileTheFaderRuns)
{
	WarmUpScreens();
	UiTestManager* pManager = new UiTestManager;
	// A full fade: the fader's quad blacks out the whole frame whenever the screens are drawn.
	pManager->fFadeAmount = 1.0f;
	const ScreensCase k_pCases[] = {
		{eGameModeMenus, false, true},
		{eGameModeMenus, true, true},
		{eGameModePlay, true, true},
		{eGameModePlay, false, false},
	};
	for (const ScreensCase& c : k_pCases)
	{
		g_eGameMode = c.eMode;
		pManager->pFader->nState = c.bFaderRunning ? UiFaderLinear::eState_Forward : UiFaderLinear::eState_Stopped;
		const std::vector<Rgba> frame = Frame();
		int nBlack = 0;
		for (const Rgba& p : frame)
			nBlack += p.r < 4 && p.g < 4 && p.b < 4 ? 1 : 0;
		if (c.bDrawn)
			EXPECT_EQ(nBlack, k_nWidth * k_nHeight) << "mode " << c.eMode << " fader " << c.bFaderRunning;
		else
			EXPECT_LT(nBlack, k_nWidth * k_nHeight / 2) << "mode " << c.eMode;
		EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	}
	delete pManager;
	g_eGameMode = eGameModePlay;
}

TEST_F(GameRender, AFadingLoadScreenIsDrawnOverEverything)
{
	// Screens blacking out the whole frame under a half-faded red load screen.
	ShowRedLoadScreen(0.5f);
	if (HasFatalFailure())
		return;
	WarmUpScreens();
	UiTestManager* pManager = new UiTestManager;
	pManager->fFadeAmount = 1.0f;
	g_eGameMode = eGameModeMenus;

	// Half-transparent red over black gives 255 * 0.5, about 128. Green or blue would mean that
	// the scene shows through the screens, and a red near 0 that the load screen was drawn beneath
	// them.
	const std::vector<Rgba> frame = Frame();
	const Rgba centre = frame[size_t(k_nHeight / 2) * k_nWidth + k_nWidth / 2];
	EXPECT_NEAR(centre.r, 128, 8) << centre;
	EXPECT_LT(centre.g, 8) << centre;
	EXPECT_LT(centre.b, 8) << centre;

	delete pManager;
	g_eGameMode = eGameModePlay;
	HideLoadScreen();
}

// While a video records, every finished frame goes to the recorder the game's start-up installs
// (Game::Initialise's Everyplay_Initialise), which writes every second one into the documents
// folder's recordings (the notice over the frame is the notices' own test's).
TEST_F(GameRender, WhileAVideoRecordsTheFinishedFramesGoToTheGamesRecorder)
{
	ASSERT_TRUE(Everyplay_Initialise());
	VideoCapture* pCapture = Everyplay_GetCapture();
	ASSERT_NE(pCapture, nullptr);
	pCapture->Start();
	for (int i = 0; i < 4; ++i)
		Frame();
	pCapture->Stop();
	MainQueue_RunTick();
	Everyplay_Finalise();
	int nRecordings = 0;
	int nPictures = 0;
	// With an error code a missing folder gives an empty iteration instead of an exception, so the
	// counts stay 0 and the checks below report it.
	std::error_code error;
	for (const auto& recording : std::filesystem::directory_iterator(temp.sDocuments + "/recordings", error))
	{
		++nRecordings;
		for (const auto& file : std::filesystem::directory_iterator(recording.path(), error))
			nPictures += file.path().extension() == ".png" ? 1 : 0;
	}
	EXPECT_EQ(nRecordings, 1);
	EXPECT_EQ(nPictures, 2) << "every second frame of the four";
}

// Nothing moves between the paired frames except the hide amount, so any difference comes from the
// HUD. The second pair repeats this without a park, where the HUD must still be drawn.
TEST_F(GameRender, TheHudIsDrawnOverTheScene)
{
	const std::vector<Rgba> shown = Frame();
	g_hud.fHideAmount = 1.0f;
	const std::vector<Rgba> hidden = Frame();
	EXPECT_GT(CountDifferent(shown, hidden), 0);
	// Without a park too.
	World* pWorld = g_pWorld;
	g_pWorld = nullptr;
	const std::vector<Rgba> noParkHidden = Frame();
	g_hud.fHideAmount = 0.0f;
	const std::vector<Rgba> noParkShown = Frame();
	g_pWorld = pWorld;
	EXPECT_GT(CountDifferent(noParkShown, noParkHidden), 0);
}

}
