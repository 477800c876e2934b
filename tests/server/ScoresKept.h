#pragma once
// Whether every post the server answered is still in its store after a crash or a fault: the number
// of the given scores that do not stand exactly once in the scores table, -1 when the store cannot
// be asked.

#include <sqlite3.h>

#include <cstdint>
#include <vector>

inline int ScoresKept_Missing(sqlite3* pDb, const std::vector<int32_t>& scores)
{
	sqlite3_stmt* pFind = nullptr;
	if (sqlite3_prepare_v2(pDb, "SELECT COUNT(*) FROM scores WHERE score = ?1", -1, &pFind, nullptr) != SQLITE_OK)
		return -1;
	int nMissing = 0;
	for (int32_t nScore : scores)
	{
		sqlite3_bind_int(pFind, 1, nScore);
		if (sqlite3_step(pFind) != SQLITE_ROW || sqlite3_column_int(pFind, 0) != 1)
			++nMissing;
		sqlite3_reset(pFind);
	}
	sqlite3_finalize(pFind);
	return nMissing;
}
