/*
 * Lays out wide text, queues its glyphs as quads and measures it, all through one layout loop.
 * DrawString turns the text into codes, has each character's glyph prepared in this font or the
 * fallback, and passes the codes to DrawStringMain. That method walks them with a pen, breaks
 * lines and, for fonts with the background option, first calls itself to queue the bands. The
 * measuring methods are DrawString calls with colour 0. Between Begin and End the quads gather in
 * one batch per font.
 */
#include "ui/UiFont.h"

#include "media/Texture.h"
#include "media/VertexBuffer.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

constexpr unsigned int k_nReplacement = 0xFFFD;
// Most texts are short: their codes are prepared on the stack.
constexpr size_t k_nStackCodes = 512;

bool IsBreakingSpace(unsigned int nCode)
{
	return nCode == 32;
}

}

UiFont* g_pUiFont = nullptr;

UiFont::UiFont(const char* szFontFile, int nPixelSize, const char* szTexture, Font::FontTextureType eType,
	const char* szFallbackTexture)
	: Font(szTexture, eType)
{
	LoadFontFile(szFontFile, nPixelSize);
	if (szFallbackTexture && *szFallbackTexture)
		pFallback = new UiFont(szFontFile, nPixelSize, szFallbackTexture, Font::eFontTexture_RGBA, "");
}

UiFont::~UiFont()
{
	delete pFallback;
	pFallback = nullptr;
}

void UiFont::OverrideShader(Shader* pShader)
{
	Font::OverrideShader(pShader);
	if (pFallback)
		pFallback->OverrideShader(pShader);
}

void UiFont::DoExtraFontTextureCacheUpdates()
{
	if (pFallback)
		pFallback->UpdateCache();
}

void UiFont::SetAtlasMargins(int nLeft, int nTop, int nRight, int nBottom)
{
	Font::SetAtlasMargins(nLeft, nTop, nRight, nBottom);
	if (pFallback)
		pFallback->SetAtlasMargins(nLeft, nTop, nRight, nBottom);
}

void UiFont::Begin()
{
	for (UiFont* pFont = this; pFont; pFont = pFont->pFallback)
	{
		pFont->bInBatch = 1;
		if (pFont->pQuadBuffer)
			pFont->pQuadBuffer->nFlags |= eVertexBufferFlag_Owner;
	}
}

void UiFont::End()
{
	// This font first: its batch holds the line bands, which must lie under the fallback's glyphs.
	bInBatch = 0;
	if (nBatchVertices != 0)
		Flush();
	else if (pQuadBuffer)
		pQuadBuffer->nFlags &= uint8_t(~eVertexBufferFlag_Owner);
	if (pFallback)
		pFallback->End();
}

// Counts on past nCapacity without writing, so a caller can size a buffer from the result and call
// again. A result equal to nCapacity also means too small, since the final 0 had no room: 512
// codes need 513 places.
size_t UiFont::PrepareCodes(const wchar_t* szText, unsigned int* pnCodes, size_t nCapacity)
{
	size_t nOut = 0;
	auto Put = [&](unsigned int nCode) {
		if (nOut < nCapacity)
			pnCodes[nOut] = nCode;
		++nOut;
	};
	for (const wchar_t* p = szText; *p != 0; ++p)
	{
		// Texts are sequences of 16-bit units (characters beyond them come as surrogate pairs):
		// only the low 16 bits of a unit count.
		const uint32_t nUnit = uint32_t(*p) & 0xFFFF;
		if (nUnit < 32)
		{
			// The flag lets the layout tell control codes from characters, and keeps a control
			// code from looking like the final 0.
			Put(nUnit | k_nControl);
			if (nUnit == 1)
			{
				// A colour code's values are taken as they are, but the text's end is never read
				// past: the values a cut-off code lacks are 0.
				for (int n = 0; n < 4; ++n)
					Put(p[1] != 0 ? uint32_t(*++p) : 0u);
			}
			continue;
		}
		const uint32_t nNext = uint32_t(p[1]) & 0xFFFF;
		if (nUnit >= 0xD800 && nUnit <= 0xDBFF && nNext >= 0xDC00 && nNext <= 0xDFFF)
		{
			// Example: the pair D83D DE00 gives 0x3D x 0x400 + 0x200 + 0x10000 = 0x1F600.
			Put((nUnit - 0xD800) * 0x400 + (nNext - 0xDC00) + 0x10000);
			++p;
			continue;
		}
		Put(nUnit >= 0xD800 && nUnit <= 0xDFFF ? k_nReplacement : nUnit);
	}
	if (nOut < nCapacity)
		pnCodes[nOut] = 0;
	return nOut;
}

