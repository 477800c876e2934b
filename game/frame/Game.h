#pragma once

#include <cstdint>

#include "game/frame/GameBase.h"

class Shader;
class Texture;
class TouchEffect;
class SceneTarget;
class Hand;
class Skateboard;
class Replay;
class WorldOverlay;
class UiFont;
class PageWarmer;
class TextureCache;
class World;
struct Image;
struct DurorTouch;
struct StartPosition;
struct VlServerFriend_;
struct UiFormFactory;
namespace VL
{
struct Vec3;
}

// What the frame is doing. The update chooses its loop by it.
enum GameMode : int32_t
{
	eGameModeStartUp = 0,       // the staged start-up has not finished
	eGameModeParkLoaded = 1,    // park loaded and the board placed, nothing shown yet
	eGameModeIntro = 2,         // park intro: camera path, or ready-set-go in the first park
	eGameModePlay = 3,
	eGameModeMenus = 4,         // a screen is open over the frozen park
	eGameModeParkLoading = 5,   // a park loads after a park change
};

// What kind of run play is.
enum GameType : int32_t
{
	eGameTypeFreeSkate = 0,
	eGameTypeChallenge = 1,
	eGameTypeMission = 2,
	eGameTypeReplay = 3,        // watching the last run
};

// What a challenge send did: posted, or why nothing went out. The recording starts only once the
// board moves, so a run that stood still the whole time has nothing to send, which the player
// must hear as such rather than as a failed connection.
enum ChallengeSendResult : int32_t
{
	eChallengeSend_Posted = 0,
	eChallengeSend_NothingRecorded = 1,
	eChallengeSend_NotPosted = 2,      // logged out, or the addressees would not fit the head
};

// The running game: one static object for the whole process. Everything the frame, the screens
// and the records share about play lives here or beside it as a global of this module, and all of
// it holds its program-start value before the shell first calls in.
class Game : public GameBase
{
public:
	Game();
	~Game();
	Game(const Game&) = delete;
	Game& operator=(const Game&) = delete;

	void InitialiseConfig() override;
	void Initialise() override;
	void Finalise() override;
	void Update(int nMilliseconds) override;
	void Render() override;
	void OnScreenPressed(int x, int y, int nTouch, float fForce) override;
	void OnScreenMoved(int x, int y, int nTouch, float fForce) override;
	void OnScreenReleased(int x, int y, int nTouch, float fForce) override;
	void ClearScreenPresses() override;
	void OnPutToSleep() override;
	void OnWakeUp() override;
	// The cloud store changed under us (its first synchronisation, or another device's change):
	// the migrations that are still due, then the stored copy merged in (GameSleep.cpp). Main
	// thread only; the cloud layer delivers its notices through the main queue.
	void OnCloudSync() override;
	// The daily-activity ping: posted once per local day, month and account while logged in
	// (GameAccounts.cpp).
	static void UpdateDauData();
	// The server client's account-change callback (GameAccounts.cpp): the game switches to the
	// account now current: its progress file (progress made without an account moves to a first
	// account), the remembered login, the stored accounts, the previous account's server records
	// emptied, gifts, the daily ping, saved scores, the board's wear and wheels, the game service.
	static void OnServerAccountChange();
	// The login-failure callback: back to the previous account's login type and files, and the
	// options' login choice rewritten.
	static void OnServerLoginFail();

	// Runs the current state of the staged start-up (one per frame); true once the last state has
	// finished (GameFrame.h).
	bool InitialiseUpdate();
	// Every mission still locked in the statistics, in every park, becomes unlocked and new, whatever
	// its price.
	void UnlockFreeMissions();
	// Writes the options file from the current settings (OptionsFile.h).
	void SaveOptions();

	// Replaces the board and its body; true when the named board (or the built-in one for a name
	// shorter than 2 characters) loaded completely, false when the built-in board stands in.
	bool ReCreateSkateboard(const char* szName);
	// Makes pNew (not null) the board, deleting the one before, and builds its body.
	void InstallSkateboard(Skateboard* pNew);
	// Builds the board body for g_pSkateboard, continuing the old body's frame, motion and inertia.
	void CreateDynamicObjectSkateboard();
	// Hands the board control's pump flag and the glitch cheat to the body before a physics step.
	void HandBoardFlagsToBody();

