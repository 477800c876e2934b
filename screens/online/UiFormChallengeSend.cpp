/*
 * Runs the screen shown after a challenge run, in one of three layouts chosen by
 * g_challenge.eState: lost, won, or the sender's view with a friend picker. In the sender's view
 * Update passes the typed filter to Facebook_GetFriends and refills the rows when a new result
 * arrives. Both kinds of send go through BeginSend, after which Update polls the server's post
 * slot until it is done, fails or times out. The static s_bSendingChallenge locks most handlers
 * meanwhile. The ways out remove the text box and, except for Retry, call ExitChallenge before the
 * transition to play.
 */
#include "screens/online/UiFormChallengeSend.h"

#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/missions/GameChallenge.h"
#include "game/sound/GameSounds.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "media/SoundMgr.h"
#include "online/ChallengeInfo.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiControlPanel.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

enum SendText : int
{
	eTextScore = 252,
	eTextScoreToBeat = 254,
	eTextCancelQuestion = 408,
	eTextGiveUpQuestion = 409,
	eTextSendTo = 410,
	eTextNobodySelected = 411,
	eTextContinue = 412,
	eTextContinueWon = 413,
	eTextReChallenge = 414,
	eTextReChallengeInfo = 415,
	eTextGiveUpInfo = 416,
	eTextRetry = 417,
	eTextRetryLost = 418,
	eTextTitleSender = 419,
	eTextRetrySender = 420,
	eTextCancel = 421,
	eTextCancelInfo = 422,
	eTextSend = 423,
	eTextFriends = 424,
	eTextLastFriend = 425,
	eTextFriend = 426,
	eTextSent = 427,
	eTextSendFailed = 428,
	eTextSending = 429,
	eTextTitleWon = 430,
	eTextTitleLost = 431,
	eTextNothingRecorded = 1743,
};

constexpr float k_fDimmed = 0.5f;
constexpr int k_nRowWidth = 590;
constexpr int k_nLabelCapacity = 64;
constexpr int k_nSendingCapacity = 256;
constexpr int k_nNameCapacity = 1024;
// The result sound plays at a quarter of the effects volume (full volume is 65536).
constexpr float k_fResultSoundVolume = 16384.0f;

const wchar_t* Chars(const WString& text)
{
	return text.GetChars() ? text.GetChars() : L"";
}

// Lengths are compared first, so wmemcmp never sees the pointers of two empty strings, which may
// be null.
bool SameText(const WString& a, const WString& b)
{
	const uint32_t n = a.GetLength();
	return n == b.GetLength() && (n == 0 || std::wmemcmp(a.GetChars(), b.GetChars(), n) == 0);
}

// The typed text against the filter, character by character, so that an unchanged field costs
// nothing each frame.
bool SameText(const std::u32string& typed, const WString& filter)
{
	const uint32_t n = filter.GetLength();
	if (typed.size() != n)
		return false;
	for (uint32_t i = 0; i < n; ++i)
	{
		if (char32_t(filter.GetChars()[i]) != typed[i])
			return false;
	}
	return true;
}

// The position is set before the mover is created, because the mover slides to the x the label has
// at that moment.
void ScoreLabel(UiControlLabel& label, const wchar_t* szText, int x, int y)
{
	label.SetPosition(x, y);
	label.SetSize(k_nRowWidth, 92);
	label.text = szText;
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.fScaleX = label.fScaleY = 0.8f;
	label.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
}

// Gives the width of the caption in its own style, or 0 without a font. Scale and letter spacing
// are state of the font and not arguments of the measurement, so they are loaded from the caption
// first; the spacing is put back because the font is shared with other controls.
int MeasureCaption(const UiControlLabel& caption)
{
	UiFont* pFont = caption.GetFont();
	if (pFont == nullptr)
		return 0;
	pFont->fScaleX = caption.fScaleX;
	pFont->fScaleY = caption.fScaleY;
	const uint8_t nSavedSpacing = pFont->nLetterSpacing;
	pFont->nLetterSpacing = caption.nFontMode;
	const int nWidth = pFont->GetTextWidth(Chars(caption.text));
	pFont->nLetterSpacing = nSavedSpacing;
	return nWidth;
}

void LeaveForPlay(void (*pfnOnDone)())
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, pfnOnDone, false);
}

