/*
 * Checks the popup that waits for a challenge to download, which learns of progress only from the
 * state in the global request slot. The fixture puts a replay header of its own behind the global
 * replay block, sets the slot to in progress and opens the popup, so a test plays the server by
 * changing the slot and stepping time. While waiting, dots are added to the title; a failure
 * freezes it with a message, and an arrival closes the popup and either moves on to the accept
 * screen or reports a replay that cannot be played. Because the slot, the block and the game type
 * are globals, they are prepared before the popup opens, and the slot and the block are put back
 * at the end.
 */
#include "screens/online/UiFormPopupWaiting.h"

#include "game/frame/Game.h"
#include "game/replay/ReplayCompressed.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "screens/PopupSupport.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "world/WorldInfo.h"

#include <cmath>

namespace
{

class UiFormPopupWaitingTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		header = ReplayCompressedHeader{};
		header.nVersion = 4;
		// The global block is about to point into this fixture object. The old pointer must be
		// restored before the object goes away, or the global would be left dangling.
		pBlockBefore = g_compressed.pBlock;
		g_compressed.pBlock = &header;
		// Set before the popup opens, so that it starts out waiting whatever state an earlier test
		// left in the slot.
		SetSlot(eVlServerPostState_InProgress);
		// A mode other than the challenge mode, so that a switch to it, or the lack of one, can be
		// seen.
		g_eGameType = eGameTypeFreeSkate;
		pScreen = Push(new PlainScreen);
		pManager->OpenPopup(&FormFactory_PopupDownloadingChallenge);
		pPopup = static_cast<UiFormPopupWaiting*>(pManager->GetTopForm());
		ASSERT_EQ(pPopup->pIdentity, &FormFactory_PopupDownloadingChallenge);
		// Seventeen updates are enough for the popup to reach the open state, which the next line
		// confirms.
		Steps(17);
		ASSERT_EQ(pPopup->nState, UiForm::eState_Open);
	}

	void TearDown() override
	{
		// Replay blocks another test left allocated stay where they were.
		g_compressed.pBlock = pBlockBefore;
		SetSlot(eVlServerPostState_Idle);
		ScreenFixture::TearDown();
	}

	static void SetSlot(int32_t eState) { g_postStateDataArray[eVlServerPost_GetChallenge].eState = eState; }

	// The expected title: the text with this id followed by the dots, none by default. A count of
	// -1 must not be passed, as the cast would make it a huge length.
	static std::wstring Title(int nTextId, int nDots = 0)
	{
		return Text(g_localisationManager.GetText(nTextId)) + std::wstring(size_t(nDots), L'.');
	}

	ReplayCompressedHeader header;
	ReplayCompressedHeader* pBlockBefore = nullptr;
	PlainScreen* pScreen = nullptr;
	UiFormPopupWaiting* pPopup = nullptr;
};

}

TEST_F(UiFormPopupWaitingTest, OpensWithTheTitleAndACancelButton)
{
	EXPECT_EQ(pPopup->pParent, pScreen);
	EXPECT_EQ(pScreen->fAlpha, 0.25f);
	EXPECT_EQ(pPopup->title.nY, 70);
	EXPECT_EQ(pPopup->cancelButton.nX, 30);
	EXPECT_EQ(pPopup->cancelButton.nY, 370);
	EXPECT_EQ(pPopup->cancelButton.nWidth, 590);
	EXPECT_EQ(Text(pPopup->cancelButton.pCaption->text), Title(421));
}

TEST_F(UiFormPopupWaitingTest, DotsFollowTheSlowingCurve)
{
	// An idle slot is treated like one in progress: the popup keeps waiting and adds dots in both
	// states.
	for (int32_t eState : {eVlServerPostState_Idle, eVlServerPostState_InProgress})
	{
		SetSlot(eState);
		// The second round uses the same popup, so its clock, count and title go back to the start
		// by hand.
		pPopup->fElapsed = 0.0f;
		pPopup->nDots = 0;
		pPopup->title.text = g_localisationManager.GetText(1407);
		struct Mark { float fSeconds; int nDots; };
		int nChanges = 0, nLast = 0;
		for (const Mark& mark : {Mark{1.0f, 2}, Mark{10.0f, 19}, Mark{50.0f, 51}})
		{
			// Ends on the update closest to the mark; the margin keeps rounding in the summed time
			// from adding one more.
			while (pPopup->fElapsed + 0.008f < mark.fSeconds)
			{
				Steps(1);
				if (pPopup->nDots != nLast)
				{
					EXPECT_EQ(pPopup->nDots, nLast + 1) << "one dot more at a time";
					nLast = pPopup->nDots;
					++nChanges;
				}
			}
			EXPECT_EQ(pPopup->nDots, mark.nDots) << mark.fSeconds << " s";
			EXPECT_EQ(Text(pPopup->title.text), Title(1407, mark.nDots));
		}
		// The count went from 0 to 51 in 51 changes, so no number was skipped and none came back.
		EXPECT_EQ(nChanges, 51);
	}
}