	// Replaces the park with row nPark of the park table (GameWorldLoad.cpp): the park record at load
	// state 0, its sky box still without pictures, gap list and clear colour, the board, camera and
	// checkpoint at the park's first start, the load-screen picture unless bKeepLoadScreen, and a
	// fresh tip. The signage and the sky's pictures come with the first calls of KeepLoadingWorld.
	// True, changing nothing, for the current park; false for an index outside the table, and for a
	// downloaded park whose load screen is missing (the record then carries the error and fails its
	// load).
	bool LoadWorld(int nPark, bool bKeepLoadScreen);
	// One frame's share of the current park's load: the signage, then the sky's five pictures, a
	// call each, then one of the park record's own steps. 0 while the load goes on; else it has
	// ended, loaded or failed as the record's load state tells (World::KeepLoading), and 1 without a
	// record. A downloaded park whose sky lacks a picture fails with the sky's error.
	int KeepLoadingWorld();
	// LoadWorld's pieces KeepLoadingWorld loads: the signage, then the five sky faces.
	static constexpr int32_t k_nWorldPieces = 6;
	int32_t nWorldPiece = k_nWorldPieces;   // the next of them
	int32_t nWorldFinishStep = 0;           // the park change's calls after the load (UpdateWorldLoading)
	// Moves the player to another park: LoadWorld, then a fresh run in free skate and the options
	// saved with the park as the last one. Nothing more when the load fails.
	void ChangeWorld(int nPark);
	// Sets the board down on the park surface within 10 units below it, unless that is steeper than
	// 60 degrees.
	void MoveCarToGround();
	// The board's frame, levelled, becomes the respawn checkpoint.
	void CreateRespawnPointAtStart();
	// Resets what one run keeps: shared by a run's start, restart and respawn.
	void ClearVariablesOnStartOrRestartOrRespawn();

	// The board's wear kept for the player's account and board slot (slots above 9 count as 0), as
	// play is left for a screen or the application (GameSleep.cpp).
	void SaveBoardWear();
	// Once per gift list, in play (GameGifts.cpp): credits the currency gifts and acknowledges each
	// credited one; gifts that would pass the balance cap wait for the player's yes, and a gift of a
	// kind the game cannot open holds back the whole list with a message.
	void UpdateGifts();
	// Reports the oldest day of play sessions in "st.bin", unless that day is today, and marks the
	// report as awaited (GameSession.cpp). Nothing without an account.
	void SendSessionTimes();

	// The park change's signage step (Signage.cpp): the row's signage mesh file and the universal
	// signage picture into the new park record. A missing or damaged mesh file is fetched for the
	// next load and this one goes on without; a missing picture also restarts the signage refresh.
	void LoadWorldSignage(World& world, int nPark);
	// Fetches every park's signage mesh file that is neither downloaded nor shipped.
	void InitialiseSignageMeshes();
	// Fetches the signage pictures of the park a content pack brought (packs 19 and 20 stand for
	// other parks' packs); any other pack fetches nothing.
	void DownloadSignageAsset(int nPack);
	// The play step's second half, after the board control: hands the board control's steering
	// (fSteer, any value; the body takes -1..1) to the board body, keeps it awake, advances the
	// physics world by two half steps and runs the run's clocks (GameStep.h). Does nothing without
	// a board body. False when the step opened a screen over play and the frame must leave its
	// step loop at once, keeping the step's time.
	bool StepAfterBoardControl(float fSteer);
	// Once per simulation step while the loops are on (g_bSoundLoopsOff 1): the levels and
	// pitches of the board's rolling and skid loops and the park's ambience (BoardSounds.h). The
	// three values are not read.
	void UpdateSkateboardSounds(float, float, float);
	// Silences every board and ambience loop and every looping voice of the mixer, and turns the
	// loops off (g_bSoundLoopsOff 0); their levels are kept for when play resumes.
	void StopSoundLoops();
	// Writes the player's own deck or grip picture for the account and board slot in use, saves the
	// board's wear and marks the slot's picture as custom (even when the file cannot be written: the
	// next load then falls back and clears the mark). True when the file was written.
	bool SaveDeckImage(Image* pImage);
	bool SaveGripImage(Image* pImage);
	// Puts the board slot's own deck picture on the board, or else its branded deck from the deck
	// catalogue (on the board shape the deck needs), or else the board's own deck, and loads the
	// slot's wear. A branded deck the catalogue does not hold is reported to the player. True when
	// a picture or a branded deck was put on.
	bool LoadDeckImage();
	// Puts the board slot's own grip picture on the board, or the board's own grip when the slot
	// has none or its file is missing or damaged (the slot's mark is then cleared), and loads the
	// slot's wear. True when a picture was put on.
	bool LoadGripImage();
	// The deck of the slot's choice after the choice changed: its own picture (the slot's number
	// becomes the deck picture text), else its branded deck or the board's own; the wear stays.
	void ApplyDeckImageFromStats();
	// Puts a branded deck picture (a ".pvr" file of the documents folder) on the named board,
	// replacing the board first when another one is in use. A board that does not load leaves the
	// built-in board, loses all its files (so that the next download fetches it whole) and, outside
	// the menus, waits as an error text. False then, and for names that are not a board's or a
	// plain picture file's (nothing is touched).
	bool SetBrandedDeck(const char* szFile, const char* szBoard);
	// Removes the named board's deck and trucks mesh files from the documents folder, so that the
	// next download fetches them again; its other files stay.
	void DeleteBoard(const char* szBoard);
	// Queues the download of every file of the named board that the documents folder lacks, in
	// the board's file order, from "zembra-brand-decks/boards/"; each reports to the deck picker's
	// board-file count (the callback and user value given are not used). The number queued; 0 for
	// a name that is not a board's.
	int DownloadBoard(const char* szBoard, void (*pfnCallback)(const char*, bool, void*), void* pUser);

