/*
 * Runs the account screen: it shows the current login and lets the player rename it, connect the
 * social network, switch the game service on or off, or forget the account. Button handlers mostly
 * just start requests and set static state, which Update polls frame by frame against the request
 * slots and the login status. Two small state machines run from Update, one connecting a social
 * login and one moving it from another account to this one. Connecting comes first; when the
 * social user already belongs to another account, a popup's answer decides whether the move
 * starts. SetItemText redraws the texts from the shared login state.
 */
#include "screens/online/UiFormServerLogin.h"

#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "online/FacebookManager.h"
#include "online/GameCenterManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/GameService.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "screens/online/UiFormPopupReattachFacebook.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiRenderer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Text ids handed to Text() or UiMessage_Show; the numbers must match the entries of the localised
// text table.
enum ServerLoginText : int
{
	eTextBack = 1,
	eTextNameTaken = 1475,
	eTextCurrentAccount = 1461,
	eTextNoGameService = 1481,
	eTextOpenGameService = 1482,
	eTextForgetQuestion = 1483,
	eTextOnlyAccount = 1484,
	eTextTitle = 1485,
	eTextAccounts = 1486,
	eTextSocialCaption = 1487,
	eTextSocialDescription = 1488,
	eTextGameServiceCaption = 1489,
	eTextGameServiceDescription = 1490,
	eTextForgetCaption = 1493,
	eTextForgetDescription = 1494,
	eTextLoginFailed = 1495,
	eTextSocialTooSlow = 1496,
	eTextSocialChecking = 1497,
	eTextSocialNotConnected = 1498,
	eTextSocialConnected = 1499,
	eTextMoveLoggingIn = 1501,
	eTextMoveLoggingBack = 1502,
	eTextMoveMoving = 1503,
	eTextMoveFailed = 1504,
	eTextTypeName = 1505,
	eTextGameServiceSignedOut = 1506,
	eTextGameServiceOn = 1507,
	eTextGameServiceOff = 1508,
	eTextGameServiceMissing = 1509,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nFieldHeight = 55;
constexpr float k_fDimmed = 0.5f;
// Each step of the social connection may take this long.
constexpr float k_fConnectStepSeconds = 5.0f;
// Each state of the move of a social login may take this long before the old login comes back.
constexpr float k_fAttachmentStateSeconds = 10.0f;

// The options' server-login choices.
constexpr uint8_t k_nChoiceSocial = 1;
// These values are written to g_game.nServerLoginState and saved with the options, so changing a
// number would alter the meaning of options already saved.
constexpr uint8_t k_nChoiceOwnAccount = 2;
constexpr uint8_t k_nChoiceSkipped = 3;

// A slot keeps the state of its last request, so a Done read here may be older than the step that
// is waiting for it.
int32_t SlotState(VlServerPostType eType)
{
	return g_postStateDataArray[eType].eState;
}

// The first of the ten stored accounts that holds the current user id; -1 when none does.
int MatchingAccount()
{
	// Unused entries also hold -1, so without this check a logged-out player would match the first
	// empty entry.
	if (VlServer_nUserId == -1)
		return -1;
	for (int i = 0; i < k_nMaxAccounts; ++i)
	{
		if (g_pAccountDetails[i].nUserId == VlServer_nUserId)
			return i;
	}
	return -1;
}

// Counts the entries whose user id is not -1; with ids 12, -1 and 40 and the rest -1 the result is
// 2.
int AccountsInUse()
{
	int nInUse = 0;
	for (const UserAccountDetails& account : g_pAccountDetails)
		nInUse += account.nUserId != -1 ? 1 : 0;
	return nInUse;
}

// Fades the button and its description together; the button still takes presses when dimmed.
void SetRowAlpha(UiFormZembra::ButtonWidthDescription& row, float fAlpha)
{
	row.button.SetAlpha(fAlpha);
	UiFormZembra::SetControlAlpha(row.description, fAlpha);
}

// Clears the flag together with the name and id, so that a later connection does not find the
// previous social user still marked as available.
void ForgetSocialUser()
{
	Facebook_bUserInformationAvailable = false;
	Facebook_userInfo.name = L"";
	Facebook_userInfo.id = L"";
}

void SocialLogout()
{
	if (facebookManager)
		facebookManager->facebookLogout();
}

// False also when there is no manager, so a true result means facebookManager can be used without
// another null check.
bool SocialSessionOpen()
{
	return facebookManager && facebookManager->isSessionValid();
}

// The login the move of a social login returns to when it fails.
void RestoreAttachmentLogin()
{
	// User id and szUserShu belong to one login and are put back as a pair; state 1 of the move
	// saved them.
	VlServer_nUserId = UiFormServerLogin::s_nAttachmentUserId;
	VlServer_CopyText(VlServer_szUserShu, UiFormServerLogin::s_szAttachmentUserShu);
}

bool GameServiceInUse()
{
	const GameCenterManager* pManager = GameCenterManager_GetManager();
	return pManager && pManager->isUserEnabled();
}

}   // namespace

