#pragma once

#include "media/WString.h"
#include "screens/UiFormZembra.h"
#include "ui/UiControlImage.h"

#include <cstdint>

// The server's ranking of one board of one park: the player's own standing, the social friends and
// the top of the table, for one of four periods and one of six table versions. The board comes in
// through the statics, set by the leaderboard list. Tables arrive on request slot 6 (or from the
// reply cache); a tapped row's replay on slot 8, after which the replay score screen plays it.
//
// Every row is a member: a new table moves and relabels the rows already in the panel, so showing
// the same table again makes no new controls and no new text buffers.
class UiFormLeaderboard : public UiFormZembra
{
public:
	// The period of the table.
	enum State : int32_t
	{
		ePeriod_Building = -1,
		ePeriod_AllTime = 0,
		ePeriod_Month = 1,
		ePeriod_Week = 2,
		ePeriod_Today = 3,
	};

	enum RequestStatus : int32_t
	{
		eRequest_None = 0,
		eRequest_Waiting = 1,
		eRequest_Shown = 2,
		eRequest_Failed = 3,
	};

	// One row: a caption button with its description, whether both are children of their
	// container, the score it shows and the dots timer of its replay fetch. The button's user
	// pointer carries the row's score id.
	struct Row
	{
		ButtonWidthDescription row;
		bool bInUse = false;
		int32_t nScore = 0;
		float fFetchTimer = 0.0f;

		int32_t GetScoreId() const;
		void SetScoreId(int32_t nScoreId);
	};

	static constexpr int k_nListRows = 20;        // 0..9 everyone, 10..19 friends
	static constexpr int k_nSectionRows = 10;
	static constexpr int k_nVersions = 6;
	static constexpr int k_nCurrentVersion = 5;

	// The board shown; they outlive the screen.
	static char s_szLeaderboardId[64];
	static int32_t s_nLevelId;                    // (park << 10) | board index; -1 none chosen
	static WString s_strLeaderboardName;
	static int32_t s_nLeaderboardVersion;         // 0..5
	static int32_t s_eScoreType;                  // 0 points, 1 thousandths of a point
	// While set, laying out the rows leaves the version switcher where it was saved.
	static bool s_bResetVersionPosition;

	// The server's table name of a version; empty outside 0..5.
	static const char* GetVersionName(int nVersion);

	UiFormLeaderboard();
	~UiFormLeaderboard() override;

	// Selects a period and starts getting its table (nothing when it is already shown, unless
	// forced).
	void SetState(State eNewState, bool bForce);
	// Lays out and labels every row from the request status and g_leaderboard.
	void SetButtonText();
	void Update(float fDt) override;
	// The switcher's label and the title.
	void UpdateLeaderboardVersionText();

	static void OnPreviousVersion(UiControlButton* pButton);
	static void OnNextVersion(UiControlButton* pButton);

	UiControlButton periodButtons[4];
	int32_t eState = ePeriod_Building;
	int32_t nRequestStatus = eRequest_None;
	float fLoadingTimer = 0.0f;
	Row* pFetchRow = nullptr;
	Row ownRow;
	Row rows[k_nListRows];
	UiControlLabel everyoneHeader;
	UiControlLabel friendsHeader;
	UiControlButton previousVersion;
	UiControlButton nextVersion;
	UiControlImage previousArrow;
	UiControlImage nextArrow;
	UiControlLabel versionLabel;
	UiPoint versionPosition;
	int32_t nFriendRows = 0;

private:
	static constexpr int k_nTextChars = 128;

	void ChangeVersion(int nVersion);
	// Requests the table of the current period or takes it from the cache; false without a login.
	bool RequestTable();
	void ShowMessageRow(int nTextId);
	void SetOwnRow();
	void SetFriendsSection();
	void SetEveryoneSection(int nHeaderY);
	void PlaceSwitcher();
	// The period buttons' left edges: the given ones where their captions fit, otherwise spread
	// out so that no caption runs into the next one or off the screen.
	void SpreadPeriods(int anX[4]);
	// How far below a section header its first row goes so that the row's caption clears the
	// header's letters.
	static int HeaderDrop(UiControlLabel& header);
	// Adds the row to the panel at y, or moves it there when it is already in.
	void PlaceRow(Row& row, int y, const WString& caption, const WString& description, int32_t nScore,
		int32_t nScoreId, bool bPlayable);
	void PlaceEntry(Row& row, int y, int nNumber, const char* szName, int64_t nUserId, int32_t nScore,
		int32_t nScoreId);
	void TakeOut(Row& row);
	void SetScoreLine(wchar_t* szLine, int32_t nScore) const;

	// Row 0's loading texts, 0 to 3 dots. The caption shares them by pointer rather than copying,
	// so the waiting frames allocate nothing; they live as long as the rows.
	wchar_t aszLoading[4][k_nTextChars] = {};
	wchar_t szCaption[k_nTextChars * 4] = {};
	wchar_t szDescription[k_nTextChars] = {};
};
