/*
 * Drives g_game.UpdateGifts() over hand-built gift lists and checks the star-credit balance, the
 * revokeGift.php requests on a scripted transport and the popup on top. NewList() marks a reply as
 * arrived, AddGift() fills it, an UpdateGifts() call consumes it, and OnSCRedeemAnyway() then
 * answers for gifts that would pass the cap. The tests work on process-wide state such as g_stats,
 * g_vlServerGiftList and VlServer_nUserId, so the fixture prepares and clears it around each one.
 * The later tests follow the record of credited gifts on disk through lost acknowledgements,
 * account changes and damaged files.
 */
#include "game/progress/GameGifts.h"

#include "screens/ScreenFixture.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormMain.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "support/FakeTransport.h"
#include "support/HeapCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

constexpr int32_t k_nCap = Stats::k_nStarCreditsCap;

// The gift handling of one account (user 5) on a scripted transport, in the menus, with a gift
// list that has just arrived; the progress record starts at its defaults.
class Gifts : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = 5;
		// Saved before the next line clears it; TearDown() puts it back for the tests that follow.
		pfnNoticeBefore = Stats::s_pfnStarCreditsNotice;
		Stats::s_pfnStarCreditsNotice = nullptr;
		g_eGameMode = eGameModeMenus;
		// A menu screen is open, as in the menus it always is: the popups open over it.
		pMenu = Push(new UiFormZembra(&FormFactory_Main, true));
		NewList();
	}

	void TearDown() override
	{
		Stats::s_pfnStarCreditsNotice = pfnNoticeBefore;
		s_bCheckingForGifts = bCheckingBefore;
		UiFormMain::s_bRefreshSC = bRefreshBefore;
		g_vlServerGiftList = GiftList();
		// The transport is a member of this fixture and dies with it, so the server code must let
		// go of its pointer here.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		ScreenFixture::TearDown();
	}

	// A fresh gift list as the server's reply leaves it: nothing handled yet.
	static void NewList()
	{
		// AddGift() appends at nCount, so it relies on a fresh list starting with a count of zero.
		g_vlServerGiftList = GiftList();
		// The token of this reply; Acknowledged() expects every acknowledgement to send it back.
		std::strcpy(g_vlServerGiftList.szResponse, "r9");
		// Gifts are credited only when the request is done and the flag below says a list is
		// awaited; UpdateGifts() clears the flag once it has dealt with the list.
		g_postStateDataArray[eVlServerPost_GetAllGifts].eState = eVlServerPostState_Done;
		s_bCheckingForGifts = true;
	}

	static void AddGift(int32_t nId, bool bGlobal, int32_t nKind, int32_t nAmount)
	{
		// Gifts keep the order of the calls, which lets a test put an own gift ahead of a global
		// one. Callers must stay within the capacity of the list.
		GiftList& list = g_vlServerGiftList;
		Gift& gift = list.gifts[list.nCount++];
		gift.nGiftId = nId;
		gift.bGlobal = bGlobal ? 1 : 0;
		gift.nKind = nKind;
		gift.nPayloadLength = 4;
		// The amount travels as the four raw bytes of an int32_t, which is why the payload length
		// is 4.
		std::memcpy(gift.payload, &nAmount, 4);
	}

	// Play has no screen open.
	void Play()
	{
		// The stack drops its pointer before the form is freed, so the manager is not left holding
		// a deleted form.
		pManager->formStack.Clear();
		delete pMenu;
		pMenu = nullptr;
		g_eGameMode = eGameModePlay;
	}

	static void SetBalance(int32_t nBalance)
	{
		g_stats.nStarCredits = nBalance;
		// The balance is the sum of two fields; with this one at zero, nBalance is the whole of
		// it.
		g_stats.nStarCreditsOtherDevices = 0;
	}
	// Widened before the addition, so two large int32_t parts cannot overflow.
	static int64_t Balance() { return int64_t(g_stats.nStarCredits) + g_stats.nStarCreditsOtherDevices; }

	// The acknowledgements sent, as "<gift id>/<global>", oldest first.
	std::vector<std::string> Acknowledged() const
	{
		std::vector<std::string> acks;
		for (const FakeTransport::Started& s : transport.started)
		{
			if (s.request.sUrl.find("/revokeGift.php") == std::string::npos)
				continue;
			const std::string sBody = transport.BodyText(s);
			EXPECT_NE(sBody.find("&response=r9&"), std::string::npos) << sBody;
			// 7 is the length of "giftId=" and the 8 below that of "&global=": a body with
			// "giftId=21&global=0" gives "21/0". The global flag is read to the end of the body,
			// so it has to be the last field.
			const size_t nId = sBody.find("giftId=") + 7;
			const size_t nGlobal = sBody.find("&global=", nId);
			acks.push_back(sBody.substr(nId, nGlobal - nId) + "/" + sBody.substr(nGlobal + 8));
		}
		return acks;
	}

	// The message popup on top, or "" when none is.
	std::wstring Message() const
	{
		UiForm* pTop = pManager->GetTopForm();
		// The factory's address tells the kind of form, and has to be checked before the cast
		// below.
		if (pTop == nullptr || pTop->pIdentity != &FormFactory_PopupMessage)
			return L"";
		return Text(static_cast<UiFormZembra*>(pTop)->title.text);
	}
	bool Asked() const
	{
		UiForm* pTop = pManager->GetTopForm();
		return pTop != nullptr && pTop->pIdentity == &FormFactory_YesOrNo;
	}
	static std::wstring T(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	std::string RecordPath(int64_t nUserId) const
	{
		return temp.sDocuments + "/gifts_" + std::to_string(nUserId) + ".bin";
	}

	FakeTransport transport;
	UiFormZembra* pMenu = nullptr;
	void (*pfnNoticeBefore)(int) = nullptr;
	// Initialised when the fixture is built, before SetUp() calls NewList(), so it holds the flag
	// as it was before the test.
	const bool bCheckingBefore = s_bCheckingForGifts;
	const bool bRefreshBefore = UiFormMain::s_bRefreshSC;
};

}   // namespace

