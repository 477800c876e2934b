#pragma once

#include <cstdint>

#include "online/VlServerReplies.h"

// The gifts already credited to an account, "gifts_<user id>.bin" in the documents folder (the
// save-file form: scrambled, checksum trailer). The server's acknowledgement of a gift is never
// confirmed, so a gift it lists again may have been credited already: the record tells, and the
// gift is then only acknowledged again. It keeps only gifts the server still lists, so it never
// holds more than one gift list.
struct CreditedGifts
{
	struct Entry
	{
		int32_t nGiftId = 0;
		int32_t bGlobal = 0;   // a global gift and an own gift may share an id
	};
	int32_t nCount = 0;
	Entry entries[k_nGiftsMax];

	bool Contains(const Gift& gift) const;
	// False when the record is full.
	bool Add(const Gift& gift);
};

// The record's file name for the account: "gifts_%lld.bin".
void CreditedGifts_FileName(int64_t nUserId, char* szName, int nSize);
// The account's record; a missing or damaged file, or one that lists more gifts than a gift list
// holds, reads as empty.
CreditedGifts CreditedGifts_Load(int64_t nUserId);
// Writes the record anew; false, with the old file kept, when it cannot be written.
bool CreditedGifts_Save(int64_t nUserId, const CreditedGifts& record);

// The answer to the question of gifts that would pass the balance cap: yes credits every pending
// currency gift (the cap kept by Stats::GiftStarCredits) and asks the main menu to show the new
// balance; no leaves them on the server for the next gift list.
void OnSCRedeemAnyway(bool bYes, void* pUser);
