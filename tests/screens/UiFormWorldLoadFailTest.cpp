/*
 * Checks the screen shown when a park can't be loaded, which offers to fetch the park's content
 * pack again. The park is passed in through the static s_nParkId, from which the screen takes the
 * park's name and pack. Its texts depend on which of the pack's files are on the device, so tests
 * write or remove files in the temporary documents folder before opening it. Clicking the row asks
 * the store for the pack, if there is one, and leads to the park list, while both back buttons
 * resume play.
 */
#include "screens/UiFormWorldLoadFail.h"

#include "PopupSupport.h"
#include "game/frame/Game.h"
#include "online/ContentPacks.h"
#include "online/StoreItems.h"
#include "screens/ScreenFactories.h"
#include "ui/UiAnimator.h"
#include "ui/UiControlPanel.h"
#include "world/WorldInfo.h"

#include <cstring>
#include <filesystem>

namespace
{

// The first park that comes in a content pack, -1 when none does.
int32_t ParkWithPack()
{
	// The choice is made from the tables at run time, so callers must handle -1; they skip their
	// test in that case.
	for (int32_t n = 0; n < k_nNumWorlds; ++n)
	{
		if (StoreItems_FindPackById(g_pWorldInfo[n].nContentPackId) != nullptr)
			return n;
	}
	return -1;
}

class UiFormWorldLoadFailTest : public ScreenFixture
{
protected:
	// The download state and the park id are both global, so they are reset here to keep one
	// test's request or park out of the next.
	void TearDown() override
	{
		Store_Finalise();
		UiFormWorldLoadFail::s_nParkId = 0;
		ScreenFixture::TearDown();
	}

