#pragma once

#include "ScreenFixture.h"

#include "screens/UiFormZembra.h"
#include "ui/UiControlPanel.h"

#include <string>
#include <vector>

// One line of a book as the player sees it.
struct BookLine
{
	std::wstring text;
	int x = 0;
	int y = 0;
	float fAlpha = 1.0f;
};

// The lines of an open book's panel, in the order they were added.
inline std::vector<BookLine> BookLines(const UiFormZembra& form)
{
	std::vector<BookLine> lines;
	if (!form.pPanel)
		return lines;
	for (const UiControl* pControl : form.pPanel->ownedChildren)
	{
		const auto* pLabel = dynamic_cast<const UiControlLabel*>(pControl);
		if (pLabel)
			lines.push_back({ScreenFixture::Text(pLabel->text), pLabel->nX, pLabel->nY, pLabel->fAlpha});
	}
	return lines;
}

// The bottom of the panel's scroll range: the extent the book set.
inline int BookExtent(const UiFormZembra& form)
{
	return form.pPanel ? form.pPanel->scrollMaximumOffset.y + form.pPanel->nHeight : -1;
}

inline std::wstring TextOf(int nTextId)
{
	return ScreenFixture::Text(g_localisationManager.GetText(nTextId));
}
