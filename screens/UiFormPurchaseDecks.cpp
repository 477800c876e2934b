/*
 * Runs the deck picker: it lists catalogue decks and packs with their pictures, filters them by
 * brand, and takes a chosen deck through question, download, payment and fitting to the board. The
 * answer callbacks note the choice in file-level records, and Update acts on those records in a
 * fixed order. g_scApplyErrorInfo.nState drives the download side: 0 is idle, 1 a deck whose
 * picture was not valid on the board, 2 waiting for downloads. The records hold plain row
 * pointers, so DeleteRows clears them before the rows go.
 */
#include "screens/UiFormPurchaseDecks.h"

#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/LocalisationManager.h"
#include "media/Texture.h"
#include "online/JsonExtract.h"
#include "online/StorageDownloads.h"
#include "online/StoragePaths.h"
#include "online/StoreItems.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "screens/online/UiFormPopupDownloadItem.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sys/stat.h>

namespace
{

enum PickerText : int
{
	eTextBack = 1,
	eTextBrandCaption = 1415,
	eTextAllBrandsCaption = 1416,
	eTextAllBrands = 1417,
	eTextNotInCatalogue = 1418,
	eTextStillDownloading = 1419,
	eTextCouldNotApply = 1420,
	eTextNoCatalogue = 1421,
	eTextTitle = 1422,
	eTextAlreadyDownloading = 1423,
	eTextTooFewCredits = 1424,
	eTextApplyQuestion = 1425,
	eTextApplyFor = 1426,
	eTextUnknownDeck = 1428,
	eTextDownloadFailed = 1429,
	eTextNoProgress = 1430,
	eTextDownloadAgainLead = 1431,
	eTextDownloadAgain = 1432,
	eTextFilter = 1433,
	eTextPictureDownloading = 1566,
	eTextPictureMissing = 1567,
};

constexpr const char* k_szStandardDeck = "zembra_brand_deck_00000";
// An item is listed when its identifier contains one of these anywhere, not just at the start.
constexpr const char* k_apszListed[] = {"zembra_brand_deck_", "zembra_branded_deck_pack", "zembra_board_"};
constexpr const char* k_szPackMarker = "zembra_branded_deck_pack";

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nPanelTop = 260;
constexpr int k_nListTop = 15;
constexpr int k_nRowWidth = 590;
constexpr int k_nRowHeight = 92;
constexpr float k_fNameScale = 0.75f;
// 0.75 * 50 + 70 = 107.5, cut to 107 units from a row's top to where the next would start without
// pictures.
constexpr int k_nRowStep = static_cast<int>(k_fNameScale * 50 + 70);
constexpr int k_nPictureWidth = 512;
constexpr int k_nPictureHeight = 162;
constexpr int k_nHalfWidth = 256;
constexpr int k_nHalfHeight = 81;
constexpr int k_nPictureGap = 20;
constexpr int k_nRowGap = 10;
constexpr int k_nMemberColumn = 250;
constexpr int k_nMemberPairStep = 78;
constexpr int k_nExtentBelow = 260;
// Rows this far outside the visible band still fetch their pictures, so they are there when shown.
constexpr int k_nBandMargin = 16;
// A list flung faster than this a frame asks for no picture: it would only evict the ones it needs.
constexpr float k_fFlingPerFrame = 40.0f;
constexpr float k_fNoProgressSeconds = 120.0f;
constexpr int k_nRetryCapacity = 50;
constexpr int k_nRetryGrowth = 5;

// The picture cache laid out for the picker: six half-size cells beside each other, then four
// full-size ones under them.
constexpr TextureCache::Rect k_aPickerCells[] = {{0, 0, 256, 81}, {256, 0, 512, 81}, {0, 81, 256, 162},
	{256, 81, 512, 162}, {0, 162, 256, 243}, {256, 162, 512, 243}, {0, 243, 512, 405}, {0, 405, 512, 567},
	{0, 567, 512, 729}, {0, 729, 512, 891}};

// The flow's other records; they live from a choice to the next Update, or while downloads run.
struct UnlockWithScData
{
	uint8_t bPending = 0;
	uint8_t bAnswer = 0;
	UiFormPurchaseDecks::Row* pRow = nullptr;
};
// Keeps the identifier and not the catalogue item, so the price and file names are looked up
// afresh when the deck is applied.
struct ApplyBrandedDeckData
{
	uint8_t bPending = 0;
	char szIdentifier[64] = {};
	UiFormPurchaseDecks* pForm = nullptr;
	UiFormPurchaseDecks::Row* pRow = nullptr;
};
// Filled before the download-again question opens, because that question is asked with a null user
// value.
struct ReDownloadResponseData
{
	UiFormPurchaseDecks* pForm = nullptr;
	UiFormPurchaseDecks::Row* pRow = nullptr;
};

UnlockWithScData g_unlockWithScData;
ApplyBrandedDeckData g_applyBrandedDeckData;
ReDownloadResponseData g_reDownloadResponseData;
// Board files asked for and not yet reported back. The wait in Update lasts while this is at least
// 1.
int32_t s_nBoardFileDownloadCount = 0;

TextureCache* Cache()
{
	return g_game.pTextureCache;
}

// Null is copied as an empty text. A text longer than the array is cut, and the result is
// terminated either way.
template <size_t N> void CopyText(char (&szOut)[N], const char* szText)
{
	std::snprintf(szOut, N, "%s", szText ? szText : "");
}

// The lengths are compared first, so wmemcmp reads no further than either text goes. Case matters.
bool SameText(const WString& a, const WString& b)
{
	return a.GetLength() == b.GetLength() && std::wmemcmp(a.GetChars(), b.GetChars(), a.GetLength()) == 0;
}

// Only a to z change, as the catalogue's brands are plain Latin-1.
WString UpperCase(const WString& text)
{
	std::vector<wchar_t> chars(text.GetChars(), text.GetChars() + text.GetLength());
	for (wchar_t& c : chars)
		if (c >= L'a' && c <= L'z')
			c = static_cast<wchar_t>(c - L'a' + L'A');
	chars.push_back(0);
	WString upper;
	upper = chars.data();
	return upper;
}

WString Format(const wchar_t* szFormat, ...)
{
	wchar_t szBuffer[512];
	va_list arguments;
	va_start(arguments, szFormat);
	// The limit is given in characters, not bytes: 512 with the terminator.
	vkwprintf(szBuffer, sizeof szBuffer / sizeof szBuffer[0], szFormat, arguments);
	va_end(arguments);
	WString text;
	text = szBuffer;
	return text;
}

// The deck's name as the player reads it: 8-bit text, byte 128 the euro sign.
WString Name(const char* szName)
{
	return WString(szName);
}

// The 8-bit name in quotes between two texts: "<lead> '<name>'<tail>".
WString Quoted(const WString& lead, const char* szName, const wchar_t* szTail)
{
	WString text = lead;
	text += L" '";
	text += Name(szName);
	text += L"'";
	text += szTail;
	return text;
}

// A directory or other special file of that name does not count.
bool IsFile(const char* szPath)
{
	struct stat info;
	return szPath != nullptr && stat(szPath, &info) == 0 && S_ISREG(info.st_mode);
}

bool DocumentExists(const char* szName)
{
	return IsFile(GetDocumentsPath(szName));
}

// The picker's test of a deck picture: it loads as the board would load it, and is thrown away.
bool PictureLoads(const char* szFile)
{
	// The name is tested before anything is opened, so a catalogue text with a path in it is
	// treated as a picture that does not load.
	if (szFile == nullptr || !StoragePath_IsLocalName(szFile))
		return false;
	Texture::Properties properties;
	properties.nMinFilter = GL_LINEAR;
	properties.nMagFilter = GL_LINEAR;
	properties.nWrapS = GL_REPEAT;
	properties.nWrapT = GL_REPEAT;
	properties.nFlags = Texture::k_nFlagPacked;
	Texture texture;
	texture.Load(szFile, properties);
	const bool bLoaded = texture.nId != Texture::k_nNoTexture;
	texture.Release();
	return bLoaded;
}

// A shape text of no or one character means the deck has no board files of its own to fetch or
// check.
bool HasShape(const DeckCatalogueItem& item)
{
	return std::strlen(item.szShape) >= 2;
}

// One missing file makes the whole shape absent, and so does an index for which no file name can
// be formed.
bool ShapeFilesPresent(const char* szShape)
{
	for (int i = 0; i < Skateboard::k_nNamedBoardFiles; ++i)
	{
		char szName[Skateboard::k_nFileNameSize];
		if (!Skateboard::NamedBoardFile(szShape, i, szName) || !DocumentExists(szName))
			return false;
	}
	return true;
}

bool StorageDownloadRunning()
{
	return g_postStateDataArray[eVlServerPost_RawFile].eState == eVlServerPostState_InProgress;
}

// The picture is still on its way: a waiting or running download's path names it.
bool PictureStillDownloading(const char* szFile)
{
	if (szFile == nullptr || szFile[0] == '\0')
		return false;
	const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	for (int32_t n = 0; n < queue.waiting.GetCount(); ++n)
		if (std::strstr(queue.waiting[n].szRemotePath, szFile) != nullptr)
			return true;
	return StorageDownloadRunning() && std::strstr(queue.running.szRemotePath, szFile) != nullptr;
}

// Both counters count towards a price: 300 in one and 200 in the other are enough for a deck at
// 450.
int32_t Balance()
{
	return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices;
}

// A result for the player: over the downloading popup while it is open, else in a message.
void ShowResult(const WString& text)
{
	if (UiFormPopupDownloadItem* pPopup = g_pUiFormPopupDownloadItem)
	{
		pPopup->nDots = -1;
		pPopup->message.text = text;
		pPopup->message.ResizeHeightForText();
		return;
	}
	if (g_pUiManager)
		g_pUiManager->DoPopupMessage(text, nullptr, nullptr);
}

void OpenPopup(UiFormFactory* pFactory)
{
	if (g_pUiManager && g_pUiManager->CanOpenPopup())
		g_pUiManager->OpenPopup(pFactory);
}

void ResetWear()
{
	if (g_pSkateboard == nullptr)
		return;
	g_pSkateboard->ResetWear(true);
	g_pSkateboard->ResetWear(false);
}

// The second condition for payment: SetBrandedDeck may succeed and the picture still be invalid,
// and then no credits are taken.
bool BrandedPictureLoaded()
{
	return g_pSkateboard != nullptr && g_pSkateboard->eDeckImage == 1 && g_pSkateboard->bTexturesValid;
}

// The slot in use wears the deck from now on; the record is saved.
void RecordDeckOnSlot(const char* szIdentifier)
{
	g_stats.szDeckImage[0] = '\0';
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	slot.nCustomDeck = 0;
	std::snprintf(slot.szBrandedDeck, sizeof slot.szBrandedDeck, "%.63s", szIdentifier);
	g_stats.SaveToNextRevision();
}

// The downloads a deck still needs: its board's missing files and, unless it loads, its picture.
// The wait starts again and the downloading popup shows.
void StartDownloads(const DeckCatalogueItem& item, UiFormPurchaseDecks::Row* pRow)
{
	// State 2 is set even for a deck without a download path. Nothing is requested then, and
	// Update goes on to test the picture as soon as nothing else is running.
	g_scApplyErrorInfo.nState = 2;
	g_scApplyErrorInfo.fWaitTime = 0.0f;
	g_scApplyErrorInfo.item = item;
	g_scApplyErrorInfo.pRow = pRow;
	if (item.szDownload[0] != '\0')
	{
		if (HasShape(item))
			s_nBoardFileDownloadCount =
				g_game.DownloadBoard(item.szShape, UiFormPurchaseDecks::BoardFileDownloadedCallback, nullptr);
		// A picture that already loads is not fetched again, so a deck that lacks just its board
		// files downloads just those.
		if (!PictureLoads(item.szFile))
			VlServer_GetRawFile(item.szDownload, nullptr, nullptr, nullptr);
	}
	// A restarted wait keeps the popup that is already there instead of opening a second one.
	if (g_pUiFormPopupDownloadItem == nullptr)
		OpenPopup(&FormFactory_PopupDownloadingItem);
}

void ResetFlow()
{
	g_unlockWithScData = UnlockWithScData();
	g_applyBrandedDeckData = ApplyBrandedDeckData();
	g_reDownloadResponseData = ReDownloadResponseData();
	g_scApplyErrorInfo.nState = 0;
	g_scApplyErrorInfo.fWaitTime = 0.0f;
	g_scApplyErrorInfo.pRow = nullptr;
	// Files still on their way report to a flow that has ended; the next flow counts afresh.
	s_nBoardFileDownloadCount = 0;
}

// Pack members from the catalogue text: every deck object whose "packIdentifier" is the pack's,
// in catalogue order, up to six.
struct PackMember
{
	char szFile[64];
	char szThumbnail[64];
	char szThumbnailDownload[128];
	char szMask[64];
	char szMaskDownload[128];
	// Which 162-high band of the thumbnail file belongs to this deck, as one file can hold several
	// below each other.
	int32_t nThumbnailNumber;
};

// The order must match k_apszKeys in ReadPackMembers. The first ten, up to the pack identifier,
// are required. eMemberMask shares the value 10 with eMemberRequired, so the optional keys begin
// right there and the total is 13.
enum MemberKey
{
	eMemberName,
	eMemberDescription,
	eMemberBrand,
	eMemberFile,
	eMemberIdentifier,
	eMemberDownload,
	eMemberThumbnailDownload,
	eMemberThumbnail,
	eMemberCost,
	eMemberPackIdentifier,
	eMemberRequired,
	eMemberMask = eMemberRequired,
	eMemberMaskDownload,
	eMemberThumbnailNumber,
	eMemberKeys,
};

// The value cut to nMost characters, then the suffix; empty when absent or when it does not fit.
template <size_t N> void CutValue(char (&szOut)[N], const JsonItem& item, size_t nMost, const char* szSuffix)
{
	szOut[0] = '\0';
	if (!item.bFound || item.szValue == nullptr)
		return;
	std::snprintf(szOut, N, "%.*s%s", static_cast<int>(nMost), item.szValue, szSuffix);
}

// Returns the number of members found. A catalogue that cannot be opened gives 0, and the pack
// then shows as a name without pictures.
int ReadPackMembers(const char* szPack, PackMember (&members)[UiFormPurchaseDecks::k_nMaxPackMembers])
{
	char* szText = nullptr;
	int nLength = 0;
	if (!DeckCatalogue_OpenFile(&szText, &nLength, false))
		return 0;
	static const char* const k_apszKeys[eMemberKeys] = {"itemName", "itemDescription", "itemBrand", "itemFile",
		"itemIdentifier", "itemDownload", "itemThumbnailDownload", "itemThumbnail", "itemCost", "packIdentifier",
		"itemThumbnailMask", "itemThumbnailMaskDownload", "itemThumbnailNumber"};
	int nMembers = 0;
	// Each opening brace is tried as the start of a deck object. Outer or unrelated objects drop
	// out below, because they lack a required key or name another pack.
	for (int p = 0; p < nLength && nMembers < UiFormPurchaseDecks::k_nMaxPackMembers; ++p)
	{
		if (szText[p] != '{')
			continue;
		JsonItem items[eMemberKeys] = {};
		for (int i = 0; i < eMemberKeys; ++i)
		{
			items[i].szKey = k_apszKeys[i];
			items[i].bIsText = i == eMemberCost || i == eMemberThumbnailNumber ? 0 : 1;
		}
		JsonExtract(items, eMemberKeys, szText + p);
		bool bComplete = true;
		for (int i = 0; i < eMemberRequired; ++i)
			bComplete = bComplete && items[i].bFound && items[i].szValue != nullptr;
		if (!bComplete || std::strcmp(items[eMemberPackIdentifier].szValue, szPack) != 0)
			continue;
		PackMember& member = members[nMembers];
		CutValue(member.szFile, items[eMemberFile], 53, ".pvr");
		CutValue(member.szThumbnail, items[eMemberThumbnail], 53, ".jpg");
		CutValue(member.szThumbnailDownload, items[eMemberThumbnailDownload], 117, ".jpg");
		// The cut lengths leave room for the suffix and the terminator: 59 + 4 + 1 fills the 64
		// bytes exactly, as 123 + 4 + 1 does the 128 of the download path.
		CutValue(member.szMask, items[eMemberMask], 59, ".jpg");
		CutValue(member.szMaskDownload, items[eMemberMaskDownload], 123, ".jpg");
		const int64_t nNumber = items[eMemberThumbnailNumber].bFound ? items[eMemberThumbnailNumber].nValue : 0;
		// A number outside 0 to 63 falls back to the first band.
		member.nThumbnailNumber = nNumber >= 0 && nNumber <= 63 ? static_cast<int32_t>(nNumber) : 0;
		++nMembers;
	}
	// The text was allocated by the open call and belongs to this function. The members hold
	// copies, so they outlive it.
	delete[] szText;
	return nMembers;
}

UiControlLabel::ConstructionProperties ScaledStyle(const WString& text, float fScale)
{
	UiControlLabel::ConstructionProperties style = UiFormZembra::DefaultLabelStyle(text);
	style.fScaleX = style.fScaleY = fScale;
	return style;
}

}