	// Hides the fixture's own Open. The park id has to be stored before the transition, because a
	// factory creates its form without arguments. A wrong top form is recorded as a failure and
	// returned as null, so callers still need their own ASSERT before using the pointer.
	UiFormWorldLoadFail* Open(int32_t nParkId)
	{
		UiFormWorldLoadFail::s_nParkId = nParkId;
		pManager->TransitionToForm(&FormFactory_WorldLoadFail, nullptr, false);
		Steps(2);
		auto* pForm = dynamic_cast<UiFormWorldLoadFail*>(pManager->GetTopForm());
		EXPECT_NE(pForm, nullptr);
		return pForm;
	}
};

TEST_F(UiFormWorldLoadFailTest, ItsTextsAreInTheBuiltTable)
{
	// Ids 1585 to 1588 are title, message, button and description for a damaged park; 1606 to 1609
	// are the same four for a park that was never fetched.
	for (int nId : {1585, 1586, 1587, 1588, 1606, 1607, 1608, 1609})
		EXPECT_GT(g_localisationManager.GetText(nId).GetLength(), 0u) << nId;
}

TEST_F(UiFormWorldLoadFailTest, NamesTheParkInAScrollingPanel)
{
	UiFormWorldLoadFail* pForm = Open(0);
	ASSERT_NE(pForm, nullptr);
	EXPECT_EQ(Text(pForm->title.text), Text(g_localisationManager.GetText(1585)));
	ASSERT_NE(pForm->pMessage, nullptr);
	const char* szName = g_pWorldInfo[0].szDisplayName;
	// The name is widened one char at a time, which is right for plain ASCII names. Other
	// characters are covered by the test of MessageFor.
	EXPECT_EQ(Text(pForm->pMessage->text),
		L"'" + std::wstring(szName, szName + std::strlen(szName)) + L"' " + Text(g_localisationManager.GetText(1586)));
	EXPECT_EQ(pForm->pMessage->nWidth, 560);
	EXPECT_TRUE(pForm->pMessage->bWrapped);
	ASSERT_NE(pForm->pPanel, nullptr);
	EXPECT_EQ(pForm->pPanel->nWidth, 610);
	EXPECT_EQ(pForm->pPanel->nHeight, 960 - 471);
	EXPECT_EQ(pForm->pMessage->pParent, pForm->pPanel);
	EXPECT_TRUE(pForm->pPanel->bFlickScroll);
	// The wrapped message is taller than one line, and the panel scrolls over all of it.
	EXPECT_GT(pForm->pMessage->nHeight, 92);
	// The content is the message plus 60, and the panel shows 489 of it. A message 600 high would
	// scroll by 600 + 60 - 489 = 171.
	EXPECT_EQ(pForm->pPanel->scrollMaximumOffset.y, pForm->pMessage->nHeight + 60 - pForm->pPanel->nHeight);
	EXPECT_EQ(Text(pForm->deleteRow.button.pCaption->text), Text(g_localisationManager.GetText(1587)));
	EXPECT_EQ(Text(pForm->deleteRow.description.text), Text(g_localisationManager.GetText(1588)));
	// The row sits directly below the panel and not in it, so it stays in place however far the
	// message is scrolled.
	EXPECT_EQ(pForm->deleteRow.button.nY, pForm->pPanel->nY + pForm->pPanel->nHeight);
}

TEST_F(UiFormWorldLoadFailTest, AParkNameIsWidenedWithTheEuroSign)
{
	// Byte 0xE9 has the same value in Unicode, but 0x80 must become U+20AC, so a plain widening of
	// each byte would fail here. The spaces after the escapes matter too, since a hex escape takes
	// in every hex digit that follows it.
	const WString text = UiFormWorldLoadFail::MessageFor("Caf\xe9 \x80 Bowl");
	EXPECT_EQ(Text(text), std::wstring(L"'Caf\u00e9 \u20ac Bowl' ") + Text(g_localisationManager.GetText(1586)));
	// A null name is treated as an empty one: the quotes stay, with nothing between them.
	EXPECT_EQ(Text(UiFormWorldLoadFail::MessageFor(nullptr)), L"'' " + Text(g_localisationManager.GetText(1586)));
}

TEST_F(UiFormWorldLoadFailTest, BothBackButtonsResumePlayWithoutAFade)
{
	UiFormWorldLoadFail* pForm = Open(0);
	ASSERT_NE(pForm, nullptr);
	for (UiControlButton* pButton : {&pForm->backButton, pForm->pBottomLeftButton})
	{
		ASSERT_NE(pButton, nullptr);
		// Each button starts from values that the click has to replace. Without this the second
		// button would pass on what the first one left behind.
		pManager->pPendingFactory = &FormFactory_Main;
		pManager->pfnTransition = nullptr;
		pManager->pFader->nState = UiFaderLinear::eState_Backward;
		pButton->pfnClicked(pButton);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
		EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
		EXPECT_NE(pManager->pFader->nState, UiFaderLinear::eState_Forward) << "no fade";
	}
}

TEST_F(UiFormWorldLoadFailTest, TheRowOfAParkWithAPackFetchesItAgain)
{
	const int32_t nPark = ParkWithPack();
	if (nPark < 0)
		GTEST_SKIP() << "no park of the table comes in a pack";
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	// The file list ends with a null pointer. Writing each file makes the pack look fully
	// installed, so there is something for the click to remove.
	for (const char* const* p = pPack->ppszFiles; *p != nullptr; ++p)
		ASSERT_TRUE(temp.WriteDocument(*p, "x"));
	UiFormWorldLoadFail* pForm = Open(nPark);
	ASSERT_NE(pForm, nullptr);
	// The button carries the pack in pUser, which is what its click handler gets to work with.
	EXPECT_EQ(pForm->deleteRow.button.pUser, pPack);
	pForm->deleteRow.button.pfnClicked(&pForm->deleteRow.button);
	// The old files must go as well as the download being requested, so both are checked. The
	// first file stands for the whole pack.
	EXPECT_FALSE(std::filesystem::exists(temp.sDocuments + "/" + pPack->ppszFiles[0]));
	EXPECT_NE(Store_GetDownloadStatus(pPack->szPackName).nStatus, eStoreDownload_None) << "asked for again";
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Skateparks);
}

