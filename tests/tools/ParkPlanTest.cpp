/*
 * Checks the plan drawn of a park from above, first as an image in memory, then as the PNG that
 * the command writes. The image tests turn a JSON yard into a built park, draw it with marks for
 * one start and one gap, and compare the pixels under chosen world positions. SetUp draws a plan
 * with the ground at -0.05, and a test that changes the start or the ground must draw its own
 * afterwards. The command cases share only the yard's text with them: each runs the program
 * through the shell and judges its exit status, error output and output file.
 */
#include <gtest/gtest.h>

#include <lodepng.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ParkPlan.h"
#include "ParkScene.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

namespace
{

// A yard with a high box, a rail and the volumes of one gap and one feature.
constexpr const char* k_szScene = R"({
	"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin", "bounds": [-40, -40, 40, 40],
	"light": {"sky": [0.5, 0.5, 0.5], "sun": [0.6, 0.6, 0.6]},
	"materials": [{"name": "m", "textures": ["t"]}],
	"primitives": [
		{"type": "ground", "rect": [-40, -40, 40, 40], "y": GROUND, "material": "m"},
		{"type": "box", "min": [10, GROUND, -20], "max": [20, 6, -10], "material": "m"},
		{"type": "rail", "points": [[-20, 2, -10], [-20, 2, 20]], "material": "m", "posts": [[-20, 2, 5]]}
	],
	"volumes": [
		{"name": "1_A", "centre": [-30, 1, -30], "half": [4, 2, 4]},
		{"name": "1_B", "centre": [30, 1, 30], "half": [4, 2, 4]},
		{"name": "F_BOX", "centre": [15, 6, -15], "half": [8, 3, 8]}
	]
})";

constexpr float k_fPi = 3.14159265f;

// Puts fGround in place of each GROUND in the scene, so the box keeps standing on the ground
// whatever its height, while its top stays at 6. The search starts over after each replacement and
// ends because a number never contains the word; the lowercase "ground" type is not matched.
std::string SceneText(float fGround)
{
	std::string sText = k_szScene;
	for (size_t nAt = sText.find("GROUND"); nAt != std::string::npos; nAt = sText.find("GROUND"))
		sText.replace(nAt, 6, std::to_string(fGround));
	return sText;
}

// Brightness from 0 to 255 of a 0xRRGGBB colour, with green weighing most: the rail's 0xE61C1C
// gives 0.299 * 230 + 0.587 * 28 + 0.114 * 28, about 88.
float Luma(uint32_t nRgb)
{
	return 0.299f * float((nRgb >> 16) & 0xFF) + 0.587f * float((nRgb >> 8) & 0xFF) + 0.114f * float(nRgb & 0xFF);
}

class ParkPlan : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The start is filled in before Draw, which passes its address on. Its camera stands 5
		// units to the +x side, so rolling away from it means towards -x.
		start.v3Position = VL::Vec3(0.0f, 1.0f, 25.0f);
		start.angles = VL::EulerAngles(0.0f, k_fPi / 2.0f, 0.0f);
		start.v3CameraPosition = VL::Vec3(5.0f, 6.5f, 25.0f);
		image = Draw(-0.05f);
	}

	// The yard built through the park generator, its ground at that height.
	ParkPlanImage Draw(float fGround) const
	{
		ParkScene scene;
		std::string sError;
		// EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
		// returning an image cannot do.
		EXPECT_TRUE(ParkScene_Load(SceneText(fGround), scene, sError)) << sError;
		ParkPlanMarks marks;
		marks.pStarts = &start;
		marks.nStarts = 1;
		marks.pGaps = pGaps;
		return ParkPlan_Draw(scene, ParkScene_Build(scene), marks, 512);
	}

	static uint32_t At(const ParkPlanImage& plan, float x, float y, float z)
	{
		int nX = -1, nY = -1;
		EXPECT_TRUE(ParkPlan_PixelOf(plan, VL::Vec3(x, y, z), nX, nY)) << x << ", " << z;
		return ParkPlan_Pixel(plan, nX, nY);
	}
	uint32_t At(float x, float y, float z) const { return At(image, x, y, z); }

	StartPosition start{};
	// Unlike the starts, the gaps are passed without a count: the entry of -1 and nulls closes the
	// list and must stay last.
	const GapInfo pGaps[2] = {{0x1000, "1_A", "1_B", "Over the Yard", 2.0f}, {-1, nullptr, nullptr, nullptr, 0.0f}};
	ParkPlanImage image;
};