ScApplyErrorInfo g_scApplyErrorInfo;

WString UiFormPurchaseDecks::s_pstrBrands[k_nMaxBrands];
int32_t UiFormPurchaseDecks::s_nNumBrands = 0;
bool UiFormPurchaseDecks::s_bUpdateBrands = false;
UiFormPurchaseDecks* UiFormPurchaseDecks::s_pForm = nullptr;

static UiForm* CreateThisForm()
{
	return new UiFormPurchaseDecks;
}

UiFormFactory FormFactory_PurchaseDeck = {CreateThisForm};

UiFormPurchaseDecks::UiFormPurchaseDecks() : UiFormZembra(&FormFactory_PurchaseDeck, false)
{
	AddPanel();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	// AddPanel made the panel the container. Setting it back to the form keeps the controls that
	// the helpers add next from scrolling with the rows.
	pContainer = this;
	AddStarCreditButton();

	if (TextureCache* pCache = Cache())
	{
		// The cache is shared with other screens, so its cells are laid out again and emptied
		// here. A half-size cell such as {0, 0, 256, 81} is 256 x 81 and a full one such as {0,
		// 243, 512, 405} is 512 x 162, the two sizes RequestPicture asks for.
		pCache->ResizeEntries(k_nPictureWidth, k_nPictureHeight);
		pCache->nEntryCount = static_cast<int32_t>(std::size(k_aPickerCells));
		for (int k = 0; k < pCache->nEntryCount; ++k)
		{
			TextureCache::TextureCacheEntry& entry = pCache->entries[k];
			entry.cellRect = k_aPickerCells[k];
			entry.Clear();
		}
		// UpdatePictures takes a stamp of 0 to mean an unused entry, so counting starts at 1.
		pCache->nStampCounter = 1;
	}
	// Downloaded pictures and decks are found in the documents folder while the picker is open.
	PathOverRideWithLocation = File::eLocationDocuments;

	SetTitle(Text(eTextTitle));
	AddBackButton(&FormFactory_Customise);
	AddBottomLeftButton(Text(eTextBack), &FormFactory_Customise, k_nBottomButtonWidth);

	brandFilter = WString();
	g_bSkateboardRenderHack = true;
	g_fSkateboardRenderHackTargetAngle = 1.0f;

	filterButton.SetPosition(cursor.x, 150);
	filterButton.SetSize(500, 92);
	filterButton.SetLabel(ScaledStyle(Text(eTextFilter), 0.65f));
	filterButton.pfnClicked = OnSelectFilter;
	filterButton.pUser = this;
	AddControl(filterButton);
	filterButton.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);

	// FillList hides this label again as soon as it adds a row.
	if (g_pStoreItems == nullptr || g_nStoreItemCount == 0)
	{
		noCatalogueLabel.text = Text(eTextNoCatalogue);
		noCatalogueLabel.fScaleX = noCatalogueLabel.fScaleY = 0.5f;
		noCatalogueLabel.nPaddingX = 20;
		noCatalogueLabel.nPaddingY = 38;
		noCatalogueLabel.bWrapped = 1;
		noCatalogueLabel.SetPosition(cursor.x, 300);
		noCatalogueLabel.SetSize(k_nRowWidth, k_nRowHeight);
		noCatalogueLabel.ResizeHeightForText();
		noCatalogueLabel.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		AddControl(noCatalogueLabel);
		bNoCatalogueShown = true;
	}

	cursor.y = k_nPanelTop;
	if (pPanel)
	{
		// The top moves and the bottom stays: a panel at y 200 and 700 high moves by 60, to y 260
		// and 640 high.
		const int nMoved = k_nPanelTop - pPanel->nY;
		pPanel->nY = k_nPanelTop;
		pPanel->nHeight -= nMoved;
		if (pScrollBar)
			pScrollBar->nY = k_nPanelTop;
	}

	retryList.Reserve(k_nRetryCapacity, k_nRetryGrowth);
	// Entry 0 stands for no filter. This and the flag must be set before FillList, which collects
	// the brands from entry 1 on while it adds the rows.
	s_nNumBrands = 1;
	s_pstrBrands[0] = Text(eTextAllBrands);
	s_bUpdateBrands = true;

	FillList(true);
	s_pForm = this;
}

