#pragma once
// What the store keeps of what the game reports of its sessions: how long and how often it was
// played, which days, and which videos were watched.
#include <cstdint>
#include <string>

class SessionStore
{
public:
	virtual ~SessionStore() = default;

	virtual bool AddSession(int64_t nUserId, int32_t nCount, int32_t nSeconds, const std::string& sDate, int64_t nNow) = 0;
	virtual bool AddDailyActivity(int64_t nUserId, int32_t nPlatform, int64_t nNow) = 0;
	virtual bool AddVideoView(int64_t nUserId, const std::string& sVideoId, int64_t nNow) = 0;
};
