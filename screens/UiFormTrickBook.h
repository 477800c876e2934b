#pragma once

#include "screens/UiFormZembra.h"

// The trick book: every trick and grind kind the player can land, in two lists, landed and not yet
// landed (dimmed), from the progress record's flags. A snapshot taken when the screen is made;
// both exits lead back to the main menu.
class UiFormTrickBook : public UiFormZembra
{
public:
	UiFormTrickBook();
};
