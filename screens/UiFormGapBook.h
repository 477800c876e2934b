#pragma once

#include "screens/UiFormZembra.h"

// The gap book: the gaps of the park the player is in, found and not found yet (dimmed), under
// their names, from the park's gap list and the progress record's gap flags. A snapshot taken
// when the screen is made; both exits lead back to the main menu.
class UiFormGapBook : public UiFormZembra
{
public:
	UiFormGapBook();
};
