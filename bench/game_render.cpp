// A frame of play: Game::Render over the first park with its sky, the built-in board on the ground
// at the park's first start, the camera behind it and the HUD shown, at 270 x 480, 540 x 960 and
// 640 x 960, drawn straight (render scale 1), scaled (render scale 0.6), through the lens (view 6)
// and at the detail's own scale (the render scale start-up gives that detail). Reported per
// rendered frame: time (glFinish included, so that the driver's queued work is not left to the
// next frame), the CPU of the whole process ("process_cpu_ms": a software driver draws on threads
// of its own, which the benchmark's CPU column, the calling thread's, leaves out) and the draw
// calls, counted by wrappers of glDrawElements and glDrawArrays that the linker puts in front of
// every call the game's libraries make.
//
// Each at two detail levels: the full one (the class the device table gives a desktop, with the
// park's cube-map reflection and specular partner and the board's full shaders) and the one the
// GL view chooses for this renderer (a software renderer gets the slowest devices' fast shaders and
// a reduced render scale). Target: 16 ms a frame (60 a second) at the renderer's detail at 640 x 960
// at its own scale.
//
// The "game only" runs keep counting the draws but do not hand them to the driver: what is left is
// the game's own CPU per frame (its state changes and uniform uploads still reach the driver).
// Target: 1 ms for that.
//
// Runs from anywhere: the build tree's res/ is linked into a private bundle.
#include "bench/support/BenchTarget.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/Hud.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Tips.h"
#include "game/render/SceneTarget.h"
#include "media/FrameBufferObject.h"
#include "media/Shader.h"
#include "media/SkyBox.h"
#include "platform/Folders.h"
#include "platform/HeadlessGLContext.h"
#include "shell/DeviceSettings.h"
#include "support/GameWorld.h"
#include "ui/UiRenderer.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <time.h>
#include <unistd.h>

namespace
{
long s_nDraws = 0;
bool s_bForwardDraws = true;
}

// The linker sends the game's calls here (-Wl,--wrap); __real_ is the driver's entry point.
extern "C" void __real_glDrawElements(GLenum eMode, GLsizei nCount, GLenum eType, const void* pIndices);
extern "C" void __real_glDrawArrays(GLenum eMode, GLint nFirst, GLsizei nCount);

extern "C" void __wrap_glDrawElements(GLenum eMode, GLsizei nCount, GLenum eType, const void* pIndices)
{
	++s_nDraws;
	if (s_bForwardDraws)
		__real_glDrawElements(eMode, nCount, eType, pIndices);
}

extern "C" void __wrap_glDrawArrays(GLenum eMode, GLint nFirst, GLsizei nCount)
{
	++s_nDraws;
	if (s_bForwardDraws)
		__real_glDrawArrays(eMode, nFirst, nCount);
}

