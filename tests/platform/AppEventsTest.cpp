/*
 * Pushes made-up SDL events into the queue and checks the application events that AppEvents_Poll
 * turns them into. Mouse buttons and fingers become touches, window events become lifecycle
 * events, and text and editing keys come through only while text input is on. Each test pushes its
 * input first and then drains the queue, so one call collects the whole result in order. The
 * fixture opens a window of 64 by 96 points, the size that finger positions are scaled to. A last
 * group of checks covers motion sensors that are not running.
 */
#include "platform/AppEvents.h"
#include "platform/GLWindow.h"
#include "platform/MotionSensors.h"
#include "platform/TextInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The event starts zeroed, and SDL_PushEvent copies it into the queue, so a local variable will
// do. Device 0 stands for a real mouse, as opposed to SDL_TOUCH_MOUSEID.
void PushMouseButton(SDL_Window* pWindow, bool bDown, Uint8 nButton, int x, int y)
{
	SDL_Event event{};
	event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.windowID = SDL_GetWindowID(pWindow);
	event.button.which = 0;
	event.button.button = nButton;
	event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
	event.button.x = x;
	event.button.y = y;
	SDL_PushEvent(&event);
}

// Passing SDL_TOUCH_MOUSEID as nWhich makes the motion look like one SDL derived from a touch
// screen.
void PushMouseMotion(SDL_Window* pWindow, int x, int y, Uint32 nWhich = 0)
{
	SDL_Event event{};
	event.type = SDL_MOUSEMOTION;
	event.motion.windowID = SDL_GetWindowID(pWindow);
	event.motion.which = nWhich;
	event.motion.x = x;
	event.motion.y = y;
	SDL_PushEvent(&event);
}

void PushWindowEvent(SDL_Window* pWindow, Uint8 nEvent)
{
	SDL_Event event{};
	event.type = SDL_WINDOWEVENT;
	event.window.windowID = SDL_GetWindowID(pWindow);
	event.window.event = nEvent;
	SDL_PushEvent(&event);
}

void PushText(SDL_Window* pWindow, const char* szUtf8)
{
	SDL_Event event{};
	event.type = SDL_TEXTINPUT;
	event.text.windowID = SDL_GetWindowID(pWindow);
	// The last byte of the zeroed buffer is never written, so the text stays terminated even when
	// it is cut. SDL2's buffer has 32 bytes, which leaves 31 for text.
	strncpy(event.text.text, szUtf8, sizeof(event.text.text) - 1);
	SDL_PushEvent(&event);
}

void PushKey(SDL_Window* pWindow, SDL_Keycode nKey)
{
	SDL_Event event{};
	event.type = SDL_KEYDOWN;
	event.key.windowID = SDL_GetWindowID(pWindow);
	event.key.state = SDL_PRESSED;
	event.key.keysym.sym = nKey;
	SDL_PushEvent(&event);
}

// Polls until nothing is left. SDL events that have no counterpart are skipped and do not end the
// loop, so those queued behind them still arrive.
std::vector<AppEvent> Drain(const GLWindow& window)
{
	std::vector<AppEvent> events;
	AppEvent event;
	while (AppEvents_Poll(window, &event))
		events.push_back(event);
	return events;
}

}

class AppEventsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(window.Initialise("events", 64, 96, false));
		Drain(window);   // whatever the driver sent while opening
		// The mouse state lives outside the fixture, so a button still held from an earlier test
		// would change this one. It is reset after draining, since the drained events may have
		// touched it too.
		AppEvents_ResetMouse();
	}

	GLWindow window;
};

