#pragma once

#include <cstdint>

class Game;
struct ContactScanResult;
struct Sound;
namespace VL
{
class DynamicObjectSkateboard;
}

// The sounds of the board's contacts in a step: landings by the change of speed along the board's
// up axis, impacts by the contacts' impulse and material, and the seven scrape loops by how hard
// the board slides on which surface. Loaded by start-up; until then they hold the handle of a
// failed load and nothing plays.
extern Sound* g_pSoundLanding1;
extern Sound* g_pSoundLanding2;
extern Sound* g_pSoundLanding3;
extern Sound* g_pSoundLanding1b;
extern Sound* g_pSoundLanding2b;
extern Sound* g_pSoundLanding3b;
extern Sound* g_ppSoundImpactsConcrete[3];
extern Sound* g_ppSoundImpactsWood[5];
extern Sound* g_ppSoundImpactsGrass[3];

// Level times when any wheel, and when three or more wheels, last touched; of the last impact.
extern float g_fTimeLastOnGround;
extern float g_fTimeLastOnGround2;
extern float g_fTimeofLastCollisionSound;

// The contact sounds of a step and its contact scan: true when a contact other than a wheel's
// carried an impulse. Runs only while the board's sounds run (g_bSoundLoopsOff); otherwise false,
// and the scan keeps its last normal.
bool GameContactSounds_Step(const Game& game, const VL::DynamicObjectSkateboard& body);

// The impact and the scrape loops a contact scan calls for (the coping hacks add to its buckets).
void GameContactSounds_Play(const Game& game, const VL::DynamicObjectSkateboard& body, ContactScanResult scan);

// In playback the take-off sound the fingers would have made: the board leaves the ground fast
// along its ground normal while turning about its long or cross axis. nLastWheelsOnGround is the
// previous playback step's wheel count.
void GameContactSounds_PlaybackTakeOff(const Game& game, const VL::DynamicObjectSkateboard& body,
	int32_t nLastWheelsOnGround);
