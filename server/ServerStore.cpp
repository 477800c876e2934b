#include "server/ServerStore.h"

#include <openssl/crypto.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

enum ServerStore::Statement : int
{
	eAddUser, eGetUserName, eSetUserName,
	eAddCredential, eTrimCredentials, eListCredentials,
	eAddSocialUser, eSocialByIdentity, eSocialById, eAddSocialToken, eTrimSocialTokens, eSocialByToken,
	eSocialOfUser, eUnlinkUser, eLinkSocial, eOtherSocialUsers, eSocialByFoldedIdentity,
	eAddScore, eBestScore, eLastPost, eBoardTotal, eBoardTop, eUsersAhead, eScoreReplay,
	eUpsertBest, eBestsTop, eBestsWithin, eBestsOwn,
	eUpsertPeriod, eExpirePeriod, eUserBests, eEmptyReplay, ePeriodTop, ePeriodWithin, ePeriodOwn,
	eBucketAdd, eBucketDrop, eBucketTotal, eBucketsAbove,
	eCountPosts, eCountChallenges, eSetSocialSecret, eGetSocialSecret,
	eAddChallenge, eAddRecipient, eListMail, eChallengeReplay, eReportResult, eGetResult,
	eAddNews, eListNews, eAddGift, eListGifts, eSetNonce, eGetNonce, eAckGift,
	eSetAsset, eGetAsset, eAddVideo, eListVideos, eAddVideoView, eAddSession, eAddDau, eStoreBytes,
	eBegin, eCommit, eSavepoint, eRelease, eRollbackTo,
	eTieCountAll, eTieCountPeriod, eTieRebuildAll, eTieRebuildPeriod, eTieAdd, eTieDropZero, eTieDropScore,
	eNoteSeen, eGetAccount, eReclaimCandidates, eUserPlaces, eEmptyUserScores, eEmptyUserChallenges,
	eStatementCount
};

