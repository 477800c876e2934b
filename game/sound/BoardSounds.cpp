/*
 * Sets the level and pitch of the board's rolling and skid loops and the level of the park's
 * ambience from the board's velocity, the ground under its wheels and the camera's position.
 * UpdateSkateboardSounds counts the grounded wheels by ground kind, and those counts drive both
 * the rolling and the skid levels. The scrape loops are only defined and stopped here; the contact
 * sounds set their levels. Updates run only while g_bSoundLoopsOff is true, and StopSoundLoops
 * clears it.
 */
#include "game/sound/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "world/World.h"

Sound* g_pSoundOllie1 = Sound_FromSlot(-1);
Sound* g_pSoundOllie2 = Sound_FromSlot(-1);
Sound* g_pSoundOllie3 = Sound_FromSlot(-1);
Sound* g_ppSoundFootStepsConcrete[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
Sound* g_ppSoundFootStepsWood[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};
Sound* g_ppSoundFootStepsGrass[3] = {Sound_FromSlot(-1), Sound_FromSlot(-1), Sound_FromSlot(-1)};

Sound* g_ppSoundRollingList[k_nRollingSounds] = {};
Sound* g_pSkid = nullptr;
Sound* g_pSkidWood = nullptr;
Sound* g_pSoundScrapeList[k_nScrapeSounds] = {};
Sound* g_pSoundEnvironmental1 = nullptr;
Sound* g_pSoundEnvironmental2 = nullptr;

LoopingSound g_pLoopingSoundRollingList[k_nRollingSounds];
LoopingSound g_loopingSoundSkid;
LoopingSound g_loopingSoundSkidWood;
LoopingSound g_loopingSoundEnvironmental1;
LoopingSound g_loopingSoundEnvironmental2;
LoopingSound g_pLoopingSoundScrapeList[k_nScrapeSounds];

const char* const g_pszRollingSoundFiles[k_nRollingSounds] = {
	"sound/sb_rolling_conc.wav", "sound/sb_rolling_wood.wav", "sound/sb_rolling_grass.wav"};
const char* const g_pszSkidSoundFile = "sound/sb_wheel_skid_loop.wav";
const char* const g_pszSkidWoodSoundFile = "sound/sb_skid_wood_loop.wav";
// The index is also the contact scan's scrape bucket, so the order must match: the coping hacks
// add to entry 1, the metal grind, and entry 3, the railslide.
const char* const g_pszScrapeSoundFiles[k_nScrapeSounds] = {"sound/sb_truck_grind_conc.wav",
	"sound/sb_truck_grind_metal_long.wav", "sound/sb_upside_down_long.wav", "sound/sb_railslide_long.wav",
	"sound/sb_darkslide_long.wav", "sound/sb_upside_down_wood.wav", "sound/sb_upside_down_grass.wav"};

namespace
{

// The first three values index the wheel counts and the rolling lists. eGroundSilent lies one past
// their end and must never be used as an index.
enum GroundKind
{
	eGroundConcrete = 0,
	eGroundWood = 1,
	eGroundGrass = 2,
	eGroundSilent = 3,
};

constexpr uint32_t k_nGroundKindMask = 0xf00000;

// Only bits 20 to 23 decide the kind: 0x200005 masks to 0x200000, which is wood. Values not listed
// make no rolling or skid sound.
GroundKind KindOf(uint32_t nAttribute)
{
	switch (nAttribute & k_nGroundKindMask)
	{
	case 0x000000:
	case 0x100000:
		return eGroundConcrete;
	case 0x200000:
		return eGroundWood;
	case 0x300000:
	case 0x600000:
		return eGroundGrass;
	default:
		return eGroundSilent;
	}
}

constexpr float k_pfRollingGain[k_nRollingSounds] = {0.6f, 0.4f, 0.6f};
constexpr float k_fRollingPerWheel = 0.005f;
constexpr float k_fAmbienceRamp = 0.1f;
constexpr float k_fLoopRamp = 1.0f;
constexpr float k_fSkidGain = 0.25f;

// Park 0's ambience cross-fades along this line through the park.
constexpr float k_fAmbienceFadeRate = 0.0025f;
// The direction has unit length, so the fade follows the camera's distance in units along the
// line. At the origin the first loop is at 0.5 and the second at 0.25 of their range. The first is
// silent 200 units behind and full 200 ahead; the second is full 300 behind and silent 100 ahead.
const VL::Vec3 k_v3AmbienceOrigin(-150.39288f, 17.325756f, -15.318015f);
const VL::Vec3 k_v3AmbienceDirection(0.93392485f, 0.089641646f, -0.3460473f);

// Skid strength k = clamp(b l + a) of the sideways speed l.
struct SkidRamp
{
	float a;
	float b;
};
// All three ramps start at the same sideways speed, about 3.33, and differ only in slope. Full
// strength comes at about 137 with grip, 70 when loose and 670 on a coping.
constexpr SkidRamp k_gripSkid = {-0.025f, 0.0075f};
constexpr SkidRamp k_looseSkid = {-0.05f, 0.015f};
// A board sliding on a coping scrapes along far more before it sounds like a full skid.
constexpr SkidRamp k_copingSkid = {-0.005f, 0.0015f};
constexpr float k_fLooseSideGrip = 0.5f;

void SetStep(const LoopingSound& loop, int nStep)
{
	// Voice handles count from 1, hence the index nHandle - 1; a loop without a voice is left
	// alone.
	if (loop.HasVoice())
		mix.voices[loop.nHandle - 1].nStep.store(nStep, std::memory_order_relaxed);
}

void UpdateAmbience(const Game& game)
{
	// Outside park 0 the first loop holds a steady half of the ambient volume and the second stays
	// silent.
	float fTarget1 = 0.5f * game.fAmbientVolume;
	float fTarget2 = 0.0f;
	if (g_pWorld != nullptr && g_pWorld->nParkIndex == 0)
	{
		const VL::Vec3 c = g_pCamera != nullptr ? g_pCamera->transform.v3Translation : VL::Vec3();
		const VL::Vec3 d = c - k_v3AmbienceOrigin;
		const float t = k_fAmbienceFadeRate
			* (k_v3AmbienceDirection.x * d.x + k_v3AmbienceDirection.y * d.y + k_v3AmbienceDirection.z * d.z);
		fTarget1 = std::clamp(0.5f + t, 0.0f, 1.0f) * 0.5f * game.fAmbientVolume;
		fTarget2 = std::clamp(0.25f - t, 0.0f, 1.0f) * 0.5f * game.fAmbientVolume;
	}
	g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, k_fAmbienceRamp, k_fAmbienceRamp, fTarget1);
	g_loopingSoundEnvironmental2.Update(g_pSoundEnvironmental2, k_fAmbienceRamp, k_fAmbienceRamp, fTarget2);
}

} // namespace