// An id as the server reads it: narrow text, at most 1023 bytes. Ids are decimal, so anything
// beyond plain ASCII cannot be one and is left out.
void NarrowId(const WString& id, char (&szId)[k_nNameCapacity])
{
	size_t n = 0;
	const wchar_t* sz = Chars(id);
	for (uint32_t i = 0; i < id.GetLength() && n + 1 < sizeof(szId); ++i)
	{
		// The lower bound also drops negative values where wchar_t is signed. An id of "12", one
		// accented letter and "3" comes out as "123".
		if (sz[i] > 0 && sz[i] < 0x80)
			szId[n++] = char(sz[i]);
	}
	szId[n] = 0;
}

void CopyName(const wchar_t* szName, wchar_t (&szTo)[k_nNameCapacity])
{
	// wcsncpy writes no terminator when the source fills the count, so the last element is set by
	// hand: at most 1023 characters survive.
	std::wcsncpy(szTo, szName, k_nNameCapacity - 1);
	szTo[k_nNameCapacity - 1] = 0;
}

// Gives null for a button without a user pointer. Empty friend rows rely on this: their pUser is
// null, so OnAddOrRemoveFriend returns at once.
UiFormChallengeSend* ScreenOf(UiControlButton* pButton)
{
	return pButton ? static_cast<UiFormChallengeSend*>(pButton->pUser) : nullptr;
}

}   // namespace

bool UiFormChallengeSend::s_bSendingChallenge = false;

UiFormFactory FormFactory_ChallengeSend = {[]() -> UiForm* { return new UiFormChallengeSend; }};

UiFormChallengeSend::UiFormChallengeSend() : UiFormZembra(&FormFactory_ChallengeSend, true)
{
	// The flag is static and stays true after a successful send, so each new screen has to release
	// it or its buttons would stay locked.
	s_bSendingChallenge = false;
	const int32_t eState = g_challenge.eState;
	wchar_t szLabel[k_nLabelCapacity];
	if (eState == eChallengeLost)
	{
		SetTitle(Text(eTextTitleLost));
		if (g_pSoundMgr && Sound_IsLoaded(g_pSoundFailed))
			g_pSoundMgr->PlaySound(g_pSoundFailed, int(g_game.fSoundFxVolume * k_fResultSoundVolume), 0);
		AddTextButtonWithDefaultStyle(continueRow, Text(eTextContinue), OnGiveUpChallenge, Text(eTextGiveUpInfo));
		AddTextButtonWithDefaultStyle(retryRow, Text(eTextRetry), OnRetryChallenge, Text(eTextRetryLost));
		kwprintf(szLabel, k_nLabelCapacity, L"%ls: %d", Chars(Text(eTextScoreToBeat)), g_challenge.nScoreToBeat);
		ScoreLabel(scoreLabel, szLabel, cursor.x, cursor.y + 50);
		AddControl(scoreLabel);
	}
	else if (eState == eChallengeWon)
	{
		SetTitle(Text(eTextTitleWon));
		if (g_pSoundMgr && Sound_IsLoaded(g_pSoundFinsihed))
			g_pSoundMgr->PlaySound(g_pSoundFinsihed, int(g_game.fSoundFxVolume * k_fResultSoundVolume), 0);
		AddTextButtonWithDefaultStyle(continueRow, Text(eTextContinue), OnResumeGame, Text(eTextContinueWon));
		AddTextButtonWithDefaultStyle(sendRow, Text(eTextReChallenge), OnReChallenge, Text(eTextReChallengeInfo));
	}
	else
	{
		// Switches on the keyboard and friend handling in Update; the lost and won layouts leave
		// it off.
		bSender = true;
		g_game.BackupPlayerPosition();
		// The list is not read here. Update notices the answer by a changed Facebook_nResultId and
		// fills the rows then.
		Facebook_GetFriends(0, WString());

		// The field sits just above the on-screen keyboard, where the keyboard glue lifts it.
		Keyboard_Start();
		g_bKeyboardAutoClose = 1;
		// The vertical translation is read before the bounds are set and put back afterwards, so a
		// lift already applied by the keyboard is kept. The width of the UI less 49 leaves a
		// margin of 24.5 on both sides.
		const float fLift = g_textBox.fTranslateY;
		const UiRenderer& renderer = UiRenderer::GetInstance();
		Keyboard_SetTextboxBounds(24.5f, float(renderer.nUiHeight) - 65.0f, float(renderer.nUiWidth) - 49.0f, 55.0f);
		g_textBox.SetTranslation(0.0f, fLift);
		g_bKeyboardHasDefaultBounds = 0;

		AddBackButton(OnCancelChallenge);
		SetTitle(Text(eTextTitleSender));
		AddPanel(UiRectangle{0, 140, 640, renderer.nUiHeight});
		// Rows from here on are placed relative to the panel, so the cursor starts again at its
		// top.
		cursor.y = 0;
		cursor.y += 20;
		kwprintf(szLabel, k_nLabelCapacity, L"%ls: %d", Chars(Text(eTextScore)), g_nScore);
		ScoreLabel(scoreLabel, szLabel, cursor.x, cursor.y);
		pContainer->AddControl(scoreLabel);
		cursor.y += 100;
		AddTextButtonWithDefaultStyle(retryRow, Text(eTextRetry), OnRetryChallenge, Text(eTextRetrySender));
		AddTextButtonWithDefaultStyle(cancelRow, Text(eTextCancel), OnCancelChallenge, Text(eTextCancelInfo));
		AddTextButtonWithDefaultStyle(sendRow, Text(eTextSend), OnSendChallenge, Text(eTextNobodySelected));
		sendRow.description.bWrapped = 1;

		nFriendsAreaTop = cursor.y;
		friendsLabel.SetPosition(30, cursor.y);
		friendsLabel.SetSize(k_nRowWidth, 92);
		friendsLabel.text = Text(eTextFriends);
		friendsLabel.nPaddingX = 20;
		friendsLabel.nPaddingY = 38;
		friendsLabel.fScaleX = friendsLabel.fScaleY = 0.65f;
		friendsLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
		pContainer->AddControl(friendsLabel);
		cursor.y += 60;
		// Empty until a friend fills them; touching an empty row does nothing.
		for (ButtonWidthDescription& row : friendRows)
		{
			AddTextButtonWithDefaultStyle(row, WString(), OnAddOrRemoveFriend, WString());
			row.button.pUser = nullptr;
		}
		if (pPanel)
			pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
		// Controls added after this go to the screen again and do not scroll with the panel.
		pContainer = this;
		// The friend rows are still empty, so scrolling ends 180 below the top of the friends
		// area. RefreshFriendRows extends it once there are names.
		if (pPanel)
			pPanel->SetScrollExtents(0, 0, 0, nFriendsAreaTop + 180);
	}
	// The handlers find the screen through the rows they belong to.
	cancelRow.button.pUser = this;
	sendRow.button.pUser = this;
	continueRow.button.pUser = this;
	retryRow.button.pUser = this;
	backButton.pUser = this;
}

