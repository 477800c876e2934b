#include "media/FilterAverage.h"

void FilterAverage::SetWindow(float fNewWindow)
{
	if (!(fNewWindow > 0.0f))
		fNewWindow = 0.0f;
	else if (fNewWindow > k_fMaxWindow)
		fNewWindow = k_fMaxWindow;
	nWhole = int32_t(fNewWindow);
	fFraction = fNewWindow - float(nWhole);
	fWindow = fNewWindow;
	fReciprocal = fNewWindow > 0.0f ? 1.0f / fNewWindow : 0.0f;

	fSum = 0.0f;
	for (int32_t i = 0; i < nWhole; ++i)
		fSum += pfRing[(nIndex - i) & k_nRingMask];
}

float FilterAverage::Add(float fSample)
{
	nIndex = (nIndex + 1) & k_nRingMask;
	pfRing[nIndex] = fSample;
	// The sample that has just left the whole part of the window still counts with its fraction.
	const float fLeaving = pfRing[(nIndex - nWhole) & k_nRingMask];
	if (nWhole > 0)
		fSum += fSample - fLeaving;
	if (fWindow <= 0.0f)
		return fSample;
	return (fSum + fFraction * fLeaving) * fReciprocal;
}