struct FinalCase
{
	int32_t eSlot;
	int nTextId;
};

class UiFormPopupWaitingFinal : public UiFormPopupWaitingTest, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(UiFormPopupWaitingFinal, AFailedRequestFreezesTheTitle)
{
	// Lets some dots appear first, to show that the final message replaces them instead of being
	// added after them.
	Steps(70);
	ASSERT_GT(pPopup->nDots, 0);
	SetSlot(GetParam().eSlot);
	Steps(1);
	EXPECT_EQ(pPopup->nDots, -1);
	EXPECT_EQ(Text(pPopup->title.text), Title(GetParam().nTextId));
	// The slot goes back to in progress to prove that the message is final: with a count of -1 the
	// popup no longer follows the slot, and it stays open for the player to read.
	SetSlot(eVlServerPostState_InProgress);
	Steps(100);
	EXPECT_EQ(Text(pPopup->title.text), Title(GetParam().nTextId));
	EXPECT_EQ(pPopup->nState, UiForm::eState_Open);
}

// State 3 has a message of its own, 1412, apart from 1411 for a failed request.
INSTANTIATE_TEST_SUITE_P(UiFormPopupWaiting, UiFormPopupWaitingFinal,
	::testing::Values(FinalCase{eVlServerPostState_Failed, 1411}, FinalCase{3, 1412}));

// What the request left behind when it is done: bBlock says whether there is a replay at all, and
// nVersion is the version in its header.
struct ArrivalCase
{
	const char* szName;
	bool bBlock;
	uint32_t nVersion;
	bool bNewerMessage;
};

class UiFormPopupWaitingArrival : public UiFormPopupWaitingTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(UiFormPopupWaitingArrival, AnArrivedChallengeClosesThePopup)
{
	const ArrivalCase& c = GetParam();
	header.nVersion = c.nVersion;
	g_compressed.pBlock = c.bBlock ? &header : nullptr;
	// Kept for the playable case, in which the popup must close without touching its title.
	const std::wstring sBefore = Text(pPopup->title.text);
	SetSlot(eVlServerPostState_Done);
	Steps(1);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	EXPECT_EQ(Text(pPopup->title.text), c.bNewerMessage ? Title(1410) : sBefore);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
	if (!c.bNewerMessage)
	{
		// A playable challenge fades on to the accept screen, in challenge mode.
		EXPECT_EQ(g_eGameType, eGameTypeChallenge);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ChallengeAccept);
		return;
	}
	// An unplayable replay leaves the game mode and the next screen alone. The popup simply slides
	// out, and the screen below is the only form left on the stack.
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	Steps(17);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
}

// Version 4 can be played and 5 counts as newer. Without a block the header's 4 is out of reach,
// and the player gets the same message as for a newer replay.
INSTANTIATE_TEST_SUITE_P(UiFormPopupWaiting, UiFormPopupWaitingArrival, ::testing::Values(
	ArrivalCase{"Playable", true, 4, false},
	ArrivalCase{"Newer", true, 5, true},
	ArrivalCase{"NoBlock", false, 4, true}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST_F(UiFormPopupWaitingTest, CancelAsksAndNoResumesWithTheStateSetMeanwhile)
{
	pPopup->cancelButton.pfnClicked(&pPopup->cancelButton);
	// The plain screen, the waiting popup and the question on top of it.
	ASSERT_EQ(pManager->formStack.GetCount(), 3);
	UiFormPopupYesOrNo* pQuestion = static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	EXPECT_EQ(Text(pQuestion->title.text), Title(1406));
	EXPECT_EQ(pQuestion->pParent, pPopup);
	const int nDots = pPopup->nDots;
	// The challenge arrives while the question is open. A covered popup is not updated, so for 100
	// updates it neither adds dots nor reacts to the slot; the first update after the No picks the
	// arrival up.
	SetSlot(eVlServerPostState_Done);
	Steps(100);
	EXPECT_EQ(pPopup->nDots, nDots);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Open);

	pQuestion->noButton.pfnClicked(&pQuestion->noButton);
	Steps(1);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing) << "the arrival is handled next";
}

