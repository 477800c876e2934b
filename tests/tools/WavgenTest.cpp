/*
 * Turns recipe text into sounds and checks each stage: SoundRecipe_Parse reads the text into
 * recipes with layers, SoundSynth_Make renders a recipe to 16-bit frames, and WavWriter_Write
 * stores them as a file. Short recipes written inline test the parser's settings and refusals,
 * then the synthesiser's repeatability, ends and clipping. The last test takes the real recipe
 * file through the same path and compares the result with the sounds the build left in res/. That
 * comparison is by bytes, so it holds only while the same recipe renders to the same frames every
 * time.
 */
#include "SoundRecipe.h"
#include "SoundSynth.h"
#include "WavWriter.h"

#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "support/TestBuild.h"
#include "support/WavBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
	std::string ReadText(const std::string& sPath)
	{
		std::ifstream in(sPath, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	// A file that cannot be opened reads as empty, so two absent files would compare equal; the
	// caller first asserts that one loaded and the other was written.
	std::vector<char> ReadBytes(const std::string& sPath)
	{
		std::ifstream in(sPath, std::ios::binary);
		return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}

	// Gives back the first recipe only. A failed parse is recorded with EXPECT, since gtest's
	// ASSERT cannot leave a function that returns a value, and a default recipe keeps the caller
	// from indexing an empty vector.
	SoundRecipe ParseOne(const std::string& sText)
	{
		std::vector<SoundRecipe> recipes;
		std::string sError;
		EXPECT_TRUE(SoundRecipe_Parse(sText, recipes, sError)) << sError;
		return recipes.empty() ? SoundRecipe() : recipes[0];
	}

	// The subtraction is done in int, so even a jump from -32768 to 32767 gives 65535 without
	// overflow. Fewer than two frames give 0.
	int LargestStep(const std::vector<int16_t>& frames)
	{
		int nLargest = 0;
		for (size_t i = 1; i < frames.size(); ++i)
			nLargest = std::max(nLargest, std::abs(frames[i] - frames[i - 1]));
		return nLargest;
	}
}

TEST(WavgenRecipe, ReadsSoundsAndTheirLayers)
{
	std::vector<SoundRecipe> recipes;
	std::string sError;
	// The text also mixes in a comment line, a trailing comment, a blank line, and layers indented
	// by a tab or by spaces.
	ASSERT_TRUE(SoundRecipe_Parse(
		"# comment\n"
		"sound/a.wav 0.5 once   # trailing comment\n"
		"\ttone hz=440 to=880 harm=3 amp=0.25 start=0.1 len=0.2 attack=0.01 decay=0.1 release=0.05\n"
		"\n"
		"sound/b.wav 2 loop\n"
		"  noise lo=100 hi=2000 amp=0.1 trem=0.5 depth=0.3 repeat=2 every=0.5 seed=7\n",
		recipes, sError)) << sError;
	ASSERT_EQ(recipes.size(), 2u);
	EXPECT_EQ(recipes[0].sName, "sound/a.wav");
	EXPECT_FALSE(recipes[0].bLoop);
	ASSERT_EQ(recipes[0].layers.size(), 1u);
	const SoundLayer& tone = recipes[0].layers[0];
	EXPECT_EQ(tone.eKind, SoundLayer::eTone);
	EXPECT_DOUBLE_EQ(tone.fToHz, 880.0);
	EXPECT_EQ(tone.nHarmonics, 3);
	EXPECT_DOUBLE_EQ(tone.fRelease, 0.05);
	EXPECT_TRUE(recipes[1].bLoop);
	const SoundLayer& noise = recipes[1].layers[0];
	EXPECT_EQ(noise.eKind, SoundLayer::eNoise);
	EXPECT_DOUBLE_EQ(noise.fLowHz, 100.0);
	EXPECT_EQ(noise.nRepeat, 2);
	EXPECT_EQ(noise.nSeed, 7u);
}

struct BadRecipe
{
	// Becomes part of the gtest case name, so it must be unique in the list and hold only letters,
	// digits or underscores.
	const char* szName;
	const char* szText;
};

// gtest finds this by its argument's type and prints the name in place of the struct's raw bytes.
static void PrintTo(const BadRecipe& recipe, std::ostream* pOut)
{
	*pOut << recipe.szName;
}

class WavgenBadRecipe : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(WavgenBadRecipe, IsRefusedWithItsLine)
{
	std::vector<SoundRecipe> recipes;
	std::string sError;
	EXPECT_FALSE(SoundRecipe_Parse(GetParam().szText, recipes, sError));
	EXPECT_FALSE(sError.empty());
}

// AboveNyquist asks for 12000 Hz, where 22050 frames a second can carry at most 11025.
INSTANTIATE_TEST_SUITE_P(Mistakes, WavgenBadRecipe, ::testing::Values(
	BadRecipe{"LayerFirst", "\ttone hz=440\n"},
	BadRecipe{"UnknownLayer", "a.wav 1 once\n\tsquare hz=440\n"},
	BadRecipe{"UnknownSetting", "a.wav 1 once\n\ttone hz=440 colour=2\n"},
	BadRecipe{"NotANumber", "a.wav 1 once\n\ttone hz=4x0\n"},
	BadRecipe{"AboveNyquist", "a.wav 1 once\n\ttone hz=12000\n"},
	BadRecipe{"NoValue", "a.wav 1 once\n\ttone hz\n"},
	BadRecipe{"FractionalHarmonics", "a.wav 1 once\n\ttone hz=440 harm=2.5\n"},
	BadRecipe{"EmptyBand", "a.wav 1 once\n\tnoise lo=500 hi=400\n"},
	BadRecipe{"LeavesTheFolder", "../a.wav 1 once\n\ttone hz=440\n"},
	BadRecipe{"Absolute", "/tmp/a.wav 1 once\n\ttone hz=440\n"},
	BadRecipe{"NotWav", "a.ogg 1 once\n\ttone hz=440\n"},
	BadRecipe{"NoMode", "a.wav 1\n\ttone hz=440\n"},
	BadRecipe{"BadMode", "a.wav 1 twice\n\ttone hz=440\n"},
	BadRecipe{"TooLong", "a.wav 200 once\n\ttone hz=440\n"},
	BadRecipe{"NoLayers", "a.wav 1 once\n"},
	BadRecipe{"Twice", "a.wav 1 once\n\ttone hz=440\na.wav 1 once\n\ttone hz=440\n"}),
	[](const ::testing::TestParamInfo<BadRecipe>& info) { return std::string(info.param.szName); });

TEST(WavgenSynth, IsDeterministicAndSeedsMatter)
{
	const SoundRecipe recipe = ParseOne("sound/n.wav 0.3 once\n\tnoise lo=200 hi=3000 amp=0.5\n\ttone hz=300 amp=0.3\n");
	int nClipped = 0;
	const std::vector<int16_t> first = SoundSynth_Make(recipe, nClipped);
	EXPECT_EQ(SoundSynth_Make(recipe, nClipped), first);
	EXPECT_EQ(nClipped, 0);
	// 0.3 s at 22050 frames a second is 6615 frames.
	EXPECT_EQ(first.size(), 6615u);

	SoundRecipe reseeded = recipe;
	// Layer 0 is the noise, which the recipe lists first.
	reseeded.layers[0].nSeed = 99;
	EXPECT_NE(SoundSynth_Make(reseeded, nClipped), first);
}

TEST(WavgenSynth, LoopsRunOnWithoutAClickAndOneShotsEndInSilence)
{
	// Neither the noise nor a tone of 437.3 Hz fits a whole number of cycles into the sound.
	for (const char* szLayer : {"\tnoise hi=3000 amp=0.8\n", "\ttone hz=437.3 amp=0.8\n"})
	{
		int nClipped = 0;
		const std::vector<int16_t> loop = SoundSynth_Make(ParseOne(std::string("l.wav 0.7 loop\n") + szLayer), nClipped);
		// Played round, the last frame is followed by the first, so that jump may be no larger
		// than the largest between neighbours inside the sound. The tone makes 437.3 * 0.7 =
		// 306.11 cycles, so a plain sine would stop partway through one.
		const int nSeam = std::abs(loop.back() - loop.front());
		EXPECT_LE(nSeam, LargestStep(loop)) << szLayer;

		const std::vector<int16_t> once = SoundSynth_Make(ParseOne(std::string("o.wav 0.7 once\n") + szLayer), nClipped);
		EXPECT_EQ(once.back(), 0) << szLayer;
	}
}

TEST(WavgenSynth, TooLoudLayersAreClippedAndCounted)
{
	int nClipped = 0;
	// Two tones of one pitch, each at full amplitude, add up beyond the 16-bit range; the peak
	// must stop at 32767 and not wrap to a negative value.
	const std::vector<int16_t> frames = SoundSynth_Make(ParseOne("c.wav 0.1 loop\n\ttone hz=100 amp=1\n\ttone hz=100 amp=1\n"), nClipped);
	EXPECT_GT(nClipped, 0);
	EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 32767);
}

