/*
 * Lets the player pick another server account and follows that login to its end. The constructor
 * first takes cloud accounts into the account table, then builds rows from the table and from
 * cloud copies left over, and starts the name lookups. A click starts a login and sets eMode with
 * a timer or a pending flag; Update then watches the shared request slots and the login status,
 * and leaves the screen or returns it to idle. Giving up a social login can move table entries, so
 * an entry is looked up again by user id afterwards.
 */
#include "screens/online/UiFormServerAccounts.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/UserAccounts.h"
#include "online/UserAccountsCloud.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "ui/UiControlPanel.h"

#include <cstdio>
#include <cstring>

namespace
{

enum ServerAccountsText : int
{
	eTextBack = 1,
	eTextTitle = 1450,
	eTextServerUnavailable = 1451,
	eTextNoRoom = 1452,
	eTextSocialCaption = 1453,
	eTextSocialDescription = 1454,
	eTextNewCaption = 1455,
	eTextNewDescription = 1456,
	eTextHeading = 1457,
	eTextExplanation = 1458,
	eTextLoggingIn = 1459,
	eTextOtherAccount = 1460,
	eTextCurrentAccount = 1461,
	eTextSocialTooSlow = 1462,
	eTextNewFailed = 1463,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr float k_fDimmed = 0.5f;
constexpr float k_fLoginSeconds = 5.0f;
constexpr uint8_t k_nChoiceOwnAccount = 2;
constexpr int k_nTextSize = 256;

// A name of up to 255 characters, the colour code, "#" and a 64-bit id.
constexpr int k_nCaptionCapacity = 300;
// The font takes U+0001 and four further code points as a colour (alpha, red, green, blue).
constexpr wchar_t k_szIdColour[] = {0x0001, 160, 160, 160, 160, 0};

int32_t SlotState(VlServerPostType eType)
{
	return g_postStateDataArray[eType].eState;
}

// With a social login in use the table counts as full at ten entries, otherwise at nine. So nine
// entries block a new account for an own-account login, but not for a social one, which is given
// up before the new login starts.
bool AtAccountLimit()
{
	return g_nAccountCount > (g_eVlServerLoginType == eVlServerLoginType_Social ? 9 : 8);
}

// Where the next account goes: after the entries in use, or into the empty first entry that a
// table without accounts keeps.
int FirstFreeEntry()
{
	// A count of 1 with id -1 gives 0; three accounts give 3. A full table gives an index past its
	// end, so the caller checks for room first.
	if (g_nAccountCount == 1 && g_pAccountDetails[0].nUserId == -1)
		return 0;
	return g_nAccountCount < 0 ? 0 : g_nAccountCount;
}

// A social login is taken off the stored accounts before another login starts; with no current
// user id the removal starts no login of its own.
void ForgetSocialLogin()
{
	if (g_eVlServerLoginType != eVlServerLoginType_Social)
		return;
	const int64_t nUserId = VlServer_nUserId;
	VlServer_nUserId = -1;
	UserAccount_ForgetUser(nUserId, true);
	// The removal needed the id cleared, but callers still expect the current user to be set
	// afterwards.
	VlServer_nUserId = nUserId;
}

void LeaveToServerLogin()
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_ServerLogin, nullptr, false);
}

// Rows sit in the panel, which sits in the screen.
UiFormServerAccounts* ScreenOf(UiControlButton* pButton)
{
	// The cast gives null when the button sits under another kind of form, and the click handlers
	// then do nothing.
	if (pButton == nullptr || pButton->pParent == nullptr)
		return nullptr;
	return dynamic_cast<UiFormServerAccounts*>(pButton->pParent->pParent);
}

}   // namespace

UiFormFactory FormFactory_ServerAccounts = {[]() -> UiForm* { return new UiFormServerAccounts; }};

