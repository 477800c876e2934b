/*
 * Checks the trail of recent touch points: each update moves one shared index forward in a ring of
 * 20 and writes a point there for every panel entry, pressed or not. The entries are filled by
 * hand and the trails read back directly.
 */
#include "game/TouchEffect.h"
#include "game/TouchPanel.h"

#include <gtest/gtest.h>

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
	// An active point is planted where the next update will write, so the test sees it overwritten
	// and not merely left empty.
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
	for (int i = 0; i < 19; ++i)
		effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 19);
	// A new position tells the point written at index 0 from the older ones, which keep 1.
	panel.entries[2].nX = 99;
	effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 0);
	EXPECT_EQ(effect.trails[2][0].fX, 99.0f);
	EXPECT_EQ(effect.trails[2][19].fX, 1.0f);

	// The result is 0 and not 6, which (25 + 1) % 20 would give: an index beyond the ring starts
	// it again.
	effect.nRingIndex = 25;   // out of range: back into the ring
	effect.Update(panel);
	EXPECT_EQ(effect.nRingIndex, 0);
}