namespace
{
namespace fs = std::filesystem;

constexpr int k_nSizes[3][2] = {{270, 480}, {540, 960}, {640, 960}};
constexpr int k_nNumSizes = 3;

enum RenderPath
{
	ePathStraight = 0,
	ePathScaled = 1,
	ePathLens = 2,
	ePathOwnScale = 3,
};

// The game as start-up leaves it for play in the first park, made once for the program: the
// shader cache and the context live as long.
class PlayScene
{
public:
	bool Initialise(std::string& sError)
	{
		if (!context.Initialise())
		{
			sError = "no headless GL context";
			return false;
		}
		if (!MakeBundle(sError))
			return false;
		g_game.nDeviceKind = 0;
		DeviceSettings settings;
		DeviceSettings_ApplyRenderer(settings, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
		nRendererClass = settings.nPerformanceClass;
		fRendererScale = settings.fRenderScale;
		if (!GameWorld_Create(Game_PreProcessCollisionCallBack))
		{
			sError = "no physics world";
			return false;
		}
		g_pCamera = new Camera;
		g_game.nFramebufferWidth = k_nSizes[0][0];
		g_game.nFramebufferHeight = k_nSizes[0][1];
		if (!UseClass(k_nFullDetailClass, sError))
			return false;
		g_game.pShaderTextured = new Shader;
		g_game.pShaderTextured->CopyFrom(
			Shader::GetCachedShader("", "shaders/xyz_uv.vert", "", "shaders/xyz_uv_ucolor.frag"));
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = 640;
		renderer.nUiHeight = 960;
		g_game.fHudTransparency = 1.0f;
		g_tips.bEnabled = 0;
		if (!g_game.InitialiseHud())
		{
			sError = "the HUD could not be set up";
			return false;
		}
		g_hud.fHideAmount = 0.0f;
		g_nFirstUpdate = 0;
		g_eGameMode = eGameModePlay;
		g_loadScreen.fAlpha = 0.0f;
		g_pCamera->nView = 1;
		g_pCamera->transformPrevious = g_pCamera->transform;
		for (int i = 0; i < k_nNumSizes; ++i)
			if (!MakeTarget(i))
			{
				sError = "no framebuffer of the benchmark's sizes";
				return false;
			}
		return true;
	}

	// The board and the first park made again for the performance class nClass, as the GL view's
	// choice would have made them at start-up.
	bool UseClass(int nClass, std::string& sError)
	{
		if (nClass == nClassNow)
			return true;
		g_game.nPerformanceClass = nClass;
		World::s_nPerformanceClass = nClass;
		if (!g_game.ReCreateSkateboard(""))
		{
			sError = "the built-in board did not load";
			return false;
		}
		g_eCurrentWorld = -1;
		if (!g_game.LoadWorld(0, true))
		{
			sError = "the first park did not load";
			return false;
		}
		int nSteps = 0;
		while (g_game.KeepLoadingWorld() == 0 && ++nSteps < 100000)
		{
		}
		if (g_pWorld->nLoadState != World::k_nLoadStateLoaded)
		{
			sError = "the first park did not finish loading";
			return false;
		}
		// A park change shows its load screen and leaves play: back to play as start-up ends it.
		if (nClassNow != 0)
		{
			g_nFirstUpdate = 0;
			g_eGameMode = eGameModePlay;
			g_loadScreen.fAlpha = 0.0f;
			g_pCamera->transformPrevious = g_pCamera->transform;
		}
		nClassNow = nClass;
		return true;
	}

	static constexpr int k_nFullDetailClass = 4;
	int nRendererClass = k_nFullDetailClass;   // the class the GL view gives this renderer
	float fRendererScale = 1.0f;               // and the render scale

	// Binds the framebuffer of size nSize as the game's and makes the scene target for it, as
	// start-up does for the window it gets.
	bool Use(int nSize)
	{
		g_resolveFramebuffer = pnFramebuffers[nSize];
		glBindFramebuffer(GL_FRAMEBUFFER, g_resolveFramebuffer);
		g_game.nFramebufferWidth = k_nSizes[nSize][0];
		g_game.nFramebufferHeight = k_nSizes[nSize][1];
		glViewport(0, 0, g_game.nFramebufferWidth, g_game.nFramebufferHeight);
		delete g_game.pSceneTarget;
		g_game.pSceneTarget = new SceneTarget;
		return g_game.pSceneTarget->Initialise(g_game.nFramebufferWidth, g_game.nFramebufferHeight, 1.0f, false);
	}

private:
	// The build's resources linked into a private bundle, with small stand-ins for the first park's
	// own textures where the build has not made them.
	bool MakeBundle(std::string& sError)
	{
		const fs::path build = fs::path(ZEMBRA_BINARY_DIR) / "res";
		if (!fs::exists(build / "octtree.bin"))
		{
			sError = "the build has no park content (build the content target first)";
			return false;
		}
		std::string sTemplate = (fs::temp_directory_path() / "zembra-bench-XXXXXX").string();
		if (!mkdtemp(sTemplate.data()))
		{
			sError = "no temporary folder";
			return false;
		}
		sRoot = sTemplate;
		const fs::path res = fs::path(sRoot) / "bundle" / "res";
		std::error_code error;
		fs::create_directories(res, error);
		fs::create_directories(fs::path(sRoot) / "documents", error);
		for (const fs::directory_entry& entry : fs::directory_iterator(build, error))
			fs::create_symlink(entry.path(), res / entry.path().filename(), error);
		auto standIn = [&](const char* szResource, const std::string& sName) {
			if (!fs::exists(res / sName))
				fs::create_symlink(build / szResource, res / sName, error);
		};
		for (int i = 1; i <= 6; ++i)
		{
			const std::string sName = "skatepark01_0" + std::to_string(i);
			standIn("WheelOutDiffuse.pvr", sName + "sd.pvr");
			standIn("WheelOutDiffuse.pvr", sName + "a.pvr");
		}
		standIn("blankImage.png", "skatepark01_alpha.png");
		Folders_Set((sRoot + "/documents").c_str(), (sRoot + "/caches").c_str(), (sRoot + "/bundle").c_str());
		return true;
	}

	bool MakeTarget(int nSize)
	{
		const int nWidth = k_nSizes[nSize][0];
		const int nHeight = k_nSizes[nSize][1];
		GLuint nColour = 0;
		GLuint nDepth = 0;
		glGenTextures(1, &nColour);
		glBindTexture(GL_TEXTURE_2D, nColour);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glBindTexture(GL_TEXTURE_2D, 0);
		glGenRenderbuffers(1, &nDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, nDepth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, nWidth, nHeight);
		glBindRenderbuffer(GL_RENDERBUFFER, 0);
		glGenFramebuffers(1, &pnFramebuffers[nSize]);
		glBindFramebuffer(GL_FRAMEBUFFER, pnFramebuffers[nSize]);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nColour, 0);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepth);
		return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	}

