// The HUD of a busy play frame on a 640 x 960 phone: five finger trails at the batch's vertex cap,
// the eleven buttons, eight messages, the texts of a trick-count mission against the clock, the
// tips line and the hold spinner. Reports CPU time per frame, the GL draw calls of a frame (all of
// them, and those of the buttons' batch and of the trails) and, in a build with a sanitizer
// runtime, the heap allocations of a frame.
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/Hud.h"
#include "game/hud/Tips.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/MissionState.h"
#include "media/Shader.h"
#include "platform/HeadlessGLContext.h"
#include "support/EnglishTexts.h"
#include "support/GameUiFont.h"
#include "support/HeapCounter.h"
#include "support/ParkMissions.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>

namespace
{

constexpr int k_nWidth = 640;
constexpr int k_nHeight = 960;

int64_t s_nDrawCalls = 0;

template <typename F>
F NextSymbol(const char* szName)
{
	return reinterpret_cast<F>(dlsym(RTLD_NEXT, szName));
}

}

// Every draw call of the game's code in this program comes through here on its way to the GL
// library, so that a frame's calls can be counted whichever part of the HUD makes them.
extern "C" void glDrawElements(GLenum nMode, GLsizei nCount, GLenum nType, const void* pIndices)
{
	static const auto s_pfnReal = NextSymbol<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
	++s_nDrawCalls;
	s_pfnReal(nMode, nCount, nType, pIndices);
}

extern "C" void glDrawArrays(GLenum nMode, GLint nFirst, GLsizei nCount)
{
	static const auto s_pfnReal = NextSymbol<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
	++s_nDrawCalls;
	s_pfnReal(nMode, nFirst, nCount);
}

namespace
{

// The HUD as play leaves it in a full frame, drawn into a 640 x 960 target.
class BusyHud
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!context.Initialise())
			return Fail(state, "no headless GL context");
		pFont = GameUiFont_Make(temp);
		if (!pFont)
			return Fail(state, "no UI font");
		EnglishTexts_Load(temp);
		MakeTarget();
		g_pUiFont = pFont.get();
		UiRenderer& renderer = UiRenderer::GetInstance();
		renderer.nUiWidth = k_nWidth;
		renderer.nUiHeight = k_nHeight;

		Game& game = g_game;
		game.nFramebufferWidth = k_nWidth;
		game.nFramebufferHeight = k_nHeight;
		game.fHudTransparency = 1.0f;
		game.bShowSpinCamButton = 1;
		game.bShowSlowMoButton = 1;
		game.nGrabMode = 1;
		game.bHudMessages = 1;
		game.pShaderVertexColour = new Shader;
		game.pShaderVertexColour->CopyFrom(
			Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
		if (!game.InitialiseHud())
			return Fail(state, "the HUD did not initialise");
		Hud& hud = g_hud;
		if (!hud.pMessageFont)
			hud.pMessageFont = pFont.get();
		hud.fHideAmount = 0.0f;
		for (int b = 0; b < hud.nButtonCount; ++b)
			hud.buttons[b].nFlags &= ~k_nHudButtonHidden;

		if (!effect.InitialiseDrawing())
			return Fail(state, "the touch trails did not initialise");
		// Five fingers sweeping across the screen every step: more spots than the batch holds.
		for (int r = 0; r < TouchEffect::k_nTrails; ++r)
			for (int i = 0; i < TouchEffect::k_nTrailPoints; ++i)
				effect.trails[r][i] = TouchEffect::Point{float(i % 2) * 600.0f, 150.0f + 150.0f * float(r), 1};
		game.pTouchEffect = &effect;
		game.bShowTouchTrails = 1;

		int nWorld = -1;
		int nMission = -1;
		if (!ParkMissions_Find(eMissionTrickCount, nWorld, nMission))
			return Fail(state, "no trick-count mission in the park table");
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeMission;
		g_eCurrentWorld = nWorld;
		g_missionState.nMission = nMission;
		g_missionState.nObjectiveCount = 3;
		g_missionState.fMissionTime = 75.5f;

		// Eight messages, brought to the middle of the screen.
		static const wchar_t* const k_aszMessages[Hud::k_nMaxMessages] = {L"Kickflip", L"Heelflip", L"Pop Shove-it",
			L"Ollie", L"Nollie", L"50-50 Grind", L"Manual", L"Score: 12345"};
		for (const wchar_t* szMessage : k_aszMessages)
			hud.AddMessage(szMessage, k_nHudMessageSticky, nullptr, 0.0f);
		for (int n = 0; n < 60; ++n)
			hud.Update();

		g_tips.bEnabled = 1;
		g_tips.nTip = 3;
		g_tips.fX = 20.0f;
		g_spinner.bVisible = 1;
		g_spinner.nX = k_nWidth / 2;
		g_spinner.nY = k_nHeight / 2;
		g_spinner.fProgress = 0.6f;
		return true;
	}

	~BusyHud()
	{
		Game& game = g_game;
		game.pTouchEffect = nullptr;
		game.bShowTouchTrails = 0;
		effect.FinaliseDrawing();
		g_hud.FinaliseDrawing();
		g_hud = Hud();
		g_textureHud.Release();
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		Shader_DeleteRecord(game.pShaderVertexColour);
		g_pUiFont = nullptr;
		pFont.reset();
		Font::DeinitialiseFreeType();
		g_spinner = HoldSpinner();
		g_tips = Tips();
		g_missionState = MissionState();
		g_eCurrentWorld = -1;
		if (nFramebuffer)
		{
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			glDeleteFramebuffers(1, &nFramebuffer);
			glDeleteRenderbuffers(1, &nColour);
			glDeleteRenderbuffers(1, &nDepth);
		}
	}

