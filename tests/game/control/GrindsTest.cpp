#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "board/BoardContactRecords.h"
#include "board/Hand.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardHooks.h"
#include "game/control/ContactScan.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "platform/Folders.h"
#include "support/EnglishTexts.h"
#include "support/GrindScene.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TrickLog.h"

namespace
{

using VL::Vec3;

// A contact word: bit 31 marks a recorded contact.
constexpr uint32_t k_nPlain = 0x80000100u;
constexpr uint32_t k_nSecondVariant = 0x80002000u;

// Every grind test starts from a board outside any physics world, the records cleared, no finger,
// and a play tick far from 0.
class GrindsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_game.nPlayTick = 1000;
		g_bFlickOccured = false;
		g_nNumWheelsOnGround = 0;
		g_nWhichWheelsOnGround = 0;
		g_v3MostUpFacingNormal = Vec3(0.0f, 1.0f, 0.0f);
		g_bTrickWasSlowMo = false;
		g_bCheatGlitches = false;
		g_bIsGoofy = false;
		g_nInAirTime = 0;
		g_stats.fGrindDistance = 0.0f;
		// Repeats and a nearby path from earlier tests would scale the points.
		Tricks_ClearRecentBuffer();
		Tricks_ClearPath();
		pSavedHand = g_game.pHand;
		g_game.pHand = nullptr;
		nSavedMessageCount = g_hud.nMessageCount;
		log.Install();
	}
	void TearDown() override
	{
		g_game.pHand = pSavedHand;
		// The grinds' names went to the HUD too; a later test's messages would not fit beside them.
		g_hud.nMessageCount = nSavedMessageCount;
		g_bFlickOccured = false;
		// A test that turned the glitches cheat on would leave it on for every later physics test.
		g_bCheatGlitches = false;
		// A goofy stance left behind names every later test's kickflip a heelflip.
		g_bIsGoofy = false;
		g_nNumWheelsOnGround = 0;
		g_nWhichWheelsOnGround = 0;
		g_bTrickWasSlowMo = false;
		g_stats.fGrindDistance = 0.0f;
		g_nWheelsOrTailOnGroundTime = 0;
		TrickLog::Remove();
		Folders_Reset();
	}

	// One detector grind step at the next play tick.
	void Step(int nSteps = 1)
	{
		for (int i = 0; i < nSteps; ++i)
		{
			++g_game.nPlayTick;
			g_game.UpdateGrind();
		}
	}

	// Both hangers on a rail along z under the board, riding it at fSpeed.
	void FiftyFifty(float fSpeed, uint32_t nContact = k_nPlain)
	{
		scene.Edges({{0x1020000, Vec3(0.0f, 0.0f, -500.0f), Vec3(0.0f, 0.0f, 500.0f)}});
		scene.Place(Vec3(), Vec3(0.0f, 0.0f, fSpeed));
		g_pnCollidedBottom[k_nBoardPartTruck0] = nContact;
		g_pnCollidedBottom[k_nBoardPartTruck1] = nContact;
	}

	void LeaveTheRail()
	{
		g_pnCollidedBottom[k_nBoardPartTruck0] = 0;
		g_pnCollidedBottom[k_nBoardPartTruck1] = 0;
	}

	int Grinds(int32_t nKind) const
	{
		int n = 0;
		for (uint64_t nEvent : log.events)
			n += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind && ReplayEvent_Id(nEvent) == nKind;
		return n;
	}

	TempFolders temp;
	GrindScene scene;
	TrickLog log;
	Hand* pSavedHand = nullptr;
	int32_t nSavedMessageCount = 0;
};

// The board's axes rolled by fDegrees about its long axis (180: upside down).
VL::Mat33 Rolled(float fDegrees)
{
	const float a = fDegrees * 3.14159265f / 180.0f;
	const float c = std::cos(a);
	const float s = std::sin(a);
	return VL::Mat33(Vec3(c, s, 0.0f), Vec3(-s, c, 0.0f), Vec3(0.0f, 0.0f, 1.0f));
}

struct ClassifyCase
{
	const char* szName;
	std::function<void(GrindScene&, Hand&)> set;
	int32_t nKind;
};

class GrindClassify : public GrindsTest, public ::testing::WithParamInterface<ClassifyCase> {};