// What the screen says follows what of the park's pack is on the device: none of its files means
// the park was never fetched (a first download, not a repair); any of them, or a park built into the
// game, means something is missing or damaged. Either row asks for the pack.
TEST_F(UiFormWorldLoadFailTest, AParkNeverFetchedIsOfferedItsDownloadAndADamagedOneItsRepair)
{
	const int32_t nPark = ParkWithPack();
	if (nPark < 0)
		GTEST_SKIP() << "no park of the table comes in a pack";
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	size_t nFiles = 0;
	while (pPack->ppszFiles[nFiles] != nullptr)
		++nFiles;
	// With a single file, "only the last file" would be the same as "every file", and the partly
	// installed case would go untested. With three files it covers the range [2, 3).
	ASSERT_GT(nFiles, 1u);
	const struct
	{
		const char* szCase;
		size_t nFirst, nEnd;   // the pack's files [nFirst, nEnd) are on the device
		bool bNotDownloaded;
	} cases[] = {
		{"no file", 0, 0, true},
		{"only the last file", nFiles - 1, nFiles, false},
		{"every file", 0, nFiles, false},
	};
	const char* szName = g_pWorldInfo[nPark].szDisplayName;
	const std::wstring sQuoted = L"'" + std::wstring(szName, szName + std::strlen(szName)) + L"' ";
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.szCase);
		// Clears what the previous case left on disk. Removing a file that isn't there is no
		// error, so the list can be gone through without checking.
		for (size_t i = 0; i < nFiles; ++i)
			std::filesystem::remove(temp.sDocuments + "/" + pPack->ppszFiles[i]);
		for (size_t i = c.nFirst; i < c.nEnd; ++i)
			ASSERT_TRUE(temp.WriteDocument(pPack->ppszFiles[i], "x"));
		EXPECT_EQ(UiFormWorldLoadFail::IsNotDownloaded(nPark), c.bNotDownloaded);
		UiFormWorldLoadFail* pForm = Open(nPark);
		ASSERT_NE(pForm, nullptr);
		const int nTitle = c.bNotDownloaded ? 1606 : 1585;
		EXPECT_EQ(Text(pForm->title.text), Text(g_localisationManager.GetText(nTitle)));
		ASSERT_NE(pForm->pMessage, nullptr);
		EXPECT_EQ(Text(pForm->pMessage->text), sQuoted + Text(g_localisationManager.GetText(c.bNotDownloaded ? 1607 : 1586)));
		EXPECT_EQ(Text(pForm->deleteRow.button.pCaption->text), Text(g_localisationManager.GetText(c.bNotDownloaded ? 1608 : 1587)));
		EXPECT_EQ(Text(pForm->deleteRow.description.text), Text(g_localisationManager.GetText(c.bNotDownloaded ? 1609 : 1588)));

		pForm->deleteRow.button.pfnClicked(&pForm->deleteRow.button);
		EXPECT_NE(Store_GetDownloadStatus(pPack->szPackName).nStatus, eStoreDownload_None) << "asked for";
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Skateparks);
		// The check against eStoreDownload_None proves something in the next case only if this
		// case's request is gone, so the store is shut down between cases.
		Store_Finalise();
		Steps(2);
	}
}

