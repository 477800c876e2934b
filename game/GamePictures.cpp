/*
 * Saves the player's deck and grip pictures and puts a saved grip back on the board. Files are
 * named from the picture kind, the user id and the board slot, so saving and loading must agree on
 * all three. Board wear is saved and loaded alongside, under the same user and slot.
 */
#include "game/Game.h"

#include "board/Skateboard.h"
#include "game/PictureFile.h"
#include "game/Stats.h"
#include "media/Image.h"
#include "online/VlServer.h"

namespace
{

int CurrentSlot()
{
	// A slot outside 0 to 9 falls back to 0, so 10 and -1 both name slot 0.
	return g_stats.nCurrentBoardSlot > 9 || g_stats.nCurrentBoardSlot < 0 ? 0 : g_stats.nCurrentBoardSlot;
}

int WearUser()
{
	// Keeps only the low 32 bits of the user id.
	return static_cast<int>(static_cast<uint32_t>(VlServer_nUserId));
}

bool SavePicture(PictureKind eKind, const Image* pImage)
{
	const int nSlot = CurrentSlot();
	char szName[k_nPictureFileNameSize];
	PictureFile_Name(eKind, VlServer_nUserId, nSlot, szName);
	const bool bWritten = pImage != nullptr && PictureFile_Write(szName, eKind, *pImage);
	if (g_pSkateboard != nullptr)
		g_pSkateboard->SaveWear(WearUser(), nSlot);
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	(eKind == ePictureDeck ? slot.nCustomDeck : slot.nCustomGrip) = 1;
	return bWritten;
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

bool Game::LoadGripImage()
{
	Skateboard* pBoard = g_pSkateboard;
	if (pBoard == nullptr)
		return false;
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	// With no grip picture named in the statistics, the default grip is used and neither the file
	// nor the wear is read.
	if (g_stats.szGripImage[0] == '\0')
	{
		slot.nCustomGrip = 0;
		pBoard->SetDefaultGrip();
		return false;
	}
	const int nSlot = CurrentSlot();
	char szName[k_nPictureFileNameSize];
	PictureFile_NameForReading(ePictureGrip, VlServer_nUserId, nSlot, szName);
	bool bShown = false;
	if (Image* pImage = PictureFile_Read(szName, ePictureGrip))
	{
		slot.nCustomGrip = 1;
		bShown = pBoard->ReplaceGripImage(pImage);
		// The picture is freed here whether or not the board accepted it.
		Image_Free(pImage);
	}
	pBoard->LoadWear(WearUser(), nSlot);
	// Covers both a picture that could not be read and one the board refused; the flag set above
	// is then taken back.
	if (!bShown)
	{
		slot.nCustomGrip = 0;
		pBoard->SetDefaultGrip();
	}
	return bShown;
}