	// One step of the trick detector (TrickDetector.cpp), before the board control: what the
	// board did in the last physics step becomes tricks, grinds and the combo's result.
	void UpdateDurorBoardTrickDetector();
	// Ends the step of the detector with the combo's result r (-1 failed, 0 goes on, 1 landed);
	// nScoreBefore is the combo score at the start of the step.
	void UpdateTrickResult(int nResult, int nScoreBefore);
	// Scores a classified trick into the running combo (TrickScoring.cpp).
	void AddTrick(int nTrick);
	// Closes the running grind: it scores once it has lasted nMinimumSteps.
	void CheckForGrindFinished(int nMinimumSteps);
	// The detector's grind step (Grinds.cpp): which edge the board grinds or slides on, and the
	// running grind's points, kind changes and end.
	void UpdateGrind();
	// Holds the end of the board at v3Point (the truck at the sliding end; fSide +1 front, -1 back)
	// across the nearest rail or ledge for a tail or nose slide, or starts dropping in from a coping.
	// 0 when nothing was locked, else -1 or +1 for the way the board crosses the edge.
	int LockTailOrNoseSlideToRail(const VL::Vec3& v3Point, float fSide, bool bStrict);
	// After the physics step: keeps a truck that grinds a coping edge on it and turns the fingers'
	// push across the edge into a push of the truck (EdgeLocks.cpp).
	void UpdateCopingGrindHack();
	// One truck's correction; true while the truck is held.
	bool UpdateCopingGrindHackCollision(const VL::Vec3& v3ContactCentre, const VL::Vec3& v3TruckPoint);

	// Fills the frame's view and projection from the camera and the view's perspective
	// (GameView.h); until the renderer keeps its own copies, rendering and the scenario runs call it.
	void UpdateViewAndProjection();
	// The world line under a point: in touch-panel units from the top left; through the negated
	// x-normalised screen point (nx, ny) = (-X, -Y) of the board control; through a framebuffer
	// pixel (the press). Each runs from depth 1 to 200; false with an empty line while no projection
	// is set.
	bool GetWorldSpaceMouseClickCollisionTestLineTouchPannelCoords(float x, float y, VL::Vec3& v3Start,
		VL::Vec3& v3End) const;
	bool GetWorldSpaceMouseClickCollisionTestLine2(float nx, float ny, VL::Vec3& v3Start, VL::Vec3& v3End) const;
	bool GetWorldSpaceTouchLine(int x, int y, VL::Vec3& v3Start, VL::Vec3& v3End) const;

	// A score waiting to be judged against the player's bests: a landed line (leaderboard 0) or a
	// flow run (leaderboard 1), with the tick its replay starts at and the tick it is due.
	struct QueuedHighScoreAndReplay
	{
		int32_t nScore = 0;
		int32_t nStartTick = 0;
		int32_t nDueTick = 0;
		int32_t eLeaderboard = 0;       // a LeaderboardId
		int32_t eMode = 0;              // a LeaderboardMode: the realistic option at the time
		int32_t nMultiplier = 0;
	};
	static constexpr int32_t k_nQueuedHighScoreCapacity = 16;

