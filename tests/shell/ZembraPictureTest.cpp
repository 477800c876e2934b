// What the player sees in the booted game, read from its headless screenshot.
#include "support/TempFolders.h"
#include "shell/ZembraRun.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class ZembraPicture : public ::testing::Test
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

	const unsigned char* Pixel(int x, int y) const { return &pixels[(size_t(y) * nWidth + size_t(x)) * 4]; }
	int Brightness(int x, int y) const
	{
		const unsigned char* p = Pixel(x, y);
		return std::max({int(p[0]), int(p[1]), int(p[2])});
	}

	// The largest colour channel, averaged over a rectangle given in UI units (640 across).
	double MeanBrightness(int x0, int y0, int x1, int y1, int* pnBrightest) const
	{
		const double k = double(nWidth) / 640.0;
		double dSum = 0.0;
		int nCount = 0;
		*pnBrightest = 0;
		for (int y = int(y0 * k); y < int(y1 * k); ++y)
			for (int x = int(x0 * k); x < int(x1 * k); ++x)
			{
				const unsigned char* p = Pixel(x, y);
				const int nValue = std::max({int(p[0]), int(p[1]), int(p[2])});
				dSum += nValue;
				*pnBrightest = std::max(*pnBrightest, nValue);
				++nCount;
			}
		return nCount > 0 ? dSum / nCount : 0.0;
	}

	std::vector<unsigned char> pixels;
	unsigned nWidth = 0;
	unsigned nHeight = 0;
	TempFolders temp;
};

}

// The kickflip at the first park's start, its last frame with the board back down and the camera
// behind it, the deck's dark grip down the middle of the picture. Under and around the board the
// ground shows through its shadow (the shadow only darkens: no pixel there loses its alpha, which a
// saved picture shows as a hole), and the shadow shows beside the board: a band of ground along
// either side of the deck is darker than the ground a little further out. The band between the
// park's far edge and the horizon, seen through the fence, is the park's land, not the see-through
// clear colour.
TEST_F(ZembraPicture, TheBoardsShadowDarkensTheGroundBesideItAndTheHorizonIsClosed)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = RunZembra({"--headless", "--size", "640x960", "--frames", "330", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/kickflip-at-first-start.txt", "--screenshot", Path("shot.png")},
		ZembraRunEnvironment(temp), Path("errors.txt"));
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path("shot.png")), 0u);
	ASSERT_EQ(nWidth, 640u);
	ASSERT_EQ(nHeight, 960u);

	int nHoles = 0;
	for (int y = 560; y < 720; ++y)
		for (int x = 150; x < 490; ++x)
			nHoles += Pixel(x, y)[3] < 255 ? 1 : 0;
	EXPECT_EQ(nHoles, 0) << "pixels around the board without their alpha";

	// Along the deck's length, rows where the centre is the grip: the ground from 3 to 16 pixels
	// beside either edge, and from 70 to 110 pixels beside it.
	constexpr int k_nGrip = 40;
	double dBeside = 0.0;
	double dFurther = 0.0;
	int nRows = 0;
	for (int y = 480; y < 720; y += 4)
	{
		if (Brightness(320, y) >= k_nGrip)
			continue;
		int nLeft = 320;
		while (nLeft > 120 && Brightness(nLeft, y) < k_nGrip)
			--nLeft;
		int nRight = 320;
		while (nRight < 520 && Brightness(nRight, y) < k_nGrip)
			++nRight;
		for (int d = 3; d < 17; ++d)
			dBeside += Brightness(nLeft - d, y) + Brightness(nRight + d, y);
		for (int d = 70; d < 110; ++d)
			dFurther += Brightness(nLeft - d, y) + Brightness(nRight + d, y);
		++nRows;
	}
	ASSERT_GE(nRows, 40) << "the deck down the middle of the picture";
	dBeside /= 2.0 * 14.0 * nRows;
	dFurther /= 2.0 * 40.0 * nRows;
	EXPECT_LT(dBeside, 0.85 * dFurther) << "no shadow beside the board: the ground there is "
										<< dBeside << " bright, further out " << dFurther;

	int nClear = 0;
	for (int y = 90; y < 240; ++y)
		for (int x = 320; x < 620; ++x)
			nClear += Pixel(x, y)[3] == 0 ? 1 : 0;
	EXPECT_EQ(nClear, 0) << "pixels of the clear colour at the horizon";
}

namespace
{

class ZembraFirstLoginPicture : public ZembraPicture, public ::testing::WithParamInterface<int>
{
};

}

// At the first start the login screen opens straight over the park: the bright sky beside its
// title is dimmed to a quiet backdrop, while the title's white letters still stand out; at the
// default window's width and at 640.
TEST_P(ZembraFirstLoginPicture, TheFirstLoginScreenStandsOnADimmedBackdrop)
{
	const int nViewWidth = GetParam();
	const std::string sSize = std::to_string(nViewWidth) + "x960";
	const RunResult result = RunZembra({"--headless", "--size", sSize, "--frames", "330", "--report", Path("login.json"),
		"--screenshot", Path("login.png")}, ZembraRunEnvironment(temp), Path("errors.txt"));
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	ASSERT_NE(TempFolders::ReadFile(Path("login.json")).find("\"topScreen\": \"ServerFirstLogin\"}"), std::string::npos);
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path("login.png")), 0u);
	ASSERT_EQ(nWidth, unsigned(nViewWidth));

	int nBrightest = 0;
	// Right of the title: nothing of the screen there, only what lies behind it.
	EXPECT_LT(MeanBrightness(320, 75, 600, 140, &nBrightest), 100.0) << "the sky behind the screen is not dimmed";
	EXPECT_LT(nBrightest, 128);
	// The title itself.
	MeanBrightness(40, 75, 220, 125, &nBrightest);
	EXPECT_GE(nBrightest, 240);
}

INSTANTIATE_TEST_SUITE_P(ViewWidths, ZembraFirstLoginPicture, ::testing::Values(540, 640));

// Skipping the lessons from the first lesson's intro, which stands straight over the park, says so
// in a message: the sky behind is dimmed as behind the first-login screen, and the intro's own
// text under the message (its last line, below the message's lines) is dimmed with it rather than
// drawn over the backdrop through the message's lines; the message's white letters stand out.
TEST_F(ZembraPicture, TheMessageOverALessonIntroStandsOnADimmedBackdrop)
{
	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", "860", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/shell/touches/skip-the-lessons.touch", "--report", Path("skip.json"),
		"--screenshot", Path("skip.png")}, ZembraRunEnvironment(temp), Path("errors.txt"));
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("skip.json"));
	ASSERT_NE(sReport.find("\"screens\": [\"ServerFirstLogin\", \"MissionIntro\", \"PopupMessage\"],"),
		std::string::npos)
		<< sReport;
	ASSERT_NE(sReport.find("\"topScreen\": \"PopupMessage\"}"), std::string::npos) << sReport;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path("skip.png")), 0u);
	ASSERT_EQ(nWidth, 320u);

	int nBrightest = 0;
	EXPECT_LT(MeanBrightness(20, 10, 440, 80, &nBrightest), 100.0) << "the sky behind the message is not dimmed";
	EXPECT_LT(nBrightest, 128);
	MeanBrightness(48, 500, 270, 524, &nBrightest);
	EXPECT_LT(nBrightest, 64) << "the intro's text shows through the backdrop";
	MeanBrightness(48, 340, 600, 380, &nBrightest);
	EXPECT_GE(nBrightest, 240);
}