namespace
{
// Ties in a table go to the earlier post, then to the earlier row, so every rank is unique.
#define BOARD_WHERE "leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND posted >= ?4 AND posted < ?5"
#define BOARD_ORDER "score DESC, posted, id"
#define PERIOD_WHERE "leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND period = ?5 AND start = ?4"

// The bests that tie with a score ahead of one posted at ?8 (score id ?9): the earlier posts, then
// the earlier rows of the same second. Where two bests or more share a score, rank_ties counts them
// by the time they were posted at three spans (a slot of each holding 2^24, 2^16 and 2^8 seconds,
// and each slot 256 of the next span's): a rank adds up the slots before the post's own at each
// span and counts the rows of its own 256 seconds alone, however many players tie with it.
#define TIE_SPANS "(VALUES(0, 24), (1, 16), (2, 8))"
#define TIES_AHEAD(TABLE, WHERE) \
	"(SELECT COALESCE(SUM(n), 0) FROM rank_ties WHERE " PERIOD_WHERE " AND score = ?7 AND span = 0 AND " \
	"slot < (?8 >> 24)) + (SELECT COALESCE(SUM(n), 0) FROM rank_ties WHERE " PERIOD_WHERE " AND score = ?7 AND " \
	"span = 1 AND slot >= ((?8 >> 24) << 8) AND slot < (?8 >> 16)) + (SELECT COALESCE(SUM(n), 0) FROM rank_ties " \
	"WHERE " PERIOD_WHERE " AND score = ?7 AND span = 2 AND slot >= ((?8 >> 16) << 8) AND slot < (?8 >> 8)) + " \
	"(SELECT COUNT(*) FROM " TABLE " WHERE " WHERE " AND score = ?7 AND posted >= ((?8 >> 8) << 8) AND posted < ?8) + " \
	"(SELECT COUNT(*) FROM " TABLE " WHERE " WHERE " AND score = ?7 AND posted = ?8 AND score_id < ?9)"

const char* const k_aszStatements[] = {
	// eAddUser: ids in order from 1, never past the largest the game's 32-bit fields hold. The
	// largest id is read from the end of the table's own index: an aggregate of the table with a
	// condition on it would read every account.
	"INSERT INTO users(id, name, created, seen) SELECT n + 1, ?1, ?2, ?2 FROM "
		"(SELECT COALESCE((SELECT MAX(id) FROM users), 0) AS n) WHERE n < ?3",
	"SELECT name FROM users WHERE id = ?1",
	"UPDATE users SET name = ?2 WHERE id = ?1",
	"INSERT INTO credentials(user_id, digest, created) VALUES(?1, ?2, ?3)",
	"DELETE FROM credentials WHERE user_id = ?1 AND id NOT IN "
		"(SELECT id FROM credentials WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)",
	"SELECT digest FROM credentials WHERE user_id = ?1",
	"INSERT INTO social_users(id, identity, name) SELECT COALESCE(MAX(id), ?3 - 1) + 1, ?1, ?2 FROM social_users",
	"SELECT id, identity, name, COALESCE(user_id, 0) FROM social_users WHERE identity = ?1",
	"SELECT id, identity, name, COALESCE(user_id, 0) FROM social_users WHERE id = ?1",
	"INSERT INTO social_tokens(social_id, digest, created) VALUES(?1, ?2, ?3)",
	"DELETE FROM social_tokens WHERE social_id = ?1 AND id NOT IN "
		"(SELECT id FROM social_tokens WHERE social_id = ?1 ORDER BY id DESC LIMIT ?2)",
	"SELECT s.id, s.identity, s.name, COALESCE(s.user_id, 0), t.digest FROM social_tokens t "
		"JOIN social_users s ON s.id = t.social_id WHERE t.digest = ?1",
	"SELECT id, identity, name, COALESCE(user_id, 0) FROM social_users WHERE user_id = ?1",
	"UPDATE social_users SET user_id = NULL WHERE user_id = ?1",
	"UPDATE social_users SET user_id = ?2 WHERE id = ?1",
	// Read in the order of the names' index, the first ?2 rows and no more.
	"SELECT id, identity, name, COALESCE(user_id, 0) FROM social_users INDEXED BY social_users_name WHERE id <> ?1 "
		"ORDER BY name, id LIMIT ?2",
	// Two rows at most: enough to tell one identity from names a store of before kept apart.
	"SELECT id, identity, name, COALESCE(user_id, 0) FROM social_users WHERE lower(identity) = lower(?1) ORDER BY id LIMIT 2",
	"INSERT INTO scores(user_id, leaderboard, level_id, mode, score, posted, replay) VALUES(?6, ?1, ?2, ?3, ?7, ?8, ?9)",
	"SELECT id, score, posted FROM scores WHERE " BOARD_WHERE " AND user_id = ?6 ORDER BY " BOARD_ORDER " LIMIT 1",
	"SELECT MAX(posted) FROM scores INDEXED BY scores_board_user_time "
		"WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND user_id = ?6",
	"SELECT COUNT(DISTINCT user_id) FROM scores WHERE " BOARD_WHERE,
	"WITH period_bests AS (SELECT id, user_id, score, posted, "
		"ROW_NUMBER() OVER (PARTITION BY user_id ORDER BY " BOARD_ORDER ") AS n FROM scores WHERE " BOARD_WHERE ") "
		"SELECT pb.id, pb.user_id, pb.score, u.name FROM period_bests pb JOIN users u ON u.id = pb.user_id "
		"WHERE pb.n = 1 ORDER BY pb.score DESC, pb.posted, pb.id LIMIT ?6",
	// Users with any score that beats the given one: their best beats it too.
	"SELECT COUNT(DISTINCT user_id) FROM scores WHERE " BOARD_WHERE " AND user_id <> ?6 AND "
		"(score > ?7 OR (score = ?7 AND (posted < ?8 OR (posted = ?8 AND id < ?9))))",
	"SELECT replay FROM scores WHERE id = ?1",
	// The all-time table keeps each user's best as it is posted, so the table most asked for is read
	// from an index instead of being ranked from every score.
	"INSERT INTO bests(leaderboard, level_id, mode, user_id, score, posted, score_id) VALUES(?1, ?2, ?3, ?6, ?7, ?8, ?9) "
		"ON CONFLICT(leaderboard, level_id, mode, user_id) DO UPDATE SET score = excluded.score, "
		"posted = excluded.posted, score_id = excluded.score_id WHERE excluded.score > bests.score",
		"SELECT b.score_id, b.user_id, b.score, u.name FROM bests b JOIN users u ON u.id = b.user_id "
		"WHERE b.leaderboard = ?1 AND b.level_id = ?2 AND b.mode = ?3 ORDER BY b.score DESC, b.posted, b.score_id LIMIT ?6",
	// The bests ahead of a score within its own rank bucket (?10 the bucket's highest score): the
	// higher scores in one index range, then the earlier ties (see TIES_AHEAD).
	"SELECT (SELECT COUNT(*) FROM bests WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND score > ?7 AND "
		"score <= ?10) + " TIES_AHEAD("bests", "leaderboard = ?1 AND level_id = ?2 AND mode = ?3"),
	"SELECT score_id, score, posted FROM bests WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND user_id = ?6",
	// Each user's best of each period as it is posted, as bests is for all time; ?5 is the period
	// and ?4 its start.
	"INSERT INTO period_bests(leaderboard, level_id, mode, period, start, user_id, score, posted, score_id) "
		"VALUES(?1, ?2, ?3, ?5, ?4, ?6, ?7, ?8, ?9) "
		"ON CONFLICT(leaderboard, level_id, mode, period, start, user_id) DO UPDATE SET score = excluded.score, "
		"posted = excluded.posted, score_id = excluded.score_id WHERE excluded.score > period_bests.score",
	// Found by user: the table's own index would walk every user's rows of every earlier period,
	// which nobody's later post removes, on each post.
	"DELETE FROM period_bests INDEXED BY period_bests_user WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 "
		"AND user_id = ?6 AND period = ?5 AND start < ?4",
	// eUserBests: everything a post needs to know of its user's bests on the table in one read, the
	// all-time one as period 0: what it may replace, the rows of earlier periods it drops, and the
	// scores whose replays may stop being served. A user has a row per period, so a few rows.
	"SELECT 0, 0, score, score_id, posted FROM bests WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND user_id = ?6 "
		"UNION ALL SELECT period, start, score, score_id, posted FROM period_bests INDEXED BY period_bests_user "
		"WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND user_id = ?6",
	"UPDATE scores SET replay = x'' WHERE id = ?1 AND length(replay) > 0 "
		"AND NOT EXISTS (SELECT 1 FROM bests WHERE score_id = ?1) "
		"AND NOT EXISTS (SELECT 1 FROM period_bests WHERE score_id = ?1)",
		"SELECT b.score_id, b.user_id, b.score, u.name FROM period_bests b JOIN users u ON u.id = b.user_id "
		"WHERE b.leaderboard = ?1 AND b.level_id = ?2 AND b.mode = ?3 AND b.period = ?5 AND b.start = ?4 "
		"ORDER BY b.score DESC, b.posted, b.score_id LIMIT ?6",
	"SELECT (SELECT COUNT(*) FROM period_bests WHERE " PERIOD_WHERE " AND score > ?7 AND score <= ?10) + "
		TIES_AHEAD("period_bests", PERIOD_WHERE),
	"SELECT score_id, score, posted FROM period_bests WHERE " PERIOD_WHERE " AND user_id = ?6",
	// Each table's bests of all time (period 0, start 0) and of each period, counted by rank bucket
	// in the write that changes them: a rank is the bests of the buckets above plus a count within
	// one bucket, instead of a count of every best above it.
	"INSERT INTO rank_buckets(leaderboard, level_id, mode, period, start, bucket, n) VALUES(?1, ?2, ?3, ?5, ?4, ?6, ?7) "
		"ON CONFLICT(leaderboard, level_id, mode, period, start, bucket) DO UPDATE SET n = n + excluded.n",
	"DELETE FROM rank_buckets WHERE " PERIOD_WHERE " AND bucket = ?6 AND n = 0",
	"SELECT COALESCE(SUM(n), 0) FROM rank_buckets WHERE " PERIOD_WHERE,
	"SELECT COALESCE(SUM(n), 0) FROM rank_buckets WHERE " PERIOD_WHERE " AND bucket > ?6",
	"SELECT COUNT(*) FROM scores WHERE user_id = ?1 AND posted >= ?2 AND posted <= ?3",
	"SELECT COUNT(*) FROM challenges WHERE sender_id = ?1 AND created >= ?2 AND created <= ?3",
	"UPDATE social_users SET secret = ?2 WHERE id = ?1",
	"SELECT secret FROM social_users WHERE id = ?1",
	"INSERT INTO challenges(sender_id, title, message, park, created, replay) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
	"INSERT INTO challenge_recipients(challenge_id, user_id) VALUES(?1, ?2)",
	"SELECT * FROM ("
		"SELECT 0 AS direction, c.sender_id, u.name, c.id, r.id AS rid, c.title, c.message, c.created, "
		"r.reports, r.won, c.park FROM challenge_recipients r JOIN challenges c ON c.id = r.challenge_id "
		"JOIN users u ON u.id = c.sender_id WHERE r.user_id = ?1 "
		"UNION ALL "
		"SELECT 1, r.user_id, u.name, c.id, r.id, c.title, c.message, c.created, r.reports, r.won, c.park "
		"FROM challenges c JOIN challenge_recipients r ON r.challenge_id = c.id "
		"JOIN users u ON u.id = r.user_id WHERE c.sender_id = ?1) "
		"ORDER BY created DESC, rid DESC LIMIT ?2",
	"SELECT replay FROM challenges c WHERE c.id = ?1 AND (c.sender_id = ?2 OR EXISTS "
		"(SELECT 1 FROM challenge_recipients r WHERE r.challenge_id = c.id AND r.user_id = ?2))",
	"UPDATE challenge_recipients SET reports = reports + 1, won = MAX(won, ?3) "
		"WHERE challenge_id = ?1 AND user_id = ?2",
	"SELECT reports, won FROM challenge_recipients WHERE challenge_id = ?1 AND user_id = ?2",
	"INSERT INTO news(title, date, text) VALUES(?1, ?2, ?3)",
	"SELECT id, title, date, text FROM news WHERE ?2 <= 0 OR id < ?2 ORDER BY id DESC LIMIT ?1",
	"INSERT INTO gifts(user_id, kind, amount, created) VALUES(NULLIF(?1, 0), ?2, ?3, ?4)",
	"SELECT g.id, g.user_id IS NULL, g.kind, g.amount FROM gifts g WHERE (g.user_id IS NULL OR g.user_id = ?1) "
		"AND NOT EXISTS (SELECT 1 FROM gift_acks a WHERE a.gift_id = g.id AND a.user_id = ?1) ORDER BY g.id LIMIT ?2",
	"INSERT INTO gift_lists(user_id, nonce) VALUES(?1, ?2) ON CONFLICT(user_id) DO UPDATE SET nonce = ?2",
	"SELECT nonce FROM gift_lists WHERE user_id = ?1",
	"INSERT OR IGNORE INTO gift_acks(gift_id, user_id) "
		"SELECT id, ?2 FROM gifts WHERE id = ?1 AND (user_id IS NULL OR user_id = ?2)",
	"INSERT INTO assets(name, id, version, file) VALUES(?1, ?2, ?3, ?4) "
		"ON CONFLICT(name) DO UPDATE SET id = ?2, version = ?3, file = ?4",
	"SELECT id, name, version, file FROM assets WHERE name = ?1",
	"INSERT INTO video_challenges(level, x, y, z, angle, title, tag, video_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
	"SELECT level, x, y, z, angle, title, tag, video_id FROM video_challenges WHERE level = ?1 ORDER BY id LIMIT ?2",
	"INSERT INTO video_views(user_id, video_id, viewed) VALUES(?1, ?2, ?3)",
	"INSERT INTO sessions(user_id, session_count, session_time, date, received) VALUES(?1, ?2, ?3, ?4, ?5)",
	"INSERT INTO dau(user_id, platform, seen) VALUES(?1, ?2, ?3)",
	// eStoreBytes: asked before every new row; prepared once rather than parsed each time. Pages
	// freed by emptied replays are taken again by new rows before the file grows: they are room.
	"SELECT (page_count - freelist_count) * page_size FROM pragma_page_count(), pragma_freelist_count(), pragma_page_size()",
	// A write's own beginning and end, and a reply's within a group: run on every write, so parsed
	// once rather than each time (a tenth of the writer's time went on parsing these five).
	"BEGIN IMMEDIATE",
	"COMMIT",
	"SAVEPOINT reply",
	"RELEASE reply",
	"ROLLBACK TO reply",
	// How many bests share a score (three at most are told apart: alone, two, more).
	"SELECT COUNT(*) FROM (SELECT 1 FROM bests WHERE leaderboard = ?1 AND level_id = ?2 AND mode = ?3 AND score = ?7 LIMIT 3)",
	"SELECT COUNT(*) FROM (SELECT 1 FROM period_bests WHERE " PERIOD_WHERE " AND score = ?7 LIMIT 3)",
	// A score's ties counted afresh from its bests, when a second best joins it.
	"INSERT INTO rank_ties(leaderboard, level_id, mode, period, start, score, span, slot, n) "
		"SELECT ?1, ?2, ?3, ?5, ?4, ?7, s.column1, b.posted >> s.column2, COUNT(*) FROM bests b, " TIE_SPANS " s "
		"WHERE b.leaderboard = ?1 AND b.level_id = ?2 AND b.mode = ?3 AND b.score = ?7 GROUP BY s.column1, b.posted >> s.column2",
	"INSERT INTO rank_ties(leaderboard, level_id, mode, period, start, score, span, slot, n) "
		"SELECT ?1, ?2, ?3, ?5, ?4, ?7, s.column1, b.posted >> s.column2, COUNT(*) FROM period_bests b, " TIE_SPANS " s "
		"WHERE b.leaderboard = ?1 AND b.level_id = ?2 AND b.mode = ?3 AND b.period = ?5 AND b.start = ?4 AND b.score = ?7 "
		"GROUP BY s.column1, b.posted >> s.column2",
	// One best (posted ?8) joining (?9 = 1) or leaving (?9 = -1) a tie, in each of its spans.
	"INSERT INTO rank_ties(leaderboard, level_id, mode, period, start, score, span, slot, n) "
		"SELECT ?1, ?2, ?3, ?5, ?4, ?7, column1, ?8 >> column2, ?9 FROM " TIE_SPANS " WHERE true "
		"ON CONFLICT(leaderboard, level_id, mode, period, start, score, span, slot) DO UPDATE SET n = n + excluded.n",
	"DELETE FROM rank_ties WHERE " PERIOD_WHERE " AND score = ?7 AND n <= 0",
	"DELETE FROM rank_ties WHERE " PERIOD_WHERE " AND score = ?7",
	// eNoteSeen: when the account last logged in, never moved back.
	"UPDATE users SET seen = ?2 WHERE id = ?1 AND seen < ?2",
	"SELECT created, seen, held FROM users WHERE id = ?1",
	// eReclaimCandidates: the accounts holding replays, longest unseen first, from an index of
	// those alone (the ones already emptied are never read again).
	"SELECT id, seen FROM users INDEXED BY users_holding WHERE held > 0 AND seen < ?1 ORDER BY seen, id LIMIT ?2",
	// eUserPlaces: an account's bests of all time, with what ranks them.
	"SELECT leaderboard, level_id, mode, score, posted, score_id FROM bests INDEXED BY bests_user WHERE user_id = ?1",
	"UPDATE scores SET replay = x'' WHERE user_id = ?1 AND length(replay) > 0",
	"UPDATE challenges SET replay = x'' WHERE sender_id = ?1 AND length(replay) > 0",
};

// Version 1 of the file. Later versions add steps after it; a step runs once, in a transaction.
const char* const k_szSchemaVersion1 =
	"CREATE TABLE users(id INTEGER PRIMARY KEY, name BLOB NOT NULL, created INTEGER NOT NULL);"
	"CREATE TABLE credentials(id INTEGER PRIMARY KEY AUTOINCREMENT,"
	" user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, digest BLOB NOT NULL, created INTEGER NOT NULL);"
	"CREATE INDEX credentials_user ON credentials(user_id);"
	"CREATE TABLE social_users(id INTEGER PRIMARY KEY, identity BLOB NOT NULL UNIQUE, name BLOB NOT NULL,"
	" user_id INTEGER UNIQUE REFERENCES users(id) ON DELETE SET NULL);"
	"CREATE TABLE social_tokens(id INTEGER PRIMARY KEY AUTOINCREMENT,"
	" social_id INTEGER NOT NULL REFERENCES social_users(id) ON DELETE CASCADE, digest BLOB NOT NULL UNIQUE,"
	" created INTEGER NOT NULL);"
	"CREATE INDEX social_tokens_user ON social_tokens(social_id);"
	"CREATE TABLE scores(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
	" leaderboard BLOB NOT NULL, level_id INTEGER NOT NULL, mode INTEGER NOT NULL, score INTEGER NOT NULL,"
	" posted INTEGER NOT NULL, replay BLOB NOT NULL);"
	"CREATE INDEX scores_board_time ON scores(leaderboard, level_id, mode, posted);"
	"CREATE INDEX scores_board_user ON scores(leaderboard, level_id, mode, user_id, score DESC, posted);"
	"CREATE TABLE bests(leaderboard BLOB NOT NULL, level_id INTEGER NOT NULL, mode INTEGER NOT NULL,"
	" user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, score INTEGER NOT NULL, posted INTEGER NOT NULL,"
	" score_id INTEGER NOT NULL REFERENCES scores(id) ON DELETE CASCADE,"
	" PRIMARY KEY(leaderboard, level_id, mode, user_id)) WITHOUT ROWID;"
	"CREATE INDEX bests_rank ON bests(leaderboard, level_id, mode, score DESC, posted, score_id);"
	"CREATE TABLE challenges(id INTEGER PRIMARY KEY, sender_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
	" title BLOB NOT NULL, message BLOB NOT NULL, park INTEGER NOT NULL, created INTEGER NOT NULL, replay BLOB NOT NULL);"
	"CREATE INDEX challenges_sender ON challenges(sender_id);"
	"CREATE TABLE challenge_recipients(id INTEGER PRIMARY KEY,"
	" challenge_id INTEGER NOT NULL REFERENCES challenges(id) ON DELETE CASCADE,"
	" user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
	" reports INTEGER NOT NULL DEFAULT 0, won INTEGER NOT NULL DEFAULT 0);"
	"CREATE INDEX challenge_recipients_user ON challenge_recipients(user_id);"
	"CREATE INDEX challenge_recipients_challenge ON challenge_recipients(challenge_id, user_id);"
	"CREATE TABLE news(id INTEGER PRIMARY KEY, title BLOB NOT NULL, date BLOB NOT NULL, text BLOB NOT NULL);"
	"CREATE TABLE gifts(id INTEGER PRIMARY KEY, user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,"
	" kind INTEGER NOT NULL, amount INTEGER NOT NULL, created INTEGER NOT NULL);"
	"CREATE TABLE gift_lists(user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, nonce TEXT NOT NULL);"
	"CREATE TABLE gift_acks(gift_id INTEGER NOT NULL REFERENCES gifts(id) ON DELETE CASCADE,"
	" user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, PRIMARY KEY(gift_id, user_id));"
	"CREATE TABLE sessions(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, session_count INTEGER NOT NULL,"
	" session_time INTEGER NOT NULL, date BLOB NOT NULL, received INTEGER NOT NULL);"
	"CREATE TABLE dau(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, platform INTEGER NOT NULL, seen INTEGER NOT NULL);"
	"CREATE TABLE assets(name BLOB PRIMARY KEY, id INTEGER NOT NULL, version INTEGER NOT NULL, file BLOB NOT NULL);"
	"CREATE TABLE video_challenges(id INTEGER PRIMARY KEY, level INTEGER NOT NULL, x INTEGER NOT NULL,"
	" y INTEGER NOT NULL, z INTEGER NOT NULL, angle INTEGER NOT NULL, title BLOB NOT NULL, tag BLOB NOT NULL,"
	" video_id BLOB NOT NULL);"
	"CREATE INDEX video_challenges_level ON video_challenges(level);"
	"CREATE TABLE video_views(id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, video_id BLOB NOT NULL,"
	" viewed INTEGER NOT NULL);";

// Version 2: each user's best per table and period, kept as posts arrive, filled from the scores
// already there; the indexes the posting limits count with, and those that find whether a score
// is still anyone's best.
const char* const k_szSchemaVersion2 =
	"CREATE TABLE period_bests(id INTEGER PRIMARY KEY, leaderboard BLOB NOT NULL, level_id INTEGER NOT NULL,"
	" mode INTEGER NOT NULL, period INTEGER NOT NULL, start INTEGER NOT NULL,"
	" user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, score INTEGER NOT NULL, posted INTEGER NOT NULL,"
	" score_id INTEGER NOT NULL REFERENCES scores(id) ON DELETE CASCADE,"
	" UNIQUE(leaderboard, level_id, mode, period, start, user_id));"
	"CREATE INDEX period_bests_rank ON period_bests(leaderboard, level_id, mode, period, start, score DESC, posted, score_id);"
	"CREATE INDEX period_bests_user ON period_bests(leaderboard, level_id, mode, user_id);"
	"CREATE INDEX period_bests_score ON period_bests(score_id);"
	"CREATE INDEX bests_score ON bests(score_id);"
	"CREATE INDEX scores_user_time ON scores(user_id, posted);"
	"CREATE INDEX challenges_sender_time ON challenges(sender_id, created);"
	"ALTER TABLE social_users ADD COLUMN secret BLOB;"
	"INSERT INTO period_bests(leaderboard, level_id, mode, period, start, user_id, score, posted, score_id) "
	"SELECT leaderboard, level_id, mode, period, start, user_id, score, posted, id FROM ("
	" SELECT *, ROW_NUMBER() OVER (PARTITION BY leaderboard, level_id, mode, period, start, user_id"
	"  ORDER BY score DESC, posted, id) AS n FROM ("
	"  SELECT s.id, s.leaderboard, s.level_id, s.mode, s.user_id, s.score, s.posted, p.period,"
	"   CAST(strftime('%s', s.posted, 'unixepoch', 'localtime', p.m1, p.m2, p.m3, 'utc') AS INTEGER) AS start"
	"  FROM scores s, (SELECT 1 AS period, 'start of month' AS m1, '+0 days' AS m2, '+0 days' AS m3"
	"   UNION ALL SELECT 2, 'start of day', '-6 days', 'weekday 1'"
	"   UNION ALL SELECT 3, 'start of day', '+0 days', '+0 days') p))"
	" WHERE n = 1;";

// Version 3: the rank buckets of every table's bests, of all time and of each period, counted from
// the rows already there; and the index a user's last post on a table is found with (the table's
// time index would walk back through every later post of everyone else).
const char* const k_szSchemaVersion3 =
	"CREATE TABLE rank_buckets(leaderboard BLOB NOT NULL, level_id INTEGER NOT NULL, mode INTEGER NOT NULL,"
	" period INTEGER NOT NULL, start INTEGER NOT NULL, bucket INTEGER NOT NULL, n INTEGER NOT NULL,"
	" PRIMARY KEY(leaderboard, level_id, mode, period, start, bucket)) WITHOUT ROWID;"
	"INSERT INTO rank_buckets(leaderboard, level_id, mode, period, start, bucket, n)"
	" SELECT leaderboard, level_id, mode, 0, 0, rank_bucket(score), COUNT(*) FROM bests"
	" GROUP BY leaderboard, level_id, mode, rank_bucket(score);"
	"INSERT INTO rank_buckets(leaderboard, level_id, mode, period, start, bucket, n)"
	" SELECT leaderboard, level_id, mode, period, start, rank_bucket(score), COUNT(*) FROM period_bests"
	" GROUP BY leaderboard, level_id, mode, period, start, rank_bucket(score);"
	"CREATE INDEX scores_board_user_time ON scores(leaderboard, level_id, mode, user_id, posted);";

// Version 4: identities found whatever their letters' case. (A file taken back to an earlier
// version by hand may still have the index.)
const char* const k_szSchemaVersion4 =
	"CREATE INDEX IF NOT EXISTS social_users_folded ON social_users(lower(identity));";

// Version 5: when each account last logged in and the replay bytes it holds, kept by triggers as
// its scores and challenges gain and lose them (accounts from before count as seen now); the
// indexes the replays of long-unseen accounts are found by, the friend list is read in order of,
// and an account's bests are found by; and the tie counts of every score two bests or more share.
const char* const k_szSchemaVersion5 =
	"ALTER TABLE users ADD COLUMN seen INTEGER NOT NULL DEFAULT 0;"
	"ALTER TABLE users ADD COLUMN held INTEGER NOT NULL DEFAULT 0;"
	"UPDATE users SET seen = MAX(created, CAST(strftime('%s', 'now') AS INTEGER)),"
	" held = (SELECT COALESCE(SUM(length(replay)), 0) FROM scores WHERE user_id = users.id) +"
	" (SELECT COALESCE(SUM(length(replay)), 0) FROM challenges WHERE sender_id = users.id);"
	"CREATE INDEX users_holding ON users(seen, id) WHERE held > 0;"
	"CREATE TRIGGER scores_held_added AFTER INSERT ON scores BEGIN"
	" UPDATE users SET held = held + length(NEW.replay) WHERE id = NEW.user_id; END;"
	"CREATE TRIGGER scores_held_changed AFTER UPDATE OF replay ON scores BEGIN"
	" UPDATE users SET held = held + length(NEW.replay) - length(OLD.replay) WHERE id = NEW.user_id; END;"
	"CREATE TRIGGER challenges_held_added AFTER INSERT ON challenges BEGIN"
	" UPDATE users SET held = held + length(NEW.replay) WHERE id = NEW.sender_id; END;"
	"CREATE TRIGGER challenges_held_changed AFTER UPDATE OF replay ON challenges BEGIN"
	" UPDATE users SET held = held + length(NEW.replay) - length(OLD.replay) WHERE id = NEW.sender_id; END;"
	"CREATE INDEX social_users_name ON social_users(name, id);"
	"CREATE INDEX bests_user ON bests(user_id);"
	"CREATE TABLE rank_ties(leaderboard BLOB NOT NULL, level_id INTEGER NOT NULL, mode INTEGER NOT NULL,"
	" period INTEGER NOT NULL, start INTEGER NOT NULL, score INTEGER NOT NULL, span INTEGER NOT NULL,"
	" slot INTEGER NOT NULL, n INTEGER NOT NULL,"
	" PRIMARY KEY(leaderboard, level_id, mode, period, start, score, span, slot)) WITHOUT ROWID;"
	"INSERT INTO rank_ties(leaderboard, level_id, mode, period, start, score, span, slot, n)"
	" SELECT leaderboard, level_id, mode, 0, 0, score, s.column1, posted >> s.column2, COUNT(*) FROM"
	" (SELECT leaderboard, level_id, mode, score, posted,"
	"  COUNT(*) OVER (PARTITION BY leaderboard, level_id, mode, score) AS tied FROM bests) b, " TIE_SPANS " s"
	" WHERE tied > 1 GROUP BY leaderboard, level_id, mode, score, s.column1, posted >> s.column2;"
	"INSERT INTO rank_ties(leaderboard, level_id, mode, period, start, score, span, slot, n)"
	" SELECT leaderboard, level_id, mode, period, start, score, s.column1, posted >> s.column2, COUNT(*) FROM"
	" (SELECT leaderboard, level_id, mode, period, start, score, posted,"
	"  COUNT(*) OVER (PARTITION BY leaderboard, level_id, mode, period, start, score) AS tied FROM period_bests) b, "
	TIE_SPANS " s"
	" WHERE tied > 1 GROUP BY leaderboard, level_id, mode, period, start, score, s.column1, posted >> s.column2;";

const char* const k_aszMigrations[] = {k_szSchemaVersion1, k_szSchemaVersion2, k_szSchemaVersion3, k_szSchemaVersion4,
	k_szSchemaVersion5};

// Write-ahead logging, and every commit synced before it is answered: a reply that says a write
// was kept must hold after a power cut as well as after a crash. A log that a long reader let grow
// is cut back when it starts again (twice the length at which the server starts it again, so the
// usual restart cuts nothing): its file would otherwise keep its largest size until the server
// stops, counted against the store's size. Freed pages are not written over with zeros unless they
// are written anyway (SQLite may be built to zero them all): an emptied replay would otherwise be
// written once more, into the log, which counts against the store's size just when emptying
// replays is to make room.
const char* const k_szConnectionSetup =
	"PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA journal_size_limit=33554432;"
	"PRAGMA secure_delete=FAST;";
static_assert(sizeof(k_aszMigrations) / sizeof(k_aszMigrations[0]) == ServerStore::k_nSchemaVersion);

// How often a connection looks again for a lock another connection holds, and for how long (at
// least 2 s in all, as SQLite's own wait was set to). SQLite's own wait sleeps 1, 2, 5, 10, 15, 20
// and 25 ms between looks, so a lock held for a moment kept its waiter up to 25 ms longer: above
// all the log's restart, which waits for the readers of the moment to finish while every write
// waits for it.
const int k_nBusyWaitMicroseconds = 2000000;
const int k_nBusyLookMicroseconds = 100;
thread_local int t_nBusyWaits = 0;

int WaitForLock(void*, int nLooks)
{
	++t_nBusyWaits;
	if (nLooks >= k_nBusyWaitMicroseconds / k_nBusyLookMicroseconds)
		return 0;
	std::this_thread::sleep_for(std::chrono::microseconds(k_nBusyLookMicroseconds));
	return 1;
}

// The last error a step met on this thread, and how many: a write ended without its commit was
// either refused by its handler, which answered so, or stopped by a failed step, which the
// operator is told of. A connection's steps all run on the thread that has it.
thread_local int t_nStepErrors = 0;
thread_local int t_nLastStepError = SQLITE_OK;
thread_local int64_t t_nVmSteps = 0;

int Noted(int nResult)
{
	if (nResult != SQLITE_ROW && nResult != SQLITE_DONE && nResult != SQLITE_OK)
	{
		++t_nStepErrors;
		t_nLastStepError = nResult;
	}
	return nResult;
}

// Binds and steps one prepared statement, and resets it when it goes out of scope.
class Query
{
public:
	explicit Query(sqlite3_stmt* pStatement) : p(pStatement) {}
	~Query()
	{
		if (p)
		{
			t_nVmSteps += sqlite3_stmt_status(p, SQLITE_STMTSTATUS_VM_STEP, 1);
			sqlite3_reset(p);
			sqlite3_clear_bindings(p);
		}
	}
	Query& Int(int nIndex, int64_t n)
	{
		if (p)
			sqlite3_bind_int64(p, nIndex, n);
		return *this;
	}
	Query& Blob(int nIndex, const void* pData, size_t nLength)
	{
		// A zero-length blob must still be a blob, not NULL.
		if (p)
			sqlite3_bind_blob64(p, nIndex, nLength ? pData : "", nLength, SQLITE_TRANSIENT);
		return *this;
	}
	Query& Blob(int nIndex, const std::string& s) { return Blob(nIndex, s.data(), s.size()); }
	Query& Text(int nIndex, const std::string& s)
	{
		if (p)
			sqlite3_bind_text64(p, nIndex, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
		return *this;
	}
	bool Row() { return p && Noted(nLast = sqlite3_step(p)) == SQLITE_ROW; }
	bool Run() { return p && Noted(nLast = sqlite3_step(p)) == SQLITE_DONE; }
	// After Row returned false: true when the rows ended, false on an error.
	bool Done() const { return nLast == SQLITE_DONE; }
	int64_t ColumnInt(int n) const { return sqlite3_column_int64(p, n); }
	bool ColumnIsNull(int n) const { return sqlite3_column_type(p, n) == SQLITE_NULL; }
	std::string ColumnBytes(int n) const
	{
		const void* pData = sqlite3_column_blob(p, n);
		const int nLength = sqlite3_column_bytes(p, n);
		return pData && nLength > 0 ? std::string(static_cast<const char*>(pData), static_cast<size_t>(nLength)) : std::string();
	}

private:
	sqlite3_stmt* p;
	int nLast = SQLITE_OK;
};

bool IsAllTime(const StoreBoardKey& key)
{
	return key.ePeriod == eStorePeriod_AllTime && key.nFrom <= 0 && key.nTo == INT64_MAX;
}

void BindBoard(Query& query, const StoreBoardKey& key)
{
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, key.nFrom).Int(5, key.nTo);
}

// The period statements take the period's start as ?4 and the period itself as ?5.
void BindPeriod(Query& query, const StoreBoardKey& key)
{
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, key.nFrom).Int(5, key.ePeriod);
}

