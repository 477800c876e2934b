#include "shell/DeviceSettings.h"

#include <gtest/gtest.h>

struct ModelCase
{
	const char* szMachine;
	const char* szVersion;
	double fNativeScale;
	bool bTabletIdiom;
	// expected
	bool bTablet;
	double fScale;
	int nClass;
	bool bMultisample;
	bool bHighEnd;
	bool bRGBA8;
};

void PrintTo(const ModelCase& c, std::ostream* pOut)
{
	*pOut << c.szMachine << " on " << c.szVersion << " (native " << c.fNativeScale << (c.bTabletIdiom ? ", pad" : "")
		  << ")";
}

class DeviceModelTable : public ::testing::TestWithParam<ModelCase>
{
};

TEST_P(DeviceModelTable, GivesTheRowsSettings)
{
	const ModelCase& c = GetParam();
	const DeviceSettings s = DeviceSettings_FromModel(c.szMachine, c.szVersion, c.fNativeScale, c.bTabletIdiom);
	EXPECT_EQ(s.bTablet, c.bTablet);
	EXPECT_EQ(s.fScreenScale, c.fScale);
	EXPECT_EQ(s.nPerformanceClass, c.nClass);
	EXPECT_EQ(s.bMultisample, c.bMultisample);
	EXPECT_EQ(s.bHighEnd, c.bHighEnd);
	EXPECT_EQ(s.bColourRGBA8, c.bRGBA8);
}

// One or more names of every row, exact names and prefixes, with the system-dependent rows on both
// sides of 4.0 and the last row on both sides of 4.0 and 8.0.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceModelTable,
	::testing::Values(
		// 1: iPod3
		ModelCase{"iPod3,1", "3.1.3", 3.0, false, false, 1.0, 1, false, false, false},
		ModelCase{"iPod3,1", "4.0", 3.0, false, false, 1.0, 1, true, false, true},
		ModelCase{"iPod3,9", "4.2", 3.0, false, false, 1.0, 1, true, false, true},
		// 2: iPod4
		ModelCase{"iPod4,1", "6.0", 3.0, false, false, 2.0, 1, false, false, true},
		// 3: iPod5 and the simulator
		ModelCase{"iPod5,1", "6.0", 3.0, false, false, 2.0, 3, true, false, true},
		ModelCase{"i386", "6.0", 3.0, false, false, 2.0, 3, true, false, true},
		// 4: iPhone2,1 on both sides of 4.0; no prefix, so iPhone2,2 falls to the last row
		ModelCase{"iPhone2,1", "3.1.3", 3.0, false, false, 1.0, 1, false, false, false},
		ModelCase{"iPhone2,1", "4.0", 3.0, false, false, 1.0, 1, true, false, true},
		ModelCase{"iPhone2,2", "3.1.3", 3.0, false, false, 1.0, 4, false, false, false},
		// 5: iPhone3
		ModelCase{"iPhone3,3", "5.0", 3.0, false, false, 2.0, 1, false, false, true},
		ModelCase{"iPhone3,7", "5.0", 3.0, false, false, 2.0, 1, false, false, true},
		// 6: iPhone4 and iPhone5
		ModelCase{"iPhone4,1", "6.0", 3.0, false, false, 2.0, 3, true, false, true},
		ModelCase{"iPhone5,4", "7.0", 3.0, false, false, 2.0, 3, true, false, true},
		// 7: iPhone6
		ModelCase{"iPhone6,2", "7.0", 3.0, false, false, 2.0, 4, true, true, true},
		// 8: first pads
		ModelCase{"iPad1,2", "5.0", 3.0, false, true, 1.0, 1, false, false, false},
		// 9: iPad2
		ModelCase{"iPad2,5", "6.0", 3.0, false, true, 1.0, 2, true, false, true},
		// 10 before 11: iPad3,1 to iPad3,3 have class 2 and multisampling
		ModelCase{"iPad3,2", "6.0", 3.0, false, true, 2.0, 2, true, false, true},
		// 11: every other iPad3
		ModelCase{"iPad3,5", "6.0", 3.0, false, true, 2.0, 3, false, false, true},
		ModelCase{"iPad3,9", "6.0", 3.0, false, true, 2.0, 3, false, false, true},
		// 12: iPad4
		ModelCase{"iPad4,4", "7.0", 3.0, false, true, 2.0, 3, true, false, true},
		// the prefixes of rows 2, 3, 6, 7, 9 and 12 take the later names of their families
		ModelCase{"iPod4,2", "6.0", 3.0, false, false, 2.0, 1, false, false, true},
		ModelCase{"iPod5,4", "6.0", 3.0, false, false, 2.0, 3, true, false, true},
		ModelCase{"iPhone4,3", "6.0", 3.0, false, false, 2.0, 3, true, false, true},
		ModelCase{"iPhone5,7", "7.0", 3.0, false, false, 2.0, 3, true, false, true},
		ModelCase{"iPhone6,4", "7.0", 3.0, false, false, 2.0, 4, true, true, true},
		ModelCase{"iPad2,8", "6.0", 3.0, false, true, 1.0, 2, true, false, true},
		ModelCase{"iPad4,9", "7.0", 3.0, false, true, 2.0, 3, true, false, true},
		// rows 8 and 4 have no prefix, and a prefix includes its comma, so later names and
		// two-digit families fall to the last row (not a tablet unless the idiom says so)
		ModelCase{"iPad1,3", "5.0", 3.0, false, false, 2.0, 4, true, true, true},
		ModelCase{"iPad21,1", "7.0", 3.0, false, false, 2.0, 4, true, true, true},
		ModelCase{"iPhone31,1", "7.0", 3.0, false, false, 2.0, 4, true, true, true},
		ModelCase{"iPod51,1", "7.0", 3.0, false, false, 2.0, 4, true, true, true},
		// 13: unknown names: the native scale from 8.0, 2.0 from 4.0, the defaults before
		ModelCase{"x86_64", "17.0", 1.0, false, false, 1.0, 4, true, true, true},
		ModelCase{"iPhone10,3", "8.0", 3.0, false, false, 3.0, 4, true, true, true},
		ModelCase{"iPhone7,2", "7.1", 3.0, false, false, 2.0, 4, true, true, true},
		ModelCase{"Unknown", "3.2", 3.0, false, false, 1.0, 4, false, false, false},
		// the tablet idiom makes any device a tablet
		ModelCase{"iPad11,1", "9.0", 2.0, true, true, 2.0, 4, true, true, true},
		ModelCase{"", "17.0", 1.5, false, false, 1.5, 4, true, true, true}));