private:
	static bool Fail(benchmark::State& state, const char* szWhy)
	{
		state.SkipWithError(szWhy);
		return false;
	}

	void MakeTarget()
	{
		glGenFramebuffers(1, &nFramebuffer);
		glGenRenderbuffers(1, &nColour);
		glBindRenderbuffer(GL_RENDERBUFFER, nColour);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, k_nWidth, k_nHeight);
		glGenRenderbuffers(1, &nDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, nDepth);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, k_nWidth, k_nHeight);
		glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, nColour);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepth);
		glViewport(0, 0, k_nWidth, k_nHeight);
		glEnable(GL_DEPTH_TEST);
	}

	HeadlessGLContext context;
	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	TouchEffect effect;
	GLuint nFramebuffer = 0;
	GLuint nColour = 0;
	GLuint nDepth = 0;
};

void RenderHud(benchmark::State& state)
{
	BusyHud hud;
	if (!hud.Initialise(state))
		return;
	// A few frames first: the shaders are made on first use, and the glyphs a frame asks for are
	// rendered into the font's atlas between frames (by the UI manager in the game), to be drawn
	// from the next frame on.
	for (int n = 0; n < 3; ++n)
	{
		g_game.RenderHud();
		for (UiFont* pFont = g_pUiFont; pFont; pFont = pFont->pFallback)
			pFont->UpdateCache();
	}
	glFinish();

	int64_t nDrawCalls = 0;
	int64_t nButtonDraws = 0;
	int64_t nTrailDraws = 0;
	int nAllocations = 0;
	for (auto _ : state)
	{
		const int64_t nBefore = s_nDrawCalls;
		HeapCounter_Start();
		g_game.RenderHud();
		nAllocations += HeapCounter_Stop();
		nDrawCalls += s_nDrawCalls - nBefore;
		nButtonDraws += g_hud.nDrawCalls;
		nTrailDraws += g_game.pTouchEffect->nDrawCalls;
		// The GL library's own work on the queued frame is not the HUD's CPU time.
		state.PauseTiming();
		glFinish();
		state.ResumeTiming();
	}
	const auto PerFrame = [](int64_t n) { return benchmark::Counter(double(n), benchmark::Counter::kAvgIterations); };
	state.counters["draws/frame"] = PerFrame(nDrawCalls);
	state.counters["button draws"] = PerFrame(nButtonDraws);
	state.counters["trail draws"] = PerFrame(nTrailDraws);
	if (HeapCounter_Available())
		state.counters["allocs/frame"] = PerFrame(nAllocations);
}

}

BENCHMARK(RenderHud)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
