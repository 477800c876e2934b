#include "screens/UiFormSkateparks.h"

#include "ScreenFixture.h"
#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/LoadScreen.h"
#include "media/SkyBox.h"
#include "online/ContentPacks.h"
#include "online/StorageDownloads.h"
#include "online/StoreItems.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "support/FakeTransport.h"
#include "ui/UiAnimator.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Parks of the table by their packs: the first park is built in, park 2's pack is one of those
// bundle 19 carries, park 12's pack stands alone.
constexpr int k_nBuiltInPark = 0;
constexpr int k_nBundledPark = 2;
constexpr int k_nLonePark = 12;
constexpr int k_nBundle = 19;

const char* PackName(int32_t nPackId)
{
	const StoreItemInfo* pPack = StoreItems_FindPackById(nPackId);
	return pPack ? pPack->szPackName : "";
}

const char* PackOfPark(int nPark)
{
	return PackName(g_pWorldInfo[nPark].nContentPackId);
}

// A pack's download record as the content packs keep it.
void SetDownload(const char* szPack, int32_t nStatus, int32_t nReceived = 0, int32_t nExpected = 0)
{
	std::unique_ptr<DLCConnection>& pRecord = g_dlcConnectionDictionary[szPack];
	if (!pRecord)
		pRecord = std::make_unique<DLCConnection>();
	pRecord->nStatus.store(nStatus);
	pRecord->nReceivedBytes = nReceived;
	pRecord->nExpectedBytes = nExpected;
}

std::wstring Widened(const char* sz)
{
	std::wstring s;
	for (const char* p = sz; *p; ++p)
		s.push_back(static_cast<unsigned char>(*p) == 0x80 ? L'\u20AC' : wchar_t(static_cast<unsigned char>(*p)));
	return s;
}

std::wstring TextOf(int nTextId)
{
	return ScreenFixture::Text(g_localisationManager.GetText(nTextId));
}

class UiFormSkateparksTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		Store_Finalise();
		g_eCurrentWorld = k_nBuiltInPark;
		g_bTutorialCompleteThisRun = true;
		g_nNextTutorial = 0;
	}

	void TearDown() override
	{
		Store_Finalise();
		VlServer_SetStorage(StorageCredentials());
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		delete g_pWorld;
		g_pWorld = nullptr;
		delete g_pSkyBox;
		g_pSkyBox = nullptr;
		g_loadScreen.texture.Release();
		g_eCurrentWorld = nWorldBefore;
		g_bTutorialCompleteThisRun = bTutorialsBefore;
		g_nNextTutorial = 0;
		g_game.nLastWorld = nLastWorldBefore;
		g_game.bHudMessages = nHudMessagesBefore;
		ScreenFixture::TearDown();
	}

	UiFormSkateparks* OpenList() { return dynamic_cast<UiFormSkateparks*>(Open(&FormFactory_Skateparks)); }

	static void SetTutorialRanks(const std::vector<int32_t>& ranks)
	{
		for (size_t i = 0; i < ranks.size(); ++i)
			g_stats.aWorld[0].pMissions[i].nRank = ranks[i];
	}

	static std::vector<int32_t> TutorialRanks()
	{
		std::vector<int32_t> ranks;
		for (int i = 0; i < g_pWorldInfo[0].nNumTutorialMissions; ++i)
			ranks.push_back(g_stats.aWorld[0].pMissions[i].nRank);
		return ranks;
	}

	// Steps until the fade to black of a park change has ended (and a while beyond).
	void StepsPastTheFade() { Steps(60); }

	// The last park the options file on disk holds.
	static int StoredLastPark()
	{
		g_game.nLastWorld = -5;
		return OptionsFile_Read() ? g_game.nLastWorld : -5;
	}

	static float Alpha(const UiFormZembra::ButtonWidthDescription& row) { return row.button.GetAlpha(); }

	const int32_t nWorldBefore = g_eCurrentWorld;
	const bool bTutorialsBefore = g_bTutorialCompleteThisRun;
	const int32_t nLastWorldBefore = g_game.nLastWorld;
	const uint8_t nHudMessagesBefore = g_game.bHudMessages;
};

