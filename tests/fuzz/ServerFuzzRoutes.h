#pragma once
// How a server_core fuzz input is read: its first byte picks the route (taken modulo the count),
// the rest is the request's body (or, for the storage, its path and query).
#include <cstddef>

inline const char* const k_aszServerFuzzRoutes[] = {
	"addUser", "login", "updateUser", "getUserInfo", "changeFacebook", "getServerStatus", "postHighScore",
	"canPostHighScore", "getLeaderboardData", "getLeaderboardUserData", "sendChallenge", "getChallenges",
	"getChallenge", "setChallengeResult", "getNews", "getAllGifts", "revokeGift", "getAssetInfo",
	"getVideoChallenges", "postSessionTimes", "dau", "videoViewed",
	// Not scripts: the signed storage and the social network.
	"storage", "social/login", "social/me", "social/friends",
};
constexpr size_t k_nServerFuzzRoutes = sizeof(k_aszServerFuzzRoutes) / sizeof(k_aszServerFuzzRoutes[0]);
