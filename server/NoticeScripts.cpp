/*
 * Answers the game's requests for news, gifts, assets and video challenges, and records the
 * sessions, daily activity and video views it reports. A handler checks its request fields first,
 * then the user or the room left, and only then touches the store and replies. Where RequireUser
 * or HasRoom says no, the handler returns without adding a reply of its own. Lists go out in
 * binary with their count ahead of the items. Listing and revoking gifts are tied together by a
 * nonce kept in the store.
 */
#include "server/NoticeScripts.h"

#include "server/ServerRandom.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace
{
const char* const k_szSignageAsset = "signage_texture";
const int32_t k_nGiftListVersion = 1;
const int32_t k_nVideoListVersion = 1;
const int k_nMaxNews = 5;
const int k_nMaxGifts = 5;
const int k_nMaxVideos = 5;
const size_t k_nMaxShortText = 255;
}

void NoticeScripts_GetNews(ScriptContext& ctx)
{
	int64_t nMax = 0, nSkipId = 0, nUserId = 0;
	// The lower and upper bounds on maxNews make the later cast to int lossless.
	if (!ctx.IntField("maxNews", 0, INT32_MAX, &nMax) || !ctx.IntField("skipId", INT32_MIN, INT32_MAX, &nSkipId))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId, true))
		return;
	// A request for 20 items gets at most 5, one for 3 at most 3. The store takes skipId as an
	// upper bound on ids, with 0 for no bound, so a game can page back through older news.
	const std::vector<StoreNews> news = ctx.store.ListNews(std::min<int>(static_cast<int>(nMax), k_nMaxNews), nSkipId);
	WireWriter writer;
	writer.WriteI32(static_cast<int32_t>(news.size()));
	for (const StoreNews& item : news)
	{
		writer.WriteI32(static_cast<int32_t>(item.nId));
		writer.WriteTerminatedText(item.sTitle);
		writer.WriteTerminatedText(item.sDate);
		writer.WriteTerminatedText(item.sText);
	}
	ctx.Binary(writer);
}

void NoticeScripts_GetAllGifts(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	// With true the call can succeed without an account, so the id still has to be tested before
	// it is used for gifts.
	if (!ctx.RequireUser(&nUserId, true))
		return;
	// Without an account nothing could acknowledge a gift, so nobody gets any.
	const std::vector<StoreGift> gifts = nUserId > 0 ? ctx.store.ListGifts(nUserId, k_nMaxGifts) : std::vector<StoreGift>();
	std::string sNonce;
	// The nonce must be stored before the list goes out, or the game would hold gifts it could not
	// acknowledge. A caller without an account still gets a nonce, because the reply has a fixed
	// place for it.
	if (!ServerRandom_Hex(8, &sNonce) || (nUserId > 0 && !ctx.store.SetGiftNonce(nUserId, sNonce)))
	{
		ctx.Error(500);
		return;
	}
	WireWriter writer;
	writer.WriteI32(k_nGiftListVersion);
	writer.WriteI32(static_cast<int32_t>(gifts.size()));
	writer.WriteTerminatedText(sNonce);
	for (const StoreGift& gift : gifts)
	{
		writer.WriteI32(static_cast<int32_t>(gift.nId));
		writer.WriteI32(gift.bGlobal ? 1 : 0);
		writer.WriteI32(gift.nKind);
		writer.WriteI32(4);
		writer.WriteI32(gift.nAmount);
	}
	ctx.Binary(writer);
}

void NoticeScripts_RevokeGift(ScriptContext& ctx)
{
	int64_t nGiftId = 0, nUserId = 0;
	const std::string* psResponse = ctx.Field("response");
	if (!psResponse || !ctx.IntField("giftId", INT64_MIN / 2, INT64_MAX / 2, &nGiftId))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	// Only the latest listing's nonce counts: an acknowledgement replayed from an older listing,
	// or one for a gift this user was never shown, changes nothing.
	// An acknowledgement the store did not keep is answered as failed, so that the game asks again.
	std::string sNonce;
	// Stays false when the nonce is absent or different, so a stale acknowledgement is answered Ok
	// just like a kept one.
	bool bLost = false;
	// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
	// sides. Its running time does not tell where the two differ.
	if (ctx.store.GetGiftNonce(nUserId, &sNonce) && sNonce.size() == psResponse->size() &&
		CRYPTO_memcmp(sNonce.data(), psResponse->data(), sNonce.size()) == 0)
		ctx.store.AcknowledgeGift(nGiftId, nUserId, &bLost);
	if (bLost)
	{
		ctx.Error(500);
		return;
	}
	ctx.Ok();
}

