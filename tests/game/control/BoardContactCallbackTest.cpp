/*
 * Drives Game_PreProcessCollisionCallBack with hand-built contact records and checks what it
 * leaves behind. The callback's result tells whether a contact is kept or discarded, while its
 * effects land in globals: the per-part contact records, the respawn and pop-off marks, the queue
 * of wear strokes and the achievement hook. The BoardContacts fixture builds a real board and
 * resets most of that state before each test, and tests clear the records again between contacts
 * that must not add up. Many tests run with the board as first and as second body, since the
 * outcome must not depend on that order.
 */
#include "game/control/BoardContactCallback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/BoardCollisionShape.h"
#include "board/BoardContactRecords.h"
#include "board/BoardMeshFiles.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/CollisionObjectCombo.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/HudActions.h"
#include "game/tricks/Achievements.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

namespace
{

using VL::Vec3;

// Filled by RecordAchievement and emptied in SetUp, so it holds just the calls of the running
// test.
std::vector<std::pair<AchievementType, float>> s_achieved;

void RecordAchievement(AchievementType eType, float fProgress)
{
	s_achieved.push_back({eType, fProgress});
}

// What ReadProgress reports for the invisible wall; the wall tests set it before they send their
// contact.
float s_fInvisibleWallProgress = 0.0f;

float ReadProgress(AchievementType eType)
{
	return eType == eAchievementInvisibleWall ? s_fInvisibleWallProgress : 0.0f;
}

// The shipped board, upright at the origin and rolling along +z, with an obstacle body to touch.
class BoardContacts : public GLTest
{
protected:
	// The order matters: the wheel centres and radii are read from the finished Skateboard, so it
	// must exist and be complete before the physics body is made from them.
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		g_pSkateboard = new Skateboard(nullptr, 4);
		ASSERT_TRUE(g_pSkateboard->IsComplete());
		Vec3 centres[4];
		float radii[4];
		for (int i = 0; i < 4; ++i)
		{
			centres[i] = g_pSkateboard->wheelFrame[i].v3Translation;
			radii[i] = g_pSkateboard->pfWheelRadius[i];
		}
		Vec3 points[18];
		BoardCollisionShape_GetBuiltInPoints(points);
		g_pDynamicObjectSkateboard = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
		pBoard = g_pDynamicObjectSkateboard;
		// Wear strokes are as long as the speed makes them, so the 5 here enters the expected
		// cells of the wear test.
		pBoard->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
		pOther = new VL::DynamicObject();
		pStranger = new VL::DynamicObject();
		BoardContactRecords_Clear();
		g_bRespawnCollisionPolygonHit = false;
		g_nAttributeRespawnDelayedLastHitTick = 0;
		g_grindState.eGrind = 0;
		s_achieved.clear();
		// Both hooks point at the recorders above, which keeps the tests away from the player's
		// real achievements and stats.
		g_pfnAchievementAchieved = RecordAchievement;
		g_pfnAchievementProgress = ReadProgress;
	}
	void TearDown() override
	{
		// The respawn surfaces' marks would respawn the board of whatever plays next.
		g_bRespawnCollisionPolygonHit = false;
		g_nAttributeRespawnDelayedTimer = 0;
		g_nAttributeRespawnDelayedLastHitTick = 0;
		// The hooks are globals that outlive the fixture, so the game's own functions go back in.
		g_pfnAchievementAchieved = Achievement_Raise;
		g_pfnAchievementProgress = Achievement_ProgressFromStats;
		pStranger->Release();
		pOther->Release();
		// The global below is the same pointer as pBoard, so the body is released once and the
		// global is then only cleared.
		pBoard->Release();
		g_pDynamicObjectSkateboard = nullptr;
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		Folders_Reset();
		GLTest::TearDown();
	}

	// The board's child shape with part number k (0 rays, 1 deck, 2 to 5 wheels, 6 and 7 trucks).
	VL::CollisionObject* Part(int k) const
	{
		auto* pCombo = static_cast<VL::CollisionObjectCombo*>(pBoard->pCollisionObject);
		// Shapes are matched by the part number in nUserData, not by their place in the combo, so
		// the order of the children is free. A number that no child carries gives nullptr.
		for (int i = 0; i < pCombo->GetNumChildren(); ++i)
			if (pCombo->GetChild(i)->nUserData == k)
				return pCombo->GetChild(i);
		return nullptr;
	}

