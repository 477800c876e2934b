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

// The texts of the help-and-options hub, the help page, the credits, the options, the language
// choice and the achievements; the eleven language names differ, since the language screen tells
// the languages apart by their names.
TEST_F(MenuTexts, EveryHelpAndOptionsTextIsInTheBuiltEnglishTable)
{
	std::vector<int> ids = {364, 441, 455, 456, 1368, 1369, 1370, 1372};
	for (int nId = 458; nId <= 489; ++nId)
		ids.push_back(nId);
	for (int nId = 1312; nId <= 1367; ++nId)
		ids.push_back(nId);
	for (int nId = 1380; nId <= 1401; ++nId)
		ids.push_back(nId);
	for (int nId = 1708; nId <= 1732; ++nId)
		ids.push_back(nId);
	for (int nId : ids)
		EXPECT_FALSE(g_localisationManager.GetText(nId).IsEmpty()) << "text " << nId;
	for (int a = 1708; a <= 1718; ++a)
		for (int b = a + 1; b <= 1718; ++b)
			EXPECT_NE(Text(g_localisationManager.GetText(a)), Text(g_localisationManager.GetText(b))) << a << " and " << b;
}
