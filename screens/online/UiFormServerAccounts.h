#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

#include <cstdint>
#include <memory>
#include <vector>

// The server accounts the player can switch to: the accounts stored on this device and the own
// accounts the player's other devices put into the cloud for the server this one is pointed at
// (copies of other servers' accounts are never offered), with two ways to another account (the
// social network, or a new own account). While it is open it asks the server for each listed
// account's name, one request at a time, and leaves for the server login screen once a login has
// gone through.
class UiFormServerAccounts : public UiFormZembra
{
public:
	// One account row of the panel.
	struct AccountButton : public ButtonWidthDescription
	{
		enum AccountType : int32_t
		{
			eAccountType_Stored = 0,
			eAccountType_Cloud = 1,   // known only from the cloud, beyond the ten stored ones
		};

		// A stored row's entry (0 to 9); a cloud row's minus its place in the cloud dictionary.
		int32_t nIndex = 0;
		int64_t nUserId = -1;
		char szDisplayName[256] = {};
		char szCredential[256] = {};
		AccountType eType = eAccountType_Stored;
	};

	// What the screen is doing; clicks act only while it is idle.
	enum Mode : int32_t
	{
		eMode_Idle = 0,
		eMode_LoggingIn = 1,
		eMode_Leaving = 2,
	};

	// Lookup ids besides a user id: none asked yet, and every row asked.
	static constexpr int64_t k_nLookupNotStarted = -1;
	static constexpr int64_t k_nLookupFinished = -2;

	UiFormServerAccounts();

	void Update(float fDt) override;

	void AddAccountButton(int nIndex, int64_t nUserId, const char* szName, const char* szCredential,
		AccountButton::AccountType eType);
	// Every row's description: which account is current (or logging in); with bScroll the
	// current row is brought into the panel's view.
	void SetButtonText(bool bScroll);

	static void OnPlayResumeClicked(UiControlButton* pButton);
	static void OnFacebookLogin(UiControlButton* pButton);
	static void OnNewAccount(UiControlButton* pButton);
	static void OnAccountClicked(UiControlButton* pButton);

	ButtonWidthDescription facebookRow;
	ButtonWidthDescription newAccountRow;
	UiControlLabel headingLabel;
	UiControlLabel explanationLabel;
	// The rows in panel order.
	std::vector<std::unique_ptr<AccountButton>> accountRows;
	int32_t nSelectedIndex = -1;
	int64_t nLookupId = k_nLookupNotStarted;
	float fLoginTimer = 0.0f;
	bool bNewAccountPending = false;
	bool bStatusPending = false;
	int32_t eMode = eMode_Idle;

private:
	// The caption of a row: the name, then the user id in grey.
	static void SetRowCaption(AccountButton& row, const char* szName);
	void AskServerStatus();
	// The heading or the explanation above the rows, at the cursor, which moves past it.
	void AddIntroLabel(UiControlLabel& label, int nTextId, int nHeight, float fScale, int nSlideFrom);
	// The way in of the social and new-account rows: the server there (else the player is told and
	// its status asked again) and no login running; the social login in use is then given up.
	bool ReadyForNewLogin();
	void AskNextLookup();
	void SetRowsAlpha(float fAlpha);
	void TakeCloudAccountsIn();
};
