#include "BoardScreenFixture.h"
#include "PopupSupport.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/ErrorMessage.h"
#include "media/FilePaths.h"
#include "media/TextureCache.h"
#include "online/DeckCatalogue.h"
#include "online/ICloudManager.h"
#include "online/StorageDownloads.h"
#include "online/StoreItems.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "platform/KeyValueStore.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupDropDownBox.h"
#include "screens/UiFormPurchaseDecks.h"
#include "screens/online/UiFormPopupDownloadItem.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/JpegBytes.h"
#include "support/SaveFileBytes.h"
#include "support/TestBuild.h"


#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using Row = UiFormPurchaseDecks::Row;

const StorageCredentials k_testStorage = {
	"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"};

constexpr const char* k_szPack = "zembra_branded_deck_pack_01";

struct DeckSpec
{
	std::string sIdentifier;
	std::string sName;
	std::string sBrand;
	std::string sFile;
	int nCost;
	std::string sSheet;
	int nBand;
	std::string sShape = "";
	std::string sPack = "none";
};

std::string Entry(const DeckSpec& d)
{
	return "{\"itemName\":\"" + d.sName + "\",\"itemDescription\":\"A deck\",\"itemBrand\":\"" + d.sBrand
		+ "\",\"itemFile\":\"" + d.sFile + "\",\"itemIdentifier\":\"" + d.sIdentifier
		+ "\",\"itemDownload\":\"zembra-brand-decks/decks/" + d.sFile + "\",\"itemThumbnailDownload\":\"zembra-brand-decks/thumbs/"
		+ d.sSheet + "\",\"itemThumbnail\":\"" + d.sSheet + "\",\"itemCost\":" + std::to_string(d.nCost)
		+ ",\"itemThumbnailNumber\":" + std::to_string(d.nBand) + ",\"packIdentifier\":\"" + d.sPack
		+ "\",\"itemShape\":\"" + d.sShape + "\",\"version\":1}";
}

std::string Catalogue(const std::vector<DeckSpec>& decks)
{
	std::string sText = "{\"catalogue\":\"Test\",\"decks\":[";
	for (size_t n = 0; n < decks.size(); ++n)
		sText += (n ? "," : "") + Entry(decks[n]);
	return sText + "]}";
}

// Five listed rows (one a pack of eight), one deck that is not a picker's, and the pack's members.
std::vector<DeckSpec> TestDecks()
{
	std::vector<DeckSpec> decks = {
		{"zembra_brand_deck_00000", "Standard", "Zembra", "standard", 100, "sheet_a", 0},
		{"zembra_brand_deck_00001", "Here", "Zembra", "here", 300, "sheet_a", 1},
		{"other_deck", "Other", "Other", "other", 10, "sheet_a", 0},
		{"zembra_brand_deck_00003", "Away", "Caf\x80", "away", 250, "sheet_b", 0},
		{"zembra_board_cruiser", "Shaped", "Rollo", "shaped", 400, "sheet_b", 1, "testboard"},
		{k_szPack, "Pack", "Rollo", "packdeck", 500, "sheet_b", 0},
	};
	for (int k = 0; k < 8; ++k)
		decks.push_back({"zembra_member_" + std::to_string(k), "Member", "Rollo", "member" + std::to_string(k), 50,
			"members", k, "", k_szPack});
	return decks;
}

// Vertical bars of equal width, left to right.
std::string Jpeg(int w, int h, const std::vector<Rgba>& bars)
{
	return JpegBytes(w, h, [&bars, w](int x, int) { return bars[static_cast<size_t>(x * static_cast<int>(bars.size()) / w)]; });
}

// A control's place and size, relative to its parent.
struct Box
{
	int x, y, w, h;
	bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
	return out << "(" << box.x << ", " << box.y << ", " << box.w << ", " << box.h << ")";
}

Box BoxOf(const UiControl& control)
{
	return {control.nX, control.nY, control.nWidth, control.nHeight};
}

std::string TestBoardFile(const std::string& sName)
{
	return std::string(TestBuild_BinaryDir()) + "/generated/fixtures/testboard/" + sName;
}

