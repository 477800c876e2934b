#include "game/hud/LoadScreen.h"

#include "game/frame/Game.h"
#include "media/FilePaths.h"
#include "media/Image.h"
#include "media/MatrixStack.h"
#include "media/Shader.h"
#include "platform/HeapPages.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>

namespace
{

// Where location-0 loads find a downloaded park's files.
constexpr int k_nPathSupportFolder = 2;

// The pictures fill 640 x 960 (phones) or 768 x 1024 (tablets) of their 1024 x 1024 textures, from
// the top-left corner.
constexpr float k_fPhonePictureAspect = 960.0f / 640.0f;
constexpr float k_fTabletPictureAspect = 1024.0f / 768.0f;
constexpr float k_fPhoneTexU = 0.625f;
constexpr float k_fPhoneTexV = 0.9375f;
constexpr float k_fTabletTexU = 0.75f;
// The band opens this much a frame while a park loads, and slower otherwise.
constexpr float k_fLoadingRevealStep = 0.03f;
constexpr float k_fRevealStep = 0.01f;

// The record's texture handed to another record; the size and format stay in both, as after
// Release.
void MoveTexture(Texture& from, Texture& to)
{
	to.nId = from.nId;
	to.nWidth = from.nWidth;
	to.nHeight = from.nHeight;
	to.nFormat = from.nFormat;
	from.nId = Texture::k_nNoTexture;
}

void FreeKeptPages()
{
	free(g_loadScreen.pKeptPages);
	g_loadScreen.pKeptPages = nullptr;
	g_loadScreen.nKeptPagesBytes = 0;
	g_loadScreen.nKeptPagesTouched = 0;
}

void PushIdentity(unsigned int nMode)
{
	MatrixStack_MatrixMode(nMode);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
}

void Pop(unsigned int nMode)
{
	MatrixStack_MatrixMode(nMode);
	MatrixStack_PopMatrix();
}

}

bool LoadScreen_LoadParkPicture(const WorldInfo& park, bool bTablet)
{
	const bool bTabletLayout = (park.nFlags & k_nWorldFlagTabletLoadScreen) != 0;
	g_loadScreen.bShown = bTabletLayout ? 1 : 0;
	const char* szName = bTabletLayout && bTablet ? park.szTabletLoadScreen : park.szLoadScreen;
	LoadScreen_PutPictureAway();
	if (!szName)
		return false;
	// The first parks' pictures ship with the game; a downloaded park's came in its pack. Looking
	// in the bundle quietly first keeps a downloaded park from being reported as a missing resource.
	const bool bInBundle = FindResPath(szName) != nullptr;
	if (!bInBundle)
		PathOverRideWithLocation = k_nPathSupportFolder;
	LoadScreen_LoadPicture(szName);
	PathOverRideWithLocation = 0;
	return g_loadScreen.texture.nId != Texture::k_nNoTexture;
}

void LoadScreen_LoadPicture(const char* szName)
{
	Texture& picture = g_loadScreen.texture;
	Texture& kept = g_loadScreen.kept;
	picture.Release();
	FreeKeptPages();
	if (szName == nullptr)
		return;
	// Only decoded pictures can go into the kept storage: a compressed one is made as Load makes it.
	if (!Texture::IsPictureName(szName))
	{
		picture.Load(szName, Texture::Properties());
		return;
	}
	int nGlFormat = 0;
	Image* pImage = Texture::DecodePicture(szName, Texture::Properties(), &nGlFormat);
	if (pImage == nullptr)
		return;
	const uint32_t nFormat = uint32_t(nGlFormat);
	if (kept.nId != Texture::k_nNoTexture && pImage->nWidth == kept.nWidth && pImage->nHeight == kept.nHeight
		&& nFormat == kept.nFormat)
	{
		glBindTexture(GL_TEXTURE_2D, kept.nId);
		Texture::Properties refill;
		refill.nFlags = Texture::k_nFlagRefill;
		refill.nTarget = GL_TEXTURE_2D;
		kept.CreateTexture(refill, int(nFormat), pImage->nWidth, pImage->nHeight, pImage->pPixels);
		MoveTexture(kept, picture);
	}
	else
	{
		kept.Release();
		picture.CreateTexture(Texture::Properties(), int(nFormat), pImage->nWidth, pImage->nHeight, pImage->pPixels);
	}
	Image_Free(pImage);
}

