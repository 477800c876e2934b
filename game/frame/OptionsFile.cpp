#include "game/frame/OptionsFile.h"

#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "game/frame/Realism.h"
#include "game/hud/Tips.h"
#include "media/File.h"
#include "media/LocalisationManager.h"
#include "media/MixerState.h"
#include "world/WorldInfo.h"

#include <cmath>

bool g_bNotificationsEnabled = false;
bool g_bAutoSlowMotoinEnabled = false;
bool g_bTiltCameraUpHill = true;
bool g_bIsGoofy = false;
bool g_bCheatGlitches = false;

namespace
{

constexpr uint8_t k_pnMagic[4] = {'Z', 'B', 'O', 'P'};
constexpr uint32_t k_nOldestVersion = 5;

// The version that first holds each gated field.
constexpr uint32_t k_nVersionTilt = 6;
constexpr uint32_t k_nVersionSwipe = 9;
constexpr uint32_t k_nVersionTiltCamera = 10;
constexpr uint32_t k_nVersionStance = 12;   // goofy and realistic
constexpr uint32_t k_nVersionCrash = 14;
constexpr uint32_t k_nVersionGrab = 15;
constexpr uint32_t k_nVersionGlitches = 16;
constexpr uint32_t k_nVersionTips = 17;
constexpr uint32_t k_nVersionCameraAndPark = 18;
constexpr uint32_t k_nVersionButtons = 19;  // auto slow motion used, spin-camera and slow-motion buttons
constexpr uint32_t k_nVersionSignage = 20;
constexpr uint32_t k_nVersionReservedFlag = 21;
constexpr uint32_t k_nVersionLanguage = 22;

constexpr int32_t k_nMaxGrabMode = 6;
constexpr int32_t k_nMaxCameraMode = 8;
constexpr uint32_t k_nMaxMasterVolume = 256;
// The cloud option: 0 never asked, 1 on, 2 off. The server-login option: 0 none yet to 3.
constexpr uint8_t k_nMaxCloud = 2;
constexpr uint8_t k_nMaxServerLoginState = 3;

// Every field of the file as stored. The reader starts from the start values of the fields that
// older versions lack, so a field its file does not hold ends up at that value.
struct Fields
{
	uint32_t nMasterVolume = 256u << 8;
	float fSoundFxVolume = 1.0f;
	float fAmbientVolume = 1.0f;
	float fReservedVolume = 1.0f;
	uint8_t nCloud = 0;
	uint8_t nAutoSlowMotion = 0;
	uint8_t nSpinCamButton = 1;
	uint8_t nSlowMoButton = 1;
	uint8_t nServerLoginState = 0;
	float fHudTransparency = 1.0f;
	float fSwipePower = 1.5f;
	uint8_t nHudMessages = 1;
	uint8_t nNoticesShown = 1;
	uint8_t nTilt = 3;
	uint8_t nTiltCamera = 1;
	uint8_t nGoofy = 0;
	uint8_t nRealistic = 0;
	uint8_t nCrash = 1;
	uint8_t nGrab = 1;
	uint8_t nGlitches = 0;
	uint8_t nTips = 1;
	uint8_t nCamera = 0;
	uint32_t nLastWorld = 0;
	uint32_t nSignage = 0;
	uint8_t nReservedFlag = 1;
	uint8_t nLanguage = 0xFF;
};

// The current settings as the file stores them.
Fields FromSettings()
{
	Fields f;
	f.nMasterVolume = mix.nMasterVolume.load() << 8;
	f.fSoundFxVolume = g_game.fSoundFxVolume;
	f.fAmbientVolume = g_game.fAmbientVolume;
	f.fReservedVolume = g_game.fReservedVolume;
	f.nCloud = g_game.bCloudEnabled > k_nMaxCloud ? 0 : g_game.bCloudEnabled;
	f.nAutoSlowMotion = g_bAutoSlowMotoinEnabled ? 1 : 0;
	f.nSpinCamButton = g_game.bShowSpinCamButton ? 1 : 0;
	f.nSlowMoButton = g_game.bShowSlowMoButton ? 1 : 0;
	f.nServerLoginState = g_game.nServerLoginState > k_nMaxServerLoginState ? 0 : g_game.nServerLoginState;
	f.fHudTransparency = g_game.fHudTransparency;
	f.fSwipePower = g_game.fSwipePower;
	f.nHudMessages = g_game.bHudMessages ? 1 : 0;
	f.nNoticesShown = g_bNotificationsEnabled ? 0 : 1;
	f.nTilt = uint8_t((g_tiltControls.bOllieOnRampTiltControl ? 1 : 0) | (g_tiltControls.bSidewaysTiltControl ? 2 : 0));
	f.nTiltCamera = g_bTiltCameraUpHill ? 1 : 0;
	f.nGoofy = g_bIsGoofy ? 1 : 0;
	f.nRealistic = g_realism.bRealistic ? 1 : 0;
	f.nCrash = g_game.bCrashCam ? 1 : 0;
	f.nGrab = uint8_t(g_game.nGrabMode);
	f.nGlitches = g_bCheatGlitches ? 1 : 0;
	f.nTips = g_tips.bEnabled ? 1 : 0;
	f.nCamera = uint8_t(g_game.nCameraMode);
	f.nLastWorld = uint32_t(g_game.nLastWorld);
	f.nSignage = uint32_t(g_game.nSignageVersion);
	f.nReservedFlag = g_game.bReservedFlag ? 1 : 0;
	f.nLanguage = uint8_t(g_game.nLanguage);
	return f;
}

// A stored volume-like value within its range; a value that is no number keeps the setting.
float Limited(float fStored, float fMin, float fMax, float fCurrent)
{
	if (!std::isfinite(fStored))
		return fCurrent;
	return fStored < fMin ? fMin : (fStored > fMax ? fMax : fStored);
}

void ApplyRealism(bool bRealistic)
{
	g_realism.bRealistic = bRealistic ? 1 : 0;
	g_realism.fPopScale = bRealistic ? 0.7f : 1.0f;
	g_realism.fGrindPopScale = g_realism.fPopScale;
	g_realism.fSpinScale = bRealistic ? 1.8f : 1.35f;
}

void Apply(const Fields& f)
{
	const uint32_t nVolume = f.nMasterVolume >> 8;
	mix.nMasterVolume = nVolume > k_nMaxMasterVolume ? k_nMaxMasterVolume : nVolume;
	g_game.fSoundFxVolume = Limited(f.fSoundFxVolume, 0.0f, 1.0f, g_game.fSoundFxVolume);
	g_game.fAmbientVolume = Limited(f.fAmbientVolume, 0.0f, 1.0f, g_game.fAmbientVolume);
	g_game.fReservedVolume = Limited(f.fReservedVolume, 0.0f, 1.0f, g_game.fReservedVolume);
	// A value no screen sets is the choice not made yet: the game asks again.
	g_game.bCloudEnabled = f.nCloud > k_nMaxCloud ? 0 : f.nCloud;
	g_bAutoSlowMotoinEnabled = f.nAutoSlowMotion != 0;
	g_game.bShowSpinCamButton = f.nSpinCamButton != 0 ? 1 : 0;
	g_game.bShowSlowMoButton = f.nSlowMoButton != 0 ? 1 : 0;
	g_game.nServerLoginState = f.nServerLoginState > k_nMaxServerLoginState ? 0 : f.nServerLoginState;
	g_game.fHudTransparency = Limited(f.fHudTransparency, 0.2f, 1.0f, g_game.fHudTransparency);
	g_game.fSwipePower = Limited(f.fSwipePower, 1.0f, 2.0f, g_game.fSwipePower);
	g_game.bHudMessages = f.nHudMessages != 0 ? 1 : 0;
	g_bNotificationsEnabled = f.nNoticesShown == 0;
	g_tiltControls.bOllieOnRampTiltControl = f.nTilt & 1;
	g_tiltControls.bSidewaysTiltControl = (f.nTilt >> 1) & 1;
	g_bTiltCameraUpHill = f.nTiltCamera == 1;
	g_bIsGoofy = f.nGoofy == 1;
	ApplyRealism(f.nRealistic == 1);
	g_game.bCrashCam = f.nCrash == 1 ? 1 : 0;
	g_game.nGrabMode = f.nGrab > k_nMaxGrabMode ? k_nMaxGrabMode : f.nGrab;
	g_bCheatGlitches = f.nGlitches == 1;
	g_tips.bEnabled = f.nTips == 1 ? 1 : 0;
	if (!g_tips.bEnabled)
		g_tips.Reset();
	g_game.nCameraMode = f.nCamera > k_nMaxCameraMode ? 0 : f.nCamera;
	// A park or a language the tables do not have is no choice the game made: the first park, and
	// the device's language, as when the file never held one.
	g_game.nLastWorld = f.nLastWorld < uint32_t(k_nNumWorlds) ? int32_t(f.nLastWorld) : 0;
	g_game.nSignageVersion = int32_t(f.nSignage);
	g_game.bReservedFlag = f.nReservedFlag == 1 ? 1 : 0;
	const int32_t nLanguage = int8_t(f.nLanguage);
	g_game.nLanguage = nLanguage >= -1 && nLanguage < LocalisationManager::eLanguageCount ? nLanguage : -1;
}

// The file's fields; false, with pFields as it was, when it does not read.
bool ReadFields(Fields* pFields)
{
	File file;
	if (!file.Load(k_szOptionsFileName, File::eModeRead, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;

	for (uint8_t nExpected : k_pnMagic)
	{
		if (file.ReadU8() != nExpected)
			return false;
	}
	const uint32_t nVersion = file.ReadU32();
	if (nVersion < k_nOldestVersion)
		return false;

	Fields f;
	f.nMasterVolume = file.ReadU32();
	f.fSoundFxVolume = file.ReadFloat();
	f.fAmbientVolume = file.ReadFloat();
	f.fReservedVolume = file.ReadFloat();
	f.nCloud = file.ReadU8();
	// Every version has a byte here, but only from version 19 on does it mean anything.
	const uint8_t nAutoSlowMotion = file.ReadU8();
	if (nVersion >= k_nVersionButtons)
	{
		f.nAutoSlowMotion = nAutoSlowMotion;
		f.nSpinCamButton = file.ReadU8();
		f.nSlowMoButton = file.ReadU8();
	}
	f.nServerLoginState = file.ReadU8();
	f.fHudTransparency = file.ReadFloat();
	if (nVersion >= k_nVersionSwipe)
		f.fSwipePower = file.ReadFloat();
	f.nHudMessages = file.ReadU8();
	f.nNoticesShown = file.ReadU8();
	if (nVersion >= k_nVersionTilt)
		f.nTilt = file.ReadU8();
	if (nVersion >= k_nVersionTiltCamera)
		f.nTiltCamera = file.ReadU8();
	if (nVersion >= k_nVersionStance)
	{
		f.nGoofy = file.ReadU8();
		f.nRealistic = file.ReadU8();
	}
	if (nVersion >= k_nVersionCrash)
		f.nCrash = file.ReadU8();
	if (nVersion >= k_nVersionGrab)
		f.nGrab = file.ReadU8();
	if (nVersion >= k_nVersionGlitches)
		f.nGlitches = file.ReadU8();
	if (nVersion >= k_nVersionTips)
		f.nTips = file.ReadU8();
	if (nVersion >= k_nVersionCameraAndPark)
	{
		f.nCamera = file.ReadU8();
		f.nLastWorld = file.ReadU32();
	}
	if (nVersion >= k_nVersionSignage)
		f.nSignage = file.ReadU32();
	if (nVersion >= k_nVersionReservedFlag)
		f.nReservedFlag = file.ReadU8();
	if (nVersion >= k_nVersionLanguage)
		f.nLanguage = file.ReadU8();

	// A short file reads zeros and fails; its trailer cannot be trusted even when it happens to match.
	if (!file.ReadCheckSum() || file.HasFailed())
		return false;
	*pFields = f;
	return true;
}

}

bool OptionsFile_Read()
{
	Fields f;
	if (!ReadFields(&f))
		return false;
	Apply(f);
	return true;
}

int32_t OptionsFile_LastPark()
{
	Fields f;
	if (!ReadFields(&f))
		return 0;
	return f.nLastWorld < uint32_t(k_nNumWorlds) ? int32_t(f.nLastWorld) : 0;
}

bool OptionsFile_Write()
{
	const Fields f = FromSettings();
	File file;
	if (!file.Load(k_szOptionsFileName, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;

	for (uint8_t nByte : k_pnMagic)
		file.WriteU8(nByte);
	file.WriteU32(k_nOptionsFileVersion);
	file.WriteU32(f.nMasterVolume);
	file.WriteFloat(f.fSoundFxVolume);
	file.WriteFloat(f.fAmbientVolume);
	file.WriteFloat(f.fReservedVolume);
	file.WriteU8(f.nCloud);
	file.WriteU8(f.nAutoSlowMotion);
	file.WriteU8(f.nSpinCamButton);
	file.WriteU8(f.nSlowMoButton);
	file.WriteU8(f.nServerLoginState);
	file.WriteFloat(f.fHudTransparency);
	file.WriteFloat(f.fSwipePower);
	file.WriteU8(f.nHudMessages);
	file.WriteU8(f.nNoticesShown);
	file.WriteU8(f.nTilt);
	file.WriteU8(f.nTiltCamera);
	file.WriteU8(f.nGoofy);
	file.WriteU8(f.nRealistic);
	file.WriteU8(f.nCrash);
	file.WriteU8(f.nGrab);
	file.WriteU8(f.nGlitches);
	file.WriteU8(f.nTips);
	file.WriteU8(f.nCamera);
	file.WriteU32(f.nLastWorld);
	file.WriteU32(f.nSignage);
	file.WriteU8(f.nReservedFlag);
	file.WriteU8(f.nLanguage);
	file.WriteCheckSum();
	return file.Close();
}