	// A contact of part k at world point p, n pointing from the board into what it touches.
	VL::PreCollision Contact(int k, const Vec3& p, const Vec3& n, uint32_t nAttributes, bool bBoardFirst) const
	{
		VL::PreCollision c;
		c.v3Position = p;
		c.fFriction = 0.5f;
		c.nFlags = VL::k_nCollisionKindContact;
		// The world's normal runs from the second body towards the first.
		c.v3Normal = bBoardFirst ? -n : n;
		// The board's side gets the shape and the other side gets the attributes; the opposite
		// fields keep their defaults. A callback that read the wrong side would therefore find
		// neither.
		c.pDynamicObjectA = bBoardFirst ? pBoard : pOther;
		c.pDynamicObjectB = bBoardFirst ? pOther : pBoard;
		(bBoardFirst ? c.pCollisionObjectA : c.pCollisionObjectB) = Part(k);
		(bBoardFirst ? c.nAttributeB : c.nAttributeA) = static_cast<int32_t>(nAttributes);
		return c;
	}

	int QueuedStrokes() const
	{
		// Strokes form a singly linked list from pWearStrokeHead; an empty queue has a null head
		// and counts 0.
		int n = 0;
		for (const WearStroke* p = g_pSkateboard->pWearStrokeHead; p; p = p->pNext)
			++n;
		return n;
	}

	TempFolders temp;
	VL::DynamicObjectSkateboard* pBoard = nullptr;
	VL::DynamicObject* pOther = nullptr;
	VL::DynamicObject* pStranger = nullptr;
};

const Vec3 k_v3Down(0.0f, -1.0f, 0.0f);

TEST_F(BoardContacts, OtherBodiesPassUntouched)
{
	VL::PreCollision c = Contact(1, Vec3(0.0f, -0.3f, 0.0f), k_v3Down, 0x4000, true);
	// Replaces the board with a third body while the deck's shape stays in the record, so it must
	// be the bodies that decide whether the callback takes part.
	c.pDynamicObjectA = pStranger;
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(c));
	EXPECT_EQ(g_nCollidedAttributes, 0u);
	for (int i = 0; i < k_nBoardParts; ++i)
		EXPECT_FALSE(g_pbCollided[i]);
	EXPECT_EQ(QueuedStrokes(), 0);
}

// Deck contacts split at half the wheel base plus 0.1 (1.95) along the board.
struct DeckSplitCase
{
	float z;
	// The part the contact is filed under, which can differ from the shape that touched: all cases
	// send shape 1.
	int nPart;
};

class DeckSplit : public BoardContacts, public ::testing::WithParamInterface<DeckSplitCase>
{
};

TEST_P(DeckSplit, FilesTheDeckByWhereItTouched)
{
	for (bool bBoardFirst : {true, false})
	{
		BoardContactRecords_Clear();
		VL::PreCollision c = Contact(1, Vec3(0.3f, -0.32f, GetParam().z), k_v3Down, 0x10, bBoardFirst);
		EXPECT_TRUE(Game_PreProcessCollisionCallBack(c));
		for (int k = 0; k < k_nBoardParts; ++k)
			EXPECT_EQ(g_pbCollided[k], k == GetParam().nPart) << k;
		const int k = GetParam().nPart;
		// The part's word holds the surface's attributes plus the top bit, 0x10 | 0x80000000. That
		// keeps it non-zero even when a surface has no attributes. The overall
		// g_nCollidedAttributes below goes without the bit.
		EXPECT_EQ(g_pnCollided[k], 0x80000010u);
		EXPECT_EQ(g_pnCollidedBottom[k], 0x80000010u);
		EXPECT_EQ(g_pnCollidedTop[k], 0u);
		EXPECT_EQ(g_pv3CollidedAccumulatedNormals[k], k_v3Down);
		EXPECT_EQ(g_pv3CollidedBottomAccumulatedNormals[k], k_v3Down);
		EXPECT_FLOAT_EQ(g_fCollisionZPositionMax, GetParam().z);
		EXPECT_FLOAT_EQ(g_fCollisionZPositionMin, GetParam().z);
		// Only the middle of the deck, part 1, raises this flag; contacts filed under 8 or 9 have
		// a bottom entry but leave it false.
		EXPECT_EQ(g_bBottomOfBoardCollision, k == 1);
		EXPECT_EQ(g_nCollidedAttributes, 0x10u);
	}
}