void ReadSocialUser(const Query& query, StoreSocialUser* pOut)
{
	pOut->nId = query.ColumnInt(0);
	pOut->sIdentity = query.ColumnBytes(1);
	pOut->sName = query.ColumnBytes(2);
	pOut->nLinkedUserId = query.ColumnInt(3);
}

int32_t ClampI32(int64_t n)
{
	return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

void RankBucketFunction(sqlite3_context* pContext, int, sqlite3_value** apArgs)
{
	sqlite3_result_int64(pContext, ServerStore::RankBucket(sqlite3_value_int64(apArgs[0])));
}

// The rank-bucket statements take the period's start as ?4 (0 for all time) and the period as ?5.
void BindBuckets(Query& query, const StoreBoardKey& key)
{
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(4, bPeriod ? key.nFrom : 0)
		.Int(5, bPeriod ? key.ePeriod : 0);
}
}

// Scores 0 to 63 have a bucket each; above, each doubling of the score is split into 32 buckets,
// so a bucket spans at most 1/32 of its scores whatever their scale. Negative scores mirror the
// positive ones below bucket 0. The order of buckets is the order of scores.
int64_t ServerStore::RankBucket(int64_t nScore)
{
	if (nScore < 0)
		return -RankBucket(-(nScore + 1)) - 1;
	if (nScore < 64)
		return nScore;
	int nTopBit = 63;
	while (!(nScore >> nTopBit))
		--nTopBit;
	const int nShift = nTopBit - 5;   // leaves the top six bits: 32 to 63
	return 32 * nShift + (nScore >> nShift);
}

