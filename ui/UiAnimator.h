#pragma once

#include "ui/UiPoint.h"

#include <cstdint>

// A value that moves between two ends as its time t goes from 0 to 1 at a fixed rate (1 /
// duration in seconds), forward or backward, one UI step at a time. Controls own up to two: one for
// their position, one for their alpha. Created stopped; a screen's opening starts every animator
// of its tree forward and its closing backward.
template <class T> class UiAnimatorValue
{
public:
	enum State : uint32_t
	{
		eState_Forward = 0,
		eState_Backward = 1,
		eState_Stopped = 2,
	};

	UiAnimatorValue(const T& fromIn, const T& toIn, float fSeconds)
		: fRate(1.0f / fSeconds), from(fromIn), to(toIn)
	{
	}
	virtual T GetValueAtTime(float t) const = 0;
	virtual ~UiAnimatorValue() = default;

	// Moves t by rate x dt in the running direction; reaching an end clamps t there and stops.
	virtual void Update(float fDt)
	{
		if (nState == eState_Stopped)
			return;
		const float fStep = fRate * fDt;
		bool bFinished;
		if (nState == eState_Forward)
		{
			fTime += fStep;
			bFinished = fTime >= 1.0f;
		}
		else
		{
			fTime -= fStep;
			bFinished = fTime <= 0.0f;
		}
		fTime = fTime < 0.0f ? 0.0f : (fTime > 1.0f ? 1.0f : fTime);
		if (bFinished)
			nState = eState_Stopped;
	}

	T GetValue() const { return GetValueAtTime(fTime); }
	bool IsStopped() const { return nState == eState_Stopped; }

	float fTime = 0.0f;
	float fRate = 1.0f;
	uint32_t nState = eState_Stopped;
	T from;
	T to;
};

// Slides a position with an ease-out: from + (to - from) x sin(t x pi/2) per coordinate, each
// product truncated toward zero, so the control lands on whole units and stops exactly at to.
class UiMoverElastic final : public UiAnimatorValue<UiPoint>
{
public:
	using UiAnimatorValue<UiPoint>::UiAnimatorValue;
	UiPoint GetValueAtTime(float t) const override;
};

// A straight ramp: from + (to - from) x t.
class UiFaderLinear final : public UiAnimatorValue<float>
{
public:
	using UiAnimatorValue<float>::UiAnimatorValue;
	float GetValueAtTime(float t) const override;
};
