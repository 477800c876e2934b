#include "Pictures.h"

#include "support/ScenesOfParks.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The size the checks draw the pictures at: the measures below are averages and spreads, which a
// smaller picture keeps while costing a sixteenth of the time.
constexpr int k_nSize = 64;

struct RecipeLine
{
	std::string sKind;
	uint32_t nSeed = 0;
};

// Every surface picture of the parks' recipes by the texture name a scene's material gives.
std::map<std::string, RecipeLine> ReadSurfaceRecipes()
{
	std::map<std::string, RecipeLine> lines;
	for (const char* szRecipe : {"park_textures.txt", "pack_textures.txt"})
	{
		std::istringstream text(TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR "/content/images/") + szRecipe));
		std::string sLine;
		while (std::getline(text, sLine))
		{
			sLine = sLine.substr(0, sLine.find('#'));
			std::istringstream fields(sLine);
			std::string sName, sKind, sSeed;
			int nWidth = 0, nHeight = 0;
			if (!(fields >> sName >> sKind >> nWidth >> nHeight))
				continue;
			fields >> sSeed;
			const std::string sEnd = "sd.png";
			if (sName.size() <= sEnd.size() || sName.compare(sName.size() - sEnd.size(), sEnd.size(), sEnd) != 0)
				continue;
			RecipeLine line;
			line.sKind = sKind;
			line.nSeed = uint32_t(std::stoul(sSeed.empty() ? "1" : sSeed, nullptr, sKind == "flat" ? 16 : 10));
			lines[sName.substr(0, sName.size() - sEnd.size())] = line;
		}
	}
	return lines;
}

// Draws a recipe's surface picture; false for a kind no park surface is made of.
bool Draw(const RecipeLine& line, Picture* pPicture)
{
	using Maker = std::function<Picture(uint32_t)>;
	static const std::map<std::string, Maker> k_makers = {
		{"asphalt", [](uint32_t n) { return Picture_Asphalt(k_nSize, k_nSize, n); }},
		{"brick", [](uint32_t n) { return Picture_Brick(k_nSize, k_nSize, n); }},
		{"concrete", [](uint32_t n) { return Picture_Concrete(k_nSize, k_nSize, n); }},
		{"crowd", [](uint32_t n) { return Picture_Crowd(k_nSize, k_nSize, n); }},
		{"deck", [](uint32_t n) { return Picture_Deck(k_nSize, k_nSize, n); }},
		{"flat", [](uint32_t n) { return Picture_Flat(k_nSize, k_nSize, n, 3); }},
		{"grass", [](uint32_t n) { return Picture_Grass(k_nSize, k_nSize, n); }},
		{"painted", [](uint32_t n) { return Picture_PaintedConcrete(k_nSize, k_nSize, n); }},
		{"paving", [](uint32_t n) { return Picture_Paving(k_nSize, k_nSize, n); }},
		{"railpaint", [](uint32_t n) { return Picture_PaintedSteel(k_nSize, k_nSize, n); }},
		{"roof", [](uint32_t n) { return Picture_Roof(k_nSize, k_nSize, n); }},
		{"steel", [](uint32_t n) { return Picture_Steel(k_nSize, k_nSize, n); }},
		{"wood", [](uint32_t n) { return Picture_Wood(k_nSize, k_nSize, n); }},
	};
	const auto found = k_makers.find(line.sKind);
	if (found == k_makers.end())
		return false;
	*pPicture = found->second(line.nSeed);
	return true;
}

struct Colour
{
	double r = 0.0, g = 0.0, b = 0.0;
};

Colour Mean(const Picture& picture)
{
	Colour sum;
	const size_t nPixels = size_t(picture.nWidth) * size_t(picture.nHeight);
	for (size_t i = 0; i < nPixels; ++i)
	{
		const unsigned char* p = picture.pixels.data() + i * size_t(picture.nChannels);
		sum.r += p[0];
		sum.g += p[1];
		sum.b += p[2];
	}
	return Colour{sum.r / double(nPixels), sum.g / double(nPixels), sum.b / double(nPixels)};
}

double Distance(const Colour& a, const Colour& b)
{
	return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// Each pixel's luminance, sorted.
std::vector<double> SortedLuminance(const Picture& picture)
{
	std::vector<double> values;
	for (size_t i = 0; i + 2 < picture.pixels.size(); i += size_t(picture.nChannels))
		values.push_back(0.2126 * picture.pixels[i] + 0.7152 * picture.pixels[i + 1] + 0.0722 * picture.pixels[i + 2]);
	std::sort(values.begin(), values.end());
	return values;
}

class ShippedSceneSurfaces : public ::testing::TestWithParam<SceneOfPark>
{
};

}   // namespace

