/*
 * Drives the options screen through its real form manager and checks what it does to the game's
 * global settings, to the texts on its rows and to the options file. Each test puts globals into a
 * known state, opens the screen, works its sliders and rows, then reads the globals back. State
 * has to be set before the screen opens, because the rows present, their captions and the slider
 * thumbs are checked against the values found at that moment. The fixture copies many of the
 * globals when it is built and puts them back after closing the screen. Parameterised tests run
 * one body over a table of rows, modes or exits.
 */
#include "game/PlayWithScreens.h"

#include "board/TrickState.h"
#include "game/camera/StartPlacement.h"
#include "game/control/GSensor.h"
#include "game/frame/OptionsFile.h"
#include "game/missions/SessionMarker.h"
#include "game/park/WorldOverlay.h"
#include "game/tricks/TrickFlow.h"
#include "media/MixerState.h"
#include "online/ICloudManager.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormOptions.h"
#include "screens/UiFormPopupMessage.h"
#include "support/TempFolders.h"
#include "ui/UiControlSlider.h"
#include "ui/UiFont.h"
#include "media/LocalisationManager.h"
#include "world/WorldInfo.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// 715: a top margin of 15 and five steps of 140, one for each slider above the text rows.
constexpr int k_nFirstTextRowY = 15 + 5 * 140;

// Full height of the scrolled content: the furthest the panel can scroll plus the part visible
// without scrolling.
int Extent(const UiControlPanel& panel)
{
	return panel.scrollMaximumOffset.y + panel.nHeight;
}

// Stricter than comparing with a tolerance or with ==: a zero and a minus zero count as different.
// It suits values that must be copied or recomputed by the very same steps, not ones that are
// merely close.
bool SameBits(const VL::Vec3& a, const VL::Vec3& b)
{
	return std::memcmp(&a, &b, sizeof(VL::Vec3)) == 0;
}

// The options screen over the game in play on flat ground; every setting the screen edits goes
// back as it was.
class UiFormOptionsTest : public PlayWithScreens
{
protected:
	// The gyroscope is reported as in use so that both tilt rows are on the screen unless a test
	// says otherwise. The copy that TearDown() restores was taken earlier, when the fixture was
	// constructed.
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		g_gsensor.bGyroscopeInUse = 1;
	}

	// The screen has to go first: it writes the options file when destroyed and works on these
	// globals while it lives, so restoring them under it would mix the two. The 40 steps give the
	// transition time to finish, and the base class is torn down last.
	void TearDown() override
	{
		pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
		Steps(40);
		g_game.fSwipePower = fSwipeBefore;
		mix.nMasterVolume = nMasterBefore;
		g_game.fAmbientVolume = fAmbientBefore;
		g_game.fHudTransparency = fOpacityBefore;
		g_game.bHudMessages = nMessagesBefore;
		g_bNotificationsEnabled = bNoticesBefore;
		g_bAutoSlowMotoinEnabled = bAutoSlowBefore;
		g_game.bShowSpinCamButton = nSpinCamBefore;
		g_game.bShowSlowMoButton = nSlowMoBefore;
		g_tiltControls = tiltBefore;
		g_bTiltCameraUpHill = bTiltCameraBefore;
		g_realism = realismBefore;
		g_bIsGoofy = bGoofyBefore;
		g_game.nGrabMode = nGrabBefore;
		g_gsensor = sensorBefore;
		g_bCustomSessionMarker = false;
		g_sessionMarker = SessionMarker();
		g_cameraStatics.Reset();
		g_trickFlow = trickFlowBefore;
		PlayWithScreens::TearDown();
	}

	// The cast is unchecked, so it relies on the factory building this very type. A null result
	// stays null through the cast, which is what the callers assert on.
	UiFormOptions* OpenOptions() { return static_cast<UiFormOptions*>(Open(&FormFactory_Options)); }

	// The text rows in screen order with their order numbers; absent rows have no parent.
	static std::vector<std::pair<int, UiFormZembra::ButtonWidthDescription*>> Rows(UiFormOptions& screen)
	{
		// The order of this list matters, since the layout test adds up heights while walking it.
		// Number 8 is left out: the cloud row belongs there and has tests of its own. The numbers
		// also name the row in failure messages.
		return {{6, &screen.hudMessages}, {7, &screen.notifications}, {9, &screen.autoSlowMotion},
			{10, &screen.spinCamButton}, {11, &screen.slowMoButton}, {12, &screen.setMarker}, {13, &screen.resetMarker},
			{14, &screen.tiltSideways}, {15, &screen.tiltRamp}, {16, &screen.tiltCamera}, {17, &screen.realistic},
			{18, &screen.stance}, {19, &screen.crashCam}, {20, &screen.grabMode}, {21, &screen.glitches},
			{22, &screen.tips}, {23, &screen.language}};
	}

	static std::vector<UiControlSlider*> Sliders(UiFormOptions& screen)
	{
		// The sliders come out in the order of the panel's children, and tests address them by
		// that index: 0 swipe power, 1 master volume, 2 sound effects, 3 ambient volume, 4 HUD
		// opacity.
		std::vector<UiControlSlider*> sliders;
		for (UiControl* pControl : screen.pPanel->children)
			if (auto* pSlider = dynamic_cast<UiControlSlider*>(pControl))
				sliders.push_back(pSlider);
		return sliders;
	}

	static std::wstring Caption(const UiFormZembra::ButtonWidthDescription& row)
	{
		// A row without a caption label reads as an empty text, so a comparison fails with a
		// message instead of following a null pointer.
		return row.button.pCaption ? Text(row.button.pCaption->text) : std::wstring();
	}

	// Expected texts are looked up by id in the language now loaded, so the checks don't depend on
	// any wording.
	static std::wstring Id(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	// These members are initialised when the fixture object is built, before SetUp() and the test
	// body run, so they hold the values from before any change. GoogleTest builds a new fixture
	// for each test, which takes the copies afresh. A new one also needs its line in TearDown().
	const float fSwipeBefore = g_game.fSwipePower;
	const uint32_t nMasterBefore = mix.nMasterVolume;
	const float fAmbientBefore = g_game.fAmbientVolume;
	const float fOpacityBefore = g_game.fHudTransparency;
	const uint8_t nMessagesBefore = g_game.bHudMessages;
	const bool bNoticesBefore = g_bNotificationsEnabled;
	const bool bAutoSlowBefore = g_bAutoSlowMotoinEnabled;
	const uint8_t nSpinCamBefore = g_game.bShowSpinCamButton;
	const uint8_t nSlowMoBefore = g_game.bShowSlowMoButton;
	const TiltControls tiltBefore = g_tiltControls;
	const bool bTiltCameraBefore = g_bTiltCameraUpHill;
	const Realism realismBefore = g_realism;
	const bool bGoofyBefore = g_bIsGoofy;
	const int32_t nGrabBefore = g_game.nGrabMode;
	// The whole structure is kept, which also undoes the gyroscope flag that SetUp() changes.
	const GSensor sensorBefore = g_gsensor;
	const TrickFlow trickFlowBefore = g_trickFlow;
};

