/*
 * Shows one score table in a scrolling panel, friends above everyone, with the player's own row
 * fixed above it, for four periods and several board versions. SetState empties the rows, puts up
 * a loading row and calls RequestTable, which takes the table from the cache or posts a request.
 * Update polls that post's slot and lets SetButtonText lay out the result from g_leaderboard.
 * Touching a playable row runs OnPlay, which posts a replay fetch; Update polls its slot too and
 * opens the replay score screen once the reply is accepted. Row controls are members that are
 * placed, moved and taken out, so a row's bInUse must agree with its being in the panel.
 */
#include "screens/online/UiFormLeaderboard.h"

#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "game/frame/Realism.h"
#include "game/replay/Replay.h"
#include "media/LocalisationManager.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "screens/ScreenText.h"
#include "screens/online/UiFormLeaderboardList.h"
#include "screens/online/UiFormReplayScore.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlPanel.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <string>
#include <vector>

namespace
{

// Indices handed to Text() for the captions and messages of this screen.
enum LeaderboardText : int
{
	eTextBack = 1,
	eTextScore = 252,
	eTextFriends = 424,
	eTextAllTime = 490,
	eTextMonth = 491,
	eTextWeek = 492,
	eTextToday = 493,
	eTextNotRanked = 494,
	eTextNotRankedInfo = 495,
	eTextCurrentVersion = 496,
	eTextVersion = 497,
	eTextFetchingReplay = 498,
	eTextReplayTooNew = 499,
	eTextReplayRefused = 500,
	eTextReplayArrived = 501,
	eTextReplayFailed = 502,
	eTextLoading = 503,
	eTextTableFailed = 504,
	eTextTopPercent = 505,
	eTextRank = 506,
	eTextNoEntries = 507,
};

constexpr int k_nBottomButtonWidth = 295;
// Distance between the tops of successive rows; the header positions and the scroll extents are
// computed from it as well.
constexpr int k_nRowPitch = 120;
constexpr int k_nDescriptionDrop = 50;
constexpr int k_nFirstRowY = 50;
constexpr float k_fOtherPeriodAlpha = 0.65f;
// A cached table is good for this many seconds.
constexpr int k_nCacheSeconds = 120;
// Ranks up to this one are shown as such; lower ones as the top share of the table.
constexpr int k_nRankShownUpTo = 100;
// A fetched block's first word is its format version; this one and newer are not played.
constexpr int32_t k_nFirstUnplayableReplayVersion = 5;
// The fetch timer wraps at this value, so its whole part runs from 0 to 3 and gives that many
// dots.
constexpr float k_fFetchDotsCycle = 4.0f;
constexpr int k_nSwitcherWidth = 180;
constexpr int k_nArrowSize = 60;
constexpr int k_nPeriodWidth = 200;
// The version arrows' buttons are the default row buttons, this high.
constexpr int k_nSwitcherButtonHeight = 92;
// The least room between two texts that are laid out by their measured size.
constexpr int k_nTextGap = 8;
// The last period caption keeps the margin every screen keeps at its sides (the first starts
// this far in).
constexpr int k_nSideMargin = 30;
// A row's caption is drawn 1.0 high with the default padding, below its section's header.
constexpr int k_nHeaderDrop = 20;

// The index is the version number, so the order matters: GetVersionName turns it into the id sent
// to the server.
constexpr const char* k_apszVersionNames[UiFormLeaderboard::k_nVersions] = {
	"LEADERBOARD", "LEADERBOARD_1", "LEADERBOARD_2", "LEADERBOARD_3", "LEADERBOARD_4", "LEADERBOARD_5",
};

// A replay fetch is pending; its row's caption, kept for the replay score screen.
bool s_bPlayReplayWhenAvailable = false;
WString s_strReplayName;

bool HasServerLogin()
{
	return g_eVlServerLoginStatus != eVlServerLogin_LoggedOut;
}

VlServerPost& Slot(VlServerPostType eType)
{
	return g_postStateDataArray[eType];
}

// Moves a control and, when it has a slide, the slide's ends with it, so that the slide out of a
// closing screen starts where the control is now.
void MoveTo(UiControl& control, int x, int y)
{
	control.SetPosition(x, y);
	if (UiAnimatorValue<UiPoint>* pSlide = control.pPositionAnimator)
	{
		// The start's x is left alone, as it is the side the control slides in from; the height
		// has to match the new place or the slide would run diagonally.
		pSlide->from.y = y;
		pSlide->to = UiPoint(x, y);
	}
}

// A control added while its screen is already open slides out with the others when it closes.
void ArmSlide(const UiForm& screen, UiControl& control)
{
	if (screen.nState == UiForm::eState_Open && control.pPositionAnimator)
		control.pPositionAnimator->fTime = 1.0f;
}

// Does nothing for a control without a parent, so SetState can use it on the version switcher
// before that was ever added.
void TakeOutOfParent(UiControl& control)
{
	if (control.pParent)
		control.pParent->RemoveControl(control);
}

// Bounded appends into a fixed wide buffer; the buffer always ends in a zero.
struct WideWriter
{
	wchar_t* pBuffer;
	int nCapacity;
	int nLength = 0;

