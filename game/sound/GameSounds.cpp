#include "game/sound/GameSounds.h"

#include "game/frame/Game.h"
#include "game/sound/BoardSounds.h"
#include "media/FilePaths.h"
#include "media/InAudioMixer.h"
#include "media/LoopingSound.h"
#include "media/MixerState.h"
#include "media/SampleLoader.h"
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

// The ambience samples are long loops: each is read a piece per frame (SampleLoader), the first
// before the second, and its handle stays null (its loop silent) until it is all in.
SampleLoader s_aAmbienceLoads[2];

Sound** AmbienceHandle(int nLoad)
{
	return nLoad == 0 ? &g_pSoundEnvironmental1 : &g_pSoundEnvironmental2;
}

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

void StartAmbience(int nLoad, const char* szName)
{
	Sound*& pSound = *AmbienceHandle(nLoad);
	const char* szPath = GetResPath(szName);
	if (Mixer() == nullptr || szPath == nullptr
		|| !s_aAmbienceLoads[nLoad].Start(szPath, k_nAmbiencePriority, k_nAmbienceVoices))
	{
		pSound = Sound_FromSlot(-1);
		return;
	}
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
	// A load of the park before is dropped first: nothing of it is in the mixer yet.
	GameSounds_DropAmbienceLoads();
	FreeAmbience(g_pSoundEnvironmental1, g_loopingSoundEnvironmental1);
	FreeAmbience(g_pSoundEnvironmental2, g_loopingSoundEnvironmental2);
	g_pSoundEnvironmental1 = nullptr;
	g_pSoundEnvironmental2 = nullptr;
	// The first park is outdoors in the city; every other park is a hall.
	if (g_eCurrentWorld >= 1)
	{
		StartAmbience(0, k_szIndoorAmbience);
		return;
	}
	StartAmbience(0, k_szCityAmbience);
	StartAmbience(1, k_szParkAmbience);
}

bool GameSounds_StepAmbience()
{
	InAudioMixer* pMixer = Mixer();
	for (int nLoad = 0; nLoad < 2; ++nLoad)
	{
		SampleLoader& load = s_aAmbienceLoads[nLoad];
		if (!load.IsLoading())
			continue;
		if (pMixer == nullptr)
		{
			// The sound engine went away under the load: it fails as a load without one does.
			load.Cancel();
			*AmbienceHandle(nLoad) = Sound_FromSlot(-1);
			continue;
		}
		if (load.Step(*pMixer))
			*AmbienceHandle(nLoad) = Sound_FromSlot(load.GetSlot());
		return true;
	}
	return false;
}

void GameSounds_DropAmbienceLoads()
{
	for (int nLoad = 0; nLoad < 2; ++nLoad)
	{
		if (!s_aAmbienceLoads[nLoad].IsLoading())
			continue;
		s_aAmbienceLoads[nLoad].Cancel();
		*AmbienceHandle(nLoad) = nullptr;
	}
}
