#pragma once

#include <cstdint>
#include <vector>

// The request types of the game's server; each is also the index of its one request slot.
enum VlServerPostType : int32_t
{
	eVlServerPost_PostHighScore = 1,
	eVlServerPost_Login = 2,
	eVlServerPost_GetChallenges = 3,
	eVlServerPost_SendChallenge = 4,
	eVlServerPost_GetChallenge = 5,
	eVlServerPost_GetLeaderboardData = 6,
	eVlServerPost_SetChallengeResult = 7,
	eVlServerPost_GetLeaderboardUserData = 8,
	eVlServerPost_UpdateUser = 12,
	eVlServerPost_GetServerStatus = 13,
	eVlServerPost_GetUserInfo = 14,
	eVlServerPost_AddUser = 15,
	eVlServerPost_CanPostHighScore = 21,
	eVlServerPost_GetNews = 23,
	eVlServerPost_PostSessionTimes = 25,
	eVlServerPost_GetAllGifts = 26,
	eVlServerPost_VideoViewed = 27,
	eVlServerPost_RawFile = 29,
	eVlServerPost_ChangeFacebook = 30,
	eVlServerPost_GetAssetInfo = 31,
	eVlServerPost_GetVideoChallenges = 32,
	eVlServerPost_Count = 34,
};

// A slot's state word, read once per frame by whoever waits for the slot.
enum VlServerPostState : int32_t
{
	eVlServerPostState_Idle = 0,         // no request since start-up
	eVlServerPostState_InProgress = 1,
	eVlServerPostState_Failed = 2,       // failed or cancelled
	eVlServerPostState_Done = 4,
};

// One request slot.
struct VlServerPost
{
	void* pConnection = nullptr;         // the request in flight
	int32_t eState = eVlServerPostState_Idle;
	int32_t eType = 0;                   // the slot's index
	int32_t nExpectedLength = 0;         // as the response announced it
	std::vector<uint8_t> reply;
};

extern VlServerPost g_postStateDataArray[eVlServerPost_Count];

// The player's user id on the game's server; -1 without an account.
extern int64_t VlServer_nUserId;
