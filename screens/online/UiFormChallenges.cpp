/*
 * Builds a menu screen whose contents depend on a server reply. The constructor posts the mail
 * request and lays out the rows; Update then polls that request's slot in the shared post table
 * each frame until it has failed or is done. The reply itself is read from the global mailbox,
 * which the click on the view row also consults. The two click handlers are static and work on
 * globals alone, then hand over to another form or show a message.
 */
#include "screens/online/UiFormChallenges.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"

namespace
{

enum ChallengesText : int
{
	eTextBack = 1,
	eTextNeedsSocialLogin = 395,
	eTextNothingToView = 396,
	eTextView = 397,
	eTextViewInfo = 399,
	eTextBetween = 400,
	eTextTenSeconds = 401,
	eTextTenSecondsInfo = 402,
	eTextWon = 403,
	eTextOpen = 404,
	eTextMailFailed = 405,
	eTextTitle = 407,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr float k_fDimmed = 0.5f;
constexpr int k_nCountsCapacity = 1024;

// A new ten-second challenge: the run lasts ten seconds, with ten respawns, and nobody to beat.
constexpr float k_fTenSeconds = 10.0f;
constexpr int32_t k_nTenSecondRespawnLimit = 10;

// Both conditions count: a completed login of another type is not enough.
bool HasSocialLogin()
{
	return g_eVlServerLoginStatus == eVlServerLogin_LoggedIn && g_eVlServerLoginType == eVlServerLoginType_Social;
}

// Changes the look only; the row's button keeps its callback.
void Dim(UiFormZembra::ButtonWidthDescription& row)
{
	row.button.SetAlpha(k_fDimmed);
	UiFormZembra::SetControlAlpha(row.description, k_fDimmed);
}

}   // namespace

UiFormFactory FormFactory_Challenges = {[]() -> UiForm* { return new UiFormChallenges; }};

UiFormChallenges::UiFormChallenges() : UiFormZembra(&FormFactory_Challenges, true)
{
	if (g_eGameType == eGameTypeChallenge)
		g_game.ExitChallenge(false);
	// A request still running keeps its slot: this screen shows that request's result.
	VlServer_PostGetChallenges();
	// From here on Update watches the request's slot, and stops once it reads Failed or Done.
	bWaiting = true;

	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	SetTitle(Text(eTextTitle));
	AddBackButton(&FormFactory_Main);
	AddBottomLeftButton(Text(eTextBack), &FormFactory_Main, k_nBottomButtonWidth);

	cursor.y -= 30;
	AddTextButtonWithDefaultStyle(viewRow, Text(eTextView), OnViewChallengeClicked, Text(eTextViewInfo));
	cursor.y += 50;
	label.SetPosition(30, cursor.y);
	label.SetSize(600, 92);
	label.text = Text(eTextBetween);
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.fScaleX = label.fScaleY = 0.65f;
	// Comes after SetPosition, since the slide ends at the x the label has by then.
	label.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddControl(label);
	cursor.y += 55;
	AddTextButtonWithDefaultStyle(tenSecondRow, Text(eTextTenSeconds), OnTenSecondChallenge, Text(eTextTenSecondsInfo));
	cursor.y -= 15;
	// Still clickable: the click explains what is missing.
	if (!HasSocialLogin())
		Dim(tenSecondRow);
}

void UiFormChallenges::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (!bWaiting)
		return;
	const int32_t eState = g_postStateDataArray[eVlServerPost_GetChallenges].eState;
	if (eState == eVlServerPostState_Failed)
	{
		bWaiting = false;
		viewRow.description.text = Text(eTextMailFailed);
	}
	else if (eState == eVlServerPostState_Done)
	{
		bWaiting = false;
		const ChallengeMailBox& mail = g_challengeMailBox;
		// Capped so that the loop stays inside the mail array; a count of zero or less leaves both
		// totals at 0.
		const int nCount = mail.nCount < k_nChallengeMailMax ? mail.nCount : k_nChallengeMailMax;
		int nWon = 0, nOpen = 0;
		for (int i = 0; i < nCount; ++i)
		{
			const ChallengeMailItem& item = mail.items[i];
			// Direction 0 marks a received challenge. Received results of 3, 0 and 0 beside a sent
			// one of 5 give 1 won and 2 open.
			if (item.nDirection != 0)
				continue;
			// A result of exactly 1 counts in neither number.
			if (item.nResult > 1)
				++nWon;
			else if (item.nResult <= 0)
				++nOpen;
		}
		wchar_t szCounts[k_nCountsCapacity];
		kwprintf(szCounts, k_nCountsCapacity, L"%ls = %d, %ls = %d", Text(eTextWon).GetChars(), nWon,
			Text(eTextOpen).GetChars(), nOpen);
		viewRow.description.text = szCounts;
	}
	// Also reached after a failure, so the row stays bright if the mailbox still holds mail.
	// Repeated passes change nothing further, as Dim sets a fixed alpha.
	if (eState != eVlServerPostState_InProgress && g_challengeMailBox.nCount <= 0)
		Dim(viewRow);
}

void UiFormChallenges::OnViewChallengeClicked(UiControlButton*)
{
	// Tests the mailbox, not bWaiting, so mail already held can be opened while a request runs.
	if (g_challengeMailBox.nCount > 0)
	{
		if (g_pUiManagerBase)
			g_pUiManagerBase->TransitionToForm(&FormFactory_ChallengesView, nullptr, false);
		return;
	}
	UiMessage_Show(eTextNothingToView);
}

void UiFormChallenges::OnTenSecondChallenge(UiControlButton*)
{
	// Checked afresh at the click, because the row's dimming was decided once, when the screen
	// opened.
	if (!HasSocialLogin())
	{
		UiMessage_Show(eTextNeedsSocialLogin);
		return;
	}
	// Filled in before the transition, so the next form finds these values in place.
	ChallengeInfo& challenge = g_challenge;
	challenge.eKind = 0;
	challenge.eState = eChallengeNew;
	challenge.fDuration = k_fTenSeconds;
	challenge.nScoreToBeat = 0;
	challenge.nRespawnLimit = k_nTenSecondRespawnLimit;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_ChallengeIntro, nullptr, false);
}
