#pragma once

#include <cstdint>

class UiFont;

// The game's UI font for a text language (a LocalisationManager::Language): for Chinese, Japanese
// and Korean, Liberation Sans on "font_01.png" with Droid Sans Fallback behind it for the
// characters Liberation lacks (our Droid face has no Latin letters), a taller glyph area and line
// breaks before any wide character; for every other language Liberation Sans alone on
// "font_00.png". Both draw the background band. Owned by the caller; FreeType must be up.
UiFont* MakeGameUiFont(int32_t nLanguage);

// The same in two calls, for callers that must keep each call short (each face decodes its own
// atlas picture): the font without its fallback (the whole font for a language that takes none),
// then, for the CJK configuration, the Droid Sans Fallback face behind it (nothing for a font that
// has a fallback already, or for null).
UiFont* MakeGameUiFont_Face(int32_t nLanguage);
void MakeGameUiFont_AddFallback(UiFont* pFont);

// True for the languages that take the CJK configuration.
bool MakeGameUiFont_IsCjk(int32_t nLanguage);
