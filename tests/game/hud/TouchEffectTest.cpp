/*
 * Checks the trails that fingers leave on the touch panel, from the stored points to the drawn
 * batch. Update moves a ring index shared by the trails and writes one point per finger there;
 * QueueTrails walks back from that index and turns the points into quads that shrink and darken
 * with age; Render draws them in one call. The first tests need no graphics. The TouchTrails tests
 * fill the ring by hand and read the vertices and indices straight from the batch, which
 * InitialiseDrawing has to set up first.
 */
#include "game/control/TouchPanel.h"
#include "game/hud/Hud.h"
#include "game/hud/TouchEffect.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TouchPanelEntry Entry(int32_t nX, int32_t nY, int32_t nPressed)
{
	TouchPanelEntry entry;
	entry.nX = nX;
	entry.nY = nY;
	entry.nPressed = nPressed;
	return entry;
}
}

// The shared index moves on before the points are written, so the first update fills slot 1 and
// leaves slot 0 empty. The finger in entry n writes to trail n.
TEST(TouchEffectTest, WritesEachEntryAtTheNextRingIndex)
{
	TouchEffect effect;
	TouchPanel panel;
	panel.entries[0] = Entry(12, 34, 1);
	panel.entries[3] = Entry(5, 6, 1);
	panel.entries[4] = Entry(7, 8, 2);   // only 1 counts as pressed

	effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 1);
	EXPECT_EQ(effect.trails[0][1].fX, 12.0f);
	EXPECT_EQ(effect.trails[0][1].fY, 34.0f);
	EXPECT_EQ(effect.trails[0][1].bActive, 1);
	EXPECT_EQ(effect.trails[3][1].bActive, 1);
	EXPECT_EQ(effect.trails[1][1].bActive, 0);
	EXPECT_EQ(effect.trails[4][1].bActive, 0);
	EXPECT_EQ(effect.trails[0][0].bActive, 0) << "the index advances before writing";

	panel.entries[0].nPressed = 0;
	// A stale point is planted in the next slot to show that a lifted finger overwrites it instead
	// of skipping it. Otherwise points from the previous round of the ring would come back.
	effect.trails[0][2] = TouchEffect::Point{1.0f, 2.0f, 1};
	effect.Update(panel);
	EXPECT_EQ(effect.trails[0][2].fX, 0.0f) << "a lifted finger writes an empty point";
	EXPECT_EQ(effect.trails[0][2].bActive, 0);
	EXPECT_EQ(effect.trails[0][1].bActive, 1) << "older points stay";
}

TEST(TouchEffectTest, RingWrapsFrom19To0)
{
	TouchEffect effect;
	TouchPanel panel;
	panel.entries[2] = Entry(1, 1, 1);
	// Nineteen updates from index 0 reach slot 19, and the twentieth wraps to 0. The new x of 99
	// tells the fresh point from the older one, still 1 in slot 19.
	for (int i = 0; i < 19; ++i)
		effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 19);
	panel.entries[2].nX = 99;
	effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 0);
	EXPECT_EQ(effect.trails[2][0].fX, 99.0f);
	EXPECT_EQ(effect.trails[2][19].fX, 1.0f);

	effect.nRingIndex = 25;   // out of range: back into the ring
	effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 0);
}

namespace
{

// The trails' batch on the headless context, with the game's resources.
class TouchTrails : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// The resource folder has to be set before InitialiseDrawing, which loads the texture the
		// next lines check.
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		ASSERT_TRUE(effect.InitialiseDrawing());
		ASSERT_NE(effect.texture.nId, Texture::k_nNoTexture);
	}
	// The effect gives up its drawing resources before the base class ends the GL test.
	void TearDown() override
	{
		effect.FinaliseDrawing();
		GLTest::TearDown();
	}
	// Reads the batch's raw vertex memory as HudVertex. Four vertices make a quad, so quad q
	// starts at 4 * q, and n has to stay below what was queued.
	const HudVertex& Vertex(int n) const { return reinterpret_cast<const HudVertex*>(effect.quadBatch.pVertexData)[n]; }
	// The quad's centre and half size from its first corner and the next.
	void Quad(int nQuad, float& x, float& y, float& s) const
	{
		const HudVertex& a = Vertex(4 * nQuad);
		const HudVertex& b = Vertex(4 * nQuad + 1);
		s = 0.5f * (b.x - a.x);
		x = a.x + s;
		y = a.y + s;
	}

	TempFolders temp;
	TouchEffect effect;
};