UiFormPurchaseDecks::~UiFormPurchaseDecks()
{
	// The flow remembers this picker and its rows: it ends with the picker, so a later picker never
	// acts on rows that are gone.
	ResetFlow();
	if (TextureCache* pCache = Cache())
		pCache->nEntryCount = 0;
	PathOverRideWithLocation = 0;
	// Another picker may have registered itself by now; its pointer is left alone.
	if (s_pForm == this)
		s_pForm = nullptr;
	retryList.Destroy();
	DeleteRows();
}

// An empty filter lets any brand through. Otherwise the brand must match exactly, case included,
// which is why the filter holds the catalogue's spelling.
bool UiFormPurchaseDecks::ShouldAddItem(const StoreItem& item) const
{
	bool bListed = false;
	for (const char* szPart : k_apszListed)
		bListed = bListed || std::strstr(item.szIdentifier, szPart) != nullptr;
	if (!bListed)
		return false;
	return brandFilter.IsEmpty() || SameText(WString(item.szBrand), brandFilter);
}

// Brands are kept in order of first appearance, without repeats. The search starts at 1 because
// entry 0 is the text for all brands. The list only grows, so a refill under a filter does not
// lose the brands it skips. Once the array is full, or for an empty brand, nothing is added.
void UiFormPurchaseDecks::NoteBrand(const char* szBrand)
{
	if (!s_bUpdateBrands || s_nNumBrands >= k_nMaxBrands || szBrand == nullptr || szBrand[0] == '\0')
		return;
	const WString brand(szBrand);
	for (int i = 1; i < s_nNumBrands; ++i)
		if (SameText(s_pstrBrands[i], brand))
			return;
	s_pstrBrands[s_nNumBrands++] = brand;
}

