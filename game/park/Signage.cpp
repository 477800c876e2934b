#include "game/park/Signage.h"

#include <cstdio>
#include <cstring>

#include "game/frame/Game.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/Texture.h"
#include "online/StorageDownloads.h"
#include "online/VlServerRequests.h"
#include "world/SignageMeshFile.h"
#include "world/World.h"
#include "world/WorldInfo.h"

int32_t s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
int32_t s_nSignageServerVersion = 0;
bool s_bRetrySignageAssetInfo = false;

const SignageAsset pAssets[k_nSignageAssets] = {
	{"zembra-raw-files/signage/KansasCityCourse_signage.pvr", 6},
	{"zembra-raw-files/signage/2013newark_signage.pvr", 8},
	{"zembra-raw-files/signage/2013Portland_Signage.pvr", 7},
	{"zembra-raw-files/signage/2014chicago_signage.pvr", 9},
	{"zembra-raw-files/signage/2014losangeles_signage.pvr", 10},
	{"zembra-raw-files/signage/2014newark_signage.pvr", 13},
	{"zembra-raw-files/signage/sls_signage_universal.pvr", -1},
	{"zembra-raw-files/signage/sls_signage_universal_tech2_alpha.jpg", -1},
	{"zembra-raw-files/signage/sls_signage_universal_tech2.jpg", -1},
	{"zembra-raw-files/signage/signage_universal_alpha.jpg", -1},
	{"zembra-raw-files/signage/quillan_signage_alpha.jpg", -1},
	{"zembra-raw-files/signage/quillan_signage.jpg", -1},
	{"zembra-raw-files/signage/signage_universal.jpg", -1},
};