TEST_F(UiFormSkateparksTest, ItsTextsAreInTheBuiltTable)
{
	for (int nId : {1520, 1521, 1524, 1525, 1529})
		EXPECT_GT(g_localisationManager.GetText(nId).GetLength(), 0u) << nId;
}

TEST_F(UiFormSkateparksTest, OneRowPerNamedParkNewestFirstWithTheCurrentParkDimmed)
{
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(Text(pList->title.text), TextOf(1521));
	ASSERT_NE(pList->pBottomLeftButton, nullptr);
	EXPECT_EQ(Text(pList->pBottomLeftButton->pCaption->text), TextOf(1));
	EXPECT_EQ(pList->pBottomLeftButton->pUser, &FormFactory_Main);
	EXPECT_EQ(pList->backButton.pUser, &FormFactory_Main);

	int nRows = 0;
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		const UiFormZembra::ButtonWidthDescription& row = pList->rows[p];
		ASSERT_TRUE(pList->abRowMade[p]) << p;
		++nRows;
		EXPECT_EQ(row.button.pParent, pList->pPanel) << p;
		EXPECT_EQ(row.button.pUser, reinterpret_cast<void*>(intptr_t(p))) << p;
		EXPECT_EQ(Text(row.button.pCaption->text), Widened(g_pWorldInfo[p].szDisplayName)) << p;
		if (p + 1 < k_nNumWorlds)
		{
			EXPECT_GT(row.button.nY, pList->rows[p + 1].button.nY) << "park " << p + 1 << " comes first";
		}
		if (p == g_eCurrentWorld)
			continue;
		EXPECT_EQ(Alpha(row), 1.0f) << p;
		EXPECT_EQ(Text(row.description.text), Widened(g_pWorldInfo[p].szDescription)) << p;
	}
	EXPECT_EQ(nRows, 25);

	const UiFormZembra::ButtonWidthDescription& current = pList->rows[0];
	EXPECT_EQ(Alpha(current), 0.5f);
	EXPECT_EQ(current.description.fAlpha, 0.5f);
	EXPECT_EQ(Text(current.description.text),
		Widened(g_pWorldInfo[0].szDescription) + L" (" + TextOf(1524) + L")");
	EXPECT_EQ(pList->pPanel->scrollMaximumOffset.y + pList->pPanel->nHeight, pList->cursor.y + 200);
}

// Where the park table's description is the name again (Havasu, Mondo Ramp and others), the row
// still shows it: the current park's with its note, another park's as it stands, also once that
// park's pack has finished downloading.
TEST_F(UiFormSkateparksTest, ADescriptionThatRepeatsTheNameIsShown)
{
	constexpr int k_nMondoRamp = 15;
	constexpr int k_nHavasu = 22;
	for (int p : {k_nMondoRamp, k_nHavasu})
		ASSERT_EQ(std::string(g_pWorldInfo[p].szDescription), g_pWorldInfo[p].szDisplayName) << p;
	const std::wstring sMondoRamp = Widened(g_pWorldInfo[k_nMondoRamp].szDescription);
	const std::wstring sHavasu = Widened(g_pWorldInfo[k_nHavasu].szDescription);

	g_eCurrentWorld = k_nHavasu;
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(Text(pList->rows[k_nHavasu].description.text), sHavasu + L" (" + TextOf(1524) + L")");
	EXPECT_EQ(Text(pList->rows[k_nMondoRamp].description.text), sMondoRamp);

	pList->rows[k_nMondoRamp].description.text = L"something else";
	SetDownload(PackOfPark(k_nMondoRamp), eStoreDownload_Installed);
	Steps(1);
	EXPECT_EQ(Text(pList->rows[k_nMondoRamp].description.text), sMondoRamp);
}

struct DescriptionCase
{
	const char* szName;
	std::string sDescription;
	std::wstring sExpectedStart;
};