TEST_F(AppEventsTest, LeftButtonIsOneFingerRightButtonLeavesASecondResting)
{
	SDL_Window* pWindow = window.GetSDLWindow();
	PushMouseMotion(pWindow, 1, 1);                 // no button: not a touch
	PushMouseButton(pWindow, true, SDL_BUTTON_RIGHT, 10, 20);
	PushMouseButton(pWindow, true, SDL_BUTTON_LEFT, 30, 40);
	PushMouseMotion(pWindow, 35, 45);
	PushMouseMotion(pWindow, 36, 46, SDL_TOUCH_MOUSEID);   // made from a touch screen finger
	PushMouseButton(pWindow, false, SDL_BUTTON_RIGHT, 35, 45);
	PushMouseButton(pWindow, false, SDL_BUTTON_LEFT, 36, 47);

	// Seven pushes give five events: the motion with no button down and the motion made from a
	// finger are both dropped.
	const std::vector<AppEvent> events = Drain(window);
	// The loop below indexes the expected table by the number of events received, so a wrong count
	// has to stop the test here.
	ASSERT_EQ(events.size(), 5u);
	const struct
	{
		AppEventType eType;
		uint64_t nId;
		float fX;
		float fY;
	} expected[] = {
		{eAppEvent_TouchBegan, k_nMouseRestingFingerId, 10, 20},
		{eAppEvent_TouchBegan, k_nMouseFingerId, 30, 40},
		{eAppEvent_TouchMoved, k_nMouseFingerId, 35, 45},
		{eAppEvent_TouchEnded, k_nMouseRestingFingerId, 10, 20},   // lifts where it rested
		{eAppEvent_TouchEnded, k_nMouseFingerId, 36, 47},
	};
	for (size_t i = 0; i < events.size(); ++i)
	{
		EXPECT_EQ(events[i].eType, expected[i].eType) << "event " << i;
		EXPECT_EQ(events[i].nTouchId, expected[i].nId) << "event " << i;
		EXPECT_EQ(events[i].fX, expected[i].fX) << "event " << i;
		EXPECT_EQ(events[i].fY, expected[i].fY) << "event " << i;
	}
}

TEST_F(AppEventsTest, WindowEventsBecomeLifecycleEvents)
{
	SDL_Window* pWindow = window.GetSDLWindow();
	PushWindowEvent(pWindow, SDL_WINDOWEVENT_FOCUS_LOST);
	PushWindowEvent(pWindow, SDL_WINDOWEVENT_MOVED);
	PushWindowEvent(pWindow, SDL_WINDOWEVENT_MINIMIZED);
	PushWindowEvent(pWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
	PushWindowEvent(pWindow, SDL_WINDOWEVENT_CLOSE);

	const std::vector<AppEvent> events = Drain(window);
	// Five pushes give four events, because a moved window has no lifecycle event.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].eType, eAppEvent_FocusLost);
	EXPECT_EQ(events[1].eType, eAppEvent_Minimised);
	EXPECT_EQ(events[2].eType, eAppEvent_FocusGained);
	EXPECT_EQ(events[3].eType, eAppEvent_Quit);
}

// The view keeps the size it was laid out at, so a window resized from outside (a window manager
// that ignores the fixed size) is put back: otherwise the picture is cut and a touch no longer
// lands where what it touches is drawn.
TEST_F(AppEventsTest, AWindowResizedFromOutsideGoesBackToTheViewsSize)
{
	SDL_Window* pWindow = window.GetSDLWindow();
	const struct
	{
		// Smaller, larger, only the height changed, and the two sides swapped. Each pass starts
		// from 64 by 96 again because the one before restored it.
		int nWidth;
		int nHeight;
	} sizes[] = {{40, 60}, {200, 300}, {64, 300}, {96, 64}};
	for (const auto& size : sizes)
	{
		// What such a window manager does: the size limits the window asked for count for nothing.
		SDL_SetWindowMinimumSize(pWindow, 1, 1);
		// SDL clamps SDL_SetWindowSize to the window's limits, so without wide limits the resize
		// would not happen.
		SDL_SetWindowMaximumSize(pWindow, 4096, 4096);
		SDL_SetWindowSize(pWindow, size.nWidth, size.nHeight);
		int nWidth = 0;
		int nHeight = 0;
		SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
		ASSERT_EQ(nWidth, size.nWidth) << "the driver did not resize the window";

		// Draining does the work here: the poll handles the resize itself, puts the size back and
		// reports nothing to the application.
		EXPECT_TRUE(Drain(window).empty()) << size.nWidth << " x " << size.nHeight;
		SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
		EXPECT_EQ(nWidth, 64) << size.nWidth << " x " << size.nHeight;
		EXPECT_EQ(nHeight, 96) << size.nWidth << " x " << size.nHeight;
	}
}

TEST_F(AppEventsTest, FingersKeepTheirIdentityInViewPoints)
{
	SDL_Event event{};
	event.type = SDL_FINGERDOWN;
	event.tfinger.fingerId = 42;
	// SDL gives finger positions as fractions of the window, so these come out as 0.5 * 64 = 32
	// and 0.25 * 96 = 24 points.
	event.tfinger.x = 0.5f;
	event.tfinger.y = 0.25f;
	event.tfinger.windowID = SDL_GetWindowID(window.GetSDLWindow());
	SDL_PushEvent(&event);
	// Only the type changes; the finger lifts with the same id and at the same place.
	event.type = SDL_FINGERUP;
	SDL_PushEvent(&event);

	const std::vector<AppEvent> events = Drain(window);
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].eType, eAppEvent_TouchBegan);
	EXPECT_EQ(events[0].nTouchId, 42u);
	EXPECT_EQ(events[0].fX, 32.0f);
	EXPECT_EQ(events[0].fY, 24.0f);
	EXPECT_EQ(events[1].eType, eAppEvent_TouchEnded);
}