// The picker over the game's board, with the game's picture cache, a test catalogue in the
// documents folder, the bundle of the build (the board's own files and shaders), 5000 StarCredits
// and the storage client on a scripted transport.
class PurchaseDecks : public BoardScreenFixture
{
protected:
	void SetUp() override
	{
		BoardScreenFixture::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		delete g_pSkateboard;
		g_pSkateboard = new Skateboard(nullptr, 4);
		pCacheBefore = g_game.pTextureCache;
		g_game.pTextureCache = &cache;
		ASSERT_TRUE(cache.Initialise(512, 1024));
		cache.ResizeEntries(512, 204);
		cache.nEntryCount = 0;

		VlServer_ResetState();
		VlServer_SetTransport(&transport);
		VlServer_SetStorage(k_testStorage);
		ClearDownloads();

		InstallCatalogue(Catalogue(TestDecks()));
		ASSERT_TRUE(temp.WriteDocument("sheet_a.jpg", Jpeg(512, 324, {{200, 30, 30, 255}, {30, 200, 30, 255}})));
		ASSERT_TRUE(temp.WriteDocument("sheet_b.jpg", Jpeg(512, 324, {{30, 30, 200, 255}})));
		ASSERT_TRUE(temp.WriteDocument("members.jpg", Jpeg(512, 162 * 8, {{90, 90, 90, 255}})));
		g_stats.nStarCredits = 5000;
		g_stats.nStarCreditsOtherDevices = 0;
		g_stats.nCurrentBoardSlot = 0;
	}

	void TearDown() override
	{
		pManager.reset();
		VlServer_SetStorage(StorageCredentials());
		VlServer_SetTransport(nullptr);
		ClearDownloads();
		VlServer_ResetState();
		g_game.pTextureCache = pCacheBefore;
		cache.Finalise();
		g_nStoreItemCount = 0;
		PathOverRideWithLocation = 0;
		UiFormPopupDropDownBox::s_initData = UiFormPopupDropDownBoxInitData();
		g_pErrorMessageToShow = nullptr;
		if (g_pDynamicObjectSkateboard)
		{
			g_pDynamicObjectSkateboard->Release();
			g_pDynamicObjectSkateboard = nullptr;
		}
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		BoardScreenFixture::TearDown();
	}

	static void ClearDownloads()
	{
		RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		queue.bRunning = false;
		queue.running = RawFileDownloadRequest();
		queue.waiting.Clear();
		queue.attached.Clear();
		queue.refused.Clear();
	}

	void InstallCatalogue(const std::string& sText)
	{
		ASSERT_TRUE(temp.WriteDocument(k_szDeckCatalogueLocal, SaveFileBytes().Bytes(sText).Scrambled(true)));
		g_nStoreItemCount = 0;
		OnCatalogDownloaded(k_szDeckCatalogueLocal, false, nullptr);
	}

	// A deck picture as the storage serves it: a packed PVR file.
	void WriteDeckPicture(const std::string& sName) const
	{
		const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
		ASSERT_FALSE(sPayload.empty());
		ASSERT_TRUE(temp.WriteDocument(sName, temp.PackedFile(sName, sPayload)));
	}

	void WriteTestBoard() const
	{
		for (const auto& entry : std::filesystem::directory_iterator(TestBoardFile("")))
			ASSERT_TRUE(TempFolders::WriteFile(temp.sDocuments + "/" + entry.path().filename().string(),
				TempFolders::ReadFile(entry.path().string())));
	}

	UiFormPurchaseDecks* OpenPicker()
	{
		auto* pPicker = static_cast<UiFormPurchaseDecks*>(Open(&FormFactory_PurchaseDeck));
		Steps(30);
		return pPicker;
	}

	static Row* RowOf(UiFormPurchaseDecks& picker, const std::string& sIdentifier)
	{
		for (const auto& pRow : picker.rows)
			if (sIdentifier == pRow->szIdentifier)
				return pRow.get();
		return nullptr;
	}

	// Taps the row and answers the question; the choice is acted on at the next update.
	void Choose(UiFormPurchaseDecks& picker, const std::string& sIdentifier, bool bYes)
	{
		Row* pRow = RowOf(picker, sIdentifier);
		ASSERT_NE(pRow, nullptr) << sIdentifier;
		Tap(*pRow->pNameButton);
		auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
		if (pQuestion == nullptr)
			return;
		Answer(bYes);
		Steps(1);
	}

	// The open question, once it has slid in, answered with a tap.
	void Answer(bool bYes)
	{
		Steps(30);
		auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
		ASSERT_NE(pQuestion, nullptr);
		Tap(bYes ? pQuestion->yesButton : pQuestion->noButton);
	}

