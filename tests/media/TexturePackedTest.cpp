#include "media/TexturePacked.h"

#include <gtest/gtest.h>

struct PackCase
{
	const char* szName;
	int nLeafWidth, nLeafHeight;
	int nWidth, nHeight;
	// The placed rectangle, and the root's first cut: child 0's size.
	int nX, nY;
	int nChild0Width, nChild0Height;
};

class PackerCuts : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackerCuts, PlaceTheImageAtTheTopLeftAfterTheRightCut)
{
	const PackCase& c = GetParam();
	UVPackNode* pRoot = TexturePacked::NewRoot(0, 0, c.nLeafWidth, c.nLeafHeight);
	UVPackNode* pLeaf = TexturePacked::InsertQuad(pRoot, c.nWidth, c.nHeight);
	ASSERT_NE(pLeaf, nullptr);
	EXPECT_EQ(pLeaf->x0, c.nX);
	EXPECT_EQ(pLeaf->y0, c.nY);
	EXPECT_EQ(pLeaf->x1 - pLeaf->x0, c.nWidth);
	EXPECT_EQ(pLeaf->y1 - pLeaf->y0, c.nHeight);
	EXPECT_TRUE(pLeaf->bUsed);
	if (c.nChild0Width == 0)
		EXPECT_EQ(pLeaf, pRoot);   // an exact fit takes the leaf itself
	else
	{
		ASSERT_NE(pRoot->pChild[0], nullptr);
		EXPECT_EQ(pRoot->pChild[0]->x1 - pRoot->pChild[0]->x0, c.nChild0Width);
		EXPECT_EQ(pRoot->pChild[0]->y1 - pRoot->pChild[0]->y0, c.nChild0Height);
	}
	TexturePacked::Free(pRoot);
}

INSTANTIATE_TEST_SUITE_P(Packer, PackerCuts, ::testing::Values(
	// dw = dh = 54: a tie cuts horizontally first (a 64 x 10 row at the top).
	PackCase{"TieCutsARowFirst", 64, 64, 10, 10, 0, 0, 64, 10},
	PackCase{"ExactFit", 64, 64, 64, 64, 0, 0, 0, 0},
	// dw 10 < dh 25: cut horizontally at y0 + 5.
	PackCase{"MoreRoomBelowCutsARow", 30, 30, 20, 5, 0, 0, 30, 5},
	// dw 40 > dh 10: cut vertically at x0 + 20.
	PackCase{"MoreRoomRightCutsAColumn", 60, 30, 20, 20, 0, 0, 20, 30}),
	[](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.szName); });

TEST(Packer, PutsTheNextImageBesideTheFirstInItsRow)
{
	UVPackNode* pRoot = TexturePacked::NewRoot(0, 0, 64, 64);
	UVPackNode* pFirst = TexturePacked::InsertQuad(pRoot, 10, 10);
	UVPackNode* pSecond = TexturePacked::InsertQuad(pRoot, 10, 10);
	ASSERT_NE(pFirst, nullptr);
	ASSERT_NE(pSecond, nullptr);
	EXPECT_EQ(pFirst->x0, 0);
	EXPECT_EQ(pFirst->y0, 0);
	EXPECT_EQ(pSecond->x0, 10);
	EXPECT_EQ(pSecond->y0, 0);
	TexturePacked::Free(pRoot);
}

TEST(Packer, RefusesWhatDoesNotFit)
{
	UVPackNode* pRoot = TexturePacked::NewRoot(0, 0, 64, 64);
	EXPECT_NE(TexturePacked::InsertQuad(pRoot, 64, 64), nullptr);
	EXPECT_EQ(TexturePacked::InsertQuad(pRoot, 64, 64), nullptr);
	EXPECT_EQ(TexturePacked::InsertQuad(pRoot, 1, 1), nullptr);
	TexturePacked::Free(pRoot);

	pRoot = TexturePacked::NewRoot(0, 0, 64, 64);
	EXPECT_EQ(TexturePacked::InsertQuad(pRoot, 65, 1), nullptr);
	EXPECT_EQ(TexturePacked::InsertQuad(pRoot, 1, 65), nullptr);
	EXPECT_EQ(TexturePacked::InsertQuad(nullptr, 1, 1), nullptr);
	TexturePacked::Free(pRoot);
}

TEST(Packer, FillsTheAreaWithoutOverlapsAndRespectsAnOffsetRoot)
{
	// A root that starts inside the atlas (the owner's margins) places nothing outside it.
	UVPackNode* pRoot = TexturePacked::NewRoot(8, 4, 72, 68);
	std::vector<UVPackNode*> leaves;
	while (UVPackNode* pLeaf = TexturePacked::InsertQuad(pRoot, 8, 8))
		leaves.push_back(pLeaf);
	EXPECT_EQ(leaves.size(), 64u);   // 64 x 64 of 8 x 8 images, no texel wasted
	for (size_t i = 0; i < leaves.size(); ++i)
	{
		EXPECT_GE(leaves[i]->x0, 8);
		EXPECT_GE(leaves[i]->y0, 4);
		EXPECT_LE(leaves[i]->x1, 72);
		EXPECT_LE(leaves[i]->y1, 68);
		for (size_t j = 0; j < i; ++j)
		{
			const bool bApart = leaves[i]->x1 <= leaves[j]->x0 || leaves[j]->x1 <= leaves[i]->x0 ||
				leaves[i]->y1 <= leaves[j]->y0 || leaves[j]->y1 <= leaves[i]->y0;
			EXPECT_TRUE(bApart) << i << " overlaps " << j;
		}
	}
	TexturePacked::Free(pRoot);
}
