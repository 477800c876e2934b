#pragma once

#include "online/GameCenterManager.h"

#include <cstdint>
#include <string>

class FrameDriver;
class GameBase;
struct OnlineConfig;

// Turns the application's lifecycle into calls on the game and on the frame driver of the GL
// view. Launching creates no game state (the GL view's first layout initialises the game), only the
// platform glue: the cloud manager. It is also the game-service manager's delegate.
class AppDelegate : public GameCenterManagerDelegate
{
public:
	AppDelegate();
	~AppDelegate() override;
	AppDelegate(const AppDelegate&) = delete;
	AppDelegate& operator=(const AppDelegate&) = delete;

	// The launch: idle timer off, this delegate becomes `ref`, the system version flags are set,
	// multitasking support is read from the device, and the cloud manager is made on the
	// configured store (signed out without a configured account). Without a configuration the
	// defaults hold.
	void Launch(GameBase* pGame, FrameDriver* pFrameDriver, const OnlineConfig* pConfig = nullptr);

	// Losing focus: idle timer on, audio output and frames stop.
	void WillResignActive();
	// Gaining focus: idle timer off, audio output and frames restart (the next frame counts 16 ms),
	// the cloud store is synchronised (not at the first activation) and the game wakes up.
	void DidBecomeActive();
	// Entering the background: the game-service login pause ends; with multitasking the game
	// saves what it keeps across a suspension.
	void DidEnterBackground();
	// Termination: idle timer on, then the game's termination and its shut-down.
	void WillTerminate();

	// The cloud layer's synchronisation, asked for at every activation but the first. Without one
	// set nothing is synchronised.
	void SetCloudSynchronise(void (*pfnSynchronise)(void* pUser), void* pUser);

	// The game-service manager's messages. A login view pauses the frames and is presented; the
	// end of a sign-in lifts the pause and, signed in, reloads the player's fixed categories and
	// the achievement cache.
	void showGameCenterViewController(const GameServiceLoginView& view, int nError) override;
	void processGameCenterAuth(int nError) override;

	// Presents a login view. The default asks the player with a modal yes/no box naming the
	// player (a headless run answers no) and hands the answer to the service; tests put a
	// recorder here.
	void (*pfnPresentLoginView)(const GameServiceLoginView& view) = nullptr;

	// Read from the device at launch.
	bool bMultitaskingSupported = true;

private:
	GameBase* pGame = nullptr;
	FrameDriver* pFrameDriver = nullptr;
	void (*pfnSynchroniseCloud)(void*) = nullptr;
	void* pSynchroniseCloudUser = nullptr;
};

// The one delegate, set by its launch.
extern AppDelegate* ref;

// Set at the end of every activation: clear only before the first one.
extern uint8_t g_bFirstDidBecomeActive;
