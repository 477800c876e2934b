/*
 * Tests the reading and writing of the binary options file against the globals it fills. Capture
 * and Apply move the settings between those globals and one comparable value, and the fixture
 * applies k_startValues around each test because the globals outlive it. Some tests let the game
 * write the file; others build one, where Fields turns a Stored into the field list of its version
 * and Write puts that list on disk, scrambled and checksummed. Several tests first fill memory
 * with other values, so that a pass shows that the file, or the reader's default, was applied.
 */
#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Tips.h"
#include "media/File.h"
#include "media/MixerState.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Every setting the file holds, as it stands in memory.
struct Settings
{
	// Capture and the brace lists in the tests fill the members by position, so a member added or
	// moved here has to be added or moved in those lists too.
	uint32_t nMasterVolume;
	float fSoundFxVolume, fAmbientVolume, fReservedVolume, fHudTransparency, fSwipePower;
	uint8_t bCloudEnabled, nServerLoginState, bShowSpinCamButton, bShowSlowMoButton, bHudMessages;
	bool bAutoSlowMotion, bNotificationsEnabled, bTiltCameraUpHill, bGoofy, bGlitches;
	uint8_t bOllieOnRamp, bSideways, bRealistic;
	float fPopScale, fGrindPopScale, fSpinScale;
	uint8_t bCrashCam, bTips, bReservedFlag;
	int32_t nGrabMode, nCameraMode, nLastWorld, nSignageVersion, nLanguage;

	// Compares member by member and floats exactly, so a value that is only nearly restored counts
	// as different.
	bool operator==(const Settings&) const = default;
};

// Reads the globals in the order of the members of Settings. A setting left out here or in Apply
// would escape the whole-state comparisons.
Settings Capture()
{
	return Settings{mix.nMasterVolume.load(), g_game.fSoundFxVolume, g_game.fAmbientVolume, g_game.fReservedVolume,
		g_game.fHudTransparency, g_game.fSwipePower, g_game.bCloudEnabled, g_game.nServerLoginState,
		g_game.bShowSpinCamButton, g_game.bShowSlowMoButton, g_game.bHudMessages, g_bAutoSlowMotoinEnabled,
		g_bNotificationsEnabled, g_bTiltCameraUpHill, g_bIsGoofy, g_bCheatGlitches,
		g_tiltControls.bOllieOnRampTiltControl, g_tiltControls.bSidewaysTiltControl, g_realism.bRealistic,
		g_realism.fPopScale, g_realism.fGrindPopScale, g_realism.fSpinScale, g_game.bCrashCam, g_tips.bEnabled,
		g_game.bReservedFlag, g_game.nGrabMode, g_game.nCameraMode, g_game.nLastWorld, g_game.nSignageVersion,
		g_game.nLanguage};
}

// The settings as start-up leaves them before the file is read.
const Settings k_startValues{256, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 0, 0, 1, 1, 1, false, false, true, false, false, 1, 1, 0,
	1.0f, 1.0f, 1.35f, 1, 1, 1, 1, 0, 0, 0, -1};

// The reverse of Capture. The tip on screen, g_tips.nTip and g_tips.fX, is not among the settings,
// so a test that changes it has to put it back itself.
void Apply(const Settings& s)
{
	mix.nMasterVolume = s.nMasterVolume;
	g_game.fSoundFxVolume = s.fSoundFxVolume;
	g_game.fAmbientVolume = s.fAmbientVolume;
	g_game.fReservedVolume = s.fReservedVolume;
	g_game.fHudTransparency = s.fHudTransparency;
	g_game.fSwipePower = s.fSwipePower;
	g_game.bCloudEnabled = s.bCloudEnabled;
	g_game.nServerLoginState = s.nServerLoginState;
	g_game.bShowSpinCamButton = s.bShowSpinCamButton;
	g_game.bShowSlowMoButton = s.bShowSlowMoButton;
	g_game.bHudMessages = s.bHudMessages;
	g_bAutoSlowMotoinEnabled = s.bAutoSlowMotion;
	g_bNotificationsEnabled = s.bNotificationsEnabled;
	g_bTiltCameraUpHill = s.bTiltCameraUpHill;
	g_bIsGoofy = s.bGoofy;
	g_bCheatGlitches = s.bGlitches;
	g_tiltControls.bOllieOnRampTiltControl = s.bOllieOnRamp;
	g_tiltControls.bSidewaysTiltControl = s.bSideways;
	g_realism.bRealistic = s.bRealistic;
	g_realism.fPopScale = s.fPopScale;
	g_realism.fGrindPopScale = s.fGrindPopScale;
	g_realism.fSpinScale = s.fSpinScale;
	g_game.bCrashCam = s.bCrashCam;
	g_tips.bEnabled = s.bTips;
	g_game.bReservedFlag = s.bReservedFlag;
	g_game.nGrabMode = s.nGrabMode;
	g_game.nCameraMode = s.nCameraMode;
	g_game.nLastWorld = s.nLastWorld;
	g_game.nSignageVersion = s.nSignageVersion;
	g_game.nLanguage = s.nLanguage;
}

