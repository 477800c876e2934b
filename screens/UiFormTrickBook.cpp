/*
 * Fills a scrolling list from the landed flags in g_stats. The constructor does all the work:
 * AddListFrame sets up the panel and the cursor, then two passes over the same tricks and grinds
 * add one line for each that fits the pass.
 */
#include "screens/UiFormTrickBook.h"

#include "board/TrickTables.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiControlPanel.h"

namespace
{
constexpr int k_nTextTitle = 1572;
constexpr int k_nTextLanded = 1575;
constexpr int k_nTextNotLanded = 1576;
constexpr int k_nTextNothingLanded = 1577;
constexpr int k_nTextBack = 1;
constexpr float k_fNotLandedAlpha = 0.5f;
}

UiFormFactory FormFactory_TrickBook = {[]() -> UiForm* { return new UiFormTrickBook; }};

UiFormTrickBook::UiFormTrickBook() : UiFormZembra(&FormFactory_TrickBook, false)
{
	AddListFrame(Text(k_nTextTitle), Text(k_nTextBack), &FormFactory_Main);

	const int nLanded = Stats::CountTricksAndGrinds();
	for (int nSection = 0; nSection < 2; ++nSection)
	{
		const bool bLandedSection = nSection == 0;
		AddListLine(Text(bLandedSection ? k_nTextLanded : k_nTextNotLanded), cursor.x - 15, false);
		// The note takes the place of an empty first list; it is wrapped, unlike the other lines.
		if (bLandedSection && nLanded == 0)
			AddListLine(Text(k_nTextNothingLanded), cursor.x, true);
		for (int nTrick = 0; nTrick < Stats::k_nNumTricks; ++nTrick)
		{
			// The flag is compared with the pass, so each trick lands in exactly one list: a
			// nonzero flag fits pass 0, zero fits pass 1.
			if ((g_stats.abTrickLanded[nTrick] != 0) != bLandedSection)
				continue;
			// The stance is passed along because a trick's name can depend on it.
			UiControlLabel* pRow = AddListLine(Text(Trick_GetNameId(nTrick, g_bIsGoofy)), cursor.x, false);
			if (!bLandedSection)
				SetControlAlpha(*pRow, k_fNotLandedAlpha);
		}
		// Kind 0 is "no grind": it counts as landed but is never listed.
		for (int nKind = 1; nKind < Stats::k_nNumGrinds; ++nKind)
		{
			if ((g_stats.abGrindLanded[nKind] != 0) != bLandedSection)
				continue;
			UiControlLabel* pRow = AddListLine(Text(Grind_GetNameId(nKind)), cursor.x, false);
			if (!bLandedSection)
				SetControlAlpha(*pRow, k_fNotLandedAlpha);
		}
		cursor.y += 40;
	}
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}