bool UiFormServerLogin::s_bUpdateItemText = false;
UiFormServerLogin* UiFormServerLogin::s_pCurrentServerLoginForm = nullptr;
// The constructor leaves this flag, the error flag and the state of the move alone, so a login or
// move still under way when the screen closes is picked up by the next instance's Update.
bool UiFormServerLogin::s_bWaitingForLogin = false;
bool UiFormServerLogin::s_bShowLoginError = false;
bool UiFormServerLogin::s_nEnteringUsername = false;
float UiFormServerLogin::s_fFacebookConnectTimeout = 0.0f;
int32_t UiFormServerLogin::s_nFacebookConnectState = 0;
int32_t UiFormServerLogin::s_eFacebookAttachmentChangeState = 0;
float UiFormServerLogin::s_fAttachmentStateTime = 0.0f;
int64_t UiFormServerLogin::s_nAttachmentUserId = -1;
char UiFormServerLogin::s_szAttachmentUserShu[256] = {};

// A request to try the game-service login later: Update acts on it once the login slot is free and
// this screen is on top.
bool g_bCheckForGameCenterLogin = false;

// Makes a new form on every call; the constructor passes this factory's address to its base class.
UiFormFactory FormFactory_ServerLogin = {[]() -> UiForm* { return new UiFormServerLogin; }};

UiFormServerLogin::UiFormServerLogin() : UiFormZembra(&FormFactory_ServerLogin, true), nameInput(this)
{
	SetTitle(Text(eTextTitle));
	// The keyboard callback carries no screen, so it finds the current one through this pointer.
	s_pCurrentServerLoginForm = this;
	bNameUpdatePending = false;
	bShowNameInput = false;
	// A connection an earlier screen left unfinished ends here: it no longer holds the game-service
	// login back.
	if (s_fFacebookConnectTimeout > 0.0f)
		bPreventLoginUi = false;
	s_fFacebookConnectTimeout = 0.0f;
	s_nFacebookConnectState = 0;
	s_bUpdateItemText = false;

	AddBackButton(OnPlayResumeClicked);
	AddBottomLeftButton(Text(eTextBack), OnPlayResumeClicked, k_nBottomButtonWidth);
	AddBottomRightButton(Text(eTextAccounts), OnAccountChange, k_nBottomButtonWidth);

	const int nUiWidth = UiRenderer::GetInstance().nUiWidth;
	nameInput.SetPosition(cursor.x + 20, cursor.y + 8);
	// Three quarters of the interface width, so a width of 640 gives a field of 480.
	nameInput.SetSize(nUiWidth * 3 / 4, k_nFieldHeight);
	g_pfnKeyboardOnEndEditingCallback = OnTextFinishedEditingStub;
	g_textBox.nAlignment = TextField::eAlign_Centre;
	AddControl(nameInput);
	nameInput.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);

	// Overlaps the name field on purpose of its padding: the field spans 8 to 63 below the cursor,
	// while the label starts at 50 and its padding of 38 brings the text to 88.
	userIdLabel.SetPosition(cursor.x, cursor.y + 50);
	userIdLabel.SetSize(590, 92);
	userIdLabel.nPaddingX = 20;
	userIdLabel.nPaddingY = 38;
	userIdLabel.fScaleX = userIdLabel.fScaleY = 0.8f;
	userIdLabel.colour = UiColour{0.5f, 0.5f, 0.5f, 1.0f};
	AddControl(userIdLabel);
	userIdLabel.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	cursor.y += 115;

	AddTextButtonWithDefaultStyle(facebookRow, Text(eTextSocialCaption), OnFacebookLogin, Text(eTextSocialDescription));
	g_pfnGameCenterUiFailedCallback = OnGameCenterUiFailed;
	// Without the game service the row is not added and its button keeps no parent, which
	// SetItemText tests before touching it.
	if (GameCenterManager::isGameCenterAvailable())
	{
		AddTextButtonWithDefaultStyle(gameCenterRow, Text(eTextGameServiceCaption), OnGameCenterLogin,
			Text(eTextGameServiceDescription));
		gameCenterRow.button.pUser = this;
	}
	AddTextButtonWithDefaultStyle(forgetRow, Text(eTextForgetCaption), OnForgetClicked, Text(eTextForgetDescription));

	// Comes after the rows are added, because the game-service text is only set on a row that has
	// a parent.
	SetItemText();

	// The status decides nothing here, but the rest of the game reads it; asking refreshes it.
	VlServer_PostGetServerStatus();

	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

