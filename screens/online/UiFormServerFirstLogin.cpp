#include "screens/online/UiFormServerFirstLogin.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "game/progress/Stats.h"
#include "media/LanguageFilter.h"
#include "media/LocalisationManager.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/GameCenterManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "ui/Keyboard.h"
#include "ui/PackedImageCoords.inc"
#include "ui/TextField.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <algorithm>

namespace
{

enum FirstLoginText : int
{
	eTextLoggingIn = 1459,
	eTextCreatingUser = 1464,
	eTextContinue = 1465,
	eTextNameHint = 1466,
	eTextOnline = 1467,
	eTextSocialHeading = 1468,
	eTextSocial = 1469,
	eTextGameServiceHeading = 1470,
	eTextGameService = 1471,
	eTextPrivacy = 1472,
	eTextSkip = 1473,
	eTextNoConnection = 1474,
	eTextNameRefused = 1475,
	eTextLoginFailed = 1476,
	eTextAttaching = 1477,
	eTextSocialConnecting = 1478,
	eTextSocialChecking = 1479,
	eTextSocialFailed = 1480,
};

// The server-login choice of the options.
enum LoginChoice : uint8_t
{
	eChoiceNone = 0,
	eChoiceSocial = 1,
	eChoiceServerAccount = 2,
	eChoiceSkipped = 3,
};

constexpr float k_fDimmed = 0.5f;
constexpr int k_nNameCapacity = 256;
constexpr int k_nStatusCapacity = 256;
constexpr int k_nChoiceWidth = 500;
constexpr int k_nHeadingHeight = 50;
constexpr int k_nLineHeight = 50;
constexpr int k_nHintHeight = 30;
// The status line's top above the bottom of the UI when the rows stand at their places.
constexpr int k_nStatusFromBottom = 250;
// A wrapped label's rectangle runs this far below its last line and the status line's letters
// start about as far below its top, so the two rectangles may share this much.
constexpr int k_nLabelTrailing = 20;
constexpr int k_nListGap = 10;
// The least height of the scrolling list that shows about two of its lines at once.
constexpr int k_nMinListHeight = 100;
// The title's row, and the name field's width when it stands beside the title.
constexpr int k_nTitleY = 70;
constexpr int k_nSideFieldWidth = 360;

const wchar_t* Chars(const WString& text)
{
	return text.GetChars() ? text.GetChars() : L"";
}

void ShowMessage(int nTextId, void (*pfnOnDone)(void*))
{
	if (g_pUiManager && g_pUiManager->CanOpenPopup())
		g_pUiManager->DoPopupMessage(Text(nTextId), pfnOnDone, nullptr);
}

void SetRect(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

void SlideIn(UiControl& control)
{
	control.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
}

void SetBoxUsable(UiControlCheckBox& box, bool bUsable)
{
	box.bToggles = bUsable;
	box.SetAlpha(bUsable ? 1.0f : k_fDimmed);
}

void SetChecked(UiControlCheckBox& box, bool bChecked)
{
	if (box.bChecked == bChecked)
		return;
	box.bChecked = bChecked;
	box.AdjustSize();
}

// The screen that leads back, or play when there is none.
void Leave()
{
	if (!g_pUiManagerBase)
		return;
	if (UiFormServerFirstLogin::m_pBackForm)
		g_pUiManagerBase->TransitionToForm(UiFormServerFirstLogin::m_pBackForm, nullptr, false);
	else
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}

void SocialLogout()
{
	if (facebookManager)
		facebookManager->facebookLogout();
}

bool SocialSessionOpen()
{
	return facebookManager && facebookManager->isSessionValid();
}

// Slot 2 given up: a login under way is cancelled and the slot reads as failed.
void CancelLoginSlot()
{
	VlServerPost& slot = g_postStateDataArray[eVlServerPost_Login];
	VlServer_CancelPost(&slot);
	slot.eState = eVlServerPostState_Failed;
}

void RunAccountChange()
{
	if (g_pfnServerAccountChangeCallback)
		g_pfnServerAccountChangeCallback();
}

// Logged out with no user. The stored accounts and their keychain items stay: forgetting them is
// the server login screen's confirmed action, never a side effect of declining an account here.
void DropCurrentUser()
{
	// The player has gone: a new user still on its way would only come back as a stray login,
	// and its wait must not put up a message over whatever comes next.
	UiFormServerFirstLogin::s_bInitUsername = false;
	VlServer_CancelPost(&g_postStateDataArray[eVlServerPost_AddUser]);
	CancelLoginSlot();
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	// Only forgotten here: a renaming sent now would go out without a user.
	VlServer_CopyText(VlServer_szDisplayName, "");
	SocialLogout();
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	RunAccountChange();
}

UiFormServerFirstLogin* ScreenOf(UiControlButton* pButton)
{
	return pButton ? static_cast<UiFormServerFirstLogin*>(pButton->pUser) : nullptr;
}

// The one text field shows the kept text; its text is centred.
void ShowField(UiControlTextInput& field)
{
	field.Show(true);
	g_textBox.nAlignment = TextField::eAlign_Centre;
}

}   // namespace

UiFormFactory FormFactory_ServerFirstLogin = {[]() -> UiForm* { return new UiFormServerFirstLogin; }};

UiFormFactory* UiFormServerFirstLogin::m_pBackForm = nullptr;
int32_t UiFormServerFirstLogin::s_nFirstLoginState = UiFormServerFirstLogin::eLoginIdle;
int32_t UiFormServerFirstLogin::s_nFacebookLoginState = UiFormServerFirstLogin::eSocialOff;
bool UiFormServerFirstLogin::s_bInitUsername = false;
bool UiFormServerFirstLogin::s_nEnteringUsername = false;
bool UiFormServerFirstLogin::s_bReuseLogin = false;
bool UiFormServerFirstLogin::s_bPreviousFacebookValue = false;
WString UiFormServerFirstLogin::s_strPreviousNameText;
bool UiFormServerFirstLogin::s_bNewUserPosted = false;
bool UiFormServerFirstLogin::s_bNewUserKept = false;

UiFormServerFirstLogin::UiFormServerFirstLogin()
	: UiFormZembra(&FormFactory_ServerFirstLogin, true),
	  nameField(this),
	  onlineBox(UiTexture::FromAtlas(g_packedImageCoords_checkboxOn), UiTexture::FromAtlas(g_packedImageCoords_checkboxOff)),
	  socialBox(UiTexture::FromAtlas(g_packedImageCoords_checkboxOn), UiTexture::FromAtlas(g_packedImageCoords_checkboxOff)),
	  gameCenterBox(UiTexture::FromAtlas(g_packedImageCoords_checkboxOn),
		  UiTexture::FromAtlas(g_packedImageCoords_checkboxOff))
{
	// The game opens it straight over play, at the first start: its choices read against a dimmed
	// park, as a screen under a popup is.
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	// Someone left logged out with a stored account in use logs back into the first one.
	if (VlServer_nUserId == -1)
	{
		for (int i = 0; i < g_nAccountCount && i < k_nMaxAccounts; ++i)
		{
			if (g_pAccountDetails[i].nUserId != -1)
			{
				UserAccount_LoginAccount(i);
				break;
			}
		}
	}

	if (!s_bReuseLogin || VlServer_nUserId == -1)
	{
		s_bNewUserPosted = false;
		s_bNewUserKept = false;
		if (g_eVlServerLoginStatus != eVlServerLogin_LoggedIn)
		{
			if (g_eVlServerLoginStatus == eVlServerLogin_LoggedOut)
			{
				VlServer_nUserId = -1;
			}
			else
			{
				SocialLogout();
				VlServer_CancelPost(&g_postStateDataArray[eVlServerPost_Login]);
				g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
				RunAccountChange();
			}
			// The account made for an earlier opening whose player never continued (the game ended
			// or was stopped first) is offered again: an opening that asked for its own every time
			// would leave the server an account per start.
			s_bNewUserKept = UserAccount_ReadNewUser();
			if (!s_bNewUserKept)
			{
				s_bNewUserPosted = VlServer_PostFirstLoginAddUser();
				statusText = Text(eTextCreatingUser);
			}
		}
	}

	s_bReuseLogin = false;
	s_bInitUsername = true;
	s_nFirstLoginState = eLoginIdle;
	g_game.nServerLoginState = eChoiceNone;

	SetTitle(L"LOGIN AS");
	AddBottomRightButton(Text(eTextContinue), OnContinue, 295);
	pBottomRightButton->pUser = this;

	const UiRenderer& renderer = UiRenderer::GetInstance();
	const int W = renderer.nUiWidth, H = renderer.nUiHeight;
	const int x = cursor.x;
	bGameCenterShown = GameCenterManager::isGameCenterAvailable();
	if (!bGameCenterShown)
	{
		nY1 = 310;
		nY2 = 510;
	}
	else if (H >= 1000)
	{
		nY1 = 300;
		nY2 = 470;
		nY3 = 720;
	}
	else
	{
		nY1 = 250;
		nY2 = 380;
		nY3 = 580;
	}

	SetRect(nameField, x + 20, cursor.y + 8, W * 3 / 4, 55);
	nameField.Show(false);
	AddControl(nameField);
	cursor.y += 75;

	SetRect(hintLabel, W - 210, cursor.y, 200, 30);
	hintLabel.text = Text(eTextNameHint);
	hintLabel.fScaleX = hintLabel.fScaleY = 0.4f;
	cursor.y += 30;

	PrepareChoice(nullptr, 0, onlineLabel, eTextOnline);
	PrepareChoice(&socialHeading, eTextSocialHeading, socialLabel, eTextSocial);
	if (bGameCenterShown)
		PrepareChoice(&gameCenterHeading, eTextGameServiceHeading, gameCenterLabel, eTextGameService);
	else
		gameCenterBox.bChecked = false;
	const UiControlLabel& lastLabel = bGameCenterShown ? gameCenterLabel : socialLabel;
	const int nLastBottom = (bGameCenterShown ? nY3 : nY2) + k_nHeadingHeight + lastLabel.nHeight;

	UiControlLabel::ConstructionProperties caption;
	caption.fScaleX = caption.fScaleY = 0.6f;
	statusLabel.fScaleX = statusLabel.fScaleY = 0.6f;
	privacyButton.pfnClicked = OnTos;
	privacyButton.pUser = this;
	skipButton.pfnClicked = OnSkip;
	skipButton.pUser = this;
	if (nLastBottom <= H - k_nStatusFromBottom + k_nLabelTrailing)
	{
		PlaceChoice(nullptr, onlineLabel, onlineBox, true, nY1);
		PlaceChoice(&socialHeading, socialLabel, socialBox, false, nY2);
		if (bGameCenterShown)
			PlaceChoice(&gameCenterHeading, gameCenterLabel, gameCenterBox, false, nY3);
		SetRect(statusLabel, x, H - k_nStatusFromBottom, k_nChoiceWidth, k_nLineHeight);
		SetRect(privacyButton, x, H - 100, W / 2, k_nLineHeight);
		SetRect(skipButton, x, H - 160, W / 2, k_nLineHeight);
	}
	else
	{
		// Too short a screen for the rows at their places (a tablet upright, any screen on its
		// side): from the hint down everything follows one under the other in a list that
		// scrolls between the name field and Continue, which would otherwise be drawn over.
		int nTop = cursor.y - k_nHintHeight;
		if (H - nBottomInset - k_nListGap - nTop < k_nMinListHeight)
		{
			// Too short even for that: the name moves up beside the title to leave the list room.
			nameField.SetPosition(W - k_nSideFieldWidth - 20, k_nTitleY + 8);
			nameField.SetSize(k_nSideFieldWidth, 55);
			nTop = k_nTitleY + 8 + 55 + k_nListGap;
		}
		AddPanel(UiRectangle{0, nTop, W, std::max(H - nBottomInset - k_nListGap - nTop, k_nLineHeight)});
		SetRect(hintLabel, W - 210, cursor.y, 200, k_nHintHeight);
		int y = cursor.y + k_nHintHeight;
		y = PlaceChoice(nullptr, onlineLabel, onlineBox, true, y) + k_nListGap;
		y = PlaceChoice(&socialHeading, socialLabel, socialBox, false, y) + k_nListGap;
		if (bGameCenterShown)
			y = PlaceChoice(&gameCenterHeading, gameCenterLabel, gameCenterBox, false, y) + k_nListGap;
		SetRect(statusLabel, x, y, k_nChoiceWidth, k_nLineHeight);
		y += k_nLineHeight + k_nListGap;
		SetRect(skipButton, x, y, W / 2, k_nLineHeight);
		y += k_nLineHeight + k_nListGap;
		SetRect(privacyButton, x, y, W / 2, k_nLineHeight);
		y += k_nLineHeight + k_nListGap;
		pPanel->SetScrollExtents(0, 0, 0, y);
	}
	SlideIn(statusLabel);
	pContainer->AddControl(statusLabel);
	caption.text = Text(eTextPrivacy);
	privacyButton.SetLabel(caption);
	SlideIn(privacyButton);
	pContainer->AddControl(privacyButton);
	caption.text = Text(eTextSkip);
	skipButton.SetLabel(caption);
	SlideIn(skipButton);
	pContainer->AddControl(skipButton);
	pContainer = this;

	// Back from the privacy statement with the social session still open: the choice and the
	// typed name come back instead of a fresh wait.
	if (s_bPreviousFacebookValue && SocialSessionOpen())
	{
		s_bInitUsername = false;
		SetChecked(socialBox, true);
		nameField.text = s_strPreviousNameText;
		ShowField(nameField);
		bLastSocial = true;
		ClearStatus();
	}
	else
	{
		s_nFacebookLoginState = eSocialOff;
	}
	s_bPreviousFacebookValue = false;
	s_strPreviousNameText = WString();

	// A hidden field does not advance its slide, and an unfinished slide would keep the screen
	// from ever taking a touch: only a field shown from the start slides in.
	if (nameField.bShown)
		SlideIn(nameField);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

void UiFormServerFirstLogin::PrepareChoice(UiControlLabel* pHeading, int nHeadingId, UiControlLabel& label,
	int nLabelId)
{
	if (pHeading)
	{
		SetRect(*pHeading, cursor.x, 0, k_nChoiceWidth, k_nHeadingHeight);
		pHeading->text = Text(nHeadingId);
		pHeading->nPaddingX = 20;
		pHeading->nPaddingY = 38;
	}
	SetRect(label, cursor.x, 0, k_nChoiceWidth, 92);
	label.text = Text(nLabelId);
	label.fScaleX = label.fScaleY = 0.4f;
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.bWrapped = 1;
	label.ResizeHeightForText();
}

int UiFormServerFirstLogin::PlaceChoice(UiControlLabel* pHeading, UiControlLabel& label, UiControlCheckBox& box,
	bool bChecked, int y)
{
	const int x = cursor.x;
	int nLabelY = y;
	if (pHeading)
	{
		pHeading->SetPosition(x, y);
		SlideIn(*pHeading);
		pContainer->AddControl(*pHeading);
		nLabelY += k_nHeadingHeight;
	}
	label.SetPosition(x, nLabelY);
	SlideIn(label);
	pContainer->AddControl(label);

	box.bChecked = bChecked;
	box.AdjustSize();
	const int W = UiRenderer::GetInstance().nUiWidth;
	box.SetPosition(W - 40 - box.nWidth, label.nY + label.nHeight - box.nHeight);
	SlideIn(box);
	pContainer->AddControl(box);
	return label.nY + label.nHeight;
}

void UiFormServerFirstLogin::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (s_bInitUsername)
		WaitForNewUser(fDt);
	ReadTypedName();
	FollowNameUpdate();
	StepLogin();
	FollowSocialChoice();
	StepSocial(fDt);
	ShowStatus(fDt);
}

void UiFormServerFirstLogin::WaitForNewUser(float fDt)
{
	fStartTimer += fDt;
	VlServerPost& slot = g_postStateDataArray[eVlServerPost_AddUser];
	if (s_bNewUserPosted && slot.eState == eVlServerPostState_InProgress && fStartTimer <= k_fNewUserTimeout)
		return;
	s_bInitUsername = false;
	if (s_bNewUserKept || (s_bNewUserPosted && slot.eState == eVlServerPostState_Done))
	{
		if (!bHintShown)
		{
			(pPanel ? static_cast<UiControl&>(*pPanel) : *this).AddControl(hintLabel);
			bHintShown = true;
		}
		ShowField(nameField);
		nameField.SetText(VlServer_szDisplayName);
		ClearStatus();
		return;
	}
	// A reply that comes after the player was told there is no connection must not make a user
	// behind the screen's back.
	if (slot.eState == eVlServerPostState_InProgress)
		VlServer_CancelPost(&slot);
	fStartTimer = 0.0f;
	ClearStatus();
	ShowMessage(eTextNoConnection, OnExitNoConnection);
}

void UiFormServerFirstLogin::ReadTypedName()
{
	if (AppleHack_bKeyboardUp)
	{
		s_nEnteringUsername = true;
		return;
	}
	if (!s_nEnteringUsername)
		return;
	s_nEnteringUsername = false;
	char szName[k_nNameCapacity] = {};
	nameField.GetText(szName, k_nNameCapacity);
	LanguageFilter_ReplaceWithCharacter(szName, '-');
	nameField.SetText(szName);
	// Only a renaming that went out has a reply to wait for; an earlier request's result left in
	// slot 12 is not this one's.
	bNameUpdate = VlServer_SetDisplayName(szName);
}

void UiFormServerFirstLogin::FollowNameUpdate()
{
	if (!bNameUpdate)
		return;
	const VlServerPost& slot = g_postStateDataArray[eVlServerPost_UpdateUser];
	if (slot.eState == eVlServerPostState_InProgress)
		return;
	if (slot.eState == eVlServerPostState_Done && (g_nVlServerUserUpdateStatus & 1) != 0)
	{
		nameField.SetText(VlServer_szDisplayName);
		ShowMessage(eTextNameRefused, nullptr);
	}
	bNameUpdate = false;
}

void UiFormServerFirstLogin::StepLogin()
{
	switch (s_nFirstLoginState)
	{
	case eLoginStart:
		if (s_nFacebookLoginState != eSocialOff && s_nFacebookLoginState != eSocialNewOnServer &&
			s_nFacebookLoginState != eSocialKnownOnServer)
			return;
		if (socialBox.bChecked && s_nFacebookLoginState == eSocialKnownOnServer)
		{
			VlServer_LoginWithFacebook();
		}
		else if (!onlineBox.bChecked)
		{
			OnCancel(nullptr);
			return;
		}
		else if (VlServer_nUserId != -1)
		{
			VlServer_Login();
		}
		else
		{
			VlServer_LoginWithNewUser();
		}
		SetStatus(eTextLoggingIn);
		s_nFirstLoginState = eLoginWaiting;
		return;
	case eLoginWaiting:
	{
		const int32_t eState = g_postStateDataArray[eVlServerPost_Login].eState;
		if (eState == eVlServerPostState_InProgress)
			return;
		ClearStatus();
		if (eState == eVlServerPostState_Done)
		{
			s_nFirstLoginState = eLoginApply;
			return;
		}
		ShowMessage(eTextLoginFailed, OnLoginErrorMessageClosed);
		s_nFirstLoginState = eLoginWaitUpdate;
		return;
	}
	case eLoginApply:
	{
		if (socialBox.bChecked && s_nFacebookLoginState == eSocialNewOnServer)
		{
			VlServer_AttachFacebookAccount();
			g_eVlServerLoginType = eVlServerLoginType_Social;
			SetStatus(eTextAttaching);
			s_nFirstLoginState = eLoginWaitUpdate;
			s_nFacebookLoginState = eSocialSettled;
			return;
		}
		char szName[k_nNameCapacity] = {};
		nameField.GetText(szName, k_nNameCapacity);
		VlServer_SetDisplayName(szName);
		if (gameCenterBox.bChecked)
			g_stats.nGameCenterFlags |= 1;
		else
			g_stats.nGameCenterFlags &= ~1;
		if (GameCenterManager* pManager = GameCenterManager_GetManager())
			pManager->setIsUserEnabled(gameCenterBox.bChecked);
		else if (gameCenterBox.bChecked)
			GameCenterManager_Login();
		[[fallthrough]];
	}
	case eLoginFinish:
		s_nFirstLoginState = eLoginIdle;
		if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		{
			g_game.nServerLoginState =
				g_eVlServerLoginType == eVlServerLoginType_Social ? eChoiceSocial : eChoiceServerAccount;
			g_game.SaveOptions();
			UserAccount_WriteCurrentLogin();
		}
		Leave();
		return;
	case eLoginWaitUpdate:
		if (g_postStateDataArray[eVlServerPost_UpdateUser].eState == eVlServerPostState_InProgress)
			return;
		s_nFirstLoginState = eLoginApply;
		s_nFacebookLoginState = eSocialSettled;
		ClearStatus();
		return;
	case eLoginCancel:
		OnCancel(nullptr);
		return;
	default:
		return;
	}
}

void UiFormServerFirstLogin::FollowSocialChoice()
{
	if (socialBox.bChecked == bLastSocial)
		return;
	bLastSocial = socialBox.bChecked;
	if (bLastSocial)
	{
		if (facebookManager)
			facebookManager->facebookLogin();
		SetStatus(eTextSocialConnecting);
		fSocialTimeout = k_fSocialUserTimeout;
		s_nFacebookLoginState = eSocialWaitUser;
		if (onlineBox.bToggles)
			SetChecked(onlineBox, true);
		SetBoxUsable(onlineBox, false);
		SetBoxUsable(socialBox, false);
		return;
	}
	SocialLogout();
	Facebook_bUserInformationAvailable = false;
	Facebook_userInfo.name = WString();
	Facebook_userInfo.id = WString();
	ClearStatus();
	fSocialTimeout = 0.0f;
	s_nFacebookLoginState = eSocialOff;
	SetBoxUsable(onlineBox, true);
}

void UiFormServerFirstLogin::ShowName(const WString& name)
{
	WString filtered;
	filtered = name;
	LanguageFilter_ReplaceWithCharacter(filtered, L'-');
	char szName[k_nNameCapacity];
	WString_ToGameBytes(filtered.GetChars(), filtered.GetLength(), szName, k_nNameCapacity);
	nameField.SetText(szName);
}

void UiFormServerFirstLogin::StepSocial(float fDt)
{
	if (fSocialTimeout <= 0.0f)
		return;
	fSocialTimeout -= fDt;
	if (s_nFacebookLoginState == eSocialWaitUser)
	{
		if (Facebook_bUserInformationAvailable)
		{
			s_nFacebookLoginState = eSocialWaitServer;
			VlServer_GetFacebookUserInfo();
			fSocialTimeout = k_fSocialServerTimeout;
			SetStatus(eTextSocialChecking);
		}
	}
	else if (s_nFacebookLoginState == eSocialWaitServer)
	{
		const int32_t eState = g_postStateDataArray[eVlServerPost_GetUserInfo].eState;
		if (eState == eVlServerPostState_Failed)
		{
			fSocialTimeout = 0.0f;
		}
		else if (eState == eVlServerPostState_Done)
		{
			if (g_requestedUserInfo.bExists)
			{
				s_nFacebookLoginState = eSocialKnownOnServer;
				ShowName(WString(g_requestedUserInfo.szDisplayName));
			}
			else
			{
				s_nFacebookLoginState = eSocialNewOnServer;
				ShowName(Facebook_userInfo.name);
			}
		}
	}
	if (s_nFacebookLoginState == eSocialNewOnServer || s_nFacebookLoginState == eSocialKnownOnServer)
	{
		ClearStatus();
		fSocialTimeout = 0.0f;
		SetBoxUsable(socialBox, true);
		SetChecked(socialBox, true);
		return;
	}
	if (fSocialTimeout > 0.0f)
		return;
	ClearStatus();
	fSocialTimeout = 0.0f;
	g_eVlServerLoginType = eVlServerLoginType_None;
	ShowMessage(eTextSocialFailed, nullptr);
	// Unchecked here, the next frame handles it as the player's own unchecking.
	SetBoxUsable(socialBox, true);
	SetChecked(socialBox, false);
	s_nFacebookLoginState = eSocialOff;
}

void UiFormServerFirstLogin::SetStatus(int nTextId)
{
	statusText = Text(nTextId);
	nShownDots = -1;
}

void UiFormServerFirstLogin::ClearStatus()
{
	statusText = WString();
	nShownDots = -1;
}

void UiFormServerFirstLogin::ShowStatus(float fDt)
{
	if (statusText.IsEmpty())
	{
		if (!statusLabel.text.IsEmpty())
		{
			statusLabel.text = WString();
			fDotTimer = 0.0f;
		}
		return;
	}
	fDotTimer += fDt;
	if (fDotTimer >= k_fDotCycle)
		fDotTimer -= k_fDotCycle;
	int nDots = int(fDotTimer);
	nDots = nDots < 0 ? 0 : (nDots > 3 ? 3 : nDots);
	// The label is written only when its dots change, so a waiting frame costs nothing.
	if (nDots == nShownDots)
		return;
	nShownDots = nDots;
	static const wchar_t* const k_aszDots[4] = {L"", L".", L"..", L"..."};
	wchar_t szStatus[k_nStatusCapacity];
	kwprintf(szStatus, k_nStatusCapacity, L"%ls%ls", Chars(statusText), k_aszDots[nDots]);
	statusLabel.text = szStatus;
	statusLabel.fScaleX = statusLabel.fScaleY = 0.6f;
}

void UiFormServerFirstLogin::OnContinue(UiControlButton*)
{
	if (s_nFirstLoginState == eLoginIdle || s_nFirstLoginState == eLoginFinish)
		s_nFirstLoginState = eLoginStart;
}

void UiFormServerFirstLogin::OnTos(UiControlButton* pButton)
{
	s_bReuseLogin = true;
	if (UiFormServerFirstLogin* pScreen = ScreenOf(pButton))
	{
		s_bPreviousFacebookValue = pScreen->socialBox.bChecked;
		UiControlTextInput& field = pScreen->nameField;
		s_strPreviousNameText =
			field.bShown ? NSStringToStringW(g_textBox.text.data(), g_textBox.text.size()) : field.text;
	}
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_PrivacyStatement, nullptr, false);
}

void UiFormServerFirstLogin::OnCancel(UiControlButton*)
{
	s_nFirstLoginState = eLoginIdle;
	DropCurrentUser();
	g_game.nServerLoginState = eChoiceSkipped;
	g_game.SaveOptions();
	Leave();
}

void UiFormServerFirstLogin::OnSkip(UiControlButton*)
{
	DropCurrentUser();
	// The choice stays "not chosen", so the prompt comes again at the next start.
	g_game.SaveOptions();
	Leave();
}

void UiFormServerFirstLogin::OnExitNoConnection(void*)
{
	s_nFirstLoginState = eLoginCancel;
}

void UiFormServerFirstLogin::OnLoginErrorMessageClosed(void*)
{
	s_nFirstLoginState = eLoginFinish;
}
