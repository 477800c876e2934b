/*
 * Swaps a park's cube map textures, freeing the old one before the new one loads, with the path
 * override set only around a downloaded park's load.
 */
#include "game/park/ParkCubeMaps.h"

#include "media/FilePaths.h"
#include "media/Texture.h"
#include "world/WorldInfo.h"

namespace
{

constexpr int k_nPathSupportFolder = 2;
constexpr int k_nFirstDownloadedPark = 2;

}

void ParkCubeMaps_Release(Texture*& pTexture)
{
	if (pTexture == nullptr)
		return;
	pTexture->Release();
	delete pTexture;
	pTexture = nullptr;
}

void ParkCubeMaps_Load(Texture*& pTexture, const char* const* pszFaces)
{
	ParkCubeMaps_Release(pTexture);
	const bool bDownloaded = g_eCurrentWorld >= k_nFirstDownloadedPark;
	if (bDownloaded)
		PathOverRideWithLocation = k_nPathSupportFolder;
	pTexture = new Texture;
	pTexture->LoadCubeMap(pszFaces[0], pszFaces[1], pszFaces[2], pszFaces[3], pszFaces[4], pszFaces[5], 0);
	// The override is global: left set, it would steer later file lookups to the support folder.
	if (bDownloaded)
		PathOverRideWithLocation = 0;
}