// The board moves along z at 10 with no edge in the park unless the case adds one.
TEST_P(GrindClassify, GivesTheKindOfTheFirstMatchingRule)
{
	Hand hand;
	scene.Place(Vec3(), Vec3(0.0f, 0.0f, 10.0f));
	GetParam().set(scene, hand);
	Step();
	EXPECT_EQ(g_grindState.eGrindCandidate, GetParam().nKind) << GetParam().szName;
	const Vec3& v = scene.pBody->v3Velocity;
	const Vec3& w = scene.pBody->v3AngularVelocity;
	EXPECT_TRUE(std::isfinite(v.x + v.y + v.z + w.x + w.y + w.z)) << GetParam().szName;
}

void Hangers(GrindScene&, Hand&)
{
	g_pnCollidedBottom[k_nBoardPartTruck0] = k_nPlain;
	g_pnCollidedBottom[k_nBoardPartTruck1] = k_nPlain;
}

void Holding(Hand& hand, float z, bool bOtherSide)
{
	hand.bHolding = 1;
	hand.v3GrabPoint = Vec3(0.0f, 0.4f, z);
	hand.bOtherSide = bOtherSide;
	g_game.pHand = &hand;
}

void UpsideDown(GrindScene& scene, uint32_t nFrontTop, uint32_t nBackTop, const Vec3& v = Vec3(0.0f, 0.0f, 10.0f))
{
	scene.Place(Vec3(), v, Rolled(180.0f));
	g_pnCollidedTop[k_nBoardPartDeckFront] = nFrontTop;
	g_pnCollidedTop[k_nBoardPartDeckBack] = nBackTop;
}