UiFormChallengeSend::~UiFormChallengeSend()
{
	// Runs for all three layouts, also when no text box was opened or a handler has already
	// removed it, so the call has to bear repetition.
	Keyboard_RemoveTextbox();
}

void UiFormChallengeSend::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (bSender)
	{
		if (AppleHack_bKeyboardUp)
		{
			if (!SameText(g_textBox.text, filterText))
			{
				// The filter is stored before the request, so each change of the text asks for
				// friends once and not in every frame.
				filterText = NSStringToStringW(g_textBox.text.data(), g_textBox.text.size());
				Facebook_GetFriends(0, filterText);
			}
			// The friends stay in view above the keyboard.
			if (pPanel)
			{
				// Written again in each frame while the keyboard is up, so the panel cannot be
				// scrolled away meanwhile. The offset is set directly, which is why the scroll
				// listener has to be told by hand.
				pPanel->fScrollY = float(nFriendsAreaTop - 10);
				if (pPanel->pfnScrollListener)
					pPanel->pfnScrollListener(pPanel->pScrollListener, pPanel,
						UiPoint(int(pPanel->fScrollX), int(pPanel->fScrollY)));
			}
		}
		if (Facebook_nResultId != nLastFriendResult)
		{
			nLastFriendResult = Facebook_nResultId;
			RefreshFriendRows();
		}
	}
	if (eSending != eSendingIdle && eSending != eSendingSent)
		FollowTheSend(fDt);
}