	HeadlessGLContext context;
	int nClassNow = 0;
	GLuint pnFramebuffers[k_nNumSizes] = {};
	std::string sRoot;
};

// CPU time of every thread of the process so far.
double ProcessCpuMilliseconds()
{
	timespec time = {};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
	return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1.0e6;
}

PlayScene* Scene(std::string& sError)
{
	static PlayScene s_scene;
	static std::string s_sError;
	static const bool s_bReady = s_scene.Initialise(s_sError);
	sError = s_sError;
	return s_bReady ? &s_scene : nullptr;
}

// Arguments: the detail (0: full, 1: the renderer's own), the size (0: 270 x 480, 1: 540 x 960,
// 2: 640 x 960), the path (RenderPath), whether the draws reach the driver.
void BM_GameRender(benchmark::State& state)
{
	std::string sError;
	PlayScene* pScene = Scene(sError);
	if (!pScene)
	{
		state.SkipWithError(sError.c_str());
		return;
	}
	const bool bRendererDetail = state.range(0) != 0;
	const int nSize = int(state.range(1));
	const RenderPath ePath = RenderPath(state.range(2));
	if (!pScene->UseClass(bRendererDetail ? pScene->nRendererClass : PlayScene::k_nFullDetailClass, sError))
	{
		state.SkipWithError(sError.c_str());
		return;
	}
	if (!pScene->Use(nSize))
	{
		state.SkipWithError("no scene target of this size");
		return;
	}
	// The detail's own scale: what start-up gives the game at that detail (reduced on a software
	// renderer, full on a GPU).
	const float fOwnScale = bRendererDetail ? pScene->fRendererScale : 1.0f;
	g_game.fRenderScale = ePath == ePathScaled ? 0.6f : ePath == ePathOwnScale ? fOwnScale : 1.0f;
	g_pCamera->nView = ePath == ePathLens ? 6 : 1;
	s_bForwardDraws = state.range(3) != 0;
	// The first frames make the scene buffer of this path and settle the driver's caches.
	for (int i = 0; i < 5; ++i)
		g_game.Render();
	glFinish();
	const long nBefore = s_nDraws;
	const double fCpuBefore = ProcessCpuMilliseconds();
	for (auto _ : state)
	{
		g_game.Render();
		glFinish();
	}
	state.counters["draws"] = benchmark::Counter(double(s_nDraws - nBefore) / double(state.iterations()));
	state.counters["process_cpu_ms"] =
		benchmark::Counter((ProcessCpuMilliseconds() - fCpuBefore) / double(state.iterations()));
	s_bForwardDraws = true;
	state.SetLabel(std::to_string(k_nSizes[nSize][0]) + "x" + std::to_string(k_nSizes[nSize][1]) +
		(ePath == ePathStraight ? " straight"
				: ePath == ePathScaled ? " scaled 0.6"
				: ePath == ePathLens   ? " lens"
									   : " own scale " + std::to_string(fOwnScale).substr(0, 4)) +
		(state.range(3) ? "" : " game only") +
		(bRendererDetail ? " renderer's detail (class " + std::to_string(pScene->nRendererClass) + ")" : " full detail"));
}
BENCHMARK(BM_GameRender)
	->ArgsProduct({{0, 1}, {0, 1, 2}, {ePathStraight, ePathScaled, ePathLens, ePathOwnScale}, {1, 0}})
	->ArgNames({"detail", "size", "path", "forward"})
	->Unit(benchmark::kMillisecond);

}   // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_GameRender/*/*/*/forward:0", 1000.0},
			// 60 frames a second at the software renderer's detail, at the detail's own scale.
			{"BM_GameRender/detail:1/size:2/path:3/forward:1", 16000.0, true}},
		{});
}
