#pragma once

#include <cstdint>

// The missions screen. Play opens it to show one mission of the park alone.
class UiFormMissions
{
public:
	// The mission the screen shows alone when it is built; -1 for the whole list.
	static int32_t s_nSingleMissionIdAtLaunch;
};
