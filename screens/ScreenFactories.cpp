/*
 * Gives screen factories printable names and remembers which screens were constructed lately. A
 * factory is identified by its address alone, both in the name table and in the ring of noted
 * screens. A single running total drives the ring: it picks the slot to write, tells how many
 * entries are kept and locates the oldest. The state is file-wide and has no locking, so calls
 * must not overlap between threads.
 */
#include "screens/ScreenFactories.h"

#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupDropDownBox.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/online/UiFormPopupDownloadItem.h"
#include "screens/online/UiFormPopupReattachFacebook.h"
#include "screens/online/UiFormPopupWaiting.h"

namespace
{

struct NamedFactory
{
	const UiFormFactory* pFactory;
	const char* szName;
};

// Holds addresses, not copies, so the table does not depend on the factories having been
// constructed first. A factory left out of it gets a null name.
const NamedFactory k_aNames[] = {
	{&FormFactory_Main, "Main"},
	{&FormFactory_Reset, "Reset"},
	{&FormFactory_ReplayEdit, "ReplayEdit"},
	{&FormFactory_Missions, "Missions"},
	{&FormFactory_MissionFinished, "MissionFinished"},
	{&FormFactory_MissionIntro, "MissionIntro"},
	{&FormFactory_News, "News"},
	{&FormFactory_WorldLoadFail, "WorldLoadFail"},
	{&FormFactory_ServerFirstLogin, "ServerFirstLogin"},
	{&FormFactory_ChallengeAccept, "ChallengeAccept"},
	{&FormFactory_ChallengeSend, "ChallengeSend"},
	{&FormFactory_ChallengesView, "ChallengesView"},
	{&FormFactory_ChallengeIntro, "ChallengeIntro"},
	{&FormFactory_TrickBook, "TrickBook"},
	{&FormFactory_GapBook, "GapBook"},
	{&FormFactory_Skateparks, "Skateparks"},
	{&FormFactory_Customise, "Customise"},
	{&FormFactory_SkateboardSelect, "SkateboardSelect"},
	{&FormFactory_WheelColour, "WheelColour"},
	{&FormFactory_BoardCustomisation, "BoardCustomisation"},
	{&FormFactory_PicturePicker, "PicturePicker"},
	{&FormFactory_PurchaseDeck, "PurchaseDeck"},
	{&FormFactory_Achievements, "Achievements"},
	{&FormFactory_HelpAndOptions, "HelpAndOptions"},
	{&FormFactory_ServerLogin, "ServerLogin"},
	{&FormFactory_ServerAccounts, "ServerAccounts"},
	{&FormFactory_Challenges, "Challenges"},
	{&FormFactory_LeaderboardList, "LeaderboardList"},
	{&FormFactory_Leaderboard, "Leaderboard"},
	{&FormFactory_ReplayScore, "ReplayScore"},
	{&FormFactory_Help, "Help"},
	{&FormFactory_Options, "Options"},
	{&FormFactory_Credits, "Credits"},
	{&FormFactory_LanguageSelect, "LanguageSelect"},
	{&FormFactory_Empty, "Empty"},
	{&FormFactory_PopupMessage, "PopupMessage"},
	{&FormFactory_YesOrNo, "YesOrNo"},
	{&FormFactory_PopupDropDownBox, "PopupDropDownBox"},
	{&FormFactory_PopupDownloadingChallenge, "PopupDownloadingChallenge"},
	{&FormFactory_PopupDownloadingItem, "PopupDownloadingItem"},
	{&FormFactory_PopupAppliedItem, "PopupAppliedItem"},
	{&FormFactory_ReattachFacebook, "ReattachFacebook"},
	{&FormFactory_PrivacyStatement, "PrivacyStatement"},
};

const UiFormFactory* s_apNoted[k_nScreenRingSize] = {};
// Counts past the ring size and is reduced only when indexing, so it also tells how many entries
// were overwritten.
int32_t s_nNotedTotal = 0;

}

const char* ScreenFactories_GetName(const UiFormFactory* pFactory)
{
	for (const NamedFactory& named : k_aNames)
	{
		if (named.pFactory == pFactory)
			return named.szName;
	}
	return nullptr;
}

void ScreenFactories_NoteConstructed(const UiFormFactory* pFactory)
{
	// Once the ring is full this slot holds the oldest entry, which is the one replaced.
	s_apNoted[s_nNotedTotal % k_nScreenRingSize] = pFactory;
	++s_nNotedTotal;
}

int32_t ScreenFactories_GetNotedTotal()
{
	return s_nNotedTotal;
}

const UiFormFactory* ScreenFactories_GetNoted(int32_t n)
{
	// Until the ring has filled, only the slots written so far count as kept.
	const int32_t nKept = s_nNotedTotal < k_nScreenRingSize ? s_nNotedTotal : k_nScreenRingSize;
	if (n < 0 || n >= nKept)
		return nullptr;
	// After 70 notes 64 are kept, so n = 0 reads slot 6, the oldest, and n = 63 reads slot 5, the
	// newest.
	return s_apNoted[(s_nNotedTotal - nKept + n) % k_nScreenRingSize];
}

void ScreenFactories_ClearNoted()
{
	// The old pointers stay in the slots, but with a total of 0 every index is out of range until
	// new notes overwrite them.
	s_nNotedTotal = 0;
}
