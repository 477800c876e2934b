/*
 * Draws a textured quad in the renderer's running batch and keeps the renderer's state intact
 * around it. Setting a picture fills the normal and pressed references and one source rectangle
 * that both share. Render flushes before it changes texture, mask or shader, draws, flushes again
 * if the state must go back, and restores what it found.
 */
#include "ui/UiControlImage.h"

#include "ui/UiRenderer.h"

const UiTexture UiControlImage::s_packedImageCoords_test = {UiTexture::k_nKindAtlas, 0, 0, 256, 81};

UiControlImage::UiControlImage()
{
	Clear();
}

UiControlImage::UiControlImage(const UiPoint& position, const PackedImageCoords& picture)
	: UiControlImage(position, UiTexture::FromAtlas(picture))
{
}

UiControlImage::UiControlImage(const UiPoint& position, const UiTexture& picture)
{
	Clear();
	nX = position.x;
	nY = position.y;
	SetTexture(picture);
	SetSizeFromTexture();
}

void UiControlImage::Clear()
{
	pressedImage = {};
	image = {};
	sourceRect = {};
	pOwnTexture = nullptr;
	pMaskTexture = nullptr;
	colour = UiColour::WHITE;
	fRotation = 0.0f;
	bMasked = false;
	bPressed = false;
	pressedMaskRegion = s_packedImageCoords_test;
	maskRegion = s_packedImageCoords_test;
}

void UiControlImage::SetTexture(const UiTexture& picture)
{
	pressedImage = picture;
	image = picture;
	// Edges become origin and size: left 10 and right 74 give x 10 and width 64.
	sourceRect = {picture.nLeft, picture.nTop, picture.nRight - picture.nLeft, picture.nBottom - picture.nTop};
}

void UiControlImage::SetSizeFromTexture()
{
	nWidth = image.nRight - image.nLeft;
	nHeight = image.nBottom - image.nTop;
}

void UiControlImage::Render()
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	const UiRectangle rect = GetAbsoluteRectangle();

	bMasked = pMaskTexture != nullptr;
	UiShader* const pShaderBefore = renderer.pCurrentShader;
	const bool bMaskedShaderActive =
		pShaderBefore && (pShaderBefore == renderer.pMaskedShader || pShaderBefore == renderer.pMaskedFadeShader);
	Texture* const pTextureBefore = renderer.pCurrentTexture;
	Texture* const pMaskBefore = renderer.pCurrentMask;

	bool bShaderSwitched = false;
	if (pOwnTexture || pMaskTexture != pMaskBefore || (bMasked && !bMaskedShaderActive))
	{
		// Quads batched so far belong to the old texture, mask and shader, so they must go out
		// before any of these changes.
		renderer.Flush(false);
		if (pOwnTexture)
			renderer.pCurrentTexture = pOwnTexture;
		if (pMaskTexture)
			renderer.pCurrentMask = pMaskTexture;
		if (bMasked && !bMaskedShaderActive)
		{
			// Inside a fading panel the mask must not cost the fade, hence the shader that does
			// both.
			if (pShaderBefore == renderer.pFadeShader)
				renderer.SetCurrentShader(renderer.pMaskedFadeShader);
			else
				renderer.SetCurrentShader(renderer.pMaskedShader);
			bShaderSwitched = true;
		}
	}

	UiColour drawn = colour;
	// The three alphas multiply: 1.0 x 0.5 x 0.5 draws at 0.25.
	drawn.a *= fAlpha * fAlphaInherited;
	renderer.DrawRectangle(rect, fRotation, bPressed ? &pressedImage : &image, bPressed ? &pressedMaskRegion : &maskRegion,
		sourceRect, drawn, drawn, drawn, drawn);

	// The quad has to leave the batch before the old state returns. An own texture that was
	// already current changes nothing, so its quad may stay batched.
	const bool bOwnTextureChanged = pOwnTexture && pOwnTexture != pTextureBefore;
	const bool bMaskChanged = pMaskTexture != pMaskBefore;
	if (bOwnTextureChanged || bShaderSwitched || bMaskChanged)
		renderer.Flush(false);
	if (pOwnTexture)
		renderer.pCurrentTexture = pTextureBefore;
	if (bMaskChanged)
		renderer.pCurrentMask = pMaskBefore;
	if (bShaderSwitched)
		renderer.SetCurrentShader(pShaderBefore);

	// Children come last and so lie over the picture, drawn with the restored state.
	UiControl::Render();
}