int64_t ServerStore::RankBucketTop(int64_t nBucket)
{
	if (nBucket < 0)
		return -RankBucketBottom(-nBucket - 1) - 1;
	if (nBucket < 64)
		return nBucket;
	const int nShift = static_cast<int>(nBucket / 32) - 1;
	const int64_t nTopBits = nBucket - 32 * nShift;
	return (nTopBits << nShift) + ((int64_t{1} << nShift) - 1);
}

int64_t ServerStore::RankBucketBottom(int64_t nBucket)
{
	if (nBucket < 0)
		return -RankBucketTop(-nBucket - 1) - 1;
	if (nBucket < 64)
		return nBucket;
	const int nShift = static_cast<int>(nBucket / 32) - 1;
	return (nBucket - 32 * nShift) << nShift;
}

bool ServerStore::ConfigureSqlite()
{
	// SQLite counts every allocation of every connection in one process-wide total under one lock;
	// with many read connections at once, a thread preempted while it holds that lock stalls all the
	// others. Nothing here reads the total.
	const bool bNoMemoryStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
	// A reply's savepoint inside a group, and a statement that may fail part way, keep the old pages
	// they change so they can be taken back. SQLite moves that journal to a temporary file once it
	// passes 64 KiB, which a group of posts with their replays did: a file made, written page by page
	// and deleted on every group, all while the writer held every other post waiting. Such a journal
	// holds at most one reply's changes (a body is at most 1 MiB), so it stays in memory.
	const bool bJournalsInMemory = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1) == SQLITE_OK;
	return bNoMemoryStatus && bJournalsInMemory;
}

ServerStore::ServerStore() = default;

ServerStore::~ServerStore()
{
	Finalise();
}

bool ServerStore::Initialise(const std::string& sPathIn)
{
	Finalise();
	sPath = sPathIn;
	bReader = false;
	pfnLogGrown = nullptr;
	return Open();
}

bool ServerStore::InitialiseReader(const std::string& sPathIn)
{
	Finalise();
	if (sPathIn == ":memory:")
		return false;
	sPath = sPathIn;
	bReader = true;
	pfnLogGrown = nullptr;
	return Open();
}

