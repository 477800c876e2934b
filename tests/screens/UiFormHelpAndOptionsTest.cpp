/*
 * Checks the help and options hub: its row layout, the screens its first rows open, the web
 * addresses its other rows hand on, and the way back from it and related screens. Links are read
 * from a file in the bundle, so UseLinks comes before OpenHub. Taps then lead either to a pending
 * screen in the manager or to an address in the OpenUrl recorder, and the tests read both.
 * Recording is switched on for the whole fixture so that a tap does not launch a browser.
 */
#include "ScreenFixture.h"

#include "platform/Folders.h"
#include "platform/OpenUrl.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormHelpAndOptions.h"
#include "ui/UiAnimator.h"

#include <string>
#include <vector>

namespace
{

// The hub with a links file of the test's own in a bundle of its own (the texts and the font are
// loaded already), and the addresses going to the recorder.
class UiFormHelpAndOptionsTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		// The earlier mode is kept for TearDown, and the record is emptied so that addresses from
		// another test cannot count here.
		bRecordingBefore = OpenUrl_IsRecording();
		OpenUrl_SetRecording(true);
		OpenUrl_ClearRecorded();
	}

	void TearDown() override
	{
		OpenUrl_SetRecording(bRecordingBefore);
		OpenUrl_ClearRecorded();
		ScreenFixture::TearDown();
	}

	void UseLinks(const std::string& sLinks)
	{
		ASSERT_TRUE(temp.WriteBundle("res/links.txt", sLinks));
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	}

	UiFormHelpAndOptions* OpenHub() { return static_cast<UiFormHelpAndOptions*>(Open(&FormFactory_HelpAndOptions)); }

	// Where the click leads: the screen waiting to be made, without a fade or a callback.
	void ExpectTransitionTo(UiFormFactory* pTarget, const char* szWhat)
	{
		// Holds between the tap and the steps that make the new screen, so callers check this
		// before UpdateUntilOpen.
		EXPECT_EQ(pManager->pPendingFactory, pTarget) << szWhat;
		EXPECT_NE(pManager->pFader->nState, UiFaderLinear::eState_Forward) << szWhat << " fades";
		EXPECT_EQ(pManager->pfnTransition, nullptr) << szWhat;
	}

	bool bRecordingBefore = false;
};

}

TEST_F(UiFormHelpAndOptionsTest, EightRowsInOrderUnderTheTitle)
{
	UiFormHelpAndOptions* pHub = OpenHub();
	ASSERT_NE(pHub, nullptr);
	EXPECT_NE(FindLabel(326), nullptr);
	// Three fixed rows and then the web links, in the order they must appear on the panel.
	std::vector<UiFormZembra::ButtonWidthDescription*> rows = {&pHub->help, &pHub->options, &pHub->credits};
	for (UiFormZembra::ButtonWidthDescription& link : pHub->aLinks)
		rows.push_back(&link);
	for (size_t i = 0; i < rows.size(); ++i)
	{
		EXPECT_EQ(rows[i]->button.pParent, pHub->pPanel) << "row " << i + 1;
		// Rows are 120 apart: the first at 15, the eighth at 15 + 7 * 120 = 855.
		EXPECT_EQ(rows[i]->button.nY, 15 + 120 * int(i)) << "row " << i + 1;
		// Each row uses two text ids in a row, caption then description: 474 and 475 for the
		// first, 488 and 489 for the eighth.
		EXPECT_EQ(FindButton(474 + 2 * int(i)), &rows[i]->button) << "row " << i + 1;
		EXPECT_TRUE(ShowsText(rows[i]->description, 475 + 2 * int(i))) << "row " << i + 1;
	}
	// The content is 15 + 960 + 200 = 1175 high.
	EXPECT_EQ(pHub->pPanel->scrollMaximumOffset.y + pHub->pPanel->nHeight, 15 + 8 * 120 + 200);
}

TEST_F(UiFormHelpAndOptionsTest, TheFirstThreeRowsOpenTheirScreensWithoutAFade)
{
	const struct
	{
		int nCaption;
		UiFormFactory* pTarget;
	} aRows[] = {{474, &FormFactory_Help}, {476, &FormFactory_Options}, {478, &FormFactory_Credits}};
	for (const auto& row : aRows)
	{
		// The hub is opened anew for each row, because the tap before led away from it.
		ASSERT_NE(OpenHub(), nullptr);
		Tap(*FindButton(row.nCaption));
		ExpectTransitionTo(row.pTarget, ScreenFactories_GetName(row.pTarget));
		EXPECT_NE(UpdateUntilOpen(row.pTarget), nullptr);
	}
}