INSTANTIATE_TEST_SUITE_P(Rules, GrindClassify, ::testing::Values(
	ClassifyCase{"a flick", [](GrindScene& s, Hand& h) { Hangers(s, h); g_bFlickOccured = true; }, 0},
	// The back truck classified while travelling forwards: the truck faces backwards.
	ClassifyCase{"tail coping assist", [](GrindScene&, Hand&) { g_bCoapingGrindHackTail = true; g_nNumWheelsOnGround = 3; }, 2},
	ClassifyCase{"tail coping assist on four wheels", [](GrindScene&, Hand&) { g_bCoapingGrindHackTail = true; g_nNumWheelsOnGround = 4; }, 0},
	ClassifyCase{"board-slide assist", [](GrindScene&, Hand&) { g_bCoapingBoardSlideHack = true; }, 3},
	// Standing on its wheels, the deck slides only where it rests on the edge; pressed from above
	// it has ducked under the edge.
	ClassifyCase{"board-slide assist on four wheels, deck on the edge", [](GrindScene&, Hand&) {
		g_bCoapingBoardSlideHack = true;
		g_nNumWheelsOnGround = 4;
		g_pnCollidedBottom[k_nBoardPartDeck] = 0x80004000u; }, 3},
	ClassifyCase{"board-slide assist on four wheels, deck against the edge's side", [](GrindScene&, Hand&) {
		g_bCoapingBoardSlideHack = true;
		g_nNumWheelsOnGround = 4; }, 0},
	ClassifyCase{"board-slide assist, deck pressed from above", [](GrindScene&, Hand&) {
		g_bCoapingBoardSlideHack = true;
		g_pnCollidedTop[k_nBoardPartDeck] = 0x80004000u; }, 0},
	ClassifyCase{"three wheels down", [](GrindScene& s, Hand& h) { Hangers(s, h); g_nNumWheelsOnGround = 3; }, 0},
	ClassifyCase{"hand at the middle", [](GrindScene&, Hand& h) { Holding(h, 0.0f, false); }, 26},
	ClassifyCase{"hand at the middle, other side", [](GrindScene&, Hand& h) { Holding(h, 3.0f, true); }, 25},
	ClassifyCase{"hand at the middle, goofy", [](GrindScene&, Hand& h) { Holding(h, -3.0f, false); g_bIsGoofy = true; }, 25},
	ClassifyCase{"hand at the front", [](GrindScene&, Hand& h) { Holding(h, 3.5f, false); }, 23},
	ClassifyCase{"hand at the back", [](GrindScene&, Hand& h) { Holding(h, -3.5f, false); }, 24},
	ClassifyCase{"on its edge, second-variant deck", [](GrindScene& s, Hand&) {
		s.Place(Vec3(), Vec3(0.0f, 0.0f, 1.0f), Rolled(90.0f));
		g_v3MostUpFacingNormal = Vec3(0.0f, 1.0f, 0.0f);
		g_pnCollided[k_nBoardPartDeck] = k_nSecondVariant; }, 22},
	ClassifyCase{"on its edge, fast", [](GrindScene& s, Hand&) {
		s.Place(Vec3(), Vec3(0.0f, 0.0f, 6.0f), Rolled(-90.0f));
		g_pnCollided[k_nBoardPartDeckBack] = k_nPlain; }, 22},
	ClassifyCase{"on its edge, slow", [](GrindScene& s, Hand&) {
		s.Place(Vec3(), Vec3(0.0f, 0.0f, 4.0f), Rolled(90.0f));
		g_pnCollided[k_nBoardPartDeck] = k_nPlain; }, 0},
	ClassifyCase{"upside down on both ends", [](GrindScene& s, Hand&) { UpsideDown(s, k_nSecondVariant, k_nSecondVariant); }, 8},
	ClassifyCase{"upside down, front end", [](GrindScene& s, Hand&) { UpsideDown(s, k_nSecondVariant, 0); }, 20},
	ClassifyCase{"upside down, front end, back end plain", [](GrindScene& s, Hand&) { UpsideDown(s, k_nSecondVariant, k_nPlain); }, 7},
	ClassifyCase{"upside down, front end, sideways", [](GrindScene& s, Hand&) {
		UpsideDown(s, k_nSecondVariant, 0, Vec3(10.0f, 0.0f, 1.0f)); }, 7},
	ClassifyCase{"upside down, back end", [](GrindScene& s, Hand&) { UpsideDown(s, 0, k_nSecondVariant); }, 20},
	ClassifyCase{"upside down, plain back end, fast", [](GrindScene& s, Hand&) { UpsideDown(s, 0, k_nPlain); }, 20},
	ClassifyCase{"upside down, plain back end, slow", [](GrindScene& s, Hand&) { UpsideDown(s, 0, k_nPlain, Vec3(0.0f, 0.0f, 4.0f)); }, 0},
	ClassifyCase{"upside down, middle", [](GrindScene& s, Hand&) {
		UpsideDown(s, 0, 0);
		g_pnCollidedTop[k_nBoardPartDeck] = k_nPlain; }, 7},
	// At rest with normals that cancel: no share across, no flat end, no number lost.
	ClassifyCase{"upside down at rest, cancelling normals", [](GrindScene& s, Hand&) {
		UpsideDown(s, 0, k_nSecondVariant, Vec3());
		g_pv3CollidedAccumulatedNormals[k_nBoardPartDeckBack] = Vec3(0.0f, 0.0f, 0.0f);
		g_pv3CollidedBottomAccumulatedNormals[k_nBoardPartWheel0 + 3] = Vec3(0.0f, 1.0f, 0.0f);
		g_pv3CollidedAccumulatedNormals[k_nBoardPartWheel0 + 2] = Vec3(0.0f, -1.0f, 0.0f); }, 20},
	ClassifyCase{"both hangers", Hangers, 1},
	ClassifyCase{"deck middle", [](GrindScene&, Hand&) { g_pnCollidedBottom[k_nBoardPartDeck] = k_nPlain; }, 3},
	ClassifyCase{"deck middle, second variant", [](GrindScene&, Hand&) { g_pnCollidedBottom[k_nBoardPartDeck] = k_nSecondVariant; }, 4},
	// The back end touched a second-variant surface too far from a rail to slide on it: the
	// middle's own plain surface decides.
	ClassifyCase{"deck middle plain, second-variant back end", [](GrindScene&, Hand&) {
		g_pnCollidedBottom[k_nBoardPartDeck] = k_nPlain;
		g_pnCollidedBottom[k_nBoardPartDeckBack] = k_nSecondVariant;
		g_fCollisionZPositionMax = -3.0f; }, 3},
	ClassifyCase{"front hanger alone", [](GrindScene&, Hand&) { g_pnCollidedBottom[k_nBoardPartTruck0] = k_nPlain; }, 13},
	ClassifyCase{"front hanger, back wheels rolling", [](GrindScene&, Hand&) {
		g_pnCollidedBottom[k_nBoardPartTruck0] = k_nPlain;
		g_nNumWheelsOnGround = 2;
		g_nWhichWheelsOnGround = 0xC; }, 1},
	ClassifyCase{"back hanger alone", [](GrindScene&, Hand&) { g_pnCollidedBottom[k_nBoardPartTruck1] = k_nPlain; }, 2}));

struct SlideCase
{
	const char* szName;
	bool bBack;
	float fLaunchZ;
	bool bReversed;
	int32_t nKind;
};

class GrindSlide : public GrindsTest, public ::testing::WithParamInterface<SlideCase> {};

