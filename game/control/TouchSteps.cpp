#include "game/control/TouchSteps.h"

#include <limits>

TouchSteps g_touchSteps;

namespace
{

constexpr double k_fEverything = std::numeric_limits<double>::infinity();
// The game keeps its time in single precision: a step's end is good to a few microseconds, and an
// operation at the very time a step ends belongs to that step.
constexpr double k_fGameTimeSlackMs = 0.01;

uint32_t SlotBit(int32_t nTouch)
{
	return nTouch >= 0 && nTouch < 32 ? 1u << nTouch : 0u;
}

}

void TouchSteps::BeginFrame()
{
	bFrameTimed = fNextFrameEndMs >= 0.0;
	fFrameEndMs = bFrameTimed ? fNextFrameEndMs : 0.0;
	fNextFrameEndMs = k_fNow;
	fTouchMsPerGameSecond = k_fMsPerGameSecond;
}

double TouchSteps::StepEndMs(double fLeftSeconds) const
{
	if (!bFrameTimed || !(fLeftSeconds >= 0.0))
		return k_fEverything;
	return fFrameEndMs - fLeftSeconds * fTouchMsPerGameSecond + k_fGameTimeSlackMs;
}

void TouchSteps::ReleaseUpTo(double fUpToMs, Apply pfnApply)
{
	while (!held.empty())
	{
		const TimedTouch touch = held.front();
		if (touch.fTimeMs > fUpToMs)
			break;
		if (touch.eKind == TimedTouch::eRelease && (nPressedSinceStep & SlotBit(touch.nTouch)))
			break;
		held.pop_front();
		if (touch.eKind == TimedTouch::ePress)
			nPressedSinceStep |= SlotBit(touch.nTouch);
		// Taken off first: what the operation sets off may flush the rest.
		if (pfnApply)
			pfnApply(touch);
	}
}

void TouchSteps::ReleaseForStep(double fLeftSeconds, Apply pfnApply)
{
	ReleaseUpTo(StepEndMs(fLeftSeconds), pfnApply);
}

void TouchSteps::ReleaseAll(Apply pfnApply)
{
	ReleaseUpTo(k_fEverything, pfnApply);
}

void TouchSteps::Flush(Apply pfnApply)
{
	while (!held.empty())
	{
		const TimedTouch touch = held.front();
		held.pop_front();
		if (touch.eKind == TimedTouch::ePress)
			nPressedSinceStep |= SlotBit(touch.nTouch);
		if (pfnApply)
			pfnApply(touch);
	}
}

bool TouchSteps::Hold(const TimedTouch& touch, Apply pfnApply)
{
	if (!(touch.fTimeMs >= 0.0))
	{
		Flush(pfnApply);
		return false;
	}
	while (held.size() >= k_nMostHeld)
	{
		const TimedTouch oldest = held.front();
		held.pop_front();
		if (oldest.eKind == TimedTouch::ePress)
			nPressedSinceStep |= SlotBit(oldest.nTouch);
		if (pfnApply)
			pfnApply(oldest);
	}
	TimedTouch entry = touch;
	// Handed over in the order they came: a time earlier than one already held (a release held
	// back by the shell, a clock that stepped back) takes that one's time.
	if (!held.empty() && entry.fTimeMs < held.back().fTimeMs)
		entry.fTimeMs = held.back().fTimeMs;
	held.push_back(entry);
	return true;
}

void TouchSteps::Reset()
{
	*this = TouchSteps();
}
