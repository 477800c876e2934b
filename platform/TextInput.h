#pragma once

#include <cstddef>

// Typing through the platform: while text input is on, the platform delivers the characters the
// player types (through its input method, so composed and non-Latin text arrives too) and the
// editing keys as application events. Off by default; the field being edited turns it on.
void TextInput_Start();
void TextInput_Stop();
bool TextInput_IsActive();
// Where the text is being edited, in view points, so that an input method's candidate window
// opens beside it.
void TextInput_SetRectangle(int x, int y, int nWidth, int nHeight);

// Decodes UTF-8 into code points: at most nCapacity are written and their count returned. A byte
// that does not start a well-formed sequence (a stray continuation, an overlong form, a surrogate,
// a value beyond U+10FFFF, a sequence cut short) becomes one U+FFFD, and decoding goes on after the
// bytes that were still valid. Stops at a zero byte or after nBytes.
int TextInput_DecodeUtf8(const char* pText, size_t nBytes, char32_t* pOut, int nCapacity);