// The limit itself still belongs to the middle: 1.95 is filed under 1, while 1.96 goes to 8 at the
// front and -1.96 to 9 at the back.
INSTANTIATE_TEST_SUITE_P(Cases, DeckSplit,
	::testing::Values(DeckSplitCase{1.95f, 1}, DeckSplitCase{-1.95f, 1}, DeckSplitCase{1.96f, 8}, DeckSplitCase{-1.96f, 9}));

TEST_F(BoardContacts, PopOffSurfacesAreRememberedAndDiscarded)
{
	for (bool bBoardFirst : {true, false})
	{
		BoardContactRecords_Clear();
		const Vec3 p(0.0f, -0.3f, 3.0f);
		VL::PreCollision first = Contact(1, p, Vec3(0.0f, -0.6f, 0.8f), 0x8000000, bBoardFirst);
		EXPECT_FALSE(Game_PreProcessCollisionCallBack(first));
		EXPECT_TRUE(g_bPopOffCollision);
		EXPECT_FALSE(g_bTwoWayPopOffCollision);
		EXPECT_EQ(g_v3PopCollisionPosition, p);
		// The normal is stored as the record has it, so its sign depends on which body comes
		// first. The dots below are unaffected, since both normals flip together.
		EXPECT_EQ(g_v3PopCollisionNormal, first.v3Normal);
		// Not opposed to the first (their dot is 0.28): still one way.
		VL::PreCollision second = Contact(1, p, Vec3(0.0f, 0.6f, 0.8f), 0x8000000, bBoardFirst);
		EXPECT_FALSE(Game_PreProcessCollisionCallBack(second));
		EXPECT_FALSE(g_bTwoWayPopOffCollision);
		// The newest normal replaces the stored one. This matters for the third contact, whose dot
		// with the first normal would be only -0.28.
		EXPECT_EQ(g_v3PopCollisionNormal, second.v3Normal);
		// Opposed to the one stored now (dot -1).
		VL::PreCollision third = Contact(1, p, Vec3(0.0f, -0.6f, -0.8f), 0x8000000, bBoardFirst);
		EXPECT_FALSE(Game_PreProcessCollisionCallBack(third));
		EXPECT_TRUE(g_bTwoWayPopOffCollision);
		for (int k = 0; k < k_nBoardParts; ++k)
		{
			// These contacts leave before anything is filed: no part is marked, and not even the
			// count of points goes up.
			EXPECT_FALSE(g_pbCollided[k]);
			EXPECT_EQ(g_pnCollidedCount[k], 0);
		}
		EXPECT_EQ(g_nCollidedAttributes, 0u);
	}
}

TEST_F(BoardContacts, RecordedPointsAreSummedAndDiscardedOnes)
{
	for (bool bBoardFirst : {true, false})
	{
		BoardContactRecords_Clear();
		VL::PreCollision kept = Contact(2, Vec3(1.0f, -1.0f, 2.0f), k_v3Down, 0x4000, bBoardFirst);
		EXPECT_TRUE(Game_PreProcessCollisionCallBack(kept));
		VL::PreCollision dropped = Contact(2, Vec3(3.0f, -1.0f, 2.0f), k_v3Down, 0x20000, bBoardFirst);
		EXPECT_FALSE(Game_PreProcessCollisionCallBack(dropped));
		// Unlike a pop-off contact, this discarded one still adds its point: (1, -1, 2) + (3, -1,
		// 2) = (4, -2, 4) over a count of 2. The attributes, in contrast, come from the kept
		// contact alone.
		EXPECT_EQ(g_pnCollidedCount[2], 2);
		EXPECT_EQ(g_pv3CollidedPos[2], Vec3(4.0f, -2.0f, 4.0f));
		// The discarded one touched nothing else.
		EXPECT_EQ(g_nCollidedAttributes, 0x4000u);
		EXPECT_EQ(g_pnCollided[2], 0x80004000u);
	}
}

TEST_F(BoardContacts, SpecialSurfaces)
{
	g_game.nPlayTick = 1234;
	// 0x600000 here, 0x500000 below and the wall's 0x400000 all contain bit 0x400000, so that bit
	// alone cannot tell them apart. This one is kept and stamps the current play tick.
	VL::PreCollision delayed = Contact(3, Vec3(), k_v3Down, 0x600000, false);
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(delayed));
	EXPECT_EQ(g_nAttributeRespawnDelayedLastHitTick, 1234);
	EXPECT_TRUE(g_pbCollided[3]);

	// Without this the mark left on part 3 by the first contact would hide whether the second one
	// set it.
	BoardContactRecords_Clear();
	VL::PreCollision respawn = Contact(3, Vec3(), k_v3Down, 0x500000, true);
	EXPECT_FALSE(Game_PreProcessCollisionCallBack(respawn));
	EXPECT_TRUE(g_bRespawnCollisionPolygonHit);
	EXPECT_FALSE(g_pbCollided[3]);
}

