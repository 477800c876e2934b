/*
 * Turns a scrambled, checksummed catalogue text into filled deck or pack items and into rows of
 * the run's item list. Reading starts from whichever copy passes its checksum; the text is then
 * walked from one opening brace to the next, and the keys of an entry are extracted, checked for
 * presence and path rules, and copied into fixed-size fields. A look-up stops at its first match
 * and keeps nothing, while the end of a download first replaces the local copy and then builds
 * rows. The row build publishes its progress through a flag and a count shared with the rest of
 * the program.
 */
#include "online/DeckCatalogue.h"

#include <algorithm>
#include <cstring>

#include "game/progress/GlobalStats.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "online/JsonExtract.h"
#include "online/StoragePaths.h"
#include "online/StoreItems.h"

namespace
{

constexpr const char* k_szFallback = "deck_catalogue_fallback.json";
constexpr const char k_szPackMarker[] = "deckPack";
// The array form keeps its terminator in sizeof, so 9 - 1 leaves the 8 characters that are
// compared.
constexpr int k_nPackMarkerLength = sizeof k_szPackMarker - 1;

// The whole text of an opened catalogue file when its checksum trailer matches; null otherwise.
char* ReadCatalogue(File& file, int& nLength)
{
	const int nSize = file.GetSize();
	// The last two bytes of the file are the checksum trailer, so a file of two bytes or fewer has
	// no text.
	if (nSize <= 2)
		return nullptr;
	// Both modes must be on before the first read, so that the text is descrambled and summed as
	// it comes in.
	file.bScramble = true;
	file.bCheckSum = true;
	// Text plus terminator: a 100-byte file gives 98 bytes of text in a 99-byte buffer, with the
	// zero at index 98.
	char* szText = new char[static_cast<size_t>(nSize - 1)];
	file.Read(szText, nSize - 2);
	szText[nSize - 2] = '\0';
	// The trailer follows the text, so it can be checked only after the whole text has been read.
	// On failure the buffer is released here and the caller gets nothing to free.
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
	// An overlong value is cut, not refused, and the suffix goes on after the cut: a 60-character
	// "itemFile" keeps 53 characters and ".pvr" makes it 57, which fits a field of 64.
	const size_t nValue = std::min(std::strlen(item.szValue), nMost);
	const size_t nSuffix = std::strlen(szSuffix);
	// Room for the terminator is part of the test. When the whole does not fit, the field keeps
	// what it held, which is an empty text in the cleared items and rows passed here.
	if (nValue + nSuffix >= N)
		return;
	std::memcpy(szOut, item.szValue, nValue);
	std::memcpy(szOut + nValue, szSuffix, nSuffix);
	szOut[nValue + nSuffix] = '\0';
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647. An absent number counts as 0.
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

// Indexes into the key table of DeckItems, so the order here and there must match. The required
// keys come first because AllFound tests a prefix of the array; the first optional key takes the
// value of eDeckRequired, 9, so the marker uses up no slot.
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

// Laid out like DeckKey, with four required keys in front; its order must match the table in
// PackItems.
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

// Resets the whole array, so results from the previous entry cannot leak into the next. A new
// numeric key must also be added to the bIsText test, or it is asked for as text and IntegerOf has
// no number to read.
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

// Tests just the first nRequired slots, which is why required keys must stay at the front of their
// enums.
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

// A value that becomes a file name must be one plain segment; one that becomes a storage path a
// plain path. Absent optional values pass.
bool IsNameValue(const JsonItem& item)
{
	// The leading dot is refused on top of the segment test, which keeps hidden files and relative
	// names out of the folder. The bFound test comes first, so an absent value is not looked into.
	return !item.bFound || (StoragePath_IsSegment(item.szValue) && item.szValue[0] != '.');
}

bool IsPathValue(const JsonItem& item)
{
	return !item.bFound || StoragePath_IsRemotePath(item.szValue);
}

// An empty shape is the built-in board.
bool IsShapeValue(const JsonItem& item)
{
	// The empty text has to be let through before IsNameValue, which is meant for real file names.
	return !item.bFound || item.szValue == nullptr || item.szValue[0] == '\0' || IsNameValue(item);
}

// Covers the values that become file names or storage paths. A single bad one rejects the whole
// deck, so a new field of that kind belongs in this list as well.
bool DeckFollowsPathRules(const JsonItem (&k)[eDeckKeys])
{
	return IsNameValue(k[eDeckFile]) && IsNameValue(k[eDeckThumbnail]) && IsPathValue(k[eDeckDownload]) &&
		IsPathValue(k[eDeckThumbnailDownload]) && IsShapeValue(k[eDeckShape]) && IsNameValue(k[eDeckVideoThumbnail]) &&
		IsPathValue(k[eDeckVideoThumbnailDownload]) && IsNameValue(k[eDeckThumbnailMask]) &&
		IsPathValue(k[eDeckThumbnailMaskDownload]);
}

bool PackFollowsPathRules(const JsonItem (&k)[ePackKeys])
{
	return IsNameValue(k[ePackVideoThumbnail]) && IsPathValue(k[ePackVideoThumbnailDownload]);
}

// A video id goes into a web page: only [A-Za-z0-9_-]{1,30} is kept, whole, so an id is never
// cut into another one. Anything else leaves the field empty.
template <size_t N> void CopyVideoId(char (&szOut)[N], const JsonItem& item)
{
	// Thirty characters and a terminator need 31 bytes, so the copy below needs no further bounds
	// test.
	static_assert(N > 30);
	if (!item.bFound || item.szValue == nullptr)
		return;
	const size_t nLength = std::strlen(item.szValue);
	if (nLength == 0 || nLength > 30)
		return;
	for (size_t n = 0; n < nLength; ++n)
	{
		const char c = item.szValue[n];
		if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
			return;
	}
	std::memcpy(szOut, item.szValue, nLength + 1);
}

// The limits leave room for suffix and terminator: 123 + 4 + 1 fills a 128-byte field exactly, as
// 59 + 4 + 1 fills one of 64. Raising such a limit would make CopyValue leave the field empty for
// long values. The item must arrive zeroed, since absent values write nothing.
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
	CopyVideoId(item.szPreviewVideo, k[eDeckPreviewVideo]);
	CopyVideoId(item.szRewardVideo, k[eDeckRewardVideo]);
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
	CopyVideoId(item.szPreviewVideo, k[ePackPreviewVideo]);
	CopyVideoId(item.szRewardVideo, k[ePackRewardVideo]);
	CopyValue(item.szVideoThumbnailDownload, k[ePackVideoThumbnailDownload], 123, ".jpg");
	CopyValue(item.szVideoThumbnail, k[ePackVideoThumbnail], 123, ".jpg");
	item.nVideoThumbnailNumber = IntegerOf(k[ePackVideoThumbnailNumber]);
	item.nVersion = IntegerOf(k[ePackVersion]);
}

// One step of the entry walk: from p + 1 to the next opening brace before n, noting whether
// "deckPack" begins anywhere on the way. False at the end of the text.
bool NextEntry(const char* szText, int n, int& p, bool& bPack)
{
	// Stepping first moves off the brace of the previous entry; it also means that a brace at
	// index 0, the outermost one, is not taken for an entry.
	++p;
	bPack = false;
	while (p < n && szText[p] != '{')
	{
		// The marker counts for the brace that ends this step: in {"deckPack":{ the walk starts at
		// 1, meets the marker at 2 and stops at 12 with bPack set. Comparing by length, not as a
		// string, lets the walk pass zeros written into the text by the key finder.
		if (p + k_nPackMarkerLength <= n && std::memcmp(szText + p, k_szPackMarker, k_nPackMarkerLength) == 0)
			bPack = true;
		++p;
	}
	return p < n;
}

// The file of the documents folder holds a usable catalogue; its text when pszText is not null.
bool ReadDocument(const char* szName, char** pszText, int* pnLength)
{
	File file;
	if (szName == nullptr || !file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return false;
	int nLength = 0;
	char* szText = ReadCatalogue(file, nLength);
	if (szText == nullptr)
		return false;
	// With pszText given, the buffer passes to the caller, who frees it with delete[], and
	// pnLength must be given too. A mere validity test frees it at once.
	if (pszText != nullptr)
	{
		*pszText = szText;
		*pnLength = nLength;
	}
	else
	{
		delete[] szText;
	}
	return true;
}

// Reports no failure; InstallFrom finds out by reading the file back.
void WriteLocal(const char* szText, int nLength)
{
	File file;
	if (!file.Load(k_szDeckCatalogueLocal, File::eModeWrite, File::eLocationDocuments))
		return;
	file.bScramble = true;
	file.bCheckSum = true;
	// The same two modes as in ReadCatalogue, set before writing, and the checksum after the text,
	// or the file would not read back.
	file.Write(szText, nLength);
	file.WriteCheckSum();
	file.Close();
}

// Up to 5 attempts: a usable szSource becomes the local catalogue, until the local one is usable.
void InstallFrom(const char* szSource)
{
	for (int nAttempt = 0; nAttempt < 5; ++nAttempt)
	{
		char* szText = nullptr;
		int nLength = 0;
		if (ReadDocument(szSource, &szText, &nLength))
		{
			// The source is read afresh on each attempt, so a passing read error can be overcome
			// as well as a bad write.
			WriteLocal(szText, nLength);
			delete[] szText;
			// Success is judged from the file on disk, checksum included, not from the write
			// itself.
			if (DeckCatalogue_IsValid(k_szDeckCatalogueLocal))
				return;
		}
	}
}

// The catalogue deck becomes a row (when there is room for one).
void AppendRow(const JsonItem (&k)[eDeckKeys])
{
	if (g_nStoreItemCount >= k_nStoreItemRows)
		return;
	StoreItem& row = g_pStoreItems[g_nStoreItemCount++];
	// Clears what the slot held before, so values that are absent or do not fit stay empty.
	row = StoreItem();
	row.fCost = static_cast<float>(IntegerOf(k[eDeckCost]));
	row.nFlags = k_nStoreItemPricedInCredits;
	CopyValue(row.szIdentifier, k[eDeckIdentifier], sizeof row.szIdentifier - 1);
	CopyValue(row.szName, k[eDeckName], sizeof row.szName - 1);
	// Byte by byte as Latin-1: the formatter's "%hs" would sign-extend bytes above 0x7F.
	const char* szDescription = k[eDeckDescription].szValue;
	// One element is kept back for the terminator, which is already there from the reset of the
	// row.
	const size_t nDescriptionMax = sizeof row.wszDescription / sizeof row.wszDescription[0] - 1;
	for (size_t n = 0; n < nDescriptionMax && szDescription[n] != '\0'; ++n)
		row.wszDescription[n] = static_cast<wchar_t>(static_cast<unsigned char>(szDescription[n]));
	CopyValue(row.szPackIdentifier, k[eDeckPackIdentifier], sizeof row.szPackIdentifier - 1);
	CopyValue(row.szBrand, k[eDeckBrand], sizeof row.szBrand - 1);
	row.priceText = WString(L"SC");
	// Asks by the identifier as stored in the row, so it has to come after that field is copied.
	row.nState = g_globalStats.IsPurchased(row.szIdentifier) ? k_nStoreItemStatePurchased : 0;
}

}

bool DeckCatalogue_OpenFile(char** pszText, int* pnLength, bool bAllowFallback)
{
	File file;
	int nLength = 0;
	// The local copy goes first because it was read back when installed; a damaged one does not
	// end the search but falls through to the download.
	for (const char* szName : {k_szDeckCatalogueLocal, k_szDeckCatalogueDownload})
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

bool s_bHasCreatedCatalogueStoreItems = false;
int s_nCatalogueStoreItemCount = 0;

int DeckCatalogue_GetItemForIdentifier(const char* szIdentifier, DeckCatalogueItem& item)
{
	// Done before any early return, so a caller that ignores the result still sees empty texts and
	// zeros.
	std::memset(&item, 0, sizeof item);
	char* szText = nullptr;
	int n = 0;
	if (szIdentifier == nullptr || !DeckCatalogue_OpenFile(&szText, &n, true))
		return k_nDeckCatalogueNotFound;

	// The key finder ends each entry in place, so the text is walked once.
	int nResult = k_nDeckCatalogueNotFound;
	int p = 0;
	bool bPack = false;
	// An entry with the right identifier but a missing key or a bad path does not stop the walk; a
	// later entry with the same identifier can still match.
	while (nResult == k_nDeckCatalogueNotFound && NextEntry(szText, n, p, bPack))
	{
		if (bPack)
		{
			JsonItem items[ePackKeys];
			PackItems(items);
			JsonExtract(items, ePackKeys, szText + p);
			if (AllFound(items, ePackRequired) && IsIdentifier(items[ePackIdentifier], szIdentifier) &&
				PackFollowsPathRules(items))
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
			if (AllFound(items, eDeckRequired) && IsIdentifier(items[eDeckIdentifier], szIdentifier) &&
				DeckFollowsPathRules(items))
			{
				FillDeck(items, item);
				nResult = k_nDeckCatalogueDeck;
			}
		}
	}
	// Freed only after the item is filled, as the extracted values may point into this text.
	delete[] szText;
	return nResult;
}

bool DeckCatalogue_IsValid(const char* szName)
{
	return ReadDocument(szName, nullptr, nullptr);
}

void DeckCatalogue_BackupBeforeDownload()
{
	// A good local copy is left alone, so a bad download to come cannot cost the player the last
	// working catalogue.
	if (!DeckCatalogue_IsValid(k_szDeckCatalogueLocal))
		InstallFrom(k_szDeckCatalogueDownload);
}

void OnCatalogDownloaded(const char* szName, bool bOk, void*)
{
	// A failed download skips just the install; the rows are still built from whatever copy the
	// documents folder holds.
	if (bOk)
		InstallFrom(szName);

	// Lowered for the length of the build, so the count is not taken as final while it still
	// grows.
	s_bHasCreatedCatalogueStoreItems = false;
	s_nCatalogueStoreItemCount = 0;
	char* szText = nullptr;
	int n = 0;
	if (DeckCatalogue_OpenFile(&szText, &n, false))
	{
		// The row build reads its own keys, all required; a second copy of the text, walked in step,
		// gives the look-up's view of the same entry, so an entry the look-up would not show (a
		// value against the path rules) gets no row either.
		char* szLookUp = new char[static_cast<size_t>(n) + 1];
		// The copy must be made before the first extraction, which alters the text it works on.
		// The extra byte carries the terminator.
		std::memcpy(szLookUp, szText, static_cast<size_t>(n) + 1);
		int p = 0;
		bool bPack = false;
		while (NextEntry(szText, n, p, bPack))
		{
			// Packs get no rows of their own; they are reached through the look-up.
			if (bPack)
				continue;
			JsonItem rowKeys[eDeckKeys];
			DeckItems(rowKeys);
			for (JsonItem& key : rowKeys)
			{
				if (std::strcmp(key.szKey, "packIdentifier") == 0)
				{
					// Swaps index 10 with index 9, so the first ten slots are the nine required
					// keys and "packIdentifier", and the extraction below can demand exactly
					// those. The enum no longer fits rowKeys after this, so values are read from
					// lookUp instead.
					std::swap(key, rowKeys[eDeckRequired]);
					break;
				}
			}
			const bool bAccepted = JsonExtract(rowKeys, eDeckRequired + 1, szText + p) == 0;
			JsonItem lookUp[eDeckKeys];
			DeckItems(lookUp);
			// The same offset p is valid in both buffers because extraction changes bytes in place
			// and moves none.
			JsonExtract(lookUp, eDeckKeys, szLookUp + p);
			// The search of the item list comes last, once the identifier is known to be present.
			// It skips decks that have a row from an earlier build, and a repeat within this
			// catalogue once the first has its row.
			if (!bAccepted || !AllFound(lookUp, eDeckRequired) || !lookUp[eDeckPackIdentifier].bFound ||
				!DeckFollowsPathRules(lookUp) || StoreItems_Find(lookUp[eDeckIdentifier].szValue) >= 0)
				continue;
			AppendRow(lookUp);
			++s_nCatalogueStoreItemCount;
		}
		delete[] szLookUp;
		delete[] szText;
	}
	// Raised even when no catalogue could be opened: the build is then finished with a count of 0,
	// and whoever waits for it is not left waiting.
	s_bHasCreatedCatalogueStoreItems = true;
}
