/*
 * Drives the on-screen keyboard and its single text field through the Keyboard_ functions, then
 * reads the globals they leave behind: g_textBox, the keyboard height and the flags. The view is
 * measured in points and the UI in units half that size, so bounds and heights change by a factor
 * of two between them. Three callbacks write to a Heard record, which lets the tests check the
 * order of events and the state at that moment. All of this state outlives a test, so the fixture
 * resets it before and after each one.
 */
#include "ui/Keyboard.h"

#include "platform/TextInput.h"
#include "ui/TextField.h"
#include "ui/UiRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What the keyboard callbacks saw when they ran.
struct Heard
{
	std::vector<std::string> calls;
	// Minus one marks a callback that has not run, so a height of 0 read at the end proves that it
	// did.
	int nHeightAtEnd = -1;
	int nUpAtStart = -1;
};
// The callbacks ignore their argument and reach the running fixture's record through this pointer.
// They do not check it for null, so it has to be set whenever they can run.
Heard* s_pHeard = nullptr;

void OnStart(void*)
{
	s_pHeard->calls.push_back("start");
	// Read inside the callback to show that the flag is already up when the start is reported.
	s_pHeard->nUpAtStart = AppleHack_bKeyboardUp;
}

void OnEnd(void*)
{
	s_pHeard->calls.push_back("end");
	s_pHeard->nHeightAtEnd = g_nKeyboardHeight;
}

void OnChange(void*)
{
	s_pHeard->calls.push_back("change");
}

// A 320 x 480-point view with a 640 x 960 UI, a 216-point keyboard, and no field.
class KeyboardTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		// The renderer is a singleton shared with other tests, so its sizes are put back in
		// TearDown.
		nSavedUiWidth = renderer.nUiWidth;
		nSavedUiHeight = renderer.nUiHeight;
		renderer.nUiWidth = 640;
		renderer.nUiHeight = 960;
		Keyboard_SetViewSize(320.0f, 480.0f);
		Keyboard_SetSimulatedKeyboardHeight(216.0f);
		// Reset clears the callbacks, so it has to come before they are installed.
		Reset();
		s_pHeard = &heard;
		g_pfnKeyboardOnStartEditingCallback = OnStart;
		g_pfnKeyboardOnEndEditingCallback = OnEnd;
		g_pfnKeyboardOnChangeCallback = OnChange;
	}

	void TearDown() override
	{
		// Removed while the callbacks and s_pHeard are still set, so that anything it reports
		// lands in a live record. Reset then drops the callbacks before the pointer is cleared.
		Keyboard_RemoveTextbox();
		Reset();
		s_pHeard = nullptr;
		Keyboard_SetSimulatedKeyboardHeight(0.0f);
		UiRenderer::GetInstance().nUiWidth = nSavedUiWidth;
		UiRenderer::GetInstance().nUiHeight = nSavedUiHeight;
	}

	static void Reset()
	{
		g_textBox = TextField();
		g_nKeyboardHeight = 0;
		g_bKeyboardHasDefaultBounds = 0;
		g_bKeyboardAutoClose = 0;
		AppleHack_bKeyboardUp = 0;
		g_pfnKeyboardOnStartEditingCallback = nullptr;
		g_pfnKeyboardOnEndEditingCallback = nullptr;
		g_pfnKeyboardOnChangeCallback = nullptr;
	}

	Heard heard;
	int nSavedUiWidth = 0;
	int nSavedUiHeight = 0;
};

}

TEST_F(KeyboardTest, StartPutsAnEmptyFieldAtTheDefaultPlace)
{
	// Every property set here differs from what Start should leave, so the checks show a real
	// reset.
	g_textBox.text = U"old";
	g_textBox.hint = U"hint";
	g_textBox.nAlignment = TextField::eAlign_Centre;
	g_textBox.fAlpha = 0.3f;
	g_bKeyboardAutoClose = 1;
	Keyboard_Start();
	// Equal margins at the sides: 12.25 + 295.5 + 12.25 = 320. The lower edge is at 447.5 + 27.5 =
	// 475, five points above the bottom of the view.
	EXPECT_FLOAT_EQ(g_textBox.fX, 12.25f);
	EXPECT_FLOAT_EQ(g_textBox.fY, 447.5f);
	EXPECT_FLOAT_EQ(g_textBox.fWidth, 295.5f);
	EXPECT_FLOAT_EQ(g_textBox.fHeight, 27.5f);
	EXPECT_FLOAT_EQ(g_textBox.fFontSize, 17.875f);
	EXPECT_EQ(g_textBox.fTranslateY, 0.0f);
	EXPECT_TRUE(g_textBox.bInView);
	EXPECT_TRUE(g_textBox.text.empty());
	EXPECT_TRUE(g_textBox.hint.empty());
	EXPECT_EQ(g_textBox.nAlignment, TextField::eAlign_Left);
	EXPECT_EQ(g_textBox.background, UiColour::WHITE);
	EXPECT_TRUE(g_textBox.bBorder);
	EXPECT_TRUE(g_textBox.bOpaque);
	EXPECT_EQ(g_textBox.fAlpha, 1.0f);
	EXPECT_EQ(g_bKeyboardHasDefaultBounds, 0);
	EXPECT_EQ(g_bKeyboardAutoClose, 0);
	EXPECT_TRUE(heard.calls.empty());
}

