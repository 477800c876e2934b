#pragma once

#include <cstdint>

struct TouchPanel;

// The trails drawn behind the player's fingers: for each touch-panel entry a ring of its last
// positions, one point per simulation step, all five rings sharing one write index.
class TouchEffect
{
public:
	static constexpr int k_nTrails = 5;
	static constexpr int k_nTrailPoints = 20;

	struct Point
	{
		float fX = 0.0f;      // touch-panel units
		float fY = 0.0f;
		uint8_t bActive = 0;  // the finger was down at that step
	};

	// Advances the ring index, then writes each entry's position (or an inactive point when its
	// finger is up) at the new index.
	void Update(const TouchPanel& panel);

	Point trails[k_nTrails][k_nTrailPoints];
	int nRingIndex = 0;
};