// One kind of play and set of sensors, with the order numbers from Rows() that must then be
// present.
struct RowsCase
{
	const char* szName;
	GameType eType;
	bool bGyroscope;
	std::vector<int> rows;
	// Last and with a default, so that cases with a gyroscope can leave it out.
	bool bAccelerometer = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the structure. It has to stay in the namespace of RowsCase.
void PrintTo(const RowsCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class UiFormOptionsRows : public UiFormOptionsTest, public ::testing::WithParamInterface<RowsCase>
{
};

}

// Rows left out leave no gap: every row stands 120 below the one before it, and 30 more after the
// set-marker row.
TEST_P(UiFormOptionsRows, OnlyTheRowsThatMakeSenseStandInOrder)
{
	const RowsCase& c = GetParam();
	// Game type and sensors are set before the screen opens, since they decide which rows it gets.
	g_eGameType = c.eType;
	g_gsensor.bGyroscopeInUse = c.bGyroscope ? 1 : 0;
	// Puts the accelerometer flag back when the test body is left, also through a failed ASSERT,
	// which returns early. It must be declared before the flag is changed, because bBefore is read
	// at that point.
	struct AccelerometerKept
	{
		uint8_t bBefore = g_gsensor.bAccelerometerInUse;
		~AccelerometerKept() { g_gsensor.bAccelerometerInUse = bBefore; }
	} kept;
	g_gsensor.bAccelerometerInUse = c.bAccelerometer ? 1 : 0;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// The sliders don't depend on the game type or the sensors.
	EXPECT_EQ(Sliders(*pScreen).size(), 5u);

	std::vector<int> present;
	// The place where the next present row must stand.
	int y = k_nFirstTextRowY;
	for (const auto& [nRow, pRow] : Rows(*pScreen))
	{
		// An absent row doesn't move y, so the next present one is expected in its place. Without
		// the sideways tilt row, for instance, row 15 must stand where row 14 would have.
		if (pRow->button.pParent == nullptr)
			continue;
		present.push_back(nRow);
		EXPECT_EQ(pRow->button.pParent, pScreen->pPanel) << "row " << nRow;
		EXPECT_EQ(pRow->button.nY, y) << "row " << nRow;
		EXPECT_EQ(pRow->description.nY, y + 50) << "row " << nRow;
		// Rows 6, 7 and 9 stand at 715, 835 and 955. With row 12 at 1315, the reset row follows at
		// 1465 instead of 1435.
		y += nRow == 12 ? 150 : 120;
	}
	EXPECT_EQ(present, c.rows);
	// After the last row y is already one step further on, and 200 more ends the content. With all
	// 17 rows that is 715 + 16 * 120 + 150 = 2785, so the extent is 2985.
	EXPECT_EQ(Extent(*pScreen->pPanel), y + 200);
}

// Missions and challenges lose rows 17, 19, 20 and 21 (realistic, crash, grab mode and glitches)
// but keep the stance row. The sensors only decide about rows 14 and 15.
INSTANTIATE_TEST_SUITE_P(Cases, UiFormOptionsRows, ::testing::Values(
	RowsCase{"FreeSkateWithGyroscope", eGameTypeFreeSkate, true,
		{6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
	RowsCase{"MissionWithGyroscope", eGameTypeMission, true, {6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 23}},
	RowsCase{"ChallengeWithGyroscope", eGameTypeChallenge, true, {6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 23}},
	// The accelerometer alone tilts on ramps, not sideways.
	RowsCase{"FreeSkateWithAnAccelerometerOnly", eGameTypeFreeSkate, false,
		{6, 7, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23}, true},
	// A desktop has no motion sensor: neither tilt row offers a switch that does nothing.
	RowsCase{"FreeSkateWithoutAMotionSensor", eGameTypeFreeSkate, false,
		{6, 7, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23}, false}),
	[](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.szName); });

// Pins the range each slider maps its 0 to 1 onto: 1 to 2 for swipe power, 0 to 256 for the master
// volume, 0 to 1 for the other two volumes and 0.2 to 1 for the HUD opacity.
TEST_F(UiFormOptionsTest, SlidersSetTheirSettingsAtBothEnds)
{
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	const std::vector<UiControlSlider*> sliders = Sliders(*pScreen);
	ASSERT_EQ(sliders.size(), 5u);
	// Calls the change handler as the slider would, with the slider's own owner, so no touch
	// position has to be worked out. The thumb isn't moved by this.
	auto Slide = [&](int nSlider, float fValue) { sliders[size_t(nSlider)]->pfnOnChange(sliders[size_t(nSlider)]->pOwner, fValue); };

	Slide(0, 0.0f);
	EXPECT_EQ(g_game.fSwipePower, 1.0f);
	Slide(0, 1.0f);
	EXPECT_EQ(g_game.fSwipePower, 2.0f);
	Slide(1, 0.0f);
	// The master volume is an atomic integer, hence the load() and the unsigned literals.
	EXPECT_EQ(mix.nMasterVolume.load(), 0u);
	Slide(1, 1.0f);
	EXPECT_EQ(mix.nMasterVolume.load(), 256u);
	Slide(2, 0.0f);
	EXPECT_EQ(g_game.fSoundFxVolume, 0.0f);
	Slide(2, 1.0f);
	EXPECT_EQ(g_game.fSoundFxVolume, 1.0f);
	Slide(3, 0.0f);
	EXPECT_EQ(g_game.fAmbientVolume, 0.0f);
	Slide(3, 1.0f);
	EXPECT_EQ(g_game.fAmbientVolume, 1.0f);
	Slide(4, 0.0f);
	// The lower end is 0.2, not 0, so the slider can't make the HUD vanish. The caption takes the
	// new opacity in the same call.
	EXPECT_FLOAT_EQ(g_game.fHudTransparency, 0.2f);
	EXPECT_FLOAT_EQ(pScreen->pHudTransparencyCaption->fAlpha, 0.2f);
	Slide(4, 1.0f);
	EXPECT_EQ(g_game.fHudTransparency, 1.0f);
	EXPECT_EQ(pScreen->pHudTransparencyCaption->fAlpha, 1.0f);
}

// Each slider's thumb stands where its setting puts it: halfway along the 451-unit track here.
TEST_F(UiFormOptionsTest, SlidersShowTheStoredSettings)
{
	// Each value is the middle of its own slider's range: 1.5 between 1 and 2, 128 between 0 and
	// 256, and 0.6 between 0.2 and 1, as (0.6 - 0.2) / 0.8 = 0.5.
	g_game.fSwipePower = 1.5f;
	mix.nMasterVolume = 128;
	g_game.fSoundFxVolume = 0.5f;
	g_game.fAmbientVolume = 0.5f;
	g_game.fHudTransparency = 0.6f;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// Half of 451 is 225.5, and the thumb's whole-number position drops the fraction.
	for (UiControlSlider* pSlider : Sliders(*pScreen))
		EXPECT_EQ(pSlider->thumb.nX, pSlider->trackStart.x + 225);
}

TEST_F(UiFormOptionsTest, AnOpacityAboveOneShowsAsOneAndIsStoredBack)
{
	g_game.fHudTransparency = 1.3f;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// Opening the screen is enough to bring the stored value down to 1; no slider has been touched
	// yet.
	EXPECT_EQ(g_game.fHudTransparency, 1.0f);
	const UiControlSlider* pSlider = Sliders(*pScreen)[4];
	EXPECT_EQ(pSlider->thumb.nX, pSlider->trackEnd.x);
	EXPECT_EQ(pScreen->pHudTransparencyCaption->fAlpha, 1.0f);
}

// The caption of the opacity row is drawn at the HUD's opacity, its text included.
TEST_F(UiFormOptionsTest, TheOpacityCaptionShowsTheOpacity)
{
	g_game.fHudTransparency = 0.6f;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_FLOAT_EQ(pScreen->pHudTransparencyCaption->fAlpha, 0.6f);
	// A value within the range isn't changed by opening the screen.
	EXPECT_FLOAT_EQ(g_game.fHudTransparency, 0.6f);
}

// A row that switches between two states, described so that one test body can serve them all.
struct TwoStateCase
{
	const char* szName;
	// A pointer to member, because the screen that holds the row doesn't exist until the test
	// opens it.
	UiFormZembra::ButtonWidthDescription UiFormOptions::*pRow;
	int anTexts[4];   // caption and description of the state shown first, then of the other
	// Runs before the screen opens and puts the setting into the state whose texts come first in
	// anTexts; null leaves the setting alone.
	void (*pfnSetUp)();
	// Reads the live setting. The test compares it with its value before the first click, so the
	// state shown first may be either on or off.
	bool (*pfnIsOn)();
};

void PrintTo(const TwoStateCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class UiFormOptionsTwoState : public UiFormOptionsTest, public ::testing::WithParamInterface<TwoStateCase>
{
};

// Each click shows the other state's caption and description, and a second click the first again.
TEST_P(UiFormOptionsTwoState, EveryClickShowsTheOtherState)
{
	const TwoStateCase& c = GetParam();
	// Has to come before the screen is opened, as the first captions are checked without a click.
	if (c.pfnSetUp)
		c.pfnSetUp();
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	UiFormZembra::ButtonWidthDescription& row = pScreen->*c.pRow;
	ASSERT_NE(row.button.pParent, nullptr);
	EXPECT_EQ(Caption(row), Id(c.anTexts[0]));
	EXPECT_EQ(Text(row.description.text), Id(c.anTexts[1]));
	const bool bFirst = c.pfnIsOn();
	for (int nClick = 1; nClick <= 2; ++nClick)
	{
		// The handler is called directly rather than through a tap: the first click on some rows,
		// such as stance, puts a message form on top, and the second click must still reach the
		// row.
		row.button.pfnClicked(&row.button);
		// 1 after the first click and 0 after the second, so the texts come from anTexts[2] and
		// [3], then from [0] and [1] again.
		const int nState = nClick % 2;
		EXPECT_EQ(c.pfnIsOn(), nState ? !bFirst : bFirst) << "click " << nClick;
		EXPECT_EQ(Caption(row), Id(c.anTexts[2 * nState])) << "click " << nClick;
		EXPECT_EQ(Text(row.description.text), Id(c.anTexts[2 * nState + 1])) << "click " << nClick;
	}
}

// The lambdas must stay free of captures, or they no longer convert to the plain function pointers
// in TwoStateCase. Some cases start switched on and others off, always with the texts of that
// starting state first.
INSTANTIATE_TEST_SUITE_P(Rows, UiFormOptionsTwoState, ::testing::Values(
	TwoStateCase{"HudMessages", &UiFormOptions::hudMessages, {1316, 1318, 1317, 1319}, [] { g_game.bHudMessages = 1; }, [] { return g_game.bHudMessages != 0; }},
	TwoStateCase{"Notices", &UiFormOptions::notifications, {1312, 1314, 1313, 1315}, [] { g_bNotificationsEnabled = false; }, [] { return g_bNotificationsEnabled; }},
	TwoStateCase{"TiltSideways", &UiFormOptions::tiltSideways, {1320, 1322, 1321, 1323},
		[] { g_tiltControls.bSidewaysTiltControl = 1; }, [] { return g_tiltControls.bSidewaysTiltControl != 0; }},
	TwoStateCase{"TiltRamp", &UiFormOptions::tiltRamp, {1325, 1327, 1324, 1326},
		[] { g_tiltControls.bOllieOnRampTiltControl = 0; }, [] { return g_tiltControls.bOllieOnRampTiltControl != 0; }},
	TwoStateCase{"TiltCamera", &UiFormOptions::tiltCamera, {1328, 1329, 1330, 1331}, [] { g_bTiltCameraUpHill = true; }, [] { return g_bTiltCameraUpHill; }},
	TwoStateCase{"Realistic", &UiFormOptions::realistic, {1334, 1335, 1332, 1333}, [] { g_realism.bRealistic = 0; }, [] { return g_realism.bRealistic != 0; }},
	TwoStateCase{"Stance", &UiFormOptions::stance, {1338, 1339, 1336, 1337}, [] { g_bIsGoofy = false; }, [] { return g_bIsGoofy; }},
	TwoStateCase{"CrashCam", &UiFormOptions::crashCam, {1340, 1341, 1342, 1343}, [] { g_game.bCrashCam = 1; }, [] { return g_game.bCrashCam != 0; }},
	TwoStateCase{"Glitches", &UiFormOptions::glitches, {1358, 1359, 1356, 1357}, [] { g_bCheatGlitches = false; }, [] { return g_bCheatGlitches; }},
	TwoStateCase{"Tips", &UiFormOptions::tips, {1360, 1361, 1362, 1363}, [] { g_tips.bEnabled = 1; }, [] { return g_tips.bEnabled == 1; }}),
	[](const ::testing::TestParamInfo<TwoStateCase>& info) { return std::string(info.param.szName); });

// With a signed-in cloud account the cloud row stands between the notices and the automatic slow
// motion: turning it on joins and synchronises at once, turning it off keeps the progress here
// first.
TEST_F(UiFormOptionsTest, TheCloudRowTurnsTheCloudOnAndOff)
{
	const uint8_t nCloudBefore = g_game.bCloudEnabled;
	// The sync hook is taken out before the cloud manager is created and goes back only after it
	// has been released.
	void (*pfnCloudSyncBefore)() = g_pfnCloudSync;
	g_pfnCloudSync = nullptr;
	// The cloud's database lies in the test's own temporary folder.
	ICloudManager_Create((temp.sRoot + "/cloud.db").c_str(), "player");
	// The setting has three values: 0 for never asked, 1 for on and 2 for turned off by the
	// player. Both 0 and 2 show as off and go to 1 on a click.
	g_game.bCloudEnabled = 0;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	UiFormZembra::ButtonWidthDescription& row = pScreen->cloud;
	ASSERT_EQ(row.button.pParent, pScreen->pPanel);
	// Third text row, at 715 + 240 = 955, which pushes the automatic slow motion down to 1075.
	EXPECT_EQ(row.button.nY, k_nFirstTextRowY + 2 * 120);
	EXPECT_EQ(pScreen->autoSlowMotion.button.nY, k_nFirstTextRowY + 3 * 120);
	EXPECT_EQ(Caption(row), Id(1364)) << "never asked shows as off";
	EXPECT_EQ(Text(row.description.text), Id(1365));

	row.button.pfnClicked(&row.button);
	EXPECT_EQ(g_game.bCloudEnabled, 1);
	EXPECT_EQ(Caption(row), Id(1366));
	EXPECT_EQ(Text(row.description.text), Id(1367));
	EXPECT_TRUE(g_pCloudManager->IsICloudEnabled());
	// Checked with no step in between, so the upload has to be done by the time the click handler
	// returns.
	EXPECT_NE(g_pCloudManager->GetKeyValue("stats.bin"), nullptr) << "merged and uploaded at once";

	// Turning the cloud off must raise the revision by exactly one, which is how the test sees
	// that the progress was stored.
	const int32_t nRevision = g_stats.nRevision;
	row.button.pfnClicked(&row.button);
	// Not back to 0: the player's refusal stays distinct from never having been asked.
	EXPECT_EQ(g_game.bCloudEnabled, 2);
	EXPECT_EQ(Caption(row), Id(1364));
	EXPECT_EQ(Text(row.description.text), Id(1365));
	EXPECT_EQ(g_stats.nRevision, nRevision + 1);
	EXPECT_FALSE(g_pCloudManager->IsICloudEnabled());

	row.button.pfnClicked(&row.button);
	EXPECT_EQ(g_game.bCloudEnabled, 1) << "turned off by the player, on again";

	ICloudManager_Release();
	MainQueue_RunTick();
	g_pfnCloudSync = pfnCloudSyncBefore;
	g_game.bCloudEnabled = nCloudBefore;
}

TEST_F(UiFormOptionsTest, WithoutACloudAccountThereIsNoCloudRow)
{
	ICloudManager_Create((temp.sRoot + "/cloud.db").c_str(), "");
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(pScreen->cloud.button.pParent, nullptr);
	// Without the cloud row the automatic slow motion moves up into its place at 955.
	EXPECT_EQ(pScreen->autoSlowMotion.button.nY, k_nFirstTextRowY + 2 * 120);
	ICloudManager_Release();
	MainQueue_RunTick();
}

// The two HUD button rows flip the game's flags, which the HUD applies when play resumes.
TEST_F(UiFormOptionsTest, TheHudButtonRowsFlipTheirFlags)
{
	// The two flags start in opposite states, so a handler that flipped the wrong one, or both
	// alike, would show.
	g_game.bShowSpinCamButton = 1;
	g_game.bShowSlowMoButton = 0;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Caption(pScreen->spinCamButton), Id(1390));
	EXPECT_EQ(Caption(pScreen->slowMoButton), Id(1396));
	Tap(pScreen->spinCamButton.button);
	Tap(pScreen->slowMoButton.button);
	EXPECT_EQ(g_game.bShowSpinCamButton, 0);
	EXPECT_EQ(g_game.bShowSlowMoButton, 1);
	EXPECT_EQ(Caption(pScreen->spinCamButton), Id(1392));
	EXPECT_EQ(Text(pScreen->spinCamButton.description.text), Id(1393));
	EXPECT_EQ(Caption(pScreen->slowMoButton), Id(1394));
	EXPECT_EQ(Text(pScreen->slowMoButton.description.text), Id(1395));

	// The starting state isn't fixed here, so the expected caption follows from it: 1388 if the
	// click turned the setting off, 1386 if it turned it on.
	const bool bAutoSlow = g_bAutoSlowMotoinEnabled;
	Tap(pScreen->autoSlowMotion.button);
	EXPECT_EQ(g_bAutoSlowMotoinEnabled, !bAutoSlow);
	EXPECT_EQ(Caption(pScreen->autoSlowMotion), Id(bAutoSlow ? 1388 : 1386));
}

// One stored grab mode and what a single click must make of it.
struct GrabCase
{
	// May lie outside 1 to 6, as a damaged or foreign value would.
	int32_t nStored;
	int32_t nAfterClick;
	int nShownCaption;   // before the click
};

class UiFormOptionsGrab : public UiFormOptionsTest, public ::testing::WithParamInterface<GrabCase>
{
};

// Modes cycle 1..6; anything else reads as mode 1 and moves on to 1. The HUD buttons stand where
// the HUD puts them for the new mode.
TEST_P(UiFormOptionsGrab, AClickMovesToTheNextLayoutAndTheButtonsFollow)
{
	const GrabCase& c = GetParam();
	g_game.nGrabMode = c.nStored;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// A stored value outside the range, such as 0 or 9, shows mode 1's caption, 1344. The click
	// then stores 1, so the caption stays the same while the setting becomes valid.
	EXPECT_EQ(Caption(pScreen->grabMode), Id(c.nShownCaption));
	Tap(pScreen->grabMode.button);
	EXPECT_EQ(g_game.nGrabMode, c.nAfterClick);
	// Captions and descriptions alternate from 1344 on: mode 4 has caption 1344 + 2 * 3 = 1350 and
	// description 1351, and mode 6 has 1354 and 1355.
	const int nCaption = 1344 + 2 * (c.nAfterClick - 1);
	EXPECT_EQ(Caption(pScreen->grabMode), Id(nCaption));
	EXPECT_EQ(Text(pScreen->grabMode.description.text), Id(nCaption + 1));

	// The HUD's own placement is worked out on copies of the buttons, to compare with where the
	// click has put the real ones.
	HudButton expected[eHudButtonCount];
	for (int b = 0; b < eHudButtonCount; ++b)
		expected[b] = aButtons[b];
	// SetGrabAndSpinButtonPos() is to place the copies, so the HUD's pointers are aimed at them
	// for that one call and then put back. Nothing between the two loops may return early, or the
	// pointers would outlive the local array.
	HudButton* apPlaced[eHudButtonCount];
	for (int b = 0; b < eHudButtonCount; ++b)
		apPlaced[b] = g_ppHudButtons[b];
	for (int b = 0; b < eHudButtonCount; ++b)
		g_ppHudButtons[b] = &expected[b];
	g_game.SetGrabAndSpinButtonPos();
	for (int b = 0; b < eHudButtonCount; ++b)
		g_ppHudButtons[b] = apPlaced[b];
	// Only these three buttons are compared, by position and by the side they are anchored to.
	for (int b : {int(eHudButtonSpinCam), int(eHudButtonSlowMo), int(eHudButtonJoint)})
	{
		EXPECT_EQ(aButtons[b].fX, expected[b].fX) << "button " << b;
		EXPECT_EQ(aButtons[b].fY, expected[b].fY) << "button " << b;
		EXPECT_EQ(aButtons[b].eSide, expected[b].eSide) << "button " << b;
	}
}

// Covers the wrap from 6 to 1, ordinary steps up, and a stray value on either side of the range.
INSTANTIATE_TEST_SUITE_P(Modes, UiFormOptionsGrab, ::testing::Values(
	GrabCase{6, 1, 1354}, GrabCase{0, 1, 1344}, GrabCase{1, 2, 1344}, GrabCase{3, 4, 1348}, GrabCase{9, 1, 1344}));

// Mode 6 sits bottom right; one click puts the buttons at mode 1's place on the left.
TEST_F(UiFormOptionsTest, GrabModeSixGoesBackToTheLeftEdge)
{
	g_game.nGrabMode = 6;
	// Puts the buttons at mode 6's place first, so that the X kept in fRightX proves the click
	// really moved them and didn't just find them at 20.
	g_game.SetGrabAndSpinButtonPos();
	const float fRightX = aButtons[eHudButtonSpinCam].fX;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->grabMode.button);
	EXPECT_EQ(aButtons[eHudButtonSpinCam].fX, 20.0f);
	EXPECT_EQ(aButtons[eHudButtonSpinCam].fY, 500.0f);
	EXPECT_GT(fRightX, 20.0f);
}

// A flow run still going when the crash, grab or glitches row is clicked is ended and paid at the
// click, once.
TEST_F(UiFormOptionsTest, TheCrashGrabAndGlitchesRowsPayARunningFlowOnce)
{
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	for (UiFormZembra::ButtonWidthDescription* pRow : {&pScreen->crashCam, &pScreen->grabMode, &pScreen->glitches})
	{
		// Each row starts from a clean flow, so nothing left from the row before counts towards
		// its payment.
		TrickFlow_Reset();
		g_trickFlow.bActive = 1;
		g_trickFlow.nFlowScore = 1000;
		g_trickFlow.fMultiplier = 2.0f;
		const int nBefore = UiFormZembra::GetStarCreditBalance();
		// Called directly, since the crash and glitches rows may put a message over the screen and
		// the next click must still arrive.
		pRow->button.pfnClicked(&pRow->button);
		const int nPaid = UiFormZembra::GetStarCreditBalance() - nBefore;
		// Only that something is paid is fixed here; the exact amount isn't.
		EXPECT_GT(nPaid, 0);
		EXPECT_EQ(g_trickFlow.bActive, 0);
		pRow->button.pfnClicked(&pRow->button);
		EXPECT_EQ(UiFormZembra::GetStarCreditBalance() - nBefore, nPaid) << "a second click pays nothing";
	}
}

// One direction of a switch and the message it must show, if any.
struct PopupCase
{
	const char* szName;
	UiFormZembra::ButtonWidthDescription UiFormOptions::*pRow;
	void (*pfnSetUp)();
	int nMessage;   // shown by the first click, 0 for none
};

void PrintTo(const PopupCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class UiFormOptionsPopup : public UiFormOptionsTest, public ::testing::WithParamInterface<PopupCase>
{
};

// Each of these switches warns in one direction only: the crash row when turned off, the others
// when turned on.
TEST_P(UiFormOptionsPopup, OnlyTheRiskyWayShowsItsMessage)
{
	const PopupCase& c = GetParam();
	// Called without a null check, so every case needs a setup function.
	c.pfnSetUp();
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	UiFormZembra::ButtonWidthDescription& row = pScreen->*c.pRow;
	row.button.pfnClicked(&row.button);
	UiForm* pTop = pManager->GetTopForm();
	if (c.nMessage == 0)
	{
		EXPECT_EQ(pTop, pScreen);
		return;
	}
	ASSERT_NE(pTop, pScreen);
	// A form is known by the address of the factory that made it, so this tells the popup from any
	// other form on top.
	EXPECT_EQ(pTop->pIdentity, &FormFactory_PopupMessage);
	EXPECT_NE(FindLabel(c.nMessage), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, UiFormOptionsPopup, ::testing::Values(
	PopupCase{"CrashTurnedOff", &UiFormOptions::crashCam, [] { g_game.bCrashCam = 1; }, 1370},
	PopupCase{"CrashTurnedOn", &UiFormOptions::crashCam, [] { g_game.bCrashCam = 0; }, 0},
	PopupCase{"GlitchesTurnedOn", &UiFormOptions::glitches, [] { g_bCheatGlitches = false; }, 1372},
	PopupCase{"GlitchesTurnedOff", &UiFormOptions::glitches, [] { g_bCheatGlitches = true; }, 0},
	PopupCase{"GoofyTurnedOn", &UiFormOptions::stance, [] { g_bIsGoofy = false; }, 1369},
	PopupCase{"GoofyTurnedOff", &UiFormOptions::stance, [] { g_bIsGoofy = true; }, 0},
	PopupCase{"RealisticTurnedOn", &UiFormOptions::realistic, [] { g_realism.bRealistic = 0; }, 1368},
	PopupCase{"RealisticTurnedOff", &UiFormOptions::realistic, [] { g_realism.bRealistic = 1; }, 0}),
	[](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.szName); });

// The realistic switch puts the board back on the nearest start at rest, starts the camera's
// follow afresh with one step, and swaps the physics factors.
TEST_F(UiFormOptionsTest, RealisticModeRespawnsAndSwapsTheFactors)
{
	const int32_t nWorldBefore = g_eCurrentWorld;
	g_eCurrentWorld = 0;
	const WorldInfo& park = g_pWorldInfo[0];
	// With a second start to stand beside, the nearest one can be told from simply the first.
	ASSERT_GE(park.nNumStartPositions, 2);
	// Half a unit off in X and Z, so the respawn has to move the board to reach the start.
	const VL::Vec3 v3NearSecond = park.pStartPositions[1].v3Position + VL::Vec3(0.5f, 0.0f, 0.5f);
	VL::MFrame frame;
	frame.v3Translation = v3NearSecond;
	pBody->SetFrame(frame);
	pBody->v3Velocity = VL::Vec3(2.0f, 0.0f, 1.0f);
	camera.transform.v3Translation = v3NearSecond + VL::Vec3(0.0f, 3.0f, 10.0f);
	// The camera's follow state gets values that differ from its starting ones, so leaving any of
	// the checked ones alone would show.
	camera.v3Up = VL::Vec3(0.3f, 0.9f, 0.0f);
	camera.fRoll = 0.4f;
	camera.fGrabBlend = 0.7f;
	camera.fSwingTime = 1.5f;
	g_cameraStatics.fAmmount3 = 0.5f;
	g_realism.bRealistic = 0;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);

	// What the switch must leave: the respawn, then the follow state at its start and one step.
	g_game.ReSpawn();
	const VL::MFrame respawned = pBody->frame;
	Camera expected = camera;
	expected.v3Up = VL::Vec3(0.0f, 1.0f, 0.0f);
	expected.fRoll = expected.fRollTarget = 0.0f;
	expected.fGrabBlend = expected.fGrabAlign = expected.fGrabPull = 0.0f;
	expected.fSwingTime = expected.fTime = 0.0f;
	// Update() works with these shared statics as well as with the camera it is called on. They
	// are saved, set to the start state for the trial step, read off as the expected result and
	// put back.
	const CameraStatics staticsBefore = g_cameraStatics;
	g_cameraStatics.fAmmount3 = g_cameraStatics.fForwardNudgeAmount = g_cameraStatics.fSideNudgeAmount = 0.0f;
	expected.Update(1.0f / 60.0f, pBody, VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f), false);
	const CameraStatics staticsExpected = g_cameraStatics;
	g_cameraStatics = staticsBefore;
	// The trial respawn has moved the board, so it goes back beside the second start for the click
	// to respawn it anew.
	pBody->SetFrame(frame);