UiFormServerAccounts::UiFormServerAccounts() : UiFormZembra(&FormFactory_ServerAccounts, true)
{
	SetTitle(Text(eTextTitle));
	AddBackButton(OnPlayResumeClicked);
	AddBottomLeftButton(Text(eTextBack), OnPlayResumeClicked, k_nBottomButtonWidth);
	fLoginTimer = 0.0f;
	bNewAccountPending = false;
	nSelectedIndex = -1;
	nLookupId = k_nLookupNotStarted;
	eMode = eMode_Idle;

	// Must come before the rows are built: an account taken into the table here is listed below as
	// a stored row, and the cloud loop then skips it.
	TakeCloudAccountsIn();

	AddPanel();
	cursor.y += 30;
	AddTextButtonWithDefaultStyle(facebookRow, Text(eTextSocialCaption), OnFacebookLogin, Text(eTextSocialDescription));
	AddTextButtonWithDefaultStyle(newAccountRow, Text(eTextNewCaption), OnNewAccount, Text(eTextNewDescription));
	if (AtAccountLimit())
	{
		// Dimming changes the look alone; OnNewAccount tests the limit again when clicked.
		newAccountRow.button.SetAlpha(k_fDimmed);
		SetControlAlpha(newAccountRow.description, k_fDimmed);
	}

	cursor.y += 30;
	AddIntroLabel(headingLabel, eTextHeading, 45, 0.65f, k_nSlideFromRight);
	AddIntroLabel(explanationLabel, eTextExplanation, 92, 0.5f, k_nSlideFromLeft);

	for (int i = 0; i < g_nAccountCount && i < k_nMaxAccounts; ++i)
	{
		const UserAccountDetails& account = g_pAccountDetails[i];
		if (account.nUserId == -1)
			continue;
		if (account.nUserId == VlServer_nUserId)
		{
			// A social login is not one of the accounts to switch to.
			if (g_eVlServerLoginType == eVlServerLoginType_Social)
				continue;
			nSelectedIndex = i;
		}
		if (account.eLoginType != eVlServerLoginType_Social)
			AddAccountButton(i, account.nUserId, account.szDisplayName, account.szUserShu,
				AccountButton::eAccountType_Stored);
	}

	// Only this server's copies: a credential goes nowhere but to the server that issued it.
	for (const UserAccountsCloudEntry& cloud : UserAccountsCloud_List())
	{
		// The minus sign keeps a cloud row's place from being taken for a table entry: Update
		// checks that nSelectedIndex is not negative before it touches the table.
		if (UserAccount_Find(cloud.nUserId) < 0)
			AddAccountButton(-cloud.nPosition, cloud.nUserId, cloud.szDisplayName, cloud.szCredential,
				AccountButton::eAccountType_Cloud);
	}

	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	// The panel's contents are complete, so controls added from here on belong to the screen
	// itself.
	pContainer = this;

	AskNextLookup();

	if (!g_vlServerStatus.bAvailable)
		AskServerStatus();

	// Comes after the rows are placed, because bringing the current one into view needs its final
	// y.
	SetButtonText(true);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

void UiFormServerAccounts::TakeCloudAccountsIn()
{
	if (g_nAccountCount >= k_nMaxAccounts)
		return;
	for (const UserAccountsCloudEntry& cloud : UserAccountsCloud_List())
	{
		if (g_nAccountCount >= k_nMaxAccounts)
			break;
		// This also drops a repeated id within the cloud list, since the first copy is in the
		// table by then.
		if (UserAccount_Find(cloud.nUserId) >= 0)
			continue;
		// Only the table in memory: the keychain gets the account once it has been logged into.
		const int nEntry = FirstFreeEntry();
		UserAccountDetails& entry = g_pAccountDetails[nEntry];
		entry.nUserId = cloud.nUserId;
		VlServer_CopyText(entry.szUserShu, cloud.szCredential);
		// With an empty table (count 1, id -1) entry 0 is filled and the count stays 1; with three
		// accounts entry 3 is filled and the count becomes 4.
		g_nAccountCount = nEntry + 1;
	}
}

// The longest caption fits the buffer: 255 name characters, 5 for the colour, 21 for "#" and the
// id, and the terminator make 282 of 300. A null or empty name leaves just the id.
void UiFormServerAccounts::SetRowCaption(AccountButton& row, const char* szName)
{
	wchar_t szCaption[k_nCaptionCapacity];
	int n = 0;
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(szName); p && *p && n < k_nTextSize - 1; ++p)
		szCaption[n++] = *p == 0x80 ? wchar_t(0x20AC) : wchar_t(*p);
	for (const wchar_t* p = k_szIdColour; *p; ++p)
		szCaption[n++] = *p;
	char szId[32];
	std::snprintf(szId, sizeof(szId), "#%lld", static_cast<long long>(row.nUserId));
	for (const char* p = szId; *p; ++p)
		szCaption[n++] = wchar_t(*p);
	szCaption[n] = 0;
	if (row.button.pCaption)
		row.button.pCaption->text = szCaption;
}

