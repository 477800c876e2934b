#pragma once

#include <cstdint>

// A moving average over the last samples of a stream, for smoothing a sensor. The window may hold
// a fraction of a sample: a window of 1.32 averages the newest sample with 0.32 of the one before,
// divided by 1.32. The samples live in a ring whose size is a power of two, so the index wraps
// with a mask; the whole samples of the window are kept as a running sum, so each sample costs a
// few operations whatever the window.
class FilterAverage
{
public:
	static constexpr int k_nRingSize = 16;
	static constexpr int k_nRingMask = k_nRingSize - 1;
	// The window must leave one ring sample for its fraction.
	static constexpr float k_fMaxWindow = float(k_nRingSize - 1);

	// Sets the window in samples (limited to 0..k_fMaxWindow; a window of 0 passes samples
	// through) and recomputes the running sum from the newest whole samples of the ring.
	void SetWindow(float fNewWindow);

	// Adds a sample and returns the average over the window.
	float Add(float fSample);

	float pfRing[k_nRingSize] = {};
	int32_t nIndex = 0;          // where the newest sample is
	int32_t nWhole = 0;          // whole samples of the window
	float fFraction = 0.0f;      // weight of the sample just before them
	float fWindow = 0.0f;        // nWhole + fFraction
	float fReciprocal = 0.0f;    // 1 / fWindow (0 for an empty window)
	float fSum = 0.0f;           // of the newest nWhole samples
};
