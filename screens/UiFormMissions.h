#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>

struct MissionInfo;

extern UiFormFactory FormFactory_Missions;

// The missions of the park that is loaded, one row each: the name as a button, the progress in the
// medal's colour, what the mission asks for and the StarCredits it can still pay (or costs to
// unlock). Three tabs (New, Open, All) filter the rows; a tab change slides rows out and in while
// the row the player was looking at keeps its place. Play opens the screen for one mission alone,
// with a button that shows the others.
class UiFormMissions : public UiFormZembra
{
public:
	enum Tab : int32_t
	{
		eTabNew = 0,
		eTabOpen = 1,
		eTabAll = 2,
	};

	// One mission's row. Its controls belong to the row; they are children of the list panel only
	// while the row is in it.
	struct MissionRow
	{
		UiControlButton nameButton;
		UiControlLabel stateLabel;
		UiControlLabel descriptionLabel;
		int32_t nMission = 0;
		bool bInPanel = false;
		float fVisibility = 1.0f;   // 1 in place, 0 slid out to the left
		int32_t y = 0;
	};

	UiFormMissions();
	~UiFormMissions() override;

	// Runs the tab transition.
	void Update(float fDt) override;
	// Keeps the list's scroll offset for the next opening and slides the rows out.
	void OnClose() override;

	// Builds the tab buttons (once) and settles the tab on one that has rows.
	void InitialiseStatePanel();
	// Picks the row kept in place during the transition and lights the chosen tab's button.
	void OnStateChanged();

	static void OnPlayResumeClicked(UiControlButton* pButton);
	static void OnGoToMissionIntro(UiControlButton* pButton);
	static void OnUnlockMission(UiControlButton* pButton);
	static void OnShowMoreMissions(UiControlButton* pButton);
	static void OnSetStateOpen(UiControlButton* pButton);
	static void OnSetStateNew(UiControlButton* pButton);
	static void OnSetStateAll(UiControlButton* pButton);
	static void OnUnlockResponse(bool bYes, void* pButton);

	// A progress rank as the rows show it: a rank outside 0..6 (a damaged progress file) counts as
	// locked.
	static int32_t ShownRank(int32_t nRank);
	static bool BelongsToTab(int32_t nRank, int32_t eTab);
	// The state line and the description of a row, into a buffer of k_nTextCapacity characters.
	static void FormatStateText(int32_t nRank, wchar_t* szText);
	static void FormatDescription(const MissionInfo& mission, int32_t nMission, int32_t nRank, int32_t nWorld,
		wchar_t* szText);

	// The current park's mission at the index, and its progress record; null outside the list.
	static const MissionInfo* GetMission(int32_t nMission);
	static int32_t* GetRank(int32_t nMission);
	static int32_t GetMissionCount();

	static constexpr int k_nTextCapacity = 512;

	// The mission the screen shows alone when it is built; -1 for the whole list.
	static int32_t s_nSingleMissionIdAtLaunch;
	// The tab chosen last.
	static int32_t s_eSavedTab;
	// The list's scroll offset when the screen last closed showing the whole list.
	static float s_fSavedScrollPosition;

	MissionRow* pRows = nullptr;
	int32_t nMissionCount = 0;
	UiPoint savedCursor;
	float fProgress = 0.0f;
	int32_t eTab = eTabAll;
	int32_t ePreviousTab = eTabAll;
	bool bRelayout = false;
	int32_t nAnchorRow = 0;
	float fAnchorOffset = 0.0f;
	bool bStatePanelBuilt = false;
	int32_t nSingleMission = -1;
	UiControlButton openButton;
	UiControlButton newButton;
	UiControlButton allButton;
	ButtonWidthDescription showMore;

private:
	void AddRows();
	void SetTabButtonAlphas();
	static void DimRow(MissionRow& row);
	void PutRowInPanel(MissionRow& row);
	void TakeRowOutOfPanel(MissionRow& row);
	void KeepAnchor();
	void ChooseTab(int32_t eNewTab);
	static UiFormMissions* FromControl(UiControl* pControl);
	static void OpenIntro(int32_t nMission);
};
