#pragma once

#include "screens/UiFormZembra.h"

// The eight achievements, each with a trophy once reached or a padlock before, its name and what it
// asks for. Opening the screen first brings the progress up to date with the game service, so what
// it shows is the newest either side knows. Every control belongs to the panel.
class UiFormAchievements : public UiFormZembra
{
public:
	UiFormAchievements();
};
