/*
 * Maps a request path to a constant row that says how the body is read, what type the reply has,
 * which handler runs and whether it writes. ScriptTable_Find turns the path into a row index, and
 * ScriptTable_At turns that index back into the row. Nothing here changes after start, so both can
 * be called from several threads without a lock.
 */
#include "server/ScriptTable.h"

#include "server/AccountScripts.h"
#include "server/ChallengeScripts.h"
#include "server/NoticeScripts.h"
#include "server/ScoreScripts.h"

#include <iterator>
#include <string_view>

namespace
{
const char* const k_szScriptSuffix = ".php";

// Values follow the field order of Script. The access mark does not follow from the name:
// getAllGifts is a Write although it begins with "get".
const Script k_aScripts[] = {
	{"addUser", ScriptBody::Form, k_szScriptJson, AccountScripts_AddUser, ScriptAccess::Write},
	{"login", ScriptBody::Form, k_szScriptJson, AccountScripts_Login, ScriptAccess::Read},
	{"updateUser", ScriptBody::Form, k_szScriptJson, AccountScripts_UpdateUser, ScriptAccess::Write},
	{"getUserInfo", ScriptBody::Form, k_szScriptJson, AccountScripts_GetUserInfo, ScriptAccess::Read},
	{"changeFacebook", ScriptBody::Form, k_szScriptJson, AccountScripts_ChangeFacebook, ScriptAccess::Write},
	{"getServerStatus", ScriptBody::Form, k_szScriptJson, AccountScripts_GetServerStatus, ScriptAccess::Read},
	{"postHighScore", ScriptBody::Binary, k_szScriptJson, ScoreScripts_PostHighScore, ScriptAccess::Write},
	{"canPostHighScore", ScriptBody::Form, k_szScriptJson, ScoreScripts_CanPostHighScore, ScriptAccess::Read},
	{"getLeaderboardData", ScriptBody::Form, k_szScriptBinary, ScoreScripts_GetLeaderboardData, ScriptAccess::Read},
	{"getLeaderboardUserData", ScriptBody::Form, k_szScriptBinary, ScoreScripts_GetLeaderboardUserData, ScriptAccess::Read},
	{"sendChallenge", ScriptBody::Binary, k_szScriptJson, ChallengeScripts_SendChallenge, ScriptAccess::Write},
	{"getChallenges", ScriptBody::Form, k_szScriptBinary, ChallengeScripts_GetChallenges, ScriptAccess::Read},
	{"getChallenge", ScriptBody::Form, k_szScriptBinary, ChallengeScripts_GetChallenge, ScriptAccess::Read},
	{"setChallengeResult", ScriptBody::Form, k_szScriptJson, ChallengeScripts_SetChallengeResult, ScriptAccess::Write},
	{"getNews", ScriptBody::Form, k_szScriptBinary, NoticeScripts_GetNews, ScriptAccess::Read},
	{"getAllGifts", ScriptBody::Form, k_szScriptBinary, NoticeScripts_GetAllGifts, ScriptAccess::Write},
	{"revokeGift", ScriptBody::Form, k_szScriptJson, NoticeScripts_RevokeGift, ScriptAccess::Write},
	{"getAssetInfo", ScriptBody::Form, k_szScriptBinary, NoticeScripts_GetAssetInfo, ScriptAccess::Read},
	{"getVideoChallenges", ScriptBody::Form, k_szScriptBinary, NoticeScripts_GetVideoChallenges, ScriptAccess::Read},
	{"postSessionTimes", ScriptBody::Form, k_szScriptJson, NoticeScripts_PostSessionTimes, ScriptAccess::Write},
	{"dau", ScriptBody::Form, k_szScriptJson, NoticeScripts_Dau, ScriptAccess::Write},
	{"videoViewed", ScriptBody::Form, k_szScriptJson, NoticeScripts_VideoViewed, ScriptAccess::Write},
};
}

int ScriptTable_Find(const std::string& sPath)
{
	// The shortest path that can match has six characters, such as "/a.php"; anything shorter gets
	// 0 and is refused below. "/login.php" has ten, so nSuffix is 6 and the name is the five
	// characters from position 1.
	const size_t nSuffix = sPath.size() > 5 ? sPath.size() - 4 : 0;
	if (nSuffix <= 1 || sPath[0] != '/' || sPath.compare(nSuffix, 4, k_szScriptSuffix) != 0)
		return -1;
	const std::string_view sName = std::string_view(sPath).substr(1, nSuffix - 1);
	for (size_t i = 0; i < std::size(k_aScripts); ++i)
	{
		// The comparison is exact, so neither "/Login.php" nor "/x/login.php" finds a row.
		if (sName == k_aScripts[i].szName)
			return static_cast<int>(i);
	}
	return -1;
}

// The index must be one that ScriptTable_Find returned, with its -1 handled before.
const Script& ScriptTable_At(int nScript)
{
	return k_aScripts[nScript];
}