	void Put(wchar_t c)
	{
		// One place is kept for the closing zero: a buffer of 256 takes 255 characters, and
		// further ones are dropped silently.
		if (nLength + 1 < nCapacity)
			pBuffer[nLength++] = c;
		pBuffer[nLength] = 0;
	}
	void Put(const WString& text)
	{
		for (uint32_t i = 0; i < text.GetLength(); ++i)
			Put(text.GetChars()[i]);
	}
	// Server names are 8-bit text: byte for byte, with 0x80 the euro sign.
	void PutNarrow(const char* sz)
	{
		for (; sz && *sz; ++sz)
		{
			const unsigned char c = static_cast<unsigned char>(*sz);
			Put(c == 0x80 ? wchar_t(0x20AC) : wchar_t(c));
		}
	}
	// The longest 64-bit number has 20 characters with its sign, so 24 leaves room for the zero.
	void PutNumber(int64_t nValue)
	{
		char szDigits[24];
		std::snprintf(szDigits, sizeof(szDigits), "%lld", static_cast<long long>(nValue));
		PutNarrow(szDigits);
	}
};

// The font is set to the label's own scale first, as the width depends on it; a label without a
// font measures 0.
int MeasureWidth(const UiControlLabel& label)
{
	UiFont* pFont = label.GetFont();
	if (!pFont)
		return 0;
	pFont->fScaleX = label.fScaleX;
	pFont->fScaleY = label.fScaleY;
	return pFont->GetTextWidth(label.text.GetChars());
}

// Where a text's letters reach, above and below the pen, at a scale of the font.
Font::Rect MeasureText(UiFont* pFont, float fScale, const wchar_t* szText)
{
	if (!pFont)
		return Font::Rect{};
	pFont->fScaleX = pFont->fScaleY = fScale;
	const Font::Rect rect = pFont->GetTextRectangle(szText, -1);
	pFont->fScaleX = pFont->fScaleY = 1.0f;
	return rect;
}

// The tables have a fixed number of entries, and an empty name marks one that holds nobody.
bool HasName(const LeaderboardEntry& entry)
{
	return entry.szDisplayName[0] != '\0';
}

// Declared ahead of its definition because the constructor, SetOwnRow and PlaceRow hand it to
// buttons.
void OnPlay(UiControlButton* pButton);

void OnExit(UiControlButton*)
{
	// A running replay is ended before the change of screen.
	if (g_eGameType == eGameTypeReplay)
		g_game.ExitReplay();
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_LeaderboardList, nullptr, false);
}

void SetStateFrom(UiControlButton* pButton, UiFormLeaderboard::State eState)
{
	// Works because the period buttons are direct children of the screen; a button inside the
	// panel would fail the cast and be ignored.
	if (auto* pScreen = pButton ? dynamic_cast<UiFormLeaderboard*>(pButton->pParent) : nullptr)
		pScreen->SetState(eState, false);
}

void OnSetStateAll(UiControlButton* pButton) { SetStateFrom(pButton, UiFormLeaderboard::ePeriod_AllTime); }
void OnSetStateMonth(UiControlButton* pButton) { SetStateFrom(pButton, UiFormLeaderboard::ePeriod_Month); }
void OnSetStateWeek(UiControlButton* pButton) { SetStateFrom(pButton, UiFormLeaderboard::ePeriod_Week); }
void OnSetStateToday(UiControlButton* pButton) { SetStateFrom(pButton, UiFormLeaderboard::ePeriod_Today); }

}   // namespace

UiFormFactory FormFactory_Leaderboard = {[]() -> UiForm* { return new UiFormLeaderboard; }};

// These statics choose the board. The constructor reads the name and RequestTable the id and
// level, so they must be set before the screen is created.
char UiFormLeaderboard::s_szLeaderboardId[64] = "BEST_FLOW";
int32_t UiFormLeaderboard::s_nLevelId = -1;
WString UiFormLeaderboard::s_strLeaderboardName = WString(L"Best Line");
int32_t UiFormLeaderboard::s_nLeaderboardVersion = UiFormLeaderboard::k_nCurrentVersion;
int32_t UiFormLeaderboard::s_eScoreType = 0;
bool UiFormLeaderboard::s_bResetVersionPosition = false;

// The id is stored in the button's user pointer itself, which must therefore not be dereferenced
// for a row. The version arrows use the same field for a real pointer to the screen.
int32_t UiFormLeaderboard::Row::GetScoreId() const
{
	return static_cast<int32_t>(reinterpret_cast<intptr_t>(row.button.pUser));
}

void UiFormLeaderboard::Row::SetScoreId(int32_t nScoreId)
{
	row.button.pUser = reinterpret_cast<void*>(static_cast<intptr_t>(nScoreId));
}

// A number outside the table gives an empty string instead of reading past the array.
const char* UiFormLeaderboard::GetVersionName(int nVersion)
{
	return nVersion >= 0 && nVersion < k_nVersions ? k_apszVersionNames[nVersion] : "";
}

