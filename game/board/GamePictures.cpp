#include "game/frame/Game.h"

#include <cstring>
#include <filesystem>

#include "board/Skateboard.h"
#include "game/board/PictureFile.h"
#include "game/frame/ErrorMessage.h"
#include "game/progress/Stats.h"
#include "media/FilePaths.h"
#include "media/Image.h"
#include "online/DeckCatalogue.h"
#include "online/VlServer.h"

namespace
{

constexpr const char* k_szDeckNotInCatalogue = "Your branded deck was not found in the deck catalogue.";
constexpr const char* k_szCatalogueNotLoaded =
	"Your branded deck is not available because the deck catalogue could not be loaded.";
constexpr const char* k_szBrandedBoardFailed =
	"Your branded deck could not be loaded.\n\nTry applying it from the Skateboard menu again.";

int CurrentSlot()
{
	return g_stats.nCurrentBoardSlot > 9 || g_stats.nCurrentBoardSlot < 0 ? 0 : g_stats.nCurrentBoardSlot;
}

int WearUser()
{
	return static_cast<int>(static_cast<uint32_t>(VlServer_nUserId));
}

bool DocumentExists(const char* szName)
{
	const char* szPath = GetDocumentsPath(szName);
	std::error_code error;
	return szPath != nullptr && std::filesystem::exists(szPath, error);
}

// A deck picture named by the downloaded catalogue: a plain ".pvr" file of the documents folder.
bool IsPlainPictureName(const char* szFile)
{
	const size_t nLength = strlen(szFile);
	return nLength > 4 && strcmp(szFile + nLength - 4, ".pvr") == 0 && strchr(szFile, '/') == nullptr
		&& strchr(szFile, '\\') == nullptr && strstr(szFile, "..") == nullptr;
}

uint32_t& SlotFlag(PictureKind eKind)
{
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	return eKind == ePictureDeck ? slot.nCustomDeck : slot.nCustomGrip;
}

bool SavePicture(PictureKind eKind, const Image* pImage)
{
	const int nSlot = CurrentSlot();
	char szName[k_nPictureFileNameSize];
	PictureFile_Name(eKind, VlServer_nUserId, nSlot, szName);
	const bool bWritten = pImage != nullptr && PictureFile_Write(szName, eKind, *pImage);
	if (g_pSkateboard != nullptr)
		g_pSkateboard->SaveWear(WearUser(), nSlot);
	SlotFlag(eKind) = 1;
	return bWritten;
}

// The slot's own picture from its file, then the slot's wear; on failure the board's own deck or
// grip and the slot's mark cleared.
bool LoadPicture(PictureKind eKind)
{
	Skateboard* pBoard = g_pSkateboard;
	const int nSlot = CurrentSlot();
	char szName[k_nPictureFileNameSize];
	PictureFile_NameForReading(eKind, VlServer_nUserId, nSlot, szName);
	bool bShown = false;
	if (Image* pImage = PictureFile_Read(szName, eKind))
	{
		SlotFlag(eKind) = 1;
		bShown = eKind == ePictureDeck ? pBoard->ReplaceDeckImage(pImage) : pBoard->ReplaceGripImage(pImage);
		Image_Free(pImage);
	}
	if (!bShown)
	{
		SlotFlag(eKind) = 0;
		if (eKind == ePictureDeck)
			pBoard->SetDefaultDeck();
		else
			pBoard->SetDefaultGrip();
	}
	pBoard->LoadWear(WearUser(), nSlot);
	return bShown;
}

// The slot's branded deck from the catalogue, on the board shape it needs, or the board's own
// deck; an identifier the catalogue does not hold as a deck is reported to the player.
bool ApplyBrandedDeck(bool bLoadWear)
{
	const char* szIdentifier = g_stats.GetCurrentBoardSlot().szBrandedDeck;
	if (szIdentifier[0] == '\0')
	{
		g_pSkateboard->SetDefaultDeck();
		return false;
	}
	DeckCatalogueItem item;
	if (DeckCatalogue_GetItemForIdentifier(szIdentifier, item) != k_nDeckCatalogueDeck)
	{
		g_pSkateboard->SetDefaultDeck();
		if (g_pErrorMessageToShow == nullptr)
			Game_ShowErrorMessage(DocumentExists(k_szDeckCatalogueLocal) ? k_szDeckNotInCatalogue : k_szCatalogueNotLoaded);
		return false;
	}
	const bool bApplied = g_game.SetBrandedDeck(item.szFile, item.szShape);
	if (bLoadWear && g_pSkateboard != nullptr)
		g_pSkateboard->LoadWear(WearUser(), CurrentSlot());
	return bApplied;
}

} // namespace

bool Game::SaveDeckImage(Image* pImage)
{
	return SavePicture(ePictureDeck, pImage);
}

bool Game::SaveGripImage(Image* pImage)
{
	return SavePicture(ePictureGrip, pImage);
}

bool Game::LoadDeckImage()
{
	if (g_pSkateboard == nullptr)
		return false;
	if (g_stats.szDeckImage[0] == '\0')
	{
		SlotFlag(ePictureDeck) = 0;
		return ApplyBrandedDeck(true);
	}
	return LoadPicture(ePictureDeck);
}

bool Game::LoadGripImage()
{
	if (g_pSkateboard == nullptr)
		return false;
	if (g_stats.szGripImage[0] == '\0')
	{
		SlotFlag(ePictureGrip) = 0;
		g_pSkateboard->SetDefaultGrip();
		return false;
	}
	return LoadPicture(ePictureGrip);
}

void Game::ApplyDeckImageFromStats()
{
	if (g_pSkateboard == nullptr)
		return;
	if (SlotFlag(ePictureDeck) != 0)
	{
		snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%d", CurrentSlot());
		LoadDeckImage();
		return;
	}
	g_stats.szDeckImage[0] = '\0';
	ApplyBrandedDeck(false);
}

bool Game::SetBrandedDeck(const char* szFile, const char* szBoard)
{
	// Both names may come from the downloaded catalogue: they must name a board and a picture of
	// the documents folder, nothing else.
	if (szFile == nullptr || szBoard == nullptr || !Skateboard_IsValidName(szBoard) || !IsPlainPictureName(szFile))
		return false;
	const bool bSameBoard = g_pSkateboard != nullptr && strcmp(g_pSkateboard->szName, szBoard) == 0;
	if (bSameBoard || ReCreateSkateboard(szBoard))
	{
		g_pSkateboard->SetBrandedDeckImage(szFile);
		return true;
	}
	DeleteBoard(szBoard);
	if (g_eGameMode != eGameModeMenus)
		g_pErrorMessageToShow = k_szBrandedBoardFailed;
	return false;
}

void Game::DeleteBoard(const char* szBoard)
{
	// Without its deck and trucks meshes (the board's first two files) the board no longer loads
	// and the next download fetches them again; the other files stay as they are.
	constexpr int k_nMeshFilesRemoved = 2;
	for (int i = 0; i < k_nMeshFilesRemoved; ++i)
	{
		char szName[Skateboard::k_nFileNameSize];
		if (!Skateboard::NamedBoardFile(szBoard, i, szName))
			return;
		if (const char* szPath = GetDocumentsPath(szName))
		{
			std::error_code error;
			std::filesystem::remove(szPath, error);
		}
	}
}
