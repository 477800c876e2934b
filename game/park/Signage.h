#pragma once

#include <cstdint>

// The parks' signage pictures and meshes as they come from the content storage: the version the
// server reports for "signage_texture", the refresh that fetches the asset table's pictures one
// per frame when that version is newer than the options' one, the download callbacks, and the
// rule that decides which downloaded picture goes into the current park (World::Update swaps it
// in). The park change's signage step and the mesh downloads are Game operations (Game.h).
// Main thread only.

// Next entry of the asset table the refresh fetches; k_nSignageNoRefresh while none runs, 0
// starts one, past the last entry the refresh is over.
extern int32_t s_nSignageAssetUpdateCount;
constexpr int32_t k_nSignageNoRefresh = 2147483647;
// The signage version the server reported last; 0 until it has answered.
extern int32_t s_nSignageServerVersion;
// The last version request failed: the next Pause asks again (a wake always does).
extern bool s_bRetrySignageAssetInfo;

// One signage picture of the content storage, for one park or for every park (-1).
struct SignageAsset
{
	const char* szRemotePath;
	int32_t nPark;
};
constexpr int k_nSignageAssets = 13;
// The parks' own pictures first; the universal picture last, since its arrival completes a
// refresh.
extern const SignageAsset pAssets[k_nSignageAssets];

// Where the storage keeps the signage, pictures and meshes alike.
constexpr char k_szSignageStorageFolder[] = "zembra-raw-files/signage/";

// The reply of the version request (VlServer_GetAssetInfo), for the asset "signage_texture" only.
void SignageAssetInfoCallback(int nId, const char* szAsset, int nVersion, const char* szFile, bool bOk, void* pUser);
// The end of one download of the refresh: applies the picture, and the universal picture's
// arrival records the server's version in the options.
void UpdateSignageAssetCallback(const char* szName, bool bOk, void* pUser);
// The end of one download asked for by Game::DownloadSignageAsset.
void DownloadSignageAssetCallback(const char* szName, bool bOk, void* pUser);
// Makes a downloaded picture the current park's pending signage picture when it is the one the
// park shows; any other picture, or no park, changes nothing.
void ApplySignageAsset(const char* szName);

// Puts the signage's answers where the server client and the park loader call them: the version
// reply and the park's signage texture that would not load.
void Signage_RegisterCallbacks();
// A version request on waking or pausing: no refresh until the answer; true when it was sent,
// which clears the retry mark.
bool Signage_AskServerVersion();
// A fresh start of the refresh (the signage's pictures could not be loaded): the options' version
// is forgotten so any server version counts as newer.
void Signage_RestartRefresh();
