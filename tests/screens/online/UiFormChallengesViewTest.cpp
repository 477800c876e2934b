/*
 * Drives the challenge list with mail items put straight into the shared mailbox and checks the
 * rows it builds and the fetch a touch starts. A test fills the mailbox first, then sets the state
 * of the mail request in the global slot array and opens the form, because the rows are built from
 * what is there at that time. From then on the test reads the rows directly, or taps their buttons
 * and looks at the bodies the fake transport recorded and at the global challenge record. The
 * fetch tests follow control through the waiting popup and back to the list.
 */
#include "screens/online/UiFormChallengesView.h"

#include "online/ChallengeScreensFixture.h"
#include "screens/PopupSupport.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/online/UiFormPopupWaiting.h"

#include <cstring>
#include <string>

namespace
{

class UiFormChallengesViewTest : public ChallengeScreens
{
protected:
	// Marks the mail request as done before the form is created, so the form finds its mail at
	// once and starts with rows. Mail added after this call would come too late.
	UiFormChallengesView* OpenView()
	{
		Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Done;
		return static_cast<UiFormChallengesView*>(Open(&FormFactory_ChallengesView));
	}

	static std::wstring Line(const UiFormChallengesView::Row& row, int nLine) { return Text(row.lines[nLine].text); }
};

// The mailbox holds 30 items at most; a count beyond that must not read past them.
TEST_F(UiFormChallengesViewTest, ShowsThirtyRowsOfTheMailPlayableOnlyWhenReceivedAndOpen)
{
	// Mixes directions and results so that the two conditions meet in different ways. Item 0 is
	// received with result -1 and playable, item 2 is sent and not playable whatever its result,
	// and item 3 is received with result 2, so it is finished and not playable either.
	for (int i = 0; i < k_nChallengeMailMax; ++i)
		AddMail(i % 3 == 2 ? 1 : 0, i % 4 - 1);
	// Set after the loop, so the count claims two items more than the 30 that were filled in.
	g_challengeMailBox.nCount = 32;
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(pScreen->nRowCount, 30);
	for (int i = 0; i < 30; ++i)
	{
		const UiFormChallengesView::Row& row = pScreen->rows[i];
		const ChallengeMailItem& item = g_challengeMailBox.items[i];
		// Results -1 and 0 both count as open; from 1 upwards the challenge is settled. A row that
		// cannot be played has no user pointer on its button and a caption at half alpha.
		const bool bPlayable = item.nDirection == 0 && item.nResult < 1;
		EXPECT_EQ(row.button.pUser, bPlayable ? pScreen : nullptr) << i;
		EXPECT_EQ(row.button.pCaption->fAlpha, bPlayable ? 1.0f : 0.5f) << i;
		EXPECT_EQ(row.button.nHeight, 160);
		EXPECT_EQ(row.nChallengeId, 9000 + i);
		EXPECT_EQ(Text(row.button.pCaption->text), L"Challenge " + std::to_wstring(i));
		EXPECT_EQ(Line(row, 0), (item.nDirection == 0 ? L"From: Rider " : L"To: Rider ") + std::to_wstring(i));
		if (i > 0)
		{
			// Rows repeat every 240 while a button is 160 high. The fifth line starts at 170, so
			// the text runs on below its button but begins 70 above the next row.
			EXPECT_EQ(row.button.nY - pScreen->rows[i - 1].button.nY, 240);
		}
		EXPECT_EQ(row.lines[0].nY - row.button.nY, 50);
		EXPECT_EQ(row.lines[4].nY - row.button.nY, 170);
	}
}

// One result with the status text, the colour and the number the row must show for it. The number
// is the result without its sign, so -3 reads as 3.
struct StatusCase
{
	int32_t nResult;
	int nTextId;
	wchar_t aColour[4];
	const wchar_t* szNumber;
};

class UiFormChallengesViewStatus : public UiFormChallengesViewTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(UiFormChallengesViewStatus, ShowsTheResultInItsColour)
{
	const StatusCase& c = GetParam();
	ChallengeMailItem& item = AddMail(0, c.nResult);
	// The mail's bytes are single-byte characters: 0x80 must come out as the euro sign U+20AC and
	// 0xE9 as U+00E9, as in code page 1252. Copying the bytes unchanged into wide characters would
	// get the first one wrong.
	std::strcpy(item.szTitle, "Big \x80 kick\xE9");
	std::strcpy(item.szDate, "2026-12-13");
	std::strcpy(item.szMessage, "Try to beat this!");
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	const UiFormChallengesView::Row& row = pScreen->rows[0];
	// A colour code inside a text is character 1 followed by four characters holding the colour.
	// The array has no terminating zero, so the length 4 has to be given.
	const std::wstring sColour = std::wstring(1, wchar_t(1)) + std::wstring(c.aColour, 4);
	EXPECT_EQ(Line(row, 2), L"Status: " + sColour + T(c.nTextId));
	EXPECT_EQ(Line(row, 3), T(439) + c.szNumber);
	EXPECT_EQ(Line(row, 1), L"Date: 2026-12-13");
	EXPECT_EQ(Line(row, 4), L"Message: Try to beat this!");
	EXPECT_EQ(Text(row.button.pCaption->text), L"Big \u20AC kick\u00E9");
}

// The sign of the result picks the text: 437 below zero, 438 at zero, 436 above. INT32_MIN is the
// edge case, since its magnitude 2147483648 does not fit in an int32_t and negating it in that
// type would overflow.
INSTANTIATE_TEST_SUITE_P(Results, UiFormChallengesViewStatus, ::testing::Values(
	StatusCase{-3, 437, {0xFF, 0x10, 0xA0, 0xA0}, L"3"},
	StatusCase{0, 438, {0xFF, 0x50, 0x50, 0xA0}, L"0"},
	StatusCase{2, 436, {0xFF, 0x10, 0xA0, 0x10}, L"2"},
	StatusCase{INT32_MIN, 437, {0xFF, 0x10, 0xA0, 0xA0}, L"2147483648"}));

// Mail is other players' text. A line break in it drew the rest over the next lines and rows, a
// colour code could make the rest of a line invisible, and a title or text of a few hundred
// characters was squeezed to a bar; each now stays on its line and reads.
TEST_F(UiFormChallengesViewTest, HostileMailTextsStayOnTheirLinesAndRead)
{
	ChallengeMailItem& item = AddMail(0, 0);
	std::strcpy(item.szOtherUserName, "Rider\nRider\r\nRider");
	std::strcpy(item.szDate, "2026-12-13\n\n\n");
	// Five characters of value 1 in a row have the shape of a complete colour code: the marker and
	// four colour values.
	std::string sMessage = "Beat\nthis\x01\x01\x01\x01\x01 now";
	while (sMessage.size() < sizeof(item.szMessage) - 1)
		sMessage += " and again";
	// The loop may overshoot, so the text is cut to one less than the field, which leaves room for
	// the zero that strcpy adds.
	sMessage.resize(sizeof(item.szMessage) - 1);
	std::strcpy(item.szMessage, sMessage.c_str());
	std::string sTitle;
	while (sTitle.size() < sizeof(item.szTitle) - 1)
		sTitle += "Ten Second Challenge ";
	sTitle.resize(sizeof(item.szTitle) - 1);
	std::strcpy(item.szTitle, sTitle.c_str());
	// A second, plain row gives the first one a neighbour that overlong text could run into.
	AddMail(0, 0);
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(pScreen->nRowCount, 2);
	Steps(20);
	// Drawn once before the scales are read, so that a squeeze applied while drawing shows in
	// them.
	RenderScreens(*pManager, *pFont, 0.0f);

	const UiFormChallengesView::Row& row = pScreen->rows[0];
	const UiControlLabel& caption = *row.button.pCaption;
	EXPECT_GE(caption.fScaleX, 0.5f) << "the title is squeezed";
	EXPECT_EQ(caption.fScaleY, 1.0f);
	// Drawing can leave another scale in the shared font. The reference heights and the texts are
	// measured at scale 1, otherwise they could not be compared.
	pFont->fScaleX = pFont->fScaleY = 1.0f;
	// Halfway between the heights of one line and of two.
	const int nOneLine = pFont->GetTextRectangle(L"Agjp|", -1).height;
	const int nTwoLines = pFont->GetTextRectangle(L"Agjp|\nAgjp|", -1).height;
	ASSERT_GT(nTwoLines, nOneLine);
	const int nMost = (nOneLine + nTwoLines) / 2;
	EXPECT_LT(pFont->GetTextRectangle(caption.text.GetChars(), -1).height, nMost);
	for (int k = 0; k < UiFormChallengesView::k_nLinesPerRow; ++k)
	{
		SCOPED_TRACE(k);
		const UiControlLabel& line = row.lines[k];
		EXPECT_LT(pFont->GetTextRectangle(line.text.GetChars(), -1).height, nMost) << "more than one line";
		EXPECT_GE(line.fScaleX, 0.2f) << "the line is squeezed";
	}
	// Each control character turns into one space, so the single line feed gives one space and the
	// carriage return with line feed gives two.
	EXPECT_EQ(Line(row, 0), L"From: Rider Rider  Rider");
	// "Message: " and "Beat this" are 9 characters each. The five characters of value 1 become
	// five spaces and the text's own space is the sixth, which makes 24.
	EXPECT_EQ(Line(row, 4).substr(0, 24), L"Message: Beat this      ");
}

// The slot is set by hand here because OpenView would mark it as done. The mail lying in the box
// must not be shown after a failure, and the screen must not keep waiting either.
TEST_F(UiFormChallengesViewTest, AFailedMailRequestLeavesTheScreenEmpty)
{
	AddMail(0, 0);
	Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Failed;
	UiFormChallengesView* pScreen = static_cast<UiFormChallengesView*>(Open(&FormFactory_ChallengesView));
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(pScreen->nRowCount, 0);
	EXPECT_FALSE(pScreen->bWaiting);
	EXPECT_EQ(pScreen->pPanel, nullptr);
}

TEST_F(UiFormChallengesViewTest, TouchingAnOpenChallengeFetchesIt)
{
	LogIn();
	// The two items get the ids 9000 and 9001 and the parks 3 and 7, so the checks below can tell
	// which of them was fetched.
	AddMail(1, 0, 3);
	AddMail(0, -1, 7);
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	// A position that is easy to recognise: touching a playable row must save the camera in the
	// backup before the challenge takes over.
	camera.transform.v3Translation = VL::Vec3(8.0f, 9.0f, 10.0f);

	Tap(pScreen->rows[0].button);
	EXPECT_TRUE(BodiesTo("getChallenge.php").empty()) << "a sent challenge is not played";
	EXPECT_EQ(pManager->GetTopForm(), pScreen);

	Tap(pScreen->rows[1].button);
	const std::vector<std::string> bodies = BodiesTo("getChallenge.php");
	ASSERT_EQ(bodies.size(), 1u);
	EXPECT_NE(bodies[0].find("userId=5&userSuh=0123456789abcdef0123456789abcdef&challengeId=9001&gameId=0"),
		std::string::npos);
	EXPECT_EQ(g_challenge.nChallengeId, 9001);
	EXPECT_EQ(g_challenge.nPark, 7);
	EXPECT_EQ(g_playerPosBackUp.v3CameraPosition, VL::Vec3(8.0f, 9.0f, 10.0f));
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_PopupDownloadingChallenge);
	EXPECT_TRUE(UiFormChallengesView::s_bWaitingForReplayData);

