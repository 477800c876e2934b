/*
 * Takes in scores with their replays, tells the game whether a score would improve its day, and
 * serves boards and single replays. Posting reads a binary body in a fixed order, while the other
 * handlers read named fields. Table, level and mode are checked before a StoreBoardKey is built
 * from them, and the key, narrowed to a period where one is asked for, selects the scores the
 * store looks at. A board's entries carry score ids, and such an id is what fetches the replay.
 */
#include "server/ScoreScripts.h"

#include "server/ServerDates.h"
#include "server/StoreRoom.h"

#include "protocol/BoardKeys.h"

#include <algorithm>

namespace
{
// Sent as the last post's date when there is none, so that the field still holds a date.
const char* const k_szNeverPosted = "1970-01-01 00:00:00";
const int32_t k_nPostHighScoreMagic = 1001;
const int32_t k_nLeaderboardMagic = 1000;

// Only the boards the game has are kept: a made-up table, level or mode would be a board of its
// own, which its one poster leads and which no reclaim could take back.
bool IsGameBoard(std::string_view sTable, int64_t nLevelId, int64_t nMode)
{
	return BoardKeys_IsTable(sTable) && BoardKeys_IsMode(nLevelId, nMode);
}

// The period fields keep their defaults, so the key covers all time until SetPeriod narrows it.
StoreBoardKey BoardKey(const std::string& sLeaderboard, int32_t nLevelId, int32_t nMode)
{
	StoreBoardKey key;
	key.sLeaderboard = sLeaderboard;
	key.nLevelId = nLevelId;
	key.nMode = nMode;
	return key;
}

// Period 0 all time, 1 this calendar month, 2 this week (from Monday), 3 today (server-local).
bool SetPeriod(StoreBoardKey* pKey, int64_t nPeriod, int64_t nNow)
{
	// A period out of range leaves the key as it was. The callers here pass 3 or a field already
	// held to 0 to 3, and so do not look at the result.
	if (nPeriod < eStorePeriod_AllTime || nPeriod >= eStorePeriod_Count)
		return false;
	*pKey = ScoreStore::PeriodKey(*pKey, static_cast<StorePeriod>(nPeriod), nNow);
	return true;
}

// Top and friends entries share this layout. The user id goes as decimal text, unlike the score
// id.
void WriteBoardEntry(WireWriter& writer, const StoreRankedScore& entry)
{
	writer.WriteI32(entry.nRank);
	writer.WriteI32(entry.nScore);
	writer.WriteI32(static_cast<int32_t>(entry.nScoreId));
	writer.WriteTerminatedText(std::to_string(entry.nUserId));
	writer.WriteTerminatedText(entry.sName);
}
}

void ScoreScripts_PostHighScore(ScriptContext& ctx)
{
	WireReader reader(reinterpret_cast<const uint8_t*>(ctx.request.sBody.data()), ctx.request.sBody.size());
	int32_t nMagic = 0, nGameId = 0, nLevelId = 0, nMode = 0, nScore = 0, nZero = 0;
	std::string_view sUserId, sCredential, sLeaderboard;
	const uint8_t* pReplay = nullptr;
	size_t nReplayLength = 0;
	int64_t nUserId = 0;
	// The reads follow the order of the body, and moving one would misread all after it. The game
	// id and nZero are read only to get past them. The last two tests use values read earlier in
	// the chain, so they must stay at its end.
	if (!reader.TryReadI32(&nMagic) || nMagic != k_nPostHighScoreMagic || !reader.TryReadI32(&nGameId) ||
		!reader.TryReadI32(&nLevelId) || !reader.TryReadI32(&nMode) || !reader.ReadText(&sUserId) ||
		!reader.ReadText(&sCredential) || !reader.ReadText(&sLeaderboard) || !reader.TryReadI32(&nScore) ||
		!reader.TryReadI32(&nZero) || !ScriptContext::ReadReplayTail(reader, &pReplay, &nReplayLength) ||
		!ScriptContext::ParseInt(sUserId, INT64_MIN / 2, INT64_MAX / 2, &nUserId) || !IsGameBoard(sLeaderboard, nLevelId, nMode))
	{
		ctx.Malformed();
		return;
	}
	const StoreBoardKey key = BoardKey(std::string(sLeaderboard), nLevelId, nMode);
	// The credential is checked before the limits on posting are weighed, and nothing is stored
	// unless both agree.
	if (!ctx.AcceptReplayPost(nUserId, sCredential, pReplay, nReplayLength) ||
		!ctx.MayPostScore(nUserId, key, nScore, nReplayLength))
		return;
	const std::string sReplay(reinterpret_cast<const char*>(pReplay), nReplayLength);
	StoreRankedScore ranked;
	// The rank is that of the user's best of all time, not of this post: after 900 by a player
	// whose best is 1200, the answer is the rank of 1200.
	if (!ctx.store.AddScore(nUserId, key, nScore, ctx.nNow, sReplay) || !ctx.store.GetRank(key, nUserId, &ranked))
	{
		ctx.Error(500);
		return;
	}
	ctx.Json(JsonWriter().Int("rank", ranked.nRank));
}