void LoadScreen_PutPictureAway()
{
	Texture& picture = g_loadScreen.texture;
	Texture& kept = g_loadScreen.kept;
	// Drivers keep 4 bytes a texel whatever the format given.
	const size_t nBytes = size_t(picture.nWidth > 0 ? picture.nWidth : 0) * size_t(picture.nHeight > 0 ? picture.nHeight : 0) * 4;
	const bool bDecoded = picture.nFormat == GL_RGB || picture.nFormat == GL_RGBA;
	if (picture.nId != Texture::k_nNoTexture && kept.nId == Texture::k_nNoTexture && bDecoded
		&& nBytes >= k_nLoadScreenKeptLeastBytes)
	{
		MoveTexture(picture, kept);
		if (g_loadScreen.pKeptPages == nullptr)
		{
			g_loadScreen.pKeptPages = static_cast<unsigned char*>(malloc(nBytes));
			g_loadScreen.nKeptPagesBytes = g_loadScreen.pKeptPages != nullptr ? nBytes : 0;
			g_loadScreen.nKeptPagesTouched = 0;
		}
	}
	else
	{
		picture.Release();
	}
}

void LoadScreen_TouchKeptPages()
{
	LoadScreen& screen = g_loadScreen;
	if (screen.pKeptPages == nullptr || screen.nKeptPagesTouched >= screen.nKeptPagesBytes)
		return;
	const size_t nPageBytes = HeapPages_PageBytes();
	const size_t nEnd = std::min(screen.nKeptPagesBytes, screen.nKeptPagesTouched + k_nLoadScreenTouchBytesPerFrame);
	// Written through volatile: stores into a block freed unread could otherwise be dropped.
	volatile unsigned char* pTouch = screen.pKeptPages;
	for (size_t n = screen.nKeptPagesTouched; n < nEnd; n += nPageBytes)
		pTouch[n] = 0;
	screen.nKeptPagesTouched = nEnd;
}

void LoadScreen_Release()
{
	g_loadScreen.texture.Release();
	g_loadScreen.kept.Release();
	FreeKeptPages();
}

void Game::RenderLogoScreen()
{
	LoadScreen& screen = g_loadScreen;
	if (screen.fAlpha >= 1.0f)
	{
		glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}
	// Without a picture the screen is only cleared.
	if (screen.texture.nId == Texture::k_nNoTexture || !pShaderTextured || nFramebufferWidth <= 0
		|| nFramebufferHeight <= 0)
		return;

	const bool bTablet = nDeviceKind == k_nDeviceKindTablet;
	// Full width, the picture's own shape, centred vertically.
	PushIdentity(k_nMatrixModeProjection);
	MatrixStack_GetCurrentTop()[5] = (bTablet ? k_fTabletPictureAspect : k_fPhonePictureAspect)
		* float(nFramebufferWidth) / float(nFramebufferHeight);
	PushIdentity(k_nMatrixModeModelView);

	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	Shader& shader = *pShaderTextured;
	shader.bInUse = true;
	glUseProgram(shader.nProgram);
	float afMvp[16];
	MatrixStack_ModelViewProjection(afMvp);
	glUniformMatrix4fv(shader.nModelViewProjectionLocation, 1, GL_FALSE, afMvp);
	glUniform4f(shader.nColourLocation, 1.0f, 1.0f, 1.0f, screen.fAlpha);
	glBindTexture(GL_TEXTURE_2D, screen.texture.nId);

	const bool bLoading = g_eGameMode == eGameModeParkLoading;
	if (bLoading && (!g_pWorld || g_pWorld->nLoadState <= 1))
	{
		screen.fRevealTop = 0.51f;
		screen.fRevealBottom = 0.49f;
	}
	const float fStep = bLoading ? k_fLoadingRevealStep : k_fRevealStep;
	const float fTop = screen.fRevealTop;
	const float fBottom = screen.fRevealBottom;
	const float fU = bTablet ? k_fTabletTexU : k_fPhoneTexU;
	const float fV = bTablet ? 1.0f : k_fPhoneTexV;
	const float afPositions[] = {-1.0f, 1.0f - 2.0f * fTop, 1.0f, 1.0f - 2.0f * fTop, 1.0f, 1.0f - 2.0f * fBottom,
		-1.0f, 1.0f - 2.0f * fBottom};
	const float afTexCoords[] = {0.0f, fTop * fV, fU, fTop * fV, fU, fBottom * fV, 0.0f, fBottom * fV};
	const uint16_t anIndices[] = {3, 2, 1, 0};
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glEnableVertexAttribArray(0);
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, afPositions);
	glEnableVertexAttribArray(2);
	glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, afTexCoords);
	glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_SHORT, anIndices);

	screen.fRevealTop = fTop + fStep > 1.0f ? 1.0f : fTop + fStep;
	screen.fRevealBottom = fBottom - fStep < 0.0f ? 0.0f : fBottom - fStep;

	glDisableVertexAttribArray(0);
	glDisableVertexAttribArray(2);
	shader.bInUse = false;
	glUseProgram(0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDisable(GL_BLEND);
	float* pfColour = MatrixStack_GetColour();
	pfColour[0] = pfColour[1] = pfColour[2] = pfColour[3] = 1.0f;
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	Pop(k_nMatrixModeProjection);
	Pop(k_nMatrixModeModelView);
}
