#pragma once

#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A player on the first park riding from one of its starts towards a grind edge: the board placed
// at the start as a respawn leaves it (facing away from the start's camera), the edge's line (d
// along it, n across it, both level), the frames with their touches, and the pushes.

constexpr int k_nFirstParkRide = 0;

inline VL::Vec3 FirstParkRide_Level(const VL::Vec3& v)
{
	VL::Vec3 u(v.x, 0.0f, v.z);
	const float f = u.Length();
	return f > 0.0f ? u * (1.0f / f) : u;
}

class FirstParkRide
{
protected:
	virtual ~FirstParkRide() = default;
	// Called after every frame, for what a test counts.
	virtual void AfterFrame() {}

	// One frame with the touches given for it (each at this frame).
	void Frame(std::vector<ScenarioTouch> touches)
	{
		for (ScenarioTouch& touch : touches)
			touch.nFrame = scenario.FrameCount();
		scenario.Frame(touches);
		AfterFrame();
	}
	ScenarioTouch At(int nSlot, ScenarioAction eAction, const VL::Vec2& p) const
	{
		return ScenarioTouch{0, nSlot, eAction, ScenarioTarget::Pixel(p.x, p.y)};
	}
	VL::Vec2 OnBoard(const VL::Vec3& v3Point) const { return scenario.Pixel(ScenarioTarget::Board(v3Point)); }

	void PlaceAtStart(int nStart, const VL::Vec3& v3EdgeFrom, const VL::Vec3& v3EdgeTo)
	{
		PlaceAt(g_pWorldInfo[k_nFirstParkRide].pStartPositions[nStart], v3EdgeFrom, v3EdgeTo);
	}
	// Takes the place as a start row rather than the park's index, so that a ride keeps its line
	// after the park's start there moves elsewhere.
	void PlaceAt(const StartPosition& start, const VL::Vec3& v3EdgeFrom, const VL::Vec3& v3EdgeTo)
	{
		VL::MFrame frame = StartPlacement_StartFrame(start);
		if (frame.m33Rotation[2].Dot(frame.v3Translation - start.v3CameraPosition) < 0.0f)
		{
			frame.m33Rotation[0] = -frame.m33Rotation[0];
			frame.m33Rotation[2] = -frame.m33Rotation[2];
		}
		scenario.PlaceBoard(frame);
		g_pCamera->transform = VL::MFrame(StartPlacement_CameraRows(frame.m33Rotation[2]), start.v3CameraPosition);
		g_pCamera->v3Anchor = start.v3CameraPosition;
		scenario.PlaceCamera();
		v3From = v3EdgeFrom;
		d = FirstParkRide_Level(v3EdgeTo - v3EdgeFrom);
		n = VL::Vec3(0.0f, 1.0f, 0.0f).Cross(d);
		fLength = (v3EdgeTo - v3EdgeFrom).Dot(d);
	}
	float Along(const VL::Vec3& p) const { return (p - v3From).Dot(d); }
	float Across(const VL::Vec3& p) const { return (p - v3From).Dot(n); }

	// Two pushes, the second a short one: a finger dragged on the ground beside the board towards
	// the tail. Put down at a start, the board drops onto the ground for a frame or two, and a finger
	// pressed while it is in the air is no push: pushed at once, the first push is lost and the board
	// rolls off at about 8; with bOnceItStands the pushes wait for its wheels, both push, and it rolls
	// off at about 23, as a player's two pushes leave it.
	void Push(bool bOnceItStands = false)
	{
		for (int i = 0; bOnceItStands && i < 30 && scenario.Now().nWheels < 4; ++i)
			Frame({});
		for (int nPush = 0; nPush < 2; ++nPush)
		{
			Frame({At(0, ScenarioAction::ePress, VL::Vec2(560.0f, 500.0f))});
			const int nMoves = nPush == 0 ? 16 : 6;
			for (int i = 1; i <= nMoves; ++i)
				Frame({At(0, ScenarioAction::eMove, VL::Vec2(560.0f, 500.0f + 25.0f * float(i)))});
			Frame({At(0, ScenarioAction::eRelease, VL::Vec2(560.0f, 500.0f + 25.0f * float(nMoves)))});
		}
	}

	// Lines the board up with the line from its start (the tail dragged the other way from the aim,
	// more the further the board points off a point some way along the line, or fPass beside it
	// while the board passes something else), then the ollie fLead before the line's start: the
	// tail straightened, flicked down the screen and let go, and a finger on the deck's middle,
	// held still.
	void LineUpAndOllie(float fPass, float fLead)
	{
		const float fSide = Across(scenario.Body().frame.v3Translation) < 0.0f ? -1.0f : 1.0f;
		const VL::Vec2 v2Press = OnBoard(k_v3Tail);
		Frame({At(0, ScenarioAction::ePress, v2Press)});
		for (int nAim = 0; nAim < 900 && Along(scenario.Body().frame.v3Translation) <= -fLead; ++nAim)
		{
			const VL::DynamicObjectSkateboard& body = scenario.Body();
			const VL::Vec3 p = body.frame.v3Translation;
			const float fBeside = Along(p) < -6.0f ? fSide * fPass : 0.0f;
			const VL::Vec3 v3Aim = v3From + d * std::max(Along(p) + 8.0f, 0.0f) + n * fBeside;
			// Above 0 when the aim lies to the board's left: the tail goes right.
			const float fTurn = FirstParkRide_Level(body.v3Velocity).Cross(FirstParkRide_Level(v3Aim - p)).y;
			const float fDrag = std::clamp(120.0f * fTurn, -60.0f, 60.0f);
			Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Press.x + fDrag, OnBoard(k_v3Tail).y))});
		}
		const float fX = v2Press.x;
		const float fY = OnBoard(k_v3Tail).y;
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(fX, fY))});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(fX, fY + 150.0f))});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(fX + 2.0f, fY + 300.0f))});
		Frame({});
		Frame({At(0, ScenarioAction::eRelease, VL::Vec2(fX + 2.0f, fY + 300.0f))});
		Frame({At(0, ScenarioAction::ePress, OnBoard(VL::Vec3(0.0f, 0.1f - 0.5f, 0.0f)))});
	}

	Scenario scenario;
	VL::Vec3 v3From;
	VL::Vec3 d;
	VL::Vec3 n;
	float fLength = 0.0f;
};
