/*
 * Swaps the load screen's texture for a park's picture, trying a second folder when the first load
 * yields no texture.
 */
#include "game/LoadScreen.h"

#include "media/FilePaths.h"
#include "world/WorldInfo.h"

namespace
{

// Where location-0 loads find a downloaded park's files.
constexpr int k_nPathSupportFolder = 2;

}

bool LoadScreen_LoadParkPicture(const WorldInfo& park, bool bTablet)
{
	const bool bTabletLayout = (park.nFlags & k_nWorldFlagTabletLoadScreen) != 0;
	// The layout follows the park alone: a phone gets it too, though it still loads the phone
	// picture.
	g_loadScreen.bShown = bTabletLayout ? 1 : 0;
	const char* szName = bTabletLayout && bTablet ? park.szTabletLoadScreen : park.szLoadScreen;
	// Released before the name is checked, so a park without a picture does not keep the previous
	// one.
	g_loadScreen.texture.Release();
	if (!szName)
		return false;
	g_loadScreen.texture.Load(szName, Texture::Properties());
	if (g_loadScreen.texture.nId == Texture::k_nNoTexture)
	{
		PathOverRideWithLocation = k_nPathSupportFolder;
		g_loadScreen.texture.Load(szName, Texture::Properties());
		// The override is global; left set, it would redirect later loads as well.
		PathOverRideWithLocation = 0;
	}
	return g_loadScreen.texture.nId != Texture::k_nNoTexture;
}
