/*
 * Checks which WAV files the mixer accepts and which it turns away. A bad file is built in memory
 * from a format and a byte count, shortened where its case asks for that, and written to the
 * fixture's folder. One test hands it to the mixer whole, another feeds it through the stepped
 * loader, and both expect slot -1 and an untouched mixer. The remaining tests cover absent files,
 * the length limit, slot reuse and the memory SDL requests when a chunk size is false.
 */
#include "MixerFixture.h"

#include "media/SampleLoader.h"
#include "platform/SampleFile.h"

#include <SDL2/SDL.h>

// szName also becomes the test's name suffix, so it may hold only letters, digits and underscores
// and must be unique in the table.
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
	// The cut eats the data first and then the header: 400 data bytes behind a 44-byte header,
	// less 420, leave 24 bytes. A cut longer than the file would wrap the unsigned size.
	bytes.resize(bytes.size() - (size_t)test.nCutBytes);
	const std::string sPath = folder.Write("bad.wav", bytes);

	EXPECT_EQ(mixer.LoadSample(sPath.c_str(), 128, 1), -1);
	EXPECT_EQ(mix.nSlotsInUse, 0u);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
}

TEST_P(SampleLoad, APieceByPieceLoadRefusesThemToo)
{
	const BadFileCase& test = GetParam();
	std::vector<uint8_t> bytes = WavBytes_Make(test.format, std::vector<uint8_t>((size_t)test.nDataBytes, 0x11));
	bytes.resize(bytes.size() - (size_t)test.nCutBytes);
	const std::string sPath = folder.Write("bad.wav", bytes);

	SampleLoader load;
	// Start may refuse the file itself; if it does not, a later Step must. The checks below hold
	// for both ways out.
	if (load.Start(sPath.c_str(), 128, 1))
	{
		// Bounds the loop, so a load that never finishes fails the test instead of hanging it.
		int nCalls = 0;
		while (!load.Step(mixer))
			ASSERT_LT(++nCalls, 100);
	}
	EXPECT_EQ(load.GetSlot(), -1);
	EXPECT_EQ(mix.nSlotsInUse, 0u);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
}

// The default tag 1 is integer PCM in the WAV format; the Float, MuLaw and ALaw cases pass their
// own.
static WavBytesFormat Format(int nRate, int nChannels, int nBits, int nTag = 1)
{
	WavBytesFormat format;
	format.nRate = nRate;
	format.nChannels = nChannels;
	format.nBits = nBits;
	format.nFormatTag = nTag;
	return format;
}

// The format cases depart from 22050 Hz, mono, 16-bit PCM; the others keep that format and lack
// data or header bytes. Bits24 has 402 data bytes because 400 is no multiple of its 3-byte frame.
// OnlyRiff cuts 32 of 44 bytes, which leaves the 12-byte RIFF header.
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
	// The limit is exclusive: one frame below it loads, the limit itself is refused. The first
	// sample stays loaded, hence the count of 1 at the end.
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
	// Slot 0 is free and slot 1 taken when the refused file arrives, so a slot claimed too early
	// would push the next load to another number.
	EXPECT_EQ(mixer.LoadSample(folder.Write("stereo.wav", WavBytes_Make(Format(22050, 2, 16), std::vector<uint8_t>(40))).c_str(), 1, 1), -1);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
	EXPECT_EQ(Load(Ramp(10)), 0);
}

// SDL's reader allocates what a chunk announces before reading it; the largest request it makes
// while a file opens shows whether a hostile size got through.
class LargestSdlAllocation
{
public:
	// The hooks are static because SDL's callbacks carry no user pointer. Only one object may live
	// at a time: a second would save the first one's hooks as the originals, and they would then
	// call themselves without end.
	LargestSdlAllocation()
	{
		SDL_GetMemoryFunctions(&pMalloc, &pCalloc, &pRealloc, &pFree);
		nLargest = 0;
		// The original free stays in place, so blocks allocated under the hooks can still be
		// released after they are gone.
		SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, pFree);
	}
	~LargestSdlAllocation() { SDL_SetMemoryFunctions(pMalloc, pCalloc, pRealloc, pFree); }
	LargestSdlAllocation(const LargestSdlAllocation&) = delete;
	LargestSdlAllocation& operator=(const LargestSdlAllocation&) = delete;

	static size_t Get() { return nLargest; }

private:
	static void Note(size_t nBytes) { nLargest = nBytes > nLargest ? nBytes : nLargest; }
	static void* SDLCALL Malloc(size_t nBytes) { Note(nBytes); return pMalloc(nBytes); }
	static void* SDLCALL Calloc(size_t nCount, size_t nBytes) { Note(nCount * nBytes); return pCalloc(nCount, nBytes); }
	static void* SDLCALL Realloc(void* p, size_t nBytes) { Note(nBytes); return pRealloc(p, nBytes); }

	static inline SDL_malloc_func pMalloc = nullptr;
	static inline SDL_calloc_func pCalloc = nullptr;
	static inline SDL_realloc_func pRealloc = nullptr;
	static inline SDL_free_func pFree = nullptr;
	static inline size_t nLargest = 0;
};

static void PutLe32(std::vector<uint8_t>& bytes, size_t nAt, uint32_t n)
{
	// Lowest byte first: 0xFFFE0000 is stored as 00 00 FE FF. The caller must leave four bytes
	// from nAt on.
	for (int i = 0; i < 4; ++i)
		bytes[nAt + (size_t)i] = (uint8_t)(n >> (8 * i));
}

TEST_F(SampleLoadFiles, ChunksLongerThanTheFileAreRefusedBeforeTheReaderAllocatesThem)
{
	// The 44-byte header of a sample with no frames; the format chunk's size is at 16, the data's at 40.
	const std::vector<uint8_t> header = WavBytes_MakeMono16({});
	ASSERT_EQ(header.size(), 44u);
	std::vector<uint8_t> hugeData = header;
	PutLe32(hugeData, 40, 0xFFFE0000u);
	std::vector<uint8_t> hugeFormat = WavBytes_MakeMono16(Ramp(8));
	PutLe32(hugeFormat, 16, 0x7FFFFFF0u);
	std::vector<uint8_t> oneTooLong = WavBytes_MakeMono16(Ramp(8));
	// Eight frames are 16 bytes, so 17 is the smallest false size.
	PutLe32(oneTooLong, 40, 17);

	for (const std::vector<uint8_t>* pBytes : {&hugeData, &hugeFormat, &oneTooLong})
	{
		SampleFile file;
		{
			// The inner scope puts SDL's own functions back before the next round installs the
			// hooks again.
			LargestSdlAllocation largest;
			EXPECT_FALSE(file.Open(folder.Write("huge.wav", *pBytes).c_str()));
			EXPECT_LT(LargestSdlAllocation::Get(), (size_t)1 << 20);
		}
		EXPECT_EQ(file.GetFrameCount(), -1);
	}

	// The honest file still opens, its frames in one allocation of about their size.
	SampleFile file;
	LargestSdlAllocation largest;
	ASSERT_TRUE(file.Open(folder.Write("honest.wav", WavBytes_MakeMono16(Ramp(8))).c_str()));
	EXPECT_EQ(file.GetFrameCount(), 8);
	EXPECT_LT(LargestSdlAllocation::Get(), (size_t)1 << 20);
}