UiFormServerLogin::~UiFormServerLogin()
{
	// Another instance may already have taken the pointer over, and clearing it then would cut
	// that screen off from the keyboard callback.
	if (s_pCurrentServerLoginForm == this)
		s_pCurrentServerLoginForm = nullptr;
}

bool UiFormServerLogin::IsOnTop() const
{
	return g_pUiManagerBase && g_pUiManagerBase->GetTopForm() == this;
}

// While the field is not shown for editing, its own text is copied from the shared text box so
// that both hold the same name.
void UiFormServerLogin::SetFieldText(const char* szText)
{
	nameInput.SetText(szText);
	if (!nameInput.bShown)
		nameInput.text = NSStringToStringW(g_textBox.text.data(), g_textBox.text.size());
}

void UiFormServerLogin::SetFacebookDescription(int nTextId)
{
	facebookRow.description.text = Text(nTextId);
}

// Picks the name and id in order: the live login, then the stored entry matching the current user
// id, then a prompt to type a name. Update calls it each frame while a login is awaited, so it
// must stay cheap and repeatable.
void UiFormServerLogin::SetItemText()
{
	s_bUpdateItemText = false;

	int64_t nShownId = -1;
	const int nMatch = MatchingAccount();
	if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
	{
		SetFieldText(VlServer_szDisplayName);
		nShownId = VlServer_nUserId;
	}
	else if (nMatch >= 0)
	{
		SetFieldText(g_pAccountDetails[nMatch].szDisplayName);
		nShownId = g_pAccountDetails[nMatch].nUserId;
	}
	else
	{
		const WString& typeName = Text(eTextTypeName);
		g_textBox.text.assign(typeName.GetChars(), typeName.GetChars() + typeName.GetLength());
		if (!nameInput.bShown)
			nameInput.text = typeName;
	}
	// Holds the longest case: '#', up to 19 digits for a positive 64-bit id and the terminator. An
	// id of 1234 gives "#1234", and -1 leaves the text empty.
	char szId[32] = {};
	if (nShownId != -1)
		std::snprintf(szId, sizeof(szId), "#%lld", static_cast<long long>(nShownId));
	int n = 0;
	for (; szId[n] != '\0'; ++n)
		szIdText[n] = wchar_t(szId[n]);
	szIdText[n] = 0;
	// The same text again reuses the label's buffer, so a frame that changes nothing allocates
	// nothing.
	userIdLabel.text = szIdText;

	SetFacebookDescription(g_eVlServerLoginType == eVlServerLoginType_Social ? eTextSocialConnected
																				: eTextSocialNotConnected);

	if (gameCenterRow.button.pParent)
	{
		int nGameServiceText = eTextGameServiceOff;
		if (!GameCenterManager::isGameCenterAvailable())
			nGameServiceText = eTextGameServiceMissing;
		else if (!GameService_IsAuthenticated())
			nGameServiceText = eTextGameServiceSignedOut;
		else if (GameServiceInUse())
			nGameServiceText = eTextGameServiceOn;
		gameCenterRow.description.text = Text(nGameServiceText);
	}

	// Forgetting needs a second account to fall back on, so with fewer than two the row is dimmed
	// and OnForgetClicked answers with a message instead.
	SetRowAlpha(forgetRow, AccountsInUse() < 2 ? k_fDimmed : 1.0f);
}

