#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"
#include "world/WorldInfo.h"

// The first park's lessons, each played by doing what its text on the intro screen says and nothing
// else: the text read from the game's own English table, the lesson started as its intro's Play
// starts it, from the start its demonstration gives, and the gestures made as a player makes them
// on the screen, looking at the board. Each lesson must be passed with its medal.

namespace
{

constexpr int k_nFirstPark = 0;
constexpr int k_nTextFirstLesson = 6;
constexpr int32_t k_nStatusGold = 3;
// Frames a lesson may take: ten tries of a trick, or the push's ride to the marker.
constexpr int k_nMostFrames = 3600;

// The board-space points a player's fingers aim at. The lessons' tail is the end nearer the player,
// the lower one on the screen: after a shove-it it is the board's other end.
const VL::Vec3 k_v3TailEnd(0.0f, 0.1f, -2.6f);
const VL::Vec3 k_v3NoseEnd(0.0f, 0.1f, 2.6f);
const VL::Vec3 k_v3Middle(0.0f, 0.1f, 0.0f);
const VL::Vec3 k_v3LeftSide(0.9f, 0.1f, 0.0f);
// Beside the board on the ground, level with its middle, and as far back as its tail.
const VL::Vec3 k_v3BesideMiddle(3.5f, 0.1f, 0.0f);
const VL::Vec3 k_v3BesideTail(3.5f, 0.1f, -3.5f);

class Lesson;

struct LessonCase
{
	const char* szName;
	int nLesson;                  // of the first park's missions
	const wchar_t* szWords;       // words of the text the gestures follow
	std::function<void(Lesson&)> play;   // one try of the text's gesture
	int nMostTries;               // a lesson of five tricks is passed in twice as many tries
};

void PrintTo(const LessonCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class Lesson : public ::testing::TestWithParam<LessonCase>
{
public:
	// One frame with the touches given for it (each at this frame).
	void Frame(std::vector<ScenarioTouch> touches = {})
	{
		for (ScenarioTouch& touch : touches)
			touch.nFrame = scenario.FrameCount();
		scenario.Frame(touches);
	}
	void Frames(int n)
	{
		for (int i = 0; i < n && !Passed(); ++i)
			Frame();
	}
	VL::Vec2 OnScreen(const VL::Vec3& v3BoardPoint) const { return scenario.Pixel(ScenarioTarget::Board(v3BoardPoint)); }
	static ScenarioTouch At(int nSlot, ScenarioAction eAction, const VL::Vec2& p)
	{
		return ScenarioTouch{0, nSlot, eAction, ScenarioTarget::Pixel(p.x, p.y)};
	}

	// A finger down at p, drawn by d in two frames and lifted nLiftFrames later.
	void Flick(int nSlot, const VL::Vec2& p, const VL::Vec2& d, int nLiftFrames)
	{
		Frame({At(nSlot, ScenarioAction::ePress, p)});
		Frame({At(nSlot, ScenarioAction::eMove, p + d * 0.5f)});
		Frame({At(nSlot, ScenarioAction::eMove, p + d)});
		for (int i = 1; i < nLiftFrames; ++i)
			Frame();
		Frame({At(nSlot, ScenarioAction::eRelease, p + d)});
	}

	// The same flick drawn over nMoveFrames frames: at 16 ms a frame, five frames is the relaxed
	// thumb's 80 ms.
	void FlickOver(int nSlot, const VL::Vec2& p, const VL::Vec2& d, int nMoveFrames, int nLiftFrames)
	{
		Frame({At(nSlot, ScenarioAction::ePress, p)});
		for (int i = 1; i <= nMoveFrames; ++i)
			Frame({At(nSlot, ScenarioAction::eMove, p + d * (float(i) / float(nMoveFrames)))});
		for (int i = 1; i < nLiftFrames; ++i)
			Frame();
		Frame({At(nSlot, ScenarioAction::eRelease, p + d)});
	}

	// The end of the board nearer the player.
	VL::Vec3 Tail() const { return OnScreen(k_v3TailEnd).y >= OnScreen(k_v3NoseEnd).y ? k_v3TailEnd : k_v3NoseEnd; }

	// The unit direction, on the screen, from one board point to another.
	VL::Vec2 Towards(const VL::Vec3& a, const VL::Vec3& b) const
	{
		const VL::Vec2 d = OnScreen(b) - OnScreen(a);
		const float f = std::sqrt(d.x * d.x + d.y * d.y);
		return f > 0.0f ? d * (1.0f / f) : VL::Vec2(0.0f, 1.0f);
	}

	// The board's grip seen from the camera: the cosine between its up axis and the way to the eye.
	float GripFacingTheCamera() const
	{
		const VL::DynamicObjectSkateboard& body = scenario.Body();
		VL::Vec3 v3ToEye = g_pCamera->transform.v3Translation - body.frame.v3Translation;
		v3ToEye.Normalise();
		return body.frame.m33Rotation[1].Dot(v3ToEye);
	}

	// Waits until the board has stood on its four wheels for a moment, for the next try.
	void WaitUntilSettled()
	{
		int nDown = 0;
		for (int i = 0; i < 240 && !Passed() && nDown < 15; ++i)
		{
			Frame();
			nDown = scenario.Steps().back().nWheels == 4 && g_eTrickStart == 0 ? nDown + 1 : 0;
		}
	}

	static bool Passed() { return g_missionState.nState == k_nStatusGold; }

	Scenario scenario;
	TrickLog log;

protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start(1, k_nFirstPark));
		// The intro plays the lesson's demonstration from the recording ring, and the lesson starts
		// where it started.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		log.Install();
	}
	void TearDown() override
	{
		TrickLog::Remove();
		g_missionState = MissionState();
		g_eGameType = eGameTypeFreeSkate;
		scenario.Stop();
		Replay_FinaliseBuffers();
	}
};

