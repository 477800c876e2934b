#pragma once
// A store file taken back to an earlier version of its schema, as an older server left it: each
// later version's tables, indexes, triggers and columns undone, newest first.
#include <sqlite3.h>

#include <string>

namespace ServerTest
{
// The undoing of each version from the second on; [n] takes version n + 1 back to n.
inline const char* const k_aszUndoVersion[] = {
	"",
	"DROP TABLE period_bests; DROP INDEX bests_score; DROP INDEX scores_user_time; DROP INDEX challenges_sender_time;"
	"ALTER TABLE social_users DROP COLUMN secret;",
	"DROP TABLE rank_buckets; DROP INDEX scores_board_user_time;",
	"DROP INDEX social_users_folded;",
	"DROP TABLE rank_ties; DROP INDEX bests_user; DROP INDEX social_users_name; DROP TRIGGER challenges_held_changed;"
	"DROP TRIGGER challenges_held_added; DROP TRIGGER scores_held_changed; DROP TRIGGER scores_held_added;"
	"DROP INDEX users_holding; ALTER TABLE users DROP COLUMN held; ALTER TABLE users DROP COLUMN seen;",
};

// Takes the closed store at sPath from the current version back to nVersion; the error, or "".
inline std::string TakeStoreBackTo(const std::string& sPath, int nVersion, int nCurrentVersion)
{
	sqlite3* pDb = nullptr;
	std::string sError;
	if (sqlite3_open(sPath.c_str(), &pDb) != SQLITE_OK)
		sError = "cannot open " + sPath;
	for (int n = nCurrentVersion - 1; sError.empty() && n >= nVersion; --n)
	{
		const std::string sUndo = std::string("BEGIN;") + k_aszUndoVersion[n] + "PRAGMA user_version=" + std::to_string(n) + ";COMMIT;";
		if (sqlite3_exec(pDb, sUndo.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
			sError = "version " + std::to_string(n + 1) + ": " + sqlite3_errmsg(pDb);
	}
	sqlite3_close(pDb);
	return sError;
}
}