// Every file of a park whose bundle is on the device is kept by the removal (the bundle lists it),
// a damaged one too: the row must still fetch the park's pack, or the park never loads again.
TEST_F(UiFormWorldLoadFailTest, TheRowOfAParkInAnInstalledBundleFetchesItsPackAgain)
{
	// Looks for a park whose pack is contained in another store item. For a pack with files a and
	// b, an item listing a, b and c qualifies, while one listing a and c is ruled out at b. The
	// first match ends the inner loop by break and the outer one through pBundle.
	int32_t nPark = -1;
	const StoreItemInfo* pBundle = nullptr;
	for (int32_t n = 0; n < k_nNumWorlds && pBundle == nullptr; ++n)
	{
		const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[n].nContentPackId);
		for (const StoreItemInfo& other : g_storeItems)
		{
			// The flag starts as the conditions for comparing at all: the park has a pack, the
			// item isn't that pack itself, and it has a file list. If it starts false, the file
			// loop never runs, so its null start pointer is never read.
			bool bHoldsThePack = pPack != nullptr && &other != pPack && other.ppszFiles != nullptr;
			for (const char* const* p = pPack ? pPack->ppszFiles : nullptr; bHoldsThePack && *p != nullptr; ++p)
			{
				bool bListed = false;
				for (const char* const* q = other.ppszFiles; !bListed && *q != nullptr; ++q)
					bListed = std::strcmp(*p, *q) == 0;
				bHoldsThePack = bListed;
			}
			if (bHoldsThePack)
			{
				nPark = n;
				pBundle = &other;
				break;
			}
		}
	}
	if (pBundle == nullptr)
		GTEST_SKIP() << "no park of the table comes in a pack that a bundle holds";
	// The bundle lists each file of the pack, so writing the bundle's files installs the pack too.
	for (const char* const* p = pBundle->ppszFiles; *p != nullptr; ++p)
		ASSERT_TRUE(temp.WriteDocument(*p, "x"));
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	UiFormWorldLoadFail* pForm = Open(nPark);
	ASSERT_NE(pForm, nullptr);
	pForm->deleteRow.button.pfnClicked(&pForm->deleteRow.button);
	EXPECT_NE(Store_GetDownloadStatus(pPack->szPackName).nStatus, eStoreDownload_None) << "asked for: " << pPack->szPackName;
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + pPack->ppszFiles[0])) << "the bundle keeps it";
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Skateparks);
}

TEST_F(UiFormWorldLoadFailTest, TheRowOfABuiltInParkOnlyOpensTheParkList)
{
	// The test relies on park 0 having no pack. The row then has nothing in pUser, and its click
	// must open no connection.
	ASSERT_EQ(StoreItems_FindPackById(g_pWorldInfo[0].nContentPackId), nullptr);
	UiFormWorldLoadFail* pForm = Open(0);
	ASSERT_NE(pForm, nullptr);
	EXPECT_EQ(pForm->deleteRow.button.pUser, nullptr);
	pForm->deleteRow.button.pfnClicked(&pForm->deleteRow.button);
	EXPECT_TRUE(g_dlcConnectionDictionary.empty());
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Skateparks);
}

}

// The game opens the screen straight over play: the park behind is dimmed as behind the popups,
// where the screen itself draws nothing (the right-hand strip beside its title).
TEST_F(UiFormWorldLoadFailTest, StandsOnTheDimmedBackdropThePopupsUse)
{
	ASSERT_NE(Open(0), nullptr);
	// Gives the opening animation time to finish, so the pixels show the screen at rest.
	Steps(60);
	GLTestTarget target;
	// 96 by 144 is the 640 by 960 interface at 0.15 scale, small enough to read back whole.
	ASSERT_TRUE(target.Initialise(96, 144));
	target.Bind();
	// White stands in for the park behind. What is left of it after dimming gives the backdrop's
	// opacity directly.
	glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	pManager->RenderActiveForms();
	const std::vector<Rgba> pixels = target.ReadPixels();
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	ASSERT_EQ(pixels.size(), size_t(96 * 144));
	// White seen through a backdrop of opacity a keeps 1 - a of its brightness. An opacity of 0.5
	// would give int(127.5 + 0.5) = 128.
	const int nExpected = int(255.0f * (1.0f - UiFormZembra::k_fOverPlayBackdropOpacity) + 0.5f);
	for (int y : {2, 70, 140})
	{
		// Column 95 is the last one, covering roughly x 633 to 640 of the interface, to the right
		// of the 610 wide panel. Row 70 is read at index 70 * 96 + 95 = 6815.
		const Rgba& pixel = pixels[size_t(y) * 96 + 95];
		EXPECT_NEAR(pixel.r, nExpected, 3) << "row " << y;
		EXPECT_NEAR(pixel.g, nExpected, 3) << "row " << y;
		EXPECT_NEAR(pixel.b, nExpected, 3) << "row " << y;
	}
}