struct WallCase
{
	const char* szName;
	int32_t nWorld;
	bool bRewind;
	// The progress the stub reports before the contact; a value above 1 must silence the
	// achievement.
	float fProgress;
	bool bCalled;
};

class InvisibleWall : public BoardContacts, public ::testing::WithParamInterface<WallCase>
{
};

TEST_P(InvisibleWall, AchievesOnlyInTheFirstPark)
{
	const WallCase& w = GetParam();
	g_eCurrentWorld = w.nWorld;
	g_bRewind = w.bRewind;
	s_fInvisibleWallProgress = w.fProgress;
	VL::PreCollision c = Contact(1, Vec3(), Vec3(0.0f, 0.0f, 1.0f), 0x400000, true);
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(c));
	// An ASSERT, because the checks below index the list and an empty one has no element 0.
	ASSERT_EQ(s_achieved.size(), w.bCalled ? 1u : 0u);
	if (w.bCalled)
	{
		EXPECT_EQ(s_achieved[0].first, eAchievementInvisibleWall);
		EXPECT_EQ(s_achieved[0].second, 1.0f);
	}
	// The wall counts as a touch in all cases, whether or not the achievement was raised.
	EXPECT_TRUE(g_pbCollided[1]);
	// SetUp does not reset these two globals, so the test puts them back for whatever runs next.
	g_eCurrentWorld = -1;
	g_bRewind = false;
}

// Progress of exactly 1 still raises the achievement and 1.5 does not. The lambda turns szName
// into part of the test's name, so names here may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InvisibleWall,
	::testing::Values(WallCase{"FirstPark", 0, false, 0.0f, true}, WallCase{"Done", 0, false, 1.0f, true},
		WallCase{"PastDone", 0, false, 1.5f, false}, WallCase{"OtherPark", 3, false, 0.0f, false},
		WallCase{"Rewinding", 0, true, 0.0f, false}),
	[](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.szName); });

struct FrictionCase
{
	const char* szName;
	uint32_t nAttributes;
	bool bUpsideDown;
	float fExpected;
};

class UpsideDownFriction : public BoardContacts, public ::testing::WithParamInterface<FrictionCase>
{
};

TEST_P(UpsideDownFriction, IsSoftenedOnSlipperySurfaces)
{
	const FrictionCase& f = GetParam();
	if (f.bUpsideDown)
	{
		VL::MFrame frame;
		// Half a turn about z points the board's up axis at the ground and leaves its forward axis
		// along +z.
		frame.m33Rotation.SetRotation(Vec3(0.0f, 0.0f, 1.0f), 3.14159265f);
		pBoard->SetFrame(frame);
	}
	for (bool bBoardFirst : {true, false})
	{
		VL::PreCollision c = Contact(1, Vec3(0.0f, 0.3f, 0.0f), k_v3Down, f.nAttributes, bBoardFirst);
		// The result is ignored here: the callback writes the softened friction into the record
		// itself, which starts at 0.5.
		Game_PreProcessCollisionCallBack(c);
		EXPECT_FLOAT_EQ(c.fFriction, f.fExpected);
	}
}

// 0x82000 is the ledge's 0x2000 with 0x80000 added, and that extra bit keeps the friction at 0.5.
// Being upside down is not enough either, as the plain surface shows.
INSTANTIATE_TEST_SUITE_P(Cases, UpsideDownFriction,
	::testing::Values(FrictionCase{"Ledge", 0x2000, true, 0.1f}, FrictionCase{"Rail", 0x40000, true, 0.1f},
		FrictionCase{"KeptByItsBit", 0x82000, true, 0.5f}, FrictionCase{"Upright", 0x2000, false, 0.5f},
		FrictionCase{"PlainSurface", 0x10, true, 0.5f}),
	[](const ::testing::TestParamInfo<FrictionCase>& info) { return std::string(info.param.szName); });