bool ServerStore::Open()
{
	// The store holds every player's credentials digests and replays: made private before SQLite
	// opens it, whose journal files then take the same mode.
	//
	// A store this user may only read would open all the same (SQLite falls back to reading) and
	// fail every write; a folder it may not write in keeps SQLite from making the log beside the
	// file. Both are said as what they are, never as a damaged store, which an operator might
	// remove.
	if (sPath != ":memory:" && !bReader)
	{
		const size_t nSlash = sPath.rfind('/');
		const std::string sFolder = nSlash == std::string::npos ? "." : sPath.substr(0, std::max<size_t>(nSlash, 1));
		if (faccessat(AT_FDCWD, sFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
		{
			std::fprintf(stderr, "zembra-server: cannot write in %s, where the store keeps its log: %s\n", sFolder.c_str(),
				std::strerror(errno));
			return false;
		}
		// Only a file that is not there yet is opened here. Closing any descriptor of the file
		// drops every lock this process holds on it, the ones SQLite's other connections hold
		// included: the store would look unused to other processes, and the next one to close its
		// connection would copy the log back and delete it under the server.
		struct stat info;
		int nFd = -1;
		if (lstat(sPath.c_str(), &info) != 0 && errno == ENOENT)
			nFd = open(sPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (nFd >= 0)
			close(nFd);
		else if (faccessat(AT_FDCWD, sPath.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
		{
			std::fprintf(stderr, "zembra-server: cannot open %s for writing: %s\n", sPath.c_str(), std::strerror(errno));
			return false;
		}
	}
	const int nOpenFlags = bReader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
	if (sqlite3_open_v2(sPath.c_str(), &pDb, nOpenFlags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
	{
		std::fprintf(stderr, "zembra-server: cannot open the store %s: %s\n", sPath.c_str(), pDb ? sqlite3_errmsg(pDb) : "no memory");
		Finalise();
		return false;
	}
	if (!bReader && sqlite3_db_readonly(pDb, "main") == 1)
	{
		std::fprintf(stderr, "zembra-server: the store %s can only be read\n", sPath.c_str());
		Finalise();
		return false;
	}
	sqlite3_busy_handler(pDb, WaitForLock, nullptr);
	sqlite3_extended_result_codes(pDb, 1);
	sqlite3_create_function_v2(pDb, "rank_bucket", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
		RankBucketFunction, nullptr, nullptr, nullptr);
	if (sqlite3_exec(pDb, k_szConnectionSetup, nullptr, nullptr, nullptr) != SQLITE_OK || !Migrate())
	{
		std::fprintf(stderr, "zembra-server: the store %s is damaged or from a newer server (%s)\n", sPath.c_str(), sqlite3_errmsg(pDb));
		Finalise();
		return false;
	}
	static_assert(sizeof(k_aszStatements) / sizeof(k_aszStatements[0]) == eStatementCount);
	statements.assign(eStatementCount, nullptr);
	for (int i = 0; i < eStatementCount; ++i)
	{
		if (sqlite3_prepare_v3(pDb, k_aszStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &statements[i], nullptr) != SQLITE_OK)
		{
			std::fprintf(stderr, "zembra-server: statement %d: %s\n", i, sqlite3_errmsg(pDb));
			Finalise();
			return false;
		}
	}
	// The log stays at its path while any connection of this server has the store open: one that is
	// not there later was deleted or replaced. Opening reads the store, which opens its log.
	struct stat logInfo;
	nLogDevice = nLogInode = 0;
	if (!bReader && sPath != ":memory:" && stat((sPath + "-wal").c_str(), &logInfo) == 0)
	{
		nLogDevice = static_cast<uint64_t>(logInfo.st_dev);
		nLogInode = static_cast<uint64_t>(logInfo.st_ino);
	}
	// A connection opened again after a failure keeps handing its checkpoints over.
	if (pfnLogGrown)
		HandOverCheckpoints(pfnLogGrown, pLogGrownUser);
	return true;
}

bool ServerStore::Migrate()
{
	sqlite3_stmt* pVersion = nullptr;
	if (sqlite3_prepare_v2(pDb, "PRAGMA user_version", -1, &pVersion, nullptr) != SQLITE_OK)
		return false;
	const int nVersion = sqlite3_step(pVersion) == SQLITE_ROW ? sqlite3_column_int(pVersion, 0) : -1;
	sqlite3_finalize(pVersion);
	if (nVersion < 0 || nVersion > k_nSchemaVersion)
		return false;
	// A reader takes the file as its writer left it.
	if (bReader)
		return nVersion == k_nSchemaVersion;
	for (int nStep = nVersion; nStep < k_nSchemaVersion; ++nStep)
	{
		char szSetVersion[64];
		std::snprintf(szSetVersion, sizeof szSetVersion, "PRAGMA user_version=%d;", nStep + 1);
		const std::string sStep = std::string("BEGIN IMMEDIATE;") + k_aszMigrations[nStep] + szSetVersion + "COMMIT;";
		if (sqlite3_exec(pDb, sStep.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
		{
			sqlite3_exec(pDb, "ROLLBACK;", nullptr, nullptr, nullptr);
			return false;
		}
	}
	return true;
}

void ServerStore::Finalise()
{
	nWriteDepth = 0;
	bWriteFailed = false;
	bGroupOpen = false;
	bGroupFailed = false;
	for (sqlite3_stmt* p : statements)
		sqlite3_finalize(p);
	statements.clear();
	if (pDb)
		sqlite3_close_v2(pDb);
	pDb = nullptr;
}

sqlite3_stmt* ServerStore::Prepared(Statement eStatement)
{
	return static_cast<size_t>(eStatement) < statements.size() ? statements[eStatement] : nullptr;
}

bool ServerStore::Step(Statement eStatement)
{
	return Query(Prepared(eStatement)).Run();
}

int ServerStore::LockWaitsOnThisThread()
{
	return t_nBusyWaits;
}

int64_t ServerStore::StepsOnThisThread()
{
	return t_nVmSteps;
}

bool ServerStore::IsIdle() const
{
	return !pDb || sqlite3_get_autocommit(pDb) != 0;
}

// ---- writes ------------------------------------------------------------------------------------

ServerStore::Write::Write(ServerStore& storeIn) : store(storeIn)
{
	bBegan = store.BeginWrite();
}

ServerStore::Write::~Write()
{
	if (!bEnded)
		store.EndWrite(false);
}

bool ServerStore::Write::IsOpen() const
{
	// SQLite itself rolls a transaction back after some errors (a full disk among them); a step
	// run after that would commit on its own, outside the write it belongs to.
	return bBegan && !store.bWriteFailed && store.pDb && !sqlite3_get_autocommit(store.pDb);
}

bool ServerStore::Write::Commit()
{
	if (bEnded)
		return false;
	bEnded = true;
	return store.EndWrite(bBegan);
}

bool ServerStore::BeginWrite()
{
	if (nWriteDepth++ > 0)
		return !bWriteFailed;
	bWriteFailed = false;
	nStepErrorsAtBegin = t_nStepErrors;
	if (!pDb)
	{
		bWriteFailed = true;
		return false;
	}
	if (bGroupOpen)
	{
		// One reply of a group: a savepoint of the group's transaction.
		if (bGroupFailed || sqlite3_get_autocommit(pDb) || !Step(eSavepoint))
		{
			bGroupFailed = true;
			bWriteFailed = true;
			return false;
		}
		return true;
	}
	if (!sqlite3_get_autocommit(pDb))
		Recover();
	if (!pDb || !Step(eBegin))
	{
		bWriteFailed = true;
		return false;
	}
	return true;
}

bool ServerStore::EndWrite(bool bCommit)
{
	if (nWriteDepth <= 0)
		return false;
	if (!bCommit)
		bWriteFailed = true;
	if (--nWriteDepth > 0)
		return !bWriteFailed;
	if (bGroupOpen)
		return EndGroupReply();
	bool bCommitted = false;
	if (!bWriteFailed && pDb && !sqlite3_get_autocommit(pDb) && StillAtItsPath())
		bCommitted = Step(eCommit);
	if (bCommitted)
		NoteKept();
	else
	{
		// A write its handler refused (a wrong secret, a full store) answered its client so and
		// is no failure of the store; any client could fill the log with them.
		if (t_nStepErrors != nStepErrorsAtBegin)
			NoteFailed("a write");
		Recover();
	}
	bWriteFailed = false;
	return bCommitted;
}

// Kept for now: the group's commit decides. A failed reply takes back its own steps only, and when
// even that cannot be done (SQLite itself rolled the transaction back after a full disk or an I/O
// error) the whole group has failed.
bool ServerStore::EndGroupReply()
{
	const bool bInTransaction = pDb && !sqlite3_get_autocommit(pDb);
	bool bKept = false;
	if (!bWriteFailed && !bGroupFailed && bInTransaction)
		bKept = Step(eRelease);
	if (!bKept && t_nStepErrors != nStepErrorsAtBegin)
		NoteFailed("a write");
	if (!bKept && !bGroupFailed && (!bInTransaction || !Step(eRollbackTo) || !Step(eRelease)))
		bGroupFailed = true;
	bWriteFailed = false;
	return bKept;
}

ServerStore::Group::Group(ServerStore& storeIn) : store(storeIn)
{
	store.bGroupOpen = true;
	store.bGroupFailed = true;
	store.nGroupSizeBytes = -1;
	store.nGroupStepErrorsAtBegin = t_nStepErrors;
	if (!store.pDb || store.nWriteDepth != 0)
		return;
	if (!sqlite3_get_autocommit(store.pDb))
		store.Recover();
	store.bGroupFailed = !store.pDb || !store.Step(eBegin);
}

ServerStore::Group::~Group()
{
	if (!bEnded)
		store.EndGroup(false);
}

bool ServerStore::Group::Commit()
{
	if (bEnded)
		return false;
	bEnded = true;
	return store.EndGroup(true);
}

bool ServerStore::EndGroup(bool bCommit)
{
	bool bCommitted = false;
	if (bCommit && !bGroupFailed && nWriteDepth == 0 && pDb && !sqlite3_get_autocommit(pDb) && StillAtItsPath())
		bCommitted = Step(eCommit);
	bGroupOpen = false;
	bGroupFailed = false;
	if (bCommitted)
		NoteKept();
	else
	{
		if (t_nStepErrors != nGroupStepErrorsAtBegin)
			NoteFailed("a group of writes");
		Recover();
	}
	return bCommitted;
}

// SQLite writes through the descriptors it opened, whatever is at their paths now: deleted or
// replaced, the store would take every write into a file no later start opens, and answer each as
// kept. The log is looked at too: its commits are in no other file until a checkpoint copies them,
// and SQLite's own check covers the store's file only.
bool ServerStore::StillAtItsPath()
{
	int nMoved = 0;
	if (sqlite3_file_control(pDb, "main", SQLITE_FCNTL_HAS_MOVED, &nMoved) != SQLITE_OK)
		nMoved = 0;   // a store in memory has no path to leave
	struct stat info;
	if (!nMoved && nLogInode != 0)
		nMoved = stat((sPath + "-wal").c_str(), &info) != 0 || static_cast<uint64_t>(info.st_dev) != nLogDevice ||
			static_cast<uint64_t>(info.st_ino) != nLogInode;
	if (!nMoved)
	{
		bMovedLogged = false;
		return true;
	}
	if (!bMovedLogged)
		std::fprintf(stderr, "zembra-server: %s or its log was deleted or replaced while the server ran; writes are "
			"refused until the file is back or the server is started again\n", sPath.c_str());
	bMovedLogged = true;
	return false;
}

// The first failed write of a run is logged with its cause, and the end of the run with how many
// failed in it: a disk that stays full fails every write, and a line for each would let clients
// fill the log, often on that same disk, as fast as they can ask.
void ServerStore::NoteFailed(const char* szWhat)
{
	if (nFailedUnkept++ == 0)
		std::fprintf(stderr, "zembra-server: %s failed (%s) and was rolled back; later failures are counted until a write is kept\n",
			szWhat, sqlite3_errstr(t_nLastStepError));
}

void ServerStore::NoteKept()
{
	if (nFailedUnkept > 0)
		std::fprintf(stderr, "zembra-server: writes are kept again, after %d failed\n", nFailedUnkept);
	nFailedUnkept = 0;
}

// Leaves the connection with no transaction open, whatever state a failed step or commit left it
// in: a rollback, and when even that cannot end the transaction, a fresh connection to the file.
void ServerStore::Recover()
{
	if (!pDb || sqlite3_get_autocommit(pDb))
		return;
	sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
	if (sqlite3_get_autocommit(pDb))
		return;
	std::fprintf(stderr, "zembra-server: the store could not roll back; reopening it\n");
	const int nDepth = nWriteDepth;
	const bool bFailed = bWriteFailed;
	for (sqlite3_stmt* p : statements)
		sqlite3_finalize(p);
	statements.clear();
	sqlite3_close_v2(pDb);
	pDb = nullptr;
	Open();
	nWriteDepth = nDepth;
	bWriteFailed = bFailed;
}

int64_t ServerStore::AddUser(const std::string& sName, int64_t nNow)
{
	Write write(*this);
	int64_t nUserId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddUser));
		query.Blob(1, sName).Int(2, nNow).Int(3, k_nMaxUserId);
		if (query.Run() && sqlite3_changes(pDb) == 1)
			nUserId = sqlite3_last_insert_rowid(pDb);
	}
	return nUserId && write.Commit() ? nUserId : 0;
}

bool ServerStore::GetUserName(int64_t nUserId, std::string* pName)
{
	Query query(Prepared(eGetUserName));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	*pName = query.ColumnBytes(0);
	return true;
}

bool ServerStore::SetUserName(int64_t nUserId, const std::string& sName)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eSetUserName));
		query.Int(1, nUserId).Blob(2, sName);
		bOk = query.Run() && sqlite3_changes(pDb) == 1;
	}
	return bOk && write.Commit();
}

bool ServerStore::GetAccount(int64_t nUserId, StoreAccount* pOut)
{
	Query query(Prepared(eGetAccount));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	pOut->nCreated = query.ColumnInt(0);
	pOut->nSeen = query.ColumnInt(1);
	pOut->nHeldBytes = query.ColumnInt(2);
	return true;
}

bool ServerStore::NoteSeen(int64_t nUserId, int64_t nTime)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eNoteSeen));
		query.Int(1, nUserId).Int(2, nTime);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::AddCredential(int64_t nUserId, const uint8_t aDigest[32], int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddCredential));
		query.Int(1, nUserId).Blob(2, aDigest, 32).Int(3, nNow);
		bOk = query.Run();
	}
	if (bOk)
	{
		Query trim(Prepared(eTrimCredentials));
		trim.Int(1, nUserId).Int(2, k_nMaxCredentialsPerUser);
		bOk = trim.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::CheckCredential(int64_t nUserId, const uint8_t aDigest[32])
{
	Query query(Prepared(eListCredentials));
	query.Int(1, nUserId);
	bool bMatch = false;
	while (query.Row())
	{
		// Every stored digest is compared in full, so the time taken tells nothing of a near match.
		const std::string sStored = query.ColumnBytes(0);
		if (sStored.size() == 32 && CRYPTO_memcmp(sStored.data(), aDigest, 32) == 0)
			bMatch = true;
	}
	return bMatch;
}

int64_t ServerStore::AddSocialUser(const std::string& sIdentity, const std::string& sName)
{
	Write write(*this);
	int64_t nSocialId = 0;
	StoreSocialUser existing;
	if (write.IsOpen() && FindSocialUserByIdentity(sIdentity, &existing) == SocialMatch::None)
	{
		Query query(Prepared(eAddSocialUser));
		query.Blob(1, sIdentity).Blob(2, sName).Int(3, k_nFirstSocialId);
		if (query.Run() && sqlite3_changes(pDb) == 1)
			nSocialId = sqlite3_last_insert_rowid(pDb);
	}
	return nSocialId && write.Commit() ? nSocialId : 0;
}

ServerStore::SocialMatch ServerStore::FindSocialUserByIdentity(const std::string& sIdentity, StoreSocialUser* pOut)
{
	{
		Query exact(Prepared(eSocialByIdentity));
		exact.Blob(1, sIdentity);
		if (exact.Row())
		{
			ReadSocialUser(exact, pOut);
			return SocialMatch::Found;
		}
	}
	Query folded(Prepared(eSocialByFoldedIdentity));
	folded.Blob(1, sIdentity);
	if (!folded.Row())
		return SocialMatch::None;
	StoreSocialUser first;
	ReadSocialUser(folded, &first);
	if (folded.Row())
		return SocialMatch::Ambiguous;
	*pOut = first;
	return SocialMatch::Found;
}

bool ServerStore::GetSocialUser(int64_t nSocialId, StoreSocialUser* pOut)
{
	Query query(Prepared(eSocialById));
	query.Int(1, nSocialId);
	if (!query.Row())
		return false;
	ReadSocialUser(query, pOut);
	return true;
}

bool ServerStore::AddSocialToken(int64_t nSocialId, const uint8_t aDigest[32], int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddSocialToken));
		query.Int(1, nSocialId).Blob(2, aDigest, 32).Int(3, nNow);
		bOk = query.Run();
	}
	if (bOk)
	{
		Query trim(Prepared(eTrimSocialTokens));
		trim.Int(1, nSocialId).Int(2, k_nMaxCredentialsPerUser);
		bOk = trim.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::FindSocialUserByToken(const uint8_t aDigest[32], StoreSocialUser* pOut)
{
	Query query(Prepared(eSocialByToken));
	query.Blob(1, aDigest, 32);
	if (!query.Row())
		return false;
	const std::string sStored = query.ColumnBytes(4);
	if (sStored.size() != 32 || CRYPTO_memcmp(sStored.data(), aDigest, 32) != 0)
		return false;
	ReadSocialUser(query, pOut);
	return true;
}

bool ServerStore::FindSocialUserOfUser(int64_t nUserId, StoreSocialUser* pOut)
{
	Query query(Prepared(eSocialOfUser));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	ReadSocialUser(query, pOut);
	return true;
}

bool ServerStore::LinkSocialUser(int64_t nSocialId, int64_t nUserId)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query unlink(Prepared(eUnlinkUser));
		unlink.Int(1, nUserId);
		bOk = unlink.Run();
	}
	if (bOk)
	{
		Query link(Prepared(eLinkSocial));
		link.Int(1, nSocialId).Int(2, nUserId);
		bOk = link.Run() && sqlite3_changes(pDb) == 1;
	}
	return bOk && write.Commit();
}

