#pragma once

#include <cstdint>

class FrameDriver;
class GameBase;

// Turns the application's lifecycle into calls on the game and on the frame driver of the GL
// view. Launching creates no game state: the GL view's first layout initialises the game.
class AppDelegate
{
public:
	AppDelegate();

	// The launch: idle timer off, this delegate becomes `ref`, the system version flags are set
	// and multitasking support is read from the device.
	void Launch(GameBase* pGame, FrameDriver* pFrameDriver);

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