TEST_F(KeyboardTest, AFieldAtItsDefaultPlaceRidesOnTheKeyboard)
{
	Keyboard_Start();
	Keyboard_BeginEditing();
	EXPECT_TRUE(g_textBox.bEditing);
	EXPECT_TRUE(TextInput_IsActive());
	// The height is in UI units, 216 x 960 / 480 = 432, while the field's lift stays in points.
	EXPECT_EQ(g_nKeyboardHeight, 432);
	EXPECT_EQ(g_textBox.fTranslateY, -216.0f);
	EXPECT_EQ(AppleHack_bKeyboardUp, 1);
	EXPECT_EQ(heard.nUpAtStart, 1);

	// Starting over while the keyboard is up lifts the new field at once.
	Keyboard_Start();
	EXPECT_EQ(g_textBox.fTranslateY, -216.0f);

	Keyboard_EndEditing();
	EXPECT_FALSE(TextInput_IsActive());
	EXPECT_EQ(AppleHack_bKeyboardUp, 0);
	EXPECT_EQ(g_textBox.fTranslateY, 0.0f);
	EXPECT_EQ(g_nKeyboardHeight, 0);
	EXPECT_EQ(heard.nHeightAtEnd, 0);
	EXPECT_EQ(heard.calls, (std::vector<std::string>{"start", "end"}));
}

TEST_F(KeyboardTest, AFieldPlacedByBoundsStaysWhereItIs)
{
	Keyboard_Start();
	Keyboard_SetTextboxBounds(40.0f, 300.0f, 560.0f, 55.0f);
	// Giving bounds sets this flag to 1, where Start leaves 0; with it set, the keyboard does not
	// lift the field.
	EXPECT_EQ(g_bKeyboardHasDefaultBounds, 1);
	// UI units become points: 40 x 320 / 640 = 20, and 300 x 480 / 960 = 150.
	EXPECT_FLOAT_EQ(g_textBox.fX, 20.0f);
	EXPECT_FLOAT_EQ(g_textBox.fY, 150.0f);
	Keyboard_BeginEditing();
	EXPECT_EQ(g_textBox.fTranslateY, 0.0f);
	EXPECT_EQ(g_nKeyboardHeight, 432);
	Keyboard_EndEditing();
	EXPECT_EQ(g_textBox.fTranslateY, 0.0f);
	EXPECT_FLOAT_EQ(g_textBox.fY, 150.0f);
}

TEST_F(KeyboardTest, StartAndEndEachRunOnce)
{
	Keyboard_Start();
	EXPECT_FALSE(Keyboard_OnPress(10.0f, 10.0f));
	// Inside the resting field, so this press starts editing and lifts the field from 447.5-475 to
	// 231.5-259. That is why y 470 misses next and y 250 hits.
	EXPECT_TRUE(Keyboard_OnPress(20.0f, 460.0f));
	EXPECT_FALSE(Keyboard_OnPress(300.0f, 470.0f)) << "the field has risen with the keyboard";
	EXPECT_TRUE(Keyboard_OnPress(300.0f, 250.0f));   // a second press on the field
	// Beginning while already editing, ending twice and removing an ended field must add no
	// further reports.
	Keyboard_BeginEditing();
	Keyboard_EndEditing();
	Keyboard_EndEditing();
	Keyboard_RemoveTextbox();
	EXPECT_EQ(heard.calls, (std::vector<std::string>{"start", "end"}));
	EXPECT_FALSE(Keyboard_OnPress(20.0f, 460.0f)) << "a field in no view takes no press";
}

struct ReturnCase
{
	uint8_t bAutoClose;
	bool bStaysInView;
};

// KeyboardTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class KeyboardReturn : public KeyboardTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(KeyboardReturn, EndsEditingAndTheAutoCloseFlagDecidesWhetherTheFieldStays)
{
	Keyboard_Start();
	// Set after Start, which clears the flag.
	g_bKeyboardAutoClose = GetParam().bAutoClose;
	Keyboard_BeginEditing();
	Keyboard_OnReturn();
	EXPECT_FALSE(g_textBox.bEditing);
	EXPECT_EQ(g_textBox.bInView, GetParam().bStaysInView);
	EXPECT_EQ(heard.calls, (std::vector<std::string>{"start", "end"}));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardReturn, ::testing::Values(ReturnCase{1, true}, ReturnCase{0, false}));

TEST_F(KeyboardTest, TypedTextIsAppendedAndEachChangeIsTold)
{
	Keyboard_Start();
	Keyboard_OnText(U"x", 1);
	EXPECT_TRUE(g_textBox.text.empty()) << "nothing is typed before editing starts";
	Keyboard_BeginEditing();
	heard.calls.clear();
	// Each string is one character of two or three UTF-8 bytes and goes in by its own call, hence
	// three change reports.
	for (const char* szBytes : {"\xC3\xA9", "\xE2\x82\xAC", "\xE6\xBC\xA2"})
	{
		char32_t pCodes[8];
		const int nCount = TextInput_DecodeUtf8(szBytes, strlen(szBytes), pCodes, 8);
		Keyboard_OnText(pCodes, nCount);
	}
	EXPECT_EQ(g_textBox.text, U"\u00E9\u20AC\u6F22");
	EXPECT_EQ(heard.calls, (std::vector<std::string>(3, "change")));

	char32_t pCodes[8];
	// The byte 0xFF cannot occur in UTF-8 and arrives as the one replacement character U+FFFD.
	Keyboard_OnText(pCodes, TextInput_DecodeUtf8("\xFF", 1, pCodes, 8));
	Keyboard_OnText(U"\x01\x0A", 2);   // control characters: no change
	EXPECT_EQ(g_textBox.text, U"\u00E9\u20AC\u6F22\uFFFD");
	Keyboard_OnBackspace();
	Keyboard_OnBackspace();
	EXPECT_EQ(g_textBox.text, U"\u00E9\u20AC");
	// Three typed characters, one replacement and two backspaces; the control characters add none.
	EXPECT_EQ(heard.calls.size(), 6u);

	// A change made by code is not the player's.
	heard.calls.clear();
	Keyboard_Start();
	Keyboard_OnBackspace();
	EXPECT_TRUE(heard.calls.empty());
}

TEST_F(KeyboardTest, ARotatedUiTurnsTheFieldAndItsTouchArea)
{
	Keyboard_Start();
	g_textBox.SetRotation(1.5707963f);
	// Centre (160, 461.25); turned upright, the 295.5 x 27.5 field is 27.5 wide and 295.5 high.
	EXPECT_TRUE(g_textBox.Contains(160.0f, 461.25f + 140.0f));
	// Half the turned width is 13.75 points, so 100 across misses, while 13 across and 140 up (of
	// 147.75) hits.
	EXPECT_FALSE(g_textBox.Contains(160.0f + 100.0f, 461.25f));
	EXPECT_TRUE(g_textBox.Contains(160.0f + 13.0f, 461.25f - 140.0f));
}

struct WideCase
{
	const char* szName;
	// Tells a null pointer from text that is merely empty; both have to give an empty string.
	bool bNoText;
	std::u32string text;
	std::wstring expected;
};

class KeyboardWide : public ::testing::TestWithParam<WideCase> {};

TEST_P(KeyboardWide, TextBecomesAWideStringOfTheCharactersCopied)
{
	const WideCase& c = GetParam();
	const WString wide = c.bNoText ? NSStringToStringW(nullptr, 0) : NSStringToStringW(c.text.data(), c.text.size());
	EXPECT_EQ(wide.GetLength(), c.expected.size());
	EXPECT_EQ(std::wstring(wide.GetChars()), c.expected);
	EXPECT_EQ(wide.GetChars()[wide.GetLength()], L'\0');
	EXPECT_EQ(wide.GetLengthWord() & ~WString::k_nLengthMask, 0u);
}

// The explicit length of 3 keeps the b behind the embedded zero in the source; the copy stops at
// that zero, leaving length 1.
INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardWide, ::testing::Values(
	WideCase{"NoText", true, U"", L""},
	WideCase{"Empty", false, U"", L""},
	WideCase{"Abc", false, U"abc", L"abc"},
	WideCase{"EmbeddedZero", false, std::u32string(U"a\0b", 3), L"a"},
	WideCase{"BeyondSixteenBits", false, U"\U0001F6F9", L"\U0001F6F9"}),
	[](const auto& info) { return std::string(info.param.szName); });