TEST(DeviceModelTable, NullMachineNameIsAnUnknownModel)
{
	const DeviceSettings s = DeviceSettings_FromModel(nullptr, "17.0", 1.0, false);
	EXPECT_EQ(s.nPerformanceClass, 4);
	EXPECT_TRUE(s.bHighEnd);
}

TEST(DeviceModelTable, DiscardsFramebuffersFromSystem4)
{
	EXPECT_FALSE(DeviceSettings_FromModel("iPhone2,1", "3.1.3", 1.0, false).bDiscardFramebuffer);
	EXPECT_TRUE(DeviceSettings_FromModel("iPhone2,1", "4.0", 1.0, false).bDiscardFramebuffer);
}

struct VersionCase
{
	const char* szVersion;
	const char* szAtLeast;
	bool bExpected;
};

void PrintTo(const VersionCase& c, std::ostream* pOut)
{
	*pOut << "'" << c.szVersion << "' >= '" << c.szAtLeast << "'";
}

class VersionCompare : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionCompare, ComparesNumbersByValue)
{
	const VersionCase& c = GetParam();
	EXPECT_EQ(DeviceSettings_IsVersionAtLeast(c.szVersion, c.szAtLeast), c.bExpected);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionCompare,
	::testing::Values(VersionCase{"6.0", "6.0", true}, VersionCase{"10.3", "9.0", true},
		VersionCase{"9.0", "10.0", false}, VersionCase{"5.0", "5.0.1", false}, VersionCase{"5.0.1", "5.0.1", true},
		VersionCase{"5.1", "5.0.1", true}, VersionCase{"6", "6.0", false}, VersionCase{"06.0", "6.0", true},
		VersionCase{"4.3.5", "4.0", true}, VersionCase{"3.2", "4.0", false}, VersionCase{"", "4.0", false}));

struct RendererCase
{
	const char* szRenderer;   // GL_RENDERER as drivers give it
	bool bSoftware;
};

void PrintTo(const RendererCase& c, std::ostream* pOut)
{
	*pOut << "'" << (c.szRenderer ? c.szRenderer : "(null)") << "'";
}

class RendererDetail : public ::testing::TestWithParam<RendererCase>
{
};

// A software renderer draws every frame on the CPU: the game takes the slowest devices' class and
// with it the park's and the board's fast shaders, draws single-sampled and draws the 3-D scene at
// a reduced render scale (the HUD stays at full resolution); a GPU keeps what the model table says,
// and nothing but the class, the samples and the render scale change.
TEST_P(RendererDetail, SoftwareRenderersGetTheSlowestClass)
{
	const RendererCase& c = GetParam();
	for (const char* szMachine : {"x86_64", "iPad3,5", "iPod4,1"})
	{
		const DeviceSettings model = DeviceSettings_FromModel(szMachine, "9.0", 2.0, false);
		DeviceSettings s = model;
		DeviceSettings_ApplyRenderer(s, c.szRenderer);
		EXPECT_EQ(s.nPerformanceClass, c.bSoftware ? 1 : model.nPerformanceClass) << szMachine;
		EXPECT_EQ(s.fScreenScale, model.fScreenScale);
		EXPECT_EQ(s.bTablet, model.bTablet);
		EXPECT_EQ(s.bMultisample, c.bSoftware ? false : model.bMultisample) << szMachine;
		EXPECT_EQ(model.fRenderScale, 1.0f) << "every model draws its scene at full resolution";
		EXPECT_EQ(s.fRenderScale, c.bSoftware ? k_fSoftwareRenderScale : 1.0f) << szMachine;
		EXPECT_LT(k_fSoftwareRenderScale, 1.0f);
		EXPECT_EQ(s.bHighEnd, model.bHighEnd);
		EXPECT_EQ(s.bColourRGBA8, model.bColourRGBA8);
	}
}

// Which names are a software renderer's is the platform's classifier's to say (its own table of
// names); here one of each kind.
INSTANTIATE_TEST_SUITE_P(Renderers, RendererDetail,
	::testing::Values(RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, RendererCase{"softpipe", true},
		RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, RendererCase{nullptr, false}));