void UiFormPurchaseDecks::DeleteRows()
{
	// The flow's row pointers must not outlive the rows.
	for (const std::unique_ptr<Row>& pRow : rows)
	{
		if (g_unlockWithScData.pRow == pRow.get())
			g_unlockWithScData.pRow = nullptr;
		if (g_scApplyErrorInfo.pRow == pRow.get())
			g_scApplyErrorInfo.pRow = nullptr;
		if (g_applyBrandedDeckData.pRow == pRow.get())
			g_applyBrandedDeckData.pRow = nullptr;
		if (g_reDownloadResponseData.pRow == pRow.get())
			g_reDownloadResponseData.pRow = nullptr;
	}
	// The rows hold plain pointers to controls that the panel owns. The rows go first, then the
	// controls are deleted, and both child lists are emptied so that the panel keeps no pointer to
	// them.
	rows.clear();
	if (pPanel)
	{
		for (UiControl* pChild : pPanel->ownedChildren)
			delete pChild;
		pPanel->ownedChildren.Clear();
		pPanel->children.Clear();
	}
}

// Rebuilds the list from the catalogue under the current filter. It deletes the row buttons, so it
// must not run from inside one of their click handlers. bSlide is true for the first fill only; a
// change of filter shows its rows in place.
void UiFormPurchaseDecks::FillList(bool bSlide)
{
	DeleteRows();
	cursor.y = k_nListTop;
	UiControl* pSaved = pContainer;
	pContainer = pPanel;
	for (int32_t n = 0; g_pStoreItems != nullptr && n < g_nStoreItemCount; ++n)
	{
		const StoreItem& item = g_pStoreItems[n];
		if (!ShouldAddItem(item))
			continue;
		// The first item with an identifier wins; later ones with the same identifier are skipped.
		bool bSeen = false;
		for (const std::unique_ptr<Row>& pRow : rows)
			bSeen = bSeen || std::strcmp(pRow->szIdentifier, item.szIdentifier) == 0;
		if (bSeen)
			continue;
		NoteBrand(item.szBrand);
		AddStoreItemButton(item, bSlide);
		if (bNoCatalogueShown)
		{
			noCatalogueLabel.bVisible = 0;
			bNoCatalogueShown = false;
		}
	}
	pContainer = pSaved;
	if (pPanel)
	{
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + k_nExtentBelow);
		pPanel->fScrollY = 0.0f;
		pPanel->Scroll(0.0f, 0.0f, nullptr, nullptr);
	}
	// Reset together with the scroll position, so the jump to the top is not taken for a fling.
	fLastScrollY = 0.0f;
}

// A refused picture name or path blanks all four texts, so the row stays on its placeholder. A
// refused mask blanks just the mask, and the picture is shown without one. An empty download path
// is accepted: the file may already be here.
void UiFormPurchaseDecks::InitImageTracker(RowPicture& picture, const char* szFile, const char* szDownload,
	const char* szMask, const char* szMaskDownload, int nBand)
{
	// Catalogue texts name files and storage paths: only plain ones are ever opened or fetched.
	const bool bPicture = StoragePath_IsLocalName(szFile) && (szDownload[0] == '\0' || StoragePath_IsRemotePath(szDownload));
	const bool bMask = szMask[0] != '\0' && StoragePath_IsLocalName(szMask) &&
		(szMaskDownload[0] == '\0' || StoragePath_IsRemotePath(szMaskDownload));
	CopyText(picture.szFile, bPicture ? szFile : "");
	CopyText(picture.szDownload, bPicture ? szDownload : "");
	CopyText(picture.szMask, bPicture && bMask ? szMask : "");
	CopyText(picture.szMaskDownload, bPicture && bMask ? szMaskDownload : "");
	picture.nBand = nBand >= 0 && nBand <= 63 ? nBand : 0;
}