TEST_F(Gifts, GlobalGiftsFirstAndWhatPassesTheCapWaitsForYes)
{
	// Own gift 21 comes first in the list, but global gift 20 is handled first: its 100 fill the
	// gap exactly and are credited. The 50 of gift 21 would then pass the cap, so it is neither
	// credited nor acknowledged until the player answers.
	SetBalance(k_nCap - 100);
	AddGift(21, false, 0, 50);
	AddGift(20, true, 0, 100);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), k_nCap) << "the global gift reaches the cap exactly";
	EXPECT_EQ(Acknowledged(), std::vector<std::string>{"20/1"});
	ASSERT_TRUE(Asked());
	// One popup reports both sums, the 100 credited and the 50 waiting. The wording is looked up
	// by text id, so the check does not depend on the language.
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion),
		T(284) + L" 100" + T(287) + T(285) + L" 50" + T(287));
	EXPECT_EQ(UiFormPopupYesOrNo::s_pfnOnYesOrNo, &OnSCRedeemAnyway);

	OnSCRedeemAnyway(false, nullptr);
	EXPECT_EQ(Acknowledged(), std::vector<std::string>{"20/1"}) << "no leaves it for the next list";
	EXPECT_FALSE(UiFormMain::s_bRefreshSC);

	OnSCRedeemAnyway(true, nullptr);
	// Yes accepts the gift although the balance is already full: nothing of its 50 is added, yet
	// it is acknowledged and so used up.
	EXPECT_EQ(Balance(), k_nCap) << "the cap holds";
	EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"20/1", "21/0"}));
	EXPECT_TRUE(UiFormMain::s_bRefreshSC);
	OnSCRedeemAnyway(true, nullptr);
	EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"20/1", "21/0"})) << "a handled gift is not acknowledged twice";
}