UiFormLeaderboard::UiFormLeaderboard() : UiFormZembra(&FormFactory_Leaderboard, true)
{
	// Upper-cased in a copy: the name may share the text table's characters.
	wchar_t szName[256];
	WideWriter name{szName, 256};
	// The writer puts its zero only when a character is written, so an empty name needs this one.
	szName[0] = 0;
	for (uint32_t i = 0; i < s_strLeaderboardName.GetLength(); ++i)
	{
		const wchar_t c = s_strLeaderboardName.GetChars()[i];
		// Only a to z are changed; accented letters stay as they are.
		name.Put(c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c);
	}
	s_strLeaderboardName = szName;
	SetTitle(s_strLeaderboardName);
	AddBackButton(OnExit);
	AddBottomLeftButton(Text(eTextBack), OnExit, k_nBottomButtonWidth);

	static constexpr int k_anPeriodX[4] = {0, 110, 280, 430};
	static constexpr int k_anPeriodText[4] = {eTextAllTime, eTextMonth, eTextWeek, eTextToday};
	static constexpr UiControlButton::ClickCallback k_apfnPeriod[4] = {
		OnSetStateAll, OnSetStateMonth, OnSetStateWeek, OnSetStateToday};
	int anX[4];
	// First of two passes: the captions must exist before SpreadPeriods can measure them, and the
	// final positions must be known before the widths can be set.
	for (int i = 0; i < 4; ++i)
	{
		UiControlButton& button = periodButtons[i];
		anX[i] = cursor.x + k_anPeriodX[i];
		button.SetPosition(anX[i], cursor.y);
		button.SetSize(k_nPeriodWidth, 92);
		UiControlLabel::ConstructionProperties caption = DefaultLabelStyle(Text(k_anPeriodText[i]));
		caption.fScaleX = caption.fScaleY = 0.65f;
		button.SetLabel(caption);
		button.pfnClicked = k_apfnPeriod[i];
	}
	SpreadPeriods(anX);
	for (int i = 0; i < 4; ++i)
	{
		UiControlButton& button = periodButtons[i];
		const int nRight = i < 3 ? anX[i + 1] : UiRenderer::GetInstance().nUiWidth;
		// A button ends where the next begins, so their touch areas don't overlap. With the
		// offsets 0, 110, 280 and 430 unchanged, the first three are 110, 170 and 150 wide, and
		// the last takes what is left of the screen up to 200.
		const int nWidth = nRight - anX[i] < k_nPeriodWidth ? nRight - anX[i] : k_nPeriodWidth;
		button.SetPosition(anX[i], cursor.y);
		button.SetSize(nWidth, 92);
		if (button.pCaption)
			button.pCaption->nWidth = nWidth;
		AddControl(button);
		button.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	}

	// An unused row is not in the panel yet; PlaceRow adds it the first time it is needed.
	for (Row& row : rows)
		row.bInUse = false;
	cursor.y += 70;
	// Added before the panel, so the player's own row does not scroll with the lists.
	AddTextButtonWithDefaultStyle(ownRow.row, Text(eTextNotRanked), OnPlay, Text(eTextNotRankedInfo));

	AddPanel(UiRectangle{0, 335, 640, UiRenderer::GetInstance().nUiHeight - 440});
	UiControlLabel* apHeaders[2] = {&everyoneHeader, &friendsHeader};
	for (UiControlLabel* pHeader : apHeaders)
	{
		pHeader->SetPosition(30, pHeader == &everyoneHeader ? 120 : 0);
		pHeader->SetSize(560, 60);
		pHeader->nPaddingX = 20;
		pHeader->nPaddingY = 38;
		pHeader->fScaleX = pHeader->fScaleY = 0.7f;
		pHeader->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		pPanel->AddControl(*pHeader);
	}
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	// New controls go to the screen again; PlaceRow and PlaceSwitcher point the container at the
	// panel just while they add theirs.
	pContainer = this;

	const WString& loading = Text(eTextLoading);
	// Prepares the loading caption with 0, 1, 2 and 3 dots, from which ShowMessageRow picks by the
	// time waited.
	for (int n = 0; n < 4; ++n)
	{
		WideWriter dots{aszLoading[n], k_nTextChars};
		dots.Put(loading);
		for (int d = 0; d < n; ++d)
			dots.Put(L'.');
	}

	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	s_bResetVersionPosition = false;
	// A state different from the one asked for next, or SetState would return early as if nothing
	// had changed. The call has to follow AddPanel, as it also returns without a panel.
	eState = ePeriod_Building;
	SetState(ePeriod_AllTime, false);
}

UiFormLeaderboard::~UiFormLeaderboard()
{
	// The flag is not a member and outlives the screen, so a pending fetch is cancelled and the
	// flag cleared with it; otherwise OnPlay on the next screen would turn touches away while it
	// was still set.
	if (s_bPlayReplayWhenAvailable)
	{
		VlServer_CancelPost(&Slot(eVlServerPost_GetLeaderboardUserData));
		s_bPlayReplayWhenAvailable = false;
	}
	Replay::Reset();
}

// Switches to a period and starts loading its table. Asking for the period already shown does
// nothing unless bForce is set, which ChangeVersion uses to reload the same period for another
// version.
void UiFormLeaderboard::SetState(State eNewState, bool bForce)
{
	if ((eNewState == eState && !bForce) || !pPanel)
		return;
	eState = eNewState;
	for (int i = 0; i < 4; ++i)
		periodButtons[i].SetAlpha(i == eState ? 1.0f : k_fOtherPeriodAlpha);

	ownRow.row.button.pCaption->text = WString();
	ownRow.row.description.text = WString();
	ownRow.SetScoreId(0);
	// Without a handler the own row can't start a fetch with the cleared score id while the table
	// loads.
	ownRow.row.button.pfnClicked = nullptr;

	for (Row& row : rows)
		TakeOut(row);
	// The switcher stands below the last row, whose place is unknown until the table is in;
	// PlaceSwitcher adds these controls again.
	UiControl* apSwitcher[5] = {&previousVersion, &nextVersion, &previousArrow, &nextArrow, &versionLabel};
	for (UiControl* pControl : apSwitcher)
		TakeOutOfParent(*pControl);
	cursor.y = k_nFirstRowY;
	PlaceRow(rows[0], k_nFirstRowY, Text(eTextLoading), WString(), 0, 0, false);

	VlServerPost& slot = Slot(eVlServerPost_GetLeaderboardData);
	// The slot is shared by all periods, so a request still running for the previous one is
	// cancelled before the new one uses it.
	if (slot.eState == eVlServerPostState_InProgress)
		VlServer_CancelPost(&slot);
	fLoadingTimer = 0.0f;
	s_bResetVersionPosition = false;
	// Without a login the slot's state belongs to an earlier request, perhaps of another account:
	// it is never read as this board's table.
	if (RequestTable())
	{
		nRequestStatus = eRequest_Waiting;
	}
	else
	{
		// Update polls only while waiting, so the failure has to be put on the screen here.
		nRequestStatus = eRequest_Failed;
		SetButtonText();
	}
}

