#include "platform/AppEvents.h"
#include "platform/GLWindow.h"
#include "platform/TextInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct DecodeCase
{
	const char* szName;
	std::string bytes;
	std::u32string expected;
};

class TextInputDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextInputDecode, GivesCodePointsAndReplacesWhatIsMalformed)
{
	const DecodeCase& c = GetParam();
	char32_t pOut[64] = {};
	const int nCount = TextInput_DecodeUtf8(c.bytes.data(), c.bytes.size(), pOut, 64);
	EXPECT_EQ(std::u32string(pOut, size_t(nCount)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextInput, TextInputDecode, ::testing::Values(
	DecodeCase{"Ascii", "abc", U"abc"},
	DecodeCase{"TwoThreeAndFourBytes", "\xC3\xA9\xE2\x82\xAC\xE6\xBC\xA2\xF0\x9F\x9B\xB9", U"\u00E9\u20AC\u6F22\U0001F6F9"},
	DecodeCase{"StrayContinuation", "a\x80" "b", U"a\uFFFDb"},
	DecodeCase{"CutShortBeforeAnAsciiByte", "\xE2\x82" "a", U"\uFFFDa"},
	DecodeCase{"CutShortAtTheEnd", "x\xE6\xBC", U"x\uFFFD"},
	DecodeCase{"Overlong", "\xC0\xAF\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
	DecodeCase{"InvalidLeadBytes", "\xF8\xFF", U"\uFFFD\uFFFD"},
	DecodeCase{"StopsAtZero", std::string("ab\0cd", 5), U"ab"}),
	[](const auto& info) { return std::string(info.param.szName); });

TEST(TextInput, NeverWritesMoreThanItsCapacity)
{
	char32_t pOut[4] = {1, 2, 3, 4};
	EXPECT_EQ(TextInput_DecodeUtf8("abcdef", 6, pOut, 3), 3);
	EXPECT_EQ(pOut[2], U'c');
	EXPECT_EQ(pOut[3], char32_t(4));
	EXPECT_EQ(TextInput_DecodeUtf8("abc", 3, pOut, 0), 0);
	EXPECT_EQ(TextInput_DecodeUtf8(nullptr, 3, pOut, 4), 0);
}

std::vector<AppEvent> Drain(const GLWindow& window)
{
	std::vector<AppEvent> events;
	AppEvent event;
	while (AppEvents_Poll(window, &event))
		events.push_back(event);
	return events;
}

void PushText(SDL_Window* pWindow, const char* szUtf8)
{
	SDL_Event event{};
	event.type = SDL_TEXTINPUT;
	event.text.windowID = SDL_GetWindowID(pWindow);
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

void PushAll(SDL_Window* pWindow)
{
	PushText(pWindow, "\xC3\xA9" "a");
	PushKey(pWindow, SDLK_BACKSPACE);
	PushKey(pWindow, SDLK_a);   // not an editing key
	PushKey(pWindow, SDLK_RETURN);
	PushKey(pWindow, SDLK_KP_ENTER);
}

}

TEST(TextInputEvents, ArriveOnlyWhileTextInputIsOn)
{
	GLWindow window;
	ASSERT_TRUE(window.Initialise("text", 64, 96, false));
	EXPECT_FALSE(TextInput_IsActive()) << "the window turns the desktop's default off";
	Drain(window);

	PushAll(window.GetSDLWindow());
	EXPECT_TRUE(Drain(window).empty());

	TextInput_Start();
	TextInput_SetRectangle(10, 20, 30, 15);
	PushAll(window.GetSDLWindow());
	const std::vector<AppEvent> events = Drain(window);
	TextInput_Stop();
	ASSERT_EQ(events.size(), 4u);
	EXPECT_EQ(events[0].eType, eAppEvent_Text);
	EXPECT_EQ(std::u32string(events[0].text, size_t(events[0].nTextLength)), U"\u00E9a");
	EXPECT_EQ(events[1].eType, eAppEvent_Key);
	EXPECT_EQ(events[1].nKey, eAppKey_Backspace);
	EXPECT_EQ(events[2].nKey, eAppKey_Return);
	EXPECT_EQ(events[3].nKey, eAppKey_Return);

	// A full event of 31 malformed bytes gives 31 replacements, all within the event.
	TextInput_Start();
	PushText(window.GetSDLWindow(), std::string(31, '\xFF').c_str());
	const std::vector<AppEvent> full = Drain(window);
	TextInput_Stop();
	ASSERT_EQ(full.size(), 1u);
	EXPECT_EQ(full[0].nTextLength, AppEvent::k_nMaxTextLength);
	EXPECT_EQ(full[0].text[30], U'\uFFFD');
	window.Finalise();
}