TEST_F(Gifts, GiftsBelowTheCapAreCreditedWithOneMessage)
{
	SetBalance(1000);
	AddGift(1, false, 0, 30);
	AddGift(2, true, 0, 20);
	AddGift(3, false, -1, 500);   // of no kind this game knows: neither refused nor credited
	AddGift(4, true, 0, 10);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 1060);
	// Globals 2 and 4 go before own gift 1, each group in list order; 20 + 10 + 30 make the 60 of
	// the single message. Gift 3 is not acknowledged either.
	EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"2/1", "4/1", "1/0"}));
	EXPECT_EQ(Message(), T(284) + L" 60" + T(287));
	EXPECT_FALSE(UiFormMain::s_bRefreshSC);
}

TEST_F(Gifts, NothingCreditedAsksWithTheOtherText)
{
	// Only 10 credits fit, so neither the 20 nor the 30 does. With nothing credited the question
	// starts with text 288 instead of 284 and names the waiting sum of 50.
	SetBalance(k_nCap - 10);
	AddGift(5, true, 0, 20);
	AddGift(6, false, 0, 30);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), k_nCap - 10);
	EXPECT_TRUE(Acknowledged().empty());
	ASSERT_TRUE(Asked());
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion), T(288) + L" 50" + T(287));
}

TEST_F(Gifts, PendingGiftsPastWhatAnIntHoldsShowTheirWholeSum)
{
	// Both large gifts wait, and their sum, 2 * 2147483647 = 4294967294, is more than an int32_t
	// holds. Gift 7 still fits its 5 under the cap, so a gift that waits does not stop a smaller
	// one after it.
	SetBalance(k_nCap - 10);
	AddGift(5, true, 0, INT32_MAX);
	AddGift(6, false, 0, INT32_MAX);
	AddGift(7, false, 0, 5);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), k_nCap - 5);
	ASSERT_TRUE(Asked());
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion),
		T(284) + L" 5" + T(287) + T(285) + L" 4294967294" + T(287));
}

struct HeldBackCase
{
	const char* szName;
	GameMode eMode;
};

// GoogleTest finds this overload by the argument type and prints the case's name in its output
// instead of raw bytes.
void PrintTo(const HeldBackCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GiftsHeldBack : public Gifts, public ::testing::WithParamInterface<HeldBackCase>
{
};

TEST_P(GiftsHeldBack, AGiftTheGameCannotOpenHoldsBackTheWholeList)
{
	if (GetParam().eMode == eGameModePlay)
		Play();
	SetBalance(0);
	AddGift(1, true, 0, 100);
	// Kind 1 stops the whole list, unlike kind -1, which is merely passed over. Global gift 1
	// would be credited first, and its missing credit shows that the kinds are checked before
	// anything is paid out.
	AddGift(2, false, 1, 0);
	AddGift(3, false, 0, 100);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 0);
	EXPECT_TRUE(Acknowledged().empty());
	EXPECT_EQ(Message(), T(283));
	EXPECT_EQ(g_eGameMode, eGameModeMenus) << "play is left for the pass-through screen";
	EXPECT_FALSE(std::filesystem::exists(RecordPath(5)));
}

INSTANTIATE_TEST_SUITE_P(Modes, GiftsHeldBack, ::testing::Values(
	HeldBackCase{"in the menus", eGameModeMenus},
	HeldBackCase{"in play", eGameModePlay}));

TEST_F(Gifts, InPlayThePassThroughScreenOpensUnderTheMessage)
{
	Play();
	SetBalance(0);
	AddGift(1, true, 0, 100);
	g_game.UpdateGifts();
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	const UiForm* pTop = pManager->GetTopForm();
	// Asserted, not expected, because the lines below dereference both pointers.
	ASSERT_NE(pTop, nullptr);
	ASSERT_NE(pTop->pParent, nullptr);
	EXPECT_EQ(static_cast<const UiForm*>(pTop->pParent)->pIdentity, &FormFactory_Empty);
	EXPECT_EQ(Message(), T(284) + L" 100" + T(287));
}

struct ListStateCase
{
	const char* szName;
	int32_t eState;
	// The value expected in s_bCheckingForGifts after the first call: only a running request
	// leaves the list awaited.
	bool bStillWaiting;
	int64_t nCredited;
};