TEST_F(ParkPlan, ShowsTheBuiltParkFromAbove)
{
	EXPECT_EQ(std::max(image.nWidth, image.nHeight), 512);
	const uint32_t nGround = At(-5.0f, 0.0f, -25.0f);
	EXPECT_GT(Luma(At(15.0f, 6.0f, -15.0f)), Luma(nGround) + 40.0f) << "the box's top is brighter than the ground";
	EXPECT_EQ(At(-5.0f, 0.0f, 5.0f), nGround) << "the ground is one shade wherever nothing stands on it";
	// The line's exact pixel is not assumed, so the darkest one around x = 10 is taken. The plan
	// holds x from -34 to almost 34 in at most 512 pixels, so a pixel is over 0.13 units wide and
	// steps of 0.05 skip none.
	float fDarkest = 255.0f;
	for (float x = 9.5f; x < 10.5f; x += 0.05f)
		fDarkest = std::min(fDarkest, Luma(At(x, 0.0f, -15.0f)));
	EXPECT_LT(fDarkest, 40.0f) << "a dark line where the box rises";
	for (float z : {-5.0f, 5.0f, 15.0f})
		EXPECT_EQ(At(-20.0f, 2.0f, z), 0xE61C1Cu) << "the rail's grind edge is red at z " << z;
	EXPECT_NE(At(-24.0f, 0.0f, 5.0f), 0xE61C1Cu) << "and nothing beside it is";
}

// Parks lay their ground at different heights (-0.05, -1): the ramp is measured from the ground, so
// the ground reads the same in every plan.
TEST_F(ParkPlan, ShadesTheGroundTheSameWhateverItsHeight)
{
	for (float fGround : {-1.0f, -0.3f, 0.2f})
	{
		const ParkPlanImage plan = Draw(fGround);
		EXPECT_EQ(At(plan, -5.0f, fGround, -25.0f), At(-5.0f, 0.0f, -25.0f)) << "ground at " << fGround;
	}
}

TEST_F(ParkPlan, MarksVolumesByWhatTheyAre)
{
	// Each probe lies on a volume's side, not in its middle: -30 - 4 = -34, 30 + 4 = 34 less a
	// hair to stay inside, and 15 - 8 = 7, which is also 3 units clear of the box's own edge at x
	// = 10.
	EXPECT_EQ(At(-34.0f, 1.0f, -30.0f), 0x3CE646u) << "where the gap starts: green";
	EXPECT_EQ(At(34.0f - 0.01f, 1.0f, 30.0f), 0x4696FFu) << "where it ends: blue";
	EXPECT_EQ(At(7.0f, 6.0f, -15.0f), 0xFF9614u) << "a feature: orange";
}

TEST_F(ParkPlan, MarksEachStartWithAnArrowTheWayItsBoardRolls)
{
	EXPECT_EQ(At(0.0f, 1.0f, 25.0f), 0xFFFFFFu) << "the start's dot";
	// Away from the start's camera, whichever way the start's angles turn the board: a respawn
	// turns a board that faces its camera round.
	for (const float fAngle : {k_fPi / 2.0f, -k_fPi / 2.0f})
	{
		// The two angles are half a turn apart, yet both plans must show the arrow at x = -8. Draw
		// reads the start when called, so the angle is set first.
		start.angles = VL::EulerAngles(0.0f, fAngle, 0.0f);
		const ParkPlanImage plan = Draw(-0.05f);
		EXPECT_EQ(At(plan, -8.0f, 0.0f, 25.0f), 0xFFFFFFu) << "the arrow runs ahead, angle " << fAngle;
		EXPECT_NE(At(plan, 8.0f, 0.0f, 25.0f), 0xFFFFFFu) << "and not towards the camera, angle " << fAngle;
	}
}

// The command as a level designer runs it: a bad scene, size or output is refused with a message
// and a failing exit, and a plan already written is left as it was.
struct PlanCommandCase
{
	const char* szName;
	const char* szScene;       // null: no scene file at all; "": the yard
	const char* szOutput;      // under the case's folder
	const char* szSize;        // null: no --size
	// 0 when the plan is written, 1 when the scene or the output is refused, 2 for a bad --size. A
	// case expecting 0 must give a size, as the test reads it back to check the image.
	int nExit;
	const char* szMessage;
};

