#pragma once

#include <cstdint>

class GLWindow;

// What the platform tells the application, in the game's own terms.
enum AppEventType
{
	eAppEvent_None = 0,
	eAppEvent_FocusLost,       // the application resigns active
	eAppEvent_FocusGained,     // the application becomes active
	eAppEvent_Minimised,       // the application enters the background
	eAppEvent_Quit,            // the window was closed: the application terminates
	eAppEvent_TouchBegan,
	eAppEvent_TouchMoved,
	eAppEvent_TouchEnded,
	eAppEvent_Orientation,     // the device turned
	eAppEvent_Text,            // characters typed (only while text input is on)
	eAppEvent_Key,             // an editing key (only while text input is on)
};

// The editing keys of eAppEvent_Key.
enum AppKey
{
	eAppKey_None = 0,
	eAppKey_Backspace,
	eAppKey_Return,            // Return or the keypad's Enter
};

// Device orientations, as the view controller's bookkeeping reads them.
enum DeviceOrientation
{
	eDeviceOrientation_Unknown = 0,
	eDeviceOrientation_Portrait = 1,
	eDeviceOrientation_PortraitUpsideDown = 2,
	eDeviceOrientation_LandscapeLeft = 3,
	eDeviceOrientation_LandscapeRight = 4,
};

struct AppEvent
{
	AppEventType eType = eAppEvent_None;
	uint64_t nTouchId = 0;  // touches: the same from press to release
	float fX = 0.0f;        // touches: view points from the top-left corner of the window
	float fY = 0.0f;
	int nOrientation = 0;   // eAppEvent_Orientation: a DeviceOrientation
	int nKey = eAppKey_None;   // eAppEvent_Key: an AppKey
	// eAppEvent_Text: the code points of one platform text event (its 31 bytes give at most 31).
	static constexpr int k_nMaxTextLength = 31;
	int nTextLength = 0;
	char32_t text[k_nMaxTextLength] = {};
};

// Touch identities of the mouse: the left button is one finger; holding the right button leaves a
// second finger resting where it was pressed, so that two-finger gestures can be played.
constexpr uint64_t k_nMouseFingerId = 0xFFFFFFFF00000001ull;
constexpr uint64_t k_nMouseRestingFingerId = 0xFFFFFFFF00000002ull;

// Takes the next event for the window from the platform's queue; false when there is none.
// Events of the platform that mean nothing to the game are skipped. Touch screens report each
// finger by its own identity; a platform touch with the mouse's identities cannot occur.
bool AppEvents_Poll(const GLWindow& window, AppEvent* pEvent);

// Forgets the mouse's fingers (after the game has been told every touch is cancelled).
void AppEvents_ResetMouse();
