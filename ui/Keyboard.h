#pragma once

#include "media/WString.h"

#include <cstddef>
#include <cstdint>

// The glue between the text field (TextField.h) and the UI: it resets and places the field in UI
// units, lifts a field at its default place above a shown keyboard, keeps the keyboard's height in
// UI units, and tells the text input control's three callbacks when the keyboard has appeared,
// is about to disappear, and when the player has changed the text.
//
// The platform has no on-screen keyboard here: editing turns the platform's text input on, and a
// keyboard of the view's width and a configurable height (0 on a desktop) is reported as shown.
// Main thread only.

extern int32_t g_nKeyboardHeight;                  // UI units; 0 while no keyboard is shown
extern uint8_t g_bKeyboardHasDefaultBounds;        // 1: placed by SetTextboxBounds, stays put
extern uint8_t g_bKeyboardAutoClose;               // 1: return and the end of editing keep the field
extern void (*g_pfnKeyboardOnStartEditingCallback)(void*);
extern void (*g_pfnKeyboardOnEndEditingCallback)(void*);
extern void (*g_pfnKeyboardOnChangeCallback)(void*);
extern uint8_t AppleHack_bKeyboardUp;              // 1 while the keyboard is shown
extern int32_t g_eKeyboardType;                    // 0: the plain keyboard

// The field, empty and left-aligned, in the view at its default place: a bar near the bottom of
// the UI, lifted above a keyboard that is already shown.
void Keyboard_Start();
// Places the field over a rectangle in UI units (turned with the UI when it is rotated); it then
// stays there whatever the keyboard does.
void Keyboard_SetTextboxBounds(float x, float y, float fWidth, float fHeight);
// The keyboard's size in view points; only the height is kept, in UI units.
void Keyboard_SetKeyboardSize(float fWidth, float fHeight);

// The view's size in points, told by the view.
void Keyboard_SetViewSize(float fWidth, float fHeight);
// The height in points of the keyboard that editing shows (0 on a desktop).
void Keyboard_SetSimulatedKeyboardHeight(float fHeight);

// The handlers of the field's and the keyboard's events.
void Keyboard_KeyboardWasShown(float fKeyboardWidth, float fKeyboardHeight);
void Keyboard_KeyboardWillBeHidden();
void Keyboard_TextDidChange();
bool Keyboard_TextFieldShouldReturn();
bool Keyboard_TextFieldShouldEndEditing();

// Editing, as the view drives it. A press at a point in view points: true, and editing starts,
// when it lands on the field in its view (the press then belongs to the field).
bool Keyboard_OnPress(float x, float y);
void Keyboard_BeginEditing();
// Ends editing once: the should-end rule, the keyboard hides, text input goes off.
void Keyboard_EndEditing();
// Takes the field out of its view, ending an edit first.
void Keyboard_RemoveTextbox();
// Typed characters are appended; control characters are dropped.
void Keyboard_OnText(const char32_t* pText, int nLength);
void Keyboard_OnBackspace();
void Keyboard_OnReturn();
// Draws the field over the finished picture.
void Keyboard_DrawTextbox();

// Wide text from the field's text: no text gives the empty text; a zero character ends the copy,
// and the length counts the characters copied.
WString NSStringToStringW(const char32_t* pText, size_t nLength);