	// Appends an entry to the ring; false (nothing queued) when it is full.
	bool QueueHighScore(const QueuedHighScoreAndReplay& entry);
	// Judges every queued entry at once, oldest first, and empties the ring.
	void FlushQueuedHighScores();
	// The step's queued score: the oldest entry is taken off and judged once the play tick has
	// reached its due tick; at most one a step.
	void UpdateQueuedHighScores();
	// The step's delayed score (DelayedHighScores.cpp), while the server's question slot is not in
	// progress: the oldest entry is chosen and its question asked (only when logged in); at the next
	// chance its answer decides. Allowed: today's score and the file; refused: today's score takes
	// the server's; an answer for another level or park drops it; no answer of its own (logged out,
	// failed, or never asked) saves it locally for a later post. The entry then leaves the list.
	// A run skated under an account that is no longer the current one stays that account's: it is
	// never asked about with the current login, its file goes to its own account's folder and the
	// current progress is left alone; it is dropped when that account is no longer stored.
	void UpdateDelayedHighScorePosts();
	// Judges one queued entry against the stored bests: a new best or a new today's best is saved
	// with the replay of its run, a score that may still place waits for the server's check
	// (GameSavedScores.cpp). Only with the crash option on and glitches off, for ids 0 and 1.
	void ProccessQueuedHIghScoreAndReplay(QueuedHighScoreAndReplay& entry);
	// The judgement of a score against a best and today's best (null reads 0 and keeps nothing),
	// raising them: 1 keep it (a new best or today's best), 256 ask the server (no best beaten,
	// nothing today yet), 0 drop it.
	static int JudgeAgainstBests(int32_t* pnBest, int32_t* pnToday, int32_t nScore);
	// A test's own judge, called instead of the stored bests; null judges for real.
	static void (*s_pfnProcessQueuedHighScore)(QueuedHighScoreAndReplay& entry);

	// A score kept in a file of the account's folder until the server has taken it.
	struct SavedScoreAndReplay
	{
		int32_t nScore = 0;
		int32_t nUserId = -1;           // the account the score belongs to; -1 in an empty slot
		int32_t nTime = 0;              // Unix seconds of saving or of the last failed post; 0 empty
		int32_t nWorld = 0;
		int32_t nLevel = 0;             // a LeaderboardId
		int32_t nMode = 0;              // mission index, -1 for park leaderboards
		int32_t nLeaderboard = 0;       // the server table
		int32_t nVariant = 0;           // a LeaderboardMode
		uint8_t bPosted = 0;            // posted, the reply awaited
	};
	static constexpr int32_t k_nSavedScoreSlots = 8;

	// A score that beat no stored best, held until the server says whether it places.
	struct DelayedHighScorePost
	{
		int32_t nScore = 0;
		int32_t nLength = 0;            // bytes of pReplay
		int32_t nMode = -1;             // mission index, -1 for park leaderboards
		int32_t nWorld = 0;
		int32_t nZero = 0;
		uint8_t* pReplay = nullptr;     // owned copy of the compressed replay
		int32_t eLeaderboard = 0;       // a LeaderboardId
		int32_t eMode = 0;              // a LeaderboardMode
		int64_t nUserId = -1;           // the account the run was skated under
	};
	static constexpr int32_t k_nDelayedHighScoreCapacity = 16;

	// Keeps the best score per park, level and variant in a slot and writes its file with the
	// replay block (GameSavedScores.cpp). True when written, or when a higher score is already
	// kept; false without a block, with the crash option off, glitches on, or a failed write.
	bool SaveScoreAndReplay(int nLevel, int nVariant, int nMode, int nScore, const void* pReplay);
	// Flags bit 0 posts the score now, bit 1 reports it to the game service, bit 8 (256) holds
	// it in the delayed ring (a copy of the replay) for the server's check.
	void PostHighScore(int nWorld, int eLevel, int nMode, int nScore, const void* pReplay, int nLength,
		int nFlags, bool bNoTrack);
	// Reads a slot's file, checks it and posts it: a damaged file is deleted with its slot, a slot
	// of another account is emptied. Only while the post slot is not in progress, or forced.
	void PostSavedScoreAndReplay(SavedScoreAndReplay& slot, bool bForce);
	// Empties the slots and refills them from the current account's folder.
	void LoadSavedScoreAndReplays();
	// The retry loop, every frame in play and in the menus.
	void UpdateSavedScoreAndReplays();
	// Raises the local best and today's best of a park leaderboard (ids 0 and 1) or of a mission
	// (other ids, by mission index) and saves the statistics when the best rose.
	void UpdateLocalTodayScore(int nWorld, int eLeaderboard, int eMode, int nScore, int nMission);
	// Frees the delayed ring's replay copies and empties both rings; safe to call twice.
	void ReleaseHighScoreRings();

