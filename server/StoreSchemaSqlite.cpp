#include "server/StoreSchema.h"

#include "server/ServerStore.h"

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
	// those alone (the ones already emptied are never read again); ?2 of them after the account
	// last seen at ?3 with the id ?4, so that a walk goes on where its last look ended.
	"SELECT id, seen FROM users INDEXED BY users_holding WHERE held > 0 AND seen < ?1 AND (seen, id) > (?3, ?4) "
		"ORDER BY seen, id LIMIT ?2",
	// eUserPlaces: an account's bests of all time, with what ranks them.
	"SELECT leaderboard, level_id, mode, score, posted, score_id FROM bests INDEXED BY bests_user WHERE user_id = ?1",
	"UPDATE scores SET replay = x'' WHERE user_id = ?1 AND length(replay) > 0",
	"UPDATE challenges SET replay = x'' WHERE sender_id = ?1 AND length(replay) > 0",
	"SELECT length(replay) FROM scores WHERE id = ?1",
	// The accounts each address made lately, in the connection's own table (see the setup below).
	"SELECT COUNT(*) FROM account_origins WHERE address = ?1 AND made > ?2 AND made <= ?3",
	"INSERT INTO account_origins(address, made) VALUES(?1, ?2)",
	"DELETE FROM account_origins WHERE made <= ?1",
	// eDropReplay: a new score's replay that no board shows among its first places.
	"UPDATE scores SET replay = x'' WHERE id = ?1 AND length(replay) > 0",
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
	"PRAGMA secure_delete=FAST;"
	// One daemon has the file, so the accounts each address made lately are kept by its writing
	// connection alone, in memory and never in the file: a table of the connection's own.
	"PRAGMA temp_store=MEMORY;"
	"CREATE TEMP TABLE IF NOT EXISTS account_origins(address BLOB NOT NULL, made INTEGER NOT NULL);"
	"CREATE INDEX IF NOT EXISTS temp.account_origins_address ON account_origins(address, made);";
}

const char* const* StoreSchema_SqliteStatements()
{
	static_assert(sizeof(k_aszStatements) / sizeof(k_aszStatements[0]) == eStatementCount);
	return k_aszStatements;
}

const char* const* StoreSchema_SqliteSteps()
{
	return k_aszMigrations;
}

const char* StoreSchema_SqliteConnectionSetup()
{
	return k_szConnectionSetup;
}
