#pragma once

#include "game/control/TouchSteps.h"
#include "game/frame/GameBase.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <vector>

// A game that writes down every call the shell makes, in order, as short texts:
// "Initialise", "Update 16", "Render", "Pressed 10 20 0 -1", "Wake", "Sleep", ...
// With bClear, Render clears the bound framebuffer to the clear colour. The touch clock's times
// the touches and the updates came with are written down beside them.
class RecordingGame : public GameBase
{
public:
	void InitialiseConfig() override { Record("InitialiseConfig"); }
	void Initialise() override { Record("Initialise"); }
	void Finalise() override { Record("Finalise"); }
	void OnTermination() override { Record("Terminate"); }
	void Update(int nMilliseconds) override
	{
		Record("Update " + std::to_string(nMilliseconds));
		// The game's update takes the frame's time once.
		frameTimes.push_back(g_touchSteps.GetFrameTime());
		g_touchSteps.SetFrameTime(TouchSteps::k_fNow);
	}
	void Render() override
	{
		Record("Render");
		if (bClear)
		{
			glClearColor(fClear[0], fClear[1], fClear[2], fClear[3]);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		}
	}
	void OnScreenPressed(int x, int y, int nTouch, float fForce) override { RecordTouch("Pressed", x, y, nTouch, fForce); }
	void OnScreenMoved(int x, int y, int nTouch, float fForce) override { RecordTouch("Moved", x, y, nTouch, fForce); }
	void OnScreenReleased(int x, int y, int nTouch, float fForce) override
	{
		RecordTouch("Released", x, y, nTouch, fForce);
	}
	void ClearScreenPresses() override { Record("Clear"); }
	void OnPutToSleep() override { Record("Sleep"); }
	void OnWakeUp() override { Record("Wake"); }
	void OnCloudSync() override { Record("CloudSync"); }

	void Record(const std::string& sCall) { calls.push_back(sCall); }

	// The calls so far, and forgets them.
	std::vector<std::string> Take()
	{
		std::vector<std::string> taken;
		taken.swap(calls);
		return taken;
	}

	std::vector<std::string> calls;
	std::vector<double> touchTimes;   // of each press, move and release
	std::vector<double> frameTimes;   // of each update
	bool bClear = false;
	float fClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};

private:
	void RecordTouch(const char* szKind, int x, int y, int nTouch, float fForce)
	{
		char szCall[96];
		snprintf(szCall, sizeof(szCall), "%s %d %d %d %g", szKind, x, y, nTouch, double(fForce));
		Record(szCall);
		touchTimes.push_back(g_touchSteps.GetEventTime());
	}
};
