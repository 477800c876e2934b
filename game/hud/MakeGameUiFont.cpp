#include "game/hud/MakeGameUiFont.h"

#include "media/LocalisationManager.h"
#include "ui/UiFont.h"

namespace
{

constexpr int k_nFontPixelSize = 50;
// Rows at the bottom of each atlas picture that hold the picture's own artwork, not glyphs.
constexpr int k_nLatinAtlasReservedRows = 71;
constexpr int k_nCjkAtlasReservedRows = 142;

}

bool MakeGameUiFont_IsCjk(int32_t nLanguage)
{
	return nLanguage == LocalisationManager::eLanguageSimplifiedChinese ||
		nLanguage == LocalisationManager::eLanguageTraditionalChinese ||
		nLanguage == LocalisationManager::eLanguageJapanese || nLanguage == LocalisationManager::eLanguageKorean;
}

UiFont* MakeGameUiFont(int32_t nLanguage)
{
	UiFont* pFont = nullptr;
	if (MakeGameUiFont_IsCjk(nLanguage))
	{
		pFont = new UiFont("LiberationSansRegular.ttf", k_nFontPixelSize, "font_01.png",
			Font::eFontTexture_LuminanceAlpha, "DroidSansFallback.ttf");
		pFont->SetAtlasMargins(0, 0, 0, k_nCjkAtlasReservedRows);
		pFont->bLineBreak = 1;
	}
	else
	{
		pFont = new UiFont("LiberationSansRegular.ttf", k_nFontPixelSize, "font_00.png",
			Font::eFontTexture_LuminanceAlpha, "");
		pFont->SetAtlasMargins(0, 0, 0, k_nLatinAtlasReservedRows);
		pFont->bLineBreak = 0;
	}
	pFont->nOptions |= Font::k_nOptionBackground;
	return pFont;
}