	static std::wstring Shown(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	// The top screen's message, or the downloading popup's.
	std::wstring TopMessage() const
	{
		UiForm* pTop = pManager->GetTopForm();
		if (auto* pPopup = dynamic_cast<UiFormPopupDownloadItem*>(pTop))
			return Text(pPopup->message.text);
		if (dynamic_cast<UiFormPopupMessage*>(pTop))
			return Text(UiFormPopupMessage::s_strMessage);
		if (dynamic_cast<UiFormPopupYesOrNo*>(pTop))
			return Text(UiFormPopupYesOrNo::s_strQuestion);
		return L"";
	}

	const UiFormFactory* TopIdentity() const
	{
		UiForm* pTop = pManager->GetTopForm();
		return pTop ? pTop->pIdentity : nullptr;
	}

	// The running download's remote path, "" when none runs.
	static std::string Running()
	{
		const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		return queue.bRunning ? queue.running.szRemotePath : "";
	}

	static std::vector<std::string> AllDownloads()
	{
		std::vector<std::string> paths;
		if (!Running().empty())
			paths.push_back(Running());
		const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		for (int32_t n = 0; n < queue.waiting.GetCount(); ++n)
			paths.push_back(queue.waiting[n].szRemotePath);
		return paths;
	}

	// The running download ends (its bytes written, or failed), and the next one starts.
	void EndRunning(bool bOk, const std::string& sBytes = "bytes")
	{
		ASSERT_NE(transport.Last(), nullptr);
		if (bOk)
			transport.Reply(transport.Last()->id, 200, "application/octet-stream", sBytes);
		else
			transport.Fail(transport.Last()->id, HttpFailure::Connect);
		MainQueue_RunTick();
		VlServer_StartNextRawFile();
	}

	int Balance() const { return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices; }

	TextureCache cache;
	TextureCache* pCacheBefore = nullptr;
	FakeTransport transport;
};

TEST_F(PurchaseDecks, LaysThePictureCacheOutAndSendsLookUpsToTheDocuments)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	EXPECT_EQ(UiFormPurchaseDecks::s_pForm, pPicker);
	ASSERT_EQ(cache.nEntryCount, 10);
	const TextureCache::Rect aCells[] = {{0, 0, 256, 81}, {256, 0, 512, 81}, {0, 81, 256, 162}, {256, 81, 512, 162},
		{0, 162, 256, 243}, {256, 162, 512, 243}, {0, 243, 512, 405}, {0, 405, 512, 567}, {0, 567, 512, 729},
		{0, 729, 512, 891}};
	for (int k = 0; k < 10; ++k)
		EXPECT_EQ(cache.entries[k].cellRect, aCells[k]) << "cell " << k;
	EXPECT_EQ(PathOverRideWithLocation, 1);
	EXPECT_TRUE(g_bSkateboardRenderHack);
	EXPECT_FLOAT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	EXPECT_EQ(BoxOf(pPicker->filterButton), (Box{30, 150, 500, 92}));
	ASSERT_NE(pPicker->pPanel, nullptr);
	EXPECT_EQ(pPicker->pPanel->nY, 260);

	pManager->TransitionToForm(&FormFactory_Customise, nullptr, false);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_Customise), nullptr);
	EXPECT_EQ(UiFormPurchaseDecks::s_pForm, nullptr);
	EXPECT_EQ(PathOverRideWithLocation, 0);
	EXPECT_EQ(cache.nEntryCount, 0);
}

TEST_F(PurchaseDecks, TheUseCounterStartsAtOne)
{
	cache.nStampCounter = 77;
	Push(new UiFormPurchaseDecks);
	EXPECT_EQ(cache.nStampCounter, 1);
	for (int k = 0; k < 10; ++k)
		EXPECT_EQ(cache.entries[k].nStamp, 0);
}

TEST_F(PurchaseDecks, ListsThePickersDecksInCatalogueOrderWithTheirPictures)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	std::vector<std::string> listed;
	for (const auto& pRow : pPicker->rows)
		listed.push_back(pRow->szIdentifier);
	EXPECT_EQ(listed, (std::vector<std::string>{"zembra_brand_deck_00000", "zembra_brand_deck_00001",
						  "zembra_brand_deck_00003", "zembra_board_cruiser", k_szPack}));
	EXPECT_FALSE(pPicker->noCatalogueLabel.bVisible && pPicker->bNoCatalogueShown);

	int y = 15;
	for (size_t n = 0; n < 4; ++n)
	{
		const Row& row = *pPicker->rows[n];
		const UiControlButton& button = *row.pNameButton;
		EXPECT_EQ(BoxOf(button), (Box{30, y, 590, 92 + 182}))
			<< row.szIdentifier;
		ASSERT_EQ(row.nPictures, 1);
		const UiControlImage& image = *row.pictures[0].pImage;
		EXPECT_EQ(BoxOf(image), (Box{50, y + 97, 512, 162}));
		y += 279;
	}

	// The pack shows six of its eight members at half size, two a line.
	const Row& pack = *pPicker->rows[4];
	ASSERT_EQ(pack.nPictures, 6);
	EXPECT_EQ(pack.pNameButton->nHeight, 92 + 3 * 78);
	for (int k = 0; k < 6; ++k)
	{
		const UiControlImage& image = *pack.pictures[k].pImage;
		EXPECT_EQ(BoxOf(image), (Box{52 + 250 * (k % 2), y + 100 + 78 * (k / 2), 256, 81}))
			<< "member " << k;
		EXPECT_EQ(pack.pictures[k].nBand, k) << "each member its own band";
		EXPECT_STREQ(pack.pictures[k].szFile, "members.jpg");
	}
	const int nEnd = y + 107 + 3 * 81 + 10;
	EXPECT_EQ(pPicker->pPanel->scrollMaximumOffset.y, nEnd + 260 - pPicker->pPanel->nHeight);
}

