// The missions list on the whole game, run from outside as a player would: the zembra program in its
// own process with a touch script, read back through its report and its last picture.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// The first row's caption draws its letters in white from about 222 to 262 units down the 640-unit
// view (a unit a pixel here) when the row lies whole at the top of the list's panel; the band's
// right part holds those letters and no tab caption.
constexpr unsigned k_nCaptionTop = 220;
constexpr unsigned k_nCaptionBottom = 262;
constexpr unsigned k_nBandLeft = 250;
constexpr unsigned k_nBandRight = 580;

long WhitePixels(const std::vector<unsigned char>& pixels, unsigned nWidth, unsigned y0, unsigned y1)
{
	long nWhite = 0;
	for (unsigned y = y0; y < y1; ++y)
		for (unsigned x = k_nBandLeft; x < k_nBandRight && x < nWidth; ++x)
		{
			const unsigned char* p = &pixels[(y * nWidth + x) * 4];
			nWhite += std::min({p[0], p[1], p[2]}) >= 235 ? 1 : 0;
		}
	return nWhite;
}

}

// The list opens at its top on the New tab; a change to All keeps the first row, which both tabs
// list, whole under the tab buttons, not scrolled on with its caption cut off at the panel's top.
TEST(MissionsListRun, ATabChangeAtTheTopLeavesTheFirstRowWhole)
{
	TempFolders temp;
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const std::string sReport = temp.sRoot + "/report.json";
	const std::string sPicture = temp.sRoot + "/missions.png";
	const RunResult result = RunZembra({"--headless", "--size", "640x960", "--frames", "480", "--touch-script",
										   ZEMBRA_SOURCE_DIR "/tests/game/touches/missions-tab-at-the-top.txt",
										   "--screenshot", sPicture, "--report", sReport},
		ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt");
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReportText = TempFolders::ReadFile(sReport);
	ASSERT_NE(sReportText.find("\"topScreen\": \"Missions\"}"), std::string::npos) << sReportText;

	std::vector<unsigned char> pixels;
	unsigned nWidth = 0, nHeight = 0;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, sPicture), 0u);
	ASSERT_EQ(nWidth, 640u);
	ASSERT_GT(nHeight, k_nCaptionBottom);
	EXPECT_GT(WhitePixels(pixels, nWidth, k_nCaptionTop, k_nCaptionBottom), 500)
		<< "the first row's caption is not where a whole first row shows it";
}