// The order matters: login results are taken in before the two social machines step, and the item
// texts are refreshed last so they show what the steps above left behind.
void UiFormServerLogin::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	const bool bOnTop = IsOnTop();

	if (bShowNameInput && bOnTop)
	{
		nameInput.Show(true);
		g_textBox.nAlignment = TextField::eAlign_Centre;
		bShowNameInput = false;
	}

	if (s_bWaitingForLogin)
	{
		// Any status other than logging in ends the wait. Success records which kind of login to
		// use in the options, failure raises the error flag, and a plain logged-out status does
		// neither.
		if (g_eVlServerLoginStatus != eVlServerLogin_LoggingIn)
		{
			s_bWaitingForLogin = false;
			if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
			{
				if (g_eVlServerLoginType == eVlServerLoginType_ServerAccount)
				{
					g_game.nServerLoginState = k_nChoiceOwnAccount;
					g_game.SaveOptions();
				}
				else if (g_eVlServerLoginType == eVlServerLoginType_Social)
				{
					g_game.nServerLoginState = k_nChoiceSocial;
					g_game.SaveOptions();
				}
			}
			else if (g_eVlServerLoginStatus == eVlServerLogin_Failed)
			{
				s_bShowLoginError = true;
			}
		}
		SetItemText();
	}

	// The flag stays set while something covers the screen, so the failure message is held back
	// rather than lost.
	if (s_bShowLoginError && bOnTop)
	{
		s_bShowLoginError = false;
		UiMessage_Show(eTextLoginFailed);
	}

	UpdateFacebookReAttachment(fDt);
	UpdateFacebookConnection(fDt);

	// Asks IsOnTop again instead of using bOnTop, since the social steps above may have opened a
	// popup in this frame.
	if (SlotState(eVlServerPost_Login) != eVlServerPostState_InProgress && g_bCheckForGameCenterLogin && IsOnTop())
	{
		g_bCheckForGameCenterLogin = false;
		// Bit 0 remembers that the player switched the game service on; without it the request is
		// dropped and no login starts.
		if (g_stats.nGameCenterFlags & 1)
			GameCenterManager_Login();
	}

	// Catches the keyboard going down: the flag is set while it is up, and the first frame without
	// it applies the name once.
	if (AppleHack_bKeyboardUp)
		s_nEnteringUsername = true;
	if (s_nEnteringUsername && !AppleHack_bKeyboardUp)
	{
		s_nEnteringUsername = false;
		ApplyTypedName();
	}

	// Done or failed, the reply ends the wait. After success the server's version of the name goes
	// into the stored entry and the field, because it can differ from the typed one when the name
	// was taken.
	if (bNameUpdatePending && SlotState(eVlServerPost_UpdateUser) != eVlServerPostState_InProgress)
	{
		if (SlotState(eVlServerPost_UpdateUser) == eVlServerPostState_Done)
		{
			const int nMatch = MatchingAccount();
			if (nMatch >= 0)
			{
				VlServer_CopyText(g_pAccountDetails[nMatch].szDisplayName, VlServer_szDisplayName);
				UserAccount_SaveDisplayName(nMatch);
			}
			SetFieldText(VlServer_szDisplayName);
			if (g_nVlServerUserUpdateStatus & 1)
				UiMessage_Show(eTextNameTaken);
		}
		bNameUpdatePending = false;
	}

	if (IsOnTop())
		g_game.UpdateGifts();

	if (s_bUpdateItemText)
	{
		s_bUpdateItemText = false;
		SetItemText();
	}
}