// One end of the board on a rail across it (the board crosses at 90 degrees), no wheel down: the
// slide lock's answer and the stance pick the slide.
TEST_P(GrindSlide, ComesFromTheSlideLockAndTheStance)
{
	const SlideCase& c = GetParam();
	const float z = c.bBack ? -1.85f : 1.85f;
	scene.Edges({{0x20000, Vec3(-5.0f, -0.73f, z), Vec3(5.0f, -0.73f, z)}});
	scene.Place(Vec3(), Vec3(0.0f, 0.0f, 10.0f));
	g_transformTrickLaunchPos.v3Translation = Vec3(0.0f, 0.0f, c.fLaunchZ);
	g_bTrickStartBoardReversed = c.bReversed;
	g_pnCollidedBottom[c.bBack ? k_nBoardPartDeckBack : k_nBoardPartDeckFront] = k_nPlain;
	g_fCollisionZPositionMax = c.bBack ? -3.0f : 3.0f;
	g_fCollisionZPositionMin = c.bBack ? -3.0f : 3.0f;
	Step();
	EXPECT_EQ(g_grindState.eGrindCandidate, c.nKind) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Ends, GrindSlide, ::testing::Values(
	SlideCase{"tail, launched behind the rail", true, 0.0f, false, 5},
	SlideCase{"tail, launched far behind", true, -10.0f, false, 18},
	SlideCase{"tail, reversed", true, -10.0f, true, 19},
	SlideCase{"tail, reversed, behind", true, 0.0f, true, 6},
	SlideCase{"nose, launched behind the rail", false, 0.0f, false, 6},
	SlideCase{"nose, launched beyond", false, 10.0f, false, 19},
	SlideCase{"nose, reversed", false, 0.0f, true, 5}));

TEST_F(GrindsTest, TheWorkedFiftyFifty)
{
	EnglishTexts_Load(temp);
	FiftyFifty(15.0f);
	Step();
	EXPECT_EQ(g_grindState.eGrind, 1);
	EXPECT_FLOAT_EQ(g_grindState.fPoints, 6.234375f);
	EXPECT_FLOAT_EQ(g_stats.fGrindDistance, 0.25f);
	Step(14);
	EXPECT_TRUE(log.texts.empty());
	Step();
	EXPECT_FLOAT_EQ(g_grindState.fPoints, 99.75f);
	ASSERT_EQ(log.texts.size(), 1u) << "the name shows on the 16th step";
	EXPECT_EQ(log.texts[0], g_localisationManager.GetText(Grind_GetNameId(1)).GetChars());
	EXPECT_EQ(g_nCurrentTrickScore, 0) << "the combo follows only after 15 ticks";
	Step();
	EXPECT_EQ(log.texts.size(), 1u);
	EXPECT_EQ(g_nCurrentTrickScore, int32_t(g_grindState.fPoints));
	EXPECT_NEAR(g_stats.fGrindDistance, 17 * 0.25f, 1e-4f);

	// Off the rail the grind ends 31 steps after its last counted step.
	const float fPoints = g_grindState.fPoints;
	LeaveTheRail();
	Step(30);
	EXPECT_EQ(g_grindState.eGrind, 1);
	EXPECT_EQ(Grinds(1), 0);
	Step();
	EXPECT_EQ(g_grindState.eGrind, 0);
	ASSERT_EQ(Grinds(1), 1);
	for (uint64_t nEvent : log.events)
		if (ReplayEvent_Kind(nEvent) == k_nReplayEventGrind)
		{
			EXPECT_EQ(ReplayEvent_Quality(nEvent), uint32_t(fPoints * 256.0f / 12.0f));
		}
	ASSERT_EQ(g_nTrickBufferSize, 1);
	EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, 3u);
}

struct PointsCase
{
	const char* szName;
	uint32_t nContact;
	bool bSlowMo;
	bool bRepeat;
	float fAfterOne;
	float fAfterSixteen;
};

class GrindPoints : public GrindsTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(GrindPoints, FollowTheDistanceRidden)
{
	const PointsCase& c = GetParam();
	if (c.bRepeat)
	{
		TrickBufferElement element;
		element.nCode = 3;
		Tricks_AddTrickToRecentBuffer(element);
		ASSERT_FLOAT_EQ(Tricks_GetRecentMultiplier(3), 0.25f);
	}
	g_bTrickWasSlowMo = c.bSlowMo;
	FiftyFifty(15.0f, c.nContact);
	Step();
	EXPECT_FLOAT_EQ(g_grindState.fPoints, c.fAfterOne) << c.szName;
	Step(15);
	EXPECT_FLOAT_EQ(g_grindState.fPoints, c.fAfterSixteen) << c.szName;
	EXPECT_EQ(g_grindState.eGrind, 1) << c.szName;
	Tricks_ClearRecentBuffer();
}

