/*
 * Keeps the state of a video panel and draws it: a dimmed view, a bordered rectangle, a label and
 * a Close text. MakeWebView sets the frame, LoadPage posts its completion to the main queue, and
 * Remove clears the state and outdates completions still waiting there. OnPress remembers what was
 * touched, and OnRelease asks the delegate to close if the finger lifts over the same target.
 * Touch and drawing depend on bShown, while the frame counts only with bWebView set.
 */
#include "ui/VideoOverlay.h"

#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "platform/MainQueue.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

VideoOverlay g_videoOverlay;

namespace
{

// Drawing units per view point (as the text field's).
constexpr float k_fUnitsPerPoint = 8.0f;
constexpr float k_fBorderWidth = 1.0f;
constexpr float k_fLabelSize = 17.0f;   // points
constexpr float k_fCloseSize = 18.0f;

// The dimming layer, the rectangle, its four border strips.
constexpr int k_nMaxQuads = 6;

// Interleaved, so Draw passes sizeof(QuadVertex) as the stride of both attributes.
struct QuadVertex
{
	float x, y;
	uint8_t pnColour[4];
};

// Appends two triangles, six vertices, and advances the count; the caller provides the room. Input
// is in view points and is scaled here.
void AddQuad(QuadVertex* pVertices, int* pnCount, float x, float y, float w, float h, uint8_t nGrey, uint8_t nAlpha)
{
	const float pfCorners[6][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
	for (const auto& corner : pfCorners)
	{
		QuadVertex& v = pVertices[(*pnCount)++];
		v.x = corner[0] * k_fUnitsPerPoint;
		v.y = corner[1] * k_fUnitsPerPoint;
		v.pnColour[0] = v.pnColour[1] = v.pnColour[2] = nGrey;
		v.pnColour[3] = nAlpha;
	}
}

const wchar_t k_szLoading[] = L"Loading Video";
const wchar_t k_szClose[] = L"Close";

}   // namespace

void VideoOverlay::SetView(float fWidth, float fHeight, double fScaleIn)
{
	fViewWidth = fWidth;
	fViewHeight = fHeight;
	// Zero, negative and NaN scales all become 1.
	fScale = fScaleIn > 0.0 ? fScaleIn : 1.0;
}

// Doesn't set bShown, without which Draw and OnPress do nothing.
void VideoOverlay::MakeWebView(float x, float y, float fWidth, float fHeight)
{
	bWebView = true;
	fFrameX = x;
	fFrameY = y;
	fFrameWidth = fWidth;
	fFrameHeight = fHeight;
	bLoadingLabel = true;
}

void VideoOverlay::Remove()
{
	bBlockingView = false;
	bWebView = false;
	bShown = false;
	bLoadingLabel = false;
	bPageLoaded = false;
	bClosePressed = false;
	ePressed = eTarget_None;
	sPagePath.clear();
	szVideoId[0] = 0;
	// A completion posted by LoadPage carries the older number and is ignored when it arrives.
	++nPageGeneration;
}

void VideoOverlay::LoadPage(const std::string& sPath, const char* szId)
{
	sPagePath = sPath;
	bPageLoaded = false;
	std::snprintf(szVideoId, sizeof(szVideoId), "%s", szId ? szId : "");
	size_t n = 0;
	// Widens the id byte by byte, cut to fit szLabel. Going through unsigned char keeps bytes
	// above 127 from turning negative.
	for (; szVideoId[n] && n + 1 < sizeof(szLabel) / sizeof(szLabel[0]); ++n)
		szLabel[n] = wchar_t(static_cast<unsigned char>(szVideoId[n]));
	szLabel[n] = 0;
	// The generation travels in the pointer itself: nothing to release if it never arrives.
	MainQueue_Post(
		[](void* pUser) {
			const uint32_t nGeneration = uint32_t(reinterpret_cast<uintptr_t>(pUser));
			VideoOverlay& overlay = g_videoOverlay;
			// Ignored if a later LoadPage or Remove has raised the generation, or if there is no
			// web view by now.
			if (nGeneration != overlay.nPageGeneration || !overlay.bWebView)
				return;
			overlay.bPageLoaded = true;
			if (overlay.pDelegate)
				overlay.pDelegate->webViewDidFinishLoad();
		},
		reinterpret_cast<void*>(uintptr_t(++nPageGeneration)));
}

bool VideoOverlay::Navigate(const char* szAddress)
{
	if (!bWebView || !szAddress)
		return false;
	// Without a delegate every address is allowed.
	return !pDelegate || pDelegate->webViewShouldStartLoadWithRequest(szAddress);
}

bool VideoOverlay::IsInsideVideo(float x, float y) const
{
	// Right and bottom edges are exclusive: with x 10 and width 100, 109 is inside and 110 is not.
	// The bottom edge itself already belongs to the Close strip.
	return bWebView && x >= fFrameX && x < fFrameX + fFrameWidth && y >= fFrameY && y < fFrameY + fFrameHeight;
}

bool VideoOverlay::IsCloseAt(float x, float y) const
{
	const float fTop = fFrameY + fFrameHeight;
	return bWebView && x >= fFrameX && x < fFrameX + k_fVideoCloseWidth && y >= fTop && y < fTop + k_fVideoCloseHeight;
}

VideoOverlay::PressTarget VideoOverlay::TargetAt(float x, float y) const
{
	// The web view lies over the full-view button, and Close over both.
	if (IsCloseAt(x, y))
		return eTarget_Close;
	if (IsInsideVideo(x, y))
		return eTarget_Inside;
	// Without a web view both tests fail, so the whole view counts as outside.
	return eTarget_Outside;
}

bool VideoOverlay::OnPress(float x, float y)
{
	if (!bShown)
		return false;
	ePressed = TargetAt(x, y);
	bClosePressed = ePressed == eTarget_Close;
	// Every press is taken while the overlay is shown, even one inside the video that leads to
	// nothing.
	return true;
}

bool VideoOverlay::OnRelease(float x, float y)
{
	if (ePressed == eTarget_None)
		return false;
	const PressTarget ePressedAt = ePressed;
	// The press is cleared before close() runs, so the delegate finds no touch pending if it calls
	// back into the overlay.
	ePressed = eTarget_None;
	bClosePressed = false;
	// Pressing Close and lifting outside does nothing, while pressing and lifting outside closes
	// just as Close does.
	if (bShown && TargetAt(x, y) == ePressedAt && ePressedAt != eTarget_Inside && pDelegate)
		pDelegate->close();
	return true;
}

void VideoOverlay::Draw()
{
	nDrawCalls = 0;
	// The negated comparisons also turn away NaN sizes.
	if (!bShown || !(fViewWidth > 0.0f) || !(fViewHeight > 0.0f))
		return;
	const float u = k_fUnitsPerPoint;
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
	// Top is 0 and bottom the height, so y runs downwards: a 480 by 320 view spans 3840 by 2560
	// units. The projection goes into the model-view matrix, with the projection matrix left at
	// identity.
	MatrixStack_Orthof(0.0f, fViewWidth * u, fViewHeight * u, 0.0f, -1.0f, 1.0f);

	// Saved so that the caller's settings can be put back after the drawing.
	const GLboolean bDepth = glIsEnabled(GL_DEPTH_TEST), bCull = glIsEnabled(GL_CULL_FACE), bBlend = glIsEnabled(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);

	QuadVertex pVertices[k_nMaxQuads * 6];
	int nVertices = 0;
	AddQuad(pVertices, &nVertices, 0.0f, 0.0f, fViewWidth, fViewHeight, 0, 128);
	if (bWebView)
	{
		const float b = k_fBorderWidth;
		const uint8_t nBorder = uint8_t(0.8f * 255.0f);
		AddQuad(pVertices, &nVertices, fFrameX, fFrameY, fFrameWidth, fFrameHeight, 0, 255);
		AddQuad(pVertices, &nVertices, fFrameX, fFrameY, fFrameWidth, b, nBorder, 255);
		AddQuad(pVertices, &nVertices, fFrameX, fFrameY + fFrameHeight - b, fFrameWidth, b, nBorder, 255);
		// The side strips start below the top one and end above the bottom one, hence the height
		// less two border widths.
		AddQuad(pVertices, &nVertices, fFrameX, fFrameY + b, b, fFrameHeight - 2.0f * b, nBorder, 255);
		AddQuad(pVertices, &nVertices, fFrameX + fFrameWidth - b, fFrameY + b, b, fFrameHeight - 2.0f * b, nBorder, 255);
	}
	Shader* pShader = Shader::GetCachedShader("", "shaders/xyz_color.vert", "", "shaders/xyz_color.frag");
	if (pShader)
	{
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		UiRenderer::DrawColouredVertices(*pShader, GL_TRIANGLES, &pVertices[0].x, sizeof(QuadVertex), pVertices[0].pnColour,
			sizeof(QuadVertex), nVertices);
		++nDrawCalls;
	}

	UiFont* pFont = g_pUiManagerBase ? g_pUiManagerBase->GetDefaultFont() : nullptr;
	if (pFont && bWebView && pFont->nSize > 0)
	{
		// The loading text wins while bLoadingLabel is set; after that the id appears once the
		// page has loaded.
		const wchar_t* szText = bLoadingLabel ? k_szLoading : (bPageLoaded ? szLabel : nullptr);
		// Scales the font to the wanted size in drawing units: 17 * 8 = 136, so a font of size 34
		// gets a scale of 4.
		pFont->fScaleX = pFont->fScaleY = k_fLabelSize * u / float(pFont->nSize);
		if (szText && *szText)
		{
			const float fWidth = float(pFont->GetTextWidth(szText));
			const UiPoint pen(int((fFrameX + fFrameWidth * 0.5f) * u - fWidth * 0.5f), int((fFrameY + fFrameHeight * 0.5f) * u));
			pFont->DrawString(pen, szText, 0xFFFFFFFFu, nullptr, -1, 0);
		}
		pFont->fScaleX = pFont->fScaleY = k_fCloseSize * u / float(pFont->nSize);
		const float fCloseWidth = float(pFont->GetTextWidth(k_szClose));
		const UiPoint closePen(int((fFrameX + k_fVideoCloseWidth * 0.5f) * u - fCloseWidth * 0.5f),
			int((fFrameY + fFrameHeight + k_fVideoCloseHeight * 0.5f) * u));
		// Keeps the pressed colour until release, even if the finger slides off Close.
		const uint32_t nCloseColour = bClosePressed ? 0x80FFFFFFu : 0xFFFFFFFFu;
		pFont->DrawString(closePen, k_szClose, nCloseColour, nullptr, -1, 0);
		// Counted before FlushFonts, which ends the batches; each font in the fallback chain with
		// queued vertices adds one call.
		for (const UiFont* pBatch = pFont; pBatch; pBatch = pBatch->pFallback)
			nDrawCalls += pBatch->nBatchVertices > 0 ? 1 : 0;
		// Must come before the matrices are reset below, as the text is laid out in this overlay's
		// units. The manager can't be null here, since pFont came from it.
		g_pUiManagerBase->FlushFonts();
	}

	(bDepth ? glEnable : glDisable)(GL_DEPTH_TEST);
	(bCull ? glEnable : glDisable)(GL_CULL_FACE);
	(bBlend ? glEnable : glDisable)(GL_BLEND);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
}

// These plain functions forward to the single g_videoOverlay.
void VideoOverlay_SetView(float fWidth, float fHeight, double fScale)
{
	g_videoOverlay.SetView(fWidth, fHeight, fScale);
}

bool VideoOverlay_OnPress(float x, float y)
{
	return g_videoOverlay.OnPress(x, y);
}

// True whenever the matching press was taken, even if nothing closes.
bool VideoOverlay_OnRelease(float x, float y)
{
	return g_videoOverlay.OnRelease(x, y);
}

// Leaves both matrices at identity, so set up your own before drawing anything further.
void VideoOverlay_Draw()
{
	g_videoOverlay.Draw();
}
