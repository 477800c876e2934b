#pragma once

#include "ui/UiColour.h"

#include <cstdint>
#include <string>
#include <vector>

// The one field the player types text into (account names, passwords, search texts). The rest of
// the interface is drawn in UI units by the UI renderer; this field lives in the view's points,
// laid over the control it serves and moved out of the way of a shown keyboard. It is a model
// with its own drawing: the keyboard glue (Keyboard.h) places it and turns editing on and off.
class TextField
{
public:
	enum Alignment
	{
		eAlign_Left = 0,
		eAlign_Centre = 1,
	};

	// The transform is either a translation or a rotation about the frame's centre; setting one
	// replaces the other.
	void SetTranslation(float x, float y);
	void SetRotation(float fRadians);

	// Whether a point in view points lies in the frame under the transform.
	bool Contains(float x, float y) const;
	// The frame's top-left corner after a translation (a rotated field keeps its frame's corner).
	float GetShownX() const { return fX + fTranslateX; }
	float GetShownY() const { return fY + fTranslateY; }

	// Draws the field over the finished picture of a view of fViewWidth x fViewHeight points: its
	// box (background and border), then, when a UI manager serves a default font, its text or
	// grey hint and, while editing, the caret. Nothing while it is in no view.
	void Draw(float fViewWidth, float fViewHeight);

	float fX = 0.0f;              // frame, view points
	float fY = 0.0f;
	float fWidth = 0.0f;
	float fHeight = 0.0f;
	float fTranslateX = 0.0f;
	float fTranslateY = 0.0f;
	float fRotation = 0.0f;       // radians
	float fFontSize = 17.0f;      // points
	std::u32string text;
	std::u32string hint;
	int nAlignment = eAlign_Left;
	UiColour background = {1.0f, 1.0f, 1.0f, 0.0f};
	bool bBorder = false;
	bool bOpaque = false;
	float fAlpha = 1.0f;
	bool bInView = false;         // in the root view, so shown and touchable
	bool bEditing = false;        // the player is typing into it

	// Diagnostics: draw calls the field has made.
	uint32_t nDrawCalls = 0;

private:
	std::vector<wchar_t> drawText;   // the text to draw, without control characters
};

// The application's one text field.
extern TextField g_textBox;