namespace
{

constexpr char k_szSignageAssetName[] = "signage_texture";
constexpr char k_szUniversalColour[] = "signage_universal.jpg";
constexpr char k_szUniversalAlpha[] = "signage_universal_alpha.jpg";
constexpr char k_szBrandColour[] = "quillan_signage.jpg";
constexpr char k_szBrandAlpha[] = "quillan_signage_alpha.jpg";
constexpr char k_szLeagueColour[] = "sls_signage_universal_tech2.jpg";
constexpr char k_szLeagueAlpha[] = "sls_signage_universal_tech2_alpha.jpg";
constexpr char k_szLeaguePvr[] = "sls_signage_universal.pvr";

// Entries of the shared pictures in the asset table.
constexpr int k_nAssetLeaguePvr = 6;
constexpr int k_nAssetLeagueAlpha = 7;
constexpr int k_nAssetLeagueColour = 8;
constexpr int k_nAssetUniversalAlpha = 9;
constexpr int k_nAssetBrandAlpha = 10;
constexpr int k_nAssetBrandColour = 11;
constexpr int k_nAssetUniversalColour = 12;

// The pack of packs, and the packs it holds: the parks of packs 9, 11, 12, 13 and 14, then the
// park of pack 18. Pack 19 is the first park's own signage under another pack id.
constexpr int k_nPackOfPacks = 20;
constexpr int k_anPacksInPackOfPacks[] = {9, 11, 12, 13, 14};
constexpr int k_nLastPackInPackOfPacks = 18;
constexpr int k_nPackOfFirstParkSignage = 19;
constexpr int k_nFirstParkSignagePark = 1;

// A mesh file name this short names nothing.
constexpr size_t k_nShortestMeshName = 2;

// Rows whose own picture the table lists first; -1 for the rest.
int OwnAsset(int nPark)
{
	for (int i = 0; i < k_nSignageAssets; ++i)
	{
		if (pAssets[i].nPark >= 0 && pAssets[i].nPark == nPark)
			return i;
	}
	return -1;
}

const char* FileName(const char* szRemotePath)
{
	const char* szSlash = strrchr(szRemotePath, '/');
	return szSlash ? szSlash + 1 : szRemotePath;
}

bool ExistsAt(const char* szPath)
{
	if (szPath == nullptr)
		return false;
	FILE* pFile = std::fopen(szPath, "rb");
	if (pFile == nullptr)
		return false;
	std::fclose(pFile);
	return true;
}

bool InDocuments(const char* szName)
{
	return ExistsAt(GetDocumentsPath(szName));
}

void Fetch(int nAsset, RawFileCallback pfnCallback)
{
	VlServer_GetRawFile(pAssets[nAsset].szRemotePath, pfnCallback, nullptr, nullptr);
}

// The pictures a park that belongs to a content pack needs, by its own entry or by its flags.
void FetchForPark(int nPark)
{
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return;
	const int nOwn = OwnAsset(nPark);
	if (nOwn >= 0)
	{
		Fetch(nOwn, DownloadSignageAssetCallback);
		return;
	}
	const uint32_t nFlags = g_pWorldInfo[nPark].nFlags;
	if (nFlags & k_nWorldFlagBrandedSignage)
	{
		Fetch(k_nAssetBrandColour, DownloadSignageAssetCallback);
		Fetch(k_nAssetBrandAlpha, DownloadSignageAssetCallback);
	}
	else if (nFlags & k_nWorldFlagStreetLeagueSignage)
	{
		Fetch(k_nAssetLeaguePvr, DownloadSignageAssetCallback);
		Fetch(k_nAssetLeagueAlpha, DownloadSignageAssetCallback);
		Fetch(k_nAssetLeagueColour, DownloadSignageAssetCallback);
	}
	else
	{
		Fetch(k_nAssetUniversalAlpha, DownloadSignageAssetCallback);
		Fetch(k_nAssetUniversalColour, DownloadSignageAssetCallback);
	}
}

int FirstParkOfPack(int nPack)
{
	for (int k = 0; k < k_nNumWorlds; ++k)
	{
		if (g_pWorldInfo[k].nContentPackId == nPack)
			return k;
	}
	return -1;
}

void SetPending(World& world, const char* szColour, const char* szAlpha)
{
	snprintf(world.szPendingSignageColourFile, sizeof(world.szPendingSignageColourFile), "%s", szColour);
	snprintf(world.szPendingSignageAlphaFile, sizeof(world.szPendingSignageAlphaFile), "%s", szAlpha);
}

// Opens the park's signage mesh file: the downloaded copy first, as every downloadable resource,
// then the one the game ships (or the park's own folder). *pszDeletable gets the path of a copy
// that may be deleted when it turns out damaged (never a bundle resource), else null.
bool OpenMeshFile(const char* szName, File& file, char* szDeletable, size_t nDeletableSize)
{
	szDeletable[0] = '\0';
	if (file.Load(szName, File::eModeRead, File::eLocationDocuments))
	{
		if (const char* szPath = GetDocumentsPath(szName))
			snprintf(szDeletable, nDeletableSize, "%s", szPath);
		return true;
	}
	// Parks whose signage has not been downloaded yet have no mesh anywhere.
	const char* szPath = FindPath(szName, "");
	if (szPath == nullptr)
		return false;
	char szOpened[1024];
	snprintf(szOpened, sizeof(szOpened), "%s", szPath);
	if (!file.LoadFromPath(szOpened, File::eModeRead))
		return false;
	if (PathOverRideWithLocation != 0)
		snprintf(szDeletable, nDeletableSize, "%s", szOpened);
	return true;
}

// The universal picture, from its packed file (documents folder, then bundle) and else from its
// plain files; null when neither loads.
Texture* LoadUniversalPicture()
{
	Texture* pTexture = new Texture();
	Texture::Properties properties;
	properties.nFlags |= Texture::k_nFlagPacked;
	pTexture->LoadFromJpgWithAlpha(k_szUniversalColour, k_szUniversalAlpha, properties);
	if (pTexture->nId == Texture::k_nNoTexture)
	{
		properties.nFlags &= uint8_t(~Texture::k_nFlagPacked);
		pTexture->LoadFromJpgWithAlpha(k_szUniversalColour, k_szUniversalAlpha, properties);
	}
	if (pTexture->nId != Texture::k_nNoTexture)
		return pTexture;
	delete pTexture;
	return nullptr;
}

// The park loader's texture step could not load the park's signage texture.
void SignageTextureFailed()
{
	Signage_RestartRefresh();
}

} // namespace

void Signage_RegisterCallbacks()
{
	g_pfnVlServerAssetInfoCallback = SignageAssetInfoCallback;
	World::s_pfnSignageTextureFailed = SignageTextureFailed;
}

bool Signage_AskServerVersion()
{
	s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
	if (!VlServer_GetAssetInfo())
		return false;
	s_bRetrySignageAssetInfo = false;
	return true;
}

void Signage_RestartRefresh()
{
	g_game.nSignageVersion = -1;
	s_nSignageAssetUpdateCount = 0;
}

void SignageAssetInfoCallback(int, const char* szAsset, int nVersion, const char*, bool bOk, void*)
{
	if (szAsset == nullptr || strcmp(szAsset, k_szSignageAssetName) != 0)
		return;
	if (!bOk)
	{
		s_bRetrySignageAssetInfo = true;
		return;
	}
	s_bRetrySignageAssetInfo = false;
	s_nSignageServerVersion = nVersion;
	if (g_game.nSignageVersion < nVersion)
		s_nSignageAssetUpdateCount = 0;
}

