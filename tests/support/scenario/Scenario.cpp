#include "support/scenario/Scenario.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardContactCallback.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardHooks.h"
#include "game/control/BoardPress.h"
#include "game/control/ContactScan.h"
#include "game/control/TouchPanel.h"
#include "game/control/TouchSteps.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/hud/HudActions.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Notifications.h"
#include "game/replay/RewindNode.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/GameContactSounds.h"
#include "game/tricks/TrickDetector.h"
#include "media/File.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "shell/FrameClock.h"
#include "shell/TouchInput.h"
#include "shell/TouchScript.h"
#include "support/GameWorld.h"
#include "support/SampleHandles.h"
#include "support/TempFolders.h"
#include "support/scenario/ScenarioPark.h"
#include "world/World.h"
#include "world/WorldInfo.h"

namespace
{

constexpr int k_nWidth = 640;
constexpr int k_nHeight = 960;
// A downloaded park row without quirks: its files are looked for in the documents folder.
constexpr int k_nParkRow = 3;
constexpr int k_nStepRoom = 4096;
// Enough for the board's textures and those of the few parks one test program starts again and
// again, which it then decodes once rather than at every start.
constexpr size_t k_nKeptDecodeBytes = size_t(192) << 20;
// The board's wheels touch the ground with its centre this high.
constexpr float k_fRideHeight = 1.0f;

int32_t s_anHookCalls[eHookCount];
BoardHooks s_saved;

void Count(ScenarioHook eHook)
{
	++s_anHookCalls[eHook];
}

const BoardHooks k_recorders = {
	[](DurorTouch* p, float f) { Count(eHookLipGrindLockOn); s_saved.pfnLipGrindLockOn(p, f); },
	[](DurorTouch* p, bool b) { Count(eHookCopingPull); s_saved.pfnCopingPull(p, b); },
	[](DurorTouch& t, float dx, float dy, VL::Vec3& w, VL::Vec3& T) {
		Count(eHookGrindEdgeHold);
		return s_saved.pfnGrindEdgeHold(t, dx, dy, w, T);
	},
	[](DurorTouch& t, float a0, float a2, float k, float u) {
		Count(eHookKickOutOfGrind);
		s_saved.pfnKickOutOfGrind(t, a0, a2, k, u);
	},
	[](DurorTouch* p) { Count(eHookStompDown); s_saved.pfnStompDown(p); },
	[](DurorTouch& t, VL::Vec3& T) { Count(eHookPrimo); return s_saved.pfnPrimo(t, T); },
	[] { Count(eHookAddTrickStart); s_saved.pfnAddTrickStart(); },
	[](int n) { return s_saved.pfnHudButtonTouchMask(n); },
	[] { Count(eHookReSpawn); s_saved.pfnReSpawn(); },
};

const char* const k_aszOllies[3] = {"sb_ollie_hit_v1", "sb_ollie_hit_v2", "sb_ollie_hit_v3"};
const char* const k_aszFootsteps[9] = {"sb_footsteps_conc_v1", "sb_footsteps_conc_v4", "sb_footsteps_conc_v6",
	"sb_footsteps_wood_v1", "sb_footsteps_wood_v2", "sb_footsteps_wood_v3", "sb_footsteps_grass_v1",
	"sb_footsteps_grass_v2", "sb_footsteps_grass_v3"};

// Everything the play step and the fingers keep between steps, as a run starts it.
void ResetPlay()
{
	Game& game = g_game;
	// The run's score, its line and the detector's records start as a fresh process has them,
	// whatever an earlier run of this process left.
	TrickState_Reset();
	// A full log shifts as tricks land, so the run's own tricks are only found in one that starts empty.
	LandedTrickLog_Clear();
	g_trickFlow = TrickFlow();
	g_nScore = 0;
	g_nFirstUpdate = 0;
	g_gameFrameTimes = GameFrameTimes();
	g_gameFrameTimes.bVlServerPromptFirstRun = true;
	// A message an earlier run queued (a countdown's call) plays its sound when it reaches the
	// middle: its slot names that run's mixer, and in this run's the slot holds a footstep.
	g_hud.nMessageCount = 0;
	g_eGameMode = eGameModePlay;
	g_eGameType = eGameTypeFreeSkate;
	g_loadScreen.fAlpha = 0.0f;
	g_bRewind = false;
	g_bUserSlowMo = false;
	g_fSlowMoTime = 0.0f;
	game.nPlayTick = 0;
	game.nTick = 0;
	game.bCrashed = 0;
	game.fCrashTime = 0.0f;
	game.bCrashCam = 0;
	game.pTouchEffect = nullptr;
	game.nFramebufferWidth = k_nWidth;
	game.nFramebufferHeight = k_nHeight;
	game.nDeviceKind = 0;
	game.fSwipePower = 1.5f;
	game.fSoundFxVolume = 1.0f;
	// The side buttons take any finger near them: a run plays with them off, as a fresh process has
	// them, and a HUD an earlier start-up laid out hides them and lets go of the fingers it held.
	game.bShowSpinCamButton = 0;
	game.bShowSlowMoButton = 0;
	if (g_ppHudButtons[eHudButtonSpinCam] != nullptr)
		game.SetGrabAndSpinButtonPos();
	for (HudButton* pButton : g_ppHudButtons)
		if (pButton != nullptr)
			pButton->nTouchMask = 0;
	g_bGrabMode = false;
	g_touchPanel = TouchPanel();
	g_touchPanel.nWidth = k_nWidth;
	g_touchPanel.nHeight = k_nHeight;
	g_fReadySetGoTime = 0.0f;
	g_fLevelTime = 0.0f;
	g_fAutoRespawnTime = 0.0f;
	g_nAttributeRespawnDelayedTimer = 0;
	g_nAttributeRespawnDelayedLastHitTick = 0;
	g_bRespawnCollisionPolygonHit = false;
	g_fOllieUpBoost = 0.0f;
	g_fOllieUpBoostApplied = 0.0f;
	g_nTimeOfLastOllieUpBoost = 0;
	g_bGoIntoTutorialWhenCameraSettles = false;
	g_fIntroFovInterpolate = 0.0f;
	g_bSoundLoopsOff = true;
	g_realism = Realism();
	// The glitches cheat lets a board lock onto edges it would otherwise ride past: a run is played
	// with it off, as a fresh install has it, whatever an earlier test turned on.
	g_bCheatGlitches = false;
	g_eTrickStart = 0;
	g_bTrickStartBoardReversed = false;
	g_bLandingPending = false;
	g_nInAirTime = 0;
	g_flipTrickTracker = FlipTrickTracker();
	g_nDroppingIn = 0;
	g_nPrimo = 0;
	g_trickPath = TrickPath();
	g_grindState = GrindState();
	g_bInertialMult = false;
	g_bPumpBoost = false;
	g_v3LastLinearVelocity = VL::Vec3();
	g_bVertHit = false;
	g_bVertHitCancelled = false;
	g_copingAssist = CopingAssistState();
	// The coping flags of an earlier run's last step would start a grind at this run's first.
	g_bCoapingGrindHackTail = false;
	g_bCoapingBoardSlideHack = false;
	g_slsScoring = StreetLeagueScoring();
	g_comboStatics = ComboStatics();
	g_bLookingForGap = false;
	g_bGapStartWasGrind = false;
	g_transformLookingForGapStart = VL::MFrame();
	g_v3LookingForGapGroundNomral = VL::Vec3();
	// What the last step saw of the board's contacts: the first touch of a run reads it before any
	// step of the run has run.
	g_nNumWheelsOnGround = 0;
	g_nWhichWheelsOnGround = 0;
	g_bCollisionOccured = false;
	g_v3MostUpFacingNormal = VL::Vec3(0.0f, -1.0f, 0.0f);
	g_fTimeLastOnGround = 0.0f;
	g_fTimeLastOnGround2 = 0.0f;
	g_fTimeofLastCollisionSound = 0.0f;
	g_nCurrentRewindNode = 0;
	g_cameraStatics.Reset();
	for (float& f : g_fCrashLinearVelocityY)
		f = 0.0f;
	BoardContactRecords_Clear();
	BoardControl_Reset();
	BoardPress_Clear();
	g_touchSteps.Reset();
}

}

