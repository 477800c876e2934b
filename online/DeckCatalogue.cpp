#include "online/DeckCatalogue.h"

#include <algorithm>
#include <cstring>

#include "media/File.h"
#include "media/FilePaths.h"
#include "online/JsonExtract.h"

namespace
{

constexpr const char* k_szDownloaded = "deck_catalogue_download.json";
constexpr const char* k_szFallback = "deck_catalogue_fallback.json";
constexpr const char k_szPackMarker[] = "deckPack";
constexpr int k_nPackMarkerLength = sizeof k_szPackMarker - 1;

// The whole text of an opened catalogue file when its checksum trailer matches; null otherwise.
char* ReadCatalogue(File& file, int& nLength)
{
	const int nSize = file.GetSize();
	if (nSize <= 2)
		return nullptr;
	file.bScramble = true;
	file.bCheckSum = true;
	char* szText = new char[static_cast<size_t>(nSize - 1)];
	file.Read(szText, nSize - 2);
	szText[nSize - 2] = '\0';
	if (file.HasFailed() || !file.ReadCheckSum())
	{
		delete[] szText;
		return nullptr;
	}
	nLength = nSize - 2;
	return szText;
}

// At most nMost characters of the value, then the suffix; nothing at all for an absent value.
template <size_t N> void CopyValue(char (&szOut)[N], const JsonItem& item, size_t nMost, const char* szSuffix = "")
{
	if (!item.bFound || item.szValue == nullptr)
		return;
	const size_t nValue = std::min(std::strlen(item.szValue), nMost);
	const size_t nSuffix = std::strlen(szSuffix);
	if (nValue + nSuffix >= N)
		return;
	std::memcpy(szOut, item.szValue, nValue);
	std::memcpy(szOut + nValue, szSuffix, nSuffix);
	szOut[nValue + nSuffix] = '\0';
}

int32_t IntegerOf(const JsonItem& item)
{
	if (!item.bFound)
		return 0;
	if (item.nValue > INT32_MAX)
		return INT32_MAX;
	if (item.nValue < INT32_MIN)
		return INT32_MIN;
	return static_cast<int32_t>(item.nValue);
}

enum DeckKey
{
	eDeckName,
	eDeckDescription,
	eDeckBrand,
	eDeckFile,
	eDeckIdentifier,
	eDeckDownload,
	eDeckThumbnailDownload,
	eDeckThumbnail,
	eDeckCost,
	eDeckRequired,   // the keys above must all be present
	eDeckThumbnailNumber = eDeckRequired,
	eDeckPackIdentifier,
	eDeckShape,
	eDeckPreviewVideo,
	eDeckRewardVideo,
	eDeckVideoThumbnail,
	eDeckVideoThumbnailDownload,
	eDeckVideoThumbnailNumber,
	eDeckVersion,
	eDeckThumbnailMask,
	eDeckThumbnailMaskDownload,
	eDeckKeys,
};

enum PackKey
{
	ePackName,
	ePackDescription,
	ePackBrand,
	ePackIdentifier,
	ePackRequired,
	ePackPreviewVideo = ePackRequired,
	ePackRewardVideo,
	ePackVideoThumbnail,
	ePackVideoThumbnailDownload,
	ePackVideoThumbnailNumber,
	ePackVersion,
	ePackKeys,
};

void DeckItems(JsonItem (&items)[eDeckKeys])
{
	static const char* const k_pszKeys[eDeckKeys] = {"itemName", "itemDescription", "itemBrand", "itemFile",
		"itemIdentifier", "itemDownload", "itemThumbnailDownload", "itemThumbnail", "itemCost", "itemThumbnailNumber",
		"packIdentifier", "itemShape", "previewVideo", "rewardVideo", "videoThumbnail", "videoThumbnailDownload",
		"videoThumbnailNumber", "version", "itemThumbnailMask", "itemThumbnailMaskDownload"};
	for (int i = 0; i < eDeckKeys; ++i)
	{
		items[i] = JsonItem{};
		items[i].szKey = k_pszKeys[i];
		items[i].bIsText = i == eDeckCost || i == eDeckThumbnailNumber || i == eDeckVideoThumbnailNumber
				|| i == eDeckVersion ? 0 : 1;
	}
}

void PackItems(JsonItem (&items)[ePackKeys])
{
	static const char* const k_pszKeys[ePackKeys] = {"itemName", "itemDescription", "itemBrand", "itemIdentifier",
		"previewVideo", "rewardVideo", "videoThumbnail", "videoThumbnailDownload", "videoThumbnailNumber", "version"};
	for (int i = 0; i < ePackKeys; ++i)
	{
		items[i] = JsonItem{};
		items[i].szKey = k_pszKeys[i];
		items[i].bIsText = i == ePackVideoThumbnailNumber || i == ePackVersion ? 0 : 1;
	}
}

template <size_t N> bool AllFound(const JsonItem (&items)[N], int nRequired)
{
	for (int i = 0; i < nRequired; ++i)
		if (!items[i].bFound)
			return false;
	return true;
}

bool IsIdentifier(const JsonItem& item, const char* szIdentifier)
{
	return item.szValue != nullptr && std::strcmp(item.szValue, szIdentifier) == 0;
}

void FillDeck(const JsonItem (&k)[eDeckKeys], DeckCatalogueItem& item)
{
	CopyValue(item.szName, k[eDeckName], 31);
	CopyValue(item.szDescription, k[eDeckDescription], 127);
	CopyValue(item.szBrand, k[eDeckBrand], 31);
	CopyValue(item.szFile, k[eDeckFile], 53, ".pvr");
	CopyValue(item.szPackIdentifier, k[eDeckPackIdentifier], 62);
	CopyValue(item.szThumbnail, k[eDeckThumbnail], 53, ".jpg");
	CopyValue(item.szIdentifier, k[eDeckIdentifier], 63);
	CopyValue(item.szDownload, k[eDeckDownload], 117, ".pvr");
	CopyValue(item.szThumbnailDownload, k[eDeckThumbnailDownload], 117, ".jpg");
	CopyValue(item.szShape, k[eDeckShape], 30);
	CopyValue(item.szPreviewVideo, k[eDeckPreviewVideo], 30);
	CopyValue(item.szRewardVideo, k[eDeckRewardVideo], 30);
	CopyValue(item.szVideoThumbnailDownload, k[eDeckVideoThumbnailDownload], 123, ".jpg");
	CopyValue(item.szVideoThumbnail, k[eDeckVideoThumbnail], 123, ".jpg");
	CopyValue(item.szThumbnailMask, k[eDeckThumbnailMask], 59, ".jpg");
	CopyValue(item.szThumbnailMaskDownload, k[eDeckThumbnailMaskDownload], 123, ".jpg");
	item.nCost = IntegerOf(k[eDeckCost]);
	item.nThumbnailNumber = IntegerOf(k[eDeckThumbnailNumber]);
	item.nVideoThumbnailNumber = IntegerOf(k[eDeckVideoThumbnailNumber]);
	item.nVersion = IntegerOf(k[eDeckVersion]);
}

void FillPack(const JsonItem (&k)[ePackKeys], DeckCatalogueItem& item)
{
	CopyValue(item.szName, k[ePackName], 31);
	CopyValue(item.szDescription, k[ePackDescription], 127);
	CopyValue(item.szBrand, k[ePackBrand], 31);
	CopyValue(item.szIdentifier, k[ePackIdentifier], 63);
	CopyValue(item.szPreviewVideo, k[ePackPreviewVideo], 30);
	CopyValue(item.szRewardVideo, k[ePackRewardVideo], 30);
	CopyValue(item.szVideoThumbnailDownload, k[ePackVideoThumbnailDownload], 123, ".jpg");
	CopyValue(item.szVideoThumbnail, k[ePackVideoThumbnail], 123, ".jpg");
	item.nVideoThumbnailNumber = IntegerOf(k[ePackVideoThumbnailNumber]);
	item.nVersion = IntegerOf(k[ePackVersion]);
}

}

