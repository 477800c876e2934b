#include "game/sound/GameContactSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/control/ContactScan.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/sound/BoardSounds.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"

Sound* g_pSoundLanding1 = Sound_FromSlot(-1);
Sound* g_pSoundLanding2 = Sound_FromSlot(-1);
Sound* g_pSoundLanding3 = Sound_FromSlot(-1);
Sound* g_pSoundLanding1b = Sound_FromSlot(-1);
Sound* g_pSoundLanding2b = Sound_FromSlot(-1);
Sound* g_pSoundLanding3b = Sound_FromSlot(-1);
Sound* g_ppSoundImpactsConcrete[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
Sound* g_ppSoundImpactsWood[5] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1),
	Sound_FromSlot(-1)};
Sound* g_ppSoundImpactsGrass[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
float g_fTimeLastOnGround = 0.0f;
float g_fTimeLastOnGround2 = 0.0f;
float g_fTimeofLastCollisionSound = 0.0f;

namespace
{

// Air time after which touching down is a landing worth hearing.
constexpr float k_fLandingAirTime = 0.2f;
// Landing loudness from the change of speed along the board's up axis: the first set for any
// wheel, the second, heavier one once three wheels are down.
constexpr float k_fLandingScale = 5.0f;
constexpr float k_fLandingBias = 1.6f;
constexpr float k_fHeavyLandingScale = 2.5f;
constexpr float k_fHeavyLandingBias = 0.4f;
// An impact needs this much impulse and sounds at most once per this many seconds.
constexpr float k_fImpactImpulse = 3000.0f;
constexpr float k_fImpactSpacing = 0.1f;
constexpr float k_fImpactLoudness = 0.0002f;
// The coping hacks slide without real contact impulse: they are given some.
constexpr float k_fCopingGrindScrape = 50.0f;
constexpr float k_fCopingSlideScrape = 100.0f;
// Scrape loops: silent below this squared speed and bucket; loudness by bucket and speed.
constexpr float k_fScrapeMinSpeedSquared = 0.5f;
constexpr float k_fScrapeMinBucket = 10.0f;
constexpr float k_fScrapePerImpulse = 5e-6f;
constexpr float k_fScrapePerSpeed = 0.025f;
constexpr float k_fScrapeRampUp = 0.3f;
constexpr float k_fScrapeRampDown = 0.1f;
// A playback take-off: speed along the ground normal and turn about a board axis above these.
constexpr float k_fTakeOffSpeed = 10.0f;
constexpr float k_fTakeOffTurn = 2.0f;

void PlayOneOf(const Game& game, Sound* const* ppSounds, int nSounds, float fVolume)
{
	// A sound that failed to load is refused by the mixer.
	Sound* pSound = ppSounds[std::rand() % nSounds];
	if (g_pSoundMgr)
		g_pSoundMgr->PlaySound(pSound, int(fVolume * 65536.0f * game.fSoundFxVolume), 0);
}

void PlayLandings(const Game& game, const VL::DynamicObjectSkateboard& body)
{
	if (g_nNumWheelsOnGround <= 0)
		return;
	const VL::Vec3 v3Change = body.v3Velocity - g_v3LastLinearVelocity;
	const float fAlongUp = v3Change.Dot(body.frame.m33Rotation.row[1]);
	if (g_fLevelTime - g_fTimeLastOnGround > k_fLandingAirTime)
	{
		const float fImpact = fAlongUp * k_fLandingScale + k_fLandingBias;
		Sound* const apLandings[3] = {g_pSoundLanding1, g_pSoundLanding2, g_pSoundLanding3};
		if (fImpact > 0.0f)
			PlayOneOf(game, apLandings, 3, std::min(fImpact, 1.0f));
	}
	g_fTimeLastOnGround = g_fLevelTime;

	if (g_nNumWheelsOnGround < 3)
		return;
	if (g_fLevelTime - g_fTimeLastOnGround2 > k_fLandingAirTime)
	{
		const float fImpact = fAlongUp * k_fHeavyLandingScale + k_fHeavyLandingBias;
		Sound* const apLandings[3] = {g_pSoundLanding1b, g_pSoundLanding2b, g_pSoundLanding3b};
		if (fImpact > 0.0f)
			PlayOneOf(game, apLandings, 3, std::min(fImpact, 1.0f));
	}
	g_fTimeLastOnGround2 = g_fLevelTime;
}

void PlayImpact(const Game& game, const ContactScanResult& scan)
{
	if (!(scan.fImpulseSum > k_fImpactImpulse) || !(g_fLevelTime - g_fTimeofLastCollisionSound > k_fImpactSpacing))
		return;
	const float fVolume = 1.0f - std::exp(-k_fImpactLoudness * scan.fImpulseSum);
	if (scan.nImpactMaterial == k_nMaterialGrass || scan.nImpactMaterial == k_nMaterialGrassToo)
		PlayOneOf(game, g_ppSoundImpactsGrass, 3, fVolume);
	else if (scan.nImpactMaterial == k_nMaterialWood)
		PlayOneOf(game, g_ppSoundImpactsWood, 5, fVolume);
	else
		PlayOneOf(game, g_ppSoundImpactsConcrete, 3, fVolume);
	g_fTimeofLastCollisionSound = g_fLevelTime;
}

// Each loop starts every step from silence, so a sounding loop plays at most its ramp-up.
void PlayScrapes(const Game& game, const VL::DynamicObjectSkateboard& body, const ContactScanResult& scan)
{
	const float fSpeedSquared = body.v3Velocity.Dot(body.v3Velocity);
	const float fSpeed = std::sqrt(fSpeedSquared);
	for (int k = 0; k < k_nContactScrapeBuckets; ++k)
	{
		LoopingSound& loop = g_pLoopingSoundScrapeList[k];
		loop.fLevel = 0.0f;
		float fTarget = 0.0f;
		if (fSpeedSquared > k_fScrapeMinSpeedSquared && scan.afScrape[k] > k_fScrapeMinBucket)
			fTarget = std::min(scan.afScrape[k] * k_fScrapePerImpulse + k_fScrapePerSpeed * fSpeed, 1.0f) * game.fSoundFxVolume;
		loop.Update(g_pSoundScrapeList[k], k_fScrapeRampUp, k_fScrapeRampDown, fTarget);
	}
}

}

void GameContactSounds_Play(const Game& game, const VL::DynamicObjectSkateboard& body, ContactScanResult scan)
{
	PlayImpact(game, scan);
	if (g_bCoapingGrindHackTail)
		scan.afScrape[1] += k_fCopingGrindScrape;
	if (g_bCoapingBoardSlideHack)
		scan.afScrape[3] += k_fCopingSlideScrape;
	PlayScrapes(game, body, scan);
}

bool GameContactSounds_Step(const Game& game, const VL::DynamicObjectSkateboard& body)
{
	if (!g_bSoundLoopsOff)
		return false;
	PlayLandings(game, body);
	ContactScanResult scan;
	const bool bImpulse = ContactScan_Scan(&scan);
	GameContactSounds_Play(game, body, scan);
	return bImpulse;
}

void GameContactSounds_PlaybackTakeOff(const Game& game, const VL::DynamicObjectSkateboard& body,
	int32_t nLastWheelsOnGround)
{
	if (g_nNumWheelsOnGround != 0 || nLastWheelsOnGround <= 0)
		return;
	if (!(body.v3Velocity.Dot(body.v3GroundNormal) > k_fTakeOffSpeed))
		return;
	const VL::Mat33& m33 = body.frame.m33Rotation;
	if (std::fabs(body.v3AngularVelocity.Dot(m33.row[0])) > k_fTakeOffTurn
		|| std::fabs(body.v3AngularVelocity.Dot(m33.row[1])) > k_fTakeOffTurn)
	{
		Sound* const apTakeOffs[3] = {g_pSoundOllie1, g_pSoundOllie2, g_pSoundOllie3};
		PlayOneOf(game, apTakeOffs, 3, 1.0f);
	}
}
