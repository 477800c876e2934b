#pragma once
// The statements and schema steps of the store, in each engine's own dialect, numbered alike.
#include <cstdint>

enum StoreStatementId : int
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
	eReplayLength, eCountMadeFrom, eNoteMadeFrom, eForgetMade, eDropReplay,
	eStatementCount
};

// SQLite's: the statement texts by number and the schema steps (step i makes version i + 1).
const char* const* StoreSchema_SqliteStatements();
const char* const* StoreSchema_SqliteSteps();
// Run on every SQLite connection as it opens.
const char* StoreSchema_SqliteConnectionSetup();
// PostgreSQL's, the same.
const char* const* StoreSchema_PostgresStatements();
const char* const* StoreSchema_PostgresSteps();