void UiFormPurchaseDecks::AddStoreItemButton(const StoreItem& item, bool bSlide)
{
	auto pRow = std::make_unique<Row>();
	Row& row = *pRow;
	CopyText(row.szIdentifier, item.szIdentifier);
	CopyText(row.szName, item.szName);
	const int x = cursor.x;
	const int y = cursor.y;

	UiControlButton* pButton = new UiControlButton;
	pButton->SetPosition(x, y);
	pButton->SetSize(k_nRowWidth, k_nRowHeight);
	pButton->SetLabel(ScaledStyle(Name(item.szName), k_fNameScale));
	pButton->pfnClicked = OnUnlockWithSc;
	// The row lives on the heap, so this address stays good when the unique_ptr moves into rows
	// and when that vector grows.
	pButton->pUser = &row;
	pButton->SetAlpha(1.0f);
	pPanel->AddManagedControl(*pButton);
	if (bSlide)
		pButton->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	row.pNameButton = pButton;
	cursor.y += k_nRowStep;

	// Makes an image and a placeholder label on the same spot, with the image hidden. ShowPicture
	// then switches between the two. Both belong to the panel.
	auto AddPicture = [&](RowPicture& picture, int nX, int nY, bool bHalf) {
		picture.bHalf = bHalf;
		const int w = bHalf ? k_nHalfWidth : k_nPictureWidth;
		const int h = bHalf ? k_nHalfHeight : k_nPictureHeight;
		picture.pImage = new UiControlImage;
		picture.pImage->SetPosition(nX, nY);
		picture.pImage->SetSize(w, h);
		picture.pImage->bVisible = 0;
		pPanel->AddManagedControl(*picture.pImage);
		const float fScale = w < 400 ? 0.4f : 0.32f;
		const int nOffsetX = w < 400 ? 24 : 50;
		const int nOffsetY = w < 400 ? 24 : 48;
		picture.pPlaceholder = new UiControlLabel(ScaledStyle(Text(eTextPictureMissing), fScale));
		// Records the text the label was just built with, so ShowPicture copies a new one only
		// when it differs.
		picture.nNoPictureText = eTextPictureMissing;
		picture.pPlaceholder->SetPosition(nX + nOffsetX, nY + nOffsetY);
		picture.pPlaceholder->SetSize(w - nOffsetX, h - nOffsetY);
		pPanel->AddManagedControl(*picture.pPlaceholder);
		if (bSlide)
		{
			picture.pImage->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
			picture.pPlaceholder->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		}
	};

	DeckCatalogueItem deck;
	const bool bKnown = DeckCatalogue_GetItemForIdentifier(item.szIdentifier, deck) != k_nDeckCatalogueNotFound;
	if (std::strstr(item.szIdentifier, k_szPackMarker) != nullptr)
	{
		PackMember members[k_nMaxPackMembers];
		const int nMembers = ReadPackMembers(item.szIdentifier, members);
		for (int k = 0; k < nMembers; ++k)
		{
			RowPicture& picture = row.pictures[k];
			InitImageTracker(picture, members[k].szThumbnail, members[k].szThumbnailDownload, members[k].szMask,
				members[k].szMaskDownload, members[k].nThumbnailNumber);
			// Members fill two columns row by row: number 3, the fourth, goes to x + 22 + 250 = x
			// + 272 and y + 100 + 78 = y + 178.
			AddPicture(picture, x + 22 + k_nMemberColumn * (k % 2), y + 100 + k_nMemberPairStep * (k / 2), true);
		}
		row.nPictures = nMembers;
		// Rounds up, so an odd member gets a line of its own. Five members make 3 pairs: the
		// button grows from 92 to 92 + 234 = 326, and the next row starts 107 + 243 + 10 = 360
		// below this one.
		const int nPairs = (nMembers + 1) / 2;
		pButton->nHeight += k_nMemberPairStep * nPairs;
		if (nPairs > 0)
			cursor.y += k_nHalfHeight * nPairs + k_nRowGap;
	}
	else if (bKnown)
	{
		RowPicture& picture = row.pictures[0];
		InitImageTracker(picture, deck.szThumbnail, deck.szThumbnailDownload, deck.szThumbnailMask,
			deck.szThumbnailMaskDownload, deck.nThumbnailNumber);
		AddPicture(picture, x + 20, y + 97, false);
		row.nPictures = 1;
		// The button covers the picture too, so a tap on either picks the deck. It becomes 92 +
		// 182 = 274 high while the cursor moves 107 + 172 = 279, which leaves 5 units between
		// rows.
		pButton->nHeight += k_nPictureHeight + k_nPictureGap;
		cursor.y += k_nPictureHeight + k_nRowGap;
	}
	// An item that is neither a pack nor known to the catalogue lookup is still listed, by name
	// alone.
	rows.push_back(std::move(pRow));
}

// Called each frame for a picture in the band. A null entry, or one that is not ready, shows the
// placeholder.
void UiFormPurchaseDecks::ShowPicture(RowPicture& picture, const TextureCache::TextureCacheEntry* pEntry)
{
	const bool bShow = pEntry != nullptr && pEntry->bReady && pEntry->pTexture != nullptr;
	picture.bShown = bShow;
	picture.pImage->bVisible = bShow ? 1 : 0;
	picture.pPlaceholder->bVisible = bShow ? 0 : 1;
	if (bShow)
	{
		const TextureCache::Rect& used = pEntry->usedRect;
		picture.pImage->pOwnTexture = pEntry->pTexture;
		// The used rectangle includes its last column and row while the UI texture wants the edge
		// after them: 0 to 255 becomes 0 to 256.
		picture.pImage->SetTexture(UiTexture{UiTexture::k_nKindAtlas, used.nLeft, used.nTop, used.nRight + 1, used.nBottom + 1});
		// The cache's fade value drives the alpha, so a new picture comes in gradually.
		picture.pImage->colour.a = pEntry->fFade;
		return;
	}
	// Lets go of the cache's texture while the entry is not showing this picture.
	picture.pImage->pOwnTexture = nullptr;
	const bool bDownloading = pEntry != nullptr && pEntry->bDownloadPending;
	const int nText = bDownloading ? eTextPictureDownloading : eTextPictureMissing;
	// Only a change of text is copied: a list at rest draws its placeholders without allocating.
	if (picture.nNoPictureText != nText)
	{
		picture.nNoPictureText = nText;
		picture.pPlaceholder->text = Text(nText);
	}
}