TEST_F(BoardContacts, RayHitsOnlyTouchAndTheirPointIsTakenToTheWorld)
{
	VL::MFrame frame;
	// Moves the board off the origin so that board space and world space differ: (-0.9, -1, -1.85)
	// must be recorded as (9.1, 0, 18.15).
	frame.v3Translation = Vec3(10.0f, 1.0f, 20.0f);
	pBoard->SetFrame(frame);
	VL::PreCollision c;
	c.nFlags = VL::k_nCollisionKindLineListHit;
	c.pDynamicObjectA = pBoard;
	c.pDynamicObjectB = pOther;
	c.pCollisionObjectA = Part(0);
	// On the board's side this field carries an index instead of surface bits, so the expected
	// 0x4010 can come only from the other side.
	c.nAttributeA = 3;   // the line's index
	c.nAttributeB = 0x4010;
	c.v3Position = Vec3(-0.9f, -1.0f, -1.85f);   // board space
	c.v3Normal = Vec3(0.0f, 1.0f, 0.0f);
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(c));
	EXPECT_TRUE(g_pbCollided[0]);
	EXPECT_EQ(g_nCollidedAttributes, 0x4010u);
	EXPECT_EQ(g_pnCollidedCount[0], 1);
	EXPECT_NEAR(g_pv3CollidedPos[0].x, 9.1f, 1e-5f);
	EXPECT_NEAR(g_pv3CollidedPos[0].y, 0.0f, 1e-5f);
	EXPECT_NEAR(g_pv3CollidedPos[0].z, 18.15f, 1e-5f);
	// A ray hit leaves no attributes or normal on its part, and the z extent stays at its cleared
	// value of -10000.
	EXPECT_EQ(g_pnCollided[0], 0u);
	EXPECT_EQ(g_pv3CollidedAccumulatedNormals[0], Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(g_fCollisionZPositionMax, -10000.0f);
	// The record itself is left in the board's space for the wheel slot.
	EXPECT_EQ(c.v3Position, Vec3(-0.9f, -1.0f, -1.85f));
}

TEST_F(BoardContacts, TopAndBottomFollowTheNormal)
{
	struct Touch
	{
		Vec3 n;
		bool bTop;
		bool bBottom;
	};
	// The sine of 20 degrees. A normal counts as bottom once its y is below -s, and as top above
	// 0.77; the pairs sit just either side of each limit, with z chosen to keep the length at 1.
	const float s = 0.34202015f;
	const Touch touches[] = {{Vec3(0.0f, 0.78f, 0.6257795f), true, false}, {Vec3(0.0f, 0.77f, 0.6380438f), false, false},
		{Vec3(0.0f, -s - 0.001f, std::sqrt(1.0f - (s + 0.001f) * (s + 0.001f))), false, true},
		{Vec3(0.0f, -s + 0.001f, std::sqrt(1.0f - (s - 0.001f) * (s - 0.001f))), false, false}};
	for (const Touch& t : touches)
	{
		BoardContactRecords_Clear();
		VL::PreCollision c = Contact(6, Vec3(0.0f, -0.4f, 1.0f), t.n, 0x100, false);
		EXPECT_TRUE(Game_PreProcessCollisionCallBack(c));
		EXPECT_EQ(g_pnCollidedTop[6] != 0, t.bTop);
		EXPECT_EQ(g_pnCollidedBottom[6] != 0, t.bBottom);
		EXPECT_EQ(g_pv3CollidedBottomAccumulatedNormals[6], t.bBottom ? t.n : Vec3(0.0f, 0.0f, 0.0f));
		EXPECT_EQ(g_pv3CollidedAccumulatedNormals[6], t.n);
		// Part 6 is a truck, and only the deck may raise this flag, even when the truck's contact
		// is on its bottom.
		EXPECT_FALSE(g_bBottomOfBoardCollision);
	}
	// The z extent grows with every contact.
	BoardContactRecords_Clear();
	// No clearing inside this loop: the extent goes from 1..1 to -3..1 and then to -3..2.5.
	for (float z : {1.0f, -3.0f, 2.5f})
	{
		VL::PreCollision c = Contact(4, Vec3(0.0f, -0.8f, z), k_v3Down, 0, true);
		Game_PreProcessCollisionCallBack(c);
	}
	EXPECT_FLOAT_EQ(g_fCollisionZPositionMax, 2.5f);
	EXPECT_FLOAT_EQ(g_fCollisionZPositionMin, -3.0f);
}

TEST_F(BoardContacts, DeckFacingTheBoardsUpAxisCountsAsItsBottom)
{
	// n . Y above 0.77 on the deck (the board lying on its grip).
	VL::PreCollision c = Contact(1, Vec3(0.0f, 0.1f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), 0, true);
	Game_PreProcessCollisionCallBack(c);
	EXPECT_TRUE(g_bBottomOfBoardCollision);
	// The surface has no attributes, so only the added top bit can make this entry non-zero.
	EXPECT_NE(g_pnCollidedTop[1], 0u);
}

