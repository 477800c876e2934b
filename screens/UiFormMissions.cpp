/*
 * Lists the current park's missions with state, price or credits still to earn, and lets the
 * player filter, unlock and open them. The constructor builds a row of three controls for every
 * mission but puts only those of the current tab into the scrolling panel. Choosing a tab changes
 * eTab, and Update then moves the rows from the old layout to the new one over several frames
 * while KeepAnchor holds the scroll on one row. Ranks are read live from g_stats, so an unlock
 * shows without rebuilding a row's rank. Tab and scroll offset live in statics that outlast the
 * form; a form opened for a single mission starts with that row alone and can grow into the full
 * list.
 */
#include "screens/UiFormMissions.h"

#include "game/frame/Game.h"
#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

#include <cmath>
#include <cstdint>

namespace
{

enum MissionsText : int
{
	eTextBack = 1,
	eTextStreetLeague = 18,
	eTextResume = 301,
	eTextGold = 523,
	eTextSilver = 524,
	eTextBronze = 525,
	eTextUnlock = 1282,
	eTextUnlockFor = 1283,
	eTextState = 1284,
	eTextLocked = 1285,
	eTextNotPassed = 1286,
	eTextTutorialFirst = 1287,   // one line per tutorial kind, 1287 to 1291
	eTextTricksLand = 1292,
	eTextGrindsLand = 1293,
	eTextAgainstTheClock = 1294,
	eTextScore = 1295,
	eTextFollow = 1296,
	eTextRepeat = 1297,
	eTextToEarn = 1298,
	eTextPrice = 1299,
	eTextShowMore = 1300,
	eTextShowMoreInfo = 1301,
	eTextOpen = 1302,
	eTextNew = 1303,
	eTextAll = 1304,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nRowWidth = 590;
constexpr int k_nRowHeight = 92;
constexpr int k_nStateLabelOffset = 50;
constexpr int k_nDescriptionOffset = 90;
constexpr int k_nNameButtonStep = 120;
constexpr int k_nGoldRowRest = 50;
constexpr int k_nRowRest = 90;
// A row's height without the name button's step: a gold row has no StarCredits line.
constexpr float k_fRowBody = 170.0f;
// These must agree with the steps AddRows uses: 170 is 120 + 50 for a gold row, and 170 + 40 is
// 120 + 90 for the others. If they differ, the rows jump when a tab change starts.
constexpr float k_fRowCredits = 40.0f;
constexpr int k_nTabButtonWidth = 200;
constexpr float k_fTabCaptionScale = 0.65f;
constexpr float k_fRowTextScale = 0.6f;
constexpr float k_fDimmed = 0.5f;
constexpr float k_fTransitionRate = 4.0f;     // a tab change lasts a quarter of a second
constexpr float k_fVisibilityRate = 10.0f;
constexpr float k_fSlideOut = 600.0f;
constexpr float k_fHalfPi = 1.57079632679f;
constexpr int k_nAnchorSnap = 10;
constexpr float k_fAnchorEase = 50.0f;
constexpr int k_nLayoutLeft = 30;
constexpr int k_nTabRowLift = 40;
constexpr int k_nListEnd = 100;
// Ranks are ordered, and the tests below rely on it with <= and >=. Rank 2 is a mission whose
// intro was opened, and 4 is bronze.
constexpr int32_t k_nRankLocked = 0;
constexpr int32_t k_nRankNew = 1;
constexpr int32_t k_nRankPlayed = 3;
constexpr int32_t k_nRankSilver = 5;
constexpr int32_t k_nRankGold = 6;

// The colour codes of the new and locked states, beside the medals'.
const wchar_t k_szNewColour[] = {1, 247, 1, 255, 1, 0};
const wchar_t k_szLockedColour[] = {1, 247, 68, 68, 68, 0};

const wchar_t* Chars(int nTextId)
{
	const wchar_t* sz = Text(nTextId).GetChars();
	return sz ? sz : L"";
}

void SetRect(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

// A button's user pointer carries the mission index itself, not an address; UserAsIndex turns it
// back and must be the only reader.
void* IndexAsUser(int32_t n)
{
	return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

// No button gives -1, which GetMission and GetRank answer with null, so the handlers stop there.
int32_t UserAsIndex(const UiControlButton* pButton)
{
	return pButton ? static_cast<int32_t>(reinterpret_cast<intptr_t>(pButton->pUser)) : -1;
}

// The mover is created last because it slides to the X the label has at that moment.
void SetRowLabel(UiControlLabel& label, const wchar_t* szText, int x, int y)
{
	SetRect(label, x, y, k_nRowWidth, k_nRowHeight);
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.fScaleX = label.fScaleY = k_fRowTextScale;
	label.text = szText;
	label.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
}

int32_t Balance()
{
	return UiFormZembra::GetStarCreditBalance();
}

// A mission without a record counts as locked, and the result is within 0 to 6.
int32_t RankAt(int32_t nMission)
{
	const int32_t* pnRank = UiFormMissions::GetRank(nMission);
	return UiFormMissions::ShownRank(pnRank ? *pnRank : k_nRankLocked);
}

}   // namespace

// Set before the form is created to open it for one mission. The constructor takes the value and
// puts -1 back, so the next opening shows the full list again.
int32_t UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
int32_t UiFormMissions::s_eSavedTab = UiFormMissions::eTabNew;
float UiFormMissions::s_fSavedScrollPosition = 0.0f;

UiFormFactory FormFactory_Missions = {[]() -> UiForm* { return new UiFormMissions; }};

// A rank outside 0 to 6, such as -1 or 7, is treated as locked.
int32_t UiFormMissions::ShownRank(int32_t nRank)
{
	return nRank < k_nRankLocked || nRank > k_nRankGold ? k_nRankLocked : nRank;
}

// Locked missions stand on every tab, so they can be bought from each. New adds ranks 1 to 3 and
// Open ranks 1 to 5, so a mission of rank 1 is on both; gold is found only under All.
bool UiFormMissions::BelongsToTab(int32_t nRank, int32_t eTab)
{
	const int32_t nShown = ShownRank(nRank);
	if (nShown == k_nRankLocked)
		return true;
	switch (eTab)
	{
	case eTabNew:
		return nShown <= k_nRankPlayed;
	case eTabOpen:
		return nShown <= k_nRankSilver;
	default:
		return true;
	}
}

// Checks park and index together, and the other methods lean on it: null means no valid park, no
// mission list or an index outside it.
const MissionInfo* UiFormMissions::GetMission(int32_t nMission)
{
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return nullptr;
	const WorldInfo& park = g_pWorldInfo[g_eCurrentWorld];
	if (park.pMissionList == nullptr || nMission < 0 || nMission >= park.nNumMissions)
		return nullptr;
	return &park.pMissionList[nMission];
}

// Points into the live record, so writing through it changes the player's progress at once; the
// writer still has to call SaveToNextRevision.
int32_t* UiFormMissions::GetRank(int32_t nMission)
{
	if (GetMission(nMission) == nullptr)
		return nullptr;
	Stats::MissionRecord* pRecords = g_stats.aWorld[g_eCurrentWorld].pMissions;
	return pRecords ? &pRecords[nMission].nRank : nullptr;
}

int32_t UiFormMissions::GetMissionCount()
{
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return 0;
	const WorldInfo& park = g_pWorldInfo[g_eCurrentWorld];
	return park.pMissionList ? park.nNumMissions : 0;
}

void UiFormMissions::FormatStateText(int32_t nRank, wchar_t* szText)
{
	const wchar_t* szColour = k_szLockedColour;
	int nStateText = eTextLocked;
	switch (ShownRank(nRank))
	{
	case 1:
		szColour = k_szNewColour;
		nStateText = eTextNew;
		break;
	// Both ranks mean tried or seen without a medal. They carry no colour, so they are written
	// here and skip the coloured format at the end.
	case 2:
	case 3:
		kwprintf(szText, k_nTextCapacity, L"%ls: %ls", Chars(eTextState), Chars(eTextNotPassed));
		return;
	case 4:
		szColour = k_szBronzeColour;
		nStateText = eTextBronze;
		break;
	case 5:
		szColour = k_szSilverColour;
		nStateText = eTextSilver;
		break;
	case 6:
		szColour = k_szGoldColour;
		nStateText = eTextGold;
		break;
	default:
		break;
	}
	kwprintf(szText, k_nTextCapacity, L"%ls: %ls %ls %ls", Chars(eTextState), szColour, Chars(nStateText),
		k_szColourEnd);
}

// The second line depends on the rank: the price while locked, the credits still to earn below
// gold, and none at gold, which is why gold rows are shorter.
void UiFormMissions::FormatDescription(const MissionInfo& mission, int32_t nMission, int32_t nRank, int32_t nWorld,
	wchar_t* szText)
{
	wchar_t szLine[k_nTextCapacity];
	szLine[0] = 0;
	switch (mission.eType)
	{
	case eMissionPush:
	case eMissionSteer:
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
		kwprintf(szLine, k_nTextCapacity, L"%ls", Chars(eTextTutorialFirst + int(mission.eType)));
		break;
	case eMissionTrickCount:
		kwprintf(szLine, k_nTextCapacity, L"%ls %d %ls.", Chars(eTextTricksLand), mission.nRequiredCount,
			Chars(eTextAgainstTheClock));
		break;
	case eMissionGrindCount:
		kwprintf(szLine, k_nTextCapacity, L"%ls %d %ls.", Chars(eTextGrindsLand), mission.nRequiredCount,
			Chars(eTextAgainstTheClock));
		break;
	case eMissionScore:
		kwprintf(szLine, k_nTextCapacity, L"%ls", Chars(eTextScore));
		break;
	case eMissionFollowLeader:
		kwprintf(szLine, k_nTextCapacity, L"%ls", Chars(eTextFollow));
		break;
	case eMissionRepeatGhost:
		kwprintf(szLine, k_nTextCapacity, L"%ls", Chars(eTextRepeat));
		break;
	case eMissionStreetLeague:
		kwprintf(szLine, k_nTextCapacity, L"%ls", Chars(eTextStreetLeague));
		break;
	default:
		break;
	}
	const int32_t nShown = ShownRank(nRank);
	if (nShown == k_nRankLocked)
	{
		kwprintf(szText, k_nTextCapacity, L"%ls\n%ls: %d  SC", szLine, Chars(eTextPrice), mission.nUnlockPrice);
	}
	else if (nShown < k_nRankGold)
	{
		// What is left is the gold reward less the reward of the rank already reached: with 90 for
		// gold and 30 for the present rank it shows 60.
		const int nToEarn = g_game.GetMissionRewardValue(nMission, k_nRankGold, nWorld) -
			g_game.GetMissionRewardValue(nMission, nShown, nWorld);
		kwprintf(szText, k_nTextCapacity, L"%ls\n%ls: %d  SC", szLine, Chars(eTextToEarn), nToEarn);
	}
	else
	{
		kwprintf(szText, k_nTextCapacity, L"%ls", szLine);
	}
}

UiFormMissions::UiFormMissions() : UiFormZembra(&FormFactory_Missions, true)
{
	nSingleMission = s_nSingleMissionIdAtLaunch;
	s_nSingleMissionIdAtLaunch = -1;

	SetTitle(WString(L"MISSIONS"));
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddStarCreditButton();

	nMissionCount = GetMissionCount();
	// At least one row is allocated, so pRows is valid even in a park without missions; loops go
	// by nMissionCount and do not touch that spare row.
	pRows = new MissionRow[nMissionCount > 0 ? nMissionCount : 1];
	cursor.y -= k_nTabRowLift;
	// Kept for the tab buttons, which may be built much later, when show more is pressed and the
	// cursor has long moved on.
	savedCursor = cursor;

	if (nSingleMission < 0)
	{
		// Has to run after pRows exists, since it writes into the rows, and before AddRows, which
		// filters by the tab settled here.
		InitialiseStatePanel();
		AddBackButton(&FormFactory_Main);
		AddBottomLeftButton(Text(eTextBack), &FormFactory_Main, k_nBottomButtonWidth);
	}
	else
	{
		// Equal tabs keep Update idle, so the single row stays put until show more asks for a
		// relayout.
		eTab = ePreviousTab = eTabAll;
		AddBackButton(OnPlayResumeClicked);
		AddBottomLeftButton(Text(eTextResume), OnPlayResumeClicked, k_nBottomButtonWidth);
	}
	SetTabButtonAlphas();

	AddPanel(UiRectangle{0, 205, 640, UiRenderer::GetInstance().nUiHeight - 350});
	// Every row's three controls and the show-more pair fit without the list growing later, so
	// that a tab change only moves pointers.
	pPanel->children.Reserve(3 * nMissionCount + 2, -1);
	AddRows();
	if (nSingleMission >= 0)
		AddTextButtonWithDefaultStyle(showMore, Text(eTextShowMore), OnShowMoreMissions, Text(eTextShowMoreInfo));
	// An empty list ends where an empty list ends after a tab change, not below its top margin.
	pPanel->SetScrollExtents(0, 0, 0, (nMissionCount > 0 ? cursor.y : 0) + k_nListEnd);
	// Put back only after the show-more pair has been added, because OnShowMoreMissions expects to
	// find that pair in the panel.
	pContainer = this;

	if (nSingleMission < 0)
	{
		pPanel->fScrollX = 0.0f;
		pPanel->fScrollY = s_fSavedScrollPosition;
		if (pPanel->pfnScrollListener)
			pPanel->pfnScrollListener(pPanel->pScrollListener, pPanel, UiPoint(0, int(s_fSavedScrollPosition)));
		// The offset was saved for another list (another park's, another tab's, or one taller
		// before a mission was won): past this list's end it would open on empty rows.
		pPanel->Scroll(0.0f, 0.0f, nullptr, nullptr);
	}
}

UiFormMissions::~UiFormMissions()
{
	delete[] pRows;
}

// Hidden rows are built in full as well, so a tab change only has to put them in the panel. They
// do not advance the cursor and so share their y with the next shown row. With a gold row first
// and a silver one second, the third row starts 170 + 210 = 380 below the first.
void UiFormMissions::AddRows()
{
	wchar_t szText[k_nTextCapacity];
	for (int32_t i = 0; i < nMissionCount; ++i)
	{
		MissionRow& row = pRows[i];
		const MissionInfo& mission = *GetMission(i);
		const int32_t nRank = RankAt(i);
		const bool bShown = nSingleMission < 0 ? BelongsToTab(nRank, eTab) : i == nSingleMission;
		const int x = cursor.x, y = cursor.y;

		FormatStateText(nRank, szText);
		SetRowLabel(row.stateLabel, szText, x, y + k_nStateLabelOffset);
		if (bShown)
			pPanel->AddControl(row.stateLabel);
		FormatDescription(mission, i, nRank, g_eCurrentWorld, szText);
		SetRowLabel(row.descriptionLabel, szText, x, y + k_nDescriptionOffset);
		if (bShown)
			pPanel->AddControl(row.descriptionLabel);
		row.y = y;

		SetRect(row.nameButton, x, y, k_nRowWidth, k_nRowHeight);
		row.nameButton.SetLabel(DefaultLabelStyle(Text(mission.nId)));
		row.nameButton.pfnClicked = OnGoToMissionIntro;
		row.nameButton.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		if (bShown)
		{
			pPanel->AddControl(row.nameButton);
			cursor.y += k_nNameButtonStep;
		}
		row.nameButton.pUser = IndexAsUser(i);
		row.nMission = i;
		row.bInPanel = bShown;
		row.fVisibility = 1.0f;
		DimRow(row);
		if (bShown)
			cursor.y += nRank == k_nRankGold ? k_nGoldRowRest : k_nRowRest;
	}
}

// A row is dimmed only when it is locked and costs more than the balance. A price equal to the
// balance stays bright, in step with the test in OnUnlockMission.
void UiFormMissions::DimRow(MissionRow& row)
{
	const MissionInfo* pMission = GetMission(row.nMission);
	const bool bDim = pMission && RankAt(row.nMission) == k_nRankLocked && pMission->nUnlockPrice > Balance();
	const float fAlpha = bDim ? k_fDimmed : 1.0f;
	row.nameButton.SetAlpha(fAlpha);
	SetControlAlpha(row.stateLabel, fAlpha);
	SetControlAlpha(row.descriptionLabel, fAlpha);
}

void UiFormMissions::SetTabButtonAlphas()
{
	openButton.SetAlpha(eTab == eTabOpen ? 1.0f : k_fDimmed);
	newButton.SetAlpha(eTab == eTabNew ? 1.0f : k_fDimmed);
	allButton.SetAlpha(eTab == eTabAll ? 1.0f : k_fDimmed);
}

// Runs once for each form, from the constructor or on show more; the flag keeps a second call from
// adding the tab buttons again.
void UiFormMissions::InitialiseStatePanel()
{
	if (bStatePanelBuilt)
		return;
	bStatePanelBuilt = true;

	int32_t nNew = 0, nOpen = 0;
	for (int32_t i = 0; i < nMissionCount; ++i)
	{
		// Locked missions count for New but not for Open, although both tabs list them. Ranks 0, 2
		// and 6 give two new and one open, so all three tabs appear; an Open tab holding only
		// locked missions is not offered.
		const int32_t nRank = RankAt(i);
		nNew += nRank <= k_nRankPlayed ? 1 : 0;
		nOpen += nRank >= k_nRankNew && nRank <= k_nRankSilver ? 1 : 0;
		pRows[i].nMission = i;
	}

	// A saved tab that would now have no button falls back: New to Open if there is any open
	// mission, otherwise to All. With ranks 5 and 6, a saved New becomes Open. The result is saved
	// again, so the next opening starts from a tab that existed.
	int32_t eSettled = s_eSavedTab;
	if (eSettled == eTabNew && nNew == 0)
		eSettled = nOpen > 0 ? eTabOpen : eTabAll;
	else if (eSettled == eTabOpen && nOpen == 0)
		eSettled = eTabAll;
	else if (eSettled != eTabNew && eSettled != eTabOpen)
		eSettled = eTabAll;
	s_eSavedTab = eSettled;
	eTab = ePreviousTab = eSettled;

	int x = savedCursor.x;
	const bool bOpenNow = nState == eState_Open;
	// x is captured by reference and moves on only for a button that is added, so a missing tab
	// leaves no gap.
	auto addTab = [&](UiControlButton& button, int nCaption, ClickCallback pfnOnClick) {
		SetRect(button, x, savedCursor.y, k_nTabButtonWidth, k_nRowHeight);
		UiControlLabel::ConstructionProperties caption = DefaultLabelStyle(Text(nCaption));
		caption.fScaleX = caption.fScaleY = k_fTabCaptionScale;
		button.SetLabel(caption);
		button.pfnClicked = pfnOnClick;
		AddControl(button);
		button.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		// Built after the screen opened (show more): they slide in on their own.
		if (bOpenNow)
			button.ExecuteAnimators(false, false);
		x += k_nTabButtonWidth;
	};
	if (nOpen > 0)
		addTab(openButton, eTextOpen, OnSetStateOpen);
	if (nNew > 0)
		addTab(newButton, eTextNew, OnSetStateNew);
	if (nMissionCount > 0)
		addTab(allButton, eTextAll, OnSetStateAll);
}

// Picks the row the scroll will hold on to: the first one in the panel whose top is not above the
// visible edge. With rows at 0, 170 and 380 and an offset of 250 it is the third, 130 below the
// edge. If there is none, row 0 is held at the top. It must run before Update moves the rows.
void UiFormMissions::OnStateChanged()
{
	nAnchorRow = 0;
	fAnchorOffset = 0.0f;
	const float fOffset = pPanel ? pPanel->fScrollY : 0.0f;
	for (int32_t i = 0; i < nMissionCount; ++i)
	{
		const MissionRow& row = pRows[i];
		if (row.bInPanel && float(row.y) >= fOffset)
		{
			nAnchorRow = i;
			fAnchorOffset = float(row.y) - fOffset;
			break;
		}
	}
	SetTabButtonAlphas();
}

void UiFormMissions::PutRowInPanel(MissionRow& row)
{
	pPanel->AddControl(row.stateLabel);
	pPanel->AddControl(row.descriptionLabel);
	pPanel->AddControl(row.nameButton);
	row.bInPanel = true;
}

void UiFormMissions::TakeRowOutOfPanel(MissionRow& row)
{
	pPanel->RemoveControl(row.stateLabel);
	pPanel->RemoveControl(row.descriptionLabel);
	pPanel->RemoveControl(row.nameButton);
	row.bInPanel = false;
}

// Lays the whole list out again on each frame of a change, with cursor.y as the running top of the
// next row. Outside a change it returns early and the rows keep their places.
void UiFormMissions::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	cursor = UiPoint(k_nLayoutLeft, 0);
	// A relayout (show more) runs a whole transition even though the tab stays the same.
	if ((eTab == ePreviousTab && !bRelayout) || pPanel == nullptr)
		return;
	fProgress = std::fmin(fProgress + k_fTransitionRate * fDt, 1.0f);
	const float t = fProgress;

	for (int32_t i = 0; i < nMissionCount; ++i)
	{
		MissionRow& row = pRows[i];
		const int32_t nRank = RankAt(i);
		const bool bGold = nRank == k_nRankGold;
		const int nTop = cursor.y;
		float y = float(nTop);
		DimRow(row);
		if (BelongsToTab(nRank, eTab))
		{
			// A row's height is shared between the two tabs: t of it if the new tab has the row,
			// and 1 - t further down if the old one had it. A silver row on both keeps its full
			// 210; at t = 0.25 one that is leaving takes 157.5 and one that is arriving 52.5, so
			// the list closes and opens smoothly.
			y += t * k_fRowBody + (bGold ? 0.0f : t * k_fRowCredits);
			if (t > 0.5f)
			{
				if (!row.bInPanel)
					PutRowInPanel(row);
				else
					row.fVisibility = std::fmin(row.fVisibility + k_fVisibilityRate * fDt, 1.0f);
			}
		}
		else if (row.bInPanel)
		{
			// Leaving rows slide out in the first half and arriving ones come in during the
			// second, so the two do not cross. Half a change lasts 0.125 seconds, and at a rate of
			// 10 that is enough to bring the visibility from 1 to 0 before the row is removed.
			if (t <= 0.5f)
				row.fVisibility = std::fmax(row.fVisibility - k_fVisibilityRate * fDt, 0.0f);
			else
				TakeRowOutOfPanel(row);
		}
		// Turns visibility into a sideways shift along a sine: 1 gives 0, 0 gives -600, and 0.5
		// gives about -175, so a row moves fast while far out and slows as it reaches its place.
		const int nOffset = int(std::sin(row.fVisibility * -k_fHalfPi) * -k_fSlideOut - k_fSlideOut);
		row.nameButton.SetPosition(k_nLayoutLeft + nOffset, nTop);
		row.stateLabel.SetPosition(k_nLayoutLeft + nOffset, nTop + k_nStateLabelOffset);
		row.descriptionLabel.SetPosition(k_nLayoutLeft + nOffset, nTop + k_nDescriptionOffset);
		row.y = nTop;
		if (BelongsToTab(nRank, ePreviousTab))
			y += (1.0f - t) * k_fRowBody + (bGold ? 0.0f : (1.0f - t) * k_fRowCredits);
		cursor.y = int(y);
	}

	// The extents follow the new heights before KeepAnchor runs, because its closing Scroll call
	// keeps the offset within them.
	pPanel->SetScrollExtents(0, 0, 0, (nMissionCount > 0 ? cursor.y : 0) + k_nListEnd);
	KeepAnchor();

	if (t >= 1.0f)
	{
		// Reset only after KeepAnchor, which still needs the full progress to bring its ease to
		// zero on the last frame.
		fProgress = 0.0f;
		ePreviousTab = eTab;
		bRelayout = false;
	}
}

// Moves the scroll so that the anchor row keeps its distance from the visible edge while rows
// above it grow or shrink. Within 10 of the target the offset goes straight there. Farther off it
// trails by the ease, at most 25: with a target of 500, an offset of 300 and half the change done
// it becomes 475.
void UiFormMissions::KeepAnchor()
{
	if (nAnchorRow < 0 || nAnchorRow >= nMissionCount)
		return;
	const float fTarget = float(pRows[nAnchorRow].y) - fAnchorOffset;
	const float fOffset = pPanel->fScrollY;
	// The offset trails the row by at most the ease, which grows and then shrinks to nothing, so
	// that the change ends with the row exactly where it was: an ease that only grew would end 50
	// off, at the top of the list with the first row half under the tab buttons.
	const float fEase = k_fAnchorEase * std::fmin(fProgress, 1.0f - fProgress);
	float fNew = fTarget;
	if (fTarget > fOffset + float(k_nAnchorSnap))
		fNew = fTarget - fEase;
	else if (fTarget < fOffset - float(k_nAnchorSnap))
		fNew = fTarget + fEase;
	pPanel->fScrollX = 0.0f;
	pPanel->fScrollY = fNew;
	if (pPanel->pfnScrollListener)
		pPanel->pfnScrollListener(pPanel->pScrollListener, pPanel, UiPoint(0, int(fNew)));
	pPanel->Scroll(0.0f, 0.0f, nullptr, nullptr);
}

void UiFormMissions::OnClose()
{
	// A form opened for one mission does not save its offset, so the full list's place is kept for
	// the next opening.
	if (nSingleMission < 0 && pPanel)
		s_fSavedScrollPosition = pPanel->fScrollY;
	for (int32_t i = 0; i < nMissionCount; ++i)
	{
		MissionRow& row = pRows[i];
		row.nameButton.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
		row.stateLabel.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		row.descriptionLabel.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	}
	// The base runs every animator backwards (the rows' towards the points just set) and plays the
	// close sound.
	UiFormZembra::OnClose();
}

// The depth differs: tab buttons sit directly on the form, the show-more button inside the panel.
// Walking up the parents serves both, and null means the control is on no such form.
UiFormMissions* UiFormMissions::FromControl(UiControl* pControl)
{
	for (UiControl* p = pControl; p; p = p->pParent)
	{
		if (auto* pScreen = dynamic_cast<UiFormMissions*>(p))
			return pScreen;
	}
	return nullptr;
}

void UiFormMissions::OnPlayResumeClicked(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}

void UiFormMissions::OpenIntro(int32_t nMission)
{
	// With both flags cleared the intro offers Back instead of Skip, and Back leads to this list.
	// The index has to be set before the transition, since the intro's constructor reads it.
	g_missionState.bFromTutorial = 0;
	g_missionState.bFromPlay = 0;
	g_missionState.nMission = nMission;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_MissionIntro, Game_StartMissionIntro, false);
}

void UiFormMissions::OnGoToMissionIntro(UiControlButton* pButton)
{
	const int32_t nMission = UserAsIndex(pButton);
	const int32_t* pnRank = GetRank(nMission);
	if (pnRank == nullptr)
		return;
	if (ShownRank(*pnRank) == k_nRankLocked)
		OnUnlockMission(pButton);
	else
		OpenIntro(nMission);
}

// Does nothing when the mission is no longer locked or the balance is too small, so a press on a
// dimmed row has no effect. A price equal to the balance is enough.
void UiFormMissions::OnUnlockMission(UiControlButton* pButton)
{
	const int32_t nMission = UserAsIndex(pButton);
	const MissionInfo* pMission = GetMission(nMission);
	const int32_t* pnRank = GetRank(nMission);
	if (pMission == nullptr || pnRank == nullptr || ShownRank(*pnRank) != k_nRankLocked)
		return;
	if (Balance() < pMission->nUnlockPrice)
		return;
	wchar_t szQuestion[k_nTextCapacity];
	kwprintf(szQuestion, k_nTextCapacity, L"%ls '%ls' %ls %d SC?", Chars(eTextUnlock), Chars(pMission->nId),
		Chars(eTextUnlockFor), pMission->nUnlockPrice);
	WString question;
	question = szQuestion;
	// The button is handed through the popup as the user pointer and read again in
	// OnUnlockResponse, so it has to live until the question is answered.
	UiFormPopupYesOrNo_AreYouSure(question, OnUnlockResponse, pButton, false);
}

void UiFormMissions::OnUnlockResponse(bool bYes, void* pUser)
{
	auto* pButton = static_cast<UiControlButton*>(pUser);
	if (!bYes || pButton == nullptr)
		return;
	const int32_t nMission = UserAsIndex(pButton);
	const MissionInfo* pMission = GetMission(nMission);
	int32_t* pnRank = GetRank(nMission);
	if (pMission == nullptr || pnRank == nullptr)
		return;
	// The balance is tested again, because the answer comes later than the question. Payment and
	// new rank are both made before the save, so one revision holds the two together.
	if (Balance() >= pMission->nUnlockPrice)
	{
		g_stats.AddStarCredits(-pMission->nUnlockPrice, true);
		*pnRank = k_nRankNew;
		g_stats.SaveToNextRevision();
	}
	// After a purchase the rank is 1 and the intro opens. If the balance fell short the rank is
	// still locked, and OnUnlockMission returns at its own balance test.
	if (ShownRank(*pnRank) == k_nRankLocked)
		OnUnlockMission(pButton);
	else
		OpenIntro(nMission);
}

void UiFormMissions::OnShowMoreMissions(UiControlButton* pButton)
{
	UiFormMissions* pScreen = FromControl(pButton);
	if (pScreen == nullptr || pScreen->pPanel == nullptr)
		return;
	pScreen->pPanel->RemoveControl(pScreen->showMore.button);
	pScreen->pPanel->RemoveControl(pScreen->showMore.description);
	pScreen->cursor = pScreen->savedCursor;
	// Settles eTab and ePreviousTab on the saved tab, which becomes the layout the change starts
	// from.
	pScreen->InitialiseStatePanel();
	pScreen->OnStateChanged();
	// Needed when the settled tab is already All: both tabs are then equal and Update would return
	// without bringing in the other rows.
	pScreen->bRelayout = true;
	pScreen->eTab = eTabAll;
	// The first call set the button alphas for the settled tab; when that was not All, this one
	// lights the All button.
	if (pScreen->ePreviousTab != eTabAll)
		pScreen->OnStateChanged();
}

// The choice is kept for the next opening even if nothing has to move. The anchor is taken here,
// while the rows still stand in the old layout; the next Update starts moving them.
void UiFormMissions::ChooseTab(int32_t eNewTab)
{
	s_eSavedTab = eNewTab;
	eTab = eNewTab;
	if (eTab != ePreviousTab)
		OnStateChanged();
}

// Click callbacks are static and get only the button, so each tab handler finds its form through
// the button's parents and does nothing if there is none.
void UiFormMissions::OnSetStateOpen(UiControlButton* pButton)
{
	if (UiFormMissions* pScreen = FromControl(pButton))
		pScreen->ChooseTab(eTabOpen);
}

void UiFormMissions::OnSetStateNew(UiControlButton* pButton)
{
	if (UiFormMissions* pScreen = FromControl(pButton))
		pScreen->ChooseTab(eTabNew);
}

void UiFormMissions::OnSetStateAll(UiControlButton* pButton)
{
	if (UiFormMissions* pScreen = FromControl(pButton))
		pScreen->ChooseTab(eTabAll);
}