	// The landed combo's effects on the running mission and the trick achievements.
	void OnTrickSucceeded();
	// The trick detector's steps for the held tricks and the gaps (HeldTrickSteps.cpp): the wall
	// ride, the manual, and the search for a gap between the take-off and the landing.
	void UpdateWallRide();
	void UpdateManual();
	void UpdateGapSearch();

	// The HUD's start-up: the button atlas, the HUD's size and start values, its drawing
	// resources, the eleven buttons in their places and the touch trails on (GameHud.cpp). False
	// when the buttons or the drawing resources could not be made.
	bool InitialiseHud();
	// Shows and hides the buttons for the game type and the button options.
	void SetButtonVisibility();
	// Places the spin-camera and slow-motion buttons and the joint area between them by the grab
	// layout option, on the UI's size.
	void SetGrabAndSpinButtonPos();
	// Draws the HUD: the finger trails, the buttons, the challenge's or mission's texts, the
	// messages, the tips line and the hold spinner (GameRenderHud.cpp).
	void RenderHud();
	// The load-screen picture at its fade over what is drawn (cleared first when fully shown),
	// opening from a band in its middle (LoadScreen.cpp).
	void RenderLogoScreen();
	// The scene's perspective on the projection stack's top (GameView.cpp).
	void SetPerspective();

	// The tasks of a play frame after its fixed steps, once a frame (GameAfterFrame.h).
	void UpdateAfterFrame();
	// The pending language: its texts, the options saved, a new UI font for it everywhere, and the
	// player back at the park's first respawn point in play with no countdown.
	void ChangeLanguage();
	// One frame of a park load after a park change (GameWorldLoading.cpp): one loading stage
	// (KeepLoadingWorld), and once the park has finished, the first park instead of a failed one, or,
	// a call each, the park's sky cube map, its reflection cube map (no call for a park without one)
	// and then the start of play (or a waiting challenge's placement), its sounds and light, the
	// screen of an earlier failed park and the park's intro.
	void UpdateWorldLoading();
	// A waiting challenge's start in the park just loaded: menu mode, the board still at the start,
	// the camera's anchor at the start's camera position looking at the board (unless the two are
	// too close to tell a direction), and both kept as the player's position.
	void PlaceBoardForChallenge(const StartPosition& start);

	// Back to play from the menus: play mode, the HUD shown, the tilt's zero point at the device's
	// current attitude and the camera settled behind the board (GameResume.cpp).
	void Resume();
	// Leaves play for a screen: the run's queued and saved scores are settled, the park freezes in
	// menu mode, the board's loops stop and the screen opens without a fade. The HUD hides, except
	// for the pass-through screen (FormFactory_Empty), which returns to play at once.
	void GoToMenuFromGame(UiFormFactory* pForm);
	// Replaces the park's ambience loops with the current park's: city and park in the first park,
	// the indoor ambience in every other (GameSounds.cpp). A sample that fails to load stays failed
	// and is never freed.
	void LoadWorldSounds();
	// Start-up's hand (GameHand.cpp): the hand mesh "hand.bin" with its three maps (none when the
	// file is missing or damaged) and its shader record, in the high-detail slot from performance
	// class 3 up, else the low-detail one. A hand already made is kept.
	void CreateHand();
	// The board's first place, before any park: the body keeps its rotation at (0, 5, 0), the
	// respawn and first checkpoints are taken there and the camera steps once.
	void PlaceBoardAtFirstStart();
	// One motion step (GameMotion.cpp): the active sensor's reading into g_gsensor and the two tilt
	// values of g_tiltControls. The step's length is not read.
	void UpdateGSensor(float);
	// Eases the board's light colour towards the park's light around the board, faster when the
	// board is fast (GameBoardLight.cpp). Nothing happens without a park, a board or its body.
	void UpdateSkatebaordLightLevel();