int BoardSounds_RollingStep(float s)
{
	// Standing still gives 512, half the sample's own pitch; the step grows by 15.36 per unit of
	// speed and reaches 1024 at about 33.3.
	return static_cast<int>((32768.0f + 983.04f * s) / 64.0f);
}

int BoardSounds_SkidStep(float l)
{
	// The speed must not be negative because of the square root; the caller passes an absolute
	// value. Speed 0 gives 870 and speed 16 gives 1225, so the pitch climbs quickly at first and
	// then flattens.
	return static_cast<int>(65536.0f * (0.85f + std::sqrt(0.03f * std::sqrt(l)))) / 64;
}

void Game::UpdateSkateboardSounds(float, float, float)
{
	if (!g_bSoundLoopsOff)
		return;
	UpdateAmbience(*this);

	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	float s = 0.0f;
	float l = 0.0f;
	int pnWheels[k_nRollingSounds] = {};
	if (pBody != nullptr)
	{
		s = pBody->v3Velocity.Length();
		// Row 0 is the board's sideways axis, so the dot product is the sideways speed, taken
		// without its sign.
		const VL::Vec3& x = pBody->frame.m33Rotation.row[0];
		l = std::fabs(pBody->v3Velocity.x * x.x + pBody->v3Velocity.y * x.y + pBody->v3Velocity.z * x.z);
		for (int i = 0; i < pBody->wheels.GetCount(); ++i)
		{
			const VL::BoardWheel& wheel = pBody->wheels[i];
			if ((wheel.nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround) == 0)
				continue;
			const GroundKind eKind = KindOf(wheel.nGroundAttribute);
			if (eKind != eGroundSilent)
				++pnWheels[eKind];
		}
	}

	for (int i = 0; i < k_nRollingSounds; ++i)
	{
		LoopingSound& loop = g_pLoopingSoundRollingList[i];
		float fTarget = 0.0f;
		// Four wheels on concrete at speed 20 give 0.005 * 20 * 4 = 0.4, times the gain 0.6, so
		// 0.24 of the effects volume. With four wheels the cap is reached at speed 50.
		if (pnWheels[i] > 0)
			fTarget = std::min(k_fRollingPerWheel * s * pnWheels[i], 1.0f) * k_pfRollingGain[i] * fSoundFxVolume;
		// Loops with no wheels are updated too, so that their level falls to zero; their step is
		// left unchanged meanwhile.
		loop.Update(g_ppSoundRollingList[i], k_fLoopRamp, k_fLoopRamp, fTarget);
		if (pnWheels[i] > 0)
			SetStep(loop, BoardSounds_RollingStep(s));
	}

	float fSkid = 0.0f;
	float fSkidWood = 0.0f;
	if (g_nNumWheelsOnGround != 0 && pBody != nullptr)
	{
		const SkidRamp& ramp = g_bCoapingBoardSlideHack
			? k_copingSkid
			: (pBody->fSideGrip > k_fLooseSideGrip ? k_gripSkid : k_looseSkid);
		const float k = std::clamp(ramp.b * l + ramp.a, 0.0f, 1.0f);
		// Each wheel adds a quarter of the skid strength, so four on one ground reach full level.
		// A loose board at sideways speed 70 with two wheels on concrete gives 0.25 * 1 * 2 = 0.5.
		// Wheels on grass add nothing.
		fSkid = k_fSkidGain * k * static_cast<float>(pnWheels[eGroundConcrete]) * fSoundFxVolume;
		fSkidWood = k_fSkidGain * k * static_cast<float>(pnWheels[eGroundWood]) * fSoundFxVolume;
	}
	g_loopingSoundSkid.Update(g_pSkid, k_fLoopRamp, k_fLoopRamp, fSkid);
	g_loopingSoundSkidWood.Update(g_pSkidWood, k_fLoopRamp, k_fLoopRamp, fSkidWood);
	if (fSkid > 0.0f || fSkidWood > 0.0f)
	{
		const int nStep = BoardSounds_SkidStep(l);
		SetStep(g_loopingSoundSkid, nStep);
		SetStep(g_loopingSoundSkidWood, nStep);
	}
}

void Game::StopSoundLoops()
{
	const MixerEdit edit;
	for (LoopingSound& loop : g_pLoopingSoundRollingList)
		loop.Stop();
	for (LoopingSound& loop : g_pLoopingSoundScrapeList)
		loop.Stop();
	for (LoopingSound* pLoop :
		{&g_loopingSoundSkid, &g_loopingSoundSkidWood, &g_loopingSoundEnvironmental1, &g_loopingSoundEnvironmental2})
		pLoop->Stop();
	// With the flag cleared, UpdateSkateboardSounds returns at once and cannot start the loops
	// again until it is set.
	g_bSoundLoopsOff = false;
	// This sweep also stops looping voices that belong to none of the loops above.
	for (int i = 0; i < k_nMixerVoices; ++i)
		if (mix.voices[i].nLoop != 0)
			mix.StopVoice(i);
}