	Tap(pScreen->realistic.button);
	// Safe for the checks below: park refers straight to the first entry of the world table, not
	// through the current world.
	g_eCurrentWorld = nWorldBefore;
	EXPECT_TRUE(SameBits(pBody->frame.v3Translation, respawned.v3Translation));
	// Ties the result to the second start itself; the line before only shows that it equals a
	// plain respawn.
	EXPECT_TRUE(SameBits(pBody->frame.v3Translation, StartPlacement_StartFrame(park.pStartPositions[1]).v3Translation));
	EXPECT_TRUE(SameBits(pBody->v3Velocity, VL::Vec3()));
	EXPECT_TRUE(SameBits(pBody->v3AngularVelocity, VL::Vec3()));
	EXPECT_TRUE(SameBits(camera.transform.v3Translation, expected.transform.v3Translation));
	EXPECT_TRUE(SameBits(camera.v3Up, expected.v3Up));
	EXPECT_EQ(camera.fSwingTime, expected.fSwingTime);
	EXPECT_EQ(camera.fRoll, expected.fRoll);
	EXPECT_EQ(g_cameraStatics.fAmmount3, staticsExpected.fAmmount3);
	EXPECT_EQ(g_realism.bRealistic, 1);
	// Realistic play lowers both pop factors from 1 to 0.7 and raises the spin factor from 1.35 to
	// 1.8. The second click must bring the ordinary numbers back.
	EXPECT_FLOAT_EQ(g_realism.fPopScale, 0.7f);
	EXPECT_FLOAT_EQ(g_realism.fGrindPopScale, 0.7f);
	EXPECT_FLOAT_EQ(g_realism.fSpinScale, 1.8f);