TextureCache::TextureCacheEntry* UiFormPurchaseDecks::RequestPicture(RowPicture& picture)
{
	TextureCache* pCache = Cache();
	// Set ahead of the early returns, so a picture without a name or a free cell is not asked for
	// again each frame. UpdatePictures clears it when the picture leaves the band or the list is
	// flung.
	picture.bRequested = true;
	if (pCache == nullptr || picture.szFile[0] == '\0')
		return nullptr;
	const int w = picture.bHalf ? k_nHalfWidth : k_nPictureWidth;
	const int h = picture.bHalf ? k_nHalfHeight : k_nPictureHeight;
	TextureCache::TextureCacheEntry* pEntry = pCache->GetUsableCacheEntry(w, h, false);
	if (pEntry == nullptr)
		return nullptr;
	// The entry may have held another picture, so it is cleared before the new names, stamp and
	// flags go in.
	pEntry->Clear();
	pEntry->nStamp = pCache->NextStamp();
	pEntry->name = picture.szFile;
	pEntry->remotePath = picture.szDownload;
	pEntry->maskName = picture.szMask;
	pEntry->maskRemotePath = picture.szMaskDownload;
	pEntry->nFlags = (picture.bHalf ? TextureCache::k_nFlagHalve : 0) | (picture.szMask[0] ? TextureCache::k_nFlagMask : 0);
	// Band 3 starts at 3 * 162 = 486 and ends at 648 in the source picture.
	pEntry->nSourceTop = picture.nBand * k_nPictureHeight;
	pEntry->nSourceHeight = k_nPictureHeight;
	// A file counts as present in the documents folder or wherever FindPath locates it. Picture
	// and mask must both be there to skip AddTexture.
	const bool bPicture = DocumentExists(picture.szFile) || IsFile(FindPath(picture.szFile, ""));
	const bool bMask = picture.szMask[0] == '\0' || DocumentExists(picture.szMask) || IsFile(FindPath(picture.szMask, ""));
	if (bPicture && bMask)
	{
		pEntry->bPicturePresent = true;
		pEntry->bMaskPresent = picture.szMask[0] != '\0';
		return pEntry;
	}
	pCache->AddTexture(*pEntry);
	return pEntry;
}

void UiFormPurchaseDecks::UpdatePictures()
{
	TextureCache* pCache = Cache();
	if (pPanel == nullptr)
		return;
	const float fScrollY = pPanel->fScrollY;
	// More than 40 units in one frame, in either direction, counts as a fling.
	const bool bFlung = std::fabs(fScrollY - fLastScrollY) > k_fFlingPerFrame;
	fLastScrollY = fScrollY;
	// The images' y values are positions in the list, not on the screen, so the band moves with
	// the scroll. At scroll 300 with a panel 640 high it runs from 284 to 956.
	const int nBandTop = static_cast<int>(fScrollY) - k_nBandMargin;
	const int nBandBottom = static_cast<int>(fScrollY) + pPanel->nHeight + k_nBandMargin;
	for (const std::unique_ptr<Row>& pRow : rows)
	{
		for (int k = 0; k < pRow->nPictures; ++k)
		{
			RowPicture& picture = pRow->pictures[k];
			if (bFlung)
			{
				// Clearing the mark lets the picture be requested again once the list slows down
				// or the row comes back.
				picture.bRequested = false;
				continue;
			}
			const int nTop = picture.pImage->nY;
			const int nBottom = nTop + picture.pImage->nHeight;
			if (nBottom < nBandTop || nTop > nBandBottom)
			{
				picture.bRequested = false;
				continue;
			}
			const int32_t nWanted = picture.bHalf ? TextureCache::k_nFlagHalve : 0;
			TextureCache::TextureCacheEntry* pFound = nullptr;
			for (int e = 0; pCache && e < pCache->nEntryCount && pFound == nullptr; ++e)
			{
				TextureCache::TextureCacheEntry& entry = pCache->entries[e];
				// The name alone is not enough: one file can serve several bands and both sizes.
				// The mask flag is left out of the comparison.
				if (entry.nStamp != 0 && entry.name == picture.szFile &&
					(entry.nFlags & ~TextureCache::k_nFlagMask) == nWanted &&
					entry.nSourceTop == picture.nBand * k_nPictureHeight)
					pFound = &entry;
			}
			if (pFound)
			{
				// A fresh stamp marks the entry as just used, so pictures in view count as newer
				// than those that have scrolled away.
				pFound->nStamp = pCache->NextStamp();
				pFound->nAge = 0;
			}
			else if (!picture.bRequested)
			{
				pFound = RequestPicture(picture);
			}
			ShowPicture(picture, pFound);
		}
	}
}