void PrintTo(const DescriptionCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormSkateparksDescription : public UiFormSkateparksTest, public ::testing::WithParamInterface<DescriptionCase>
{
};

TEST_P(UiFormSkateparksDescription, IsWidenedAndCutAt256Characters)
{
	const DescriptionCase& c = GetParam();
	const std::wstring s = Text(UiFormSkateparks::CurrentParkDescription(c.sDescription.c_str()));
	EXPECT_EQ(s, (Widened(c.sDescription.c_str()) + L" (" + TextOf(1524) + L")").substr(0, 256));
	EXPECT_EQ(s.substr(0, c.sExpectedStart.size()), c.sExpectedStart);
	EXPECT_LE(s.size(), 256u);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormSkateparksDescription,
	::testing::Values(DescriptionCase{"EuroSign", "Bowl \x80 5", L"Bowl \u20AC 5 ("},
		DescriptionCase{"Empty", "", L" ("},
		DescriptionCase{"LongIsCut", std::string(300, 'a'), std::wstring(256, L'a')}),
	[](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.szName); });

struct RefreshCase
{
	const char* szName;
	int32_t nStatus;
	int32_t nReceived;
	int32_t nExpected;
	bool bCurrent;
	std::wstring sText;     // after text 1525 for a download, else exact; "=description", "=current", "=1529"
	float fAlpha;           // -1: as it was
};

void PrintTo(const RefreshCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormSkateparksRefresh : public UiFormSkateparksTest, public ::testing::WithParamInterface<RefreshCase>
{
};

// Each frame a row follows its pack's download; a row was left showing something else at alpha
// 0.3 before the frame.
TEST_P(UiFormSkateparksRefresh, FollowsTheDownload)
{
	const RefreshCase& c = GetParam();
	if (c.bCurrent)
		g_eCurrentWorld = k_nLonePark;
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	UiFormZembra::ButtonWidthDescription& row = pList->rows[k_nLonePark];
	row.description.text = L"something else";
	row.button.SetAlpha(0.3f);
	SetDownload(PackOfPark(k_nLonePark), c.nStatus, c.nReceived, c.nExpected);
	Steps(1);

	std::wstring sExpected = c.sText;
	const std::wstring sShown = Widened(g_pWorldInfo[k_nLonePark].szDescription);
	if (sExpected == L"=description")
		sExpected = sShown;
	else if (sExpected == L"=current")
		sExpected = sShown + L" (" + TextOf(1524) + L")";
	else if (sExpected == L"=1529")
		sExpected = TextOf(1529);
	else if (c.nStatus == eStoreDownload_Downloading)
		sExpected = TextOf(1525) + sExpected;
	EXPECT_EQ(Text(row.description.text), sExpected);
	EXPECT_EQ(Alpha(row), c.fAlpha < 0.0f ? 0.3f : c.fAlpha);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormSkateparksRefresh,
	::testing::Values(RefreshCase{"Downloading", 2, 1234567, 20000000, false, L":  1234 / 20000kb", 0.5f},
		RefreshCase{"DownloadingWithoutALength", 2, 1234567, -1, false, L":  1234 / ?kb", 0.5f},
		RefreshCase{"DownloadingBelowAKilobyte", 2, 999, 1000, false, L":  0 / 1kb", 0.5f},
		RefreshCase{"Installed", 4, 0, 0, false, L"=description", 1.0f},
		RefreshCase{"InstalledCurrent", 4, 0, 0, true, L"=current", -1.0f},
		RefreshCase{"Failed", 5, 10, 20, false, L"=1529", 1.0f},
		RefreshCase{"NoDownload", 0, 10, 20, false, L"something else", -1.0f}),
	[](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.szName); });

struct BundleCase
{
	const char* szName;
	int nPark;
	int32_t nOwnStatus;
	int32_t nBundleStatus;
	int32_t nShownStatus;
	bool bBundleShown;
};