	// Puts the rider back after a bail or on request (GameRespawn.cpp): at the player's session
	// marker, the challenge's start, or the park start nearest the board, facing away from the
	// camera, with the queued scores judged first. A challenge out of respawns ends its clock
	// instead. The argument is not read.
	void ReSpawn(bool = false);
	// The full reset of a new park or session: the run reset plus the run's counters, clocks and
	// messages.
	void ClearVariables();
	// The trick detector's records, trick path included, back to a run with no trick.
	void ResetTrickState();
	// The board and camera kept before a demonstration, a challenge or a replay takes the board,
	// and put back afterwards; the crash view comes back only while the crash option is on.
	void BackupPlayerPosition();
	void RestorePlayerPosition();
	// Marks the run's clock (play tick, level time, the coping hacks) for ExitReplay to return to.
	void BackupRunClock();
	// Puts the marked run clock back and clears the mark; nothing when none is marked, since an
	// older clock would move the run to another run's time.
	void RestoreRunClock();
	// Leaves replay viewing: the run clock marked by BackupRunClock (only when one is marked), the
	// player's position, free skate.
	void ExitReplay();
	// Posts the recorded challenge run with its challenge values to the addressees (request slot
	// 4); anything but eChallengeSend_Posted has posted nothing.
	ChallengeSendResult SendChallenge(VlServerFriend_* pFriends, int nCount);
	// Back to free skating from a challenge: the run clock taken when the challenge took the board
	// (only while that record is marked), no trick in progress, the HUD's messages as the player's
	// option has them, and with bRestorePosition the board and camera saved when the send screen
	// opened. The challenge record keeps its values.
	void ExitChallenge(bool bRestorePosition);

	// The StarCredits a rank of a mission is worth in all (GameMissions.cpp); world -1 is the
	// current park. 0 below bronze or for a mission outside the park's list.
	int GetMissionRewardValue(int nMission, int nRank, int nWorld);
	// Rebuilds the park's markers (WorldOverlay.cpp) after a park load, a mission's end, a change of
	// the realistic mode or of the language: the first park's own marker, one at the start of each
	// of the first six missions without a medal (none in realistic mode), and a request for the
	// park's video challenges. Nothing before start-up has made the overlay.
	void WorldOverlayInitialise();
	// Rates the running mission's result by its thresholds, keeps a leaderboard mission's score
	// as a park best is kept, and records and pays a better rank.
	void UpdateMissionStatsForScore(int nScore);
	// The running mission's intro (GameMissionStart.cpp): the player's position kept, then the
	// demonstration loaded into the ghost and played, or without one the board at the mission's
	// start frame. A demonstration that cannot be shown is reported by a popup in the menus.
	void StartMissionIntro();
	// Starts or restarts the running mission's run from its start: a fresh score, the countdown
	// of the timed missions, the ghost rewound, and play resumed.
	void StartMission(bool bRestart);
	// Ends a follow-the-leader or copy-the-line mission with its rating and opens the result
	// screen; while a trick is still in progress only the mission's end is marked.
	void FollowTheLeaderFinished();

	// The run clock a replay or a fetched challenge returns to. The run that follows starts afresh
	// (ClearVariablesOnStartOrRestartOrRespawn), with no coping assist of the run before.
	struct RunClockBackup
	{
		int32_t nPlayTick = 0;
		float fLevelTime = 0.0f;
		uint8_t bValid = 0;
	};
	RunClockBackup runClockBackup;
	// Presses the board down onto a grind edge below the finger.
	void DoStompDown(DurorTouch* pTouch);