TEST_F(UiFormPopupWaitingTest, YesStopsWaitingAndLeavesTheRequestAlone)
{
	pPopup->cancelButton.pfnClicked(&pPopup->cancelButton);
	UiFormPopupYesOrNo* pQuestion = static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	Steps(17);
	pQuestion->yesButton.pfnClicked(&pQuestion->yesButton);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	// Yes ends only the waiting. The request goes on in its slot, so whoever starts the next fetch
	// has to deal with it.
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetChallenge].eState, eVlServerPostState_InProgress);
	Steps(17);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(pScreen->fAlpha, 1.0f);
}

// A final message is a sentence or two: it wraps at the title's own scale rather than being
// squeezed onto one line, even after the dots of a long wait narrowed the title.
TEST_F(UiFormPopupWaitingTest, AFinalMessageWrapsAtTheTitlesScale)
{
	for (const int32_t eState : {int32_t(eVlServerPostState_Failed), int32_t(3)})
	{
		SCOPED_TRACE(eState);
		// The first round leaves the count at -1, at which the popup ignores the slot. Resetting
		// it makes the popup wait again for the second state.
		pPopup->fElapsed = 0.0f;
		pPopup->nDots = 0;
		// Stands for the squeeze that a long row of dots leaves behind; the final message has to
		// bring the scale back to 0.65.
		pPopup->title.fScaleX = 0.4f;
		SetSlot(eState);
		Steps(1);
		ASSERT_EQ(pPopup->nDots, -1);
		RenderScreens(*pManager, *pFont, 0.0f);
		EXPECT_EQ(pPopup->title.fScaleX, 0.65f) << "drawn without squeezing";
		EXPECT_EQ(pPopup->title.fScaleY, 0.65f);
	}
}

TEST_F(UiFormPopupWaitingTest, ATurnedUiShowsThePopupUpright)
{
	const std::vector<Rgba> upright = RenderScreens(*pManager, *pFont, 0.0f);
	// Two empty images would also be equal, so the upright one must have something lit before the
	// turned one is compared with it.
	ASSERT_GT(CountLit(upright), 20);
	EXPECT_EQ(CountDifferent(upright, RenderScreens(*pManager, *pFont, 90.0f)), 0);
}

namespace
{

// The accept screen opens over the challenge's park: the park change runs once the fade has ended,
// and the challenge mode it turns off comes back.
class UiFormPopupWaitingAccept : public UiFormPopupWaitingTest, public ::testing::WithParamInterface<int32_t>
{
protected:
	// Puts the globals of this fixture back before the base class clears up. The old values come
	// from the const members, which are set when the fixture is constructed and so before SetUp
	// runs.
	void TearDown() override
	{
		g_challenge = ChallengeInfo();
		g_eCurrentWorld = nWorldBefore;
		g_game.nLastWorld = nLastWorldBefore;
		UiFormPopupWaitingTest::TearDown();
	}

	const int32_t nWorldBefore = g_eCurrentWorld;
	const int32_t nLastWorldBefore = g_game.nLastWorld;
};

TEST_P(UiFormPopupWaitingAccept, TheParkChangesOnlyToAParkOfTheTable)
{
	const int32_t nPark = GetParam();
	const bool bInTable = nPark >= 0 && nPark < k_nNumWorlds;
	g_challenge = ChallengeInfo();
	g_challenge.nPark = nPark;
	// The park already loaded changes nothing but the game's run: no park files are needed.
	g_eCurrentWorld = bInTable ? nPark : 2;
	// A marker that none of the parks tested here equals: if it is still there at the end, no park
	// change ran.
	g_game.nLastWorld = -5;
	SetSlot(eVlServerPostState_Done);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_ChallengeAccept), nullptr);
	EXPECT_EQ(g_game.nLastWorld, bInTable ? nPark : -5) << "Game::ChangeWorld ran with the challenge's park";
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	EXPECT_EQ(g_eCurrentWorld, bInTable ? nPark : 2);
}

// The park -1 lies below the table, so the loaded park stays 2 and the marker stays -5. A park of
// the table is loaded beforehand and must then show up as the last world.
INSTANTIATE_TEST_SUITE_P(Parks, UiFormPopupWaitingAccept, ::testing::Values(4, 25, -1));

}