void NoticeScripts_GetAssetInfo(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	const std::string* psAsset = ctx.Field("asset");
	if (!psAsset)
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId, true))
		return;
	StoreAsset asset;
	if (!ctx.store.GetAsset(*psAsset, &asset))
	{
		// Only the signage name has a built-in answer; another name the store lacks is not found.
		if (*psAsset != k_szSignageAsset)
		{
			ctx.NotFound();
			return;
		}
		// The universal signage picture our tools make, until an operator names another.
		asset = StoreAsset{0, k_szSignageAsset, 0, "signage_universal.jpg"};
	}
	WireWriter writer;
	// A negative id goes out as 0, the id the built-in signage carries: -3 becomes 0.
	writer.WriteI32(std::max(asset.nId, 0));
	writer.WriteTerminatedText(asset.sName);
	writer.WriteI32(asset.nVersion);
	writer.WriteTerminatedText(asset.sFile);
	ctx.Binary(writer);
}

void NoticeScripts_GetVideoChallenges(ScriptContext& ctx)
{
	int32_t nLevel = 0;
	if (!ctx.Int32Field("level", &nLevel))
	{
		ctx.Malformed();
		return;
	}
	const std::vector<StoreVideo> videos = ctx.store.ListVideos(nLevel, k_nMaxVideos);
	WireWriter writer;
	writer.WriteI32(k_nVideoListVersion);
	writer.WriteI32(static_cast<int32_t>(videos.size()));
	for (const StoreVideo& video : videos)
	{
		writer.WriteI32(video.nLevel);
		// No count is written, since there are always four numbers; 1500 stands for 1.5.
		for (int32_t n : video.anThousandths)
			writer.WriteI32(n);
		writer.WriteTerminatedText(video.sTitle);
		writer.WriteTerminatedText(video.sTag);
		writer.WriteTerminatedText(video.sVideoId);
	}
	ctx.Binary(writer);
}

void NoticeScripts_PostSessionTimes(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	int32_t nCount = 0, nSeconds = 0;
	const std::string* psDate = ctx.Field("date");
	// The date's pointer is tested before its size is read. A date of 255 bytes passes, one of 256
	// is malformed.
	if (!ctx.IntField("userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !ctx.Int32Field("sessionCount", &nCount) ||
		!ctx.Int32Field("sessionTime", &nSeconds) || !psDate || psDate->size() > k_nMaxShortText)
	{
		ctx.Malformed();
		return;
	}
	// Reports take no credential, so anyone can send them: they stop where newcomers' rows do, or
	// they alone could fill the disk and refuse every player.
	if (!ctx.HasRoom(true))
		return;
	if (!ctx.store.AddSession(nUserId, nCount, nSeconds, *psDate, ctx.nNow))
	{
		ctx.Error(500);
		return;
	}
	ctx.Ok();
}

void NoticeScripts_Dau(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	int32_t nPlatform = 0;
	if (!ctx.IntField("userId", INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !ctx.Int32Field("platform", &nPlatform))
	{
		ctx.Malformed();
		return;
	}
	// This report reads no credential either, so it stops at the newcomers' limit, as session
	// times do.
	if (!ctx.HasRoom(true))
		return;
	if (!ctx.store.AddDailyActivity(nUserId, nPlatform, ctx.nNow))
	{
		ctx.Error(500);
		return;
	}
	ctx.Ok();
}

void NoticeScripts_VideoViewed(ScriptContext& ctx)
{
	int64_t nUserId = 0;
	const std::string* psVideo = ctx.Field("videoId");
	if (!psVideo || psVideo->empty() || psVideo->size() > k_nMaxShortText)
	{
		ctx.Malformed();
		return;
	}
	StoreAccount account;
	// RequireUser has to run first, as it fills the id the second half reads. A viewer without an
	// account counts as a newcomer, and IsNewcomer is then not asked.
	if (!ctx.RequireUser(&nUserId, true) || !ctx.HasRoom(nUserId <= 0 || ctx.IsNewcomer(nUserId, &account)))
		return;
	if (!ctx.store.AddVideoView(nUserId, *psVideo, ctx.nNow))
	{
		ctx.Error(500);
		return;
	}
	ctx.Ok();
}
