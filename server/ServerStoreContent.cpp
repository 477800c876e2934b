/*
 * Stores and lists what players are sent or shown (challenges, news, gifts, assets, videos) and
 * records their views, sessions and daily activity. Most adders insert one row in a Write of their
 * own and return its id, or 0 on failure; the rest return whether the commit went through. Lists
 * copy rows into a vector, with the row limit applied by the statement. Parameters and columns are
 * addressed by number, so a changed statement needs the matching change here.
 */
#include "server/ServerStore.h"

#include "server/StoreQuery.h"
#include "server/StoreSchema.h"

// Stores the challenge without its recipients. Each of those is added by AddChallengeRecipient,
// which needs the id returned here, so this call comes first.
int64_t ServerStore::AddChallenge(int64_t nSenderId, const std::string& sTitle, const std::string& sMessage,
	int32_t nPark, int64_t nNow, const std::string& sReplay)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddChallenge));
		query.Int(1, nSenderId).Blob(2, sTitle).Blob(3, sMessage).Int(4, nPark).Int(5, nNow).Blob(6, sReplay);
		// A run without error is taken as a row inserted. The statement must keep to that, since
		// LastInsertId would otherwise give the id of an earlier row.
		if (query.Run())
			nId = pDb->LastInsertId();
	}
	return nId && write.Commit() ? nId : 0;
}

// Commits on its own, apart from the challenge: one recipient that fails leaves the challenge and
// the earlier recipients in place.
int64_t ServerStore::AddChallengeRecipient(int64_t nChallengeId, int64_t nUserId)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddRecipient));
		query.Int(1, nChallengeId).Int(2, nUserId);
		if (query.Run())
			nId = pDb->LastInsertId();
	}
	return nId && write.Commit() ? nId : 0;
}

namespace
{
// Attempts count down until a win, then every report counts up: a won challenge reads at least 2.
int32_t ChallengeResult(int64_t nReports, bool bWon)
{
	// The sign carries the outcome and the size the number of reports: 3 reports read -3 while
	// there is no win and 3 once there is one. No reports read 0.
	const int32_t nCount = StoreClampI32(nReports);
	return bWon ? nCount : -nCount;
}
}

// The fields are filled from columns 0 to 10 in the statement's order. Two of them, 8 and 9, make
// up the single nResult.
std::vector<StoreMail> ServerStore::ListMail(int64_t nUserId, int nMax)
{
	std::vector<StoreMail> mail;
	StoreQuery query(Prepared(eListMail));
	query.Int(1, nUserId).Int(2, nMax);
	while (query.Row())
	{
		StoreMail item;
		item.nDirection = static_cast<int>(query.ColumnInt(0));
		item.nOtherUserId = query.ColumnInt(1);
		item.sOtherName = query.ColumnBytes(2);
		item.nChallengeId = query.ColumnInt(3);
		item.nRecipientId = query.ColumnInt(4);
		item.sTitle = query.ColumnBytes(5);
		item.sMessage = query.ColumnBytes(6);
		item.nCreated = query.ColumnInt(7);
		// The same helper serves ReportChallengeResult, so the list and the answer to a report
		// show a challenge in the same way.
		item.nResult = ChallengeResult(query.ColumnInt(8), query.ColumnInt(9) != 0);
		item.nPark = StoreClampI32(query.ColumnInt(10));
		mail.push_back(std::move(item));
	}
	return mail;
}

// Both ids go into the statement, so a challenge that exists but yields no row for this user
// returns false, and pReplay is left as it was.
bool ServerStore::GetChallengeReplay(int64_t nChallengeId, int64_t nUserId, std::string* pReplay)
{
	StoreQuery query(Prepared(eChallengeReplay));
	query.Int(1, nChallengeId).Int(2, nUserId);
	if (!query.Row())
		return false;
	*pReplay = query.ColumnBytes(0);
	return true;
}

