/*
 * Checks the names given to the screen factories and the record of which screens were constructed.
 * A factory's pfnCreate notes the factory as it builds its screen, and
 * ScreenFactories_NoteConstructed makes the same kind of note without building one. The record is
 * global and outlives the screens, so a test that reads it clears it first. Reading goes by age:
 * index 0 is the oldest entry kept.
 */
#include "ScreenFixture.h"

#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/online/UiFormPopupDownloadItem.h"
#include "screens/online/UiFormPopupReattachFacebook.h"

#include <set>
#include <string>

namespace
{

class ScreenFactoriesTest : public ScreenFixture
{
};

}

TEST_F(ScreenFactoriesTest, EveryNamedScreenHasItsOwnName)
{
	// A newly named factory has to be added here by hand; one left out is simply not checked.
	UiFormFactory* const apFactories[] = {&FormFactory_Main, &FormFactory_Reset, &FormFactory_TrickBook,
		&FormFactory_GapBook, &FormFactory_Skateparks, &FormFactory_Customise, &FormFactory_Achievements,
		&FormFactory_HelpAndOptions, &FormFactory_News, &FormFactory_ServerLogin, &FormFactory_ServerFirstLogin,
		&FormFactory_Challenges, &FormFactory_LeaderboardList, &FormFactory_Leaderboard, &FormFactory_ReplayScore,
		&FormFactory_Missions, &FormFactory_MissionIntro,
		&FormFactory_ReplayEdit, &FormFactory_Empty, &FormFactory_PopupMessage, &FormFactory_YesOrNo,
		&FormFactory_Help, &FormFactory_Options, &FormFactory_Credits, &FormFactory_LanguageSelect,
		&FormFactory_SkateboardSelect, &FormFactory_WheelColour, &FormFactory_BoardCustomisation,
		&FormFactory_PicturePicker, &FormFactory_PurchaseDeck, &FormFactory_PopupDownloadingItem,
		&FormFactory_PopupAppliedItem, &FormFactory_ChallengeAccept, &FormFactory_ChallengeSend,
		&FormFactory_ChallengesView, &FormFactory_ChallengeIntro, &FormFactory_ReattachFacebook,
		&FormFactory_ServerAccounts,
		&FormFactory_PrivacyStatement};
	// The set drops duplicates, so its size equals the array's only when all names differ.
	std::set<std::string> names;
	for (UiFormFactory* pFactory : apFactories)
	{
		const char* szName = ScreenFactories_GetName(pFactory);
		// A null name must stop the test here, because building a std::string from null is
		// undefined.
		ASSERT_NE(szName, nullptr);
		names.insert(szName);
	}
	EXPECT_EQ(names.size(), std::size(apFactories));
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_Main), "Main");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_TrickBook), "TrickBook");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_PopupMessage), "PopupMessage");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_HelpAndOptions), "HelpAndOptions");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_Options), "Options");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_LanguageSelect), "LanguageSelect");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_WheelColour), "WheelColour");
	EXPECT_STREQ(ScreenFactories_GetName(&FormFactory_PicturePicker), "PicturePicker");
	// Having no name is a valid answer: both the invalid factory and a null pointer give null.
	EXPECT_EQ(ScreenFactories_GetName(&FormFactory_Invalid), nullptr);
	EXPECT_EQ(ScreenFactories_GetName(nullptr), nullptr);
}

TEST_F(ScreenFactoriesTest, ConstructedScreensAreNotedInOrder)
{
	ScreenFactories_ClearNoted();
	// The entries are factory addresses, so they still compare equal after the screens are
	// deleted.
	delete FormFactory_TrickBook.pfnCreate();
	delete FormFactory_Reset.pfnCreate();
	ASSERT_EQ(ScreenFactories_GetNotedTotal(), 2);
	EXPECT_EQ(ScreenFactories_GetNoted(0), &FormFactory_TrickBook);
	EXPECT_EQ(ScreenFactories_GetNoted(1), &FormFactory_Reset);
	// With two entries, 2 is the first index past the end; it and a negative index give null.
	EXPECT_EQ(ScreenFactories_GetNoted(2), nullptr);
	EXPECT_EQ(ScreenFactories_GetNoted(-1), nullptr);
}

// Past the ring's size the oldest go first; the newest 64 stay in order.
TEST_F(ScreenFactoriesTest, TheRingKeepsTheNewest)
{
	ScreenFactories_ClearNoted();
	for (int n = 0; n < k_nScreenRingSize + 3; ++n)
		ScreenFactories_NoteConstructed(n % 2 == 0 ? &FormFactory_Main : &FormFactory_Reset);
	// The total counts all notes since the clearing, 67 for a ring of 64, not the entries still
	// held.
	EXPECT_EQ(ScreenFactories_GetNotedTotal(), k_nScreenRingSize + 3);
	// Entry 3 of all was Reset (odd); it is now the oldest kept.
	EXPECT_EQ(ScreenFactories_GetNoted(0), &FormFactory_Reset);
	// The newest entry is n = 66, which is even and so Main; counted from the oldest, n = 3, it
	// has index 63.
	EXPECT_EQ(ScreenFactories_GetNoted(k_nScreenRingSize - 1), &FormFactory_Main);
	EXPECT_EQ(ScreenFactories_GetNoted(k_nScreenRingSize), nullptr);
	ScreenFactories_ClearNoted();
	EXPECT_EQ(ScreenFactories_GetNoted(0), nullptr);
}
