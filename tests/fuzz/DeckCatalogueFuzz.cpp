// The deck catalogue's entry walk, with its path rules: the text is stored as the local catalogue
// (scrambled, with its checksum, so the walk is reached), then looked up and built into rows.
#include "FuzzFiles.h"

#include "media/File.h"
#include "online/DeckCatalogue.h"
#include "online/StoreItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_Documents();
	{
		File file;
		if (!file.Load(k_szDeckCatalogueLocal, File::eModeWrite, File::eLocationDocuments))
			return 0;
		file.bScramble = true;
		file.bCheckSum = true;
		if (nSize > 0)
			file.Write(pData, static_cast<int>(nSize));
		file.WriteCheckSum();
		file.Close();
	}
	DeckCatalogueItem item;
	for (const char* szIdentifier : {"deck.one", "pack.all", "", "x"})
		DeckCatalogue_GetItemForIdentifier(szIdentifier, item);
	g_nStoreItemCount = 0;
	OnCatalogDownloaded(k_szDeckCatalogueDownload, false, nullptr);
	return 0;
}
