#pragma once

#include "media/WString.h"
#include "screens/UiFormZembra.h"

#include <cstdint>

struct WorldInfo;

// The boards of the current park (flow, best trick, the three timed scores, street league), opened
// from the main menu; a board opens the leaderboard screen on its current table. Leaving returns
// to the game the player was in when the main menu opened the list.
class UiFormLeaderboardList : public UiFormZembra
{
public:
	// One board of the park.
	struct Entry
	{
		char szLeaderboardId[64] = {};   // the park table's id; only whether it is empty matters
		WString name;
		WString description;
		int32_t nLevelId = 0;            // (park << 10) | board index
		int32_t nScoreType = 0;          // 0 points, 1 street-league score
	};

	static constexpr int k_nBoards = 6;

	UiFormLeaderboardList();
	~UiFormLeaderboardList() override;
	void Update(float fDt) override;

	static void OnBack(UiControlButton* pButton);

	// Fills the six boards of a park in list order; returns which of them the list offers.
	static void FillEntries(const WorldInfo& park, int nWorld, bool bRealistic, Entry (&aEntries)[k_nBoards],
		bool (&abOffered)[k_nBoards]);

	// The game type when the list was opened (-1 for a type of 4 or above), so that leaving the
	// list can return to that game.
	static int32_t s_nPreviousGameType;

	ButtonWidthDescription rows[k_nBoards];
	Entry entries[k_nBoards];
};
