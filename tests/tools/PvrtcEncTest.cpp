#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// A picture of nSize x nSize whose texels follow nSeed, opaque or with translucent texels.
std::vector<unsigned char> PvrtcEncPicture(unsigned nSize, int nSeed, bool bTranslucent)
{
	std::vector<unsigned char> rgba(static_cast<size_t>(nSize) * nSize * 4);
	for (size_t i = 0; i < rgba.size(); i += 4)
	{
		rgba[i] = static_cast<unsigned char>(i * 7 + nSeed);
		rgba[i + 1] = static_cast<unsigned char>(i / 3 + nSeed * 5);
		rgba[i + 2] = static_cast<unsigned char>(255 - i % 251);
		rgba[i + 3] = bTranslucent && i % 12 == 0 ? 90 : 255;
	}
	return rgba;
}

class PvrtcEnc : public ::testing::Test
{
protected:
	// Runs the tool with these arguments (each quoted); its exit status.
	int Run(const std::vector<std::string>& args)
	{
		std::string sCommand = std::string("'") + TestBuild_Pvrtcenc() + "'";
		for (const std::string& sArg : args)
			sCommand += " '" + sArg + "'";
		sCommand += " 2>/dev/null";
		return std::system(sCommand.c_str());
	}

	std::string Picture(const char* szName, unsigned nSize, int nSeed, bool bTranslucent)
	{
		const std::string sPath = folders.sRoot + "/" + szName;
		EXPECT_EQ(lodepng::encode(sPath, PvrtcEncPicture(nSize, nSeed, bTranslucent), nSize, nSize), 0u);
		return sPath;
	}

	TempFolders folders;
};

// A run over several pictures writes each file as a run over that picture alone writes it, each
// with the alpha its own picture asks for.
TEST_F(PvrtcEnc, SeveralPairsWriteWhatSingleRunsWrite)
{
	const std::string sOpaque = Picture("opaque.png", 32, 3, false);
	const std::string sTranslucent = Picture("translucent.png", 64, 11, true);
	const std::string sRoot = folders.sRoot + "/";
	ASSERT_EQ(Run({sOpaque, sRoot + "opaque_alone.pvr"}), 0);
	ASSERT_EQ(Run({sTranslucent, sRoot + "translucent_alone.pvr"}), 0);
	ASSERT_EQ(Run({sOpaque, sRoot + "opaque_both.pvr", sTranslucent, sRoot + "translucent_both.pvr"}), 0);

	const std::string sOpaqueAlone = TempFolders::ReadFile(sRoot + "opaque_alone.pvr");
	const std::string sTranslucentAlone = TempFolders::ReadFile(sRoot + "translucent_alone.pvr");
	ASSERT_FALSE(sOpaqueAlone.empty());
	ASSERT_FALSE(sTranslucentAlone.empty());
	EXPECT_NE(sOpaqueAlone, sTranslucentAlone);
	EXPECT_EQ(TempFolders::ReadFile(sRoot + "opaque_both.pvr"), sOpaqueAlone);
	EXPECT_EQ(TempFolders::ReadFile(sRoot + "translucent_both.pvr"), sTranslucentAlone);
}

// The options hold for every pair of the run.
TEST_F(PvrtcEnc, OptionsHoldForEveryPair)
{
	const std::string sFirst = Picture("first.png", 32, 1, true);
	const std::string sSecond = Picture("second.png", 32, 2, true);
	const std::string sRoot = folders.sRoot + "/";
	ASSERT_EQ(Run({"--opaque", "--2bpp", sSecond, sRoot + "second_alone.pvr"}), 0);
	ASSERT_EQ(Run({"--opaque", "--2bpp", sFirst, sRoot + "first.pvr", sSecond, sRoot + "second.pvr"}), 0);
	ASSERT_EQ(Run({sSecond, sRoot + "second_default.pvr"}), 0);
	EXPECT_EQ(TempFolders::ReadFile(sRoot + "second.pvr"), TempFolders::ReadFile(sRoot + "second_alone.pvr"));
	EXPECT_NE(TempFolders::ReadFile(sRoot + "second.pvr"), TempFolders::ReadFile(sRoot + "second_default.pvr"));
}

struct PvrtcEncRefusal
{
	const char* szName;
	std::vector<std::string> args;   // "@" stands for the temporary folder
};

class PvrtcEncRefuses : public PvrtcEnc, public ::testing::WithParamInterface<PvrtcEncRefusal>
{
};

// A run with an input left without its output, or a picture it cannot read, fails.
TEST_P(PvrtcEncRefuses, BadArguments)
{
	Picture("good.png", 32, 4, false);
	ASSERT_TRUE(TempFolders::WriteFile(folders.sRoot + "/damaged.png", "\x89PNG\r\n\x1a\nnot a picture"));
	std::vector<std::string> args;
	for (std::string sArg : GetParam().args)
	{
		if (sArg[0] == '@')
			sArg = folders.sRoot + sArg.substr(1);
		args.push_back(sArg);
	}
	EXPECT_NE(Run(args), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PvrtcEncRefuses, ::testing::Values(
	PvrtcEncRefusal{"NoArguments", {}},
	PvrtcEncRefusal{"InputWithoutOutput", {"@/good.png"}},
	PvrtcEncRefusal{"SecondInputWithoutOutput", {"@/good.png", "@/a.pvr", "@/good.png"}},
	PvrtcEncRefusal{"MissingSecondPicture", {"@/good.png", "@/a.pvr", "@/absent.png", "@/b.pvr"}},
	PvrtcEncRefusal{"DamagedSecondPicture", {"@/good.png", "@/a.pvr", "@/damaged.png", "@/b.pvr"}}),
	[](const ::testing::TestParamInfo<PvrtcEncRefusal>& info) { return std::string(info.param.szName); });

}