// Returns false only without a login. True means that the slot's state now speaks for this
// request, whether it was answered from the cache, is running or failed to start.
bool UiFormLeaderboard::RequestTable()
{
	if (!HasServerLogin())
		return false;
	// Emptied first, so that rows of the previous table can't show up under the new period.
	g_leaderboard = LeaderboardData();
	const int32_t nMode = g_realism.bRealistic == 1 ? 1 : 0;
	// A state outside month to today, such as all time, is sent as period 0.
	const int32_t nPeriod = eState >= ePeriod_Month && eState <= ePeriod_Today ? eState : 0;

	LeaderboardCache& cache = g_leaderboardCache;
	const int64_t nNow = static_cast<int64_t>(time(nullptr));
	for (const LeaderboardCacheSlot& entry : cache.slots)
	{
		const int64_t nAge = nNow - entry.nTime;
		// The key is level, mode and period but not the board's version, which is why
		// ChangeVersion empties the cache. An age of 0 to 119 seconds is accepted; a negative one,
		// after the clock was set back, is not. A time of 0 marks an empty slot.
		if (entry.nTime != 0 && entry.nLevelId == s_nLevelId && entry.nMode == nMode && entry.nPeriod == nPeriod &&
			nAge >= 0 && nAge < k_nCacheSeconds)
		{
			g_leaderboard = entry.data;
			// Makes a cache hit look like a finished request, so that Update shows it by the same
			// path as a server reply.
			Slot(eVlServerPost_GetLeaderboardData).eState = eVlServerPostState_Done;
			return true;
		}
	}

	// Slots are reused in turn: after the last one, or from an index out of range, it starts again
	// at 0.
	cache.nIndex = cache.nIndex >= 0 && cache.nIndex < k_nLeaderboardCacheSlots - 1 ? cache.nIndex + 1 : 0;
	LeaderboardCacheSlot& entry = cache.slots[cache.nIndex];
	entry.nLevelId = s_nLevelId;
	entry.nMode = nMode;
	entry.nPeriod = nPeriod;
	// With its time at 0 the slot can't match a lookup, although its key is already filled in and
	// its data is still empty.
	entry.nTime = 0;
	entry.data = LeaderboardData();
	std::string sToken;
	// The access token goes along for a social login; for other logins it stays empty.
	if (g_eVlServerLoginType == eVlServerLoginType_Social && facebookManager)
		sToken = facebookManager->getAccessToken();
	// A request that cannot start leaves the slot failed, which the next frame shows.
	VlServer_PostGetLeaderboardData(s_szLeaderboardId, s_nLevelId, nMode, nPeriod, sToken.c_str());
	return true;
}

void UiFormLeaderboard::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	// A reply that comes in while the screen still animates is held back until the movement ends.
	// Until there is a result, SetButtonText runs each frame to advance the loading dots.
	if (nRequestStatus == eRequest_Waiting && !IsAnimating())
	{
		fLoadingTimer += fDt;
		const int32_t eSlotState = Slot(eVlServerPost_GetLeaderboardData).eState;
		if (eSlotState != eVlServerPostState_InProgress)
			nRequestStatus = eSlotState == eVlServerPostState_Done ? eRequest_Shown : eRequest_Failed;
		SetButtonText();
	}
	if (!s_bPlayReplayWhenAvailable)
		return;

	Row* pRow = pFetchRow;
	if (!pRow)
	{
		s_bPlayReplayWhenAvailable = false;
		return;
	}
	const VlServerPost& slot = Slot(eVlServerPost_GetLeaderboardUserData);
	if (slot.eState == eVlServerPostState_InProgress)
	{
		pRow->fFetchTimer += fDt;
		// For example 4.3 wraps to 0.3 and shows no dots, while 2.7 shows two.
		while (pRow->fFetchTimer > k_fFetchDotsCycle)
			pRow->fFetchTimer -= k_fFetchDotsCycle;
		WideWriter line{szDescription, k_nTextChars};
		line.Put(Text(eTextFetchingReplay));
		for (int d = 0; d < int(pRow->fFetchTimer); ++d)
			line.Put(L'.');
		pRow->row.description.text = szDescription;
		return;
	}

	// Released before the reply is examined, so that whichever way it ends, another row can be
	// touched afterwards.
	s_bPlayReplayWhenAvailable = false;
	pFetchRow = nullptr;
	const std::vector<uint8_t>& reply = g_leaderboardUserData;
	// The version word is read only from a reply that holds one.
	if (slot.eState != eVlServerPostState_Done || reply.size() < sizeof(int32_t))
	{
		pRow->row.description.text = Text(eTextReplayFailed);
		return;
	}
	int32_t nVersion = 0;
	std::memcpy(&nVersion, reply.data(), sizeof(nVersion));
	// A block of version 4 goes on to the score screen; one of version 5 is refused with a popup
	// and a note on its row.
	if (nVersion >= k_nFirstUnplayableReplayVersion)
	{
		if (g_pUiManager)
			g_pUiManager->DoPopupMessage(Text(eTextReplayTooNew), nullptr, nullptr);
		pRow->row.description.text = Text(eTextReplayRefused);
		return;
	}
	pRow->row.description.text = Text(eTextReplayArrived);
	// All bits of the constant must be set in the level id, not just some of them.
	g_slsScoring.bEnabled = (s_nLevelId & eLeaderboardBestStreetLeague) == eLeaderboardBestStreetLeague ? 1 : 0;
	// The score screen is created by its factory without arguments, so what it shows is handed
	// over in its statics before the transition.
	UiFormReplayScore::s_nScore = pRow->nScore;
	UiFormReplayScore::s_strName = s_strReplayName;
	UiFormReplayScore::s_strLeaderboard = s_strLeaderboardName;
	UiFormReplayScore::s_nScoreType = s_eScoreType;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_ReplayScore, nullptr, false);
}

