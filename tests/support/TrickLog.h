#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/hud/Hud.h"
#include "game/replay/Replay.h"

// What the trick detector reported while it was installed: every replay event (trick starts,
// tricks with their quality, grinds, late and grind starts) and every HUD text asked for, with its
// flags.
class TrickLog
{
public:
	TrickLog() = default;
	~TrickLog() { Remove(); }
	TrickLog(const TrickLog&) = delete;
	TrickLog& operator=(const TrickLog&) = delete;

	void Install()
	{
		Replay_SetEventListener(OnEvent, this);
		Hud_SetMessageListener(OnMessage, this);
	}
	static void Remove()
	{
		Replay_SetEventListener(nullptr, nullptr);
		Hud_SetMessageListener(nullptr, nullptr);
	}
	void Clear()
	{
		events.clear();
		texts.clear();
		flags.clear();
	}

	// The ids of the trick events, in order.
	std::vector<int32_t> TrickIds() const
	{
		std::vector<int32_t> ids;
		for (uint64_t nEvent : events)
			if (ReplayEvent_Kind(nEvent) == k_nReplayEventTrick)
				ids.push_back(ReplayEvent_Id(nEvent));
		return ids;
	}
	// The quality of each trick event, in order.
	std::vector<uint32_t> TrickQualities() const
	{
		std::vector<uint32_t> qualities;
		for (uint64_t nEvent : events)
			if (ReplayEvent_Kind(nEvent) == k_nReplayEventTrick)
				qualities.push_back(ReplayEvent_Quality(nEvent));
		return qualities;
	}

	std::vector<uint64_t> events;
	std::vector<std::wstring> texts;
	std::vector<int> flags;     // the HUD flags of each text

private:
	static void OnEvent(uint64_t nEvent, void* pUser) { static_cast<TrickLog*>(pUser)->events.push_back(nEvent); }
	static void OnMessage(const wchar_t* szText, int nFlags, void* pUser)
	{
		static_cast<TrickLog*>(pUser)->texts.push_back(szText);
		static_cast<TrickLog*>(pUser)->flags.push_back(nFlags);
	}
};