// Moves a social login from the account that owns it to the one in use. The normal path is 1, 2,
// 3, 4, 5, 6 and back to 0, at most one state per frame: log in socially, turn that entry into an
// own account, log back in, then ask the server to change the owner. State 7 reports failure.
void UiFormServerLogin::UpdateFacebookReAttachment(float fDt)
{
	const int32_t eState = s_eFacebookAttachmentChangeState;
	if (eState == 0)
		return;
	s_fAttachmentStateTime += fDt;
	int32_t eNext = eState;
	switch (eState)
	{
	case 1:
		s_fAttachmentStateTime = 0.0f;
		// Saved before the social login starts, because that login replaces the current user and
		// both state 4 and the failure paths need the old one back.
		s_nAttachmentUserId = VlServer_nUserId;
		VlServer_CopyText(s_szAttachmentUserShu, VlServer_szUserShu);
		// Drops the old logged-in status, which state 2 would otherwise take for the success of
		// the social login.
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		VlServer_LoginWithFacebook();
		SetFacebookDescription(eTextMoveLoggingIn);
		eNext = 2;
		break;
	case 2:
	{
		// The login status settles the social login: the slot may still hold the state of an older
		// request while the network opens its session.
		const int32_t eSlot = SlotState(eVlServerPost_Login);
		if (eSlot == eVlServerPostState_InProgress || g_eVlServerLoginStatus == eVlServerLogin_LoggingIn)
			break;
		if (eSlot == eVlServerPostState_Done && g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		{
			eNext = 3;
		}
		else
		{
			RestoreAttachmentLogin();
			g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
			VlServer_Login();
			eNext = 7;
		}
		break;
	}
	case 3:
		// Logged into the account that owns the social login: its stored entry becomes an own one.
		g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
		UserAccount_UpdateCurrentUser();
		eNext = 4;
		break;
	case 4:
		SetFacebookDescription(eTextMoveLoggingBack);
		RestoreAttachmentLogin();
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		VlServer_Login();
		eNext = 5;
		break;
	case 5:
		// The change request is sent for the account logged in here, so it has to wait until the
		// login back is no longer in flight.
		if (SlotState(eVlServerPost_Login) != eVlServerPostState_InProgress)
		{
			const std::string sToken = facebookManager ? facebookManager->getAccessToken() : std::string();
			VlServer_PostChangeFacebook(sToken.c_str());
			SetFacebookDescription(eTextMoveMoving);
			eNext = 6;
		}
		break;
	case 6:
		if (SlotState(eVlServerPost_ChangeFacebook) != eVlServerPostState_InProgress)
		{
			if (SlotState(eVlServerPost_ChangeFacebook) == eVlServerPostState_Done)
			{
				// Set before the entry is updated, so that the current account is stored as a
				// social one.
				g_eVlServerLoginType = eVlServerLoginType_Social;
				g_game.nServerLoginState = k_nChoiceSocial;
				g_game.SaveOptions();
				UserAccount_UpdateCurrentUser();
				eNext = 0;
			}
			else
			{
				eNext = 7;
			}
		}
		break;
	case 7:
		// Holds the failure until the screen is on top, so the message is not shown over another
		// form.
		if (IsOnTop())
		{
			eNext = 0;
			UiMessage_Show(eTextMoveFailed);
		}
		break;
	default:
		eNext = 0;
		break;
	}

	// A failed move only waits for this screen to be on top; it has nothing left to time out.
	if (eNext == eState && eState != 7 && s_fAttachmentStateTime > k_fAttachmentStateSeconds)
	{
		RestoreAttachmentLogin();
		VlServer_Login();
		eNext = 7;
	}
	if (eNext != eState)
	{
		s_eFacebookAttachmentChangeState = eNext;
		s_fAttachmentStateTime = 0.0f;
		if (eNext == 0)
			SetItemText();
	}
}

// The timeout doubles as the running flag: above zero a connection is under way, and zero or less
// means idle. State 1 waits for the old session to close, 2 for a new one, 3 for the server's
// answer about the user and 4 for the attach reply; moving on renews the 5 seconds.
void UiFormServerLogin::UpdateFacebookConnection(float fDt)
{
	if (s_fFacebookConnectTimeout <= 0.0f)
		return;
	s_fFacebookConnectTimeout -= fDt;
	bool bPopupOpened = false;
	if (s_fFacebookConnectTimeout > 0.0f)
	{
		switch (s_nFacebookConnectState)
		{
		case 1:
			if (!SocialSessionOpen())
			{
				if (facebookManager)
					facebookManager->facebookLogin();
				s_fFacebookConnectTimeout = k_fConnectStepSeconds;
				s_nFacebookConnectState = 2;
			}
			break;
		case 2:
			if (SocialSessionOpen())
			{
				s_fFacebookConnectTimeout = k_fConnectStepSeconds;
				s_nFacebookConnectState = 3;
				VlServer_GetFacebookUserInfo();
				SetFacebookDescription(eTextSocialChecking);
			}
			else
			{
				SetFacebookDescription(eTextSocialNotConnected);
			}
			break;
		case 3:
			// Only Done moves on, so a failed request runs into the timeout and shows the too-slow
			// message.
			if (SlotState(eVlServerPost_GetUserInfo) != eVlServerPostState_Done)
				break;
			// Ends the connection by default; only the case of a user unknown to the server sets
			// the time again, to wait for the attach reply.
			s_fFacebookConnectTimeout = 0.0f;
			if (!g_requestedUserInfo.bExists)
			{
				s_fFacebookConnectTimeout = k_fConnectStepSeconds;
				g_eVlServerLoginType = eVlServerLoginType_Social;
				VlServer_AttachFacebookAccount();
				g_game.nServerLoginState = k_nChoiceSocial;
				g_game.SaveOptions();
				SetFacebookDescription(eTextSocialConnected);
				s_nFacebookConnectState = 4;
			}
			else if (g_requestedUserInfo.nUserId == VlServer_nUserId)
			{
				SetFacebookDescription(eTextCurrentAccount);
				g_eVlServerLoginType = eVlServerLoginType_Social;
				g_game.nServerLoginState = k_nChoiceSocial;
				UserAccount_WriteCurrentLogin();
				g_game.SaveOptions();
			}
			else
			{
				// Hides the name field while the player answers the popup; bShowNameInput makes
				// Update show it again once this screen is back on top.
				nameInput.Show(false);
				bShowNameInput = true;
				UiFormPopupReattachFacebook::s_pfnOnSelection = OnModifyAccount;
				UiFormPopupReattachFacebook::s_pSelectionUser = this;
				if (g_pUiManager && g_pUiManager->CanOpenPopup())
					g_pUiManager->OpenPopup(&FormFactory_ReattachFacebook);
				bPopupOpened = true;
				SetFacebookDescription(eTextSocialNotConnected);
			}
			break;
		case 4:
		{
			const int32_t eSlot = SlotState(eVlServerPost_UpdateUser);
			// Either result ends the connection, but the name is read back only after success.
			if (eSlot == eVlServerPostState_Done)
			{
				s_fFacebookConnectTimeout = 0.0f;
				SetFieldText(VlServer_szDisplayName);
			}
			else if (eSlot == eVlServerPostState_Failed)
			{
				s_fFacebookConnectTimeout = 0.0f;
			}
			break;
		}
		default:
			s_fFacebookConnectTimeout = 0.0f;
			break;
		}
	}
	else
	{
		UiMessage_Show(eTextSocialTooSlow);
	}

	// Reached in the frame that ends the connection, by success or timeout. It frees the
	// game-service login held back since the button press, but leaves the check out when the popup
	// was chosen, since its answer decides what comes next.
	if (s_fFacebookConnectTimeout <= 0.0f)
	{
		bPreventLoginUi = false;
		if (!bPopupOpened)
			g_bCheckForGameCenterLogin = true;
	}
}

// Filters the name first, so that the field, the stored entry and the server all get the same
// text.
void UiFormServerLogin::ApplyTypedName()
{
	char szName[256] = {};
	nameInput.GetText(szName, sizeof(szName));
	LanguageFilter_ReplaceWithCharacter(szName, '-');
	nameInput.SetText(szName);
	const int nMatch = MatchingAccount();
	if (nMatch >= 0)
	{
		VlServer_CopyText(g_pAccountDetails[nMatch].szDisplayName, szName);
		UserAccount_SaveDisplayName(nMatch);
	}
	// Only a request that went out has a reply to wait for; a name kept while logged out goes
	// with the next login's requests.
	if (VlServer_SetDisplayName(szName))
		bNameUpdatePending = true;
}

void UiFormServerLogin::OnTextFinishedEditingStub(void*)
{
	UiFormServerLogin* pScreen = s_pCurrentServerLoginForm;
	// A closing screen ignores the callback, and so does one still waiting for a rename reply, so
	// this path does not send a second request on top of the first.
	if (pScreen == nullptr || pScreen->nState == eState_Closing || pScreen->bNameUpdatePending)
		return;
	pScreen->ApplyTypedName();
}

void UiFormServerLogin::OnPlayResumeClicked(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Main, nullptr, false);
}