// One stored field: its width in bytes (1, 4) and its bits.
struct Field
{
	// Write takes 1 as a byte and any other width as 32 bits.
	int nBytes;
	uint32_t nBits;
};

// Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000, where a cast to
// uint32_t would give 1.
uint32_t Bits(float f)
{
	uint32_t n;
	std::memcpy(&n, &f, 4);
	return n;
}

// The stored values of a file, by the table's offsets of version 22.
struct Stored
{
	// With these defaults a version 22 file reads back as k_startValues, except for the language,
	// which is 0 here and -1 there. A test therefore changes only the fields it is about.
	uint32_t nVersion = 22;
	// The file holds the mixer's volume shifted up eight bits, so 256 becomes 0x10000.
	uint32_t nMasterVolume = 0x10000;
	float fSoundFx = 1.0f, fAmbient = 1.0f, fReserved = 1.0f;
	uint8_t nCloud = 0, nAutoSlowMotion = 0, nSpinCam = 1, nSlowMo = 1, nServerLogin = 0;
	float fHud = 1.0f, fSwipe = 1.5f;
	// nNoticesShown is the inverse of g_bNotificationsEnabled: 1 reads back as false. nTilt packs
	// two switches, bit 0 for the ollie on a ramp and bit 1 for sideways tilt, so 3 sets both.
	uint8_t nHudMessages = 1, nNoticesShown = 1, nTilt = 3, nTiltCamera = 1, nGoofy = 0, nRealistic = 0, nCrash = 1,
		nGrab = 1, nGlitches = 0, nTips = 1, nCamera = 0;
	uint32_t nLastWorld = 0, nSignage = 0;
	uint8_t nReservedFlag = 1, nLanguage = 0;
};

// The fields a file of the stored version holds, in order, as the table gates them.
std::vector<Field> Fields(const Stored& s)
{
	const uint32_t v = s.nVersion;
	// These first eleven fields have the same place in every version: 26 bytes, with nCloud at
	// offset 24 and nAutoSlowMotion at 25.
	std::vector<Field> fields = {{1, 'Z'}, {1, 'B'}, {1, 'O'}, {1, 'P'}, {4, v}, {4, s.nMasterVolume},
		{4, Bits(s.fSoundFx)}, {4, Bits(s.fAmbient)}, {4, Bits(s.fReserved)}, {1, s.nCloud}, {1, s.nAutoSlowMotion}};
	// These two sit in the middle and push all later fields on by two bytes: nServerLogin is at
	// offset 26 before version 19 and at 28 from then on.
	if (v >= 19)
		fields.insert(fields.end(), {{1, s.nSpinCam}, {1, s.nSlowMo}});
	fields.insert(fields.end(), {{1, s.nServerLogin}, {4, Bits(s.fHud)}});
	if (v >= 9)
		fields.push_back({4, Bits(s.fSwipe)});
	fields.insert(fields.end(), {{1, s.nHudMessages}, {1, s.nNoticesShown}});
	// The gates do not run in order of version: fSwipe of version 9 comes before this byte of
	// version 6. The order of the pushes is the order in the file.
	if (v >= 6)
		fields.push_back({1, s.nTilt});
	if (v >= 10)
		fields.push_back({1, s.nTiltCamera});
	if (v >= 12)
		fields.insert(fields.end(), {{1, s.nGoofy}, {1, s.nRealistic}});
	if (v >= 14)
		fields.push_back({1, s.nCrash});
	if (v >= 15)
		fields.push_back({1, s.nGrab});
	if (v >= 16)
		fields.push_back({1, s.nGlitches});
	if (v >= 17)
		fields.push_back({1, s.nTips});
	if (v >= 18)
		fields.insert(fields.end(), {{1, s.nCamera}, {4, s.nLastWorld}});
	if (v >= 20)
		fields.push_back({4, s.nSignage});
	if (v >= 21)
		fields.push_back({1, s.nReservedFlag});
	if (v >= 22)
		fields.push_back({1, s.nLanguage});
	// Version 5 gives 15 fields and version 22 gives 31, which take 58 bytes without the checksum.
	return fields;
}

