#include "game/sound/GameSounds.h"

#include "game/frame/Game.h"
#include "game/sound/BoardSounds.h"
#include "media/FilePaths.h"
#include "media/InAudioMixer.h"
#include "media/LoopingSound.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundEngine.h"
#include "world/WorldInfo.h"

Sound* g_pSoundForwardPage = Sound_FromSlot(-1);
Sound* g_pSoundGo = Sound_FromSlot(-1);
Sound* g_pSoundFailed = Sound_FromSlot(-1);
Sound* g_pSoundFinsihed = Sound_FromSlot(-1);
Sound* g_pSoundBack = Sound_FromSlot(-1);
Sound* g_pSoundNotification = Sound_FromSlot(-1);
Sound* g_pSoundMenuSelectButton = Sound_FromSlot(-1);
Sound* g_pSoundReadySet = Sound_FromSlot(-1);
Sound* g_pSoundRetry = Sound_FromSlot(-1);

namespace
{

constexpr int k_nAmbiencePriority = 220;
constexpr int k_nAmbienceVoices = 1;

const char* const k_szCityAmbience = "sound/zb_atmos_busy_city_lp.wav";
const char* const k_szParkAmbience = "sound/zb_atmos_park_lp.wav";
const char* const k_szIndoorAmbience = "sound/atmos_zb_indoor_30s.wav";

InAudioMixer* Mixer()
{
	return player ? player->GetInAudioMixer() : nullptr;
}

// Null (never loaded) and the failed handle hold no sample to free.
bool HoldsSample(const Sound* pSound)
{
	return pSound != nullptr && Sound_IsLoaded(pSound);
}

// The loop's voice goes first, so the audio thread never plays a freed sample.
void FreeAmbience(Sound*& pSound, LoopingSound& loop)
{
	if (!HoldsSample(pSound))
		return;
	{
		const MixerEdit edit;
		loop.Stop();
	}
	if (InAudioMixer* pMixer = Mixer())
		pMixer->FreeSample(int(Sound_GetSlot(pSound)));
	pSound = nullptr;
}

}

Sound* GameSounds_Load(const char* szName, int nPriority, int nMaxVoices)
{
	InAudioMixer* pMixer = Mixer();
	const char* szPath = szName ? GetResPath(szName) : nullptr;
	if (pMixer == nullptr || szPath == nullptr)
		return Sound_FromSlot(-1);
	return Sound_FromSlot(pMixer->LoadSample(szPath, nPriority, nMaxVoices));
}

void Game::LoadWorldSounds()
{
	FreeAmbience(g_pSoundEnvironmental1, g_loopingSoundEnvironmental1);
	FreeAmbience(g_pSoundEnvironmental2, g_loopingSoundEnvironmental2);
	// The first park is outdoors in the city; every other park is a hall.
	if (g_eCurrentWorld >= 1)
	{
		g_pSoundEnvironmental1 = GameSounds_Load(k_szIndoorAmbience, k_nAmbiencePriority, k_nAmbienceVoices);
		return;
	}
	g_pSoundEnvironmental1 = GameSounds_Load(k_szCityAmbience, k_nAmbiencePriority, k_nAmbienceVoices);
	g_pSoundEnvironmental2 = GameSounds_Load(k_szParkAmbience, k_nAmbiencePriority, k_nAmbienceVoices);
}