bool ServerStore::SetSocialSecret(int64_t nSocialId, const uint8_t aDigest[32])
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eSetSocialSecret));
		query.Int(1, nSocialId).Blob(2, aDigest, 32);
		bOk = query.Run() && sqlite3_changes(pDb) == 1;
	}
	return bOk && write.Commit();
}

int ServerStore::CheckSocialSecret(int64_t nSocialId, const uint8_t aDigest[32])
{
	Query query(Prepared(eGetSocialSecret));
	query.Int(1, nSocialId);
	if (!query.Row())
		return -1;
	if (query.ColumnIsNull(0))
		return 0;
	const std::string sStored = query.ColumnBytes(0);
	return sStored.size() == 32 && CRYPTO_memcmp(sStored.data(), aDigest, 32) == 0 ? 1 : -1;
}

std::vector<StoreSocialUser> ServerStore::ListOtherSocialUsers(int64_t nSocialId, int nMax)
{
	std::vector<StoreSocialUser> users;
	Query query(Prepared(eOtherSocialUsers));
	query.Int(1, nSocialId).Int(2, nMax);
	while (query.Row())
	{
		users.emplace_back();
		ReadSocialUser(query, &users.back());
	}
	return users;
}

int64_t ServerStore::AddScore(int64_t nUserId, const StoreBoardKey& key, int32_t nScore, int64_t nPosted,
	const std::string& sReplay)
{
	Write write(*this);
	int64_t nScoreId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddScore));
		BindBoard(query, key);
		query.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Blob(9, sReplay);
		if (query.Run())
			nScoreId = sqlite3_last_insert_rowid(pDb);
	}
	struct Held
	{
		int64_t nPeriod, nStart, nScore, nScoreId, nPosted;
	};
	std::vector<Held> held;
	if (nScoreId)
	{
		Query rows(Prepared(eUserBests));
		BindBoard(rows, key);
		rows.Int(6, nUserId);
		while (rows.Row())
			held.push_back({rows.ColumnInt(0), rows.ColumnInt(1), rows.ColumnInt(2), rows.ColumnInt(3), rows.ColumnInt(4)});
		if (!rows.Done())
			nScoreId = 0;
	}
	for (int nPeriod = eStorePeriod_AllTime; nScoreId && nPeriod < eStorePeriod_Count; ++nPeriod)
	{
		const StoreBoardKey table = PeriodKey(key, static_cast<StorePeriod>(nPeriod), nPosted);
		const int64_t nStart = nPeriod == eStorePeriod_AllTime ? 0 : table.nFrom;
		const Held* pHad = nullptr;
		std::vector<const Held*> expiring;
		for (const Held& row : held)
		{
			if (row.nPeriod != nPeriod)
				continue;
			if (row.nStart == nStart)
				pHad = &row;
			// The user's rows of earlier periods go, and with them their counts.
			else if (row.nStart < nStart)
			{
				StoreBoardKey earlier = table;
				earlier.nFrom = row.nStart;
				expiring.push_back(&row);
				if (!CountInBucket(earlier, row.nScore, -1))
					nScoreId = 0;
			}
		}
		if (nScoreId && !KeepBest(nPeriod == eStorePeriod_AllTime ? eUpsertBest : eUpsertPeriod, table, nUserId, nScore,
				nPosted, nScoreId, pHad != nullptr, pHad ? pHad->nScore : 0, pHad ? pHad->nPosted : 0))
			nScoreId = 0;
		if (nScoreId && !expiring.empty())
		{
			Query expire(Prepared(eExpirePeriod));
			BindPeriod(expire, table);
			expire.Int(6, nUserId);
			if (!expire.Run())
				nScoreId = 0;
		}
		for (size_t i = 0; nScoreId && i < expiring.size(); ++i)
		{
			StoreBoardKey earlier = table;
			earlier.nFrom = expiring[i]->nStart;
			if (!LeftTie(earlier, expiring[i]->nScore, expiring[i]->nPosted))
				nScoreId = 0;
		}
	}
	// The scores that were this user's bests on the table before, and the new one: once a better
	// one or a new period replaces them (or the new one is no best at all), nothing can serve
	// their replays any more.
	std::vector<int64_t> candidates;
	for (const Held& row : held)
		candidates.push_back(row.nScoreId);
	std::sort(candidates.begin(), candidates.end());
	candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
	candidates.push_back(nScoreId);
	for (size_t i = 0; nScoreId && i < candidates.size(); ++i)
	{
		Query empty(Prepared(eEmptyReplay));
		empty.Int(1, candidates[i]);
		if (!empty.Run())
			nScoreId = 0;
	}
	return nScoreId && write.Commit() ? nScoreId : 0;
}

bool ServerStore::CountInBucket(const StoreBoardKey& key, int64_t nScore, int nChange)
{
	const int64_t nBucket = RankBucket(nScore);
	Query add(Prepared(eBucketAdd));
	BindBuckets(add, key);
	add.Int(6, nBucket).Int(7, nChange);
	if (!add.Run())
		return false;
	if (nChange > 0)
		return true;
	// An empty bucket goes, so the buckets of a table never outnumber its bests.
	Query drop(Prepared(eBucketDrop));
	BindBuckets(drop, key);
	drop.Int(6, nBucket);
	return drop.Run();
}

bool ServerStore::JoinTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted)
{
	int64_t nAtScore = 0;
	{
		Query count(Prepared(key.ePeriod == eStorePeriod_AllTime ? eTieCountAll : eTieCountPeriod));
		BindBuckets(count, key);
		count.Int(7, nScore);
		if (!count.Row())
			return false;
		nAtScore = count.ColumnInt(0);
	}
	// Alone at its score: nothing ties with it, and nothing is counted.
	if (nAtScore <= 1)
		return true;
	if (nAtScore == 2)
	{
		Query clear(Prepared(eTieDropScore));
		BindBuckets(clear, key);
		clear.Int(7, nScore);
		Query rebuild(Prepared(key.ePeriod == eStorePeriod_AllTime ? eTieRebuildAll : eTieRebuildPeriod));
		BindBuckets(rebuild, key);
		rebuild.Int(7, nScore);
		return clear.Run() && rebuild.Run();
	}
	Query add(Prepared(eTieAdd));
	BindBuckets(add, key);
	add.Int(7, nScore).Int(8, nPosted).Int(9, 1);
	return add.Run();
}

bool ServerStore::LeftTie(const StoreBoardKey& key, int64_t nScore, int64_t nPosted)
{
	int64_t nAtScore = 0;
	{
		Query count(Prepared(key.ePeriod == eStorePeriod_AllTime ? eTieCountAll : eTieCountPeriod));
		BindBuckets(count, key);
		count.Int(7, nScore);
		if (!count.Row())
			return false;
		nAtScore = count.ColumnInt(0);
	}
	if (nAtScore == 0)
		return true;
	// The one left is alone again: its score's counts go.
	if (nAtScore == 1)
	{
		Query clear(Prepared(eTieDropScore));
		BindBuckets(clear, key);
		clear.Int(7, nScore);
		return clear.Run();
	}
	Query take(Prepared(eTieAdd));
	BindBuckets(take, key);
	take.Int(7, nScore).Int(8, nPosted).Int(9, -1);
	Query drop(Prepared(eTieDropZero));
	BindBuckets(drop, key);
	drop.Int(7, nScore);
	return take.Run() && drop.Run();
}