bool UiFont::ProcessCharacter(bool bAllInAtlas, unsigned int nCode)
{
	// The fallback serves a character when it already holds the glyph, or when its face has the
	// character and this one does not. A character neither face has stays with this font.
	if (pFallback && !FindGlyph(nCode))
	{
		if (pFallback->FindGlyph(nCode) || (!HasCharacter(nCode) && pFallback->HasCharacter(nCode)))
			return pFallback->ProcessHash(bAllInAtlas, nCode);
	}
	return ProcessHash(bAllInAtlas, nCode);
}

const FontGlyph* UiFont::LookUp(unsigned int nCode, UiFont** ppOwner)
{
	*ppOwner = this;
	const FontGlyph* pGlyph = FindGlyph(nCode);
	if (!pGlyph && pFallback)
	{
		*ppOwner = pFallback;
		pGlyph = pFallback->FindGlyph(nCode);
	}
	return pGlyph;
}

void UiFont::DrawString(UiPoint position, const wchar_t* szText, unsigned int nColour, Font::Rect* pRect, int nWrapWidth,
	int nFlags)
{
	if (!szText || !IsLoaded())
	{
		if (pRect)
			*pRect = {position.x, position.y, 0, 0};
		return;
	}
	unsigned int pnStackCodes[k_nStackCodes];
	std::vector<unsigned int> heapCodes;
	unsigned int* pnCodes = pnStackCodes;
	const size_t nCount = PrepareCodes(szText, pnStackCodes, k_nStackCodes);
	// The final 0 did not fit on the stack, so the codes are prepared again in a buffer of the
	// exact size.
	if (nCount >= k_nStackCodes)
	{
		heapCodes.resize(nCount + 1);
		pnCodes = heapCodes.data();
		PrepareCodes(szText, pnCodes, nCount + 1);
	}

	bool bAllInAtlas = true;
	// The loop does not stop at a missing glyph, so one call asks for the glyphs of the whole
	// text.
	for (size_t i = 0; i < nCount; ++i)
	{
		const unsigned int nCode = pnCodes[i];
		if (nCode & k_nControl)
		{
			// The four colour values are raw numbers, possibly 0 or above 31, and must not be
			// taken for characters.
			if (nCode == (k_nControl | 1))
				i += 4;
			continue;
		}
		bAllInAtlas = ProcessCharacter(bAllInAtlas, nCode);
	}
	if (nColour != 0 && !bAllInAtlas)
		return;
	DrawStringMain(position, pnCodes, szText, nColour, pRect, nWrapWidth, nFlags);
}

