#pragma once

#include "engine/Array.h"
#include "media/TextureCache.h"
#include "media/WString.h"
#include "online/DeckCatalogue.h"
#include "screens/UiFormZembra.h"
#include "ui/UiControlImage.h"
#include "ui/UiFormFactory.h"

#include <cstdint>
#include <memory>
#include <vector>

struct StoreItem;

// The branded-deck picker: the deck catalogue's decks, deck packs and board shapes, each row with
// its pictures from the game's picture cache, filtered by brand. A confirmed choice spends the
// deck's price and puts the deck on the board slot in use; a deck whose picture or board files are
// missing downloads first behind the downloading popup and is paid for only once it is on the
// board. The choose-and-apply flow lives in file statics and advances only in the picker's Update;
// closing the picker ends it.
class UiFormPurchaseDecks : public UiFormZembra
{
public:
	static constexpr int k_nMaxBrands = 16;
	static constexpr int k_nMaxPackMembers = 6;

	// One picture of a row: a band of a thumbnail sheet, at full size (512 x 162) or half size.
	struct RowPicture
	{
		UiControlImage* pImage = nullptr;          // the panel owns it
		UiControlLabel* pPlaceholder = nullptr;    // over the picture while it is not shown
		char szFile[64] = {};
		char szDownload[128] = {};
		char szMask[64] = {};
		char szMaskDownload[128] = {};
		int32_t nBand = 0;                         // the sheet's band: rows 162 x n and on
		bool bHalf = false;
		bool bRequested = false;                   // the cache was asked for it once
		bool bShown = false;
		int32_t nNoPictureText = 0;              // the text shown while the picture is missing
	};

	struct Row
	{
		char szIdentifier[64] = {};
		char szName[64] = {};
		UiControlButton* pNameButton = nullptr;    // the panel owns it; its user value is the row
		RowPicture pictures[k_nMaxPackMembers];
		int32_t nPictures = 0;
	};

	UiFormPurchaseDecks();
	// Ends a flow the picker started, empties the picture cache's grid and sends look-ups back to
	// the bundle.
	~UiFormPurchaseDecks() override;

	void Update(float fDt) override;
	void Render() override;

	// A catalogue row is listed: a deck, a deck pack or a board shape of the brand filtered for.
	bool ShouldAddItem(const StoreItem& item) const;
	// Builds the row of a catalogue row at the layout cursor.
	void AddStoreItemButton(const StoreItem& item, bool bSlide);
	// A row picture's sources: band nBand of the sheet szFile, fetched from szDownload, with its
	// mask. Names and paths that break the storage's rules leave the picture without sources.
	static void InitImageTracker(RowPicture& picture, const char* szFile, const char* szDownload,
		const char* szMask, const char* szMaskDownload, int nBand);
	// Empties the list and builds it again from the catalogue rows.
	void FillList(bool bSlide);

	static void OnSelectFilter(UiControlButton* pButton);
	static void OnBrandFilterSelected(int nIndex, void* pUser);
	static void OnUnlockWithSc(UiControlButton* pButton);
	static void Unlock(UiControlButton* pButton, bool bUnused);
	static void OnUnlockWithScResponseForStarCredits(bool bYes, void* pRow);
	// Every board file download the picker starts reports here, whatever its result.
	static void BoardFileDownloadedCallback(const char* szFile, bool bOk, void* pUser);
	static void OnReDownloadResponse(bool bYes, void* pUser);
	// The downloading popup's Cancel, while a picker exists: the wait ends.
	static void OnDownloadCancelled();

	// The brand list: entry 0 all brands, then brands as rows bring them, 16 in all at most.
	static WString s_pstrBrands[k_nMaxBrands];
	static int32_t s_nNumBrands;
	static bool s_bUpdateBrands;
	// The picker alive, or null.
	static UiFormPurchaseDecks* s_pForm;

	WString brandFilter;                       // empty: all brands
	UiControlButton filterButton;
	UiControlLabel noCatalogueLabel;
	bool bNoCatalogueShown = false;
	VL::Array<DeckCatalogueItem> retryList;
	bool bRetryPending = false;
	std::vector<std::unique_ptr<Row>> rows;
	bool bRebuildPending = false;
	float fLastScrollY = 0.0f;

private:
	void UpdatePictures();
	TextureCache::TextureCacheEntry* RequestPicture(RowPicture& picture);
	void ShowPicture(RowPicture& picture, const TextureCache::TextureCacheEntry* pEntry);
	void DeleteRows();
	void NoteBrand(const char* szBrand);
};

// The flow's apply state: 0 idle, 1 a loaded deck's picture turned out invalid, 2 waiting for
// downloads; the chosen deck and its row while the picker that chose it lives.
struct ScApplyErrorInfo
{
	int32_t nState = 0;
	float fWaitTime = 0.0f;                    // seconds since the last board file arrived
	DeckCatalogueItem item{};
	UiFormPurchaseDecks::Row* pRow = nullptr;
};
extern ScApplyErrorInfo g_scApplyErrorInfo;
