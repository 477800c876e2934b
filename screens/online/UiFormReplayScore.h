#pragma once

#include "media/WString.h"
#include "screens/UiFormZembra.h"

#include <cstdint>

// Opened by the leaderboard screen once a row's replay has arrived: plays that replay behind the
// menus and shows whose run it is and its score. Its back exit returns to the leaderboard screen,
// whose own exit ends the viewing.
class UiFormReplayScore : public UiFormZembra
{
public:
	UiFormReplayScore();
	~UiFormReplayScore() override;

	// Filled by the leaderboard screen just before it opens this one; emptied when it goes.
	static int32_t s_nScore;             // negative: no score line
	static int32_t s_nScoreType;         // as the leaderboard's
	static WString s_strName;            // the row's caption, colour code and id included
	static WString s_strLeaderboard;     // the board's name

	UiControlLabel nameLabel;
	UiControlLabel scoreLabel;
};
