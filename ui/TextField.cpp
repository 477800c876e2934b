#include "ui/TextField.h"

#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <cstring>

TextField g_textBox;

namespace
{

// Drawing units per view point: the field's frame and font size are fractions of a point, the
// font draws at whole units.
constexpr float k_fUnitsPerPoint = 8.0f;
// Space between the frame's left edge and a left-aligned text, and the caret's size, in points.
constexpr float k_fTextInset = 4.0f;
constexpr float k_fCaretWidth = 1.5f;
constexpr float k_fBorderWidth = 1.0f;

// Quads of the box: background, four border strips, caret.
constexpr int k_nMaxBoxQuads = 6;

struct BoxVertex
{
	float x, y;
	uint8_t pnColour[4];
};

uint8_t ColourByte(float f)
{
	const float fValue = f * 255.0f;
	if (!(fValue > 0.0f))
		return 0;
	return fValue >= 255.0f ? 255 : uint8_t(fValue);
}

void AddQuad(BoxVertex* pVertices, int* pnCount, float x, float y, float w, float h, const UiColour& colour,
	float fAlpha)
{
	const uint8_t pnColour[4] = {
		ColourByte(colour.r), ColourByte(colour.g), ColourByte(colour.b), ColourByte(colour.a * fAlpha)};
	const float pfCorners[6][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
	for (const auto& corner : pfCorners)
	{
		BoxVertex& v = pVertices[(*pnCount)++];
		v.x = corner[0] * k_fUnitsPerPoint;
		v.y = corner[1] * k_fUnitsPerPoint;
		memcpy(v.pnColour, pnColour, 4);
	}
}

uint32_t TextColour(uint32_t nGrey, float fAlpha)
{
	return nGrey | nGrey << 8 | nGrey << 16 | uint32_t(ColourByte(fAlpha)) << 24;
}

// Keeps the letters of a zero-terminated text that fit in nRoom font units, as a native field
// shows a text longer than itself: the end while the player types there (the caret's end), the
// start otherwise. Letters past the frame would stand over the screen around it.
void FitText(UiFont& font, std::vector<wchar_t>& text, int nRoom, bool bKeepEnd)
{
	const size_t nLetters = text.size() - 1;
	if (font.GetTextWidth(text.data()) <= nRoom)
		return;
	const auto Width = [&](size_t nKept)
	{
		if (bKeepEnd)
			return font.GetTextWidth(text.data() + (nLetters - nKept));
		const wchar_t cCut = text[nKept];
		text[nKept] = 0;
		const int nWidth = font.GetTextWidth(text.data());
		text[nKept] = cCut;
		return nWidth;
	};
	// No letter always fits and every letter does not: the most that fit lies between.
	size_t nFits = 0;
	size_t nTooMany = nLetters;
	while (nTooMany - nFits > 1)
	{
		const size_t nMiddle = nFits + (nTooMany - nFits) / 2;
		(Width(nMiddle) <= nRoom ? nFits : nTooMany) = nMiddle;
	}
	if (bKeepEnd)
		text.erase(text.begin(), text.begin() + std::ptrdiff_t(nLetters - nFits));
	else
		text.erase(text.begin() + std::ptrdiff_t(nFits), text.end() - 1);
}

}

void TextField::SetTranslation(float x, float y)
{
	fTranslateX = x;
	fTranslateY = y;
	fRotation = 0.0f;
}

void TextField::SetRotation(float fRadians)
{
	fTranslateX = 0.0f;
	fTranslateY = 0.0f;
	fRotation = fRadians;
}

bool TextField::Contains(float x, float y) const
{
	const float cx = fX + fWidth * 0.5f, cy = fY + fHeight * 0.5f;
	const float dx = x - fTranslateX - cx, dy = y - fTranslateY - cy;
	const float c = cosf(fRotation), s = sinf(fRotation);
	// Turned back by the field's rotation into the frame's own axes.
	const float lx = dx * c + dy * s, ly = -dx * s + dy * c;
	return fabsf(lx) <= fWidth * 0.5f && fabsf(ly) <= fHeight * 0.5f;
}

void TextField::Draw(float fViewWidth, float fViewHeight)
{
	if (!bInView || !(fViewWidth > 0.0f) || !(fViewHeight > 0.0f))
		return;

	// Local drawing units to the view: turned about the frame's centre, then moved; then the view's
	// points onto the viewport.
	const float u = k_fUnitsPerPoint;
	const float c = cosf(fRotation), s = sinf(fRotation);
	const float cx = (fX + fWidth * 0.5f) * u, cy = (fY + fHeight * 0.5f) * u;
	const float pfPlace[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0,
		cx - (cx * c - cy * s) + fTranslateX * u, cy - (cx * s + cy * c) + fTranslateY * u, 0, 1};
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
	MatrixStack_Orthof(0.0f, fViewWidth * u, fViewHeight * u, 0.0f, -1.0f, 1.0f);
	float pfModelView[16];
	MatrixStack_Mult(pfModelView, pfPlace, MatrixStack_GetCurrentTop());
	memcpy(MatrixStack_GetCurrentTop(), pfModelView, sizeof pfModelView);

	const GLboolean bDepth = glIsEnabled(GL_DEPTH_TEST), bCull = glIsEnabled(GL_CULL_FACE), bBlend = glIsEnabled(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);

	UiFont* pFont = g_pUiManagerBase ? g_pUiManagerBase->GetDefaultFont() : nullptr;
	drawText.clear();
	const std::u32string& shown = text.empty() ? hint : text;
	for (char32_t nCode : shown)
		if (nCode >= 32)
			drawText.push_back(wchar_t(nCode));
	drawText.push_back(0);

	float fTextWidth = 0.0f;
	if (pFont)
	{
		pFont->fScaleX = pFont->fScaleY = pFont->nSize > 0 ? fFontSize * u / float(pFont->nSize) : 0.0f;
		FitText(*pFont, drawText, int((fWidth - 2.0f * k_fTextInset) * u), bEditing && !text.empty());
		fTextWidth = float(pFont->GetTextWidth(drawText.data())) / u;
	}
	const float fTextX = nAlignment == eAlign_Centre ? fX + (fWidth - fTextWidth) * 0.5f : fX + k_fTextInset;

	BoxVertex pVertices[k_nMaxBoxQuads * 6];
	int nVertices = 0;
	if (bOpaque)
		AddQuad(pVertices, &nVertices, fX, fY, fWidth, fHeight, background, fAlpha);
	if (bBorder)
	{
		static const UiColour k_border = {0.0f, 0.0f, 0.0f, 1.0f};
		const float b = k_fBorderWidth;
		AddQuad(pVertices, &nVertices, fX, fY, fWidth, b, k_border, fAlpha);
		AddQuad(pVertices, &nVertices, fX, fY + fHeight - b, fWidth, b, k_border, fAlpha);
		AddQuad(pVertices, &nVertices, fX, fY + b, b, fHeight - 2.0f * b, k_border, fAlpha);
		AddQuad(pVertices, &nVertices, fX + fWidth - b, fY + b, b, fHeight - 2.0f * b, k_border, fAlpha);
	}
	if (bEditing && pFont)
	{
		static const UiColour k_caret = {0.2f, 0.4f, 1.0f, 1.0f};
		float fCaretX = fTextX + fTextWidth;
		if (text.empty())
			fCaretX = nAlignment == eAlign_Centre ? fX + fWidth * 0.5f : fX + k_fTextInset;
		AddQuad(pVertices, &nVertices, fCaretX, fY + fHeight * 0.15f, k_fCaretWidth, fHeight * 0.7f, k_caret, fAlpha);
	}

	if (nVertices > 0)
	{
		Shader* pShader = Shader::GetCachedShader("", "shaders/xyz_color.vert", "", "shaders/xyz_color.frag");
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		UiRenderer::DrawColouredVertices(*pShader, GL_TRIANGLES, &pVertices[0].x, sizeof(BoxVertex),
			pVertices[0].pnColour, sizeof(BoxVertex), nVertices);
		++nDrawCalls;
	}

	if (pFont && drawText.size() > 1)
	{
		const uint32_t nColour = text.empty() ? TextColour(0xB3, fAlpha) : TextColour(0x00, fAlpha);
		const UiPoint pen(int(fTextX * u), int((fY + fHeight * 0.5f) * u));
		const uint8_t nSavedSpacing = pFont->nLetterSpacing;
		pFont->nLetterSpacing = 1;
		pFont->DrawString(pen, drawText.data(), nColour, nullptr, -1, 0);
		pFont->nLetterSpacing = nSavedSpacing;
		for (const UiFont* pBatch = pFont; pBatch; pBatch = pBatch->pFallback)
			nDrawCalls += pBatch->nBatchVertices > 0 ? 1 : 0;
		g_pUiManagerBase->FlushFonts();
	}

	(bDepth ? glEnable : glDisable)(GL_DEPTH_TEST);
	(bCull ? glEnable : glDisable)(GL_CULL_FACE);
	(bBlend ? glEnable : glDisable)(GL_BLEND);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
}