// Pulls the panel back when its lower edge lies beyond the extent. With an extent of 1000, a panel
// 820 high and a scroll of 300, 1120 exceeds 1000 and the scroll becomes 180. Content shorter than
// the panel gives 0, never a negative scroll.
void UiFormChallengeSend::ClampScroll(int nExtent)
{
	if (pPanel == nullptr)
		return;
	if (pPanel->fScrollY + float(pPanel->nHeight) > float(nExtent))
	{
		const int nOffset = nExtent - pPanel->nHeight;
		pPanel->fScrollX = 0.0f;
		pPanel->fScrollY = float(nOffset > 0 ? nOffset : 0);
		if (pPanel->pfnScrollListener)
			pPanel->pfnScrollListener(pPanel->pScrollListener, pPanel, UiPoint(0, int(pPanel->fScrollY)));
	}
}

// Reads rowFriendNames, so the name must be stored before the call. The button is made as wide as
// its caption: a text of 200 with padding 20 gives 230, and a text of 600 is held at k_nRowWidth.
void UiFormChallengeSend::SetFriendCaption(int nRow, bool bSelected)
{
	UiControlButton& button = friendRows[nRow].button;
	if (button.pCaption == nullptr)
		return;
	WString caption;
	caption = bSelected ? L"-" : L"+";
	caption += rowFriendNames[nRow];
	button.pCaption->text = caption;
	const int nWidth = MeasureCaption(*button.pCaption) + button.pCaption->nPaddingX + 10;
	button.nWidth = nWidth < k_nRowWidth ? nWidth : k_nRowWidth;
}

void UiFormChallengeSend::RefreshFriendRows()
{
	const int nFriends = Facebook_nNumFriends < k_nMaxFriends ? Facebook_nNumFriends : k_nMaxFriends;
	int nFilled = 0;
	for (int i = 0; i < nFriends; ++i)
	{
		WString name = Facebook_pstrFriendNameArray[i];
		// The filter works on a local copy. The filtered name is the one shown, kept in the
		// selection and later sent; the id stays as it came.
		LanguageFilter_ReplaceWithCharacter(name, L'-');
		rowFriendNames[i] = name;
		rowFriendIds[i] = Facebook_pstrFriendIdArray[i];
		bool bSelected = false;
		// Selection is matched by id, not by row or name, so it survives a new filter that moves
		// the friend to another row, and two friends with equal names stay apart.
		for (int j = 0; j < nSelected && !bSelected; ++j)
			bSelected = SameText(selectedFriendIds[j], rowFriendIds[i]);
		SetFriendCaption(i, bSelected);
		friendRows[i].description.text = Text(i == k_nMaxFriends - 1 ? eTextLastFriend : eTextFriend);
		friendRows[i].button.pUser = this;
		nFilled = i + 1;
	}
	if (nFilled > 0 && pPanel)
	{
		const int nExtent = friendRows[nFilled - 1].button.nY + 240;
		pPanel->SetScrollExtents(0, 0, 0, nExtent);
		ClampScroll(nExtent);
	}
	// A friend the new list hides stays selected.
	for (int i = nFilled; i < k_nMaxFriends; ++i)
	{
		ButtonWidthDescription& row = friendRows[i];
		if (row.button.pCaption && !row.button.pCaption->text.IsEmpty())
			row.button.pCaption->text = WString();
		if (!row.description.text.IsEmpty())
			row.description.text = WString();
		// A null user pointer marks the row as empty: touches are ignored and LayOutFriends leaves
		// it out of the scroll height.
		row.button.pUser = nullptr;
		rowFriendIds[i] = WString();
		rowFriendNames[i] = WString();
	}
}

// Changes only the look. What really blocks these rows during a send is the s_bSendingChallenge
// test in their handlers. The cancel row is left bright because cancelling still works then.
void UiFormChallengeSend::SetRowsUsable(bool bUsable)
{
	const float fAlpha = bUsable ? 1.0f : k_fDimmed;
	for (ButtonWidthDescription* pRow : {&continueRow, &retryRow})
	{
		pRow->button.SetAlpha(fAlpha);
		SetControlAlpha(pRow->description, fAlpha);
	}
}

// Puts the screen back to where it was before BeginSend, so the player can try again. It needs
// savedDescription filled, which BeginSend does before any failure can be reported. Resetting
// nShownDots makes the next send write its progress text at once.
void UiFormChallengeSend::FailSend(int32_t nMessage)
{
	sendRow.description.text = savedDescription;
	UiMessage_Show(nMessage);
	fSendingTimer = 0.0f;
	nShownDots = -1;
	eSending = eSendingIdle;
	s_bSendingChallenge = false;
	SetRowsUsable(true);
}