TEST_F(BoardContacts, WearIsQueuedEvenForDiscardedContacts)
{
	// Both surfaces are ones whose contacts are refused, so the strokes must be queued before the
	// callback decides to discard.
	VL::PreCollision truck = Contact(7, Vec3(0.5f, -0.4f, -1.85f), k_v3Down, 0x20000, true);
	EXPECT_FALSE(Game_PreProcessCollisionCallBack(truck));
	VL::PreCollision deck = Contact(1, Vec3(0.0f, -0.32f, 1.0f), k_v3Down, 0x8000000, false);
	EXPECT_FALSE(Game_PreProcessCollisionCallBack(deck));
	ASSERT_EQ(QueuedStrokes(), 2);
	// The head is the oldest stroke: the truck's comes first because it was sent first.
	const WearStroke* p = g_pSkateboard->pWearStrokeHead;
	// Truck stroke: from (0.5, -1.85) to (0.5, -1.85 - 0.01 x 5), cells of a 2.1 x 8.2 deck.
	EXPECT_EQ(p->nX0, 11);
	// The cells fit a grid of 16 across and 32 along: (0.5 + 1.05) / 2.1 x 16 = 11.8 gives 11, and
	// (-1.85 + 4.1) / 8.2 x 32 = 8.8 gives 8.
	EXPECT_EQ(p->nY0, 8);
	EXPECT_EQ(p->bBottom, 1);
	EXPECT_EQ(p->nIntensity, 0x1FFFFFFFu);
	p = p->pNext;
	// Deck stroke: from (0, 1) to (0, 1 - 0.1 x 5).
	EXPECT_EQ(p->nX0, 8);
	EXPECT_EQ(p->nY0, 19);
	// The end is at z 0.5, so (0.5 + 4.1) / 8.2 x 32 = 17.95 gives 17; cells are rounded down, not
	// to the nearest.
	EXPECT_EQ(p->nY1, 17);
	EXPECT_EQ(p->bBottom, 1);
}

TEST_F(BoardContacts, UpsideDownDeckWearsTheGripOnlyWhileGrinding)
{
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(Vec3(0.0f, 0.0f, 1.0f), 3.14159265f);
	pBoard->SetFrame(frame);
	VL::PreCollision c = Contact(1, Vec3(0.0f, 0.3f, 0.0f), k_v3Down, 0, true);
	Game_PreProcessCollisionCallBack(c);
	EXPECT_EQ(QueuedStrokes(), 0);
	// The same contact is sent twice, so the grind state is the only thing that can account for
	// the new stroke.
	g_grindState.eGrind = 5;
	Game_PreProcessCollisionCallBack(c);
	ASSERT_EQ(QueuedStrokes(), 1);
	EXPECT_EQ(g_pSkateboard->pWearStrokeHead->bBottom, 0);
	// Grip strokes use rows from 32 on, past the rows of the bottom, so the two sides never share
	// a cell.
	EXPECT_GE(g_pSkateboard->pWearStrokeHead->nY0, 32);
	g_grindState.eGrind = 0;
}

TEST_F(BoardContacts, ContactsWithoutABoardPartOnlySayTheBoardTouched)
{
	VL::PreCollision joint = Contact(1, Vec3(0.0f, -0.32f, 0.0f), k_v3Down, 0x4010, true);
	joint.nFlags = VL::k_nCollisionJointKind2;
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(joint));
	VL::PreCollision shapeless = Contact(1, Vec3(0.0f, -0.32f, 0.0f), k_v3Down, 0x100, false);
	// The board is the second body in this record, so clearing B removes the board's own shape and
	// with it the part number.
	shapeless.pCollisionObjectB = nullptr;
	EXPECT_TRUE(Game_PreProcessCollisionCallBack(shapeless));
	EXPECT_TRUE(g_pbCollided[0]);
	// Attributes of successive contacts are combined with OR: 0x4010 | 0x100 = 0x4110. Part 0 is
	// marked as touched, but no point is counted and no wear is queued.
	EXPECT_EQ(g_nCollidedAttributes, 0x4110u);
	for (int k = 1; k < k_nBoardParts; ++k)
		EXPECT_FALSE(g_pbCollided[k]);
	EXPECT_EQ(g_pnCollidedCount[0], 0);
	EXPECT_EQ(QueuedStrokes(), 0);
}

}