namespace
{

void OnPlay(UiControlButton* pButton)
{
	// One fetch at a time: there is a single reply buffer and a single row to report to.
	if (s_bPlayReplayWhenAvailable || !pButton)
		return;
	// The own row lies directly in the screen and the list rows in its panel, so the screen is
	// found by climbing to the topmost parent.
	UiControl* pTop = pButton;
	while (pTop->pParent)
		pTop = pTop->pParent;
	auto* pScreen = dynamic_cast<UiFormLeaderboard*>(pTop);
	if (!pScreen || pScreen->IsAnimating())
		return;
	// Laying the table out again puts the score line back on a row that still tells how an earlier
	// fetch ended. It has to come before the new fetch writes its own text.
	pScreen->SetButtonText();

	UiFormLeaderboard::Row* pRow = nullptr;
	if (&pScreen->ownRow.row.button == pButton)
		pRow = &pScreen->ownRow;
	for (UiFormLeaderboard::Row& row : pScreen->rows)
		if (&row.row.button == pButton)
			pRow = &row;
	if (!pRow)
		return;
	pRow->fFetchTimer = 0.0f;
	// Without a login nothing is asked, and the slot may still hold another account's replay.
	if (!HasServerLogin())
	{
		pRow->row.description.text = Text(eTextReplayFailed);
		return;
	}
	// Swapping with an empty vector gives the old reply's memory back, which clear() need not do,
	// and leaves nothing of it to be taken for the new one.
	std::vector<uint8_t>().swap(g_leaderboardUserData);
	VlServer_PostGetLeaderboardUserData(UiFormLeaderboard::s_szLeaderboardId, pRow->GetScoreId());
	// A copy of the characters: the caption's buffer goes with the screen.
	const WString& caption = pButton->pCaption ? pButton->pCaption->text : WString::EMPTY;
	std::vector<wchar_t> chars(caption.GetChars(), caption.GetChars() + caption.GetLength());
	chars.push_back(0);
	s_strReplayName = chars.data();
	s_bPlayReplayWhenAvailable = true;
	// Points at a member of the screen, so it stays valid even if SetState takes the row out of
	// the panel during the fetch.
	pScreen->pFetchRow = pRow;
}

}   // namespace

// Uses the first list row for a loading or failure message. The other rows are not touched here,
// so it relies on SetState having taken them out.
void UiFormLeaderboard::ShowMessageRow(int nTextId)
{
	everyoneHeader.text = WString();
	friendsHeader.text = WString();
	const WString& caption =
		nTextId == eTextLoading ? WString::Constant(aszLoading[int(fLoadingTimer) % 4]) : Text(nTextId);
	PlaceRow(rows[0], k_nFirstRowY, caption, WString(), 0, 0, false);
	// Scrolling by the negative of the current offset brings the list back to its top, where the
	// message stands.
	pPanel->Scroll(-pPanel->fScrollX, -pPanel->fScrollY, nullptr, nullptr);
	pPanel->SetScrollExtents(0, 0, 0, k_nRowPitch);
}

// Lays out the screen for the current request status and may be called repeatedly. Once there is a
// table, the order matters: the friends' row count gives the place of the everyone header, and
// that section leaves the cursor where the switcher goes and may blank the own row again.
void UiFormLeaderboard::SetButtonText()
{
	if (!pPanel)
		return;
	if (nRequestStatus == eRequest_Failed)
	{
		ShowMessageRow(eTextTableFailed);
		ownRow.row.button.pCaption->text = WString();
		ownRow.row.description.text = WString();
		ownRow.row.button.pfnClicked = nullptr;
		return;
	}
	if (nRequestStatus == eRequest_Waiting)
	{
		ShowMessageRow(eTextLoading);
		return;
	}
	SetOwnRow();
	SetFriendsSection();
	// The extra drops below the headers lengthen the list by as much.
	const int nFriendsDrop = nFriendRows == 0 ? 0 : HeaderDrop(friendsHeader) - k_nHeaderDrop;
	// With three friend rows and no extra drop the header stands at 50 + 120 + 3 * 120 = 530;
	// without friends it takes the top place at 50.
	const int nHeaderY =
		nFriendRows == 0 ? k_nFirstRowY : k_nFirstRowY + 120 + nFriendsDrop + k_nRowPitch * nFriendRows;
	SetEveryoneSection(nHeaderY);
	PlaceSwitcher();
	int nTopRows = 0;
	for (const LeaderboardEntry& entry : g_leaderboard.top)
		nTopRows += HasName(entry) ? 1 : 0;
	const int nDrops = nFriendsDrop + HeaderDrop(everyoneHeader) - k_nHeaderDrop;
	// Ten named top rows and three friend rows without extra drops give 120 * 13 + 480 = 2040; the
	// 480 leaves room for the headers and the switcher.
	pPanel->SetScrollExtents(0, 0, 0, k_nRowPitch * (nTopRows + nFriendRows) + 480 + nDrops);
}

void UiFormLeaderboard::SetScoreLine(wchar_t* szLine, int32_t nScore) const
{
	// Scores of type 1 are kept in thousandths and shown with one decimal: 12340 becomes 12.3.
	if (s_eScoreType == 1)
		kwprintf(szLine, k_nTextChars, L"%ls: %.1f", Text(eTextScore).GetChars(), double(float(nScore) * 0.001f));
	else
		kwprintf(szLine, k_nTextChars, L"%ls: %d", Text(eTextScore).GetChars(), nScore);
}

void UiFormLeaderboard::SetOwnRow()
{
	LeaderboardData& table = g_leaderboard;
	UiControlButton& button = ownRow.row.button;
	// A rank of -1 means that the player has no score on this board, so there is nothing to play.
	if (table.nPlayerRank == -1)
	{
		button.pCaption->text = Text(eTextNotRanked);
		ownRow.row.description.text = Text(eTextNotRankedInfo);
		button.pfnClicked = nullptr;
	}
	else
	{
		for (const LeaderboardEntry& entry : table.top)
		{
			if (HasName(entry) && entry.nUserId == VlServer_nUserId)
			{
				// The rank in the top list wins over the separately sent one, so that the own row
				// and the list show the same number.
				table.nPlayerRank = entry.nRank;
				break;
			}
		}
		WideWriter caption{szCaption, k_nTextChars};
		if (table.nPlayerRank <= k_nRankShownUpTo)
		{
			caption.Put(Text(eTextRank));
			caption.PutNumber(table.nPlayerRank);
		}
		else
		{
			int nPercent = 100;
			// Rank 101 of 200 is 50.5 percent, rounded down to 50 and raised by one to 51. A total
			// of 0 can't be divided by and keeps 100.
			if (table.nTotalEntries != 0)
			{
				// Clamped before the conversion: a reply may rank the player far beyond its own total,
				// and a float past the int range has no int value.
				const float fPercent = std::floor(float(table.nPlayerRank) / float(table.nTotalEntries) * 100.0f) + 1.0f;
				nPercent = fPercent < 1.0f ? 1 : (fPercent > 100.0f ? 100 : int(fPercent));
			}
			caption.Put(Text(eTextTopPercent));
			caption.PutNumber(nPercent);
			caption.Put(L'%');
		}
		button.pCaption->text = szCaption;
		SetScoreLine(szDescription, table.nPlayerScore);
		ownRow.row.description.text = szDescription;
		button.pfnClicked = OnPlay;
	}
	ownRow.nScore = table.nPlayerScore;
	ownRow.SetScoreId(table.nPlayerScoreId);
}

