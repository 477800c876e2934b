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

UiFont* MakeGameUiFont_Face(int32_t nLanguage)
{
	const bool bCjk = MakeGameUiFont_IsCjk(nLanguage);
	// The fallback face is made on the same atlas picture.
	Font::KeepAtlasPictures(bCjk);
	UiFont* pFont = new UiFont("LiberationSansRegular.ttf", k_nFontPixelSize, bCjk ? "font_01.png" : "font_00.png",
		Font::eFontTexture_LuminanceAlpha, "");
	pFont->SetAtlasMargins(0, 0, 0, bCjk ? k_nCjkAtlasReservedRows : k_nLatinAtlasReservedRows);
	pFont->bLineBreak = bCjk ? 1 : 0;
	pFont->nOptions |= Font::k_nOptionBackground;
	return pFont;
}

void MakeGameUiFont_AddFallback(UiFont* pFont)
{
	if (pFont == nullptr || pFont->pFallback != nullptr)
		return;
	// On its own copy of the face's atlas picture, with the same reserved rows.
	pFont->pFallback = new UiFont("DroidSansFallback.ttf", k_nFontPixelSize, "font_01.png",
		Font::eFontTexture_LuminanceAlpha, "");
	pFont->pFallback->SetAtlasMargins(0, 0, 0, k_nCjkAtlasReservedRows);
	Font::KeepAtlasPictures(false);
}

UiFont* MakeGameUiFont(int32_t nLanguage)
{
	UiFont* pFont = MakeGameUiFont_Face(nLanguage);
	if (MakeGameUiFont_IsCjk(nLanguage))
		MakeGameUiFont_AddFallback(pFont);
	return pFont;
}