// Called from Update while a send is under way, and acts on the state of the post slot. Any state
// other than in progress or done counts as a failure.
void UiFormChallengeSend::FollowTheSend(float fDt)
{
	VlServerPost& slot = g_postStateDataArray[eVlServerPost_SendChallenge];
	switch (slot.eState)
	{
	case eVlServerPostState_InProgress:
	{
		fSendingTimer += fDt;
		if (fSendingTimer <= k_fSendTimeout)
		{
			// The number of dots steps once a second and wraps after three: at 5.3 seconds, 5 % 4
			// gives one dot. The text is rebuilt only when the number changes.
			const int nDots = int(fSendingTimer) % 4;
			if (nDots != nShownDots)
			{
				wchar_t szText[k_nSendingCapacity];
				static const wchar_t* const k_aszDots[4] = {L"", L".", L"..", L"..."};
				kwprintf(szText, k_nSendingCapacity, L"%ls%ls", Chars(Text(eTextSending)), k_aszDots[nDots]);
				sendRow.description.text = szText;
				nShownDots = nDots;
			}
			return;
		}
		// The post is cancelled before the failure is shown, so it does not keep running once the
		// screen has stopped following it.
		VlServer_CancelPost(&slot);
		FailSend(eTextSendFailed);
		return;
	}
	case eVlServerPostState_Done:
		sendRow.description.text = Text(eTextSent);
		Keyboard_RemoveTextbox();
		// True for a challenge sent to friends, as when the sender cancels; false for a
		// re-challenge, as in the give-up and resume handlers.
		g_game.ExitChallenge(eSending == eSendingChallenge);
		LeaveForPlay(Game_Resume);
		fSendingTimer = 0.0f;
		// Ends the polling in Update and makes OnCancelChallenge refuse. With s_bSendingChallenge
		// still true, the other buttons stay dead while the screen closes.
		eSending = eSendingSent;
		s_bSendingChallenge = true;
		savedDescription = Text(eTextSent);
		SetRowsUsable(false);
		return;
	default:
		FailSend(eTextSendFailed);
		return;
	}
}

// Takes the result of a SendChallenge call that has already returned. The sending state is set up
// in full even for a failed result, because FailSend undoes exactly that state. The description is
// saved here, before the progress text overwrites it.
void UiFormChallengeSend::BeginSend(int32_t eKind, int32_t eResult)
{
	fSendingTimer = 0.0f;
	nShownDots = -1;
	eSending = eKind;
	s_bSendingChallenge = true;
	savedDescription = sendRow.description.text;
	SetRowsUsable(false);
	// Nothing went out: whatever the slot holds from an earlier send is not this send's answer. A
	// run without a recorded frame is no connection's fault, and only Retry can give it one.
	if (eResult == eChallengeSend_NothingRecorded)
		FailSend(eTextNothingRecorded);
	else if (eResult != eChallengeSend_Posted)
		FailSend(eTextSendFailed);
}

void UiFormChallengeSend::OnSendChallenge(UiControlButton* pButton)
{
	UiFormChallengeSend* pScreen = ScreenOf(pButton);
	if (s_bSendingChallenge || pScreen == nullptr)
		return;
	const int n = pScreen->nSelected < k_nMaxFriends ? pScreen->nSelected : k_nMaxFriends;
	// Four kilobytes of name each: kept off the stack.
	auto pFriends = std::make_unique<VlServerFriend_[]>(k_nMaxFriends);
	char aszIds[k_nMaxFriends][k_nNameCapacity];
	for (int j = 0; j < n; ++j)
	{
		VlServerFriend_& addressee = pFriends[j];
		CopyName(Chars(pScreen->selectedFriendNames[j]), addressee.szName);
		addressee.nSocial = 1;
		NarrowId(pScreen->selectedFriendIds[j], aszIds[j]);
		// The addressee holds only a pointer into aszIds, so that array has to live at least until
		// SendChallenge returns.
		addressee.szId = aszIds[j];
	}
	pScreen->BeginSend(eSendingChallenge, g_game.SendChallenge(pFriends.get(), n));
}