void PrintTo(const ListStateCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GiftListStates : public Gifts, public ::testing::WithParamInterface<ListStateCase>
{
};

TEST_P(GiftListStates, AListIsHandledOnceItsRequestEndedAndOnlyOnce)
{
	const ListStateCase& c = GetParam();
	SetBalance(0);
	AddGift(1, false, 0, 40);
	// Replaces the done state set by NewList(). A failed or idle request ends the wait without
	// crediting, even though the list holds a gift.
	g_postStateDataArray[eVlServerPost_GetAllGifts].eState = c.eState;
	g_game.UpdateGifts();
	EXPECT_EQ(s_bCheckingForGifts, c.bStillWaiting);
	EXPECT_EQ(Balance(), c.nCredited);

	// The same list again, as if its gifts had not been handled: only a new reply counts.
	g_vlServerGiftList.gifts[0].bHandled = 0;
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), c.nCredited);
}

INSTANTIATE_TEST_SUITE_P(Replies, GiftListStates, ::testing::Values(
	ListStateCase{"still running", eVlServerPostState_InProgress, true, 0},
	ListStateCase{"failed", eVlServerPostState_Failed, false, 0},
	ListStateCase{"never asked", eVlServerPostState_Idle, false, 0},
	ListStateCase{"done", eVlServerPostState_Done, false, 40}));

TEST_F(Gifts, AGiftWhoseAcknowledgementGotLostIsNotCreditedAgain)
{
	SetBalance(0);
	AddGift(7, false, 0, 100);
	AddGift(8, true, 0, 5);
	g_game.UpdateGifts();
	ASSERT_EQ(Balance(), 105);
	ASSERT_EQ(Acknowledged(), (std::vector<std::string>{"8/1", "7/0"}));

	// A restart: the server still lists both, as their acknowledgements never reached it.
	transport.started.clear();
	NewList();
	AddGift(7, false, 0, 100);
	AddGift(8, true, 0, 5);
	AddGift(9, false, 0, 1);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 106) << "only the new gift";
	// Gifts 7 and 8 are found in the record, so they are acknowledged again without credit. They
	// go in list order ahead of the newly credited gift 9, not global first.
	EXPECT_EQ(Acknowledged(), (std::vector<std::string>{"7/0", "8/1", "9/0"}));

	// The server has forgotten 7 and 8: they leave the record, which keeps 9.
	transport.started.clear();
	NewList();
	AddGift(9, false, 0, 1);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 106);
	EXPECT_EQ(Acknowledged(), std::vector<std::string>{"9/0"});
	const CreditedGifts record = CreditedGifts_Load(5);
	// Handling a list also prunes the record to the ids the server still sends, which keeps it no
	// longer than a list.
	ASSERT_EQ(record.nCount, 1);
	EXPECT_EQ(record.entries[0].nGiftId, 9);

	// A gift with a forgotten id is new again.
	NewList();
	AddGift(7, false, 0, 100);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 206);
}

TEST_F(Gifts, TheRecordIsPerAccountAndTellsGlobalFromOwnGifts)
{
	SetBalance(0);
	AddGift(7, false, 0, 100);
	g_game.UpdateGifts();
	ASSERT_EQ(Balance(), 100);

	NewList();
	// The record matches on id and global flag together, so own gift 7 does not block this one:
	// 100 + 10 = 110.
	AddGift(7, true, 0, 10);   // a global gift of the same number is another gift
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 110);

	// The record file is chosen by user id. Account 6 has none yet, so own gift 7 counts as new
	// there.
	VlServer_nUserId = 6;
	NewList();
	AddGift(7, false, 0, 100);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 210) << "another account's gift";
	EXPECT_TRUE(std::filesystem::exists(RecordPath(6)));
}

TEST_F(Gifts, AnUnwritableRecordStillCreditsAndAcknowledges)
{
	// The record's file is a folder: it cannot be written, and the gift is still credited and
	// acknowledged (the one time a lost acknowledgement could credit it again).
	std::filesystem::create_directories(RecordPath(5));
	SetBalance(0);
	AddGift(3, false, 0, 10);
	g_game.UpdateGifts();
	EXPECT_EQ(Balance(), 10);
	EXPECT_EQ(Acknowledged(), std::vector<std::string>{"3/0"});
	std::filesystem::remove_all(RecordPath(5));

	// The failed write left no trace of gift 3, so it is credited a second time: 10 + 10 = 20.
	// With the folder gone the record is now written.
	NewList();
	AddGift(3, false, 0, 10);
	g_game.UpdateGifts();
	ASSERT_EQ(Balance(), 20);
	ASSERT_TRUE(std::filesystem::exists(RecordPath(5)));
	EXPECT_EQ(CreditedGifts_Load(5).nCount, 1);
}

