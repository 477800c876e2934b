#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>

// The end of a challenge run, in three cases chosen by the challenge's state when it opens: the
// sender picks up to ten friends of the social-network login (narrowed by a typed name) and
// sends the run, retries or cancels; a receiver who won continues or challenges the challenger
// back; one who lost gives up or retries. While a send is under way the screen follows its
// request, and leaves for free skating once the server has taken it.
class UiFormChallengeSend : public UiFormZembra
{
public:
	static constexpr int k_nMaxFriends = 10;
	// A send not answered by then has failed.
	static constexpr float k_fSendTimeout = 20.0f;

	enum SendingState : int32_t
	{
		eSendingIdle = 0,
		eSendingReChallenge = 1,
		eSendingChallenge = 2,
		eSendingSent = 3,
	};

	UiFormChallengeSend();
	~UiFormChallengeSend() override;

	// The typed filter, the friend rows after a friend reply, and the send under way.
	void Update(float fDt) override;

	static void OnSendChallenge(UiControlButton* pButton);
	static void OnReChallenge(UiControlButton* pButton);
	static void OnAddOrRemoveFriend(UiControlButton* pButton);
	static void OnRetryChallenge(UiControlButton* pButton);
	static void OnCancelChallenge(UiControlButton* pButton);
	static void OnGiveUpChallenge(UiControlButton* pButton);
	static void OnResumeGame(UiControlButton* pButton);
	static void OnCancelConfirm(bool bYes, void* pUser);
	static void OnGiveUpConfirm(bool bYes, void* pUser);

	ButtonWidthDescription cancelRow;
	ButtonWidthDescription sendRow;        // the re-challenge when won
	ButtonWidthDescription continueRow;    // resume when won, give up when lost
	ButtonWidthDescription retryRow;
	UiControlLabel scoreLabel;             // the run's score, or the score to beat when lost
	UiControlLabel friendsLabel;
	ButtonWidthDescription friendRows[k_nMaxFriends];
	WString rowFriendIds[k_nMaxFriends];
	WString rowFriendNames[k_nMaxFriends];
	WString selectedFriendIds[k_nMaxFriends];
	WString selectedFriendNames[k_nMaxFriends];
	int32_t nSelected = 0;
	int32_t nLastFriendResult = -1;
	WString filterText;
	int32_t nFriendsAreaTop = 0;
	float fSendingTimer = 0.0f;
	int32_t nShownDots = -1;               // dots after the sending text; -1 none shown
	WString savedDescription;
	int32_t eSending = eSendingIdle;
	bool bSender = false;                  // the friend list and the text field belong to this case

	// True while a send is under way or after one succeeded: only Cancel works then.
	static bool s_bSendingChallenge;

private:
	void RefreshFriendRows();
	void FollowTheSend(float fDt);
	// The send's failure: the message (a text id), the Send row as before, the rows usable again.
	void FailSend(int32_t nMessage);
	// The post began, or nothing went out (eResult, a ChallengeSendResult): what both sends do next.
	void BeginSend(int32_t eKind, int32_t eResult);
	void SetRowsUsable(bool bUsable);
	void SetFriendCaption(int nRow, bool bSelected);
	void DescribeSelection();
	void LayOutFriends();
	void ClampScroll(int nExtent);
};