// Twenty equal points give 19 spots, as the oldest point adds none. The half size falls by 2 a
// step, from 40 to 4. The grey falls by a twentieth of 255 a step and is then divided by 16: 15 at
// age 0, 8 at age 10, 1 at age 18. Alpha stays at 255, so the fading is in the colour alone.
TEST_F(TouchTrails, AFingerHeldStillLeavesShrinkingFadingSpots)
{
	for (TouchEffect::Point& point : effect.trails[2])
		point = TouchEffect::Point{100.0f, 200.0f, 1};
	// An index in the middle of the ring makes the walk back in age wrap from slot 0 to slot 19.
	effect.nRingIndex = 7;
	ASSERT_EQ(effect.QueueTrails(), 19);
	for (int k = 0; k < 19; ++k)
	{
		float x, y, s;
		Quad(k, x, y, s);
		EXPECT_EQ(s, 40.0f - 2.0f * float(k)) << k;
		EXPECT_EQ(x, 100.0f);
		EXPECT_EQ(y, 200.0f);
		const uint8_t nGrey = uint8_t((255 - 255 * k / 20) >> 4);
		for (int c = 0; c < 4; ++c)
		{
			const HudVertex& v = Vertex(4 * k + c);
			EXPECT_EQ(v.anColour[0], nGrey) << k;
			EXPECT_EQ(v.anColour[2], nGrey) << k;
			EXPECT_EQ(v.anColour[3], 255);
		}
	}
	// Corners and texture coordinates of one quad.
	EXPECT_EQ(Vertex(3).x, 140.0f);
	EXPECT_EQ(Vertex(3).y, 240.0f);
	EXPECT_EQ(Vertex(0).v, 1.0f);
	EXPECT_EQ(Vertex(3).u, 1.0f);
	EXPECT_EQ(Vertex(3).v, 0.0f);
	// One strip: the first quad's five indices, then each quad repeats its first.
	const uint16_t* pIndex = effect.quadBatch.pnIndexData;
	const std::vector<uint16_t> first(pIndex, pIndex + 11);
	EXPECT_EQ(first, (std::vector<uint16_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7}));
	EXPECT_EQ(effect.nIndexCount, 5 + 18 * 6);
}

TEST_F(TouchTrails, AMovingFingerLeavesASpotEveryFiveUnitsOfItsPath)
{
	// The newest point and the one before it, 20 units apart; older points are up.
	effect.nRingIndex = 0;
	effect.trails[0][0] = TouchEffect::Point{120.0f, 50.0f, 1};
	effect.trails[0][19] = TouchEffect::Point{100.0f, 50.0f, 1};
	// The 20 units between the points hold 20 / 5 = 4 spots, at x = 120, 115, 110 and 105, and the
	// older point adds its own at 100. Age grows by a quarter from spot to spot, so the half size
	// falls by 0.5 each time.
	ASSERT_EQ(effect.QueueTrails(), 4 + 1);
	for (int n = 0; n < 4; ++n)
	{
		float x, y, s;
		Quad(n, x, y, s);
		EXPECT_FLOAT_EQ(x, 120.0f - 5.0f * float(n)) << n;
		EXPECT_FLOAT_EQ(s, 40.0f - 2.0f * 0.25f * float(n)) << n;
		EXPECT_EQ(Vertex(4 * n).anColour[1], uint8_t(int(255.0f - 12.75f * 0.25f * float(n)) >> 4)) << n;
	}
	// The older point alone: one spot of age 1.
	float x, y, s;
	Quad(4, x, y, s);
	EXPECT_EQ(x, 100.0f);
	EXPECT_EQ(s, 38.0f);
}

TEST_F(TouchTrails, SpotsStopAtTheBatchAndNothingIsDrawnWithoutThem)
{
	effect.Render();
	EXPECT_EQ(effect.nDrawCalls, 0);
	EXPECT_EQ(effect.nIndexCount, 0);

	// Five fingers sweeping across the screen every step: far more spots than the batch holds.
	for (int r = 0; r < TouchEffect::k_nTrails; ++r)
		for (int i = 0; i < TouchEffect::k_nTrailPoints; ++i)
			effect.trails[r][i] = TouchEffect::Point{float(i % 2) * 600.0f, 100.0f * float(r), 1};
	// Neighbouring points are 600 units apart, which asks for 120 spots a step in each trail. The
	// batch stops at 1024 vertices, or 256 quads, and so at 5 + 255 * 6 indices.
	effect.Render();
	EXPECT_EQ(effect.nVertexCount, 1024);
	EXPECT_EQ(effect.nIndexCount, 5 + 255 * 6);
	EXPECT_EQ(effect.nDrawCalls, 1);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}