bool ServerStore::KeepBest(Statement eUpsert, const StoreBoardKey& key, int64_t nUserId, int32_t nScore,
	int64_t nPosted, int64_t nScoreId, bool bHad, int64_t nHadScore, int64_t nHadPosted)
{
	// The best stays on a tie (the earlier post ranks first): nothing to write.
	if (bHad && nScore <= nHadScore)
		return true;
	Query upsert(Prepared(eUpsert));
	BindBuckets(upsert, key);
	upsert.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Int(9, nScoreId);
	if (!upsert.Run() || (bHad && !LeftTie(key, nHadScore, nHadPosted)) || !JoinTie(key, nScore, nPosted))
		return false;
	if (bHad && RankBucket(nScore) == RankBucket(nHadScore))
		return true;
	return (!bHad || CountInBucket(key, nHadScore, -1)) && CountInBucket(key, nScore, 1);
}

int64_t ServerStore::PeriodStart(StorePeriod ePeriod, int64_t nTime, int nShift)
{
	const std::time_t t = static_cast<std::time_t>(nTime);
	std::tm tm{};
	localtime_r(&t, &tm);
	tm.tm_hour = 0;
	tm.tm_min = 0;
	tm.tm_sec = 0;
	tm.tm_isdst = -1;
	switch (ePeriod)
	{
	case eStorePeriod_Month:
		tm.tm_mday = 1;
		tm.tm_mon += nShift;
		break;
	case eStorePeriod_Week:
		// Weeks start on Monday; tm_wday counts from Sunday.
		tm.tm_mday -= (tm.tm_wday + 6) % 7;
		tm.tm_mday += 7 * nShift;
		break;
	case eStorePeriod_Day:
		tm.tm_mday += nShift;
		break;
	default:
		return 0;
	}
	return static_cast<int64_t>(std::mktime(&tm));
}

StoreBoardKey ServerStore::PeriodKey(StoreBoardKey key, StorePeriod ePeriod, int64_t nTime)
{
	key.ePeriod = ePeriod;
	if (ePeriod == eStorePeriod_AllTime)
	{
		key.nFrom = 0;
		key.nTo = INT64_MAX;
		return key;
	}
	key.nFrom = PeriodStart(ePeriod, nTime);
	key.nTo = PeriodStart(ePeriod, nTime, 1);
	return key;
}

int ServerStore::CountPostsSince(int64_t nUserId, int64_t nSince, int64_t nUntil)
{
	Query query(Prepared(eCountPosts));
	query.Int(1, nUserId).Int(2, nSince).Int(3, nUntil);
	return query.Row() ? static_cast<int>(query.ColumnInt(0)) : INT32_MAX;
}

int ServerStore::CountChallengesSince(int64_t nUserId, int64_t nSince, int64_t nUntil)
{
	Query query(Prepared(eCountChallenges));
	query.Int(1, nUserId).Int(2, nSince).Int(3, nUntil);
	return query.Row() ? static_cast<int>(query.ColumnInt(0)) : INT32_MAX;
}

int64_t ServerStore::SizeBytes()
{
	// Asked before every new row: inside a group of replies, the size when the group began serves
	// them all (it grows by no more than the group's own replies, each a bounded body).
	if (bGroupOpen && nGroupSizeBytes >= 0)
		return nGroupSizeBytes;
	const int64_t nBytes = MeasureBytes();
	if (bGroupOpen)
		nGroupSizeBytes = nBytes;
	return nBytes;
}

int64_t ServerStore::MeasureBytes()
{
	if (!pDb)
		return 0;
	int64_t nBytes = 0;
	{
		Query pages(Prepared(eStoreBytes));
		if (pages.Row())
			nBytes = pages.ColumnInt(0);
	}
	struct stat info;
	if (sPath != ":memory:" && stat((sPath + "-wal").c_str(), &info) == 0)
		nBytes += static_cast<int64_t>(info.st_size);
	return nBytes;
}

bool ServerStore::GetBestScore(int64_t nUserId, const StoreBoardKey& key, int32_t* pScore, int64_t* pPosted)
{
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	Query query(Prepared(bPeriod ? ePeriodOwn : eBestScore));
	if (bPeriod)
		BindPeriod(query, key);
	else
		BindBoard(query, key);
	query.Int(6, nUserId);
	if (!query.Row())
		return false;
	*pScore = ClampI32(query.ColumnInt(1));
	*pPosted = query.ColumnInt(2);
	return true;
}

bool ServerStore::GetLastPost(int64_t nUserId, const StoreBoardKey& key, int64_t* pPosted)
{
	Query query(Prepared(eLastPost));
	query.Blob(1, key.sLeaderboard).Int(2, key.nLevelId).Int(3, key.nMode).Int(6, nUserId);
	if (!query.Row() || query.ColumnIsNull(0))
		return false;
	*pPosted = query.ColumnInt(0);
	return true;
}

bool ServerStore::GetRank(const StoreBoardKey& key, int64_t nUserId, StoreRankedScore* pOut)
{
	const bool bAllTime = IsAllTime(key);
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	int64_t nScoreId, nScore, nPosted;
	{
		Query best(Prepared(bPeriod ? ePeriodOwn : bAllTime ? eBestsOwn : eBestScore));
		BindBoard(best, key);
		if (bPeriod)
			BindPeriod(best, key);
		best.Int(6, nUserId);
		if (!best.Row())
			return false;
		nScoreId = best.ColumnInt(0);
		nScore = best.ColumnInt(1);
		nPosted = best.ColumnInt(2);
	}
	int64_t nAhead = 0;
	if (bPeriod || bAllTime)
	{
		int64_t nPlace = 0;
		if (!PlaceOfBest(key, nScore, nPosted, nScoreId, &nPlace))
			return false;
		nAhead = nPlace - 1;
	}
	else
	{
		Query ahead(Prepared(eUsersAhead));
		BindBoard(ahead, key);
		ahead.Int(6, nUserId).Int(7, nScore).Int(8, nPosted).Int(9, nScoreId);
		if (!ahead.Row())
			return false;
		nAhead = ahead.ColumnInt(0);
	}
	pOut->nRank = static_cast<int>(nAhead) + 1;
	pOut->nScoreId = nScoreId;
	pOut->nUserId = nUserId;
	pOut->nScore = ClampI32(nScore);
	GetUserName(nUserId, &pOut->sName);
	return true;
}

// The bests of the higher buckets, then those ahead within the score's own bucket.
bool ServerStore::PlaceOfBest(const StoreBoardKey& key, int64_t nScore, int64_t nPosted, int64_t nScoreId, int64_t* pPlace)
{
	const int64_t nBucket = RankBucket(nScore);
	Query above(Prepared(eBucketsAbove));
	BindBuckets(above, key);
	above.Int(6, nBucket);
	Query within(Prepared(key.ePeriod != eStorePeriod_AllTime ? ePeriodWithin : eBestsWithin));
	BindBuckets(within, key);
	within.Int(7, nScore).Int(8, nPosted).Int(9, nScoreId).Int(10, RankBucketTop(nBucket));
	if (!above.Row() || !within.Row())
		return false;
	*pPlace = above.ColumnInt(0) + within.ColumnInt(0) + 1;
	return true;
}

bool ServerStore::Reclaim(int64_t nUnseenSince, int nPlaces, int64_t nTargetBytes, int nMaxAccounts, StoreReclaimed* pOut)
{
	*pOut = StoreReclaimed();
	// The candidates are read first: the statement cannot go on while the accounts it walks change.
	std::vector<std::pair<int64_t, int64_t>> candidates;
	{
		Query query(Prepared(eReclaimCandidates));
		query.Int(1, nUnseenSince).Int(2, nMaxAccounts);
		while (query.Row())
			candidates.emplace_back(query.ColumnInt(0), query.ColumnInt(1));
		if (!query.Done())
			return false;
	}
	// The size a group measured when it began is no longer the store's.
	nGroupSizeBytes = -1;
	for (const auto& [nUserId, nSeen] : candidates)
	{
		if (MeasureBytes() <= nTargetBytes)
			break;
		// An account with a place that players see on a board keeps its replays: they are watched.
		bool bPlaced = false;
		{
			Query places(Prepared(eUserPlaces));
			places.Int(1, nUserId);
			while (!bPlaced && places.Row())
			{
				StoreBoardKey key;
				key.sLeaderboard = places.ColumnBytes(0);
				key.nLevelId = ClampI32(places.ColumnInt(1));
				key.nMode = ClampI32(places.ColumnInt(2));
				int64_t nPlace = 0;
				if (!PlaceOfBest(key, places.ColumnInt(3), places.ColumnInt(4), places.ColumnInt(5), &nPlace))
					return false;
				bPlaced = nPlace <= nPlaces;
			}
		}
		if (bPlaced)
			continue;
		StoreAccount account;
		if (!GetAccount(nUserId, &account))
			return false;
		Write write(*this);
		Query scores(Prepared(eEmptyUserScores));
		scores.Int(1, nUserId);
		Query challenges(Prepared(eEmptyUserChallenges));
		challenges.Int(1, nUserId);
		if (!write.IsOpen() || !scores.Run() || !challenges.Run() || !write.Commit())
			return false;
		++pOut->nAccounts;
		pOut->nBytes += account.nHeldBytes;
		pOut->nLatestSeen = std::max(pOut->nLatestSeen, nSeen);
	}
	return true;
}

bool ServerStore::GetLeaderboard(const StoreBoardKey& key, int64_t nUserId, int nTopCount,
	const std::vector<int64_t>& friendUserIds, int nFriendCount, StoreLeaderboard* pOut)
{
	*pOut = StoreLeaderboard();
	const bool bPeriod = key.ePeriod != eStorePeriod_AllTime;
	{
		const bool bBuckets = bPeriod || IsAllTime(key);
		Query total(Prepared(bBuckets ? eBucketTotal : eBoardTotal));
		if (bBuckets)
			BindBuckets(total, key);
		else
			BindBoard(total, key);
		if (!total.Row())
			return false;
		pOut->nTotal = static_cast<int>(total.ColumnInt(0));
	}
	GetRank(key, nUserId, &pOut->own);
	{
		Query top(Prepared(bPeriod ? ePeriodTop : IsAllTime(key) ? eBestsTop : eBoardTop));
		BindBoard(top, key);
		if (bPeriod)
			BindPeriod(top, key);
		top.Int(6, nTopCount);
		int nRank = 0;
		while (top.Row())
		{
			StoreRankedScore entry;
			entry.nRank = ++nRank;
			entry.nScoreId = top.ColumnInt(0);
			entry.nUserId = top.ColumnInt(1);
			entry.nScore = ClampI32(top.ColumnInt(2));
			entry.sName = top.ColumnBytes(3);
			pOut->top.push_back(std::move(entry));
		}
	}
	for (int64_t nFriend : friendUserIds)
	{
		StoreRankedScore entry;
		if (nFriend != nUserId && GetRank(key, nFriend, &entry))
			pOut->friends.push_back(std::move(entry));
	}
	std::sort(pOut->friends.begin(), pOut->friends.end(),
		[](const StoreRankedScore& a, const StoreRankedScore& b) { return a.nRank < b.nRank; });
	if (pOut->friends.size() > static_cast<size_t>(std::max(nFriendCount, 0)))
		pOut->friends.resize(static_cast<size_t>(std::max(nFriendCount, 0)));
	return true;
}

bool ServerStore::GetScoreReplay(int64_t nScoreId, std::string* pReplay)
{
	Query query(Prepared(eScoreReplay));
	query.Int(1, nScoreId);
	if (!query.Row())
		return false;
	*pReplay = query.ColumnBytes(0);
	return true;
}