	// A run of a newer game: the popup tells, and this screen tells once more when on top again.
	header.nVersion = 5;
	Slot(eVlServerPost_GetChallenge).eState = eVlServerPostState_Done;
	Steps(60);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_EQ(pTop->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(static_cast<UiFormZembra*>(pTop)->title.text), T(440));
	EXPECT_FALSE(UiFormChallengesView::s_bWaitingForReplayData);
}

// The popup's Cancel leaves its fetch running. A second row touched meanwhile must fetch its own
// challenge, not wait for the first one's reply, which would fill the record of the second.
TEST_F(UiFormChallengesViewTest, AnotherChallengeTouchedWhileAnAbandonedFetchRunsIsFetchedItself)
{
	LogIn();
	AddMail(0, -1, 7);
	AddMail(0, 0, 3);
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->rows[0].button);
	ASSERT_EQ(BodiesTo("getChallenge.php").size(), 1u);
	// Remembered now, because the second touch puts a newer request last in the transport.
	const HttpRequestId nFirst = transport.Last()->id;
	auto* pPopup = dynamic_cast<UiFormPopupWaiting*>(pManager->GetTopForm());
	ASSERT_NE(pPopup, nullptr);
	Steps(20);
	// The callback is called directly with its own button, which goes round the hit test. The
	// updates before it give the popup time to finish opening.
	pPopup->cancelButton.pfnClicked(&pPopup->cancelButton);
	auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	ASSERT_NE(pQuestion, nullptr);
	Steps(20);
	pQuestion->yesButton.pfnClicked(&pQuestion->yesButton);
	Steps(40);
	ASSERT_EQ(pManager->GetTopForm(), pScreen);
	ASSERT_EQ(Slot(eVlServerPost_GetChallenge).eState, eVlServerPostState_InProgress) << "the popup leaves it alone";

	Tap(pScreen->rows[1].button);
	const std::vector<std::string> bodies = BodiesTo("getChallenge.php");
	ASSERT_EQ(bodies.size(), 2u);
	EXPECT_NE(bodies[1].find("challengeId=9001&"), std::string::npos) << bodies[1];
	// The new fetch takes over the one slot: the old request is cancelled and the slot holds the
	// new connection, so a late first reply has nowhere to go.
	EXPECT_TRUE(transport.WasCancelled(nFirst));
	EXPECT_EQ(Slot(eVlServerPost_GetChallenge).nConnection, transport.Last()->id);
	EXPECT_EQ(g_challenge.nChallengeId, 9001);
	EXPECT_EQ(g_challenge.nPark, 3);
}

// Nothing can be asked without a login: the popup fails at once instead of waiting.
TEST_F(UiFormChallengesViewTest, TouchingWhileLoggedOutFailsAtOnce)
{
	AddMail(0, 0);
	UiFormChallengesView* pScreen = OpenView();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->rows[0].button);
	EXPECT_TRUE(BodiesTo("getChallenge.php").empty());
	// The popup opens even though no request went out. A dot count of -1 means it has stopped
	// waiting, and its title is the one of a failed request.
	auto* pPopup = dynamic_cast<UiFormPopupWaiting*>(pManager->GetTopForm());
	ASSERT_NE(pPopup, nullptr);
	Steps(20);
	EXPECT_EQ(pPopup->nDots, -1);
	EXPECT_EQ(Text(pPopup->title.text), T(1411));
}

}   // namespace
