#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "media/FilePaths.h"
#include "online/StorageDownloads.h"
#include "online/StoragePaths.h"
#include "screens/UiFormPurchaseDecks.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{

constexpr const char* k_szBoardsFolder = "zembra-brand-decks/boards/";

bool DocumentExists(const char* szName)
{
	const char* szPath = GetDocumentsPath(szName);
	struct stat info;
	return szPath != nullptr && stat(szPath, &info) == 0;
}

}

int Game::DownloadBoard(const char* szBoard, void (*)(const char*, bool, void*), void*)
{
	// Only a board's own name makes its file names: anything else could name other files.
	if (szBoard == nullptr || !Skateboard_IsValidName(szBoard))
		return 0;
	int nQueued = 0;
	for (int i = 0; i < Skateboard::k_nNamedBoardFiles; ++i)
	{
		char szName[Skateboard::k_nFileNameSize];
		if (!Skateboard::NamedBoardFile(szBoard, i, szName))
			return nQueued;
		// Files already here are neither opened nor replaced.
		if (DocumentExists(szName))
			continue;
		char szPath[k_nStoragePathMax + 1];
		std::snprintf(szPath, sizeof szPath, "%s%s", k_szBoardsFolder, szName);
		VlServer_GetRawFile(szPath, UiFormPurchaseDecks::BoardFileDownloadedCallback, nullptr, nullptr);
		++nQueued;
	}
	return nQueued;
}
