/*
 * Fills the sound handles of the interface, the board and its contacts from one table, one batch
 * per call, so the loading is spread over several steps of start-up. StartUp_Samples keeps the
 * number of the next batch in g_startUpStates and passes it to StartUpSamples_LoadBatch. That
 * picks the batch's rows, has a loader turn each path into a mixer slot and writes the result
 * through the row's handle pointer. The loader can be replaced; the default one goes through
 * GameSounds_Load. A failed load stops nothing: its handle is set to the failed one and the next
 * row follows.
 */
#include "game/sound/StartUpSamples.h"

#include "game/frame/GameFrame.h"
#include "game/frame/StartUp.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/GameContactSounds.h"
#include "game/sound/GameSounds.h"
#include "media/Sound.h"

#include <string>

namespace
{

// Interface sounds are never more than one or two at a time and give way to the board's.
constexpr int32_t k_nUiPriority = 128;
constexpr int32_t k_nBoardPriority = 220;

}

// The row count must equal k_nStartUpSampleCount: one row too many does not compile, while one too
// few leaves a zero-filled row that batch 0 would pick up with null pointers. The same file may
// serve two rows, as zb_menu_transition_on.wav does with limits of one and two voices.
const StartUpSample g_aStartUpSamples[k_nStartUpSampleCount] = {
	{0, &g_pSoundForwardPage, "sound/zb_menu_transition_on.wav", k_nUiPriority, 1},
	{0, &g_pSoundGo, "sound/zb_go.wav", k_nUiPriority, 2},
	{0, &g_pSoundFailed, "sound/zb_mission_failed.wav", k_nUiPriority, 2},
	{0, &g_pSoundFinsihed, "sound/zb_mission_complete.wav", k_nUiPriority, 2},
	{0, &g_pSoundBack, "sound/zb_menu_transition_off.wav", k_nUiPriority, 1},
	{0, &g_pSoundNotification, "sound/zb_achievement.wav", k_nUiPriority, 2},
	{1, &g_pSoundMenuSelectButton, "sound/zb_button_click_on.wav", k_nUiPriority, 2},
	{1, &g_pSoundReadySet, "sound/zb_ready_set.wav", k_nUiPriority, 2},
	{1, &g_pSoundRetry, "sound/zb_menu_transition_on.wav", k_nUiPriority, 2},
	{1, &g_pSoundLanding1, "sound/sb_ollie_land_a_v1.wav", k_nBoardPriority, 2},
	{1, &g_pSoundLanding2, "sound/sb_ollie_land_a_v2.wav", k_nBoardPriority, 2},
	{1, &g_pSoundLanding3, "sound/sb_ollie_land_a_v3.wav", k_nBoardPriority, 2},
	{1, &g_pSoundLanding1b, "sound/sb_ollie_land_b_v1.wav", k_nBoardPriority, 2},
	{1, &g_pSoundLanding2b, "sound/sb_ollie_land_b_v2.wav", k_nBoardPriority, 2},
	{1, &g_pSoundLanding3b, "sound/sb_ollie_land_b_v3.wav", k_nBoardPriority, 2},
	{2, &g_pSoundOllie1, "sound/sb_ollie_hit_v1.wav", k_nBoardPriority, 2},
	{2, &g_pSoundOllie2, "sound/sb_ollie_hit_v2.wav", k_nBoardPriority, 2},
	{2, &g_pSoundOllie3, "sound/sb_ollie_hit_v3.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundRollingList[0], "sound/sb_rolling_conc.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundRollingList[1], "sound/sb_rolling_wood.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundRollingList[2], "sound/sb_rolling_grass.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsConcrete[0], "sound/sb_footsteps_conc_v1.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsConcrete[1], "sound/sb_footsteps_conc_v4.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsConcrete[2], "sound/sb_footsteps_conc_v6.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsWood[0], "sound/sb_footsteps_wood_v1.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsWood[1], "sound/sb_footsteps_wood_v2.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsWood[2], "sound/sb_footsteps_wood_v3.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsGrass[0], "sound/sb_footsteps_grass_v1.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsGrass[1], "sound/sb_footsteps_grass_v2.wav", k_nBoardPriority, 2},
	{2, &g_ppSoundFootStepsGrass[2], "sound/sb_footsteps_grass_v3.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[0], "sound/sb_truck_grind_conc.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[1], "sound/sb_truck_grind_metal_long.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[2], "sound/sb_upside_down_long.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[3], "sound/sb_railslide_long.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[4], "sound/sb_darkslide_long.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[5], "sound/sb_upside_down_wood.wav", k_nBoardPriority, 2},
	{3, &g_pSoundScrapeList[6], "sound/sb_upside_down_grass.wav", k_nBoardPriority, 2},
	{3, &g_ppSoundImpactsConcrete[0], "sound/stack1.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsConcrete[1], "sound/stack2.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsConcrete[2], "sound/stack3.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsWood[0], "sound/sb_wood_stack_v2.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsWood[1], "sound/sb_wood_stack_v3.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsWood[2], "sound/sb_wood_stack_v4.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsWood[3], "sound/sb_wood_stack_v5.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsWood[4], "sound/sb_wood_stack_v7.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsGrass[0], "sound/sb_stack_grass_v2.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsGrass[1], "sound/sb_stack_grass_v8.wav", k_nBoardPriority, 4},
	{3, &g_ppSoundImpactsGrass[2], "sound/sb_stack_grass_v9.wav", k_nBoardPriority, 4},
	{3, &g_pSkid, "sound/sb_wheel_skid_loop.wav", k_nBoardPriority, 2},
	{3, &g_pSkidWood, "sound/sb_skid_wood_loop.wav", k_nBoardPriority, 2},
};

namespace
{

// The table's paths name the resources folder; the game's loader finds a name within it.
constexpr size_t k_nResourcesPrefixLength = 4;   // "res/"

// Gives GameSounds_Load the shape of a StartUpSampleLoader: the handle is turned back into its
// slot number, and the user pointer is not needed.
int LoadIntoGameMixer(const char* szPath, int nPriority, int nMaxVoices, void*)
{
	// "res/sound/zb_go.wav" goes on as "sound/zb_go.wav". The prefix is skipped without a check,
	// so the path must begin with it.
	return int(Sound_GetSlot(GameSounds_Load(szPath + k_nResourcesPrefixLength, nPriority, nMaxVoices)));
}

}

// pUser is passed to the loader untouched, so its meaning is up to whoever supplies pfnLoad.
void StartUpSamples_LoadBatch(int32_t nBatch, StartUpSampleLoader pfnLoad, void* pUser)
{
	if (pfnLoad == nullptr)
		pfnLoad = LoadIntoGameMixer;
	// The whole table is scanned for each batch, so a row is found wherever it stands; the row
	// order only decides the order of loading.
	for (const StartUpSample& sample : g_aStartUpSamples)
	{
		if (sample.nBatch != nBatch)
			continue;
		// The joined path lives for this pass of the loop only, so a loader that needs it later
		// must copy it.
		const std::string sPath = std::string("res/") + sample.szFile;
		// Any negative result is stored as -1, which leaves a single failed handle whatever code a
		// loader returns.
		const int nSlot = pfnLoad(sPath.c_str(), sample.nPriority, sample.nMaxVoices, pUser);
		*sample.ppHandle = Sound_FromSlot(nSlot < 0 ? -1 : nSlot);
	}
}

// Reports whether all batches are done. Starting from 0, the first four calls load batches 0 to 3
// and return false; the fifth finds the counter at 4, loads nothing and returns true.
bool StartUp_Samples()
{
	// A reference, so the increment below is kept for the next call.
	int32_t& nBatch = g_startUpStates.s_nSoundsInitialiseState;
	if (nBatch >= k_nStartUpSampleBatches)
		return true;
	StartUpSamples_LoadBatch(nBatch);
	// Advances even when samples of the batch failed, so a missing file cannot hold up start-up.
	++nBatch;
	return false;
}
