#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiControlTextInput.h"
#include "ui/UiFormFactory.h"

#include <cstdint>

// The account page of the current login on the game's server: the display name in the text
// field, where the player renames the account, the user id below it, and three rows: connect the
// social network, switch the game service on or off, and forget this account. The bottom-right
// button lists the other accounts. Nothing here waits for the server: small machines advance
// once per frame by reading the request slots.
//
// Its item texts name the signed-in accounts and services; whoever changes those sets
// s_bUpdateItemText and the open screen refreshes its texts.
class UiFormServerLogin : public UiFormZembra
{
public:
	UiFormServerLogin();
	~UiFormServerLogin() override;

	void Update(float fDt) override;
	// The field, the id label, the descriptions and the forget row's alpha from the login words.
	void SetItemText();
	// One frame of the move of a social login from its old server account to this one.
	void UpdateFacebookReAttachment(float fDt);

	// The text field's end-of-editing callback.
	static void OnTextFinishedEditingStub(void* pUnused);

	static void OnPlayResumeClicked(UiControlButton* pButton);
	static void OnAccountChange(UiControlButton* pButton);
	static void OnFacebookLogin(UiControlButton* pButton);
	static void OnGameCenterLogin(UiControlButton* pButton);
	static void OnForgetClicked(UiControlButton* pButton);

	// The answers of the reattach popup, the forget question and the game-service question.
	static void OnModifyAccount(int nSelection, void* pScreen);
	static void OnForget(bool bYes, void* pUnused);
	static void OnGameCenterForceUi(bool bYes, void* pUnused);
	// A cancelled game-service login: the player is asked whether to open the service.
	static void OnGameCenterUiFailed();

	ButtonWidthDescription facebookRow;
	ButtonWidthDescription gameCenterRow;   // only where the game service exists
	ButtonWidthDescription forgetRow;
	UiControlTextInput nameInput;
	UiControlLabel userIdLabel;
	bool bNameUpdatePending = false;   // a new name went to the server, its reply is awaited
	bool bShowNameInput = false;       // the field was hidden for the reattach popup

	static bool s_bUpdateItemText;

	// The open screen, null without one.
	static UiFormServerLogin* s_pCurrentServerLoginForm;
	// A login started here or by the reattach popup is awaited. Not reset by a new screen: a login
	// under way goes on into the next one, as does a move of the social login.
	static bool s_bWaitingForLogin;
	static bool s_bShowLoginError;
	static bool s_nEnteringUsername;
	// The social connection: seconds left of its step (0: idle) and its step, 1 to 4.
	static float s_fFacebookConnectTimeout;
	static int32_t s_nFacebookConnectState;
	// The move of the social login, 0 (none) to 7 (failed), with the seconds spent in its state and
	// the login it returns to.
	static int32_t s_eFacebookAttachmentChangeState;
	static float s_fAttachmentStateTime;
	static int64_t s_nAttachmentUserId;
	static char s_szAttachmentUserShu[256];

private:
	bool IsOnTop() const;
	void UpdateFacebookConnection(float fDt);
	// Reads, cleans and sends the typed name.
	void ApplyTypedName();
	// Writes game bytes into the field, also while it is hidden.
	void SetFieldText(const char* szText);
	void SetFacebookDescription(int nTextId);

	wchar_t szIdText[32] = {};
};

// The game-service login is tried again once the server login screen is on top and no login
// request runs.
extern bool g_bCheckForGameCenterLogin;
