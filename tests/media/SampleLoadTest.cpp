#include "MixerFixture.h"

#include "platform/SampleFile.h"

struct BadFileCase
{
	const char* szName;
	WavBytesFormat format;
	int nDataBytes;
	int nCutBytes;    // bytes cut from the end of the finished file
};

static void PrintTo(const BadFileCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}


class SampleLoad : public MixerFixture, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SampleLoad, RefusesFilesTheMixerCannotPlayAsStored)
{
	const BadFileCase& test = GetParam();
	std::vector<uint8_t> bytes = WavBytes_Make(test.format, std::vector<uint8_t>((size_t)test.nDataBytes, 0x11));
	bytes.resize(bytes.size() - (size_t)test.nCutBytes);
	const std::string sPath = folder.Write("bad.wav", bytes);

	EXPECT_EQ(mixer.LoadSample(sPath.c_str(), 128, 1), -1);
	EXPECT_EQ(mix.nSlotsInUse, 0u);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
}

static WavBytesFormat Format(int nRate, int nChannels, int nBits, int nTag = 1)
{
	WavBytesFormat format;
	format.nRate = nRate;
	format.nChannels = nChannels;
	format.nBits = nBits;
	format.nFormatTag = nTag;
	return format;
}

INSTANTIATE_TEST_SUITE_P(Files, SampleLoad, ::testing::Values(
	BadFileCase{"Rate44100", Format(44100, 1, 16), 400, 0},
	BadFileCase{"Rate11025", Format(11025, 1, 16), 400, 0},
	BadFileCase{"Stereo", Format(22050, 2, 16), 400, 0},
	BadFileCase{"Bits8", Format(22050, 1, 8), 400, 0},
	BadFileCase{"Bits24", Format(22050, 1, 24), 402, 0},
	BadFileCase{"Bits32", Format(22050, 1, 32), 400, 0},
	BadFileCase{"Float", Format(22050, 1, 32, 3), 400, 0},
	BadFileCase{"NoFrames", Format(22050, 1, 16), 0, 0},
	BadFileCase{"TruncatedData", Format(22050, 1, 16), 400, 100},
	BadFileCase{"TruncatedHeader", Format(22050, 1, 16), 400, 400 + 20},
	BadFileCase{"OnlyRiff", Format(22050, 1, 16), 0, 32},
	BadFileCase{"MuLaw", Format(22050, 1, 8, 7), 400, 0},
	BadFileCase{"ALaw", Format(22050, 1, 8, 6), 400, 0}),
	[](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.szName); });

using SampleLoadFiles = MixerFixture;

TEST_F(SampleLoadFiles, MissingAndNonSoundFilesAreRefused)
{
	EXPECT_EQ(mixer.LoadSample((folder.GetPath() + "/absent.wav").c_str(), 128, 1), -1);
	EXPECT_EQ(mixer.LoadSample(folder.Write("text.wav", {'h', 'e', 'l', 'l', 'o'}).c_str(), 128, 1), -1);
	EXPECT_EQ(mixer.LoadSample(nullptr, 128, 1), -1);
	EXPECT_EQ(mix.nSlotsInUse, 0u);
}

TEST_F(SampleLoadFiles, SamplesTooLongForTheMixerPositionsAreRefused)
{
	const std::vector<int16_t> longest((size_t)k_nSampleFileMaxFrames - 1, 1);
	EXPECT_EQ(Load(longest), 0);
	const std::vector<int16_t> tooLong((size_t)k_nSampleFileMaxFrames, 1);
	EXPECT_EQ(Load(tooLong), -1);
	EXPECT_EQ(mix.nSlotsInUse, 1u);
}

TEST_F(SampleLoadFiles, ARefusedFileLeavesTheFreeSlotForTheNextLoad)
{
	ASSERT_EQ(Load(Ramp(10)), 0);
	ASSERT_EQ(Load(Ramp(10)), 1);
	mixer.FreeSample(0);
	EXPECT_EQ(mixer.LoadSample(folder.Write("stereo.wav", WavBytes_Make(Format(22050, 2, 16), std::vector<uint8_t>(40))).c_str(), 1, 1), -1);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
	EXPECT_EQ(Load(Ramp(10)), 0);
}