void ScoreScripts_CanPostHighScore(ScriptContext& ctx)
{
	int32_t nLevelId = 0, nMode = 0, nScore = 0;
	const std::string* psLeaderboard = ctx.Field("leaderboard");
	int64_t nUserId = 0;
	if (!ctx.Int32Field("levelId", &nLevelId) || !ctx.Int32Field("mode", &nMode) || !ctx.Int32Field("score", &nScore) ||
		!psLeaderboard || !IsGameBoard(*psLeaderboard, nLevelId, nMode))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	StoreBoardKey allTime = BoardKey(*psLeaderboard, nLevelId, nMode);
	StoreBoardKey today = allTime;
	// Period 3 is the day; allTime stays untouched because today is a copy.
	SetPeriod(&today, 3, ctx.nNow);
	int32_t nTopScore = 0, nTodayScore = 0;
	int64_t nPosted = 0, nLastPost = 0;
	const bool bTop = ctx.store.GetBestScore(nUserId, allTime, &nTopScore, &nPosted);
	const bool bToday = ctx.store.GetBestScore(nUserId, today, &nTodayScore, &nPosted);
	const bool bLast = ctx.store.GetLastPost(nUserId, allTime, &nLastPost);
	// Compared with today's best and not the best of all time, since a lesser score can still lead
	// the day. With 500 today, 501 gives 1 and 500 gives 0; with no score today the answer is 1.
	ctx.Json(JsonWriter().Int("canUpdate", !bToday || nScore > nTodayScore ? 1 : 0)
		.Text("lastPostDate", bLast ? ServerDates_Format(nLastPost, true) : std::string(k_szNeverPosted))
		.Text("currentDate", ServerDates_Format(ctx.nNow, true))
		.Int("topScore", bTop ? nTopScore : 0)
		.Int("todayScore", bToday ? nTodayScore : 0)
		.Int("levelId", nLevelId));
}

void ScoreScripts_GetLeaderboardData(ScriptContext& ctx)
{
	const std::string* psLeaderboard = ctx.Field("leaderboard");
	int64_t nTopCount = 0, nFriendCount = 0, nPeriod = 0, nUserId = 0;
	int32_t nLevelId = -1, nMode = 0;
	// The level may be left out, and nLevelId then stays -1; if it is sent it has to parse.
	if (!psLeaderboard || !BoardKeys_IsTable(*psLeaderboard) || !ctx.IntField("topCount", 0, INT32_MAX, &nTopCount) ||
		!ctx.IntField("friendCount", 0, INT32_MAX, &nFriendCount) || !ctx.Int32Field("mode", &nMode) ||
		!ctx.IntField("timeperiod", 0, 3, &nPeriod) || (ctx.Field("levelId") && !ctx.Int32Field("levelId", &nLevelId)))
	{
		ctx.Malformed();
		return;
	}
	// A game that has not chosen a board yet asks without a level, and reads an empty one.
	const bool bNoLevel = !ctx.Field("levelId");
	// Without a level there is no board to check the mode against, so it is only held to 0 or 1.
	if (bNoLevel ? nMode < 0 || nMode > 1 : !BoardKeys_IsMode(nLevelId, nMode))
	{
		ctx.Malformed();
		return;
	}
	if (!ctx.RequireUser(&nUserId))
		return;
	StoreBoardKey key = BoardKey(*psLeaderboard, nLevelId, nMode);
	SetPeriod(&key, nPeriod, ctx.nNow);

	// Friends are the token's other social identities that play here under a linked account.
	std::vector<int64_t> friendIds;
	const std::string* psToken = ctx.Field("facebookAT");
	StoreSocialUser socialUser;
	// A missing or unknown token is no error: the friends part of the reply is just empty.
	if (psToken && ctx.social.FindByToken(*psToken, &socialUser))
	{
		for (const StoreSocialUser& other : ctx.store.ListOtherSocialUsers(socialUser.nId, SocialProvider::k_nMaxFriends))
		{
			// Identities with no linked account have no scores to show and are passed over.
			if (other.nLinkedUserId > 0)
				friendIds.push_back(other.nLinkedUserId);
		}
	}
	StoreLeaderboard board;
	// Both counts are cut to the same number of places, however many the game asks for. They were
	// held within 0 to INT32_MAX above, so the casts lose nothing.
	if (!ctx.store.GetLeaderboard(key, nUserId, std::min<int>(static_cast<int>(nTopCount), k_nStoreRoomBoardPlaces), friendIds,
			std::min<int>(static_cast<int>(nFriendCount), k_nStoreRoomBoardPlaces), &board))
	{
		ctx.Error(500);
		return;
	}
	WireWriter writer;
	writer.WriteI32(k_nLeaderboardMagic);
	writer.WriteI32(board.nTotal);
	// Rank 0 is the store's sign for no score in the period; the game is told rank -1, score 0 and
	// score id -1.
	const bool bRanked = board.own.nRank > 0;
	writer.WriteI32(bRanked ? board.own.nRank : -1);
	writer.WriteI32(bRanked ? board.own.nScore : 0);
	writer.WriteI32(bRanked ? static_cast<int32_t>(board.own.nScoreId) : -1);
	writer.WriteI32(static_cast<int32_t>(board.top.size()));
	for (const StoreRankedScore& entry : board.top)
		WriteBoardEntry(writer, entry);
	writer.WriteI32(static_cast<int32_t>(board.friends.size()));
	for (const StoreRankedScore& entry : board.friends)
		WriteBoardEntry(writer, entry);
	ctx.Binary(writer);
}

void ScoreScripts_GetLeaderboardUserData(ScriptContext& ctx)
{
	int64_t nScoreId = 0;
	std::string sReplay;
	if (!ctx.IntField("scoreId", INT64_MIN / 2, INT64_MAX / 2, &nScoreId))
	{
		ctx.Malformed();
		return;
	}
	// A replay emptied (its score is nobody's best any more, or a full store took it back) is gone.
	if (nScoreId <= 0 || !ctx.store.GetScoreReplay(nScoreId, &sReplay) || sReplay.empty())
	{
		ctx.NotFound();
		return;
	}
	ctx.Binary(sReplay);
}