void UiFont::DrawStringMain(UiPoint position, const unsigned int* pnCodes, const wchar_t*, unsigned int nColour,
	Font::Rect* pRect, int nWrapWidth, int nFlags)
{
	if (!IsLoaded() || !pnCodes)
	{
		if (pRect)
			*pRect = {position.x, position.y, 0, 0};
		return;
	}
	const bool bBackgroundPass = (nFlags & k_nFlagBackgroundOnly) != 0;
	const bool bDraw = nColour != 0 && !bBackgroundPass;
	// The bands are queued before the glyphs so that they lie under them. The inner call has the
	// background flag set, which makes bDraw false there and ends the recursion.
	if (bDraw && (nOptions & k_nOptionBackground) && pnCodes[0] != 0)
		DrawStringMain(position, pnCodes, nullptr, nColour, nullptr, nWrapWidth, k_nFlagBackgroundOnly);

	const float sx = fScaleX * fScale2X;
	const float sy = fScaleY * fScale2Y;
	const float x0 = float(position.x) + fPenOffsetX * sx;
	float fPenY = float(position.y) + fPenOffsetY * sy;
	// The pen's advance along the line, in unscaled font units; it is multiplied by sx where a
	// position is needed.
	int a = 0;
	const bool bWrap = nWrapWidth >= 1;
	const int nHalfLine = nLineHeight / 2;
	float fMinX = FLT_MAX, fMinY = FLT_MAX, fMaxX = -FLT_MAX, fMaxY = -FLT_MAX;
	uint32_t nCurrent = nColour;

	// Closes the current line: its band needs the final advance, so it is queued before the pen
	// moves down and a returns to 0.
	auto NewLine = [&](bool bBandEvenWhenEmpty) {
		if (bBackgroundPass && (a > 0 || bBandEvenWhenEmpty))
			DrawBackGround(pnCodes, x0, fPenY, float(a), nColour);
		fPenY += float(nLineHeight) * sy;
		a = 0;
	};

	for (const unsigned int* p = pnCodes; *p != 0; ++p)
	{
		const unsigned int nCode = *p;
		if (nCode & k_nControl)
		{
			const unsigned int nControl = nCode & ~k_nControl;
			if (nControl == 1)
			{
				// The code's alpha scales the call's alpha: a factor of 128 on 255 gives 32640 /
				// 256 = 127. The values arrive as alpha, blue, green, red and are packed with red
				// in the lowest byte.
				const uint32_t nAlpha = ((nColour >> 24) * (p[1] & 0xFF)) / 256;
				nCurrent = (p[4] & 0xFF) | (p[3] & 0xFF) << 8 | (p[2] & 0xFF) << 16 | nAlpha << 24;
				p += 4;
			}
			else if (nControl == 2)
				nCurrent = nColour;
			else if (nControl == 10 || nControl == 13)
				NewLine(false);
			continue;
		}

		UiFont* pOwner = this;
		const FontGlyph* pGlyph = LookUp(nCode, &pOwner);
		// At a space, the space and the word after it are measured together. With a width of 100
		// and scale 1, a pen at 70, a space of 5 and a word of 30 make 105, so the line breaks and
		// the space is dropped. A sum of exactly 100 still fits. A first word has no space before
		// it and may run past the width.
		if (bWrap && IsBreakingSpace(nCode))
		{
			int nWord = 0;
			for (const unsigned int* q = p; *q != 0 && !(*q & k_nControl) && (q == p || !IsBreakingSpace(*q)); ++q)
			{
				UiFont* pIgnored = nullptr;
				if (const FontGlyph* pWordGlyph = LookUp(*q, &pIgnored))
					nWord += pWordGlyph->nAdvance + nLetterSpacing;
			}
			if (float(a + nWord) * sx > float(nWrapWidth))
			{
				NewLine(true);
				continue;
			}
		}
		// A character without a glyph takes no room.
		if (!pGlyph)
			continue;
		// The test a > 0 keeps a character wider than the whole line from leaving an empty line
		// before it.
		if (bLineBreak && bWrap && nCode > 255 && a > 0 &&
			x0 + sx * float(a + pGlyph->nAdvance + nLetterSpacing) > float(position.x + nWrapWidth))
			NewLine(false);

		const float fLeft = x0 + sx * float(pGlyph->nBearingX + a);
		// The pen's y is the middle of the line. With a line height of 40 and nTop 5 the glyph
		// starts at 1 - 20 + 5 = -14, that is 14 units above it.
		const float fTop = fPenY + sy * float(1 - nHalfLine + pGlyph->nTop);
		const float fRight = fLeft + sx * float(pGlyph->nWidth);
		const float fBottom = fTop + sy * float(pGlyph->nHeight);
		// A glyph that cannot be drawn still counts for the bounds and the advance, so measuring
		// does not depend on the atlas. Texture coordinates and batch come from the font that owns
		// the glyph.
		if (bDraw && pGlyph->bInAtlas && !pGlyph->bDropped)
		{
			pOwner->MakeRoomForQuad();
			const float fInvW = pOwner->fInvAtlasWidth, fInvH = pOwner->fInvAtlasHeight;
			const float uL = float(pGlyph->nAtlasX) * fInvW, uR = float(pGlyph->nAtlasX + pGlyph->nWidth) * fInvW;
			const float vT = float(pGlyph->nAtlasY) * fInvH, vB = float(pGlyph->nAtlasY + pGlyph->nHeight) * fInvH;
			const float pfCorners[4][2] = {{fRight, fTop}, {fLeft, fTop}, {fLeft, fBottom}, {fRight, fBottom}};
			const float pfUV[4][2] = {{uR, vT}, {uL, vT}, {uL, vB}, {uR, vB}};
			const uint32_t pnColours[4] = {nCurrent, nCurrent, nCurrent, nCurrent};
			pOwner->EmitQuad(pfCorners, pfUV, pnColours);
		}
		fMinX = fLeft < fMinX ? fLeft : fMinX;
		fMinY = fTop < fMinY ? fTop : fMinY;
		fMaxX = fRight > fMaxX ? fRight : fMaxX;
		fMaxY = fBottom > fMaxY ? fBottom : fMaxY;
		a += pGlyph->nAdvance + nLetterSpacing;
	}

	if (pRect)
	{
		// The minimum is still above the maximum when no glyph was laid out, so the rectangle is
		// empty at the text position.
		if (fMinX > fMaxX)
			*pRect = {position.x, position.y, 0, 0};
		else
			*pRect = {TruncateToInt32(fMinX), TruncateToInt32(fMinY), TruncateToInt32(fMaxX - fMinX),
				TruncateToInt32(fMaxY - fMinY)};
	}
	// No new line follows the last line, so its band is queued here.
	if (bBackgroundPass)
		DrawBackGround(pnCodes, x0, fPenY, float(a), nColour);
}