void UpdateSignageAssetCallback(const char* szName, bool bOk, void*)
{
	if (bOk)
		ApplySignageAsset(szName);
	// The universal picture ends the refresh: only then are the pictures in the documents folder
	// all of the server's version.
	if (bOk && szName && strcmp(szName, k_szUniversalColour) == 0 && s_nSignageServerVersion > g_game.nSignageVersion)
	{
		g_game.nSignageVersion = s_nSignageServerVersion;
		g_game.SaveOptions();
	}
}

void DownloadSignageAssetCallback(const char* szName, bool bOk, void*)
{
	if (bOk)
		ApplySignageAsset(szName);
}

void ApplySignageAsset(const char* szName)
{
	if (szName == nullptr)
		return;
	if (s_nSignageServerVersion <= g_game.nSignageVersion && InDocuments(szName))
		return;
	World* pWorld = g_pWorld;
	const int nPark = g_eCurrentWorld;
	if (pWorld == nullptr || nPark < 0 || nPark >= k_nNumWorlds)
		return;
	const int nOwn = OwnAsset(nPark);
	if (nOwn >= 0)
	{
		if (strcmp(szName, FileName(pAssets[nOwn].szRemotePath)) == 0)
			SetPending(*pWorld, szName, "");
		return;
	}
	const uint32_t nFlags = g_pWorldInfo[nPark].nFlags;
	if (nFlags & k_nWorldFlagBrandedSignage)
	{
		if (strcmp(szName, k_szBrandColour) == 0)
			SetPending(*pWorld, k_szBrandColour, k_szBrandAlpha);
	}
	else if (nFlags & k_nWorldFlagStreetLeagueSignage)
	{
		if (strcmp(szName, k_szLeagueColour) == 0)
			SetPending(*pWorld, k_szLeagueColour, k_szLeagueAlpha);
		else if (strcmp(szName, k_szLeaguePvr) == 0)
			SetPending(*pWorld, k_szLeaguePvr, "");
	}
	else if (strcmp(szName, k_szUniversalColour) == 0)
	{
		SetPending(*pWorld, k_szUniversalColour, k_szUniversalAlpha);
	}
}

void Game::LoadWorldSignage(World& world, int nPark)
{
	if (nPark < 0 || nPark >= k_nNumWorlds || g_pWorldInfo[nPark].szSignageMeshFile == nullptr)
		return;
	const char* szName = g_pWorldInfo[nPark].szSignageMeshFile;
	File file;
	char szDeletable[1024];
	if (!OpenMeshFile(szName, file, szDeletable, sizeof(szDeletable)))
	{
		InitialiseSignageMeshes();
		return;
	}
	const bool bRead = SignageMeshFile_Read(file, world);
	file.Close();
	if (!bRead)
	{
		// Damaged: fetched again for the next load, and this one goes on without signage.
		std::printf("Signage mesh %s is damaged\n", szName);
		if (szDeletable[0])
			std::remove(szDeletable);
		InitialiseSignageMeshes();
		return;
	}

	world.pSignageTexture = LoadUniversalPicture();
	if (world.pSignageTexture == nullptr)
	{
		// Without its picture the park's signage is fetched afresh: the server's version is asked
		// for, and the refresh starts at once whatever it answers.
		VlServer_GetAssetInfo();
		s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
		InitialiseSignageMeshes();
		Signage_RestartRefresh();
	}
}

void Game::InitialiseSignageMeshes()
{
	for (int k = 0; k < k_nNumWorlds; ++k)
	{
		const char* szName = g_pWorldInfo[k].szSignageMeshFile;
		if (szName == nullptr || strlen(szName) < k_nShortestMeshName)
			continue;
		if (InDocuments(szName) || FindResPath(szName) != nullptr)
			continue;
		char szRemotePath[512];
		snprintf(szRemotePath, sizeof(szRemotePath), "%s%s", k_szSignageStorageFolder, szName);
		VlServer_GetRawFile(szRemotePath, nullptr, nullptr, nullptr);
	}
}

void Game::DownloadSignageAsset(int nPack)
{
	// The park built into the game carries -1, which is no pack.
	if (nPack < 0)
		return;
	const int nPark = FirstParkOfPack(nPack);
	if (nPark >= 0)
	{
		FetchForPark(nPark);
		return;
	}
	if (nPack == k_nPackOfPacks)
	{
		for (int nInner : k_anPacksInPackOfPacks)
			DownloadSignageAsset(nInner);
		FetchForPark(FirstParkOfPack(k_nLastPackInPackOfPacks));
	}
	else if (nPack == k_nPackOfFirstParkSignage)
	{
		FetchForPark(k_nFirstParkSignagePark);
	}
}
