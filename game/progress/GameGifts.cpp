/*
 * Credits the currency gifts listed by the server to the player's star credits and records them
 * per account, so that a gift listed again can be recognised. Game::UpdateGifts waits for the
 * requested list, settles what earlier runs left open, credits what fits under the balance cap and
 * tells the player the sums. Gifts that would pass the cap stay pending until the player answers a
 * question, which OnSCRedeemAnyway handles. Both paths go through Credit, whose order of
 * crediting, recording and acknowledging must be kept.
 */
#include "game/progress/GameGifts.h"

#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormMain.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"

#include <cstdio>

namespace
{

enum GiftText : int
{
	eTextCannotOpen = 283,
	eTextGiven = 284,
	eTextMoreWaiting = 285,
	eTextUnit = 287,
	eTextWaiting = 288,
};

constexpr int k_nMessageCapacity = 1024;

int64_t Balance()
{
	// Credits earned on other devices count towards the cap too. The first operand is widened so
	// that the sum is made in 64 bits.
	return int64_t(g_stats.nStarCredits) + g_stats.nStarCreditsOtherDevices;
}

// The reply's reader refuses a currency gift without a positive amount in its first four bytes.
int32_t Amount(const Gift& gift)
{
	// The amount is stored lowest byte first: the bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000.
	// The bytes are widened to unsigned before shifting so that the top one cannot shift into a
	// sign bit.
	const uint8_t* p = gift.payload;
	return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

bool Pending(const Gift& gift)
{
	return gift.nKind == 0 && !gift.bHandled;
}

void Acknowledge(Gift& gift)
{
	// The gift is marked at once, without waiting for the server's reply, so Pending rejects it
	// for as long as this list is in memory.
	VlServer_PostRevokeGift(g_vlServerGiftList.szResponse, gift.nGiftId, gift.bGlobal);
	gift.bHandled = 1;
}

// The credit is written down before the server hears of it: a lost acknowledgement then costs
// one more acknowledgement, never a second credit.
void Credit(Gift* const* ppGifts, int nCount, int nAmount)
{
	Stats::GiftStarCredits(nAmount, false);
	// The record is read from disk for each call, so entries added by an earlier call in the same
	// pass are kept when it is written back.
	CreditedGifts record = CreditedGifts_Load(VlServer_nUserId);
	for (int i = 0; i < nCount; ++i)
		if (!record.Contains(*ppGifts[i]))
			record.Add(*ppGifts[i]);
	CreditedGifts_Save(VlServer_nUserId, record);
	for (int i = 0; i < nCount; ++i)
		Acknowledge(*ppGifts[i]);
}

// Gifts of an earlier run whose acknowledgement got lost are acknowledged again, uncredited, and
// gifts the server no longer lists leave the record.
void SettleCreditedGifts()
{
	// The record is rebuilt from the current list. With 5, 7 and 9 recorded and 7 and 12 listed, 7
	// is acknowledged and kept, 12 is left for crediting, and 5 and 9 drop out.
	const CreditedGifts record = CreditedGifts_Load(VlServer_nUserId);
	if (record.nCount == 0)
		return;
	GiftList& list = g_vlServerGiftList;
	const int nListed = list.nCount < k_nGiftsMax ? list.nCount : k_nGiftsMax;
	CreditedGifts kept;
	for (int i = 0; i < nListed; ++i)
	{
		Gift& gift = list.gifts[i];
		if (gift.nKind != 0 || !record.Contains(gift) || kept.Contains(gift))
			continue;
		kept.Add(gift);
		if (!gift.bHandled)
			Acknowledge(gift);
	}
	// What is kept is a subset of the record, so a differing count is enough to show that the file
	// needs rewriting.
	if (kept.nCount != record.nCount)
		CreditedGifts_Save(VlServer_nUserId, kept);
}

void LeavePlay()
{
	if (g_eGameMode == eGameModePlay)
		g_game.GoToMenuFromGame(&FormFactory_Empty);
}

// Several gifts of the largest amount a reply may carry add up to more than an int holds: the
// player is shown the sum, not what is left of it after a wrap.
struct AmountDigits
{
	// The longest 64-bit value takes 20 characters with its sign, plus the terminator. Returning
	// the buffer in a struct keeps it alive until the end of the formatting call that uses it.
	char szDigits[24];
};

AmountDigits Digits(int64_t nAmount)
{
	AmountDigits digits;
	std::snprintf(digits.szDigits, sizeof digits.szDigits, "%lld", static_cast<long long>(nAmount));
	return digits;
}

const wchar_t* Text(int nTextId)
{
	return g_localisationManager.GetText(nTextId).GetChars();
}

}   // namespace

bool CreditedGifts::Contains(const Gift& gift) const
{
	// The flag is reduced to 0 or 1 on both sides, so any non-zero bGlobal in a gift matches a
	// stored 1.
	for (int i = 0; i < nCount; ++i)
		if (entries[i].nGiftId == gift.nGiftId && entries[i].bGlobal == (gift.bGlobal ? 1 : 0))
			return true;
	return false;
}

bool CreditedGifts::Add(const Gift& gift)
{
	if (nCount >= k_nGiftsMax)
		return false;
	entries[nCount].nGiftId = gift.nGiftId;
	entries[nCount].bGlobal = gift.bGlobal ? 1 : 0;
	++nCount;
	return true;
}

void CreditedGifts_FileName(int64_t nUserId, char* szName, int nSize)
{
	std::snprintf(szName, size_t(nSize), "gifts_%lld.bin", static_cast<long long>(nUserId));
}

CreditedGifts CreditedGifts_Load(int64_t nUserId)
{
	char szName[64];
	CreditedGifts_FileName(nUserId, szName, sizeof(szName));
	CreditedGifts record;
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return record;
	// Both settings must match those of CreditedGifts_Save and be in place before the first read.
	file.bScramble = true;
	file.bCheckSum = true;
	const int32_t nCount = file.ReadS32();
	// The count is checked before the loop because it decides how far the fixed entries array is
	// filled.
	if (nCount < 0 || nCount > k_nGiftsMax)
		return CreditedGifts();
	record.nCount = nCount;
	for (int i = 0; i < nCount; ++i)
	{
		record.entries[i].nGiftId = file.ReadS32();
		record.entries[i].bGlobal = file.ReadS32() != 0 ? 1 : 0;
	}
	// The checksum is read first, as it follows the entries; only then must the position equal the
	// file size, which rejects trailing bytes. One failed test discards the whole record, not just
	// the bad entry.
	const bool bGood = file.ReadCheckSum() && !file.HasFailed() && file.Tell() == file.GetSize();
	file.Close();
	return bGood ? record : CreditedGifts();
}

bool CreditedGifts_Save(int64_t nUserId, const CreditedGifts& record)
{
	char szName[64];
	CreditedGifts_FileName(nUserId, szName, sizeof(szName));
	File file;
	if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteS32(record.nCount);
	for (int i = 0; i < record.nCount; ++i)
	{
		file.WriteS32(record.entries[i].nGiftId);
		file.WriteS32(record.entries[i].bGlobal);
	}
	file.WriteCheckSum();
	return file.Close();
}

void Game::UpdateGifts()
{
	if (!s_bCheckingForGifts)
		return;
	// While the request runs the flag stays set and the next call looks again. In any other state
	// it is cleared, so a list is handled once and a failed request is not retried here.
	const int32_t eState = g_postStateDataArray[eVlServerPost_GetAllGifts].eState;
	if (eState == eVlServerPostState_InProgress)
		return;
	s_bCheckingForGifts = false;
	if (eState != eVlServerPostState_Done)
		return;

	GiftList& list = g_vlServerGiftList;
	const int nListed = list.nCount < k_nGiftsMax ? list.nCount : k_nGiftsMax;
	for (int i = 0; i < nListed; ++i)
	{
		// A gift this game cannot open holds back the whole list until the game is updated.
		if (list.gifts[i].nKind >= 1)
		{
			LeavePlay();
			if (g_pUiManager)
				g_pUiManager->DoPopupMessage(g_localisationManager.GetText(eTextCannotOpen), nullptr, nullptr);
			return;
		}
	}
	// This has to run before the crediting below: gifts it acknowledges become handled, and the
	// loops then skip them.
	SettleCreditedGifts();

	Gift* apGlobal[k_nGiftsMax];
	int nGlobal = 0;
	int64_t nTotal = 0;
	for (int i = 0; i < nListed; ++i)
	{
		Gift& gift = list.gifts[i];
		if (Pending(gift) && gift.bGlobal)
		{
			apGlobal[nGlobal++] = &gift;
			nTotal += Amount(gift);
		}
	}
	int64_t nCredited = 0;
	int64_t nPending = 0;
	// Global gifts are credited together or not at all, own gifts one by one. With room for 100,
	// global gifts of 60 and 50 both wait, while own gifts of 60 and 50 leave just the 50 waiting.
	if (Balance() + nTotal <= Stats::k_nStarCreditsCap)
	{
		if (nGlobal > 0)
			Credit(apGlobal, nGlobal, int(nTotal));
		nCredited = nTotal;
	}
	else
	{
		nPending = nTotal;
	}
	for (int i = 0; i < nListed; ++i)
	{
		Gift& gift = list.gifts[i];
		if (!Pending(gift) || gift.bGlobal)
			continue;
		const int32_t nAmount = Amount(gift);
		if (Balance() + nAmount <= Stats::k_nStarCreditsCap)
		{
			Gift* pGift = &gift;
			Credit(&pGift, 1, nAmount);
			nCredited += nAmount;
		}
		else
		{
			nPending += nAmount;
		}
	}

	wchar_t szMessage[k_nMessageCapacity];
	int nLength = 0;
	szMessage[0] = 0;
	if (nCredited > 0)
	{
		kwprintf(szMessage, k_nMessageCapacity, L"%ls %hs%ls", Text(eTextGiven), Digits(nCredited).szDigits,
			Text(eTextUnit));
		// The length is counted so that the second sentence can be appended at the terminator,
		// within the capacity that is left.
		while (szMessage[nLength] != 0)
			++nLength;
	}
	if (nPending >= 1)
	{
		kwprintf(szMessage + nLength, static_cast<unsigned long>(k_nMessageCapacity - nLength), L"%ls %hs%ls",
			Text(nCredited > 0 ? eTextMoreWaiting : eTextWaiting), Digits(nPending).szDigits, Text(eTextUnit));
	}
	// Nothing credited and nothing waiting means no popup, and a run in play is not interrupted.
	if (szMessage[0] == 0)
		return;
	LeavePlay();
	WString message;
	message = szMessage;
	if (nPending >= 1)
		UiFormPopupYesOrNo_AreYouSure(message, OnSCRedeemAnyway, nullptr, false);
	else if (g_pUiManager)
		g_pUiManager->DoPopupMessage(message, nullptr, nullptr);
}

void OnSCRedeemAnyway(bool bYes, void*)
{
	if (!bYes)
		return;
	// The list is walked afresh when the answer comes. Gifts credited before the question are
	// handled by then and skipped; each remaining one is credited, recorded and acknowledged on
	// its own.
	GiftList& list = g_vlServerGiftList;
	const int nListed = list.nCount < k_nGiftsMax ? list.nCount : k_nGiftsMax;
	for (int i = 0; i < nListed; ++i)
	{
		Gift* pGift = &list.gifts[i];
		if (Pending(*pGift))
			Credit(&pGift, 1, Amount(*pGift));
	}
	UiFormMain::s_bRefreshSC = true;
}