void UiFormServerAccounts::AddAccountButton(int nIndex, int64_t nUserId, const char* szName, const char* szCredential,
	AccountButton::AccountType eType)
{
	// Allocated on its own so that its address holds while accountRows grows: the panel keeps the
	// row's controls and the button's pUser points at the row.
	auto pRow = std::make_unique<AccountButton>();
	AccountButton& row = *pRow;
	row.nIndex = nIndex;
	row.nUserId = nUserId;
	// Copies, so the row does not depend on table entries that may move while the screen is open.
	VlServer_CopyText(row.szDisplayName, szName);
	VlServer_CopyText(row.szCredential, szCredential);
	row.eType = eType;
	AddTextButtonWithDefaultStyle(row, WString(), OnAccountClicked, WString());
	row.button.pUser = &row;
	SetRowCaption(row, row.szDisplayName);
	accountRows.push_back(std::move(pRow));
}

void UiFormServerAccounts::SetButtonText(bool bScroll)
{
	for (const std::unique_ptr<AccountButton>& pRow : accountRows)
	{
		AccountButton& row = *pRow;
		const bool bCurrent = row.nUserId == VlServer_nUserId;
		// A running timer means a login is under way, so the current row reads as logging in and
		// nothing scrolls.
		if (fLoginTimer > 0.0f)
		{
			row.description.text = Text(bCurrent ? eTextLoggingIn : eTextOtherAccount);
			continue;
		}
		row.description.text = Text(bCurrent ? eTextCurrentAccount : eTextOtherAccount);
		if (!bScroll || !bCurrent || pPanel == nullptr)
			continue;
		const float fRowY = float(row.button.nY);
		// The smallest scroll that shows the row with 125 units left for it at the bottom. For a
		// row at 900 in a panel 600 high this is 425: from 0 the panel moves by 425, from 1000 it
		// moves back by 100 to put the row at the top.
		const float fTop = fRowY - float(pPanel->nHeight) + 125.0f;
		if (pPanel->fScrollY < fTop)
			pPanel->Scroll(0.0f, fTop - pPanel->fScrollY, nullptr, nullptr);
		else if (pPanel->fScrollY > fRowY)
			pPanel->Scroll(0.0f, fRowY - pPanel->fScrollY, nullptr, nullptr);
	}
}

void UiFormServerAccounts::SetRowsAlpha(float fAlpha)
{
	for (ButtonWidthDescription* pRow : {&facebookRow, &newAccountRow})
	{
		pRow->button.SetAlpha(fAlpha);
		SetControlAlpha(pRow->description, fAlpha);
	}
}

void UiFormServerAccounts::AddIntroLabel(UiControlLabel& label, int nTextId, int nHeight, float fScale, int nSlideFrom)
{
	label.SetPosition(cursor.x, cursor.y);
	label.SetSize(590, nHeight);
	label.text = Text(nTextId);
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.fScaleX = label.fScaleY = fScale;
	label.CreateElasticMoverToCurrentX(nSlideFrom, k_fSlideSeconds);
	pContainer->AddControl(label);
	cursor.y += nHeight;
}

bool UiFormServerAccounts::ReadyForNewLogin()
{
	if (!g_vlServerStatus.bAvailable)
	{
		UiMessage_Show(eTextServerUnavailable);
		AskServerStatus();
		return false;
	}
	if (eMode != eMode_Idle)
		return false;
	// Last, so that a refused click leaves the social login as it was.
	ForgetSocialLogin();
	return true;
}

