/*
 * Runs the on-screen text box and its editing state on top of the platform's text input. Callers
 * place the box in UI units, while g_textBox holds view units, so positions and the keyboard
 * height are scaled between the two. A press on the box begins editing, typed text then changes
 * the box, and return or removal ends editing; the callbacks tell the game of start, change and
 * end. Text and backspaces are ignored unless the box is being edited.
 */
#include "ui/Keyboard.h"

#include "platform/TextInput.h"
#include "ui/TextField.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <vector>

int32_t g_nKeyboardHeight = 0;
uint8_t g_bKeyboardHasDefaultBounds = 0;
uint8_t g_bKeyboardAutoClose = 0;
void (*g_pfnKeyboardOnStartEditingCallback)(void*) = nullptr;
void (*g_pfnKeyboardOnEndEditingCallback)(void*) = nullptr;
void (*g_pfnKeyboardOnChangeCallback)(void*) = nullptr;
uint8_t AppleHack_bKeyboardUp = 0;
int32_t g_eKeyboardType = 0;

namespace
{

constexpr float k_fDegreesToRadians = 0.017453279f;

float s_fViewWidth = 320.0f;
float s_fViewHeight = 480.0f;
float s_fSimulatedKeyboardHeight = 0.0f;

float UiWidth()
{
	return float(UiRenderer::GetInstance().nUiWidth);
}

float UiHeight()
{
	return float(UiRenderer::GetInstance().nUiHeight);
}

void RunCallback(void (*pfnCallback)(void*))
{
	if (pfnCallback)
		pfnCallback(nullptr);
}

}

void Keyboard_SetViewSize(float fWidth, float fHeight)
{
	s_fViewWidth = fWidth;
	s_fViewHeight = fHeight;
}

void Keyboard_SetSimulatedKeyboardHeight(float fHeight)
{
	s_fSimulatedKeyboardHeight = fHeight;
}

void Keyboard_SetTextboxBounds(float x, float y, float fWidth, float fHeight)
{
	// View units per UI unit: with a view 320 wide and a UI 640 wide, x = 100 becomes 50.
	const float sx = s_fViewWidth / UiWidth();
	const float sy = s_fViewHeight / UiHeight();
	g_textBox.SetTranslation(0.0f, 0.0f);
	g_textBox.fX = x * sx;
	g_textBox.fY = y * sy;
	g_textBox.fWidth = fWidth * sx;
	g_textBox.fHeight = fHeight * sy;
	g_textBox.fFontSize = fHeight * 0.65f * sy;
	const float fAngle = g_pUiManagerBase ? g_pUiManagerBase->fUiRotation : 0.0f;
	if (fAngle != 0.0f)
		g_textBox.SetRotation(fAngle * k_fDegreesToRadians);
	// Marks the bounds as set by the caller, so showing or hiding the keyboard no longer moves the
	// box.
	g_bKeyboardHasDefaultBounds = 1;
}

void Keyboard_Start()
{
	g_eKeyboardType = 0;
	g_textBox.text.clear();
	g_textBox.hint.clear();
	g_textBox.nAlignment = TextField::eAlign_Left;
	g_textBox.bInView = true;
	g_textBox.background = {1.0f, 1.0f, 1.0f, 1.0f};
	g_textBox.bBorder = true;
	g_textBox.bOpaque = true;
	g_textBox.fAlpha = 1.0f;
	Keyboard_SetTextboxBounds(24.5f, UiHeight() - 65.0f, UiWidth() - 49.0f, 55.0f);
	// g_nKeyboardHeight is in UI units. With a view 480 high, a UI 960 high and a keyboard of 200,
	// the box rises by 100, cut to a whole number.
	const float fLift = float(int(s_fViewHeight * float(g_nKeyboardHeight) / UiHeight()));
	g_textBox.SetTranslation(0.0f, -fLift);
	// Must follow Keyboard_SetTextboxBounds, which sets this flag; cleared, it lets the box move
	// with the keyboard again.
	g_bKeyboardHasDefaultBounds = 0;
	g_bKeyboardAutoClose = 0;
}

void Keyboard_SetKeyboardSize(float, float fHeight)
{
	// The opposite scaling to the box's: a height in view units is kept in UI units.
	g_nKeyboardHeight = int32_t(UiHeight() / s_fViewHeight * fHeight);
}