void UiFont::DrawBackGround(const unsigned int* pnCodes, float x, float y, float fWidth, unsigned int nColour)
{
	if (!IsLoaded())
		return;
	const float sx = fScaleX * fScale2X;
	const float sy = fScaleY * fScale2Y;
	// With a line height of 40 and scale 1 the band runs from 14 above the middle to 22 below it.
	// The first code divided by 256 is the same for each line of a text.
	const float fTop = y + sy * float(6 - nLineHeight / 2);
	EmitBackgroundBand(x, x + sx * fWidth, fTop, fTop + sy * float(nLineHeight - 4), 10.0f * sx,
		float(pnCodes[0]) / 256.0f, nColour);
}

void UiFont::GetTextRectangle(const wchar_t* szText, Font::Rect* pRect)
{
	DrawString(UiPoint(0, 0), szText, 0, pRect, -1, 0);
}

Font::Rect UiFont::GetTextRectangle(const wchar_t* szText, int nWrapWidth)
{
	Font::Rect rect;
	DrawString(UiPoint(0, 0), szText, 0, &rect, nWrapWidth, 0);
	return rect;
}

// Measures from the leftmost to the rightmost glyph edge over all lines, cut to a whole number; it
// is not the sum of the advances.
int UiFont::GetTextWidth(const wchar_t* szText)
{
	Font::Rect rect;
	GetTextRectangle(szText, &rect);
	return rect.width;
}