TEST_F(PurchaseDecks, WithoutRowsTheNoCatalogueNoteShows)
{
	g_nStoreItemCount = 0;
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	EXPECT_TRUE(pPicker->rows.empty());
	ASSERT_NE(FindLabel(1421), nullptr);
	EXPECT_TRUE(pPicker->noCatalogueLabel.bVisible);
	EXPECT_EQ(pPicker->noCatalogueLabel.nY, 300);
}

TEST_F(PurchaseDecks, KeepsSixteenBrandsAndFiltersByTheChosenOne)
{
	std::vector<DeckSpec> decks;
	for (int n = 0; n < 20; ++n)
		decks.push_back({"zembra_brand_deck_1" + std::to_string(100 + n), "Deck " + std::to_string(n),
			n == 2 ? "caf\x80" : "brand" + std::to_string(n), "d" + std::to_string(n), 10, "sheet_a", 0});
	InstallCatalogue(Catalogue(decks));
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	ASSERT_EQ(UiFormPurchaseDecks::s_nNumBrands, 16);
	EXPECT_EQ(Text(UiFormPurchaseDecks::s_pstrBrands[0]), Shown(1417));
	EXPECT_EQ(Text(UiFormPurchaseDecks::s_pstrBrands[3]), L"caf\u20AC");
	EXPECT_EQ(pPicker->rows.size(), 20u) << "brands past the sixteenth still list under all brands";

	Tap(pPicker->filterButton);
	const UiFormPopupDropDownBoxInitData& list = UiFormPopupDropDownBox::s_initData;
	ASSERT_EQ(list.nCount, 16);
	EXPECT_EQ(Text(list.items[0]), Shown(1417));
	EXPECT_EQ(Text(list.items[1]), L"BRAND0");
	EXPECT_EQ(Text(list.items[3]), L"CAF\u20AC");

	pPicker->pPanel->Scroll(0.0f, 300.0f, nullptr, nullptr);
	UiFormPurchaseDecks::OnBrandFilterSelected(3, nullptr);
	EXPECT_EQ(pPicker->rows.size(), 20u) << "the list changes at the next drawing";
	pPicker->Render();
	ASSERT_EQ(pPicker->rows.size(), 1u);
	EXPECT_STREQ(pPicker->rows[0]->szIdentifier, "zembra_brand_deck_1102");
	EXPECT_EQ(Text(pPicker->filterButton.pCaption->text), Shown(1415) + L": CAF\u20AC");
	EXPECT_EQ(pPicker->pPanel->fScrollY, 0.0f);

	UiFormPurchaseDecks::OnBrandFilterSelected(0, nullptr);
	pPicker->Render();
	EXPECT_EQ(pPicker->rows.size(), 20u);
	EXPECT_EQ(Text(pPicker->filterButton.pCaption->text), Shown(1416));
}

TEST_F(PurchaseDecks, OnlyRowsNearTheVisibleBandAskForPicturesAndAFlingAsksForNone)
{
	std::filesystem::remove(temp.sDocuments + "/sheet_b.jpg");
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	auto Claimed = [this] {
		std::vector<std::string> names;
		for (int k = 0; k < cache.nEntryCount; ++k)
			if (cache.entries[k].nStamp != 0)
				names.push_back(std::string(cache.entries[k].name.GetData()) + "@" +
					std::to_string(cache.entries[k].nSourceTop));
		return names;
	};
	// The first two rows lie within the panel's 555 units (and 16 more); the third starts below.
	EXPECT_EQ(Claimed(), (std::vector<std::string>{"sheet_a.jpg@0", "sheet_a.jpg@162"}));
	EXPECT_TRUE(AllDownloads().empty());

	cache.FrameStep();
	cache.FrameStep();
	Steps(1);
	const Row& here = *pPicker->rows[1];
	EXPECT_TRUE(here.pictures[0].bShown);
	EXPECT_FALSE(here.pictures[0].pPlaceholder->bVisible);
	EXPECT_EQ(here.pictures[0].pImage->pOwnTexture, cache.pTexture);

	// Flung by more than 40 a frame: nothing is asked for, and the marks are cleared.
	pPicker->pPanel->Scroll(0.0f, 600.0f, nullptr, nullptr);
	Steps(1);
	EXPECT_EQ(Claimed().size(), 2u);
	for (const auto& pRow : pPicker->rows)
		for (int k = 0; k < pRow->nPictures; ++k)
			EXPECT_FALSE(pRow->pictures[k].bRequested);
	// At rest the rows now shown ask: the missing sheet downloads, the placeholder says so.
	Steps(1);
	const Row& away = *RowOf(*pPicker, "zembra_brand_deck_00003");
	EXPECT_EQ(Running(), "zembra-brand-decks/thumbs/sheet_b.jpg");
	EXPECT_EQ(Text(away.pictures[0].pPlaceholder->text), Shown(1566));
	EXPECT_TRUE(away.pictures[0].pPlaceholder->bVisible);
	EXPECT_EQ(away.pictures[0].pPlaceholder->nX, 50 + 50);
	EXPECT_EQ(away.pictures[0].pPlaceholder->nY, away.pictures[0].pImage->nY + 48);
	EXPECT_FLOAT_EQ(away.pictures[0].pPlaceholder->fScaleX, 0.32f);

	// A failed download leaves the picture missing.
	EndRunning(false);
	Steps(1);
	EXPECT_EQ(Text(away.pictures[0].pPlaceholder->text), Shown(1567));
	const Row& pack = *pPicker->rows[4];
	EXPECT_FLOAT_EQ(pack.pictures[0].pPlaceholder->fScaleX, 0.4f);
	EXPECT_EQ(pack.pictures[1].pPlaceholder->nX, pack.pictures[1].pImage->nX + 24);
}