void Keyboard_KeyboardWasShown(float fKeyboardWidth, float fKeyboardHeight)
{
	if (!g_bKeyboardHasDefaultBounds)
		g_textBox.SetTranslation(0.0f, -fKeyboardHeight);
	Keyboard_SetKeyboardSize(fKeyboardWidth, fKeyboardHeight);
	AppleHack_bKeyboardUp = 1;
	RunCallback(g_pfnKeyboardOnStartEditingCallback);
}

void Keyboard_KeyboardWillBeHidden()
{
	AppleHack_bKeyboardUp = 0;
	if (!g_bKeyboardHasDefaultBounds)
		g_textBox.SetTranslation(0.0f, 0.0f);
	Keyboard_SetKeyboardSize(0.0f, 0.0f);
	RunCallback(g_pfnKeyboardOnEndEditingCallback);
}

void Keyboard_TextDidChange()
{
	RunCallback(g_pfnKeyboardOnChangeCallback);
}

bool Keyboard_TextFieldShouldEndEditing()
{
	// Without auto-close, the box disappears when editing ends, and a press cannot start it again
	// until bInView is set.
	if (!g_bKeyboardAutoClose)
		g_textBox.bInView = false;
	return true;
}

bool Keyboard_TextFieldShouldReturn()
{
	Keyboard_EndEditing();
	return true;
}

bool Keyboard_OnPress(float x, float y)
{
	if (!g_textBox.bInView || !g_textBox.Contains(x, y))
		return false;
	Keyboard_BeginEditing();
	return true;
}

void Keyboard_BeginEditing()
{
	if (g_textBox.bEditing || !g_textBox.bInView)
		return;
	g_textBox.bEditing = true;
	TextInput_Start();
	TextInput_SetRectangle(int(g_textBox.GetShownX()), int(g_textBox.GetShownY()), int(g_textBox.fWidth),
		int(g_textBox.fHeight));
	Keyboard_KeyboardWasShown(s_fViewWidth, s_fSimulatedKeyboardHeight);
}

void Keyboard_EndEditing()
{
	if (!g_textBox.bEditing)
		return;
	// Cleared before the calls below, so an end callback that calls Keyboard_EndEditing again
	// returns at once instead of recursing.
	g_textBox.bEditing = false;
	Keyboard_TextFieldShouldEndEditing();
	Keyboard_KeyboardWillBeHidden();
	TextInput_Stop();
}

void Keyboard_RemoveTextbox()
{
	// Hidden first, so the box is gone even with auto-close set or when it was not being edited,
	// and the end callback already sees it out of view.
	g_textBox.bInView = false;
	Keyboard_EndEditing();
}

void Keyboard_OnText(const char32_t* pText, int nLength)
{
	if (!g_textBox.bEditing || !pText)
		return;
	bool bChanged = false;
	for (int n = 0; n < nLength; ++n)
	{
		// Control characters and delete are not text; backspace and return have their own
		// handlers.
		if (pText[n] < 32 || pText[n] == 127)
			continue;
		g_textBox.text.push_back(pText[n]);
		bChanged = true;
	}
	// One change callback for the whole batch, and none if every character was skipped.
	if (bChanged)
		Keyboard_TextDidChange();
}

void Keyboard_OnBackspace()
{
	if (!g_textBox.bEditing || g_textBox.text.empty())
		return;
	g_textBox.text.pop_back();
	Keyboard_TextDidChange();
}

void Keyboard_OnReturn()
{
	if (g_textBox.bEditing)
		Keyboard_TextFieldShouldReturn();
}

void Keyboard_DrawTextbox()
{
	g_textBox.Draw(s_fViewWidth, s_fViewHeight);
}

WString NSStringToStringW(const char32_t* pText, size_t nLength)
{
	WString result;
	if (!pText || nLength == 0)
		return result;
	std::vector<wchar_t> chars;
	chars.reserve(nLength + 1);
	for (size_t n = 0; n < nLength && pText[n] != 0; ++n)
		chars.push_back(wchar_t(pText[n]));
	// The input may end by its length alone, so the copy gets the terminator that the assignment
	// from a plain pointer relies on. A zero inside the input ends the text early.
	chars.push_back(0);
	result = chars.data();
	return result;
}
