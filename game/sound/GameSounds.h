#pragma once

struct Sound;

// Loads a sample shipped with the game ("res/" + szName) into the sound engine's mixer, with its
// priority and the most voices it may play on at once. The handle of a failed load
// (Sound_FromSlot(-1)) when the file is missing or damaged, the mixer is full or there is no
// sound engine: the mixer refuses that handle, so the game plays on without the sound.
Sound* GameSounds_Load(const char* szName, int nPriority, int nMaxVoices);

// Once a frame: one piece of the park ambience's load under way (Game::LoadWorldSounds starts
// it). A sample's handle becomes its slot once it is all in, so its loop starts then; a missing
// or damaged file leaves the handle of a failed load. True when a load was stepped, false when
// none was under way.
bool GameSounds_StepAmbience();
// Drops the ambience loads under way with all they have read; their handles become null.
void GameSounds_DropAmbienceLoads();

// The menu and mission sounds of the start-up table; each holds the handle of a failed load until
// start-up loads it, so nothing plays before then.
extern Sound* g_pSoundForwardPage;
extern Sound* g_pSoundGo;
extern Sound* g_pSoundFailed;
extern Sound* g_pSoundFinsihed;
extern Sound* g_pSoundBack;
extern Sound* g_pSoundNotification;
extern Sound* g_pSoundMenuSelectButton;
extern Sound* g_pSoundReadySet;
extern Sound* g_pSoundRetry;