TEST_P(Lesson, IsPassedByDoingWhatItsTextSays)
{
	const LessonCase& c = GetParam();
	const WorldInfo& park = g_pWorldInfo[k_nFirstPark];
	ASSERT_LT(c.nLesson, park.nNumTutorialMissions);
	const MissionInfo& mission = park.pMissionList[c.nLesson];
	// The intro shows the text of the lesson's kind (6 to 10).
	const std::wstring sText = g_localisationManager.GetText(k_nTextFirstLesson + int(mission.eType)).GetChars();
	ASSERT_NE(sText.find(c.szWords), std::wstring::npos) << "the text asks for what the test does";

	g_missionState = MissionState();
	g_missionState.nMission = c.nLesson;
	g_game.StartMissionIntro();
	g_game.StartMission(false);
	ASSERT_EQ(MissionState_RunningMission(), &mission);
	Frames(30);

	int nTries = 0;
	while (!Passed() && nTries < c.nMostTries && scenario.FrameCount() < k_nMostFrames)
	{
		c.play(*this);
		++nTries;
	}
	EXPECT_TRUE(Passed()) << nTries << " tries, " << g_missionState.nObjectiveCount << " counted";
}

// The ollie: a finger flicks the tail down the screen and lifts at once, then the board lands.
void FlickTheTailDown(Lesson& lesson)
{
	const VL::Vec3 tail = lesson.Tail();
	lesson.Flick(0, lesson.OnScreen(tail), lesson.Towards(k_v3Middle, tail) * 300.0f, 2);
	lesson.WaitUntilSettled();
}

// The pop shove-it: the tail flicked sideways across the screen.
void FlickTheTailSideways(Lesson& lesson)
{
	const VL::Vec3 tail = lesson.Tail();
	const VL::Vec2 along = lesson.Towards(k_v3Middle, tail);
	lesson.Flick(0, lesson.OnScreen(tail), VL::Vec2(-along.y, along.x) * 300.0f, 2);
	lesson.WaitUntilSettled();
}

// The same two flicks at a relaxed thumb's pace, a third of the way down the view in 80 ms (five
// frames of 16 ms), or at the slowest pace a player flicks, nine frames.
void FlickTheTailDownOver(Lesson& lesson, int nMoveFrames)
{
	const VL::Vec3 tail = lesson.Tail();
	lesson.FlickOver(0, lesson.OnScreen(tail), lesson.Towards(k_v3Middle, tail) * 300.0f, nMoveFrames, 2);
	lesson.WaitUntilSettled();
}

void FlickTheTailSidewaysOver(Lesson& lesson, int nMoveFrames)
{
	const VL::Vec3 tail = lesson.Tail();
	const VL::Vec2 along = lesson.Towards(k_v3Middle, tail);
	lesson.FlickOver(0, lesson.OnScreen(tail), VL::Vec2(-along.y, along.x) * 300.0f, nMoveFrames, 2);
	lesson.WaitUntilSettled();
}

void FlickTheTailDownIn80ms(Lesson& lesson)
{
	FlickTheTailDownOver(lesson, 5);
}

void FlickTheTailSidewaysIn80ms(Lesson& lesson)
{
	FlickTheTailSidewaysOver(lesson, 5);
}

void FlickTheTailDownIn140ms(Lesson& lesson)
{
	FlickTheTailDownOver(lesson, 9);
}

void FlickTheTailSidewaysIn140ms(Lesson& lesson)
{
	FlickTheTailSidewaysOver(lesson, 9);
}

// The push: a finger on the ground beside the board, dragged back towards the tail, and again.
void PushBesideTheBoard(Lesson& lesson)
{
	const VL::Vec2 from = lesson.OnScreen(k_v3BesideMiddle);
	const VL::Vec2 to = lesson.OnScreen(k_v3BesideTail);
	lesson.Frame({Lesson::At(0, ScenarioAction::ePress, from)});
	for (int i = 1; i <= 12; ++i)
		lesson.Frame({Lesson::At(0, ScenarioAction::eMove, from + (to - from) * (float(i) / 12.0f))});
	lesson.Frame({Lesson::At(0, ScenarioAction::eRelease, to)});
	lesson.Frames(30);
}