void UiFormServerAccounts::AskServerStatus()
{
	SetRowsAlpha(k_fDimmed);
	VlServer_PostGetServerStatus();
	bStatusPending = true;
}

// nLookupId doubles as the position in the list: the row holding it is found and the one after it
// is asked. Rows 11, 22, 33 are asked in that order, then the id becomes k_nLookupFinished, as it
// does at once without rows. Ids must differ between rows, or the search would return to the first
// match and never finish.
void UiFormServerAccounts::AskNextLookup()
{
	size_t nNext = 0;
	if (nLookupId != k_nLookupNotStarted)
	{
		nNext = accountRows.size();
		for (size_t n = 0; n < accountRows.size(); ++n)
		{
			if (accountRows[n]->nUserId == nLookupId)
			{
				nNext = n + 1;
				break;
			}
		}
	}
	if (nNext >= accountRows.size())
	{
		nLookupId = k_nLookupFinished;
		return;
	}
	nLookupId = accountRows[nNext]->nUserId;
	VlServer_PostGetUserInfo(nLookupId);
}

void UiFormServerAccounts::Update(float fDt)
{
	UiFormZembra::Update(fDt);

	if (fLoginTimer > 0.0f)
	{
		fLoginTimer -= fDt;
		SetButtonText(false);
		// Tested before the timeout, so a login that completes in the timer's last frame still
		// counts.
		if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		{
			// An entry still without a user receives the id and credential that the login ended
			// with. The range check keeps out cloud rows' negative indices and the -1 of no
			// selection.
			if (nSelectedIndex >= 0 && nSelectedIndex < k_nMaxAccounts &&
				g_pAccountDetails[nSelectedIndex].nUserId == -1)
			{
				UserAccountDetails& entry = g_pAccountDetails[nSelectedIndex];
				entry.nUserId = VlServer_nUserId;
				VlServer_CopyText(entry.szUserShu, VlServer_szUserShu);
			}
			LeaveToServerLogin();
			fLoginTimer = 0.0f;
			eMode = eMode_Leaving;
		}
		else if (fLoginTimer <= 0.0f)
		{
			fLoginTimer = 0.0f;
			if (g_eVlServerLoginType != eVlServerLoginType_Social)
			{
				// The server login screen shows how the login stands.
				LeaveToServerLogin();
				eMode = eMode_Leaving;
			}
			else
			{
				// A social login that takes too long is abandoned for the first stored account.
				// The screen stays open and idle so the player can choose again; the timer is
				// already zero, so the rows return to their ordinary descriptions.
				UiMessage_Show(eTextSocialTooSlow);
				AskServerStatus();
				UserAccount_LoginAccount(0);
				SetButtonText(false);
				eMode = eMode_Idle;
			}
		}
	}

	// A new account sets no timer: its end is read from the login slot, however long the request
	// takes.
	if (bNewAccountPending && SlotState(eVlServerPost_Login) != eVlServerPostState_InProgress)
	{
		if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		{
			LeaveToServerLogin();
			eMode = eMode_Leaving;
		}
		else
		{
			UiMessage_Show(eTextNewFailed);
			AskServerStatus();
			eMode = eMode_Idle;
		}
		bNewAccountPending = false;
	}

	if (nLookupId != k_nLookupFinished)
	{
		const int32_t eSlot = SlotState(eVlServerPost_GetUserInfo);
		if (eSlot == eVlServerPostState_Failed)
		{
			// A failed lookup costs that row its fresh name and nothing more; the remaining rows
			// are still asked.
			AskNextLookup();
		}
		else if (eSlot == eVlServerPostState_Done)
		{
			if (g_requestedUserInfo.bExists)
			{
				for (const std::unique_ptr<AccountButton>& pRow : accountRows)
				{
					AccountButton& row = *pRow;
					if (row.nUserId != g_requestedUserInfo.nUserId)
						continue;
					SetRowCaption(row, g_requestedUserInfo.szDisplayName);
					if (row.eType == AccountButton::eAccountType_Stored)
					{
						// The entries may have moved since the row was made: the id finds its entry.
						int nEntry = row.nIndex;
						if (nEntry < 0 || nEntry >= k_nMaxAccounts || g_pAccountDetails[nEntry].nUserId != row.nUserId)
							nEntry = UserAccount_Find(row.nUserId);
						if (nEntry >= 0)
						{
							VlServer_CopyText(g_pAccountDetails[nEntry].szDisplayName, g_requestedUserInfo.szDisplayName);
							UserAccount_SaveDisplayName(nEntry);
						}
					}
					break;
				}
			}
			// Asked after the reply has been used, because the next request goes through the same
			// slot. An account the server does not know keeps its old caption.
			AskNextLookup();
		}
	}

	if (bStatusPending && !g_vlServerStatus.bPending)
	{
		bStatusPending = false;
		SetRowsAlpha(g_vlServerStatus.bAvailable ? 1.0f : k_fDimmed);
	}
}