class ParkPlanCommand : public ::testing::TestWithParam<PlanCommandCase>
{
};

TEST_P(ParkPlanCommand, FailsCleanlyOrWritesThePlan)
{
	const PlanCommandCase& c = GetParam();
	ASSERT_STRNE(TestBuild_Parkgen(), "");
	TempFolders folders;
	const std::string sScene = folders.sRoot + "/scene.json";
	const std::string sOutput = folders.sRoot + "/" + c.szOutput;
	const std::string sErrors = folders.sRoot + "/errors.txt";
	// An empty scene text stands for the yard above.
	if (c.szScene)
	{
		ASSERT_TRUE(TempFolders::WriteFile(sScene, *c.szScene ? std::string(c.szScene) : SceneText(-0.05f)));
	}
	const std::string sBefore = "an older plan";
	// An output inside a missing folder can have no older plan, so there the test expects to read
	// back nothing.
	const bool bOlderPlan = std::string(c.szOutput).find('/') == std::string::npos;
	if (bOlderPlan)
	{
		ASSERT_TRUE(TempFolders::WriteFile(sOutput, sBefore));
	}
	std::string sCommand = std::string("'") + TestBuild_Parkgen() + "' --plan '" + sScene + "' '" + sOutput + "'";
	if (c.szSize)
		sCommand += std::string(" --size ") + c.szSize;
	// The status is in wait form and needs the W macros. A shell may report a crashed child as an
	// ordinary exit of 128 plus the signal; the comparison with nExit then catches it.
	const int nStatus = std::system((sCommand + " >/dev/null 2>'" + sErrors + "'").c_str());
	ASSERT_TRUE(WIFEXITED(nStatus)) << "no crash";
	EXPECT_EQ(WEXITSTATUS(nStatus), c.nExit);
	const std::string sMessage = TempFolders::ReadFile(sErrors);
	if (c.nExit != 0)
	{
		EXPECT_NE(sMessage.find(c.szMessage), std::string::npos) << sMessage;
		EXPECT_EQ(TempFolders::ReadFile(sOutput), bOlderPlan ? sBefore : "");
		return;
	}
	EXPECT_EQ(sMessage, "");
	std::vector<unsigned char> pixels;
	unsigned nWidth = 0, nHeight = 0;
	// The older plan's text is no PNG, so decoding also proves that it was replaced.
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, sOutput), 0u);
	EXPECT_EQ(std::max(nWidth, nHeight), unsigned(std::atoi(c.szSize)));
}

// Each refused case breaks one thing only: the size and folder cases use the good yard, and the
// scene with park index 99 is otherwise complete, so the message can be tied to its cause.
INSTANTIATE_TEST_SUITE_P(Cases, ParkPlanCommand,
	::testing::Values(PlanCommandCase{"Written", "", "plan.png", "200", 0, ""},
		PlanCommandCase{"NoScene", nullptr, "plan.png", nullptr, 1, "cannot read"},
		PlanCommandCase{"TruncatedScene", "{\"parkIndex\": 0, \"bounds\": [", "plan.png", nullptr, 1, "not a JSON object"},
		PlanCommandCase{"SceneOfWrongShape", "{\"parkIndex\": 0, \"bounds\": \"all\"}", "plan.png", nullptr, 1, "scene:"},
		PlanCommandCase{"ParkIndexOutOfRange", "{\"parkIndex\": 99, \"bounds\": [0, 0, 1, 1], \"light\": {\"sky\": [1, 1, 1], "
			"\"sun\": [1, 1, 1]}, \"materials\": [], \"primitives\": [], \"volumes\": []}", "plan.png", nullptr, 1, "park index out of range"},
		PlanCommandCase{"OutputFolderMissing", "", "missing/plan.png", nullptr, 1, "cannot write"},
		PlanCommandCase{"SizeNotANumber", "", "plan.png", "big", 2, "--size takes"},
		PlanCommandCase{"SizeTooSmall", "", "plan.png", "10", 2, "--size takes"}),
	[](const ::testing::TestParamInfo<PlanCommandCase>& info) { return std::string(info.param.szName); });

} // namespace