// Answers the challenge just won by sending one back to its sender, who is looked up in the
// mailbox by the current challenge's id.
void UiFormChallengeSend::OnReChallenge(UiControlButton* pButton)
{
	UiFormChallengeSend* pScreen = ScreenOf(pButton);
	if (s_bSendingChallenge || pScreen == nullptr)
		return;
	const ChallengeMailBox& mail = g_challengeMailBox;
	const int nCount = mail.nCount < 0 ? 0 : (mail.nCount > k_nChallengeMailMax ? k_nChallengeMailMax : mail.nCount);
	const ChallengeMailItem* pItem = nullptr;
	for (int i = 0; i < nCount; ++i)
	{
		// The loop does not stop at a match, so if several items carry the same id the last one is
		// used.
		if (std::strtoll(mail.items[i].szChallengeId, nullptr, 10) == g_challenge.nChallengeId)
			pItem = &mail.items[i];
	}
	// Stays in force when no mail item matches, so BeginSend reports an ordinary failed send.
	ChallengeSendResult eResult = eChallengeSend_NotPosted;
	if (pItem)
	{
		auto pChallenger = std::make_unique<VlServerFriend_>();
		const unsigned char* pName = reinterpret_cast<const unsigned char*>(pItem->szOtherUserName);
		int n = 0;
		// Bytes are widened one by one. Reading them as unsigned char turns 0xE9 into 0x00E9,
		// where a signed char would give a negative value. The loop stops one short of the
		// capacity to leave room for the terminator.
		for (; pName[n] != 0 && n < k_nNameCapacity - 1; ++n)
			pChallenger->szName[n] = wchar_t(pName[n]);
		pChallenger->szName[n] = 0;
		// Ids from the mailbox go out with 0 here, ids from the Facebook list with 1.
		pChallenger->nSocial = 0;
		char szId[sizeof(pItem->szOtherUserId)];
		std::memcpy(szId, pItem->szOtherUserId, sizeof(szId));
		// Guarantees an end to the copied id even if the mail item's buffer was filled completely.
		szId[sizeof(szId) - 1] = 0;
		pChallenger->szId = szId;
		eResult = g_game.SendChallenge(pChallenger.get(), 1);
	}
	pScreen->BeginSend(eSendingReChallenge, eResult);
}

// Lists the selected names separated by commas, also those the current filter hides. The new
// height of the label is what LayOutFriends reads, so this has to run first.
void UiFormChallengeSend::DescribeSelection()
{
	UiControlLabel& description = sendRow.description;
	if (nSelected == 0)
	{
		description.text = Text(eTextNobodySelected);
	}
	else
	{
		WString text = Text(eTextSendTo);
		for (int j = 0; j < nSelected; ++j)
		{
			if (j > 0)
				text += L", ";
			text += selectedFriendNames[j];
		}
		description.text = text;
	}
	description.ResizeHeightForText();
}

// Moves the friends area below the send row, whose description grows with the selection. With the
// send button at y 360 and a description 92 high, y0 is 452: the heading goes to 522, the first
// row's button to 582 and its description to 632. If only that row is filled, nBottom is 702 and
// the scroll extent 822.
void UiFormChallengeSend::LayOutFriends()
{
	const int x = sendRow.button.nX;
	const int y0 = sendRow.button.nY + sendRow.description.nHeight;
	friendsLabel.SetPosition(x, y0 + 70);
	int nBottom = y0 + 70;
	for (int k = 0; k < k_nMaxFriends; ++k)
	{
		ButtonWidthDescription& row = friendRows[k];
		row.button.SetPosition(x, y0 + 130 + 120 * k);
		row.description.SetPosition(x, y0 + 180 + 120 * k);
		// Filled rows are contiguous from the top, so the last one seen sets the bottom.
		if (row.button.pUser)
			nBottom = y0 + 250 + 120 * k;
	}
	if (pPanel)
	{
		pPanel->SetScrollExtents(0, 0, 0, nBottom + 120);
		ClampScroll(nBottom + 120);
	}
}