// Records the report, then reads the stored count and win flag back inside the same Write, so the
// result returned includes this report.
bool ServerStore::ReportChallengeResult(int64_t nChallengeId, int64_t nUserId, bool bWon, int32_t* pResult)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery report(Prepared(eReportResult));
		report.Int(1, nChallengeId).Int(2, nUserId).Int(3, bWon ? 1 : 0);
		// No changed row means there is nothing for this user to report on. More than one is
		// accepted.
		bOk = report.Run() && pDb->Changes() >= 1;
	}
	int32_t nResult = 0;
	if (bOk)
	{
		StoreQuery result(Prepared(eGetResult));
		result.Int(1, nChallengeId).Int(2, nUserId);
		bOk = result.Row();
		if (bOk)
			nResult = ChallengeResult(result.ColumnInt(0), result.ColumnInt(1) != 0);
	}
	// The result is handed over after the commit, so on false the caller's value is untouched and
	// no uncommitted count gets out.
	if (!bOk || !write.Commit())
		return false;
	*pResult = nResult;
	return true;
}

// The date is stored as the bytes given; nothing here parses or checks it.
int64_t ServerStore::AddNews(const std::string& sTitle, const std::string& sDate, const std::string& sText)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddNews));
		query.Blob(1, sTitle).Blob(2, sDate).Blob(3, sText);
		if (query.Run())
			nId = pDb->LastInsertId();
	}
	return nId && write.Commit() ? nId : 0;
}

// The limit is parameter 1 and the id bound parameter 2, the other way round from the lists of
// mail, gifts and videos, where the limit comes second. The braces below fill StoreNews by
// position, so its field order matters.
std::vector<StoreNews> ServerStore::ListNews(int nMax, int64_t nBelowId)
{
	std::vector<StoreNews> news;
	StoreQuery query(Prepared(eListNews));
	query.Int(1, nMax).Int(2, nBelowId);
	while (query.Row())
		news.push_back({query.ColumnInt(0), query.ColumnBytes(1), query.ColumnBytes(2), query.ColumnBytes(3)});
	return news;
}

int64_t ServerStore::AddGift(int64_t nUserId, int32_t nKind, int32_t nAmount, int64_t nNow)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddGift));
		query.Int(1, nUserId).Int(2, nKind).Int(3, nAmount).Int(4, nNow);
		if (query.Run())
			nId = pDb->LastInsertId();
	}
	return nId && write.Commit() ? nId : 0;
}

// StoreGift is filled by position from columns 0 to 3, the second of them turned into a bool.
// Reordering its fields would shift the values.
std::vector<StoreGift> ServerStore::ListGifts(int64_t nUserId, int nMax)
{
	std::vector<StoreGift> gifts;
	StoreQuery query(Prepared(eListGifts));
	query.Int(1, nUserId).Int(2, nMax);
	while (query.Row())
		gifts.push_back({query.ColumnInt(0), query.ColumnInt(1) != 0, StoreClampI32(query.ColumnInt(2)),
			StoreClampI32(query.ColumnInt(3))});
	return gifts;
}

bool ServerStore::SetGiftNonce(int64_t nUserId, const std::string& sNonce)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eSetNonce));
		// This is the one string in these methods bound as text; the others are bound as blobs.
		query.Int(1, nUserId).Text(2, sNonce);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::GetGiftNonce(int64_t nUserId, std::string* pNonce)
{
	StoreQuery query(Prepared(eGetNonce));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	*pNonce = query.ColumnBytes(0);
	return true;
}

// For callers that need not know why an acknowledgement failed: the reason is dropped.
bool ServerStore::AcknowledgeGift(int64_t nGiftId, int64_t nUserId)
{
	bool bLost = false;
	return AcknowledgeGift(nGiftId, nUserId, &bLost);
}

