#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/EnglishTexts.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The help page and the steering lesson say which way each steering gesture turns the board, and
// the board does what they say: a player who follows the words turns where the words promise.

namespace
{

constexpr int k_nTextSteerLesson = 7;
constexpr int k_nTextSteeringHelp = 1742;

// Right at the tips of the deck: nearer the trucks a sideways drag soon leaves the end's hold.
const VL::Vec3 k_v3TailTip(0.0f, 0.1f, -2.9f);
const VL::Vec3 k_v3NoseTip(0.0f, 0.1f, 2.9f);

enum class Gesture
{
	eWheelClockwise,     // two fingers on the deck, the line between them turned clockwise
	eWheelAnticlockwise,
	eTailDraggedLeft,    // a finger on the tip of the tail dragged left across the screen
	eNoseDraggedRight,
};

struct TextCase
{
	const char* szName;
	int nText;
	const wchar_t* szSays;
	Gesture eGesture;
	float fTurn;   // +1: the board turns right on the screen, -1 left
};

void PrintTo(const TextCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

std::vector<ScenarioTouch> Script(Gesture eGesture)
{
	std::vector<ScenarioTouch> script;
	const auto Board = [](const VL::Vec3& p, float dx, float dy) { return ScenarioTarget::Board(p, VL::Vec2(dx, dy)); };
	if (eGesture == Gesture::eWheelClockwise || eGesture == Gesture::eWheelAnticlockwise)
	{
		const float s = eGesture == Gesture::eWheelClockwise ? 1.0f : -1.0f;
		script.push_back({0, 0, ScenarioAction::ePress, Board(k_v3DeckCentre, 0.0f, -40.0f)});
		script.push_back({0, 1, ScenarioAction::ePress, Board(k_v3DeckCentre, 0.0f, 40.0f)});
		script.push_back({10, 0, ScenarioAction::eMove, Board(k_v3DeckCentre, 30.0f * s, -30.0f)});
		script.push_back({10, 1, ScenarioAction::eMove, Board(k_v3DeckCentre, -30.0f * s, 30.0f)});
		script.push_back({45, 0, ScenarioAction::eMove, Board(k_v3DeckCentre, 30.0f * s, -30.0f)});
		script.push_back({45, 1, ScenarioAction::eMove, Board(k_v3DeckCentre, -30.0f * s, 30.0f)});
		return script;
	}
	const bool bTail = eGesture == Gesture::eTailDraggedLeft;
	const VL::Vec3 p = bTail ? k_v3TailTip : k_v3NoseTip;
	const float s = bTail ? -1.0f : 1.0f;
	script.push_back({0, 0, ScenarioAction::ePress, Board(p, 0.0f, 0.0f)});
	for (int i = 1; i <= 40; ++i)
		script.push_back({i, 0, ScenarioAction::eMove, Board(p, 3.0f * float(i) * s, 0.0f)});
	return script;
}

class SteeringTexts : public ::testing::TestWithParam<TextCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	// The game's English text, as the build made it.
	static std::wstring EnglishText(int nText)
	{
		TempFolders temp;
		EnglishTexts_Load(temp);
		std::wstring sText = g_localisationManager.GetText(nText).GetChars();
		Folders_Reset();
		return sText;
	}
	Scenario scenario;
};

TEST_P(SteeringTexts, TheGestureTurnsTheBoardTheWayTheTextSays)
{
	const TextCase& c = GetParam();
	const std::wstring sText = EnglishText(c.nText);
	EXPECT_NE(sText.find(c.szSays), std::wstring::npos) << "text " << c.nText << " says which way the gesture turns";
	ASSERT_TRUE(scenario.Start());

	// Rolling nose first away from the camera, as a player rides after a push.
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(25.0f));
	scenario.PlaceCamera();
	const VL::Vec3 v3Right = g_pCamera->transform.m33Rotation[0];
	scenario.Run(Script(c.eGesture), 45);
	const VL::Vec3 v = scenario.Body().v3Velocity;
	ASSERT_GT(v.Length(), 10.0f) << "still rolling";
	EXPECT_GT(c.fTurn * v.Dot(v3Right) / v.Length(), 0.5f) << "the board turned the way the text says";
}

INSTANTIATE_TEST_SUITE_P(HelpAndLesson, SteeringTexts, ::testing::Values(
	TextCase{"HelpWheelClockwise", k_nTextSteeringHelp, L"clockwise turns the board right", Gesture::eWheelClockwise, 1.0f},
	TextCase{"HelpWheelAnticlockwise", k_nTextSteeringHelp, L"anticlockwise left", Gesture::eWheelAnticlockwise, -1.0f},
	TextCase{"HelpTail", k_nTextSteeringHelp, L"drag the tail left to turn right", Gesture::eTailDraggedLeft, 1.0f},
	TextCase{"HelpNose", k_nTextSteeringHelp, L"the nose right to turn right", Gesture::eNoseDraggedRight, 1.0f},
	TextCase{"LessonWheelClockwise", k_nTextSteerLesson, L"clockwise turns the board right", Gesture::eWheelClockwise, 1.0f},
	TextCase{"LessonWheelAnticlockwise", k_nTextSteerLesson, L"anticlockwise left", Gesture::eWheelAnticlockwise, -1.0f}));

}   // namespace