TEST(MotionSensorsTest, ReadsZeroFromASensorThatDoesNotRun)
{
	MotionSensors_Stop();
	// The arrays start with values other than zero, so a getter that left them untouched would
	// fail.
	float fRate[3] = {1.0f, 2.0f, 3.0f};
	float fAcceleration[3] = {1.0f, 2.0f, 3.0f};
	MotionSensors_GetRotationRate(fRate);
	MotionSensors_GetAcceleration(fAcceleration);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(fRate[i], 0.0f);
		EXPECT_EQ(fAcceleration[i], 0.0f);
	}
	EXPECT_FALSE(MotionSensors_IsGyroscopeActive());
	EXPECT_FALSE(MotionSensors_IsAccelerometerActive());
}

TEST_F(AppEventsTest, TextAndEditingKeysArriveOnlyWhileTextInputIsOn)
{
	SDL_Window* pWindow = window.GetSDLWindow();
	EXPECT_FALSE(TextInput_IsActive()) << "the window turns the desktop's default off";
	auto PushAll = [pWindow]() {
		// The literal is split because a hex escape takes every hex digit that follows it, and the
		// letter a is one. The bytes C3 A9 are the UTF-8 form of U+00E9.
		PushText(pWindow, "\xC3\xA9" "a");
		PushKey(pWindow, SDLK_BACKSPACE);
		PushKey(pWindow, SDLK_a);   // not an editing key
		PushKey(pWindow, SDLK_RETURN);
		PushKey(pWindow, SDLK_KP_ENTER);
	};
	PushAll();
	// Input that arrives while text input is off is thrown away, not kept: the next drain finds
	// only the second batch.
	EXPECT_TRUE(Drain(window).empty());

	TextInput_Start();
	TextInput_SetRectangle(10, 20, 30, 15);
	PushAll();
	const std::vector<AppEvent> events = Drain(window);
	// Stopped before the first ASSERT, which leaves the test when it fails and would otherwise
	// leave text input on for later tests.
	TextInput_Stop();
	// Five pushes give four events: the letter key is dropped, since its text comes as a text
	// event, and both enter keys become Return.
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].eType, eAppEvent_Text);
	EXPECT_EQ(std::u32string(events[0].text, size_t(events[0].nTextLength)), U"\u00E9a");
	EXPECT_EQ(events[1].eType, eAppEvent_Key);
	EXPECT_EQ(events[1].nKey, eAppKey_Backspace);
	EXPECT_EQ(events[2].nKey, eAppKey_Return);
	EXPECT_EQ(events[3].nKey, eAppKey_Return);

	// A full event of 31 malformed bytes gives 31 replacements, all within the event.
	TextInput_Start();
	// The byte FF never occurs in valid UTF-8, so each one is replaced on its own. One character
	// for each byte is the most an event can hold, which is why the count must equal the limit.
	PushText(pWindow, std::string(31, '\xFF').c_str());
	const std::vector<AppEvent> full = Drain(window);
	TextInput_Stop();
	ASSERT_EQ(full.size(), 1u);
	EXPECT_EQ(full[0].nTextLength, AppEvent::k_nMaxTextLength);
	EXPECT_EQ(full[0].text[30], U'\uFFFD');
}