INSTANTIATE_TEST_SUITE_P(Cases, GrindPoints, ::testing::Values(
	PointsCase{"plain", k_nPlain, false, false, 6.234375f, 99.75f},
	PointsCase{"coping surface", 0x80004000u, false, false, 3.09375f, 49.5f},
	// 6 x 0.25 a step: 32 / 256 units each.
	PointsCase{"repeat", k_nPlain, false, true, 1.5f, 24.0f},
	PointsCase{"slow motion in the combo", k_nPlain, true, false, 0.0f, 0.0f}));

TEST_F(GrindsTest, AGrindOfThreeStepsLeavesNoTraceAndOneOfFourIsScored)
{
	for (int nSteps : {3, 4})
	{
		log.Clear();
		g_nTrickBufferSize = 0;
		FiftyFifty(15.0f);
		Step(nSteps);
		LeaveTheRail();
		g_nInAirTime = 5;
		Step();
		EXPECT_EQ(g_grindState.eGrind, 0);
		EXPECT_EQ(Grinds(1), nSteps == 4 ? 1 : 0) << nSteps;
		EXPECT_EQ(g_nTrickBufferSize, nSteps == 4 ? 1 : 0) << nSteps;
		EXPECT_EQ(log.texts.size(), nSteps == 4 ? 1u : 0u) << nSteps;
		g_nInAirTime = 0;
	}
}

// A deck slide is named on the HUD over the park's grindable edges only: the deck of a board
// tipping off the side of a box, or of one come down upside down on the ground, scrapes no edge,
// and a name shown for it would belong to a line that is always lost. A board come down upside
// down or on its edge (off a flip nobody caught) and sliding on no edge pays nothing either and
// joins no line; the board moves as a sliding board either way.
struct DeckSlideCase
{
	const char* szName;
	std::function<void(GrindScene&)> set;
	int32_t nKind;
	bool bEdge;
	bool bPaysWithoutAnEdge;   // an upright deck sliding on a box's edge still counts
};

void PrintTo(const DeckSlideCase& c, std::ostream* pStream)
{
	*pStream << c.szName << (c.bEdge ? " over a rail" : " away from any edge");
}

class DeckSlide : public GrindsTest, public ::testing::WithParamInterface<DeckSlideCase> {};

TEST_P(DeckSlide, IsNamedOnlyOverAGrindEdge)
{
	const DeckSlideCase& c = GetParam();
	EnglishTexts_Load(temp);
	if (c.bEdge)
		scene.Edges({{0x1020000, Vec3(0.0f, 0.0f, -500.0f), Vec3(0.0f, 0.0f, 500.0f)}});
	c.set(scene);
	Step(20);
	EXPECT_EQ(g_grindState.eGrindCandidate, c.nKind) << "the contacts are classified as the slide either way";
	EXPECT_EQ(g_grindState.eGrind, c.nKind) << "the board moves as a sliding board either way";
	EXPECT_EQ(log.texts.size(), c.bEdge ? 1u : 0u) << "the slide's name on the HUD";
	const bool bPays = c.bEdge || c.bPaysWithoutAnEdge;
	if (!bPays)
	{
		EXPECT_EQ(g_nCurrentTrickScore, 0) << "no points";
	}
	EXPECT_EQ(g_grindState.fPoints > 0.0f, bPays) << g_grindState.fPoints;
	// The board leaves it: a slide that ran is added to the line.
	std::fill(std::begin(g_pnCollided), std::end(g_pnCollided), 0u);
	std::fill(std::begin(g_pnCollidedTop), std::end(g_pnCollidedTop), 0u);
	std::fill(std::begin(g_pnCollidedBottom), std::end(g_pnCollidedBottom), 0u);
	g_nInAirTime = 5;
	Step();
	g_nInAirTime = 0;
	EXPECT_EQ(Grinds(c.nKind), bPays ? 1 : 0) << "added to the line";
}

void DeckMiddleUnder(GrindScene& scene)
{
	scene.Place(Vec3(), Vec3(0.0f, 0.0f, 10.0f));
	g_pnCollidedBottom[k_nBoardPartDeck] = k_nPlain;
}

void DeckMiddleOnTop(GrindScene& scene)
{
	UpsideDown(scene, 0, 0);
	g_pnCollidedTop[k_nBoardPartDeck] = k_nPlain;
}

// On its edge, the tail end scraping, as a flip that was not caught comes down.
void OnItsEdge(GrindScene& scene)
{
	scene.Place(Vec3(), Vec3(0.0f, 0.0f, 10.0f), Rolled(-90.0f));
	g_pnCollided[k_nBoardPartDeckBack] = k_nPlain;
}

