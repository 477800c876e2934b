#pragma once

#include <cstdint>

#include "world/WorldInfo.h"

// A friend challenge: the ten-second run a player sends, or the one fetched to play against.
struct ChallengeInfo
{
	int64_t nChallengeId = 0;       // the server's id of a fetched challenge
	int32_t eKind = 0;              // 0 ten-second challenge
	int32_t eState = 0;             // ChallengeState
	float fDuration = 0.0f;         // seconds the run lasts
	float fClock = 0.0f;            // seconds of the current run
	float fChallengerClock = 0.0f;
	int32_t nPark = 0;
	int32_t nScoreToBeat = 0;
	int32_t nRespawnLimit = 0;
	char szChallengerName[256] = {};
	StartPosition start = {};       // where the recorded run began
};

// The states of a challenge.
enum ChallengeState : int32_t
{
	eChallengeNew = 0,              // waiting for the Record button
	eChallengeRecording = 1,
	eChallengeRecorded = 2,         // the sender's run is over
	eChallengeFetched = 3,
	eChallengePlaying = 4,          // the receiver's run against the ghost
	eChallengeWon = 5,
	eChallengeLost = 6,
};

extern ChallengeInfo g_challenge;

// One addressee of a sent challenge. The display name is only shown; the server knows the
// addressee by the id, a decimal text the caller owns.
struct VlServerFriend_
{
	wchar_t szName[1024] = {};
	int32_t nSocial = 0;            // 1 a friend of the social-network login, 0 a challenger
	char* szId = nullptr;
};
