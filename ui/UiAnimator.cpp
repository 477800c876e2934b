#include "ui/UiAnimator.h"

#include <cmath>

UiPoint UiMoverElastic::GetValueAtTime(float t) const
{
	// pi/2 in single precision, as the slide tables were tuned with it.
	const float fEase = sinf(t * 1.5707964f);
	UiPoint value;
	value.x = from.x + int(float(to.x - from.x) * fEase);
	value.y = from.y + int(float(to.y - from.y) * fEase);
	return value;
}

float UiFaderLinear::GetValueAtTime(float t) const
{
	return from + (to - from) * t;
}
