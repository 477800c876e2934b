/*
 * Builds the scrolling list of parks, keeps each row's text and brightness in step with the
 * download state behind it, and carries out the change to the park picked. The constructor fills
 * the rows through ReCreateItems and Update refreshes them each frame; both read the state from
 * ShownStatus, which chooses between a park's own pack and a bundle. Row clicks and OpenNewLevel
 * go through MayChangeTo before a change begins. The accepted park waits in s_nNewLevel, because
 * ChangeWorld runs later as a callback without arguments and reads it there.
 */
#include "screens/UiFormSkateparks.h"

#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/StoreItems.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "ui/UiAnimator.h"
#include "ui/UiControlPanel.h"

#include <cstdint>

namespace
{

enum SkateparksText : int
{
	eTextBack = 1,
	eTextTutorialsWarning = 1520,
	eTextTitle = 1521,
	eTextHere = 1524,
	eTextDownloading = 1525,
	eTextDownloadFailed = 1529,
};

constexpr float k_fDimmed = 0.5f;
constexpr int k_nBottomButtonWidth = 295;
// The current park's description, its note included, is cut to this many characters.
constexpr int k_nDescriptionChars = 256;

// A bundle installs the content of several parks' packs at once.
struct Bundle
{
	int32_t nPack;
	int32_t anMembers[6];
};
constexpr Bundle k_aBundles[] = {
	{19, {3, 5, 6, 7, 8, 16}},
	{20, {9, 11, 12, 13, 14, 18}},
	{26, {21, 23, 24, -1, -1, -1}},
};

// The park change's park: the last one asked for.
int s_nNewLevel = 0;

const WorldInfo* Park(int nPark)
{
	return nPark >= 0 && nPark < k_nNumWorlds ? &g_pWorldInfo[nPark] : nullptr;
}

// An index outside the table, or a null or empty display name, means no row.
bool HasRow(int nPark)
{
	const WorldInfo* pPark = Park(nPark);
	return pPark && pPark->szDisplayName && pPark->szDisplayName[0] != '\0';
}

const Bundle* BundleCarrying(int32_t nPack)
{
	for (const Bundle& bundle : k_aBundles)
	{
		for (int32_t nMember : bundle.anMembers)
		{
			// Testing for a negative member keeps a pack id of -1 from matching the padding of the
			// third bundle. Pack 12 finds bundle 20, while pack 4 finds none.
			if (nMember >= 0 && nMember == nPack)
				return &bundle;
		}
	}
	return nullptr;
}

StoreDownloadInformation StatusOf(const StoreItemInfo* pPack)
{
	return pPack ? Store_GetDownloadStatus(pPack->szPackName) : StoreDownloadInformation();
}

// The download state a park's row shows and the pack it belongs to (null for none).
StoreDownloadInformation ShownStatus(int nPark, const StoreItemInfo** ppPack)
{
	*ppPack = nullptr;
	const WorldInfo* pPark = Park(nPark);
	if (!pPark)
		return StoreDownloadInformation();
	const StoreItemInfo* pOwn = StoreItems_FindPackById(pPark->nContentPackId);
	*ppPack = pOwn;
	const StoreDownloadInformation own = StatusOf(pOwn);
	const Bundle* pBundle = pOwn ? BundleCarrying(pPark->nContentPackId) : nullptr;
	if (!pBundle)
		return own;
	const StoreItemInfo* pBundlePack = StoreItems_FindPackById(pBundle->nPack);
	const StoreDownloadInformation bundle = StatusOf(pBundlePack);
	// A bundle that is downloading or installed wins even over a failed own pack, and any bundle
	// state wins when the own pack has had no download. An installed own pack stands against a
	// failed bundle. The pack pointer moves together with the state, so that a retry fetches the
	// pack whose failure the row shows.
	if (bundle.nStatus == eStoreDownload_Downloading || bundle.nStatus == eStoreDownload_Installed
		|| own.nStatus == eStoreDownload_None)
	{
		*ppPack = pBundlePack;
		return bundle;
	}
	return own;
}

// Whether the label already shows the 8-bit text as its wide form (byte 0x80 the euro sign).
bool ShowsWidened(const WString& text, const char* sz)
{
	const wchar_t* pChars = text.GetChars();
	uint32_t n = 0;
	for (; sz[n] != '\0'; ++n)
	{
		// Goes through unsigned char because, where char is signed, a byte such as 0xE9 would turn
		// negative and not match the label's character.
		const unsigned char c = static_cast<unsigned char>(sz[n]);
		const wchar_t w = c == 0x80 ? L'\u20AC' : static_cast<wchar_t>(c);
		// The length is tested before the character is read. A label longer than the text passes
		// this loop and is told apart by the final length comparison.
		if (n >= text.GetLength() || pChars[n] != w)
			return false;
	}
	return n == text.GetLength();
}

bool Shows(const WString& text, const wchar_t* sz)
{
	const wchar_t* pChars = text.GetChars();
	uint32_t n = 0;
	for (; sz[n] != 0; ++n)
	{
		if (n >= text.GetLength() || pChars[n] != sz[n])
			return false;
	}
	return n == text.GetLength();
}

// The current park's description: "<description> (<text 1524>)".
void FormatCurrentDescription(const char* szDescription, wchar_t (&szOut)[k_nDescriptionChars + 1])
{
	wchar_t szWide[k_nDescriptionChars + 1];
	int n = 0;
	for (; szDescription && szDescription[n] != '\0' && n < k_nDescriptionChars; ++n)
	{
		const unsigned char c = static_cast<unsigned char>(szDescription[n]);
		szWide[n] = c == 0x80 ? L'\u20AC' : static_cast<wchar_t>(c);
	}
	szWide[n] = 0;
	kwprintf(szOut, k_nDescriptionChars + 1, L"%ls (%ls)", szWide, Text(eTextHere).GetChars());
}

// The row's own description as the park table has it, also where it only repeats the name:
// every row then reads alike, and a row without one would look like a park whose texts are lost.
const char* ShownDescription(const WorldInfo& park)
{
	return park.szDescription ? park.szDescription : "";
}

// Labels change only when their text does: a list refreshed every frame makes no garbage.
void SetText(UiControlLabel& label, const wchar_t* szText)
{
	if (!Shows(label.text, szText))
		label.text = szText;
}

// The button and the description are separate controls side by side in the panel, so each has to
// be given the alpha.
void SetRowAlpha(UiFormZembra::ButtonWidthDescription& row, float fAlpha)
{
	row.button.SetAlpha(fAlpha);
	UiFormZembra::SetControlAlpha(row.description, fAlpha);
}

bool IsOpenable(int nPark)
{
	return nPark >= 0 && nPark < k_nNumWorlds && nPark != g_eCurrentWorld;
}

// The steps of opening a park before its change: the refusals, the retry of a failed pack (only
// from the park's own row, where the player sees the failure) and the tutorial rule. True when the
// park may change now.
bool MayChangeTo(int nPark, bool bRetryFailedPack)
{
	if (!IsOpenable(nPark))
		return false;
	// Receives the pack whose state is shown, which may be the bundle's and not the park's own.
	const StoreItemInfo* pPack = nullptr;
	const StoreDownloadInformation status = ShownStatus(nPark, &pPack);
	if (status.nStatus == eStoreDownload_Downloading)
		return false;
	if (status.nStatus == eStoreDownload_Failed)
	{
		// A failed pack is fetched again from its row: nothing else in this run would offer it.
		if (pPack && bRetryFailedPack)
			Store_DownloadPack(pPack->szPackName);
		return false;
	}
	if (g_eCurrentWorld == 0 && !g_bTutorialCompleteThisRun)
	{
		// Leaving park 0 with a tutorial still locked only puts up the warning. The park number
		// travels in the popup's user pointer, and the change is made by
		// OnSkateparkTutorialsMessage, so the caller must not go on.
		if (MenuActions_WalkTutorials() != k_nNoTutorialLock)
		{
			if (g_pUiManager)
				g_pUiManager->DoPopupMessage(Text(eTextTutorialsWarning), UiFormSkateparks::OnSkateparkTutorialsMessage,
					reinterpret_cast<void*>(intptr_t(nPark)));
			return false;
		}
		// The walk found no lock, so later departures from park 0 in this run skip it.
		g_bTutorialCompleteThisRun = true;
	}
	return true;
}

void ChangeWorldAfterFade(int nPark)
{
	// Stored before the transition is asked for, since ChangeWorld reads it when the transition
	// completes.
	s_nNewLevel = nPark;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, ChangeWorld, true);
}

}

