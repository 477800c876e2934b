// A downloaded park with a sky box loads only when all five of its sky pictures open, so its pack
// must carry the pictures its row of the park table names, whichever faces those are.
#include "online/StoreItems.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

struct SkyCase
{
	int nPark;
	const char* szPack;
};

class ContentPackSkies : public ::testing::TestWithParam<SkyCase>
{
};

TEST_P(ContentPackSkies, PackCarriesTheSkyPicturesItsRowNames)
{
	const SkyCase& c = GetParam();
	const WorldInfo& row = g_pWorldInfo[c.nPark];
	ASSERT_NE(row.nFlags & k_nWorldFlagSkyBox, 0u) << "the park has a sky box";
	const StoreItemInfo* pPack = StoreItems_FindPack(c.szPack);
	ASSERT_NE(pPack, nullptr);
	std::vector<std::string> files;
	for (const char* const* p = pPack->ppszFiles; p != nullptr && *p != nullptr; ++p)
		files.push_back(*p);
	for (const char* szSky : row.pszSkyImages)
		EXPECT_NE(std::find(files.begin(), files.end(), szSky), files.end()) << szSky << " is not in " << c.szPack;
}

INSTANTIATE_TEST_SUITE_P(Parks, ContentPackSkies,
	::testing::Values(SkyCase{1, "skatepark02_p2"}, SkyCase{2, "skatepark03_p2"}, SkyCase{4, "skatepark05_p2"},
		SkyCase{11, "skatepark07_p2"}));

} // namespace