TEST_F(PurchaseDecks, ClaimingAPictureStillWaitingDropsExactlyItsDownload)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	VlServer_GetRawFile("zembra-brand-decks/thumbs/busy.jpg", nullptr, nullptr, nullptr);
	TextureCache::TextureCacheEntry& entry = cache.entries[0];
	entry.Clear();
	entry.nStamp = cache.NextStamp();
	entry.name = "first.jpg";
	entry.remotePath = "zembra-brand-decks/thumbs/first.jpg";
	ASSERT_TRUE(cache.AddTexture(entry));
	VlServer_GetRawFile("zembra-brand-decks/thumbs/later.jpg", nullptr, nullptr, nullptr);
	ASSERT_EQ(AllDownloads(), (std::vector<std::string>{"zembra-brand-decks/thumbs/busy.jpg",
								  "zembra-brand-decks/thumbs/first.jpg", "zembra-brand-decks/thumbs/later.jpg"}));
	for (int k = 1; k < cache.nEntryCount; ++k)
		cache.entries[k].nStamp = 5;
	entry.nAge = 100;
	EXPECT_EQ(cache.GetUsableCacheEntry(256, 81, false), &entry);
	EXPECT_EQ(AllDownloads(),
		(std::vector<std::string>{"zembra-brand-decks/thumbs/busy.jpg", "zembra-brand-decks/thumbs/later.jpg"}));
}

TEST_F(PurchaseDecks, TooFewStarCreditsSpendNothing)
{
	g_stats.nStarCredits = 100;
	g_stats.nStarCreditsOtherDevices = 50;
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	EXPECT_EQ(TopMessage(), Shown(1424));
	EXPECT_EQ(Balance(), 150);
	EXPECT_TRUE(AllDownloads().empty());
}

TEST_F(PurchaseDecks, TheStandardDeckPutsTheBoardBackAndClearsTheSlot)
{
	std::snprintf(g_stats.aBoardSlot[0].szBrandedDeck, sizeof g_stats.aBoardSlot[0].szBrandedDeck, "old");
	g_stats.aBoardSlot[0].nCustomDeck = 1;
	g_pSkateboard->bTopWear = true;
	const int32_t nRevision = g_stats.nRevision;
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00000", true);
	EXPECT_EQ(Balance(), 4900);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomDeck, 0u);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
	EXPECT_GT(g_stats.nRevision, nRevision);
	ASSERT_NE(g_pSkateboard, nullptr);
	EXPECT_EQ(g_pSkateboard->eDeckImage, 0);
	EXPECT_FALSE(g_pSkateboard->bTopWear);
	EXPECT_EQ(TopIdentity(), &FormFactory_PopupAppliedItem);
}

TEST_F(PurchaseDecks, ADeckWhoseFilesArePresentIsAppliedAndPaidOnce)
{
	WriteDeckPicture("here.pvr");
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00001", true);
	Steps(5);
	EXPECT_EQ(Balance(), 4700);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "zembra_brand_deck_00001");
	EXPECT_STREQ(g_stats.szDeckImage, "");
	EXPECT_EQ(g_pSkateboard->eDeckImage, 1);
	EXPECT_EQ(TopIdentity(), &FormFactory_PopupAppliedItem);
	EXPECT_TRUE(AllDownloads().empty());
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
}

