#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiControlCheckBox.h"
#include "ui/UiControlTextInput.h"
#include "ui/UiFormFactory.h"

#include <cstdint>

// The first server login screen, offered once after the first start when the server answers. It
// asks the server for a new user as it opens (or offers again the one an earlier opening had made
// when its player never continued), lets the player rename it and choose the online account, the
// social-network login and the game service, then logs in, attaches the social account when that
// was chosen and leaves. Skip, or Continue without the online choice, leaves
// without an account; the accounts already stored on this machine stay as they were either way.
class UiFormServerFirstLogin : public UiFormZembra
{
public:
	// Waits before a step counts as failed, in seconds.
	static constexpr float k_fNewUserTimeout = 5.0f;
	static constexpr float k_fSocialUserTimeout = 5.0f;
	static constexpr float k_fSocialServerTimeout = 20.0f;
	// The status dots run through 0 to 3 over this many seconds.
	static constexpr float k_fDotCycle = 4.0f;

	enum FirstLoginState : int32_t
	{
		eLoginIdle = 0,
		eLoginStart = 1,          // Continue was pressed
		eLoginWaiting = 2,        // slot 2 in flight
		eLoginApply = 3,          // attach the social account, or send the name and finish
		eLoginFinish = 4,
		eLoginWaitUpdate = 5,     // until slot 12 is no longer in flight
		eLoginCancel = 6,
	};

	enum FacebookLoginState : int32_t
	{
		eSocialOff = 0,
		eSocialWaitUser = 1,      // the network's user information
		eSocialWaitServer = 2,    // the server's answer about that user
		eSocialNewOnServer = 3,   // no server account yet: attach after the login
		eSocialKnownOnServer = 4, // log in with the social network
		eSocialSettled = 6,
	};

	UiFormServerFirstLogin();

	// The new-user wait, the name typed, the login machine, the social steps and the status dots.
	void Update(float fDt) override;

	static void OnContinue(UiControlButton* pButton);
	static void OnTos(UiControlButton* pButton);
	static void OnSkip(UiControlButton* pButton);
	// Leaving without an online account (the machine's way out; the button is not used).
	static void OnCancel(UiControlButton* pButton);
	static void OnExitNoConnection(void* pUser);
	static void OnLoginErrorMessageClosed(void* pUser);

	// The screen it goes back to; null leaves the menus and resumes play.
	static UiFormFactory* m_pBackForm;

	static int32_t s_nFirstLoginState;       // FirstLoginState
	static int32_t s_nFacebookLoginState;    // FacebookLoginState
	static bool s_bInitUsername;             // the new user is awaited
	static bool s_nEnteringUsername;         // the keyboard was seen up
	static bool s_bReuseLogin;               // the next build keeps the user made before
	static bool s_bPreviousFacebookValue;    // kept while the privacy statement shows
	static WString s_strPreviousNameText;
	// This screen's own addUser went out (kept across the privacy statement with the user it
	// made): a done slot 15 is only believed then.
	static bool s_bNewUserPosted;
	// The new user is the account remembered from an earlier opening (UserAccount_ReadNewUser):
	// no addUser went out, and the user is there from the start.
	static bool s_bNewUserKept;

	UiControlTextInput nameField;
	UiControlCheckBox onlineBox;
	UiControlCheckBox socialBox;
	UiControlCheckBox gameCenterBox;
	UiControlLabel onlineLabel;
	UiControlLabel socialHeading;
	UiControlLabel socialLabel;
	UiControlLabel gameCenterHeading;
	UiControlLabel gameCenterLabel;
	UiControlLabel hintLabel;
	UiControlLabel statusLabel;
	UiControlButton privacyButton;
	UiControlButton skipButton;
	WString statusText;
	float fDotTimer = 0.0f;
	int32_t nShownDots = -1;                 // dots on the status label; -1 the label is stale
	bool bLastSocial = false;
	bool bNameUpdate = false;                // a renaming went out and its reply is awaited
	bool bHintShown = false;
	bool bGameCenterShown = false;
	float fStartTimer = 0.0f;
	float fSocialTimeout = 0.0f;
	// Layout rows of the choices, kept for the tests of the layout.
	int32_t nY1 = 0;
	int32_t nY2 = 0;
	int32_t nY3 = 0;

private:
	void WaitForNewUser(float fDt);
	void ReadTypedName();
	void FollowNameUpdate();
	void StepLogin();
	void FollowSocialChoice();
	void StepSocial(float fDt);
	void ShowStatus(float fDt);
	void SetStatus(int nTextId);
	void ClearStatus();
	void ShowName(const WString& name);
	// A choice's texts, sized to their wrapped lines before anything is placed.
	void PrepareChoice(UiControlLabel* pHeading, int nHeadingId, UiControlLabel& label, int nLabelId);
	// Places a prepared choice with its top at y in the current container; returns its bottom.
	int PlaceChoice(UiControlLabel* pHeading, UiControlLabel& label, UiControlCheckBox& box, bool bChecked, int y);
};