void PrintTo(const BundleCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormSkateparksBundles : public UiFormSkateparksTest, public ::testing::WithParamInterface<BundleCase>
{
};

TEST_P(UiFormSkateparksBundles, ShowTheBundleWhileItDownloadsOrOnceInstalled)
{
	const BundleCase& c = GetParam();
	const int32_t nPack = g_pWorldInfo[c.nPark].nContentPackId;
	if (nPack >= 0)
		SetDownload(PackName(nPack), c.nOwnStatus, 100, 1000);
	SetDownload(PackName(k_nBundle), c.nBundleStatus, 7000, 9000);
	const StoreDownloadInformation shown = GetWorldDownloadStatusInfo(c.nPark);
	EXPECT_EQ(shown.nStatus, c.nShownStatus);
	if (c.nShownStatus != eStoreDownload_None)
	{
		EXPECT_EQ(shown.nReceivedBytes, c.bBundleShown ? 7000 : 100);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormSkateparksBundles,
	::testing::Values(BundleCase{"BundleDownloading", k_nBundledPark, 0, 2, 2, true},
		BundleCase{"BundleDownloadingOverOwnFailure", k_nBundledPark, 5, 2, 2, true},
		BundleCase{"BundleInstalledOverOwnFailure", k_nBundledPark, 5, 4, 4, true},
		BundleCase{"OwnFailureOverBundleFailure", k_nBundledPark, 5, 5, 5, false},
		BundleCase{"OwnDownloadWhileTheBundleFailed", k_nBundledPark, 2, 5, 2, false},
		BundleCase{"BundleFailureWithoutOwnDownload", k_nBundledPark, 0, 5, 5, true},
		BundleCase{"ALoneParkIgnoresTheBundle", k_nLonePark, 0, 2, 0, false},
		BundleCase{"ABuiltInParkNeverShowsAStatus", k_nBuiltInPark, 0, 4, 0, false}),
	[](const ::testing::TestParamInfo<BundleCase>& info) { return std::string(info.param.szName); });

TEST_F(UiFormSkateparksTest, ABundledParkShowsTheBundlesProgressInItsRow)
{
	SetDownload(PackName(k_nBundle), eStoreDownload_Downloading, 1234567, 20000000);
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(Alpha(pList->rows[k_nBundledPark]), 0.5f) << "dimmed when built";
	Steps(1);
	EXPECT_EQ(Text(pList->rows[k_nBundledPark].description.text), TextOf(1525) + L":  1234 / 20000kb");
}

TEST_F(UiFormSkateparksTest, TheCurrentParkAndADownloadingParkRefuseTheClick)
{
	SetDownload(PackOfPark(k_nLonePark), eStoreDownload_Downloading, 10, 100);
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	for (int nPark : {k_nBuiltInPark, k_nLonePark})
	{
		UiControlButton& button = pList->rows[nPark].button;
		button.pfnClicked(&button);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid) << nPark;
		EXPECT_EQ(pManager->pfnTransition, nullptr) << nPark;
		EXPECT_EQ(pManager->GetTopForm(), pList) << nPark;
	}
	// Outside the table or without a row: nothing either.
	UiFormSkateparks::OnSkateparkOpen(nullptr);
	UiControlButton stray;
	stray.pUser = reinterpret_cast<void*>(intptr_t(25));
	UiFormSkateparks::OnSkateparkOpen(&stray);
	EXPECT_EQ(pManager->pfnTransition, nullptr);
	EXPECT_EQ(g_eCurrentWorld, k_nBuiltInPark);
}

struct RetryCase
{
	const char* szName;
	int nPark;
	bool bBundleFailed;   // else the park's own pack failed
};

void PrintTo(const RetryCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormSkateparksRetry : public UiFormSkateparksTest, public ::testing::WithParamInterface<RetryCase>
{
};

// A failed pack is asked for again from its row, once; the row then shows the download and the
// park stays as it is.
TEST_P(UiFormSkateparksRetry, AFailedRowFetchesThePackItShows)
{
	const RetryCase& c = GetParam();
	FakeTransport transport;
	VlServer_ResetState();
	VlServer_SetTransport(&transport);
	VlServer_SetStorage({"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"});
	const char* szFailed = c.bBundleFailed ? PackName(k_nBundle) : PackOfPark(c.nPark);
	SetDownload(szFailed, eStoreDownload_Failed);
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Steps(1);
	EXPECT_EQ(Text(pList->rows[c.nPark].description.text), TextOf(1529));

	UiControlButton& button = pList->rows[c.nPark].button;
	button.pfnClicked(&button);
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_NE(transport.started[0].request.sUrl.find(std::string("zembra-dlc/") + szFailed + ".zip"), std::string::npos)
		<< transport.started[0].request.sUrl;
	EXPECT_EQ(pManager->pfnTransition, nullptr);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	Steps(1);
	EXPECT_EQ(GetWorldDownloadStatusInfo(c.nPark).nStatus, eStoreDownload_Downloading);
	EXPECT_EQ(Text(pList->rows[c.nPark].description.text).substr(0, TextOf(1525).size()), TextOf(1525));
	EXPECT_EQ(Alpha(pList->rows[c.nPark]), 0.5f);
	EXPECT_EQ(g_eCurrentWorld, k_nBuiltInPark);

	// A click while it downloads asks for nothing more.
	button.pfnClicked(&button);
	EXPECT_EQ(transport.started.size(), 1u);
	VlServer_SetTransport(nullptr);
	Store_Finalise();
}

INSTANTIATE_TEST_SUITE_P(Cases, UiFormSkateparksRetry,
	::testing::Values(RetryCase{"OwnPack", k_nLonePark, false}, RetryCase{"Bundle", k_nBundledPark, true}),
	[](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.szName); });

// The board, so that the park change has a light to snap.
class UiFormSkateparksChange : public UiFormSkateparksTest
{
protected:
	void SetUp() override
	{
		UiFormSkateparksTest::SetUp();
		g_pSkateboard = new Skateboard(nullptr, 4);
		g_pSkateboard->nLightLevel = 0;
		g_game.bHudMessages = 1;
		g_eGameMode = eGameModeMenus;
	}

	// After the fade: the park loads, saved as the last one, and the picture is clear with no
	// fade-in to come.
	void ExpectTheParkChangedOnceTo(int nPark, int32_t nGroupBefore)
	{
		EXPECT_EQ(g_eCurrentWorld, nPark);
		ASSERT_NE(g_pWorld, nullptr);
		EXPECT_EQ(g_pWorld->nParkIndex, nPark);
		EXPECT_EQ(g_pSkateboard->nLightLevel, 3);
		EXPECT_EQ(g_hud.nMessageGroup, nGroupBefore + 1) << "one park change";
		EXPECT_EQ(pManager->pFader->nState, UiFaderLinear::eState_Stopped);
		EXPECT_EQ(pManager->fFadeAmount, 0.0f);
		EXPECT_EQ(pManager->pfnFadeOut, nullptr);
		EXPECT_EQ(pManager->GetTopForm(), nullptr);
		Steps(30);
		EXPECT_EQ(pManager->fFadeAmount, 0.0f) << "no fade-in";
		EXPECT_EQ(g_hud.nMessageGroup, nGroupBefore + 1);
		EXPECT_EQ(StoredLastPark(), nPark);
	}
};

TEST_F(UiFormSkateparksChange, APickedParkLoadsBehindTheFade)
{
	g_eCurrentWorld = k_nLonePark;
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	const int32_t nGroupBefore = g_hud.nMessageGroup;
	Tap(pList->rows[k_nBuiltInPark].button);
	EXPECT_EQ(pManager->pFader->nState, UiFaderLinear::eState_Forward) << "fading to black";
	EXPECT_EQ(pManager->pfnTransition, &ChangeWorld);
	EXPECT_EQ(g_eCurrentWorld, k_nLonePark) << "not before the fade";
	StepsPastTheFade();
	ExpectTheParkChangedOnceTo(k_nBuiltInPark, nGroupBefore);
}

TEST_F(UiFormSkateparksChange, OpenNewLevelChangesTheParkFromTheFadesEnd)
{
	g_eCurrentWorld = k_nLonePark;
	const int32_t nGroupBefore = g_hud.nMessageGroup;
	UiFormSkateparks::OpenNewLevel(k_nLonePark);
	UiFormSkateparks::OpenNewLevel(-1);
	EXPECT_EQ(pManager->pfnFadeOut, nullptr) << "the current park and a park outside the table change nothing";
	UiFormSkateparks::OpenNewLevel(k_nBuiltInPark);
	EXPECT_EQ(pManager->pfnFadeOut, &OnFadeToChangeWorld);
	EXPECT_EQ(pManager->pFader->nState, UiFaderLinear::eState_Forward);
	StepsPastTheFade();
	ExpectTheParkChangedOnceTo(k_nBuiltInPark, nGroupBefore);
}

// Only the row retries a failed pack; from outside the list a failed pack just ends the call.
TEST_F(UiFormSkateparksChange, OpenNewLevelEndsAtAFailedPackWithoutFetchingIt)
{
	FakeTransport transport;
	VlServer_ResetState();
	VlServer_SetTransport(&transport);
	VlServer_SetStorage({"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"});
	SetDownload(PackOfPark(k_nLonePark), eStoreDownload_Failed);
	UiFormSkateparks::OpenNewLevel(k_nLonePark);
	EXPECT_EQ(pManager->pfnFadeOut, nullptr);
	EXPECT_NE(pManager->pFader->nState, UiFaderLinear::eState_Forward);
	EXPECT_TRUE(transport.started.empty());
	Steps(1);
	EXPECT_EQ(Store_GetDownloadStatus(PackOfPark(k_nLonePark)).nStatus, eStoreDownload_Failed);
	EXPECT_EQ(g_eCurrentWorld, k_nBuiltInPark);
	VlServer_SetTransport(nullptr);
}

TEST_F(UiFormSkateparksChange, LeavingTheFirstParkBeforeItsTutorialsWarnsThenSettlesThem)
{
	g_bTutorialCompleteThisRun = false;
	g_nNextTutorial = 2;
	SetTutorialRanks({0, 0, 0, 0, 0});
	g_stats.nRevision = 4;
	g_stats.nStarCredits = 30;
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->rows[k_nLonePark].button);
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{6, 6, 0, 0, 0})) << "those before the next one, in memory";
	auto* pPopup = dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	ASSERT_NE(pPopup, nullptr);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), TextOf(1520));
	EXPECT_EQ(pManager->pfnTransition, nullptr);
	EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.sDocuments) / "stats.bin_rev1"));

	const int32_t nGroupBefore = g_hud.nMessageGroup;
	Steps(30);
	Tap(pPopup->okButton);
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{6, 6, 6, 6, 6}));
	EXPECT_EQ(g_stats.nRevision, 5);
	EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.sDocuments) / "stats.bin_rev1"));
	EXPECT_EQ(g_stats.nStarCredits, 30) << "nothing paid for skipped tutorials";
	EXPECT_EQ(g_eCurrentWorld, k_nBuiltInPark) << "not before the fade";
	StepsPastTheFade();
	// The park has no files here: its load is under way and will fail, as a park that is not
	// installed does.
	EXPECT_EQ(g_eCurrentWorld, k_nLonePark);
	ASSERT_NE(g_pWorld, nullptr);
	EXPECT_EQ(g_pWorld->nParkIndex, k_nLonePark);
	EXPECT_EQ(g_pSkateboard->nLightLevel, 3);
	EXPECT_EQ(g_hud.nMessageGroup, nGroupBefore) << "a park that cannot load starts no run";
	EXPECT_EQ(pManager->fFadeAmount, 0.0f);
}

TEST_F(UiFormSkateparksChange, WithEveryTutorialPassedThereIsNoWarning)
{
	g_bTutorialCompleteThisRun = false;
	g_nNextTutorial = 5;
	SetTutorialRanks({6, 4, 5, 6, 4});
	UiFormSkateparks* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->rows[k_nLonePark].button);
	EXPECT_TRUE(g_bTutorialCompleteThisRun);
	EXPECT_EQ(pManager->pfnTransition, &ChangeWorld);
	EXPECT_EQ(dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm()), nullptr);
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{6, 4, 5, 6, 4}));
}

TEST_F(UiFormSkateparksChange, OpenNewLevelFollowsTheTutorialRule)
{
	g_bTutorialCompleteThisRun = false;
	g_nNextTutorial = 1;
	SetTutorialRanks({0, 0, 6, 6, 6});
	UiFormSkateparks::OpenNewLevel(k_nLonePark);
	EXPECT_EQ(TutorialRanks(), (std::vector<int32_t>{6, 0, 6, 6, 6}));
	EXPECT_EQ(pManager->pfnFadeOut, nullptr);
	EXPECT_FALSE(g_bTutorialCompleteThisRun);
}

}