TEST_F(PurchaseDecks, APaymentPutsTheRecordInTheCloudAtOnce)
{
	// Another device must not see the deck without the price paid for it.
	auto pStore = std::make_unique<KeyValueStore>();
	ASSERT_TRUE(pStore->Initialise((temp.sRoot + "/cloud.db").c_str(), "player"));
	ICloudManager manager;
	manager.init(std::move(pStore));
	manager.EnableICloud(true);
	ICloudManager* pManagerBefore = g_pCloudManager;
	const bool bDefaultsBefore = Stats::s_bSetToDefaultsRan;
	g_pCloudManager = &manager;
	Stats::s_bSetToDefaultsRan = true;
	char szFileNameBefore[sizeof(g_stats.szFileName)];
	std::memcpy(szFileNameBefore, g_stats.szFileName, sizeof(szFileNameBefore));
	std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", "stats.bin");

	WriteDeckPicture("here.pvr");
	UiFormPurchaseDecks* pPicker = OpenPicker();
	if (pPicker)
	{
		Choose(*pPicker, "zembra_brand_deck_00001", true);
		Steps(5);
	}
	const KeyValue* pCopy = manager.GetKeyValue("stats.bin");
	const bool bUploaded = pCopy && std::get_if<std::vector<uint8_t>>(pCopy);
	g_pCloudManager = pManagerBefore;
	Stats::s_bSetToDefaultsRan = bDefaultsBefore;
	std::memcpy(g_stats.szFileName, szFileNameBefore, sizeof(szFileNameBefore));
	ASSERT_NE(pPicker, nullptr);
	EXPECT_EQ(Balance(), 4700);
	EXPECT_TRUE(bUploaded);
}

TEST_F(PurchaseDecks, AMissingDeckDownloadsFirstAndIsPaidOnlyWhenApplied)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	ClearDownloads();
	transport.started.clear();
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 2);
	EXPECT_EQ(AllDownloads(), (std::vector<std::string>{"zembra-brand-decks/decks/away.pvr"}));
	EXPECT_EQ(TopIdentity(), &FormFactory_PopupDownloadingItem);
	EXPECT_EQ(Balance(), 5000);

	// A second choice while it downloads is turned away.
	UiFormPurchaseDecks::Unlock(RowOf(*pPicker, "zembra_brand_deck_00001")->pNameButton, false);
	EXPECT_EQ(TopMessage(), Shown(1423));
	auto* pMessage = dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	ASSERT_NE(pMessage, nullptr);
	Tap(pMessage->okButton);
	Steps(30);

	const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
	EndRunning(true, temp.PackedFile("away.pvr", sPayload));
	Steps(3);
	EXPECT_EQ(Balance(), 4750);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "zembra_brand_deck_00003");
	ASSERT_NE(g_pUiFormPopupDownloadItem, nullptr);
	EXPECT_LT(g_pUiFormPopupDownloadItem->nDots, 0) << "the popup shows its finished state";
}

TEST_F(PurchaseDecks, AShapedDeckQueuesItsPictureAndItsBoardsFiles)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_board_cruiser", true);
	const std::vector<std::string> paths = AllDownloads();
	ASSERT_EQ(paths.size(), 17u);
	EXPECT_EQ(paths[0], "zembra-brand-decks/boards/testboard_deck.bin");
	EXPECT_EQ(paths[16], "zembra-brand-decks/decks/shaped.pvr");
	EXPECT_EQ(Balance(), 5000);
}

TEST_F(PurchaseDecks, AnUnknownDeckIsOnlyAsked)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	StoreItem& extra = g_pStoreItems[g_nStoreItemCount++];
	extra = StoreItem();
	std::snprintf(extra.szIdentifier, sizeof extra.szIdentifier, "zembra_brand_deck_99999");
	std::snprintf(extra.szName, sizeof extra.szName, "Ghost");
	UiFormPurchaseDecks::OnBrandFilterSelected(0, nullptr);
	pPicker->Render();
	Row* pGhost = RowOf(*pPicker, "zembra_brand_deck_99999");
	ASSERT_NE(pGhost, nullptr);
	EXPECT_EQ(pGhost->nPictures, 0);
	Tap(*pGhost->pNameButton);
	EXPECT_EQ(TopMessage(), Shown(1425) + L" 'Ghost' " + Shown(1428));
	Answer(true);
	Steps(5);
	EXPECT_EQ(Balance(), 5000);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
	EXPECT_TRUE(AllDownloads().empty());
}

TEST_F(PurchaseDecks, TheQuestionNamesTheDeckAndItsPrice)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Tap(*RowOf(*pPicker, "zembra_brand_deck_00003")->pNameButton);
	EXPECT_EQ(TopMessage(), Shown(1425) + L" 'Away' " + Shown(1426) + L" 250SC ?");
	Answer(false);
	Steps(5);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
	EXPECT_TRUE(AllDownloads().empty());
}