bool Scenario_ReadTouchEvents(const std::string& sPath, std::vector<TouchScriptEvent>* pEvents, std::string* pError)
{
	pEvents->clear();
	std::ifstream file(sPath, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	std::string sError;
	if (!file)
		sError = "cannot read " + sPath;
	else if (!TouchScript_Parse(text.str(), pEvents, &sError))
		sError = sPath + ": " + sError;
	if (pError)
		*pError = sError;
	return sError.empty();
}

bool Scenario_ReadTouchScript(const std::string& sPath, std::vector<ScenarioTouch>* pTouches, std::string* pError)
{
	std::string sError;
	pTouches->clear();
	std::vector<TouchScriptEvent> events;
	Scenario_ReadTouchEvents(sPath, &events, &sError);

	// The touch id each slot holds, -1 when free, and the frame of the slot's last event.
	int64_t anOwners[TouchPanel::k_nEntries];
	int anLastFrames[TouchPanel::k_nEntries];
	for (int n = 0; n < TouchPanel::k_nEntries; ++n)
	{
		anOwners[n] = -1;
		anLastFrames[n] = -1;
	}
	for (size_t i = 0; sError.empty() && i < events.size(); ++i)
	{
		const TouchScriptEvent& event = events[i];
		if (event.eKind == TouchScriptEvent::eCancel)
		{
			sError = "a cancel cannot be played here";
			break;
		}
		int nSlot = -1;
		for (int n = 0; n < TouchPanel::k_nEntries && nSlot < 0; ++n)
			if (anOwners[n] == int64_t(event.nId))
				nSlot = n;
		if (event.eKind == TouchScriptEvent::eDown)
		{
			if (nSlot >= 0)
			{
				sError = "touch " + std::to_string(event.nId) + " pressed twice";
				break;
			}
			for (int n = 0; n < TouchPanel::k_nEntries && nSlot < 0; ++n)
				if (anOwners[n] < 0)
					nSlot = n;
			if (nSlot < 0)
			{
				sError = "more touches at once than the panel holds";
				break;
			}
			anOwners[nSlot] = int64_t(event.nId);
		}
		else if (nSlot < 0)
		{
			sError = "touch " + std::to_string(event.nId) + " was not pressed";
			break;
		}
		ScenarioTouch touch;
		touch.nFrame = int(std::lround(event.fTimeMs / 16.0));
		// A frame plays one event of a slot.
		if (touch.nFrame == anLastFrames[nSlot])
		{
			sError = "two events of touch " + std::to_string(event.nId) + " in one frame";
			break;
		}
		anLastFrames[nSlot] = touch.nFrame;
		touch.nSlot = nSlot;
		touch.eAction = event.eKind == TouchScriptEvent::eDown ? ScenarioAction::ePress
			: event.eKind == TouchScriptEvent::eMove			? ScenarioAction::eMove
																: ScenarioAction::eRelease;
		touch.target = ScenarioTarget::Pixel(event.fX, event.fY);
		pTouches->push_back(touch);
		if (event.eKind == TouchScriptEvent::eUp)
			anOwners[nSlot] = -1;
	}
	if (sError.empty())
		return true;
	pTouches->clear();
	if (pError)
		*pError = sError;
	return false;
}

struct Scenario::Impl
{
	TempFolders folders;
	InAudioMixer mixer;
	SoundMgr soundMgr;
	int anOllieSlots[3] = {-1, -1, -1};
	int anFootstepSlots[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
	VL::Vec2 av2LastPixel[TouchPanel::k_nEntries];

	int LoadSound(const char* szName)
	{
		const std::string sPath = std::string(ZEMBRA_BINARY_DIR) + "/res/sound/" + szName + ".wav";
		return mixer.LoadSample(sPath.c_str(), 220, 2);
	}

	int CountVoices(const int* pnSlots, int nCount) const
	{
		int n = 0;
		for (const MixerVoice& voice : mix.voices)
			for (int i = 0; i < nCount; ++i)
				if (pnSlots[i] >= 0 && voice.pSample.load() == &mix.samples[pnSlots[i]])
					++n;
		return n;
	}
};

Scenario::Scenario() = default;

Scenario::~Scenario()
{
	Stop();
}

struct Scenario::ParkFiles
{
	int nPark;
	const std::string& sPark;
	const std::string& sOctree;
};

bool Scenario::Start(unsigned nSeed, int nBundledPark)
{
	return StartWith(nSeed, nBundledPark, nullptr);
}

bool Scenario::StartInPark(int nPark, const std::string& sParkFile, const std::string& sOctreeFile, unsigned nSeed)
{
	const ParkFiles files{nPark, sParkFile, sOctreeFile};
	return StartWith(nSeed, -1, &files);
}

bool Scenario::StartWith(unsigned nSeed, int nBundledPark, const ParkFiles* pFiles)
{
	Stop();
	pImpl = std::make_unique<Impl>();
	Impl& impl = *pImpl;
	std::filesystem::create_directories(impl.folders.sDocuments);
	Folders_Set(impl.folders.sDocuments.c_str(), impl.folders.sCaches.c_str(), ZEMBRA_BINARY_DIR);
	std::srand(nSeed);
	ResetPlay();
	bStarted = true;
	Texture::KeepDecodes(true, k_nKeptDecodeBytes);

	if (!impl.mixer.Initialise())
	{
		std::fprintf(stderr, "scenario: no mixer\n");
		return false;
	}
	mix.nMasterVolume = k_nMixerUnityVolume;
	g_pSoundMgr = &impl.soundMgr;
	// Only the run's own samples play: a handle an earlier mixer filled names a slot of this one.
	SampleHandles_Forget();
	for (int i = 0; i < 3; ++i)
		impl.anOllieSlots[i] = impl.LoadSound(k_aszOllies[i]);
	for (int i = 0; i < 9; ++i)
		impl.anFootstepSlots[i] = impl.LoadSound(k_aszFootsteps[i]);
	g_pSoundOllie1 = Sound_FromSlot(impl.anOllieSlots[0]);
	g_pSoundOllie2 = Sound_FromSlot(impl.anOllieSlots[1]);
	g_pSoundOllie3 = Sound_FromSlot(impl.anOllieSlots[2]);
	for (int i = 0; i < 3; ++i)
	{
		g_ppSoundFootStepsConcrete[i] = Sound_FromSlot(impl.anFootstepSlots[i]);
		g_ppSoundFootStepsWood[i] = Sound_FromSlot(impl.anFootstepSlots[3 + i]);
		g_ppSoundFootStepsGrass[i] = Sound_FromSlot(impl.anFootstepSlots[6 + i]);
	}

	if (!GameWorld_Create(Game_PreProcessCollisionCallBack))
		return false;
	const int nParkRow = pFiles ? pFiles->nPark : nBundledPark >= 0 ? nBundledPark : k_nParkRow;
	if (beforeParkLoads && !beforeParkLoads())
		return false;
	if (pFiles)
	{
		const WorldInfo& row = g_pWorldInfo[nParkRow];
		if (!TempFolders::WriteFile(impl.folders.sDocuments + "/" + row.szParkFile, pFiles->sPark) ||
			!TempFolders::WriteFile(impl.folders.sDocuments + "/" + row.szOctreeFile, pFiles->sOctree))
		{
			std::fprintf(stderr, "scenario: cannot write the park's files\n");
			return false;
		}
	}
	else if (nBundledPark < 0 && !ScenarioPark_Write(impl.folders.sDocuments, k_nParkRow))
	{
		std::fprintf(stderr, "scenario: cannot write the park\n");
		return false;
	}
	World* pWorld = new World(nParkRow);
	File file;
	if (file.Load(g_pWorldInfo[nParkRow].szOctreeFile, File::eModeRead, pWorld->eFileLocation))
		pWorld->ReadOctreeFile(file);
	file.Close();
	g_pWorld = pWorld;
	g_eCurrentWorld = nParkRow;
	while (pWorld->KeepLoading() == 0)
	{
	}
	if (pWorld->nLoadState != World::k_nLoadStateLoaded)
	{
		std::fprintf(stderr, "scenario: the park did not load (state %d)\n", pWorld->nLoadState);
		return false;
	}

	g_game.ReCreateSkateboard(nullptr);
	if (!g_pSkateboard || !g_pDynamicObjectSkateboard)
		return false;
	g_pCamera = new Camera();
	g_game.pHand = new Hand();

	PlaceBoard(Standing());
	PlaceCamera();

	s_saved = g_boardHooks;
	g_boardHooks = k_recorders;
	steps.clear();
	steps.reserve(k_nStepRoom);
	nFrame = 0;
	return true;
}

void Scenario::Stop()
{
	if (!bStarted)
		return;
	bStarted = false;
	// A run that touched a respawn surface leaves no respawn waiting for whatever plays next.
	g_bRespawnCollisionPolygonHit = false;
	g_nAttributeRespawnDelayedTimer = 0;
	g_nAttributeRespawnDelayedLastHitTick = 0;
	if (pImpl && g_boardHooks.pfnAddTrickStart == k_recorders.pfnAddTrickStart)
		g_boardHooks = s_saved;
	BoardPress_Clear();
	delete g_game.pHand;
	g_game.pHand = nullptr;
	delete g_pCamera;
	g_pCamera = nullptr;
	delete g_pSkateboard;
	g_pSkateboard = nullptr;
	delete g_pWorld;
	g_pWorld = nullptr;
	g_eCurrentWorld = -1;
	if (g_pDynamicObjectSkateboard)
	{
		g_pDynamicObjectSkateboard->Release();
		g_pDynamicObjectSkateboard = nullptr;
	}
	GameWorld_Destroy();
	g_pSoundMgr = nullptr;
	Sound* const pNone = Sound_FromSlot(-1);
	g_pSoundOllie1 = g_pSoundOllie2 = g_pSoundOllie3 = pNone;
	for (int i = 0; i < 3; ++i)
		g_ppSoundFootStepsConcrete[i] = g_ppSoundFootStepsWood[i] = g_ppSoundFootStepsGrass[i] = pNone;
	// A run's lines and credits leave their notices showing; the HUD of a later test would draw them.
	g_notificationSC = StarCreditsNotification();
	g_notificationFlow = FlowNotification();
	if (pImpl)
		pImpl->mixer.Finalise();
	pImpl.reset();
}

VL::MFrame Scenario::Standing()
{
	// Nose towards -z: the placed camera looks along -z from behind the tail.
	const VL::Mat33 m33(VL::Vec3(-1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.0f, 0.0f, -1.0f));
	return VL::MFrame(m33, VL::Vec3(0.0f, k_fRideHeight, 0.0f));
}

VL::Vec3 Scenario::Rolling(float fSpeed)
{
	return VL::Vec3(0.0f, 0.0f, -fSpeed);
}

void Scenario::PlaceBoard(const VL::MFrame& frame, const VL::Vec3& v3Velocity, const VL::Vec3& v3AngularVelocity)
{
	VL::DynamicObjectSkateboard& body = Body();
	body.SetFrame(frame);
	body.v3Velocity = v3Velocity;
	body.v3AngularVelocity = v3AngularVelocity;
}

void Scenario::PlaceCamera()
{
	VL::DynamicObjectSkateboard& body = Body();
	// A park load places the camera with two updates, the swing finished in between.
	g_pCamera->Update(1.0f / 60.0f, &body, body.v3GroundNormal, body.v3GroundNormal, false);
	g_pCamera->fSwingTime = 100.0f;
	g_pCamera->Update(1.0f / 60.0f, &body, body.v3GroundNormal, body.v3GroundNormal, false);
	g_game.UpdateViewAndProjection();
}

VL::DynamicObjectSkateboard& Scenario::Body() const
{
	return *g_pDynamicObjectSkateboard;
}

VL::Vec2 Scenario::Pixel(const ScenarioTarget& target, int nSlot) const
{
	if (target.eKind == ScenarioTarget::eHere)
		return pImpl->av2LastPixel[nSlot];
	if (target.eKind == ScenarioTarget::ePixel)
		return target.v2Pixels;
	if (target.eKind == ScenarioTarget::eHud)
		return VL::Vec2(target.v3Point.x * float(k_nWidth) / float(g_touchPanel.nWidth),
			target.v3Point.y * float(k_nHeight) / float(g_touchPanel.nHeight));
	const VL::Vec2 s = ProjectPointToScreen(Body().frame.Transform(target.v3Point));
	return VL::Vec2((s.x + 1.0f) * 0.5f * float(k_nWidth), (1.0f - s.y) * 0.5f * float(k_nHeight)) + target.v2Pixels;
}

void Scenario::Frame(const std::vector<ScenarioTouch>& script)
{
	Impl& impl = *pImpl;
	for (int nSlot = 0; nSlot < TouchPanel::k_nEntries; ++nSlot)
	{
		// The slot's next entry at or after this frame, and whether one came before it.
		const ScenarioTouch* pNext = nullptr;
		for (const ScenarioTouch& touch : script)
			if (touch.nSlot == nSlot && touch.nFrame >= nFrame && (!pNext || touch.nFrame < pNext->nFrame))
				pNext = &touch;
		if (!pNext)
			continue;
		const VL::Vec2 v2Target = Pixel(pNext->target, nSlot);
		VL::Vec2& v2Last = impl.av2LastPixel[nSlot];
		if (pNext->eAction == ScenarioAction::eMove)
		{
			if (!g_touchPanel.entries[nSlot].nPressed)
				continue;
			if (pNext->target.eKind == ScenarioTarget::ePixel && pNext->nFrame != nFrame)
				continue;
			// Spread over the frames left until the entry's own.
			v2Last = v2Last + (v2Target - v2Last) / float(pNext->nFrame - nFrame + 1);
			g_game.OnScreenMoved(int(std::lround(v2Last.x)), int(std::lround(v2Last.y)), nSlot, pNext->fForce);
			continue;
		}
		if (pNext->nFrame != nFrame)
			continue;
		v2Last = v2Target;
		const int x = int(std::lround(v2Target.x));
		const int y = int(std::lround(v2Target.y));
		if (pNext->eAction == ScenarioAction::ePress)
			g_game.OnScreenPressed(x, y, nSlot, pNext->fForce);
		else
			g_game.OnScreenReleased(x, y, nSlot, pNext->fForce);
	}

	for (int32_t& n : s_anHookCalls)
		n = 0;
	const int32_t nTickBefore = g_game.nPlayTick;
	g_game.Update(16);
	g_game.UpdateViewAndProjection();
	++nFrame;

	ScenarioStep step = Now();
	step.nStepsInFrame = g_game.nPlayTick - nTickBefore;
	steps.push_back(step);
}

ScenarioStep Scenario::Now() const
{
	const Impl& impl = *pImpl;
	ScenarioStep step;
	const VL::DynamicObjectSkateboard& body = Body();
	step.nPlayTick = g_game.nPlayTick;
	step.frame = body.frame;
	step.v3Velocity = body.v3Velocity;
	step.v3AngularVelocity = body.v3AngularVelocity;
	step.nWheelMask = g_nWhichWheelsOnGround;
	step.nWheels = g_nNumWheelsOnGround;
	step.first = g_durorTouchPosFirst;
	step.second = g_durorTouchPosSecond;
	step.inAir = g_durorTouchPosInAir;
	step.eTrickStart = g_eTrickStart;
	step.bTouchesCancelled = g_bTouchesCancelled;
	step.bFlickOccured = g_bFlickOccured;
	step.bCancelStabalizeBoard = g_bCancelStabalizeBoard;
	step.bCollisionOccured = g_bCollisionOccured;
	step.bWheelsCollided = g_bDurorBoardWheelsCollided;
	step.bBodyCollided = g_bDurorBoardBodyCollided;
	step.bCrashed = g_game.bCrashed != 0;
	step.v3MostUpFacingNormal = g_v3MostUpFacingNormal;
	step.v3GroundNormal = body.v3GroundNormal;
	step.nOllieVoices = impl.CountVoices(impl.anOllieSlots, 3);
	for (int i = 0; i < 3; ++i)
		step.anFootstepVoices[i] = impl.CountVoices(impl.anFootstepSlots + 3 * i, 3);
	for (int i = 0; i < eHookCount; ++i)
		step.anHookCalls[i] = s_anHookCalls[i];
	return step;
}

void Scenario::PlayScript(const std::vector<TouchScriptEvent>& events, double fFramePeriodMs, double fDurationMs)
{
	TouchInput input(&g_game);
	FrameClock clock;
	size_t nNext = 0;
	double fLastFrameMs = 0.0;
	for (int k = 1; double(k) * fFramePeriodMs <= fDurationMs; ++k)
	{
		const double fFrameMs = double(k) * fFramePeriodMs;
		for (; nNext < events.size() && events[nNext].fTimeMs <= fFrameMs; ++nNext)
		{
			const TouchScriptEvent& event = events[nNext];
			TouchPoint touch;
			touch.nId = event.nId;
			touch.fX = event.fX;
			touch.fY = event.fY;
			if (event.eKind == TouchScriptEvent::eDown)
				input.Began(&touch, 1, event.fTimeMs);
			else if (event.eKind == TouchScriptEvent::eMove)
				input.Moved(&touch, 1, event.fTimeMs);
			else if (event.eKind == TouchScriptEvent::eUp)
				input.Ended(&touch, 1, event.fTimeMs);
			else
				input.Cancelled();
		}
		input.DeliverDueReleases(fFrameMs);

		for (int32_t& n : s_anHookCalls)
			n = 0;
		const int32_t nTickBefore = g_game.nPlayTick;
		g_touchSteps.SetFrameTime(fFrameMs);
		g_game.Update(clock.FrameMs(fFrameMs - fLastFrameMs));
		fLastFrameMs = fFrameMs;
		g_game.UpdateViewAndProjection();
		++nFrame;

		ScenarioStep step = Now();
		step.nStepsInFrame = g_game.nPlayTick - nTickBefore;
		steps.push_back(step);
	}
}

void Scenario::Run(const std::vector<ScenarioTouch>& script, int nFrames)
{
	for (int i = 0; i < nFrames; ++i)
		Frame(script);
}
