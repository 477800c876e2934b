#pragma once

#include "media/Font.h"
#include "ui/UiPoint.h"

#include <cstddef>
#include <cstdint>

// The font of the user interface: wide text at UI positions, with line breaking at a width, colour
// codes and a soft background band under each line, measured with the same layout. The vertical
// position is the middle of the first line.
//
// A UI font may have a fallback font (another face on its own atlas) that serves, code point by
// code point, the characters this face has no glyph for: the game's CJK font is Liberation Sans with
// Droid Sans Fallback behind it, since the latter has no Latin letters. Fallback glyphs are queued
// in the fallback's own batch at the pen position of this font's layout.
//
// Wide text: each unit counts by its low 16 bits; units below 32 are control codes (1 followed by four
// values alpha factor, blue, green, red; 2 back to the call's colour; 10 and 13 new line; the
// others ignored), surrogate pairs are joined and a lone surrogate becomes U+FFFD.
class UiFont final : public Font
{
public:
	// Atlas picture and format as for Font; the face from szFontFile at nPixelSize. A non-empty
	// szFallbackTexture makes a fallback font of the same face and size on that picture (RGBA, no
	// fallback of its own). A fallback of another face is set up by its maker (the game's CJK font,
	// MakeGameUiFont).
	UiFont(const char* szFontFile, int nPixelSize, const char* szTexture, Font::FontTextureType eType,
		const char* szFallbackTexture);
	~UiFont() override;

	// Queues the text at the position, or only measures it when nColour is 0; a coloured text
	// whose glyphs are not all in the atlas yet is not drawn in this call. nWrapWidth -1 (any value
	// below 1) does not break lines. nFlags bit 0 is the internal background pass; callers pass 0.
	void DrawString(UiPoint position, const wchar_t* szText, unsigned int nColour, Font::Rect* pRect, int nWrapWidth,
		int nFlags);
	void DrawStringMain(UiPoint position, const unsigned int* pnCodes, const wchar_t* szText, unsigned int nColour,
		Font::Rect* pRect, int nWrapWidth, int nFlags);
	// Queues the band of one line: x, y its start and middle in UI units, fWidth its length in
	// font units.
	void DrawBackGround(const unsigned int* pnCodes, float x, float y, float fWidth, unsigned int nColour);

	void GetTextRectangle(const wchar_t* szText, Font::Rect* pRect);
	Font::Rect GetTextRectangle(const wchar_t* szText, int nWrapWidth);
	int GetTextWidth(const wchar_t* szText);

	// Opens the batch of this font and its fallback: texts queue until End draws them together.
	void Begin();
	// Ends the batch: this font's glyphs and bands, then the fallback's glyphs over them.
	void End();

	void OverrideShader(Shader* pShader) override;
	void DoExtraFontTextureCacheUpdates() override;

	// As Font's, for this font and its fallback.
	void SetAtlasMargins(int nLeft, int nTop, int nRight, int nBottom);

	// The codes a wide text lays out as: written into pnCodes (room for nCapacity codes, the
	// terminating 0 included); returns the count without the 0, or the room needed when it does
	// not fit. Exposed for tests.
	static size_t PrepareCodes(const wchar_t* szText, unsigned int* pnCodes, size_t nCapacity);

	UiFont* pFallback = nullptr;
	uint8_t bLineBreak = 0;   // CJK: a line may break before any character above U+00FF

private:
	// Makes sure the character has a glyph in this font or, when only the fallback's face has it,
	// in the fallback; the result as Font::ProcessHash.
	bool ProcessCharacter(bool bAllInAtlas, unsigned int nCode);
	// The glyph of a character and the font that holds it, or null.
	const FontGlyph* LookUp(unsigned int nCode, UiFont** ppOwner);
};

// The game's UI font, made in start-up; null until then.
extern UiFont* g_pUiFont;