void UiFormServerLogin::OnAccountChange(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_ServerAccounts, nullptr, false);
}

void UiFormServerLogin::OnFacebookLogin(UiControlButton*)
{
	if (g_eVlServerLoginType == eVlServerLoginType_Social)
		return;
	bPreventLoginUi = true;
	// An open session is closed first so that the player logs in afresh: state 1 waits for the
	// logout before calling login. With no open session the login starts at once and state 2 waits
	// for it.
	if (SocialSessionOpen())
	{
		facebookManager->facebookLogout();
		ForgetSocialUser();
		s_nFacebookConnectState = 1;
	}
	else
	{
		if (facebookManager)
			facebookManager->facebookLogin();
		s_nFacebookConnectState = 2;
	}
	s_fFacebookConnectTimeout = k_fConnectStepSeconds;
}

// Switches off only when the player is signed in and the manager is enabled; any other combination
// counts as switching on and starts a login where one is needed.
void UiFormServerLogin::OnGameCenterLogin(UiControlButton* pButton)
{
	if (pButton == nullptr || pButton->pUser == nullptr)
		return;
	auto* pScreen = static_cast<UiFormServerLogin*>(pButton->pUser);
	if (!GameCenterManager::isGameCenterAvailable())
	{
		UiMessage_Show(eTextNoGameService);
		return;
	}
	const bool bSignedIn = GameService_IsAuthenticated();
	if (bSignedIn && GameServiceInUse())
	{
		g_stats.nGameCenterFlags &= ~1;
		GameCenterManager_GetManager()->setIsUserEnabled(false);
	}
	else
	{
		g_stats.nGameCenterFlags |= 1;
		if (!bSignedIn)
			GameCenterManager_Login();
		// There may still be no manager at this point, even for a signed-in player, and without
		// one there is nothing to enable.
		if (GameCenterManager_GetManager() == nullptr)
			GameCenterManager_Login();
		if (GameCenterManager* pManager = GameCenterManager_GetManager())
			pManager->setIsUserEnabled(true);
	}
	// The switch stays in the record whatever happens to the file; a failed write is tried once
	// more on the other revision, and the next save carries the switch anyway.
	if (!g_stats.SaveToNextRevision())
		g_stats.SaveToNextRevision();
	pScreen->SetItemText();
}