INSTANTIATE_TEST_SUITE_P(Contacts, DeckSlide, ::testing::Values(
	DeckSlideCase{"board slide", DeckMiddleUnder, 3, false, true},
	DeckSlideCase{"board slide", DeckMiddleUnder, 3, true, true},
	DeckSlideCase{"darkslide", DeckMiddleOnTop, 7, false, false},
	DeckSlideCase{"darkslide", DeckMiddleOnTop, 7, true, false},
	DeckSlideCase{"primo slide", OnItsEdge, 22, false, false},
	DeckSlideCase{"primo slide", OnItsEdge, 22, true, false}),
	[](const ::testing::TestParamInfo<DeckSlideCase>& info) {
		const int32_t n = info.param.nKind;
		return std::string(n == 3 ? "BoardSlide" : n == 7 ? "Darkslide" : "PrimoSlide") +
			(info.param.bEdge ? "OverARail" : "AwayFromAnyEdge");
	});

TEST_F(GrindsTest, SlowGrindsLoseSpeedAndStopCounting)
{
	FiftyFifty(1.5f);
	Step();
	EXPECT_NEAR(scene.pBody->v3Velocity.z, 1.5f * 0.95f, 1e-5f);
	EXPECT_EQ(g_grindState.eGrind, 1);
	EXPECT_FLOAT_EQ(g_grindState.fPoints, 0.0f) << "no points below 2";

	// Below 1 in a running grind: two slow steps still count, the third only runs the end test.
	g_grindState = GrindState();
	FiftyFifty(15.0f);
	Step();
	scene.pBody->v3Velocity = Vec3(0.0f, 0.0f, 0.5f);
	Step(2);
	EXPECT_EQ(g_grindState.nSteps, 3);
	Step();
	EXPECT_EQ(g_grindState.nSteps, 3);
	EXPECT_EQ(g_grindState.eGrind, 1);

	// A coping assist raises the minimum to 4.
	g_grindState = GrindState();
	FiftyFifty(15.0f);
	Step();
	scene.pBody->v3Velocity = Vec3(0.0f, 0.0f, 3.0f);
	g_bCoapingBoardSlideHack = true;
	Step(3);
	EXPECT_EQ(g_grindState.nSteps, 3);
}

TEST_F(GrindsTest, TheKindFollowsForFifteenStepsThenSwitchesAfterSixty)
{
	EnglishTexts_Load(temp);
	FiftyFifty(15.0f);
	Step(10);
	// A board slide for a few steps within the first 16 changes the running kind.
	LeaveTheRail();
	g_pnCollidedBottom[k_nBoardPartDeck] = k_nPlain;
	Step();
	EXPECT_EQ(g_grindState.eGrind, 3);
	LeaveTheRail();
	g_pnCollidedBottom[k_nBoardPartDeck] = 0;
	FiftyFifty(15.0f);
	Step(10);
	EXPECT_EQ(g_grindState.eGrind, 1);
	EXPECT_EQ(g_grindState.nSteps, 21);

	// From then on the kind stays until more than 60 steps of segment and 16 without it.
	LeaveTheRail();
	g_pnCollidedBottom[k_nBoardPartDeck] = k_nPlain;
	const int32_t nStart = g_grindState.nStartTick;
	while (g_game.nPlayTick + 1 - nStart <= 60)
	{
		Step();
		ASSERT_EQ(g_grindState.eGrind, 1) << g_game.nPlayTick - nStart;
	}
	const int32_t nBase = g_grindState.nBaseScore;
	log.Clear();
	Step();
	EXPECT_EQ(g_grindState.eGrind, 3);
	ASSERT_EQ(Grinds(1), 1);
	EXPECT_EQ(g_nTrickBufferSize, 1);
	EXPECT_EQ(g_pCurrentTrickBuffer[0].nCode, 3u);
	ASSERT_EQ(log.texts.size(), 1u);
	EXPECT_EQ(log.texts[0], g_localisationManager.GetText(Grind_GetNameId(3)).GetChars());
	// The new segment starts from the closed one's score, which the replay got as a quality.
	uint32_t nQuality = 0;
	for (uint64_t nEvent : log.events)
		if (ReplayEvent_Kind(nEvent) == k_nReplayEventGrind)
			nQuality = ReplayEvent_Quality(nEvent);
	EXPECT_EQ(g_grindState.nBaseScore, nBase + int32_t(float(nQuality) * 12.0f / 256.0f));
	EXPECT_EQ(g_nCurrentTrickScore, g_grindState.nBaseScore);
	EXPECT_FLOAT_EQ(g_grindState.fPoints, 0.0f);
	EXPECT_EQ(g_grindState.nStartTick, g_game.nPlayTick);
}