TEST(WavgenSounds, EveryRecipeSoundIsBuiltFromTheRecipeAndLoadsIntoTheMixer)
{
	const std::string sRecipe = std::string(ZEMBRA_SOURCE_DIR) + "/content/sound/recipe.txt";
	std::vector<SoundRecipe> recipes;
	std::string sError;
	ASSERT_TRUE(SoundRecipe_Parse(ReadText(sRecipe), recipes, sError)) << sError;
	ASSERT_FALSE(recipes.empty());

	InAudioMixer mixer;
	ASSERT_TRUE(mixer.Initialise());
	WavTempFolder folder;
	for (const SoundRecipe& recipe : recipes)
	{
		// The build must have made res/ before this test runs.
		const std::string sBuilt = std::string(TestBuild_BinaryDir()) + "/res/" + recipe.sName;
		const int nSlot = mixer.LoadSample(sBuilt.c_str(), 128, 1);
		ASSERT_GE(nSlot, 0) << sBuilt;
		EXPECT_EQ(mix.samples[nSlot].nLength, (int)std::lround(recipe.fSeconds * 22050.0)) << recipe.sName;

		int nClipped = 0;
		// Each recipe writes over the same temporary file, so it must be compared before the next
		// round.
		const std::string sFresh = folder.GetPath() + "/fresh.wav";
		ASSERT_TRUE(WavWriter_Write(sFresh, SoundSynth_Make(recipe, nClipped)));
		EXPECT_EQ(nClipped, 0) << recipe.sName;
		EXPECT_EQ(ReadBytes(sBuilt), ReadBytes(sFresh)) << recipe.sName << " is not what its recipe makes";
	}
	mixer.Finalise();
}