// Keeps the given positions if the captions fit with a gap between them and end before the side
// margin; otherwise it spaces them anew. The first position does not change.
void UiFormLeaderboard::SpreadPeriods(int anX[4])
{
	const int nScreenWidth = UiRenderer::GetInstance().nUiWidth;
	int anWidth[4];
	int nTotal = 0;
	bool bFits = true;
	for (int i = 0; i < 4; ++i)
	{
		const UiControlLabel* pCaption = periodButtons[i].pCaption;
		// The padding counts as part of the width because the letters start that far inside the
		// button.
		anWidth[i] = pCaption ? MeasureWidth(*pCaption) + pCaption->nPaddingX : 0;
		nTotal += anWidth[i];
		if (i > 0 && anX[i - 1] + anWidth[i - 1] + k_nTextGap > anX[i])
			bFits = false;
	}
	if (anX[3] + anWidth[3] > nScreenWidth - k_nSideMargin)
		bFits = false;
	if (bFits)
		return;
	// Equal room between the captions, from the first button's edge to the screen's margin.
	const int nFree = nScreenWidth - k_nSideMargin - anX[0] - nTotal;
	// On a screen 640 wide, starting at 30 with captions of 400 together, 640 - 30 - 30 - 400
	// leaves 180, a gap of 60. If the captions alone are too wide, the gap is 0 rather than
	// negative, so they don't overlap.
	const int nGap = nFree > 0 ? nFree / 3 : 0;
	for (int i = 1; i < 4; ++i)
		anX[i] = anX[i - 1] + anWidth[i - 1] + nGap;
}

// Gives the distance from a header's y to its first row's y, at least k_nHeaderDrop. If the
// header's letters end at 68 and a row's begin at 44, the drop is 68 + 16 - 44 = 40. The header's
// text must be set before the call, as an empty one gives the default.
int UiFormLeaderboard::HeaderDrop(UiControlLabel& header)
{
	UiFont* pFont = header.GetFont();
	if (!pFont || header.text.GetLength() == 0)
		return k_nHeaderDrop;
	const Font::Rect headerText = MeasureText(pFont, header.fScaleY, header.text.GetChars());
	const Font::Rect rowText = MeasureText(pFont, 1.0f, L"0A");
	const int nHeaderBottom = header.nPaddingY + headerText.y + headerText.height;
	const int nRowTop = UiControlLabel::ConstructionProperties{}.nPaddingY + rowText.y;
	// Twice the gap: both texts stand on background bands that reach past their letters.
	const int nDrop = nHeaderBottom + 2 * k_nTextGap - nRowTop;
	return nDrop > k_nHeaderDrop ? nDrop : k_nHeaderDrop;
}

// Merges the player into the friends' list and sets nFriendRows, on which SetButtonText bases the
// rest of the layout. The list is expected from the highest score down.
void UiFormLeaderboard::SetFriendsSection()
{
	const LeaderboardData& table = g_leaderboard;
	nFriendRows = 0;
	if (table.nFriendCount <= 0 || g_eVlServerLoginType != eVlServerLoginType_Social)
	{
		friendsHeader.text = WString();
		for (int r = 0; r < k_nSectionRows; ++r)
			TakeOut(rows[k_nSectionRows + r]);
		return;
	}
	friendsHeader.text = Text(eTextFriends);
	MoveTo(friendsHeader, friendsHeader.nX, k_nFirstRowY);
	const int nFirstY = k_nFirstRowY + HeaderDrop(friendsHeader);

	// What each position shows, decided first, so that rows kept in the panel are moved rather
	// than taken out and added again.
	constexpr int k_nNobody = -2;
	constexpr int k_nPlayer = -1;
	int anShown[k_nSectionRows];
	for (int& n : anShown)
		n = k_nNobody;
	bool bPlayerPlaced = false;
	bool bNoFriendNamed = false;
	for (int i = 0; i < k_nLeaderboardListMax; ++i)
	{
		// Once the player is in, the friends that follow stand one row lower than their index.
		const int r = i + (bPlayerPlaced ? 1 : 0);
		if (r >= k_nSectionRows)
			break;
		const LeaderboardEntry& entry = table.friends[i];
		if (!HasName(entry))
		{
			bNoFriendNamed = bNoFriendNamed || i == 0;
			continue;
		}
		// On equal scores the player goes first: with 500 against friends of 900, 500 and 300, the
		// order is 900, player, 500, 300. This friend moves to the row below, if there is one.
		if (!bPlayerPlaced && table.nPlayerScore >= entry.nScore)
		{
			anShown[r] = k_nPlayer;
			bPlayerPlaced = true;
			nFriendRows = r + 1;
			if (r + 1 >= k_nSectionRows)
				break;
			anShown[r + 1] = i;
			nFriendRows = r + 2;
			continue;
		}
		anShown[r] = i;
		nFriendRows = r + 1;
	}
	// A ranked player behind all the friends shown is added at the end if a row is free.
	if (nFriendRows < k_nSectionRows && !bPlayerPlaced && table.nPlayerRank > 0)
		anShown[nFriendRows++] = k_nPlayer;

	for (int r = 0; r < k_nSectionRows; ++r)
	{
		// The second half of the rows belongs to the friends and the first half to everyone.
		Row& row = rows[k_nSectionRows + r];
		const int y = nFirstY + k_nRowPitch * r;
		// The number shown is the position among the friends, not the rank on the whole board.
		if (anShown[r] == k_nPlayer)
			PlaceEntry(row, y, r + 1, VlServer_szDisplayName, VlServer_nUserId, table.nPlayerScore,
				table.nPlayerScoreId);
		else if (anShown[r] >= 0)
		{
			const LeaderboardEntry& entry = table.friends[anShown[r]];
			PlaceEntry(row, y, r + 1, entry.szDisplayName, entry.nUserId, entry.nScore, entry.nScoreId);
		}
		else if (r == 0 && bNoFriendNamed)
		{
			// Only its texts: the row is not shown.
			TakeOut(row);
			if (row.row.button.pCaption)
				row.row.button.pCaption->text = Text(eTextNoEntries);
			row.row.description.text = WString();
			row.nScore = 0;
			row.SetScoreId(0);
			row.row.button.pfnClicked = nullptr;
		}
		else
			TakeOut(row);
	}
}