TEST_F(GrindsTest, SidewaysHelpRemovesPartOfTheSidewaysVelocity)
{
	for (bool bTrucks : {false, true})
	{
		scene.Edges({{0x20000, Vec3(0.0f, 0.0f, -500.0f), Vec3(0.0f, 0.0f, 500.0f)}});
		scene.Place(Vec3(), Vec3(2.0f, 0.0f, 15.0f));
		g_pbCollided[k_nBoardPartTruck0] = bTrucks;
		GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
		g_nWheelsOrTailOnGroundTime = 2;
		Step();
		EXPECT_NEAR(scene.pBody->v3Velocity.x, bTrucks ? 1.2f : 1.8f, 1e-5f) << bTrucks;
		// Outside the first four steps on the ground, nothing.
		scene.Place(Vec3(), Vec3(2.0f, 0.0f, 15.0f));
		g_nWheelsOrTailOnGroundTime = 5;
		Step();
		EXPECT_FLOAT_EQ(scene.pBody->v3Velocity.x, 2.0f);
	}
}

}   // namespace

namespace
{

// The front hanger alone on a rail 12 degrees off the board, the board moving backwards along it:
// a truck grind of the pair 11/12, swapped to 10 when the board came from the rail's other side.
TEST_F(GrindsTest, ComingFromTheOtherSideSwapsTheTruckKinds)
{
	const float a = 12.0f * 3.14159265f / 180.0f;
	const Vec3 dir(std::sin(a), 0.0f, std::cos(a));
	const Vec3 v3Truck(0.0f, -0.73f, 1.85f);
	scene.Edges({{0x1020000, v3Truck - dir * 5.0f, v3Truck + dir * 5.0f}});
	for (const float fLaunchX : {-5.0f, 5.0f})
	{
		g_grindState = GrindState();
		scene.Place(Vec3(), dir * -10.0f);
		g_v3LastLinearVelocity = dir * -10.0f;
		g_transformTrickLaunchPos.v3Translation = Vec3(fLaunchX, 0.0f, 0.0f);
		g_pnCollidedBottom[k_nBoardPartTruck0] = k_nPlain;
		Step();
		EXPECT_EQ(g_grindState.eGrindCandidate, fLaunchX < 0.0f ? 11 : 10) << fLaunchX;
		EXPECT_EQ(g_grindState.eGrind, fLaunchX < 0.0f ? 11 : 10) << fLaunchX;
		EXPECT_EQ(g_grindState.bAsApproached, fLaunchX < 0.0f) << fLaunchX;
	}
}

// A 50-50 on a rail with a finger on the board, 0.3 off the rail's line.
class RailSteering : public GrindsTest
{
protected:
	void SetUp() override
	{
		GrindsTest::SetUp();
		GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
		FiftyFifty(15.0f);
		scene.Place(Vec3(0.3f, 0.0f, 0.0f), v0);
		// Long after the wheels last touched the ground: no early window, no sideways help.
		g_nWheelsOrTailOnGroundTime = g_game.nPlayTick;
	}