// The steer: rolling after a push, two fingers on the deck, one above the other on the screen,
// turned clockwise like a steering wheel and held there while the board carves; then again.
void CarveWithTwoFingers(Lesson& lesson)
{
	PushBesideTheBoard(lesson);
	const VL::Vec2 middle = lesson.OnScreen(k_v3Middle);
	const VL::Vec2 up(0.0f, -40.0f);
	lesson.Frame({Lesson::At(0, ScenarioAction::ePress, middle + up), Lesson::At(1, ScenarioAction::ePress, middle - up)});
	// A quarter of a turn, a few degrees a frame; the fingers stay where a quarter turn left them.
	VL::Vec2 arm = up;
	for (int i = 1; i <= 9; ++i)
	{
		const float a = 0.1745f * float(i);
		arm = VL::Vec2(-up.y * std::sin(a), up.y * std::cos(a));
		lesson.Frame({Lesson::At(0, ScenarioAction::eMove, middle + arm), Lesson::At(1, ScenarioAction::eMove, middle - arm)});
	}
	lesson.Frames(90);
	lesson.Frame({Lesson::At(0, ScenarioAction::eRelease, middle + arm), Lesson::At(1, ScenarioAction::eRelease, middle - arm)});
	lesson.Frames(20);
}

// The kickflip: the tail flicked down and let go, a finger flicked off the side of the deck, and
// once the grip, having turned away, faces the camera again (within 60 degrees), a finger on the
// deck, held until the board stands on its wheels.
// With nMoveFrames, both flicks are drawn over that many frames, at a relaxed thumb's pace.
void KickflipDrawn(Lesson& lesson, int nMoveFrames)
{
	const VL::Vec3 tail = lesson.Tail();
	if (nMoveFrames > 0)
		lesson.FlickOver(0, lesson.OnScreen(tail), lesson.Towards(k_v3Middle, tail) * 300.0f, nMoveFrames, 2);
	else
		lesson.Flick(0, lesson.OnScreen(tail), lesson.Towards(k_v3Middle, tail) * 300.0f, 2);
	lesson.Frames(3);
	const VL::Vec2 side = lesson.OnScreen(k_v3LeftSide);
	if (nMoveFrames > 0)
		lesson.FlickOver(1, side, lesson.Towards(k_v3Middle, k_v3LeftSide) * 200.0f, nMoveFrames, 2);
	else
		lesson.Flick(1, side, lesson.Towards(k_v3Middle, k_v3LeftSide) * 200.0f, 2);
	bool bTurnedAway = false;
	for (int i = 0; i < 90; ++i)
	{
		const float f = lesson.GripFacingTheCamera();
		bTurnedAway = bTurnedAway || f < 0.0f;
		if (bTurnedAway && f > 0.5f)
			break;
		lesson.Frame();
	}
	lesson.Frame({Lesson::At(2, ScenarioAction::ePress, lesson.OnScreen(k_v3Middle))});
	for (int i = 0; i < 120 && lesson.scenario.Steps().back().nWheels < 4; ++i)
		lesson.Frame();
	lesson.Frame({Lesson::At(2, ScenarioAction::eRelease, lesson.OnScreen(k_v3Middle))});
	lesson.WaitUntilSettled();
}

void Kickflip(Lesson& lesson)
{
	KickflipDrawn(lesson, 0);
}

void KickflipFlickedIn80ms(Lesson& lesson)
{
	KickflipDrawn(lesson, 5);
}

// Nine frames of 16 ms: the slowest flick a player makes, which drags the held tail for longer
// before it pops.
void KickflipFlickedIn140ms(Lesson& lesson)
{
	KickflipDrawn(lesson, 9);
}

INSTANTIATE_TEST_SUITE_P(FirstPark, Lesson, ::testing::Values(
	LessonCase{"Push", 0, L"put a finger on the ground beside the board", PushBesideTheBoard, 20},
	LessonCase{"Steer", 1, L"turn them like a steering wheel to carve: clockwise turns the board right",
		CarveWithTwoFingers, 10},
	LessonCase{"Ollie", 2, L"Flick down on the tail", FlickTheTailDown, 10},
	LessonCase{"PopShoveIt", 3, L"Flick the tail sideways", FlickTheTailSideways, 10},
	LessonCase{"OllieFlickedIn80ms", 2, L"Flick down on the tail", FlickTheTailDownIn80ms, 10},
	LessonCase{"PopShoveItFlickedIn80ms", 3, L"Flick the tail sideways", FlickTheTailSidewaysIn80ms, 10},
	LessonCase{"OllieFlickedIn140ms", 2, L"Flick down on the tail", FlickTheTailDownIn140ms, 10},
	LessonCase{"PopShoveItFlickedIn140ms", 3, L"Flick the tail sideways", FlickTheTailSidewaysIn140ms, 10},
	LessonCase{"Kickflip", 4, L"flick a finger off one side of the deck", Kickflip, 10},
	LessonCase{"KickflipFlickedIn80ms", 4, L"flick a finger off one side of the deck", KickflipFlickedIn80ms, 10},
	LessonCase{"KickflipFlickedIn140ms", 4, L"flick a finger off one side of the deck", KickflipFlickedIn140ms, 10}),
	[](const ::testing::TestParamInfo<LessonCase>& info) { return std::string(info.param.szName); });

}   // namespace