struct DamagedRecordCase
{
	const char* szName;
	int nCut;            // bytes cut off the end
	int nFlip;           // a byte changed at this offset, -1 none
	int nExtra;          // bytes added at the end
};

void PrintTo(const DamagedRecordCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DamagedGiftRecord : public Gifts, public ::testing::WithParamInterface<DamagedRecordCase>
{
};

TEST_P(DamagedGiftRecord, ReadsAsEmpty)
{
	const DamagedRecordCase& c = GetParam();
	CreditedGifts record;
	Gift gift;
	gift.nGiftId = 4;
	record.Add(gift);
	ASSERT_TRUE(CreditedGifts_Save(5, record));
	// Proves that the undamaged file loads, so an empty result further down can only come from the
	// damage.
	ASSERT_EQ(CreditedGifts_Load(5).nCount, 1) << "the record as written";

	std::vector<char> bytes;
	{
		// The block closes the stream before the same file is opened for writing.
		std::ifstream in(RecordPath(5), std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// Cuts or lengthens the image in one step; added bytes are filled with 0x11. The flip below is
	// an XOR with a non-zero value, so it is sure to change the byte.
	bytes.resize(bytes.size() - size_t(c.nCut) + size_t(c.nExtra), '\x11');
	if (c.nFlip >= 0)
		bytes[size_t(c.nFlip)] ^= 0x5A;
	{
		std::ofstream out(RecordPath(5), std::ios::binary | std::ios::trunc);
		out.write(bytes.data(), std::streamsize(bytes.size()));
	}
	EXPECT_EQ(CreditedGifts_Load(5).nCount, 0);
}

// A record of one gift takes 14 bytes: count 4, entry 8, trailer 2. Cutting 14 therefore leaves an
// empty file, offset 0 lies in the count and offset 5 in the id at bytes 4 to 7.
INSTANTIATE_TEST_SUITE_P(Files, DamagedGiftRecord, ::testing::Values(
	DamagedRecordCase{"cut short", 3, -1, 0},
	DamagedRecordCase{"an id changed", 0, 5, 0},
	DamagedRecordCase{"the count changed", 0, 0, 0},
	DamagedRecordCase{"bytes after the trailer", 0, -1, 4},
	DamagedRecordCase{"empty", 14, -1, 0}));

TEST_F(Gifts, ACountLargerThanAGiftListReadsAsEmpty)
{
	// Written by hand in the record's own form: a count of six with six entries.
	File file;
	ASSERT_TRUE(file.Load("gifts_5.bin", File::eModeWrite, File::eLocationDocuments));
	// Both switches are set before the first write so that they cover every field. The checksum is
	// then valid, and the count alone is left as the reason to refuse the file.
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteS32(k_nGiftsMax + 1);
	for (int i = 0; i <= k_nGiftsMax; ++i)
	{
		file.WriteS32(i);
		file.WriteS32(0);
	}
	file.WriteCheckSum();
	ASSERT_TRUE(file.Close());
	EXPECT_EQ(CreditedGifts_Load(5).nCount, 0);
}

TEST_F(Gifts, AFrameWithNothingToDoAllocatesNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	AddGift(1, false, 0, 10);
	g_postStateDataArray[eVlServerPost_GetAllGifts].eState = eVlServerPostState_InProgress;
	HeapCounter_Start();
	g_game.UpdateGifts();   // the list is still on its way
	s_bCheckingForGifts = false;
	g_game.UpdateGifts();   // nothing awaited
	// Counting stops before the checks, so allocations made by the test macros are not included.
	const int nAllocations = HeapCounter_Stop();
	EXPECT_EQ(nAllocations, 0);
	EXPECT_EQ(Balance(), 0);
}