bool DeckCatalogue_OpenFile(char** pszText, int* pnLength, bool bAllowFallback)
{
	File file;
	int nLength = 0;
	for (const char* szName : {k_szDeckCatalogueLocal, k_szDownloaded})
	{
		if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
			continue;
		if (char* szText = ReadCatalogue(file, nLength))
		{
			*pszText = szText;
			*pnLength = nLength;
			return true;
		}
	}
	if (!bAllowFallback)
		return false;
	const char* szPath = GetResPath(k_szFallback);
	if (szPath == nullptr || !file.LoadFromPath(szPath, File::eModeRead))
		return false;
	char* szText = ReadCatalogue(file, nLength);
	if (szText == nullptr)
		return false;
	*pszText = szText;
	*pnLength = nLength;
	return true;
}

int DeckCatalogue_GetItemForIdentifier(const char* szIdentifier, DeckCatalogueItem& item)
{
	std::memset(&item, 0, sizeof item);
	char* szText = nullptr;
	int n = 0;
	if (szIdentifier == nullptr || !DeckCatalogue_OpenFile(&szText, &n, true))
		return k_nDeckCatalogueNotFound;

	// Entry by entry: each opening brace after the first byte starts one; "deckPack" anywhere
	// since the brace before makes it a pack. The key finder ends each entry in place.
	int nResult = k_nDeckCatalogueNotFound;
	int p = 0;
	while (nResult == k_nDeckCatalogueNotFound)
	{
		++p;
		bool bPack = false;
		while (p < n && szText[p] != '{')
		{
			if (p + k_nPackMarkerLength <= n && std::memcmp(szText + p, k_szPackMarker, k_nPackMarkerLength) == 0)
				bPack = true;
			++p;
		}
		if (p >= n)
			break;
		if (bPack)
		{
			JsonItem items[ePackKeys];
			PackItems(items);
			JsonExtract(items, ePackKeys, szText + p);
			if (AllFound(items, ePackRequired) && IsIdentifier(items[ePackIdentifier], szIdentifier))
			{
				FillPack(items, item);
				nResult = k_nDeckCataloguePack;
			}
		}
		else
		{
			JsonItem items[eDeckKeys];
			DeckItems(items);
			JsonExtract(items, eDeckKeys, szText + p);
			if (AllFound(items, eDeckRequired) && IsIdentifier(items[eDeckIdentifier], szIdentifier))
			{
				FillDeck(items, item);
				nResult = k_nDeckCatalogueDeck;
			}
		}
	}
	delete[] szText;
	return nResult;
}