// Works through the records in order: the answered question, the finished download, the retry
// list, the invalid picture, then the wait. A step can set up a record for an earlier one, which
// then acts on the next frame.
void UiFormPurchaseDecks::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	UpdatePictures();

	// The pending choice: the player answered the question.
	if (g_unlockWithScData.bPending)
	{
		Row* pRow = g_unlockWithScData.pRow;
		const bool bYes = g_unlockWithScData.bAnswer != 0;
		// The record is emptied before anything is done with it, so one answer is handled once. A
		// no, or a row deleted meanwhile, ends here.
		g_unlockWithScData = UnlockWithScData();
		DeckCatalogueItem item;
		if (pRow && bYes && DeckCatalogue_GetItemForIdentifier(pRow->szIdentifier, item) != k_nDeckCatalogueNotFound)
		{
			// The standard deck needs no picture, so it skips the download test: the board is made
			// anew with its default deck, and both deck names of the record are cleared.
			if (std::strcmp(item.szIdentifier, k_szStandardDeck) == 0)
			{
				// Unlock tested the balance before asking; it is tested again at the moment of
				// payment.
				if (Balance() >= item.nCost)
				{
					g_game.ReCreateSkateboard(item.szShape);
					if (g_pSkateboard)
						g_pSkateboard->SetDefaultDeck();
					ResetWear();
					g_stats.AddStarCredits(-item.nCost, true);
					g_stats.SyncronizeWithCloud(2);
					g_stats.szDeckImage[0] = '\0';
					Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
					slot.nCustomDeck = 0;
					slot.szBrandedDeck[0] = '\0';
					g_stats.SaveToNextRevision();
					OpenPopup(&FormFactory_PopupAppliedItem);
				}
				else
				{
					UiMessage_Show(eTextTooFewCredits);
				}
			}
			else
			{
				const bool bPicture = PictureLoads(item.szFile);
				// A deck is ready when its picture loads and, if it has a shape, all files of that
				// board are there. Otherwise the downloads start and no credits are taken yet.
				const bool bReady = bPicture && (!HasShape(item) || ShapeFilesPresent(item.szShape));
				if (!bReady)
				{
					StartDownloads(item, pRow);
				}
				else if (Balance() < item.nCost)
				{
					UiMessage_Show(eTextTooFewCredits);
				}
				else if (!g_game.SetBrandedDeck(item.szFile, item.szShape))
				{
					ShowResult(Quoted(Text(eTextCouldNotApply), item.szName, L"."));
				}
				else
				{
					ResetWear();
					// Credits are taken, synchronised and recorded only once the picture is valid
					// on the board. Otherwise state 1 is left for the step further down, which
					// fetches the files again at no charge.
					if (BrandedPictureLoaded())
					{
						g_stats.AddStarCredits(-item.nCost, true);
						g_stats.SyncronizeWithCloud(2);
						RecordDeckOnSlot(item.szIdentifier);
						OpenPopup(&FormFactory_PopupAppliedItem);
					}
					else
					{
						g_scApplyErrorInfo.nState = 1;
						g_scApplyErrorInfo.item = item;
						g_scApplyErrorInfo.pRow = pRow;
					}
				}
			}
		}
	}

	// The pending apply: the downloads ended and the picture loaded.
	if (g_applyBrandedDeckData.bPending)
	{
		// Works on a copy, as the shared record is emptied at once and may be filled anew by a
		// later download.
		const ApplyBrandedDeckData apply = g_applyBrandedDeckData;
		g_applyBrandedDeckData = ApplyBrandedDeckData();
		DeckCatalogueItem item;
		if (DeckCatalogue_GetItemForIdentifier(apply.szIdentifier, item) == k_nDeckCatalogueNotFound)
		{
			UiMessage_Show(eTextNotInCatalogue);
		}
		else if (PictureStillDownloading(item.szFile))
		{
			UiMessage_Show(eTextStillDownloading);
		}
		else if (!DocumentExists(item.szFile))
		{
			ShowResult(Quoted(Text(eTextCouldNotApply), item.szName, L"."));
			g_reDownloadResponseData.pForm = apply.pForm;
			g_reDownloadResponseData.pRow = apply.pRow;
		}
		else if (Balance() < item.nCost)
		{
			// The balance may have changed while the deck downloaded: it is never had for less.
			ShowResult(Text(eTextTooFewCredits));
		}
		else if (g_game.SetBrandedDeck(item.szFile, item.szShape) && (ResetWear(), BrandedPictureLoaded()))
		{
			// Reached only when the deck was set and its picture is valid. The comma expression in
			// the condition resets the wear between those two tests, and just when the first one
			// succeeded.
			g_stats.AddStarCredits(-item.nCost, true);
			g_stats.SyncronizeWithCloud(2);
			RecordDeckOnSlot(item.szIdentifier);
			if (g_pUiFormPopupDownloadItem)
				g_pUiFormPopupDownloadItem->OnDownloadFinishedAndApplied();
			else
				OpenPopup(&FormFactory_PopupAppliedItem);
		}
		else
		{
			ShowResult(Quoted(Text(eTextCouldNotApply), item.szName, L"."));
		}
	}

	// The retry list: a deck the player asked to download again, once the storage is free.
	if (bRetryPending && !StorageDownloadRunning())
	{
		if (retryList.IsEmpty())
		{
			bRetryPending = false;
		}
		else
		{
			// The deck added last is taken first. It is copied before RemoveLast takes its place
			// away.
			const DeckCatalogueItem item = retryList[retryList.GetCount() - 1];
			retryList.RemoveLast();
			// This has to stand ahead of the wait below. OnReDownloadResponse has already set
			// state 2, and the wait would otherwise find nothing running and test the picture
			// before the new download had begun.
			StartDownloads(item, g_scApplyErrorInfo.pRow);
		}
	}

	// A loaded deck whose picture turned out invalid: fetch it again.
	if (g_scApplyErrorInfo.nState == 1 && g_pUiManager)
	{
		UiForm* pTop = g_pUiManager->GetTopForm();
		// With another form on top, state 1 simply stays until a later frame.
		if (pTop == this || (pTop != nullptr && pTop == g_pUiFormPopupDownloadItem))
		{
			// Back to 0 first: StartDownloads raises it to 2, and a deck without a download path
			// is left idle instead of coming back here each frame.
			g_scApplyErrorInfo.nState = 0;
			const DeckCatalogueItem item = g_scApplyErrorInfo.item;
			if (item.szDownload[0] != '\0')
				StartDownloads(item, g_scApplyErrorInfo.pRow);
			// Comes after StartDownloads, as that may have opened the popup this text is written
			// into.
			ShowResult(Quoted(Text(eTextDownloadFailed), item.szName, L""));
		}
	}

	// Waiting for the downloads.
	if (g_scApplyErrorInfo.nState == 2)
	{
		// Counts the seconds since the wait began or since a board file last arrived, because the
		// board file callback sets it back to 0.
		g_scApplyErrorInfo.fWaitTime += fDt;
		const DeckCatalogueItem& item = g_scApplyErrorInfo.item;
		if (g_scApplyErrorInfo.fWaitTime > k_fNoProgressSeconds)
		{
			ShowResult(Text(eTextNoProgress));
			// item refers to the very record that StartDownloads overwrites, hence the copy. The
			// call also sets the time back to 0, so the message comes at most once per 120 seconds
			// of standstill.
			StartDownloads(DeckCatalogueItem(item), g_scApplyErrorInfo.pRow);
			return;
		}
		// Three things must be over: the running storage download, whatever it is for; a queued
		// download of this picture; and the board files counted for this deck.
		if (StorageDownloadRunning() || PictureStillDownloading(item.szFile) || s_nBoardFileDownloadCount >= 1)
			return;
		if (PictureLoads(item.szFile))
		{
			// The apply step stands earlier in Update, so it picks this up on the next frame.
			g_applyBrandedDeckData.bPending = 1;
			CopyText(g_applyBrandedDeckData.szIdentifier, item.szIdentifier);
			g_applyBrandedDeckData.pForm = this;
			g_applyBrandedDeckData.pRow = g_scApplyErrorInfo.pRow;
		}
		else
		{
			if (UiFormPopupDownloadItem* pPopup = g_pUiFormPopupDownloadItem)
			{
				// The downloading popup is sent away before the question, which is a popup of its
				// own.
				pPopup->nState = eState_Closing;
				pPopup->OnClose();
			}
			g_reDownloadResponseData.pForm = this;
			g_reDownloadResponseData.pRow = g_scApplyErrorInfo.pRow;
			// Held in a variable so that the characters stay valid for as long as the formatting
			// reads them.
			const WString name = Name(item.szName);
			const WString question = Format(L"%ls %ls '%ls'.\n\n%ls", Text(eTextDownloadFailed).GetChars(),
				Text(eTextDownloadAgainLead).GetChars(), name.GetChars(), Text(eTextDownloadAgain).GetChars());
			UiFormPopupYesOrNo_AreYouSure(question, OnReDownloadResponse, nullptr, false);
		}
		// The wait ends with either outcome. The row can be null here if the list was refilled
		// while the download ran.
		g_scApplyErrorInfo.nState = 0;
		if (g_scApplyErrorInfo.pRow && g_scApplyErrorInfo.pRow->pNameButton)
			g_scApplyErrorInfo.pRow->pNameButton->SetAlpha(1.0f);
	}
}