// Each web row hands exactly its own address on, once per click, and the hub stays open; a row
// without a usable address is dimmed and hands nothing on.
TEST_F(UiFormHelpAndOptionsTest, WebRowsHandTheirAddressToTheBrowser)
{
	// Two addresses are usable. The maker line ends in a carriage return that must not reach the
	// address; plain http and an address with a space are refused, and a key without a row is
	// ignored.
	UseLinks("# the test's pages\n"
			 "more_games=https://example.org/games\n"
			 "maker=https://example.org/maker\r\n"
			 "competition=http://example.org/plain\n"
			 "social=https://example.org/a b\n"
			 "unknown=https://example.org/unknown\n");
	UiFormHelpAndOptions* pHub = OpenHub();
	ASSERT_NE(pHub, nullptr);
	const float afAlpha[5] = {1.0f, 1.0f, 0.5f, 0.5f, 0.5f};
	for (int i = 0; i < UiFormHelpAndOptions::eWebLinkCount; ++i)
	{
		EXPECT_EQ(Alpha(pHub->aLinks[i].button), afAlpha[i]) << UiFormHelpAndOptions::k_apszLinkKeys[i];
		EXPECT_EQ(pHub->aLinks[i].description.fAlpha, afAlpha[i]) << UiFormHelpAndOptions::k_apszLinkKeys[i];
	}

	testing::internal::CaptureStderr();
	// Tapped from last to first, so the record shows each row's own address rather than the file's
	// order. Rows 4, 3 and 2 write one console line each, row 1 hands on the maker page and row 0
	// the games page. The extra tap on row 0 records its address a second time.
	for (int i = UiFormHelpAndOptions::eWebLinkCount - 1; i >= 0; --i)
		Tap(pHub->aLinks[i].button);
	Tap(pHub->aLinks[0].button);
	const std::string sErrors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(OpenUrl_GetRecorded(),
		(std::vector<std::string>{"https://example.org/maker", "https://example.org/games", "https://example.org/games"}));
	EXPECT_EQ(std::count(sErrors.begin(), sErrors.end(), '\n'), 3) << "one line per row without an address:\n" << sErrors;
	// Gives a wrongly started transition time to show before the hub is checked to be still on
	// top.
	Steps(30);
	EXPECT_EQ(pManager->GetTopForm(), pHub);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
}

// The shipped file holds no addresses yet: every web row is dimmed.
TEST_F(UiFormHelpAndOptionsTest, TheShippedLinksOpenNothing)
{
	// No UseLinks here, as the links file under test is the shipped one.
	UiFormHelpAndOptions* pHub = OpenHub();
	ASSERT_NE(pHub, nullptr);
	for (int i = 0; i < UiFormHelpAndOptions::eWebLinkCount; ++i)
	{
		EXPECT_TRUE(pHub->asAddresses[i].empty()) << UiFormHelpAndOptions::k_apszLinkKeys[i];
		Tap(pHub->aLinks[i].button);
	}
	EXPECT_TRUE(OpenUrl_GetRecorded().empty());
}

// A screen to open and the screen that both of its ways back must lead to.
struct BackCase
{
	UiFormFactory* pScreen;
	UiFormFactory* pBack;
};

class HelpScreensBack : public UiFormHelpAndOptionsTest, public ::testing::WithParamInterface<BackCase>
{
};

TEST_P(HelpScreensBack, BackAndBottomLeftLeadToTheSameScreen)
{
	// Each way back gets its own pass with the screen opened again, since the first one leaves it.
	for (bool bBottomLeft : {false, true})
	{
		auto* pScreen = static_cast<UiFormZembra*>(Open(GetParam().pScreen));
		ASSERT_NE(pScreen, nullptr);
		ASSERT_NE(pScreen->pBottomLeftButton, nullptr);
		EXPECT_TRUE(ShowsText(*pScreen->pBottomLeftButton->pCaption, 1));
		Tap(bBottomLeft ? *pScreen->pBottomLeftButton : pScreen->backButton);
		ExpectTransitionTo(GetParam().pBack, bBottomLeft ? "bottom-left" : "back");
		EXPECT_NE(UpdateUntilOpen(GetParam().pBack), nullptr);
	}
}

// Help, credits and options return to the hub, while the hub itself and the achievements return to
// the main screen.
INSTANTIATE_TEST_SUITE_P(Screens, HelpScreensBack, ::testing::Values(
	BackCase{&FormFactory_HelpAndOptions, &FormFactory_Main}, BackCase{&FormFactory_Help, &FormFactory_HelpAndOptions},
	BackCase{&FormFactory_Credits, &FormFactory_HelpAndOptions}, BackCase{&FormFactory_Options, &FormFactory_HelpAndOptions},
	BackCase{&FormFactory_Achievements, &FormFactory_Main}));