void UiFormLeaderboard::SetEveryoneSection(int nHeaderY)
{
	const LeaderboardData& table = g_leaderboard;
	everyoneHeader.text = WString(L"EVERYONE");
	MoveTo(everyoneHeader, everyoneHeader.nX, nHeaderY);
	const int nFirstY = nHeaderY + HeaderDrop(everyoneHeader);
	int nShown = 0;
	for (int i = 0; i < k_nSectionRows; ++i)
	{
		const LeaderboardEntry& entry = table.top[i];
		const int y = nFirstY + k_nRowPitch * i;
		if (HasName(entry))
		{
			PlaceEntry(rows[i], y, entry.nRank, entry.szDisplayName, entry.nUserId, entry.nScore, entry.nScoreId);
			nShown = i + 1;
		}
		else if (i == 0)
		{
			// An empty first place means an empty table: this row says so, and the own row, filled
			// earlier by SetOwnRow, is blanked.
			PlaceRow(rows[0], y, Text(eTextNoEntries), WString(), 0, 0, false);
			ownRow.row.button.pCaption->text = WString();
			ownRow.row.description.text = WString();
			ownRow.row.button.pfnClicked = nullptr;
			nShown = 1;
		}
		else
			TakeOut(rows[i]);
	}
	// Left just below the last row shown, which is where PlaceSwitcher takes its height from.
	cursor.y = nFirstY + k_nRowPitch * nShown;
}

void UiFormLeaderboard::PlaceSwitcher()
{
	// On a screen 640 wide x is (640 - 180) / 2 = 230. The arrows then start at 230 and 350, and
	// the second ends at 410, exactly the switcher's width further on.
	if (!s_bResetVersionPosition)
		versionPosition = UiPoint((UiRenderer::GetInstance().nUiWidth - k_nSwitcherWidth) / 2, cursor.y + k_nRowPitch);
	const int x = versionPosition.x, y = versionPosition.y;
	const int nCursorX = cursor.x;
	UiControlButton* apButtons[2] = {&previousVersion, &nextVersion};
	UiControlImage* apArrows[2] = {&previousArrow, &nextArrow};
	for (int n = 0; n < 2; ++n)
	{
		UiControlButton& button = *apButtons[n];
		UiControlImage& arrow = *apArrows[n];
		const int nButtonX = x + 120 * n;
		if (button.pParent != pPanel)
		{
			// The helper adds to the current container at the cursor, so both are pointed into the
			// panel for the moment; the cursor's x is put back at the end.
			UiControl* pSaved = pContainer;
			pContainer = pPanel;
			cursor.x = nButtonX;
			cursor.y = y - 15;
			AddTextButtonWithDefaultStyle(button, WString(), n == 0 ? OnPreviousVersion : OnNextVersion);
			pContainer = pSaved;
			button.nWidth = k_nArrowSize;
			// The version handlers get the screen from here, as the button's parent is the panel.
			button.pUser = this;
			arrow.SetTexture(n == 0 ? g_packedImageCoords_hudButtonRestart : g_packedImageCoords_hudButtonSkip);
			arrow.SetPosition(button.nX, button.nY + button.nHeight - 100);
			arrow.SetSize(k_nArrowSize, k_nArrowSize);
			pPanel->AddControl(arrow);
			arrow.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
			ArmSlide(*this, button);
			ArmSlide(*this, arrow);
		}
		else
		{
			MoveTo(button, nButtonX, y - 15);
			MoveTo(arrow, nButtonX, y - 15 + button.nHeight - 100);
		}
	}
	if (versionLabel.pParent != pPanel)
	{
		versionLabel.SetPosition(x, y - 35);
		versionLabel.fScaleX = versionLabel.fScaleY = 0.7f;
		versionLabel.nPaddingX = 20;
		versionLabel.nPaddingY = 38;
		pPanel->AddControl(versionLabel);
		versionLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
		ArmSlide(*this, versionLabel);
	}
	UpdateLeaderboardVersionText();
	// Must follow UpdateLeaderboardVersionText, which clears the flag. While it is set, a further
	// layout of the same table keeps the switcher's position.
	s_bResetVersionPosition = true;
	cursor.x = nCursorX;
}