int64_t ServerStore::AddChallenge(int64_t nSenderId, const std::string& sTitle, const std::string& sMessage,
	int32_t nPark, int64_t nNow, const std::string& sReplay)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddChallenge));
		query.Int(1, nSenderId).Blob(2, sTitle).Blob(3, sMessage).Int(4, nPark).Int(5, nNow).Blob(6, sReplay);
		if (query.Run())
			nId = sqlite3_last_insert_rowid(pDb);
	}
	return nId && write.Commit() ? nId : 0;
}

int64_t ServerStore::AddChallengeRecipient(int64_t nChallengeId, int64_t nUserId)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddRecipient));
		query.Int(1, nChallengeId).Int(2, nUserId);
		if (query.Run())
			nId = sqlite3_last_insert_rowid(pDb);
	}
	return nId && write.Commit() ? nId : 0;
}

namespace
{
// Attempts count down until a win, then every report counts up: a won challenge reads at least 2.
int32_t ChallengeResult(int64_t nReports, bool bWon)
{
	const int32_t nCount = ClampI32(nReports);
	return bWon ? nCount : -nCount;
}
}

std::vector<StoreMail> ServerStore::ListMail(int64_t nUserId, int nMax)
{
	std::vector<StoreMail> mail;
	Query query(Prepared(eListMail));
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
		item.nResult = ChallengeResult(query.ColumnInt(8), query.ColumnInt(9) != 0);
		item.nPark = ClampI32(query.ColumnInt(10));
		mail.push_back(std::move(item));
	}
	return mail;
}

bool ServerStore::GetChallengeReplay(int64_t nChallengeId, int64_t nUserId, std::string* pReplay)
{
	Query query(Prepared(eChallengeReplay));
	query.Int(1, nChallengeId).Int(2, nUserId);
	if (!query.Row())
		return false;
	*pReplay = query.ColumnBytes(0);
	return true;
}

bool ServerStore::ReportChallengeResult(int64_t nChallengeId, int64_t nUserId, bool bWon, int32_t* pResult)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query report(Prepared(eReportResult));
		report.Int(1, nChallengeId).Int(2, nUserId).Int(3, bWon ? 1 : 0);
		bOk = report.Run() && sqlite3_changes(pDb) >= 1;
	}
	int32_t nResult = 0;
	if (bOk)
	{
		Query result(Prepared(eGetResult));
		result.Int(1, nChallengeId).Int(2, nUserId);
		bOk = result.Row();
		if (bOk)
			nResult = ChallengeResult(result.ColumnInt(0), result.ColumnInt(1) != 0);
	}
	if (!bOk || !write.Commit())
		return false;
	*pResult = nResult;
	return true;
}

int64_t ServerStore::AddNews(const std::string& sTitle, const std::string& sDate, const std::string& sText)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddNews));
		query.Blob(1, sTitle).Blob(2, sDate).Blob(3, sText);
		if (query.Run())
			nId = sqlite3_last_insert_rowid(pDb);
	}
	return nId && write.Commit() ? nId : 0;
}

std::vector<StoreNews> ServerStore::ListNews(int nMax, int64_t nBelowId)
{
	std::vector<StoreNews> news;
	Query query(Prepared(eListNews));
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
		Query query(Prepared(eAddGift));
		query.Int(1, nUserId).Int(2, nKind).Int(3, nAmount).Int(4, nNow);
		if (query.Run())
			nId = sqlite3_last_insert_rowid(pDb);
	}
	return nId && write.Commit() ? nId : 0;
}

std::vector<StoreGift> ServerStore::ListGifts(int64_t nUserId, int nMax)
{
	std::vector<StoreGift> gifts;
	Query query(Prepared(eListGifts));
	query.Int(1, nUserId).Int(2, nMax);
	while (query.Row())
		gifts.push_back({query.ColumnInt(0), query.ColumnInt(1) != 0, ClampI32(query.ColumnInt(2)),
			ClampI32(query.ColumnInt(3))});
	return gifts;
}

bool ServerStore::SetGiftNonce(int64_t nUserId, const std::string& sNonce)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eSetNonce));
		query.Int(1, nUserId).Text(2, sNonce);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::GetGiftNonce(int64_t nUserId, std::string* pNonce)
{
	Query query(Prepared(eGetNonce));
	query.Int(1, nUserId);
	if (!query.Row())
		return false;
	*pNonce = query.ColumnBytes(0);
	return true;
}

bool ServerStore::AcknowledgeGift(int64_t nGiftId, int64_t nUserId)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eAckGift));
		query.Int(1, nGiftId).Int(2, nUserId);
		bOk = query.Run() && sqlite3_changes(pDb) == 1;
	}
	return bOk && write.Commit();
}

bool ServerStore::SetAsset(const StoreAsset& asset)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eSetAsset));
		query.Blob(1, asset.sName).Int(2, asset.nId).Int(3, asset.nVersion).Blob(4, asset.sFile);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::GetAsset(const std::string& sName, StoreAsset* pOut)
{
	Query query(Prepared(eGetAsset));
	query.Blob(1, sName);
	if (!query.Row())
		return false;
	pOut->nId = ClampI32(query.ColumnInt(0));
	pOut->sName = query.ColumnBytes(1);
	pOut->nVersion = ClampI32(query.ColumnInt(2));
	pOut->sFile = query.ColumnBytes(3);
	return true;
}

int64_t ServerStore::AddVideo(const StoreVideo& video)
{
	Write write(*this);
	int64_t nId = 0;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddVideo));
		query.Int(1, video.nLevel);
		for (int i = 0; i < 4; ++i)
			query.Int(2 + i, video.anThousandths[i]);
		query.Blob(6, video.sTitle).Blob(7, video.sTag).Blob(8, video.sVideoId);
		if (query.Run())
			nId = sqlite3_last_insert_rowid(pDb);
	}
	return nId && write.Commit() ? nId : 0;
}

std::vector<StoreVideo> ServerStore::ListVideos(int32_t nLevel, int nMax)
{
	std::vector<StoreVideo> videos;
	Query query(Prepared(eListVideos));
	query.Int(1, nLevel).Int(2, nMax);
	while (query.Row())
	{
		StoreVideo video;
		video.nLevel = ClampI32(query.ColumnInt(0));
		for (int i = 0; i < 4; ++i)
			video.anThousandths[i] = ClampI32(query.ColumnInt(1 + i));
		video.sTitle = query.ColumnBytes(5);
		video.sTag = query.ColumnBytes(6);
		video.sVideoId = query.ColumnBytes(7);
		videos.push_back(std::move(video));
	}
	return videos;
}

bool ServerStore::AddVideoView(int64_t nUserId, const std::string& sVideoId, int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddVideoView));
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
		Query query(Prepared(eAddSession));
		query.Int(1, nUserId).Int(2, nCount).Int(3, nSeconds).Blob(4, sDate).Int(5, nNow);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::AddDailyActivity(int64_t nUserId, int32_t nPlatform, int64_t nNow)
{
	Write write(*this);
	bool bOk = false;
	if (write.IsOpen())
	{
		Query query(Prepared(eAddDau));
		query.Int(1, nUserId).Int(2, nPlatform).Int(3, nNow);
		bOk = query.Run();
	}
	return bOk && write.Commit();
}

bool ServerStore::HandOverCheckpoints(void (*pfnGrown)(void* pUser, int nLogPages), void* pUser)
{
	if (!pDb || sPath == ":memory:")
		return false;
	struct Hook
	{
		static int Grown(void* pHook, sqlite3*, const char*, int nLogPages)
		{
			const auto* pSelf = static_cast<const ServerStore*>(pHook);
			pSelf->pfnLogGrown(pSelf->pLogGrownUser, nLogPages);
			return SQLITE_OK;
		}
	};
	pfnLogGrown = pfnGrown;
	pLogGrownUser = pUser;
	// Replaces SQLite's own hook, which is what copies the log back at each commit past its size.
	sqlite3_wal_hook(pDb, Hook::Grown, this);
	return true;
}

bool ServerStore::Checkpoint(CheckpointMode eMode, int* pnLogPages, int* pnCopied)
{
	int nLog = 0, nCopied = 0;
	const int nMode = eMode == CheckpointMode::StartAgain ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
	const bool bOk = pDb && sqlite3_wal_checkpoint_v2(pDb, nullptr, nMode, &nLog, &nCopied) == SQLITE_OK;
	if (pnLogPages)
		*pnLogPages = bOk ? std::max(nLog, 0) : 0;
	if (pnCopied)
		*pnCopied = bOk ? std::max(nCopied, 0) : 0;
	return bOk;
}

bool ServerStore::SetPageCacheBytes(int64_t nBytes)
{
	// A negative size is in KiB; the number is ours, never a client's.
	char szPragma[64];
	std::snprintf(szPragma, sizeof szPragma, "PRAGMA cache_size=%lld;", -static_cast<long long>(std::max<int64_t>(nBytes / 1024, 1)));
	return pDb && sqlite3_exec(pDb, szPragma, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<std::string> ServerStore::ExplainLeaderboard()
{
	return Explain({eBoardTotal, eBoardTop, eUsersAhead, eBestScore, eLastPost, eBestsTop, eBestsWithin, eBestsOwn,
		ePeriodTop, ePeriodWithin, ePeriodOwn, eUserBests, eEmptyReplay, eExpirePeriod, eCountPosts,
		eCountChallenges, eBucketAdd, eBucketDrop, eBucketTotal, eBucketsAbove});
}

std::vector<std::string> ServerStore::ExplainSocialLookup()
{
	return Explain({eSocialByIdentity, eSocialByFoldedIdentity});
}

std::vector<std::string> ServerStore::ExplainAccounts()
{
	return Explain({eAddUser, eAddSocialUser, eOtherSocialUsers, eGetAccount, eNoteSeen, eReclaimCandidates, eUserPlaces,
		eEmptyUserScores, eEmptyUserChallenges});
}

std::vector<std::string> ServerStore::ExplainPeriodBoards()
{
	return Explain({eBucketTotal, eBucketsAbove, ePeriodTop, ePeriodWithin, ePeriodOwn, eUserBests, eEmptyReplay,
		eExpirePeriod, eUpsertPeriod, eBucketAdd, eBucketDrop, eCountPosts, eCountChallenges});
}

std::vector<std::string> ServerStore::Explain(std::initializer_list<int> statementIds)
{
	std::vector<std::string> lines;
	for (int eStatement : statementIds)
	{
		const std::string sSql = std::string("EXPLAIN QUERY PLAN ") + k_aszStatements[eStatement];
		sqlite3_stmt* pPlan = nullptr;
		if (sqlite3_prepare_v2(pDb, sSql.c_str(), -1, &pPlan, nullptr) != SQLITE_OK)
			continue;
		while (sqlite3_step(pPlan) == SQLITE_ROW)
		{
			const unsigned char* szDetail = sqlite3_column_text(pPlan, 3);
			lines.push_back(szDetail ? reinterpret_cast<const char*>(szDetail) : "");
		}
		sqlite3_finalize(pPlan);
	}
	return lines;
}