	uint8_t bCrashCam = 0;              // crash-camera option (bCrashOption)
	uint8_t bCrashed = 0;               // the rider has bailed and waits for the respawn
	float fCrashTime = 0.0f;            // seconds since the bail
	int32_t nGrabMode = 0;              // grab and spin button layout 1 to 6 (nGrabButtonPlacement)
	uint8_t bShowSpinCamButton = 0;
	uint8_t bShowSlowMoButton = 0;
	int32_t nSignageVersion = 0;        // signage version last applied; -1 fetches it again
	Texture* pSkyCubeMap = nullptr;
	Texture* pReflectionCubeMap = nullptr;
	TouchEffect* pTouchEffect = nullptr;
	SceneTarget* pSceneTarget = nullptr;   // the lens and reduced-scale scene target
	Hand* pHand = nullptr;
	Skateboard* pSkateboardInMaking = nullptr;   // start-up's board while it is made a share a frame
	UiFont* pUiFontInMaking = nullptr;   // start-up's UI font while its fallback face waits for a frame
	PageWarmer* pStartUpPages = nullptr; // start-up's pages for its largest pictures while touched
	int32_t nPlayTick = 0;              // play steps of the current run
	int32_t nRunStartTick = 0;          // nPlayTick where the current combo's replay may begin
	int32_t nReplayFloorTick = 0;       // nPlayTick of the last combo end
	Replay* pReplay = nullptr;
	float fSoundFxVolume = 0.0f;        // 0 to 1 (fEffectsVolume)
	float fAmbientVolume = 0.0f;
	float fReservedVolume = 0.0f;       // kept by the options file only (fReservedOption)
	float fHudTransparency = 0.0f;      // HUD opacity 0 to 1
	uint8_t bCloudEnabled = 0;          // 0 not asked yet, 1 on, 2 off (nCloudOption)
	uint8_t nServerLoginState = 0;      // (bServerLoginPrompted)
	uint8_t bHudMessages = 0;           // trick messages on the HUD (bShowHudMessages)
	float fSwipePower = 0.0f;           // flick strength
	WorldOverlay* pWorldOverlay = nullptr;
	uint8_t bSavedScoresToPost = 0;     // saved score slots hold scores waiting for upload
	uint8_t bShowTouchTrails = 0;
	int32_t nCameraMode = 0;            // camera view option (nCameraViewOption)
	int32_t nLastWorld = 0;             // park played last
	float v4ClearColour[4] = {};        // red, green, blue, alpha behind the park
	uint8_t bReservedFlag = 0;          // kept by the options file only
	TextureCache* pTextureCache = nullptr;
	int32_t nLanguage = 0;              // -1 follows the device
	uint8_t bLanguageChangePending = 0;
	int32_t nPendingLanguage = 0;       // a LocalisationManager::Language

	uint32_t nTick = 0;                 // every 0.016 s step of any kind: play, menus, intro, rewind
	int32_t nQueuedHighScores = 0;
	int32_t nQueuedHighScoreCapacity = k_nQueuedHighScoreCapacity;
	int32_t nQueuedHighScoreFirst = 0;
	QueuedHighScoreAndReplay pQueuedHighScores[k_nQueuedHighScoreCapacity];
	SavedScoreAndReplay aSavedScores[k_nSavedScoreSlots];
	uint8_t bSavedScoresAllLoaded = 0;  // the last folder scan found fewer files than slots
	int32_t nDelayedHighScores = 0;
	int32_t nDelayedHighScoreCapacity = k_nDelayedHighScoreCapacity;
	int32_t nDelayedHighScoreFirst = 0;
	DelayedHighScorePost pDelayedHighScores[k_nDelayedHighScoreCapacity];
	DelayedHighScorePost* pDelayedHighScorePost = nullptr;   // the entry whose question is under way
	uint8_t bDelayedHighScoreAsked = 0;  // that entry's own question was started
	// Start-up's records of two cached programs: the texture tinted by one colour (the load
	// screen) and the texture tinted by the vertex colour.
	Shader* pShaderTextured = nullptr;
	Shader* pShaderVertexColour = nullptr;
};

extern Game g_game;

// The cloud-use answer (1 use the cloud): the cloud option on, the upload marks set while the
// account has no progress file yet, the statistics merged with the cloud's copy, and the options
// saved when the option changed. Start-up registers it as g_pfnCloudLoginCallback.
void CloudLoginCallback(int nAnswer);

// The cloud layer's hook (g_pfnCloudSync) into g_game.OnCloudSync, installed by Game::Initialise.
void Game_OnCloudSync();

// Game::Resume on g_game, for the screens' transition callbacks.
void Game_Resume();
// The mission calls on g_game for the screens' callbacks; a mission started from its intro is no
// restart.
void Game_StartMission();
void Game_StartMissionIntro();
// The UI manager's fade-out callback of the tutorial: the intro screen over the park, opened by
// the tutorial, with the intro prepared.
void Game_OnFadeOutToTutorial(UiFormFactory* pFactory, int nValue, void* pUser);
// The popup's answer to a demonstration that could not be loaded: back to the missions screen,
// out of the mission.
void MissionLoadFailed(void* pUser);

extern GameMode g_eGameMode;
extern GameType g_eGameType;
// The park whose load failed, until the first park has loaded in its place and the failure screen
// has been asked for; -1 when none.
extern int32_t g_eFailedWorldLoad;