TEST_F(PurchaseDecks, EachFinishedBoardFileRestartsTheWait)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_board_cruiser", true);
	ASSERT_EQ(g_scApplyErrorInfo.nState, 2);
	Steps(100);
	EXPECT_GT(g_scApplyErrorInfo.fWaitTime, 1.0f);
	EndRunning(false);
	EXPECT_EQ(g_scApplyErrorInfo.fWaitTime, 0.0f);
	// The count never goes below zero, whoever reports; the files still running keep the wait.
	for (int n = 0; n < 40; ++n)
		UiFormPurchaseDecks::BoardFileDownloadedCallback("x", true, nullptr);
	Steps(1);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 2);
}

TEST_F(PurchaseDecks, TwoMinutesWithoutProgressSayAsAndFetchAgain)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_board_cruiser", true);
	const size_t nStarted = transport.started.size();
	g_scApplyErrorInfo.fWaitTime = 119.99f;
	Steps(1);
	EXPECT_EQ(TopMessage(), Shown(1430));
	EXPECT_EQ(g_scApplyErrorInfo.nState, 2);
	EXPECT_EQ(g_scApplyErrorInfo.fWaitTime, 0.0f);
	// The files already on their way are not asked for twice; nothing else has started.
	EXPECT_EQ(transport.started.size(), nStarted);
	EXPECT_EQ(AllDownloads().size(), 17u);
}

TEST_F(PurchaseDecks, APictureStillQueuedAtApplyTimeIsReported)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	WriteDeckPicture("away.pvr");
	g_scApplyErrorInfo.nState = 2;
	ASSERT_EQ(DeckCatalogue_GetItemForIdentifier("zembra_brand_deck_00003", g_scApplyErrorInfo.item), k_nDeckCatalogueDeck);
	Steps(1);
	// Between the end of the wait and the apply, the picture is asked for again.
	VlServer_GetRawFile("zembra-brand-decks/thumbs/busy.jpg", nullptr, nullptr, nullptr);
	VlServer_GetRawFile("zembra-brand-decks/decks/away.pvr", nullptr, nullptr, nullptr);
	Steps(1);
	EXPECT_EQ(TopMessage(), Shown(1419));
	EXPECT_EQ(Balance(), 5000);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
}

TEST_F(PurchaseDecks, APictureThatNeverArrivesAsksWhetherToTryAgain)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	EndRunning(false);
	Steps(2);
	EXPECT_EQ(g_pUiFormPopupDownloadItem, nullptr) << "the downloading popup closed";
	EXPECT_EQ(TopMessage(),
		Shown(1429) + L" " + Shown(1431) + L" 'Away'.\n\n" + Shown(1432));
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);

	// Yes: the deck goes on the retry list and downloads again.
	Answer(true);
	Steps(1);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 2);
	EXPECT_EQ(AllDownloads(), (std::vector<std::string>{"zembra-brand-decks/decks/away.pvr"}));
	EXPECT_TRUE(pPicker->retryList.IsEmpty());

	// No: the flow ends.
	EndRunning(false);
	Steps(2);
	Answer(false);
	Steps(5);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
	EXPECT_TRUE(AllDownloads().empty());
	EXPECT_EQ(Balance(), 5000);
}

TEST_F(PurchaseDecks, TheRetryListGrowsByFive)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	EXPECT_EQ(pPicker->retryList.GetCapacity(), 50);
	for (int n = 0; n < 51; ++n)
		pPicker->retryList.Append() = DeckCatalogueItem{};
	EXPECT_EQ(pPicker->retryList.GetCapacity(), 55);
	pPicker->retryList.Clear();
}

TEST_F(PurchaseDecks, CancellingTheDownloadEndsTheWait)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	ASSERT_NE(g_pUiFormPopupDownloadItem, nullptr);
	ASSERT_EQ(g_scApplyErrorInfo.nState, 2);
	Steps(30);
	ASSERT_NE(g_pUiFormPopupDownloadItem, nullptr);
	Tap(*g_pUiFormPopupDownloadItem->pBottomLeftButton);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
	EXPECT_EQ(g_scApplyErrorInfo.pRow, nullptr);
	const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
	EndRunning(true, temp.PackedFile("away.pvr", sPayload));
	Steps(30);
	EXPECT_EQ(Balance(), 5000);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
}

TEST_F(PurchaseDecks, ABoardThatWillNotLoadIsReportedAndNotPaid)
{
	WriteDeckPicture("shaped.pvr");
	// The board's files are all there, but its deck mesh is damaged.
	WriteTestBoard();
	ASSERT_TRUE(temp.WriteDocument("testboard_deck.bin", "not a mesh"));
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_board_cruiser", true);
	EXPECT_EQ(TopMessage(), Shown(1420) + L" 'Shaped'.");
	EXPECT_EQ(Balance(), 5000);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
}