class OptionsFileTest : public ::testing::Test
{
protected:
	// The globals are shared by all tests of the process, so they are set on entry and put back on
	// exit.
	void SetUp() override { Apply(k_startValues); }
	void TearDown() override { Apply(k_startValues); }

	// The name has to agree with k_szOptionsFileName, under which Write opens the file.
	std::string Path() const { return temp.sDocuments + "/options.bin"; }

	// Writes the fields scrambled, with the checksum of their plain bytes after them.
	void Write(const std::vector<Field>& fields, bool bBreakChecksum = false)
	{
		// A failed ASSERT leaves only this function: the test is marked as failed but runs on.
		File file;
		ASSERT_TRUE(file.Load(k_szOptionsFileName, File::eModeWrite, File::eLocationDocuments));
		// Both flags are set before the first field, so that the magic too is scrambled and
		// counted in the checksum.
		file.bScramble = true;
		file.bCheckSum = true;
		for (const Field& field : fields)
		{
			if (field.nBytes == 1)
				file.WriteU8(uint8_t(field.nBits));
			else
				file.WriteU32(field.nBits);
		}
		// Flips one bit of the sum just before it is written: the fields stay intact and only the
		// checksum disagrees with them.
		if (bBreakChecksum)
			file.nSumB ^= 1;
		file.WriteCheckSum();
		ASSERT_TRUE(file.Close());
	}

	// gtest builds a new fixture for each test, so each has its own TempFolders.
	// NoFileChangesNothing counts on finding no options file there.
	TempFolders temp;
};

}

TEST_F(OptionsFileTest, WhatTheGameWritesReadsBackButForTheMaskedWidths)
{
	// The spin cam and slow motion buttons hold 0 and 1, as do the two tilt switches, so a swap
	// within a pair shows. The three scales are not in the file: 0.7, 0.7 and 1.8 are what the
	// reader sets when bRealistic is 1.
	const Settings written{200, 0.25f, 0.5f, 0.75f, 0.4f, 1.25f, 2, 3, 0, 1, 0, true, true, false, true, true, 0, 1, 1,
		0.7f, 0.7f, 1.8f, 0, 0, 0, 0x105, 0x103, 24, 123456, 0x102};
	Apply(written);
	ASSERT_TRUE(OptionsFile_Write());
	EXPECT_EQ(TempFolders::ReadFile(Path()).size(), size_t(k_nOptionsFileBytes));

	// Without this the written values would still be in memory, and a reader that did nothing
	// would pass.
	Apply(k_startValues);
	ASSERT_TRUE(OptionsFile_Read());
	Settings expected = written;
	// These three are stored in one byte each, so only the low eight bits return: 0x105 becomes 5,
	// 0x103 becomes 3 and 0x102 becomes 2.
	expected.nGrabMode = 5;
	expected.nCameraMode = 3;
	expected.nLanguage = 2;
	EXPECT_TRUE(Capture() == expected);
	EXPECT_EQ(g_game.nGrabMode, 5);
	EXPECT_EQ(g_game.nCameraMode, 3);
	EXPECT_EQ(g_game.nLanguage, 2);

	// The start values too, and a second write of what was read gives the same bytes.
	Apply(k_startValues);
	g_game.nLanguage = 0;
	ASSERT_TRUE(OptionsFile_Write());
	const std::string sFirst = TempFolders::ReadFile(Path());
	// With other values in memory before the read, the second file can match the first only
	// through what was read.
	Apply(written);
	ASSERT_TRUE(OptionsFile_Read());
	ASSERT_TRUE(OptionsFile_Write());
	EXPECT_EQ(TempFolders::ReadFile(Path()), sFirst);
}