	// Turning realistic play on has put its message on top, so the second click goes straight to
	// the handler.
	pScreen->realistic.button.pfnClicked(&pScreen->realistic.button);
	EXPECT_EQ(g_realism.bRealistic, 0);
	EXPECT_FLOAT_EQ(g_realism.fPopScale, 1.0f);
	EXPECT_FLOAT_EQ(g_realism.fGrindPopScale, 1.0f);
	EXPECT_FLOAT_EQ(g_realism.fSpinScale, 1.35f);
}

TEST_F(UiFormOptionsTest, RealisticModeLaysTheParkMarkersOutAgain)
{
	// Realistic play shows no mission markers, so switching it must rebuild the overlay.
	const int32_t nWorldBefore = g_eCurrentWorld;
	WorldOverlay* const pOverlayBefore = g_game.pWorldOverlay;
	g_eCurrentWorld = 0;
	g_realism.bRealistic = 0;
	// A fresh overlay stands in for the game's own, so the markers counted are only those laid out
	// during this test.
	WorldOverlay* pOverlay = new WorldOverlay();
	g_game.pWorldOverlay = pOverlay;
	// Walks the overlay's list of elements in use. It holds the bare pointer, so it must not be
	// called after the delete below.
	auto count = [pOverlay] {
		int n = 0;
		for (const WorldOverlay::Element* p = pOverlay->pUsedList; p; p = p->pNext)
			++n;
		return n;
	};
	// A first layout in ordinary play gives the number to compare with.
	g_game.WorldOverlayInitialise();
	const int nWithMissions = count();
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->realistic.button);
	const int nRealistic = count();
	pScreen->realistic.button.pfnClicked(&pScreen->realistic.button);
	const int nOrdinary = count();

	// The game's pointer is put back before the overlay is deleted, and the checks come last
	// because they need only the three counts.
	g_game.pWorldOverlay = pOverlayBefore;
	delete pOverlay;
	g_eCurrentWorld = nWorldBefore;
	// Without missions in this world the later drop to 1 would prove nothing.
	EXPECT_GT(nWithMissions, 1);
	EXPECT_EQ(nRealistic, 1) << "only the park's own marker";
	EXPECT_EQ(nOrdinary, nWithMissions);
}

