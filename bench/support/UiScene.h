#pragma once

// A 640 x 960 UI on the process's headless context, as the menu and screen benchmarks draw it: a
// target of that size, the UI font and the HUD atlas from the build folder's resources, and a UI
// manager made with (width, height, font).

#include "bench/BenchSupport.h"
#include "media/Font.h"
#include "media/FrameBufferObject.h"
#include "media/Texture.h"
#include "ui/UiFont.h"
#include "ui/UiFormFactory.h"
#include "ui/UiRenderer.h"

#include <memory>

// The headless context with the font library started; made once for the process. Without them the
// benchmark is skipped and false returned.
inline bool BenchSupport_FontContext(benchmark::State& state)
{
	if (!BenchSupport_GLContext(state))
		return false;
	static const bool s_bFreeType = Font::InitialiseFreeType();
	if (!s_bFreeType)
		state.SkipWithError("no font library");
	return s_bFreeType;
}

template <class Manager>
class BenchUiScene
{
public:
	static constexpr int k_nWidth = 640;
	static constexpr int k_nHeight = 960;

	// False, with the benchmark skipped, without a context or the resources.
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_FontContext(state))
			return false;
		if (!target.Initialise(k_nWidth, k_nHeight, false, false, false, false, false, 2, false))
		{
			state.SkipWithError("no render target");
			return false;
		}
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		Texture::Properties properties;
		atlas.Load("hud.png", properties);
		if (!pFont->IsLoaded() || atlas.nWidth == 0)
		{
			state.SkipWithError("missing resources (run from the build folder)");
			return false;
		}
		pFont->SetAtlasMargins(0, 0, 0, 71);
		pManager = std::make_unique<Manager>(k_nWidth, k_nHeight, pFont.get());
		return true;
	}

	~BenchUiScene()
	{
		pManager.reset();
		if (UiRenderer::GetInstance().pCurrentTexture == &atlas)
			UiRenderer::GetInstance().pCurrentTexture = nullptr;
	}

	// One frame of the game's UI: the manager's update, its screens drawn, the text batch ended.
	void Frame()
	{
		UiRenderer::GetInstance().pCurrentTexture = &atlas;
		pManager->Update(0.016f);
		pManager->RenderActiveForms();
		pManager->FlushFonts();
		pFont->UpdateCache();
	}

	// Every open screen closed, frame by frame, then the screen of pFactory opened without a fade.
	void Open(UiFormFactory* pFactory)
	{
		pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
		while (!pManager->formStack.IsEmpty())
			Frame();
		pManager->TransitionToForm(pFactory, nullptr, false);
	}

	FrameBufferObject target;
	std::unique_ptr<UiFont> pFont;
	Texture atlas;
	std::unique_ptr<Manager> pManager;
};