TEST_F(PurchaseDecks, ADeckDownloadedWhileTheBalanceFellIsNotHadForLess)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	g_stats.nStarCredits = 100;
	const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
	EndRunning(true, temp.PackedFile("away.pvr", sPayload));
	Steps(3);
	EXPECT_EQ(TopMessage(), Shown(1424));
	EXPECT_EQ(Balance(), 100);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
	EXPECT_NE(g_pSkateboard->eDeckImage, 1);
}

TEST_F(PurchaseDecks, ClosingThePickerMidFlowEndsTheFlow)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_brand_deck_00003", true);
	ASSERT_EQ(g_scApplyErrorInfo.nState, 2);
	pManager->TransitionToForm(&FormFactory_Customise, nullptr, false);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_Customise), nullptr);
	EXPECT_EQ(g_scApplyErrorInfo.nState, 0);
	EXPECT_EQ(g_scApplyErrorInfo.pRow, nullptr);

	const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
	EndRunning(true, temp.PackedFile("away.pvr", sPayload));
	pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Steps(10);
	EXPECT_EQ(Balance(), 5000);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "");
	EXPECT_NE(TopIdentity(), &FormFactory_PopupAppliedItem);
}

TEST_F(PurchaseDecks, AShapedDeckTravelsTheWholeRoad)
{
	UiFormPurchaseDecks* pPicker = OpenPicker();
	ASSERT_NE(pPicker, nullptr);
	Choose(*pPicker, "zembra_board_cruiser", true);
	ASSERT_EQ(AllDownloads().size(), 17u);
	const std::string sPayload = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/DeckOutDiffuse.pvr");
	for (int n = 0; n < 17 && !Running().empty(); ++n)
	{
		const std::string sPath = Running();
		const std::string sName = sPath.substr(sPath.rfind('/') + 1);
		const std::string sBytes =
			sName == "shaped.pvr" ? temp.PackedFile(sName, sPayload) : TempFolders::ReadFile(TestBoardFile(sName));
		ASSERT_FALSE(sBytes.empty()) << sName;
		EXPECT_EQ(Balance(), 5000) << "nothing paid before the last file";
		EndRunning(true, sBytes);
		Steps(1);
	}
	EXPECT_TRUE(AllDownloads().empty());
	Steps(2);
	EXPECT_EQ(Balance(), 4600);
	EXPECT_STREQ(g_stats.aBoardSlot[0].szBrandedDeck, "zembra_board_cruiser");
	ASSERT_NE(g_pSkateboard, nullptr);
	EXPECT_STREQ(g_pSkateboard->szName, "testboard");
	EXPECT_EQ(g_pSkateboard->eDeckImage, 1);
	Steps(30);
	EXPECT_EQ(Balance(), 4600) << "paid once";
}

// The cache's picture drawn as the picker draws it: an image over the cache texture's used
// rectangle.
TEST_F(PurchaseDecks, ACachedPictureDrawsItsOwnColours)
{
	const std::vector<Rgba> bars = {{220, 40, 40, 255}, {40, 220, 40, 255}, {40, 40, 220, 255}, {220, 220, 40, 255}};
	ASSERT_TRUE(temp.WriteDocument("bars.jpg", Jpeg(512, 162, bars)));
	cache.ResizeEntries(512, 162);
	TextureCache::TextureCacheEntry& entry = cache.entries[2];
	entry.Clear();
	entry.nStamp = cache.NextStamp();
	entry.name = "bars.jpg";
	ASSERT_TRUE(cache.AddTexture(entry));
	cache.FrameStep();
	ASSERT_TRUE(entry.bReady);
	ASSERT_EQ(entry.usedRect, (TextureCache::Rect{0, 324, 511, 485}));

	PlainScreen* pScreen = Push(new PlainScreen);
	UiControlImage image;
	image.SetPosition(0, 0);
	image.SetSize(640, 960);
	image.pOwnTexture = entry.pTexture;
	image.SetTexture(UiTexture{UiTexture::k_nKindAtlas, entry.usedRect.nLeft, entry.usedRect.nTop,
		entry.usedRect.nRight + 1, entry.usedRect.nBottom + 1});
	pScreen->AddControl(image);
	const std::vector<Rgba> pixels = RenderScreens(*pManager, *pFont, 0.0f);
	ASSERT_EQ(pixels.size(), 96u * 144u);
	for (int n = 0; n < 4; ++n)
	{
		const int x = 12 + 24 * n;
		EXPECT_TRUE(PixelNear(pixels[static_cast<size_t>(72) * 96 + x], bars[static_cast<size_t>(n)], 2)) << "bar " << n;
	}
}

}