TEST_F(UiFormOptionsTest, TurningTipsOffClearsTheTipOnScreen)
{
	// A tip is put halfway on screen, with values that turning the tips off must replace.
	g_tips.bEnabled = 1;
	g_tips.nTip = 3;
	g_tips.fX = 120.0f;
	g_tips.fStepTime = 0.032f;
	g_tips.fSpeed = 99.0f;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->tips.button);
	EXPECT_EQ(g_tips.bEnabled, 0);
	EXPECT_EQ(g_tips.nTip, Tips::k_nNoTip);
	// Fixes the number itself besides the constant, so a changed constant fails here.
	EXPECT_EQ(g_tips.nTip, 24);
	EXPECT_EQ(g_tips.fX, 0.0f);
	// The expected speed comes from a copy whose speed is spoiled again and then reset. Equality
	// shows that the click left what Reset() gives, and the check against 99 that the old speed is
	// gone.
	Tips recomputed = g_tips;
	recomputed.fSpeed = 99.0f;
	recomputed.Reset();
	EXPECT_EQ(g_tips.fSpeed, recomputed.fSpeed);
	EXPECT_NE(g_tips.fSpeed, 99.0f);
	Tap(pScreen->tips.button);
	EXPECT_EQ(g_tips.bEnabled, 1);
}