void UiFormServerLogin::OnGameCenterUiFailed()
{
	UiFormPopupYesOrNo_AreYouSure(Text(eTextOpenGameService), OnGameCenterForceUi, nullptr, false);
}

void UiFormServerLogin::OnGameCenterForceUi(bool bYes, void*)
{
	if (bYes)
		GameCenterManager::forceGameCenterUi();
}

void UiFormServerLogin::OnForgetClicked(UiControlButton*)
{
	if (AccountsInUse() > 1)
		UiFormPopupYesOrNo_AreYouSure(Text(eTextForgetQuestion), OnForget, nullptr, false);
	else
		UiMessage_Show(eTextOnlyAccount);
}

void UiFormServerLogin::OnForget(bool bYes, void*)
{
	if (!bYes)
		return;
	// Takes the account off this device's list only: its progress file stays, so logging into it
	// again later finds its progress.
	UserAccount_ForgetUser(VlServer_nUserId, true);
	// Makes Update follow the login started below; its success replaces the skipped choice saved
	// here with the kind of login that was made.
	s_bWaitingForLogin = true;
	SocialLogout();
	// Cleared after the forget call, which needs the id, and before any new login, so nothing
	// still matches the forgotten account.
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	VlServer_szDisplayName[0] = '\0';
	// The forget started a login into the first entry; the choice below starts the right one.
	VlServerPost& login = g_postStateDataArray[eVlServerPost_Login];
	if (login.eState == eVlServerPostState_InProgress)
		VlServer_CancelPost(&login);
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	if (g_pfnServerAccountChangeCallback)
		g_pfnServerAccountChangeCallback();
	g_game.nServerLoginState = k_nChoiceSkipped;
	g_game.SaveOptions();
	// With no entry left there is nothing to log into, so the player goes to the first-login
	// screen; otherwise the first entry becomes the current login.
	if (AccountsInUse() == 0)
	{
		if (g_pUiManagerBase)
			g_pUiManagerBase->TransitionToForm(&FormFactory_ServerFirstLogin, nullptr, false);
	}
	else
	{
		UserAccount_LoginAccount(0);
	}
}

void UiFormServerLogin::OnModifyAccount(int nSelection, void*)
{
	if (nSelection == UiFormPopupReattachFacebook::k_nSwitchAccount)
	{
		s_bWaitingForLogin = true;
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		VlServer_LoginWithFacebook();
		// The connection skipped this check when it opened the popup, so switching accounts asks
		// for it now; Update waits for the login slot first.
		g_bCheckForGameCenterLogin = true;
	}
	else if (nSelection == UiFormPopupReattachFacebook::k_nReattach)
	{
		// Only arms the move; the next call of UpdateFacebookReAttachment does the first step.
		s_eFacebookAttachmentChangeState = 1;
	}
	else
	{
		// Declining both choices closes the social session and forgets its user, leaving the
		// current account as it was.
		SocialLogout();
		ForgetSocialUser();
	}
}
