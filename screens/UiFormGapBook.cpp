#include "screens/UiFormGapBook.h"

#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiControlPanel.h"
#include "world/WorldInfo.h"

namespace
{
constexpr int k_nTextTitle = 447;
constexpr int k_nTextFound = 450;
constexpr int k_nTextNotFound = 451;
constexpr int k_nTextNothingFound = 452;
constexpr int k_nTextBack = 1;
constexpr float k_fNotFoundAlpha = 0.5f;

// The current park's gap flags as the progress record holds them; none without a park. A record
// made for an older park list may hold fewer flags than the loaded list has gaps, so every read
// is bounded by the stored count: a gap beyond it counts as not found.
struct GapFlags
{
	const uint32_t* pnFlags = nullptr;
	int32_t nCount = 0;

	bool IsFound(int i) const { return i >= 0 && i < nCount && pnFlags[i] != 0; }
};

GapFlags CurrentParkGapFlags()
{
	GapFlags flags;
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return flags;
	const Stats::WorldRecord& record = g_stats.aWorld[g_eCurrentWorld];
	if (record.pnGapLanded == nullptr)
		return flags;
	flags.pnFlags = record.pnGapLanded;
	flags.nCount = record.nGapCount;
	return flags;
}
}

UiFormFactory FormFactory_GapBook = {[]() -> UiForm* { return new UiFormGapBook; }};

UiFormGapBook::UiFormGapBook() : UiFormZembra(&FormFactory_GapBook, false)
{
	AddListFrame(Text(k_nTextTitle), Text(k_nTextBack), &FormFactory_Main);

	const GapFlags flags = CurrentParkGapFlags();
	int nFound = 0;
	for (int i = 0; i < flags.nCount; ++i)
		nFound += flags.IsFound(i) ? 1 : 0;
	const int nGaps = g_pGapList ? g_nNumGaps : 0;

	for (int nSection = 0; nSection < 2; ++nSection)
	{
		const bool bFoundSection = nSection == 0;
		AddListLine(Text(bFoundSection ? k_nTextFound : k_nTextNotFound), cursor.x - 15, false);
		if (bFoundSection && nFound == 0)
			AddListLine(Text(k_nTextNothingFound), cursor.x, true);
		for (int i = 0; i < nGaps; ++i)
		{
			if (flags.IsFound(i) != bFoundSection)
				continue;
			UiControlLabel* pRow = AddListLine(WString(g_pGapList[i].szName), cursor.x, false);
			if (!bFoundSection)
				SetControlAlpha(*pRow, k_fNotFoundAlpha);
		}
		cursor.y += 40;
	}
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}