UiFormFactory FormFactory_Skateparks = {[]() -> UiForm* { return new UiFormSkateparks; }};

StoreDownloadInformation GetWorldDownloadStatusInfo(int nPark)
{
	const StoreItemInfo* pPack = nullptr;
	return ShownStatus(nPark, &pPack);
}

UiFormSkateparks::UiFormSkateparks() : UiFormZembra(&FormFactory_Skateparks, false)
{
	ReCreateItems();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

// Deletes the controls the form owns and builds them again. The title, the back button and the
// rows are members, so they survive the deletion and are merely set up and added once more.
void UiFormSkateparks::ReCreateItems()
{
	for (UiControl* pChild : ownedChildren)
		delete pChild;
	ownedChildren.Clear();
	children.Clear();
	pPanel = nullptr;
	pScrollBar = nullptr;
	// Has to be null again: AddBottomLeftButton relabels an existing button instead of making one,
	// and here it would touch the button just deleted.
	pBottomLeftButton = nullptr;
	pBottomRightButton = nullptr;
	// After an earlier build or AddPanel this may point elsewhere; the title and the bottom button
	// must land on the form, not in a scrolling panel.
	pContainer = this;
	cursor = UiPoint(30, 150);

	SetTitle(Text(eTextTitle));
	AddBackButton(&FormFactory_Main);
	AddBottomLeftButton(Text(eTextBack), &FormFactory_Main, k_nBottomButtonWidth);
	AddPanel();

	// Runs from the highest index down, which puts the last park of the table at the top. The rows
	// array is still indexed by park, not by place on the screen.
	for (int p = k_nNumWorlds - 1; p >= 0; --p)
	{
		abRowMade[p] = HasRow(p);
		if (!abRowMade[p])
			continue;
		const WorldInfo& park = g_pWorldInfo[p];
		ButtonWidthDescription& row = rows[p];
		AddTextButtonWithDefaultStyle(row, WString(park.szDisplayName), OnSkateparkOpen,
			p == g_eCurrentWorld ? CurrentParkDescription(ShownDescription(park)) : WString(ShownDescription(park)));
		// The park index itself is kept in the pointer, and OnSkateparkOpen casts it back.
		row.button.pUser = reinterpret_cast<void*>(intptr_t(p));
		if (p == g_eCurrentWorld || GetWorldDownloadStatusInfo(p).nStatus == eStoreDownload_Downloading)
			SetRowAlpha(row, k_fDimmed);
	}

	// AddPanel restarted cursor.y at 15 and each row adds 120, so ten rows give 15 + 1200 + 200 =
	// 1415: the rows plus 200 of room below the last.
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

WString UiFormSkateparks::CurrentParkDescription(const char* szDescription)
{
	wchar_t szText[k_nDescriptionChars + 1];
	FormatCurrentDescription(szDescription, szText);
	WString text;
	text = szText;
	return text;
}

void UiFormSkateparks::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	for (int p = 0; p < k_nNumWorlds; ++p)
	{
		// A park without a row has no controls set up, so it must not be refreshed.
		if (abRowMade[p])
			RefreshRow(p);
	}
}

// Rewrites a row from its current download state. A state without a case here, such as no download
// at all, leaves the row as ReCreateItems made it.
void UiFormSkateparks::RefreshRow(int nPark)
{
	ButtonWidthDescription& row = rows[nPark];
	const WorldInfo& park = g_pWorldInfo[nPark];
	const StoreDownloadInformation status = GetWorldDownloadStatusInfo(nPark);
	switch (status.nStatus)
	{
	case eStoreDownload_Downloading:
	{
		wchar_t szText[k_nDescriptionChars + 1];
		// A negative expected size is shown as a question mark. Kilobytes are thousands, rounded
		// down: 1234567 bytes received reads 1234.
		if (status.nExpectedBytes < 0)
			kwprintf(szText, k_nDescriptionChars + 1, L"%ls:  %d / ?kb", Text(eTextDownloading).GetChars(),
				status.nReceivedBytes / 1000);
		else
			kwprintf(szText, k_nDescriptionChars + 1, L"%ls:  %d / %dkb", Text(eTextDownloading).GetChars(),
				status.nReceivedBytes / 1000, status.nExpectedBytes / 1000);
		SetText(row.description, szText);
		SetRowAlpha(row, k_fDimmed);
		break;
	}
	case eStoreDownload_Installed:
		// The current park keeps its longer description, and its alpha is left alone so that the
		// dimming from ReCreateItems stays.
		if (nPark == g_eCurrentWorld)
		{
			wchar_t szDescription[k_nDescriptionChars + 1];
			FormatCurrentDescription(ShownDescription(park), szDescription);
			SetText(row.description, szDescription);
		}
		else
		{
			SetRowAlpha(row, 1.0f);
			// Compared in the 8-bit form first, so that no wide string is built on frames where
			// nothing changed.
			if (!ShowsWidened(row.description.text, ShownDescription(park)))
				row.description.text = WString(ShownDescription(park));
		}
		break;
	case eStoreDownload_Failed:
		SetRowAlpha(row, 1.0f);
		if (!Shows(row.description.text, Text(eTextDownloadFailed).GetChars()))
			row.description.text = Text(eTextDownloadFailed);
		break;
	default:
		break;
	}
}

void UiFormSkateparks::OnSkateparkOpen(UiControlButton* pRow)
{
	if (!pRow)
		return;
	const int nPark = int(reinterpret_cast<intptr_t>(pRow->pUser));
	if (MayChangeTo(nPark, true))
		ChangeWorldAfterFade(nPark);
}

void UiFormSkateparks::OnSkateparkTutorialsMessage(void* pPark)
{
	// The refusals were already passed before the warning went up, so the change follows without
	// asking MayChangeTo again.
	MenuActions_SkipTutorials();
	ChangeWorldAfterFade(int(reinterpret_cast<intptr_t>(pPark)));
}

void UiFormSkateparks::OpenNewLevel(int nPark)
{
	if (!MayChangeTo(nPark, false))
		return;
	s_nNewLevel = nPark;
	if (!g_pUiManagerBase)
		return;
	// No completion callback is given here; the change hangs on the fader's fade-out hook, set
	// right after, and reaches ChangeWorld through OnFadeToChangeWorld.
	g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, nullptr, true);
	g_pUiManagerBase->pfnFadeOut = OnFadeToChangeWorld;
}

void ChangeWorld()
{
	if (g_pSkateboard)
		g_pSkateboard->nLightLevel = 3;
	g_game.ChangeWorld(s_nNewLevel);
	if (UiManagerBase* pManager = g_pUiManagerBase)
	{
		pManager->pFader->fTime = 0.0f;
		pManager->pFader->nState = UiFaderLinear::eState_Stopped;
		pManager->fFadeAmount = 0.0f;
	}
}

void OnFadeToChangeWorld(UiFormFactory*, int, void*)
{
	ChangeWorld();
}