// As on the reset menu: the marker stands up straight where the board is, the set row dims while
// the board stands exactly on it, and the reset row dims while there is none.
TEST_F(UiFormOptionsTest, TheMarkerRowsBehaveAsOnTheResetMenu)
{
	VL::Mat33 m33Slope;
	// The board is tipped by 0.4 radians about X, so its own up axis differs from the world's and
	// a marker that copied it would be noticed.
	m33Slope.SetRotation(VL::Vec3(1.0f, 0.0f, 0.0f), 0.4f);
	VL::MFrame frame;
	frame.m33Rotation = m33Slope;
	frame.v3Translation = VL::Vec3(4.0f, 1.0f, -3.0f);
	pBody->SetFrame(frame);
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// The rows' dimming is looked at only after a step.
	Steps(1);
	EXPECT_EQ(Alpha(pScreen->setMarker.button), 1.0f);
	EXPECT_EQ(Alpha(pScreen->resetMarker.button), 0.5f);

	Tap(pScreen->setMarker.button);
	Steps(1);
	ASSERT_TRUE(g_bCustomSessionMarker);
	// Row 1 of the rotation is the up axis, replaced by straight up; row 2 is taken over from the
	// board bit for bit.
	EXPECT_TRUE(SameBits(g_sessionMarker.boardFrame.m33Rotation[1], VL::Vec3(0.0f, 1.0f, 0.0f)));
	EXPECT_TRUE(SameBits(g_sessionMarker.boardFrame.m33Rotation[2], pBody->frame.m33Rotation[2]));
	EXPECT_EQ(Alpha(pScreen->setMarker.button), 0.5f);
	EXPECT_EQ(Alpha(pScreen->resetMarker.button), 1.0f);
	// Only the button dims, not the description beneath it.
	EXPECT_EQ(pScreen->setMarker.description.fAlpha, 1.0f);

	VL::MFrame moved = pBody->frame;
	// A thousandth of a unit is enough to make the set row bright again, so the position is
	// compared without any such tolerance.
	moved.v3Translation.z += 0.001f;
	pBody->SetFrame(moved);
	Steps(1);
	EXPECT_EQ(Alpha(pScreen->setMarker.button), 1.0f);

	Tap(pScreen->resetMarker.button);
	Steps(1);
	EXPECT_FALSE(g_bCustomSessionMarker);
	EXPECT_EQ(Alpha(pScreen->resetMarker.button), 0.5f);
}