void UiFormServerAccounts::OnPlayResumeClicked(UiControlButton*)
{
	LeaveToServerLogin();
}

void UiFormServerAccounts::OnAccountClicked(UiControlButton* pButton)
{
	UiFormServerAccounts* pScreen = ScreenOf(pButton);
	if (pScreen == nullptr || pScreen->eMode != eMode_Idle || pButton->pUser == nullptr)
		return;
	const AccountButton& row = *static_cast<const AccountButton*>(pButton->pUser);
	pScreen->nSelectedIndex = row.nIndex;
	pScreen->SetButtonText(false);
	if (row.eType == AccountButton::eAccountType_Stored)
	{
		const int64_t nUserId = row.nUserId;
		ForgetSocialLogin();
		// Giving up the social login may have shifted the table, so row.nIndex could now point at
		// a different account.
		pScreen->nSelectedIndex = UserAccount_Find(nUserId);
		UserAccount_LoginAccount(pScreen->nSelectedIndex);
	}
	else
	{
		// Must precede the assignments below: it forgets whichever user VlServer_nUserId names,
		// which would otherwise be the account just clicked.
		ForgetSocialLogin();
		VlServer_nUserId = row.nUserId;
		VlServer_CopyText(VlServer_szUserShu, row.szCredential);
		// Kept for the login only: the login's reply brings the name the server holds, and nothing
		// is sent that could rename the account before it.
		VlServer_CopyText(VlServer_szDisplayName, row.szDisplayName);
		VlServer_Login();
	}
	// Starts the countdown in Update, which ends in leaving for the server login screen whether or
	// not the login succeeded in time, unless the login type is social.
	pScreen->fLoginTimer = k_fLoginSeconds;
	pScreen->eMode = eMode_LoggingIn;
}

void UiFormServerAccounts::OnNewAccount(UiControlButton* pButton)
{
	UiFormServerAccounts* pScreen = ScreenOf(pButton);
	if (pScreen == nullptr)
		return;
	// Tested before ReadyForNewLogin, which gives up the social login; a click that finds no room
	// must not cost the player that login.
	if (AtAccountLimit())
	{
		UiMessage_Show(eTextNoRoom);
		return;
	}
	if (!pScreen->ReadyForNewLogin())
		return;
	VlServer_LoginWithNewUser();
	// Saved as soon as the request is sent, without waiting for its result.
	g_game.nServerLoginState = k_nChoiceOwnAccount;
	g_game.SaveOptions();
	pScreen->bNewAccountPending = true;
	pScreen->eMode = eMode_LoggingIn;
}

void UiFormServerAccounts::OnFacebookLogin(UiControlButton* pButton)
{
	UiFormServerAccounts* pScreen = ScreenOf(pButton);
	if (pScreen == nullptr)
		return;
	if (!pScreen->ReadyForNewLogin())
		return;
	VlServer_LoginWithFacebook();
	// No account limit is tested on this path. Without a login within five seconds, Update falls
	// back to the first stored account.
	pScreen->fLoginTimer = k_fLoginSeconds;
	pScreen->eMode = eMode_LoggingIn;
}
