#include "ScreenFixture.h"

#include <vector>

namespace
{

// The texts of the main menu, the reset menu and the two books, as the build made them.
std::vector<int> MenuTextIds()
{
	std::vector<int> ids = {1, 290, 291, 292, 293, 294, 295, 298, 447, 450, 451, 452, 1398, 1400, 1401, 1446, 1447,
		1448, 1449, 1572, 1575, 1576, 1577};
	for (int nId = 300; nId <= 339; ++nId)
	{
		if (nId != 320 && nId != 321)
			ids.push_back(nId);
	}
	return ids;
}

class MenuTexts : public ScreenFixture
{
};

}

TEST_F(MenuTexts, EveryMenuTextIsInTheBuiltEnglishTable)
{
	for (int nId : MenuTextIds())
		EXPECT_FALSE(g_localisationManager.GetText(nId).IsEmpty()) << "text " << nId;
}