namespace
{

// An empty result counts as no file, so a file that was created but not filled doesn't pass as
// written.
bool OptionsFileExists()
{
	return !TempFolders::ReadFile(std::string(Folders_GetDocuments()) + "/" + k_szOptionsFileName).empty();
}

// One way out of the screen and the form it leads to.
struct LeaveCase
{
	const char* szName;
	UiFormFactory* pArrival;
	// A function rather than a pointer, as the buttons exist only once the test has opened the
	// screen.
	UiControlButton* (*pfnButton)(UiFormOptions& screen);
};

void PrintTo(const LeaveCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class UiFormOptionsLeave : public UiFormOptionsTest, public ::testing::WithParamInterface<LeaveCase>
{
};

}

// Clicks write nothing; the file is written when the screen is destroyed, whichever way it is
// left, and before the next screen is built.
TEST_P(UiFormOptionsLeave, TheFileIsWrittenWhenTheScreenGoes)
{
	const LeaveCase& c = GetParam();
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	// A slider value of 0.25 makes the swipe power 1 + 0.25 = 1.25, which is looked for in the
	// file at the end.
	Sliders(*pScreen)[0]->pfnOnChange(pScreen, 0.25f);
	Tap(pScreen->tiltCamera.button);
	Steps(2);
	ASSERT_FALSE(OptionsFileExists()) << "a click wrote the file";

	Tap(*c.pfnButton(*pScreen));
	bool bWritten = false;
	// Up to 120 updates of 16 ms, a little under two seconds. The manager is updated one step at a
	// time so the file is looked for on the very update where the next form is first on top; a
	// later write would fail. If that form never comes, bWritten stays false and the test fails
	// too.
	for (int n = 0; n < 120; ++n)
	{
		pManager->Update(0.016f);
		UiForm* pTop = pManager->GetTopForm();
		if (pTop && pTop->pIdentity == c.pArrival)
		{
			bWritten = OptionsFileExists();
			break;
		}
	}
	ASSERT_TRUE(bWritten) << "the next screen came before the file";
	// Both settings are moved away from what was saved, so only reading the file can bring them
	// back.
	g_game.fSwipePower = 1.0f;
	g_bTiltCameraUpHill = !g_bTiltCameraUpHill;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_FLOAT_EQ(g_game.fSwipePower, 1.25f);
	EXPECT_EQ(g_bTiltCameraUpHill, !bTiltCameraBefore);
}

// The back button and the bottom left button lead to the same form; the language row leaves by a
// different one.
INSTANTIATE_TEST_SUITE_P(Ways, UiFormOptionsLeave, ::testing::Values(
	LeaveCase{"Back", &FormFactory_HelpAndOptions, [](UiFormOptions& s) { return &s.backButton; }},
	LeaveCase{"BottomLeft", &FormFactory_HelpAndOptions, [](UiFormOptions& s) { return s.pBottomLeftButton; }},
	LeaveCase{"Language", &FormFactory_LanguageSelect, [](UiFormOptions& s) { return &s.language.button; }}),
	[](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.szName); });

