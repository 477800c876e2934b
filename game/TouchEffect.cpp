/*
 * Records one trail point for each touch slot on every update, overwriting the oldest.
 */
#include "game/TouchEffect.h"

#include "game/TouchPanel.h"

void TouchEffect::Update(const TouchPanel& panel)
{
	// Index 19 wraps to 0.
	nRingIndex = nRingIndex >= k_nTrailPoints - 1 ? 0 : nRingIndex + 1;
	for (int i = 0; i < k_nTrails; ++i)
	{
		const TouchPanelEntry& entry = panel.entries[i];
		Point& point = trails[i][nRingIndex];
		if (entry.nPressed == 1)
		{
			point.fX = static_cast<float>(entry.nX);
			point.fY = static_cast<float>(entry.nY);
			point.bActive = 1;
		}
		else
		{
			// Without this, the position from 20 steps ago would stay in the ring as a live point.
			point = Point{};
		}
	}
}