TEST_F(OptionsFileTest, OnlyTheValuesTheHeaderPromisesAreWritten)
{
	// Both are out of range, as the cloud setting goes up to 2 and the login state up to 3. After
	// a write and a read each is 0.
	g_game.bCloudEnabled = 9;
	g_game.nServerLoginState = 4;
	ASSERT_TRUE(OptionsFile_Write());
	g_game.bCloudEnabled = 1;
	g_game.nServerLoginState = 1;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.bCloudEnabled, 0);
	EXPECT_EQ(g_game.nServerLoginState, 0);
}

TEST_F(OptionsFileTest, UnityVolumeIsStoredShiftedUpEightBits)
{
	mix.nMasterVolume = 256;
	ASSERT_TRUE(OptionsFile_Write());
	File file;
	ASSERT_TRUE(file.LoadFromPath(Path().c_str(), File::eModeRead));
	// The file is opened directly, not through OptionsFile_Read, so the scrambling has to be
	// switched on before the first read.
	file.bScramble = true;
	// The number is little-endian: 'Z' (0x5A) is the first byte and so the lowest.
	EXPECT_EQ(file.ReadU32(), 0x504F425Au) << "ZBOP";
	EXPECT_EQ(file.ReadU32(), 22u);
	EXPECT_EQ(file.ReadU32(), 65536u);
}

TEST_F(OptionsFileTest, AVersion18FileLacksTheNewerFields)
{
	Stored stored;
	stored.nVersion = 18;
	stored.nAutoSlowMotion = 1;   // held, but meaningless before version 19
	stored.nServerLogin = 2;
	stored.nCamera = 4;
	stored.nLastWorld = 7;
	// The fields that version 18 lacks hold something other than their defaults: both buttons 0,
	// signage 99, reserved flag 0, language 5. The reader has to set them, not leave them.
	Apply(Settings{64, 0.5f, 0.5f, 0.5f, 0.5f, 2.0f, 1, 0, 0, 0, 1, true, false, true, false, false, 1, 1, 0, 1.0f, 1.0f,
		1.35f, 1, 1, 0, 1, 0, 0, 99, 5});
	Write(Fields(stored));
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_FALSE(g_bAutoSlowMotoinEnabled) << "whatever byte 25 holds";
	EXPECT_EQ(g_game.bShowSpinCamButton, 1);
	EXPECT_EQ(g_game.bShowSlowMoButton, 1);
	EXPECT_EQ(g_game.nServerLoginState, 2) << "read from offset 26";
	EXPECT_EQ(g_game.nCameraMode, 4);
	EXPECT_EQ(g_game.nLastWorld, 7);
	EXPECT_EQ(g_game.nSignageVersion, 0);
	EXPECT_EQ(g_game.bReservedFlag, 1);
	EXPECT_EQ(g_game.nLanguage, -1);
	EXPECT_EQ(mix.nMasterVolume.load(), 256u);
}

TEST_F(OptionsFileTest, AVersion5FileHoldsOnlyTheFieldsOfEveryVersion)
{
	Stored stored;
	// The oldest version the reader takes; the damage cases below show version 4 refused.
	stored.nVersion = 5;
	stored.nMasterVolume = 100 << 8;
	stored.fSoundFx = 0.5f;
	stored.nNoticesShown = 0;
	Write(Fields(stored));
	// Every field that version 5 lacks differs from its start value here, so the comparison fails
	// if the reader leaves one alone.
	Apply(Settings{64, 0.1f, 0.1f, 0.1f, 0.3f, 2.0f, 1, 1, 0, 0, 0, true, true, false, true, true, 0, 0, 1, 0.7f, 0.7f,
		1.8f, 0, 0, 0, 4, 6, 9, 99, 5});
	ASSERT_TRUE(OptionsFile_Read());

	Settings expected = k_startValues;
	// The stored 25600 shifted down eight bits. Apart from the three values changed here, file and
	// defaults both give the start values.
	expected.nMasterVolume = 100;
	expected.fSoundFxVolume = 0.5f;
	expected.bNotificationsEnabled = true;
	EXPECT_TRUE(Capture() == expected);
	EXPECT_EQ(g_game.fSwipePower, 1.5f);
	EXPECT_EQ(g_game.nGrabMode, 1);
	EXPECT_EQ(g_game.nLanguage, -1);
}