	const Vec3 v0 = Vec3(0.0f, 0.0f, 15.0f);
};

TEST_F(RailSteering, PullsTowardsTheRailWithoutAddingSpeed)
{
	Step();
	const Vec3& v = scene.pBody->v3Velocity;
	EXPECT_LT(v.x, 0.0f) << "towards the rail";
	EXPECT_LE(v.Length(), v0.Length() * 1.000001f);
	EXPECT_EQ(g_grindState.nSteerTick, g_game.nPlayTick);
	EXPECT_NEAR((g_grindState.v3SteerSide - Vec3(-1.0f, 0.0f, 0.0f)).Length(), 0.0f, 1e-6f);

	g_bCheatGlitches = true;
	scene.Place(Vec3(0.3f, 0.0f, 0.0f), v0);
	Step();
	EXPECT_GT(scene.pBody->v3Velocity.Length(), v0.Length()) << "the glitch cheat keeps the push's speed";
}

TEST_F(RailSteering, PushesToTheOtherSideOnlyAfterTenSteps)
{
	g_grindState.v3SteerSide = Vec3(1.0f, 0.0f, 0.0f);
	g_grindState.nSteerTick = g_game.nPlayTick + 1 - 10;
	Step();
	EXPECT_EQ(scene.pBody->v3Velocity, v0);
	g_grindState.nSteerTick = g_game.nPlayTick + 1 - 11;
	Step();
	EXPECT_NE(scene.pBody->v3Velocity, v0);
}

struct TruckSteerCase
{
	const char* szName;
	float fRise;        // the rail's rise per unit along it, against the board's travel
	float fLaunchX;     // where the trick started: -5 keeps the kinds as classified, 5 swaps them
	int32_t nKind;      // as the grind names it
	bool bPushed;
};

void PrintTo(const TruckSteerCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class TruckRailSteering : public GrindsTest, public ::testing::WithParamInterface<TruckSteerCase> {};

// The front hanger alone on a rail 12 degrees off the board, the board moving backwards down it with
// a finger held: the tilted grind, as named from the side it came from, gets no push across the
// rail; the level one does. Steering goes by the grind's name, not by the classified kind before
// the side's swap: the same grind holds the same way whichever side of the rail it came from.
TEST_P(TruckRailSteering, PushesAcrossTheRailByKind)
{
	const TruckSteerCase& c = GetParam();
	const float a = 12.0f * 3.14159265f / 180.0f;
	const Vec3 dir = Vec3(-std::sin(a), c.fRise, std::cos(a)).GetNormalised();
	const Vec3 v3Truck(0.0f, -0.73f, 1.85f);
	scene.Edges({{0x1020000, v3Truck - dir * 5.0f, v3Truck + dir * 5.0f}});
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3());
	scene.Place(Vec3(), dir * -15.0f);
	g_v3LastLinearVelocity = dir * -15.0f;
	g_transformTrickLaunchPos.v3Translation = Vec3(c.fLaunchX, 0.0f, 0.0f);
	g_nWheelsOrTailOnGroundTime = g_game.nPlayTick;
	g_pnCollidedBottom[k_nBoardPartTruck0] = k_nPlain;
	Step();
	ASSERT_EQ(g_grindState.eGrindCandidate, c.nKind) << c.szName;
	const Vec3 q = Vec3(-dir.z, 0.0f, dir.x).GetNormalised();
	const float fAcross = scene.pBody->v3Velocity.Dot(q);
	if (c.bPushed)
		EXPECT_GT(std::fabs(fAcross), 0.1f) << c.szName;
	else
		EXPECT_NEAR(fAcross, 0.0f, 1e-4f) << c.szName;
	EXPECT_LE(scene.pBody->v3Velocity.Length(), 15.0f * 1.000001f) << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TruckRailSteering, ::testing::Values(
	TruckSteerCase{"tilted down the rail", 0.25f, -5.0f, 9, false},
	TruckSteerCase{"level", 0.0f, -5.0f, 10, true},
	TruckSteerCase{"tilted down the rail from the other side", 0.25f, 5.0f, 12, true},
	TruckSteerCase{"level from the other side", 0.0f, 5.0f, 11, true}));

}   // namespace

namespace
{

// A coping grind with two fingers: the grind step, both lip lock-ons, the coping assist and the
// edge hold allocate nothing.
TEST_F(GrindsTest, AGrindStepAllocatesNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no sanitizer runtime to count allocations";
	GrindScene::Press(g_durorTouchPosFirst, 0, Vec3(0.0f, 0.0f, 1.0f));
	GrindScene::Press(g_durorTouchPosSecond, 1, Vec3(0.0f, 0.0f, -1.0f));
	FiftyFifty(15.0f, 0x80004000u);
	scene.Edges({{0x4004000, Vec3(0.2f, -0.5f, -500.0f), Vec3(0.2f, -0.5f, 500.0f)}});
	g_pbCollided[k_nBoardPartWheel0 + 2] = true;
	g_pnCollided[k_nBoardPartWheel0 + 2] = 0x80001000u;
	g_pnCollidedCount[k_nBoardPartTruck1] = 1;
	g_pv3CollidedPos[k_nBoardPartTruck1] = Vec3(0.0f, -0.5f, -1.85f);
	// Past the 16th step, where the name goes to the HUD once.
	int nAllocations = 0;
	for (int i = 0; i < 120; ++i)
	{
		if (i == 20)
			nAllocations = 0;
		HeapCounter_Start();
		Step();
		DoLipGrindLockOn(&g_durorTouchPosFirst, 1.0f);
		DoLipGrindLockOn(&g_durorTouchPosSecond, 1.0f);
		g_game.UpdateCopingGrindHack();
		Vec3 w;
		Vec3 T;
		BoardControl_GrindEdgeHold(g_durorTouchPosFirst, 0.01f, 0.02f, w, T);
		nAllocations += HeapCounter_Stop();
	}
	EXPECT_TRUE(g_bCoapingGrindHackTail);
	EXPECT_EQ(g_grindState.eGrind, 2) << "the back truck held on the coping";
	EXPECT_EQ(nAllocations, 0);
}

}   // namespace
