#include "shell/RunReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/BoardCollisionShape.h"
#include "board/DynamicObjectSkateboard.h"
#include "engine/Allocation.h"

namespace
{

// The board body of the built-in board's shape, alone, as the report finds it.
class RunReportBoard : public ::testing::Test
{
protected:
	void SetUp() override
	{
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		VL::Vec3 centres[4];
		const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
		for (int i = 0; i < 4; ++i)
			centres[i] = VL::Vec3(i % 2 ? -0.9f : 0.9f, -0.73f, i < 2 ? 1.85f : -1.85f);
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_GetBuiltInPoints(points);
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
	}
	void TearDown() override
	{
		g_pDynamicObjectSkateboard = nullptr;
		pBody->Release();
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
	}

	std::string BoardField() const
	{
		const std::string sJson = RunReport_Build(120);
		const size_t nAt = sJson.find("\"board\": ");
		if (nAt == std::string::npos)
			return "(no board field in " + sJson + ")";
		return sJson.substr(nAt + 9, sJson.find('}', nAt) - nAt - 9);
	}

	VL::DynamicObjectSkateboard* pBody = nullptr;
	int nEngineAtStart = 0;
};

TEST_F(RunReportBoard, IsNullUntilTheBoardExists)
{
	g_pDynamicObjectSkateboard = nullptr;
	EXPECT_EQ(BoardField(), "null");
}

TEST_F(RunReportBoard, GivesWhereTheBodyIs)
{
	g_pDynamicObjectSkateboard = pBody;
	pBody->frame.v3Translation = VL::Vec3(1.5f, -0.25f, 1000.125f);
	EXPECT_EQ(BoardField(), "[1.5, -0.25, 1000.125]");
	// Exact to the float: a check from outside can compare positions of two runs.
	pBody->frame.v3Translation = VL::Vec3(0.1f, 0.0f, -3.0e-5f);
	EXPECT_EQ(BoardField(), "[0.100000001, 0, -2.99999992e-05]");
	// JSON has no number for a position gone wrong.
	pBody->frame.v3Translation = VL::Vec3(std::nanf(""), INFINITY, 2.0f);
	EXPECT_EQ(BoardField(), "[null, null, 2]");
}

}