void UiFormLeaderboard::UpdateLeaderboardVersionText()
{
	const int nVersion = s_nLeaderboardVersion;
	if (nVersion == k_nCurrentVersion)
	{
		versionLabel.text = Text(eTextCurrentVersion);
		title.text = s_strLeaderboardName;
	}
	else
	{
		wchar_t szText[256];
		// Versions count from 0 but are shown from 1, so version 2 reads as 3.
		kwprintf(szText, 256, L"%ls %d", Text(eTextVersion).GetChars(), nVersion + 1);
		versionLabel.text = szText;
		kwprintf(szText, 256, L"%ls (%ls %d)", s_strLeaderboardName.GetChars(), Text(eTextVersion).GetChars(),
			nVersion + 1);
		title.text = szText;
	}
	const int nWidth = MeasureWidth(versionLabel);
	// Centred over the arrows, and lifted clear of them when its letters would reach them.
	int nLabelY = versionPosition.y - 35;
	if (UiFont* pFont = versionLabel.GetFont())
	{
		const Font::Rect text = MeasureText(pFont, versionLabel.fScaleY, versionLabel.text.GetChars());
		// The same sum as in PlaceSwitcher: -15 + 92 - 100 puts the arrows 23 above the switcher's
		// y.
		const int nArrowTop = versionPosition.y - 15 + k_nSwitcherButtonHeight - 100;
		// The lowest place at which the label's letters still end a gap above the arrows. A
		// smaller y is higher on the screen, so the smaller of the two heights is taken.
		const int nHighest = nArrowTop - k_nTextGap - (versionLabel.nPaddingY + text.y + text.height);
		nLabelY = nHighest < nLabelY ? nHighest : nLabelY;
	}
	MoveTo(versionLabel, versionPosition.x + (k_nSwitcherWidth - nWidth) / 2, nLabelY);
	versionLabel.SetSize(560, 60);
	s_bResetVersionPosition = false;
}

void UiFormLeaderboard::ChangeVersion(int nVersion)
{
	if (nVersion != s_nLeaderboardVersion)
	{
		// Cached tables don't record their version, so those of the old one would be found for the
		// new one; a time of 0 empties them.
		for (LeaderboardCacheSlot& entry : g_leaderboardCache.slots)
			entry.nTime = 0;
	}
	// The id has to be in place before SetState, whose request reads it.
	std::snprintf(s_szLeaderboardId, sizeof(s_szLeaderboardId), "%s", GetVersionName(nVersion));
	s_nLeaderboardVersion = nVersion;
	s_bResetVersionPosition = false;
	SetState(State(eState), true);
	UpdateLeaderboardVersionText();
}

void UiFormLeaderboard::OnPreviousVersion(UiControlButton* pButton)
{
	auto* pScreen = pButton ? static_cast<UiFormLeaderboard*>(pButton->pUser) : nullptr;
	if (!pScreen)
		return;
	const int nVersion = s_nLeaderboardVersion;
	// Stepping back from version 0 goes round to the current one; OnNextVersion goes round the
	// other way.
	pScreen->ChangeVersion(nVersion <= 0 ? k_nCurrentVersion : nVersion - 1);
}

void UiFormLeaderboard::OnNextVersion(UiControlButton* pButton)
{
	auto* pScreen = pButton ? static_cast<UiFormLeaderboard*>(pButton->pUser) : nullptr;
	if (!pScreen)
		return;
	const int nVersion = s_nLeaderboardVersion;
	pScreen->ChangeVersion(nVersion >= k_nCurrentVersion ? 0 : nVersion + 1);
}

// Shows a row at a height inside the panel. Its first use creates the controls and adds them to
// the panel; afterwards they are moved and given new texts, so a row is not added twice.
void UiFormLeaderboard::PlaceRow(Row& row, int y, const WString& caption, const WString& description,
	int32_t nScore, int32_t nScoreId, bool bPlayable)
{
	UiControlButton& button = row.row.button;
	UiControlLabel& label = row.row.description;
	if (!row.bInUse)
	{
		UiControl* pSaved = pContainer;
		pContainer = pPanel;
		cursor.y = y;
		AddTextButtonWithDefaultStyle(row.row, caption, ClickCallback(nullptr), description);
		pContainer = pSaved;
		row.bInUse = true;
		ArmSlide(*this, button);
		ArmSlide(*this, label);
	}
	else
	{
		MoveTo(button, button.nX, y);
		MoveTo(label, button.nX, button.nY + k_nDescriptionDrop);
		label.SetSize(button.nWidth, button.nHeight);
		button.pCaption->fScaleX = button.pCaption->fScaleY = 1.0f;
		label.fScaleX = label.fScaleY = 0.5f;
		button.pCaption->text = caption;
		label.text = description;
	}
	row.nScore = nScore;
	row.SetScoreId(nScoreId);
	// Message rows get no handler, so touching them does nothing.
	button.pfnClicked = bPlayable ? OnPlay : nullptr;
}

void UiFormLeaderboard::PlaceEntry(Row& row, int y, int nNumber, const char* szName, int64_t nUserId,
	int32_t nScore, int32_t nScoreId)
{
	// "<n>. <name>", then the name's id in grey: the font's colour code 1 and four channel values.
	WideWriter caption{szCaption, k_nTextChars * 4};
	caption.PutNumber(nNumber);
	caption.Put(L'.');
	caption.Put(L' ');
	caption.PutNarrow(szName);
	caption.Put(wchar_t(1));
	for (int c = 0; c < 4; ++c)
		caption.Put(wchar_t(160));
	caption.Put(L'#');
	caption.PutNumber(nUserId);
	SetScoreLine(szDescription, nScore);
	// Both texts were built in buffers that SetOwnRow and the next PlaceEntry write again, so a
	// row has to be placed before the next one is built.
	PlaceRow(row, y, WString::NotOwned(szCaption, uint32_t(caption.nLength)),
		WString::NotOwned(szDescription, uint32_t(std::wcslen(szDescription))), nScore, nScoreId, true);
}

// Takes the controls out of the panel but keeps the row itself with its texts; clearing bInUse
// makes the next PlaceRow add them again.
void UiFormLeaderboard::TakeOut(Row& row)
{
	if (!row.bInUse)
		return;
	TakeOutOfParent(row.row.button);
	TakeOutOfParent(row.row.description);
	row.bInUse = false;
}