// Every setting the screen edits comes back from the file it wrote.
TEST_F(UiFormOptionsTest, TheFileReadsBackWithEveryEditedSetting)
{
	// Every switch gets a known start, so that one click has one known result. The realistic row
	// isn't part of this test.
	g_game.bHudMessages = 1;
	g_bNotificationsEnabled = false;
	g_bAutoSlowMotoinEnabled = false;
	g_game.bShowSpinCamButton = 1;
	g_game.bShowSlowMoButton = 1;
	g_tiltControls.bSidewaysTiltControl = 1;
	g_tiltControls.bOllieOnRampTiltControl = 1;
	g_bTiltCameraUpHill = false;
	g_bIsGoofy = false;
	g_game.bCrashCam = 1;
	g_game.nGrabMode = 2;
	g_bCheatGlitches = false;
	g_tips.bEnabled = 1;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	const std::vector<UiControlSlider*> sliders = Sliders(*pScreen);
	// One value for each of the five sliders, in their order. They should give 1.5, 0.75 * 256 =
	// 192, 0.25, 0.5 and 0.2 + 0.8 * 0.5 = 0.6.
	const float afValues[5] = {0.5f, 0.75f, 0.25f, 0.5f, 0.5f};
	for (size_t n = 0; n < sliders.size(); ++n)
		sliders[n]->pfnOnChange(pScreen, afValues[n]);
	// A braced list in a range-based for needs one type throughout, so the three rows of other
	// types are cast to the common one.
	for (UiFormZembra::ButtonWidthDescription* pRow : {&pScreen->hudMessages, &pScreen->notifications,
			 static_cast<UiFormZembra::ButtonWidthDescription*>(&pScreen->autoSlowMotion),
			 static_cast<UiFormZembra::ButtonWidthDescription*>(&pScreen->spinCamButton),
			 static_cast<UiFormZembra::ButtonWidthDescription*>(&pScreen->slowMoButton), &pScreen->tiltSideways,
			 &pScreen->tiltRamp, &pScreen->tiltCamera, &pScreen->stance, &pScreen->crashCam, &pScreen->grabMode,
			 &pScreen->glitches, &pScreen->tips})
		pRow->button.pfnClicked(&pRow->button);
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(60);
	// No form left means the screen has been destroyed and has written its file. The settings
	// below must not be overwritten before that.
	ASSERT_EQ(pManager->GetTopForm(), nullptr);

	// Every setting now gets a value other than the one expected from the file, for the switches
	// the one from before the click. A setting missing from the file would keep it and fail.
	g_game.fSwipePower = 2.0f;
	mix.nMasterVolume = 256;
	g_game.fSoundFxVolume = 1.0f;
	g_game.fAmbientVolume = 1.0f;
	g_game.fHudTransparency = 1.0f;
	g_game.bHudMessages = 1;
	g_bNotificationsEnabled = false;
	g_bAutoSlowMotoinEnabled = false;
	g_game.bShowSpinCamButton = 1;
	g_game.bShowSlowMoButton = 1;
	g_tiltControls.bSidewaysTiltControl = 1;
	g_tiltControls.bOllieOnRampTiltControl = 1;
	g_bTiltCameraUpHill = false;
	g_bIsGoofy = false;
	g_game.bCrashCam = 1;
	g_game.nGrabMode = 2;
	g_bCheatGlitches = false;
	g_tips.bEnabled = 1;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_FLOAT_EQ(g_game.fSwipePower, 1.5f);
	EXPECT_EQ(mix.nMasterVolume.load(), 192u);
	EXPECT_FLOAT_EQ(g_game.fSoundFxVolume, 0.25f);
	EXPECT_FLOAT_EQ(g_game.fAmbientVolume, 0.5f);
	EXPECT_FLOAT_EQ(g_game.fHudTransparency, 0.6f);
	EXPECT_EQ(g_game.bHudMessages, 0);
	EXPECT_TRUE(g_bNotificationsEnabled);
	EXPECT_TRUE(g_bAutoSlowMotoinEnabled);
	EXPECT_EQ(g_game.bShowSpinCamButton, 0);
	EXPECT_EQ(g_game.bShowSlowMoButton, 0);
	EXPECT_EQ(g_tiltControls.bSidewaysTiltControl, 0);
	EXPECT_EQ(g_tiltControls.bOllieOnRampTiltControl, 0);
	EXPECT_TRUE(g_bTiltCameraUpHill);
	EXPECT_TRUE(g_bIsGoofy);
	EXPECT_EQ(g_game.bCrashCam, 0);
	// One click moved the grab mode from 2 to 3.
	EXPECT_EQ(g_game.nGrabMode, 3);
	EXPECT_TRUE(g_bCheatGlitches);
	EXPECT_EQ(g_tips.bEnabled, 0);
}

// Every description the rows can show fits its row at the description scale, so the label never
// squeezes it narrower (a squeezed line is unreadable): each row in both of its states, and the
// grab-mode row in all six.
TEST_F(UiFormOptionsTest, EveryRowsDescriptionFitsItsRowUnsqueezed)
{
	g_gsensor.bGyroscopeInUse = 1;
	UiFormOptions* pScreen = OpenOptions();
	ASSERT_NE(pScreen, nullptr);
	UiFont* pFont = pScreen->hudMessages.description.GetFont();
	ASSERT_NE(pFont, nullptr);
	// The font is shared, so its scale is noted here and put back after every measurement.
	const float fScaleX = pFont->fScaleX, fScaleY = pFont->fScaleY;
	// Measures the text as the label would draw it, at half scale and with the label's own letter
	// spacing. The font is restored before the check, so later drawing isn't affected, and the
	// width allowed is the label's less its padding.
	auto Check = [&](const UiFormZembra::ButtonWidthDescription& row, int nRow) {
		const UiControlLabel& label = row.description;
		pFont->fScaleX = pFont->fScaleY = 0.5f;
		const uint8_t nSpacing = pFont->nLetterSpacing;
		pFont->nLetterSpacing = label.nFontMode;
		const int nWidth = pFont->GetTextRectangle(label.text.GetChars(), -1).width;
		pFont->nLetterSpacing = nSpacing;
		pFont->fScaleX = fScaleX;
		pFont->fScaleY = fScaleY;
		EXPECT_LE(nWidth, label.nWidth - label.nPaddingX) << "row " << nRow << ": " << Text(label.text).size()
			<< " characters";
	};
	for (const auto& [nRow, pRow] : Rows(*pScreen))
	{
		// A row that is absent or has no click handler has no text states to go through.
		if (pRow->button.pParent == nullptr || !pRow->button.pfnClicked)
			continue;
		Check(*pRow, nRow);
		// The other states: a marker row or the language row only acts, the rest change their texts.
		if (nRow == 12 || nRow == 13 || nRow == 23 || nRow == 17 || nRow == 18 || nRow == 19 || nRow == 21)
			continue;
		// The first state has been checked already, so the grab row needs five more clicks and the
		// others one.
		const int nStates = nRow == 20 ? 6 : 2;
		for (int n = 1; n < nStates; ++n)
		{
			pRow->button.pfnClicked(&pRow->button);
			Check(*pRow, nRow);
		}
	}
	// The rows whose clicks open popups or respawn: their other texts by id.
	for (int nId : {1333, 1335, 1337, 1339, 1341, 1343, 1357, 1359})
	{
		// The same measurement as in Check(), but on a text taken by its id, as no label shows it
		// at this moment.
		pFont->fScaleX = pFont->fScaleY = 0.5f;
		const uint8_t nSpacing = pFont->nLetterSpacing;
		pFont->nLetterSpacing = pScreen->hudMessages.description.nFontMode;
		const int nWidth = pFont->GetTextRectangle(g_localisationManager.GetText(nId).GetChars(), -1).width;
		pFont->nLetterSpacing = nSpacing;
		pFont->fScaleX = fScaleX;
		pFont->fScaleY = fScaleY;
		// With no label to ask, the width and padding are written out: 570 units remain for the
		// text.
		EXPECT_LE(nWidth, 590 - 20) << nId;
	}
}