// A rail or a ledge seen from a start is a few pixels wide: it reads only by its colour against the
// ground round it (a scene's first material), so the average colour of its picture stands well off
// the ground's (the distance between their mean colours, 0 to 255 a channel). Pale paint on pale
// paving measured about 60 and could not be picked out; dark paint there and yellow on asphalt or
// grass measure 120 and more.
TEST_P(ShippedSceneSurfaces, RailsAndLedgesStandOffTheGround)
{
	static const std::map<std::string, RecipeLine> s_recipes = ReadSurfaceRecipes();
	const std::string& sScene = GetParam().sScene;
	const nlohmann::json scene =
		nlohmann::json::parse(TempFolders::ReadFile(ZEMBRA_SOURCE_DIR "/content/parks/" + sScene), nullptr, false);
	ASSERT_TRUE(scene.is_object() && scene.contains("materials") && !scene["materials"].empty()) << sScene;
	auto pictureOf = [&](const nlohmann::json& material, Picture* pPicture) {
		const std::string sTexture = material["textures"][0].get<std::string>();
		const auto found = s_recipes.find(sTexture);
		return found != s_recipes.end() && Draw(found->second, pPicture);
	};
	Picture ground;
	ASSERT_TRUE(pictureOf(scene["materials"][0], &ground)) << sScene << ": the ground's picture has no recipe line";
	const Colour groundColour = Mean(ground);
	int nChecked = 0;
	for (const nlohmann::json& material : scene["materials"])
	{
		const std::string sName = material["name"].get<std::string>();
		if (sName != "steel" && sName != "ledge")
			continue;
		Picture picture;
		ASSERT_TRUE(pictureOf(material, &picture)) << sScene << ": the " << sName << " picture has no recipe line";
		EXPECT_GE(Distance(Mean(picture), groundColour), 80.0) << sScene << ": the " << sName << " picture";
		++nChecked;
	}
	EXPECT_GE(nChecked, 1) << sScene << " names no steel or ledge material";
}

INSTANTIATE_TEST_SUITE_P(Parks, ShippedSceneSurfaces, ::testing::ValuesIn(ScenesOfParks()),
	[](const ::testing::TestParamInfo<SceneOfPark>& info) { return std::filesystem::path(info.param.sScene).stem().string(); });

namespace
{

struct QuietCase
{
	const char* szKind;
	Picture (*pfnMake)(int, int, uint32_t);
	uint32_t nSeed;
};

class ArenaSurroundings : public ::testing::TestWithParam<QuietCase>
{
};

}   // namespace

// An indoor course's roof and the crowd on its walls frame the course without drawing the eye: dark
// (mean luminance under 50) and quiet (the 2nd to 98th percentile of luminance within 24, so no
// bright head or line flickers over a wall seen from afar, where a picture repeats hundreds of times).
TEST_P(ArenaSurroundings, AreDarkAndQuiet)
{
	const QuietCase& c = GetParam();
	const Picture picture = c.pfnMake(256, 256, c.nSeed);
	const std::vector<double> luminance = SortedLuminance(picture);
	ASSERT_FALSE(luminance.empty());
	double fSum = 0.0;
	for (double f : luminance)
		fSum += f;
	EXPECT_LT(fSum / double(luminance.size()), 50.0) << c.szKind << " " << c.nSeed;
	const double fLow = luminance[luminance.size() * 2 / 100], fHigh = luminance[luminance.size() * 98 / 100];
	EXPECT_LT(fHigh - fLow, 24.0) << c.szKind << " " << c.nSeed;
	EXPECT_GT(fHigh - fLow, 2.0) << c.szKind << " " << c.nSeed << " is one flat colour: the roof's trusses and the people are gone";
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArenaSurroundings,
	::testing::Values(QuietCase{"roof", Picture_Roof, 727}, QuietCase{"roof", Picture_Roof, 1067},
		QuietCase{"crowd", Picture_Crowd, 726}, QuietCase{"crowd", Picture_Crowd, 866},
		QuietCase{"crowd", Picture_Crowd, 1026}),
	[](const ::testing::TestParamInfo<QuietCase>& info) {
		return std::string(info.param.szKind) + std::to_string(info.param.nSeed);
	});