void UiFormPurchaseDecks::Render()
{
	UiFormZembra::Render();
	if (bRebuildPending)
	{
		// The refill waits until the frame is drawn, because it deletes controls that the drawing
		// has just used.
		bRebuildPending = false;
		FillList(false);
	}
}

void UiFormPurchaseDecks::OnSelectFilter(UiControlButton* pButton)
{
	if (pButton == nullptr || pButton->pUser == nullptr || g_pUiManager == nullptr)
		return;
	// The choices keep the order of s_pstrBrands, so the index that comes back can be used on that
	// array directly.
	WString items[k_nMaxBrands];
	items[0] = Text(eTextAllBrands);
	for (int i = 1; i < s_nNumBrands; ++i)
		items[i] = UpperCase(s_pstrBrands[i]);
	g_pUiManager->DoDropDownBox(0, 0, s_nNumBrands, items, OnBrandFilterSelected, pButton->pUser);
}

void UiFormPurchaseDecks::OnBrandFilterSelected(int nIndex, void*)
{
	// The form comes from s_pForm and not from the user value, so a choice arriving after the
	// picker has gone does nothing.
	UiFormPurchaseDecks* pForm = s_pForm;
	if (pForm == nullptr)
		return;
	// Index 0, or one outside the list, removes the filter.
	if (nIndex >= 1 && nIndex < s_nNumBrands)
	{
		// The filter keeps the brand as the catalogue spells it, for the exact comparison in
		// ShouldAddItem; capitals are for the caption alone.
		pForm->brandFilter = s_pstrBrands[nIndex];
		WString caption = Text(eTextBrandCaption);
		caption += L": ";
		caption += UpperCase(s_pstrBrands[nIndex]);
		if (pForm->filterButton.pCaption)
			pForm->filterButton.pCaption->text = caption;
	}
	else
	{
		pForm->brandFilter = WString();
		if (pForm->filterButton.pCaption)
			pForm->filterButton.pCaption->text = Text(eTextAllBrandsCaption);
	}
	pForm->bRebuildPending = true;
	if (pForm->pPanel)
		pForm->pPanel->fScrollY = 0.0f;
}

void UiFormPurchaseDecks::OnUnlockWithSc(UiControlButton* pButton)
{
	Unlock(pButton, false);
}

void UiFormPurchaseDecks::Unlock(UiControlButton* pButton, bool)
{
	Row* pRow = pButton ? static_cast<Row*>(pButton->pUser) : nullptr;
	if (pRow == nullptr)
		return;
	// One deck at a time: the wait has a single record, and a second choice would overwrite the
	// first.
	if (g_scApplyErrorInfo.nState == 2)
	{
		UiMessage_Show(eTextAlreadyDownloading);
		return;
	}
	DeckCatalogueItem item;
	WString question;
	if (DeckCatalogue_GetItemForIdentifier(pRow->szIdentifier, item) != k_nDeckCatalogueNotFound)
	{
		if (Balance() < item.nCost)
		{
			UiMessage_Show(eTextTooFewCredits);
			return;
		}
		question = Quoted(Text(eTextApplyQuestion), item.szName, L" ");
		question += Text(eTextApplyFor);
		question += L" ";
		question = question + item.nCost;
		question += L"SC ?";
	}
	else
	{
		// The question can still be asked, but a yes takes effect only if the catalogue knows the
		// deck by the time Update looks it up.
		question = Quoted(Text(eTextApplyQuestion), pRow->szName, L" ");
		question += Text(eTextUnknownDeck);
	}
	UiFormPopupYesOrNo_AreYouSure(question, OnUnlockWithScResponseForStarCredits, pRow, false);
}

void UiFormPurchaseDecks::OnUnlockWithScResponseForStarCredits(bool bYes, void* pRow)
{
	// Just notes the answer; the looking up, paying and fitting happen in the next Update.
	g_unlockWithScData.bPending = 1;
	g_unlockWithScData.bAnswer = bYes ? 1 : 0;
	g_unlockWithScData.pRow = static_cast<Row*>(pRow);
}

void UiFormPurchaseDecks::BoardFileDownloadedCallback(const char*, bool, void*)
{
	// The test keeps the count from going below 0 when a file reports after ResetFlow has set it
	// to 0.
	if (s_nBoardFileDownloadCount > 0)
		--s_nBoardFileDownloadCount;
	g_scApplyErrorInfo.fWaitTime = 0.0f;
}

void UiFormPurchaseDecks::OnReDownloadResponse(bool bYes, void*)
{
	UiFormPurchaseDecks* pForm = g_reDownloadResponseData.pForm;
	Row* pRow = g_reDownloadResponseData.pRow;
	// The record is emptied before the checks, so it is used up whatever the answer. The form must
	// still be the current picker and the row must still exist, or nothing is queued.
	g_reDownloadResponseData = ReDownloadResponseData();
	DeckCatalogueItem item;
	if (!bYes || pForm == nullptr || pForm != s_pForm || pRow == nullptr ||
		DeckCatalogue_GetItemForIdentifier(pRow->szIdentifier, item) == k_nDeckCatalogueNotFound)
		return;
	pForm->retryList.Append() = item;
	pForm->bRetryPending = true;
	// The wait is set here already, which makes Unlock refuse another deck until this one is done.
	// The download itself starts from the retry list in Update.
	g_scApplyErrorInfo.nState = 2;
	g_scApplyErrorInfo.fWaitTime = 0.0f;
	g_scApplyErrorInfo.item = item;
	g_scApplyErrorInfo.pRow = pRow;
}

// Ends the wait, so what arrives later is not applied or paid for by itself. Without a picker the
// state is left alone.
void UiFormPurchaseDecks::OnDownloadCancelled()
{
	if (s_pForm == nullptr)
		return;
	g_scApplyErrorInfo.nState = 0;
	g_scApplyErrorInfo.pRow = nullptr;
}
