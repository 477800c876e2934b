#pragma once

#include "screens/UiFormZembra.h"

// The help page: headings, paragraphs and the pictures of four HUD buttons beside the paragraphs
// that explain them, on one scrolling panel that owns every control. Each paragraph is exactly as
// tall as its text, so a longer translation pushes everything below it down.
class UiFormHelp : public UiFormZembra
{
public:
	UiFormHelp();

	// One wrapped paragraph at the layout cursor; the cursor moves below it, 10 units apart.
	void AddHelpText(const WString& text);

private:
	void AddHeading(const WString& text);
	// A HUD button's picture beside the first line of the paragraph that follows it.
	void AddPicture(const PackedImageCoords& image);
};
