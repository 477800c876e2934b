#pragma once

#include <cstdint>

// "options.bin" in the documents folder: the player's settings, scrambled and checksummed from the
// first byte through File. The game writes version 22 (60 bytes) whenever a setting changes; the
// reader knows every version back to 5 and gives a field an older file lacks its start value.
//
// Offset (version 22), width, first version, setting:
//    0  4  -   "ZBOP"
//    4  u32 -  version
//    8  u32 -  mixer master volume shifted up 8 bits (256 = unity is stored as 65536)
//   12  f32 -  Game::fSoundFxVolume        16 f32 - Game::fAmbientVolume
//   20  f32 -  Game::fReservedVolume       24 u8  - Game::bCloudEnabled (0 never asked, 1 on, 2 off;
//                                                     above 2 reads 0)
//   25  u8  19 g_bAutoSlowMotoinEnabled (older files hold a byte here that is skipped)
//   26  u8  19 Game::bShowSpinCamButton    27 u8 19 Game::bShowSlowMoButton
//   28  u8  -  Game::nServerLoginState (0..3; above 3 reads 0)
//   29  f32 -  Game::fHudTransparency      33 f32  9 Game::fSwipePower
//   37  u8  -  Game::bHudMessages          38 u8  - 1 while the notices show (g_bNotificationsEnabled clear)
//   39  u8  6  tilt: bit 0 ollie on ramps, bit 1 ollie sideways (g_tiltControls)
//   40  u8 10  g_bTiltCameraUpHill         41 u8 12 g_bIsGoofy
//   42  u8 12  realistic mode (g_realism)  43 u8 14 Game::bCrashCam
//   44  u8 15  Game::nGrabMode (above 6 reads 6)
//   45  u8 16  g_bCheatGlitches            46 u8 17 tips enabled (g_tips)
//   47  u8 18  Game::nCameraMode           48 u32 18 Game::nLastWorld
//   52  u32 20 Game::nSignageVersion       56 u8 21 Game::bReservedFlag
//   57  s8 22  Game::nLanguage (-1 follows the device)
//   58  2 bytes checksum
//
// Older documents name some settings differently: bCrashOption is bCrashCam, fEffectsVolume
// fSoundFxVolume, nCameraViewOption nCameraMode, nGrabButtonPlacement nGrabMode,
// bServerLoginPrompted nServerLoginState, bShowHudMessages bHudMessages, nCloudOption bCloudEnabled
// and fReservedOption fReservedVolume.

constexpr uint32_t k_nOptionsFileVersion = 22;
constexpr int k_nOptionsFileBytes = 60;
constexpr const char* k_szOptionsFileName = "options.bin";

// Settings the file keeps for other parts of the game, at their program-start values.
extern bool g_bNotificationsEnabled;    // set: the in-play notices slide away and stay hidden
extern bool g_bAutoSlowMotoinEnabled;
extern bool g_bTiltCameraUpHill;
extern bool g_bIsGoofy;
extern bool g_bCheatGlitches;

// Reads the file over the current settings. A missing file, a foreign magic, a version below 5, a
// short file or a checksum that does not match changes nothing and returns false; the file is left
// as it is. Values out of their ranges are brought into them (a non-finite number keeps the
// setting's current value; a last park outside the park table is park 0, a language outside the
// language table follows the device).
bool OptionsFile_Read();

// The park the file names as played last, read without changing any setting: 0 when the file
// does not read (as OptionsFile_Read leaves it) or names a park outside the table.
int32_t OptionsFile_LastPark();

// Writes every setting as version 22; false, with the previous file untouched, when it cannot.
bool OptionsFile_Write();
