#include "game/Game.h"

#include "board/Skateboard.h"
#include "game/PictureFile.h"
#include "game/Stats.h"
#include "online/VlServer.h"

namespace
{

bool SavePicture(PictureKind eKind, const Image* pImage)
{
	const int nSlot = g_stats.nCurrentBoardSlot > 9 || g_stats.nCurrentBoardSlot < 0 ? 0 : g_stats.nCurrentBoardSlot;
	char szName[k_nPictureFileNameSize];
	PictureFile_Name(eKind, VlServer_nUserId, nSlot, szName);
	const bool bWritten = pImage != nullptr && PictureFile_Write(szName, eKind, *pImage);
	if (g_pSkateboard != nullptr)
		g_pSkateboard->SaveWear(static_cast<int>(static_cast<uint32_t>(VlServer_nUserId)), nSlot);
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