void UiFormChallengeSend::OnAddOrRemoveFriend(UiControlButton* pButton)
{
	UiFormChallengeSend* pScreen = ScreenOf(pButton);
	if (s_bSendingChallenge || pScreen == nullptr)
		return;
	int nRow = -1;
	// The row is found by the button's address, since its user pointer already carries the screen.
	for (int i = 0; i < k_nMaxFriends && nRow < 0; ++i)
	{
		if (&pScreen->friendRows[i].button == pButton)
			nRow = i;
	}
	if (nRow < 0)
		return;
	const WString id = pScreen->rowFriendIds[nRow];
	int nAt = -1;
	for (int j = 0; j < pScreen->nSelected && nAt < 0; ++j)
	{
		if (SameText(pScreen->selectedFriendIds[j], id))
			nAt = j;
	}
	if (nAt >= 0)
	{
		// Closes the gap so that the selection stays dense and ids and names keep the same index.
		// Removing entry 1 of 4 moves 2 to 1 and 3 to 2, then clears slot 3.
		for (int j = nAt; j + 1 < pScreen->nSelected; ++j)
		{
			pScreen->selectedFriendIds[j] = pScreen->selectedFriendIds[j + 1];
			pScreen->selectedFriendNames[j] = pScreen->selectedFriendNames[j + 1];
		}
		--pScreen->nSelected;
		pScreen->selectedFriendIds[pScreen->nSelected] = WString();
		pScreen->selectedFriendNames[pScreen->nSelected] = WString();
		pScreen->SetFriendCaption(nRow, false);
	}
	else if (pScreen->nSelected < k_nMaxFriends)
	{
		// Reached only while there is room. Selected friends hidden by the filter count towards
		// k_nMaxFriends too, and a touch beyond the limit adds nothing.
		pScreen->selectedFriendIds[pScreen->nSelected] = id;
		pScreen->selectedFriendNames[pScreen->nSelected] = pScreen->rowFriendNames[nRow];
		++pScreen->nSelected;
		pScreen->SetFriendCaption(nRow, true);
	}
	pScreen->DescribeSelection();
	pScreen->LayOutFriends();
}

void UiFormChallengeSend::OnRetryChallenge(UiControlButton*)
{
	if (s_bSendingChallenge)
		return;
	Keyboard_RemoveTextbox();
	// The mode is set before the transition, so Game_ChallengeSendRetry finds it in place.
	g_eGameType = eGameTypeChallenge;
	LeaveForPlay(Game_ChallengeSendRetry);
}

// Unlike the other handlers it does not test s_bSendingChallenge, so a send in progress can be
// given up. Only a completed send refuses, since the screen is already leaving for play.
void UiFormChallengeSend::OnCancelChallenge(UiControlButton* pButton)
{
	UiFormChallengeSend* pScreen = ScreenOf(pButton);
	if (pScreen == nullptr || pScreen->eSending == eSendingSent)
		return;
	UiFormPopupYesOrNo_AreYouSure(Text(eTextCancelQuestion), OnCancelConfirm, pScreen, false);
}

void UiFormChallengeSend::OnCancelConfirm(bool bYes, void* pUser)
{
	if (!bYes)
		return;
	// The send given up is no longer followed: its cancelled slot must not read as a failure.
	if (UiFormChallengeSend* pScreen = static_cast<UiFormChallengeSend*>(pUser))
		pScreen->eSending = eSendingIdle;
	VlServerPost& slot = g_postStateDataArray[eVlServerPost_SendChallenge];
	// Only a post still in progress is cancelled; a finished or unused slot is left as it is.
	if (slot.eState == eVlServerPostState_InProgress)
		VlServer_CancelPost(&slot);
	Keyboard_RemoveTextbox();
	g_game.ExitChallenge(true);
	LeaveForPlay(Game_Resume);
}

void UiFormChallengeSend::OnGiveUpChallenge(UiControlButton*)
{
	if (s_bSendingChallenge)
		return;
	// No user pointer is needed, because OnGiveUpConfirm works on global state alone.
	UiFormPopupYesOrNo_AreYouSure(Text(eTextGiveUpQuestion), OnGiveUpConfirm, nullptr, false);
}

void UiFormChallengeSend::OnGiveUpConfirm(bool bYes, void*)
{
	if (!bYes)
		return;
	Keyboard_RemoveTextbox();
	g_game.ExitChallenge(false);
	LeaveForPlay(Game_Resume);
}

// Leaves a won challenge the same way as a confirmed give-up, but without asking first.
void UiFormChallengeSend::OnResumeGame(UiControlButton*)
{
	if (s_bSendingChallenge)
		return;
	Keyboard_RemoveTextbox();
	g_game.ExitChallenge(false);
	LeaveForPlay(Game_Resume);
}