struct ByteCase
{
	const char* szName;
	// Plain function pointers, so the lambdas below cannot capture: they work on the Stored they
	// are given and on globals. A global that pfnStore changes is already changed when the reader
	// runs.
	void (*pfnStore)(Stored&);
	bool (*pfnCheck)();
};

void PrintTo(const ByteCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class OptionsFileBytes : public OptionsFileTest, public ::testing::WithParamInterface<ByteCase>
{
};

TEST_P(OptionsFileBytes, ReadAsTheTableSays)
{
	Stored stored;
	GetParam().pfnStore(stored);
	Write(Fields(stored));
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_TRUE(GetParam().pfnCheck());
}

constexpr float k_fNaN = std::numeric_limits<float>::quiet_NaN();

// No name generator is given, so gtest numbers the cases by position and a case inserted in the
// middle renumbers those after it. Values out of range are treated in two ways: some go to the
// nearest limit, as grab 9 to 6, others to a default, as camera 9 to 0.
INSTANTIATE_TEST_SUITE_P(Fields, OptionsFileBytes,
	::testing::Values(
		ByteCase{"GrabAboveSixIsSix", [](Stored& s) { s.nGrab = 9; }, [] { return g_game.nGrabMode == 6; }},
		ByteCase{"NoticesByteOneShowsThem", [](Stored& s) { s.nNoticesShown = 1; },
			[] { return !g_bNotificationsEnabled; }},
		ByteCase{"NoticesByteZeroHidesThem", [](Stored& s) { s.nNoticesShown = 0; },
			[] { return g_bNotificationsEnabled; }},
		ByteCase{"TiltBitZeroRamps", [](Stored& s) { s.nTilt = 1; },
			[] { return g_tiltControls.bOllieOnRampTiltControl == 1 && g_tiltControls.bSidewaysTiltControl == 0; }},
		ByteCase{"TiltBitOneSideways", [](Stored& s) { s.nTilt = 0xFE; },
			[] { return g_tiltControls.bOllieOnRampTiltControl == 0 && g_tiltControls.bSidewaysTiltControl == 1; }},
		ByteCase{"RealisticOn", [](Stored& s) { s.nRealistic = 1; },
			[] {
				// The file holds only the flag; the reader derives the three scales from it.
				return g_realism.bRealistic == 1 && g_realism.fPopScale == 0.7f && g_realism.fGrindPopScale == 0.7f &&
					g_realism.fSpinScale == 1.8f;
			}},
		ByteCase{"RealisticOnlyWhenOne", [](Stored& s) { s.nRealistic = 2; },
			[] {
				return g_realism.bRealistic == 0 && g_realism.fPopScale == 1.0f && g_realism.fGrindPopScale == 1.0f &&
					g_realism.fSpinScale == 1.35f;
			}},
		// Tips off also ends a tip on screen; tips on leave it.
		ByteCase{"TipsOff",
			[](Stored& s) {
				s.nTips = 0;
				g_tips.nTip = 5;
				g_tips.fX = 100.0f;
			},
			[] { return g_tips.bEnabled == 0 && g_tips.nTip == Tips::k_nNoTip && g_tips.fX == 0.0f; }},
		ByteCase{"TipsOnKeepTheTip",
			[](Stored& s) {
				s.nTips = 1;
				g_tips.nTip = 5;
				g_tips.fX = 100.0f;
			},
			[] {
				// The result is taken before Reset, which would wipe out what is checked. Reset is
				// needed because Apply does not touch the tip.
				const bool bKept = g_tips.bEnabled == 1 && g_tips.nTip == 5 && g_tips.fX == 100.0f;
				g_tips.Reset();
				return bKept;
			}},
		ByteCase{"CrashOnlyWhenOne", [](Stored& s) { s.nCrash = 2; }, [] { return g_game.bCrashCam == 0; }},
		ByteCase{"CameraAboveEightIsZero", [](Stored& s) { s.nCamera = 9; }, [] { return g_game.nCameraMode == 0; }},
		ByteCase{"CameraEightStays", [](Stored& s) { s.nCamera = 8; }, [] { return g_game.nCameraMode == 8; }},
		ByteCase{"TheTablesLastLanguageStays", [](Stored& s) { s.nLanguage = 0x0B; }, [] { return g_game.nLanguage == 11; }},
		ByteCase{"LanguageFollowTheDevice", [](Stored& s) { s.nLanguage = 0xFF; }, [] { return g_game.nLanguage == -1; }},
		// Only a damaged or edited file holds a language the table lacks: the device's is taken.
		ByteCase{"LanguageBelowMinusOneFollowsTheDevice", [](Stored& s) { s.nLanguage = 0xC0; },
			[] { return g_game.nLanguage == -1; }},
		ByteCase{"LanguageBeyondTheTableFollowsTheDevice", [](Stored& s) { s.nLanguage = 12; },
			[] { return g_game.nLanguage == -1; }},
		ByteCase{"MasterVolumeIsShiftedWithoutSign", [](Stored& s) { s.nMasterVolume = 0xFFFFFF00u; },
			[] { return mix.nMasterVolume.load() == 256u; }},
		ByteCase{"MasterVolumeLowBitsDrop", [](Stored& s) { s.nMasterVolume = (128u << 8) | 0xFF; },
			[] { return mix.nMasterVolume.load() == 128u; }},
		ByteCase{"VolumesWithinZeroToOne", [](Stored& s) { s.fSoundFx = 1.5f; s.fAmbient = -1.0f; s.fReserved = 2.0f; },
			[] {
				return g_game.fSoundFxVolume == 1.0f && g_game.fAmbientVolume == 0.0f && g_game.fReservedVolume == 1.0f;
			}},
		ByteCase{"HudAndSwipeWithinTheScreensRanges", [](Stored& s) { s.fHud = 0.1f; s.fSwipe = 3.0f; },
			[] { return g_game.fHudTransparency == 0.2f && g_game.fSwipePower == 2.0f; }},
		ByteCase{"SwipeBelowOne", [](Stored& s) { s.fSwipe = 0.5f; }, [] { return g_game.fSwipePower == 1.0f; }},
		ByteCase{"NumbersThatAreNoneKeepTheirValue",
			[](Stored& s) { s.fSoundFx = k_fNaN; s.fHud = INFINITY; s.fSwipe = -INFINITY; },
			[] { return g_game.fSoundFxVolume == 1.0f && g_game.fHudTransparency == 1.0f && g_game.fSwipePower == 1.5f; }},
		ByteCase{"CloudTwoIsOff", [](Stored& s) { s.nCloud = 2; }, [] { return g_game.bCloudEnabled == 2; }},
		ByteCase{"CloudAboveTwoIsNotAskedYet", [](Stored& s) { s.nCloud = 7; }, [] { return g_game.bCloudEnabled == 0; }},
		ByteCase{"LoginStateThreeStays", [](Stored& s) { s.nServerLogin = 3; }, [] { return g_game.nServerLoginState == 3; }},
		ByteCase{"LoginStateAboveThreeIsNoneYet", [](Stored& s) { s.nServerLogin = 0xFF; },
			[] { return g_game.nServerLoginState == 0; }},
		ByteCase{"LastParkAndSignageAsStored", [](Stored& s) { s.nLastWorld = k_nNumWorlds - 1; s.nSignage = 77; },
			[] { return g_game.nLastWorld == k_nNumWorlds - 1 && g_game.nSignageVersion == 77; }},
		ByteCase{"LastParkBelowTheTableIsTheFirst", [](Stored& s) { s.nLastWorld = 0xFFFFFFFFu; },
			[] { return g_game.nLastWorld == 0; }},
		ByteCase{"LastParkBeyondTheTableIsTheFirst", [](Stored& s) { s.nLastWorld = k_nNumWorlds; },
			[] { return g_game.nLastWorld == 0; }}));

// The park a run without --park starts in, read before the game starts: as the reader would set it,
// and no setting changes.
TEST_F(OptionsFileTest, TheLastParkIsReadWithoutChangingASetting)
{
	struct LastParkCase
	{
		const char* szName;
		uint32_t nVersion;
		uint32_t nStored;
		bool bChecksumBroken;
		int32_t nExpected;
	};
	// The field exists from version 18 on, so the 7 given for version 17 never reaches the file
	// and 0 is expected.
	const LastParkCase pCases[] = {
		{"as stored", 22, 3, false, 3},
		{"the table's last", 22, uint32_t(k_nNumWorlds - 1), false, k_nNumWorlds - 1},
		{"beyond the table", 22, uint32_t(k_nNumWorlds), false, 0},
		{"a version 18 file", 18, 7, false, 7},
		{"a version without it", 17, 7, false, 0},
		{"a broken checksum", 22, 3, true, 0},
	};
	for (const LastParkCase& c : pCases)
	{
		Stored stored;
		stored.nVersion = c.nVersion;
		stored.nLastWorld = c.nStored;
		// A marker: if the call loaded the whole file, the camera mode would become 4. The
		// ASSERT_NE below makes sure it is not 4 already.
		stored.nCamera = 4;
		Write(Fields(stored), c.bChecksumBroken);
		g_game.nLastWorld = 11;
		const int32_t nCameraMode = g_game.nCameraMode;
		ASSERT_NE(nCameraMode, 4);
		EXPECT_EQ(OptionsFile_LastPark(), c.nExpected) << c.szName;
		EXPECT_EQ(g_game.nLastWorld, 11) << c.szName;
		EXPECT_EQ(g_game.nCameraMode, nCameraMode) << c.szName;
	}
	// The last case's broken file gives 0 as well, so a removal that failed would go unnoticed
	// without this check.
	ASSERT_TRUE(std::remove(Path().c_str()) == 0);
	EXPECT_EQ(OptionsFile_LastPark(), 0) << "no file";
}

TEST_F(OptionsFileTest, DamagedFilesChangeNothingAndStayAsTheyAre)
{
	struct Damage
	{
		const char* szName;
		uint32_t nVersion;
		char cMagic;
		bool bBreakChecksum;
		size_t nKeepFields;   // 0: all
	};
	// Each row spoils one thing. The cut file keeps the first 20 of its 31 fields, up to
	// nTiltCamera, and its checksum follows directly.
	const Damage pDamages[] = {
		{"foreign magic", 22, 'Q', false, 0},
		{"version 4", 4, 'Z', false, 0},
		{"version 0", 0, 'Z', false, 0},
		{"bad checksum", 22, 'Z', true, 0},
		{"cut short", 22, 'Z', false, 20},
	};
	for (const Damage& damage : pDamages)
	{
		Stored stored;
		stored.nVersion = damage.nVersion;
		// This and the next two values differ from the start values once read, so a file applied
		// in part before it is refused would show.
		stored.nMasterVolume = 1;
		stored.nGrab = 4;
		stored.nLanguage = 3;
		std::vector<Field> fields = Fields(stored);
		// The first field is the 'Z' of the magic. Write sums the bytes after this change, so the
		// checksum is right and only the magic is wrong.
		fields[0].nBits = uint8_t(damage.cMagic);
		if (damage.nKeepFields)
			fields.resize(damage.nKeepFields);
		Write(fields, damage.bBreakChecksum);
		const std::string sBefore = TempFolders::ReadFile(Path());

		EXPECT_FALSE(OptionsFile_Read()) << damage.szName;
		// No reset is needed between the rows, since each refused file has to leave the start
		// values in place.
		EXPECT_TRUE(Capture() == k_startValues) << damage.szName;
		EXPECT_EQ(TempFolders::ReadFile(Path()), sBefore) << damage.szName;
	}
}

TEST_F(OptionsFileTest, NoFileChangesNothing)
{
	EXPECT_FALSE(OptionsFile_Read());
	EXPECT_TRUE(Capture() == k_startValues);
}

TEST_F(OptionsFileTest, AFileThatCannotBeWrittenLeavesTheOldOne)
{
	Stored stored;
	Write(Fields(stored));
	const std::string sBefore = TempFolders::ReadFile(Path());
	// A folder where the temporary file would go.
	ASSERT_TRUE(temp.WriteDocument("options.bin.tmp/blocker", "x"));
	// Differs from the 0 in the file, so a write that went through would change its bytes.
	g_game.nLanguage = 4;
	EXPECT_FALSE(OptionsFile_Write());
	EXPECT_EQ(TempFolders::ReadFile(Path()), sBefore);
}
