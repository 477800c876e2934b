#pragma once

#include <cstdint>

// The in-play tips: now and then one of 24 tips scrolls across the bottom of the screen, from the
// right edge to the left. The player can turn them off on the options screen; the options file
// keeps the choice.
struct Tips
{
	static constexpr int32_t k_nNumTips = 24;
	static constexpr int32_t k_nNoTip = k_nNumTips;

	// Ends the current tip and recomputes the scroll step from the measured step time.
	void Reset();
	// Draws a tip other than the last one shown; while tips are on and none is showing, it enters
	// from just beyond the right edge of the framebuffer.
	void StartRandomTip();
	// One 0.016 s step (the argument is not read): the first 9 measure the step time and the scroll
	// step; after that a showing tip moves left and ends once it has left the screen.
	void Update(float = 0.016f);

	float fSpeed = 2.0f;        // framebuffer pixels per update
	float fX = 0.0f;            // framebuffer pixels
	float fStepTime = 0.016f;   // seconds per update, measured over the first updates
	int32_t nUpdates = 0;
	int32_t nTextWidth = 0;     // framebuffer pixels, written by the HUD drawing
	int32_t nTip = k_nNoTip;
	int32_t nLastTip = k_nNoTip;
	uint8_t bEnabled = 1;
};

extern Tips g_tips;

// The localised text of each tip, in tip order.
extern const int32_t g_szTipsId[Tips::k_nNumTips];