// Tells three outcomes apart. True means the acknowledgement was committed. False with *pLost
// false means there was nothing to acknowledge, and false with *pLost true means the store failed,
// so a valid acknowledgement may not have been kept.
bool ServerStore::AcknowledgeGift(int64_t nGiftId, int64_t nUserId, bool* pLost)
{
	Write write(*this);
	bool bRan = false, bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAckGift));
		query.Int(1, nGiftId).Int(2, nUserId);
		bRan = query.Run();
		// bRan and bOk are kept apart for the test below. A run that changes 0 rows gives true and
		// false, which is no loss; a run that changes 1 row but fails to commit gives true and
		// true, which is one. If the Write did not open, both stay false and that counts as a loss
		// too.
		bOk = bRan && pDb->Changes() == 1;
	}
	const bool bKept = bOk && write.Commit();
	// Nothing to acknowledge (not this user's gift, or acknowledged already) loses nothing.
	*pLost = !bKept && !(bRan && !bOk);
	return bKept;
}

// The change count is not tested; success means that the statement ran and was committed.
bool ServerStore::SetAsset(const StoreAsset& asset)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eSetAsset));
		query.Blob(1, asset.sName).Int(2, asset.nId).Int(3, asset.nVersion).Blob(4, asset.sFile);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

// The columns come as id, name, version, file, while SetAsset binds the name before the id. The
// name returned is the stored one, not a copy of the argument.
bool ServerStore::GetAsset(const std::string& sName, StoreAsset* pOut)
{
	StoreQuery query(Prepared(eGetAsset));
	query.Blob(1, sName);
	if (!query.Row())
		return false;
	pOut->nId = StoreClampI32(query.ColumnInt(0));
	pOut->sName = query.ColumnBytes(1);
	pOut->nVersion = StoreClampI32(query.ColumnInt(2));
	pOut->sFile = query.ColumnBytes(3);
	return true;
}

int64_t ServerStore::AddVideo(const StoreVideo& video)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddVideo));
		query.Int(1, video.nLevel);
		// The four values take parameters 2 to 5, so the strings start at 6.
		for (int i = 0; i < 4; ++i)
			query.Int(2 + i, video.anThousandths[i]);
		query.Blob(6, video.sTitle).Blob(7, video.sTag).Blob(8, video.sVideoId);
		if (query.Run())
			nId = pDb->LastInsertId();
	}
	return nId && write.Commit() ? nId : 0;
}

std::vector<StoreVideo> ServerStore::ListVideos(int32_t nLevel, int nMax)
{
	std::vector<StoreVideo> videos;
	StoreQuery query(Prepared(eListVideos));
	query.Int(1, nLevel).Int(2, nMax);
	while (query.Row())
	{
		StoreVideo video;
		video.nLevel = StoreClampI32(query.ColumnInt(0));
		// One lower than in AddVideo, because columns count from 0 and parameters from 1: the
		// values are columns 1 to 4 and the strings start at 5.
		for (int i = 0; i < 4; ++i)
			video.anThousandths[i] = StoreClampI32(query.ColumnInt(1 + i));
		video.sTitle = query.ColumnBytes(5);
		video.sTag = query.ColumnBytes(6);
		video.sVideoId = query.ColumnBytes(7);
		videos.push_back(std::move(video));
	}
	return videos;
}

// Like AddSession and AddDailyActivity, this returns no id and does not check the change count, so
// a run that added nothing is still a success.
bool ServerStore::AddVideoView(int64_t nUserId, const std::string& sVideoId, int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddVideoView));
		query.Int(1, nUserId).Blob(2, sVideoId).Int(3, nNow);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::AddSession(int64_t nUserId, int32_t nCount, int32_t nSeconds, const std::string& sDate, int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddSession));
		query.Int(1, nUserId).Int(2, nCount).Int(3, nSeconds).Blob(4, sDate).Int(5, nNow);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

// The time is passed on as it is; which day it belongs to is not worked out here.
bool ServerStore::AddDailyActivity(int64_t nUserId, int32_t nPlatform, int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		StoreQuery query(Prepared(eAddDau));
		query.Int(1, nUserId).Int(2, nPlatform).Int(3, nNow);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}
