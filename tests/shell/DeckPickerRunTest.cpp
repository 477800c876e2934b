// A branded deck bought in the whole game, run from outside as a player would: the zembra program
// in its own process with a touch script and the embedded server's storage, read back through its
// report and the progress file it saved.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include "game/progress/Stats.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

constexpr int k_nStarCredits = 5000;
constexpr int k_nNightGridPrice = 300;

class DeckPickerRun : public ::testing::Test
{
protected:
	// The first park's lessons passed, with StarCredits to spend; the first-run login already
	// skipped, since the decks come from the embedded server.
	void SaveProfile()
	{
		SavePassedLessons(temp, [](Stats& stats) { stats.nStarCredits = k_nStarCredits; });
		SaveServerLoginSkipped(temp);
	}

	TempFolders temp;
};

}

// Pause, Customise, the branded decks, a deck whose picture is not on the device, Yes: it
// downloads, goes on the board, Done, back. The progress file keeps the deck on slot 0, paid once.
TEST_F(DeckPickerRun, ADeckIsDownloadedAppliedAndPaidOnce)
{
	SaveProfile();
	const std::string sReport = temp.sRoot + "/report.json";
	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", "960", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/shell/touches/deck-picker.touch", "--report", sReport},
		ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt");
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sText = TempFolders::ReadFile(sReport);
	EXPECT_NE(sText.find("\"PurchaseDeck\", \"YesOrNo\", \"PopupDownloadingItem\""), std::string::npos) << sText;
	EXPECT_NE(sText.find("\"topScreen\": \"Customise\"}"), std::string::npos) << sText;

	const std::string sDocuments = temp.sRoot + "/data/zembra";
	EXPECT_TRUE(std::filesystem::exists(sDocuments + "/zembra_deck_nightgrid.pvr"));
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	Stats stats;
	stats.Initialise();
	stats.nRevision = 0;
	EXPECT_TRUE(stats.Load());
	EXPECT_STREQ(stats.aBoardSlot[0].szBrandedDeck, "zembra_brand_deck_00001");
	EXPECT_EQ(stats.nStarCredits + stats.nStarCreditsOtherDevices, k_nStarCredits - k_nNightGridPrice);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
}
