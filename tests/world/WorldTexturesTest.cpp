/*
 * Checks how World::ChooseTexture turns a texture's name, park, technique, device class and
 * anisotropy into a WorldTextureChoice. It needs no GL context, since the GL header supplies only
 * constants. One table covers the files chosen and a second covers the sampling properties. Two
 * single tests cover default signage and overlong names. Each test fills its own fresh choice, so
 * the cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>

#include "media/Texture.h"
#include "world/World.h"

namespace
{

using Kind = WorldTextureChoice::Kind;

// The texture step's choices without GL: what is loaded, and with which partner.
struct NamingCase
{
	const char* szName;
	int nPark;
	// When false, an ordinary texture loads an "sd" file plus a partner. When true it loads one
	// file under its own name.
	bool bTechnique2;
	// With technique 2, "wall_c" is skipped at classes 1 and 3 but loaded at class 4. With
	// technique 1 it loads even at class 1.
	int nClass;
	Kind eKind;
	const char* szFile;
	// Empty means no partner. EXPECT_STREQ tells an empty string from a null pointer, so the
	// choice must hold a real empty string.
	const char* szPartner;
	const char* szAlpha;
};

class TextureNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(TextureNaming, FollowsTheNameRules)
{
	const NamingCase& c = GetParam();
	WorldTextureChoice choice;
	// Quirk, full-mip alpha and anisotropy stay fixed here because this table checks only the kind
	// and the file names.
	World::ChooseTexture(c.szName, c.nPark, c.bTechnique2, 0, false, c.nClass, 16.0f, choice);
	EXPECT_EQ(choice.eKind, c.eKind);
	// The comparison is case-sensitive: "Tree_Alpha" must keep its capitals, while
	// "Duror_Alpha_01" must come out in lower case.
	EXPECT_STREQ(choice.szFile, c.szFile);
	EXPECT_STREQ(choice.szPartnerFile, c.szPartner);
	EXPECT_STREQ(choice.szAlphaFile, c.szAlpha);
}

// With technique 1 the ending picks the partner: "wall_D" gives "wall_S", "rock_d" gives "rock_a",
// and plain "grass" gets an "a" appended. Cases are named by position, so a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, TextureNaming, ::testing::Values(
	NamingCase{"wall_D", 3, false, 4, Kind::eOrdinary, "wall_Dsd.pvr", "wall_S.pvr", ""},
	NamingCase{"rock_d", 3, false, 4, Kind::eOrdinary, "rock_dsd.pvr", "rock_a.pvr", ""},
	NamingCase{"grass", 3, false, 4, Kind::eOrdinary, "grasssd.pvr", "grassa.pvr", ""},
	NamingCase{"grass", 3, true, 4, Kind::eOrdinary, "grass.pvr", "", ""},
	NamingCase{"Tree_Alpha", 3, false, 4, Kind::eAlpha, "Tree_Alpha.png", "", ""},
	NamingCase{"Tree_Alpha_c", 3, false, 4, Kind::eAlpha, "Tree_Alpha_c.pvr", "", ""},
	NamingCase{"Duror_Alpha_01", 3, false, 4, Kind::eAlpha, "duror_alpha_01.png", "", ""},
	NamingCase{"signage_universal", 3, false, 4, Kind::eSignage, "signage_universal.jpg", "", "signage_universal_alpha.jpg"},
	NamingCase{"quillan_signage", 24, true, 4, Kind::eSignage, "quillan_signage.jpg", "", "quillan_signage_alpha.jpg"},
	NamingCase{"park_Signage", 3, false, 4, Kind::eSignage, "park_Signage.pvr", "", ""},
	NamingCase{"signage_old_c", 3, false, 4, Kind::eDefaultSignage, "singage_default_c.png", "", ""},
	NamingCase{"wall_c", 3, true, 3, Kind::eSkip, "", "", ""},
	NamingCase{"wall_c", 3, true, 1, Kind::eSkip, "", "", ""},
	NamingCase{"wall_c", 3, true, 4, Kind::eOrdinary, "wall_c.pvr", "", ""},
	NamingCase{"_c", 3, true, 1, Kind::eOrdinary, "_c.pvr", "", ""},
	NamingCase{"wall_c", 3, false, 1, Kind::eOrdinary, "wall_csd.pvr", "wall_ca.pvr", ""},
	NamingCase{"", 3, false, 4, Kind::eSkip, "", "", ""}),
	[](const auto& info) { return "Case" + std::to_string(info.index); });

// The sampling a choice asks for.
struct PropertiesCase
{
	const char* szName;
	int nPark;
	bool bTechnique2;
	int nQuirk;
	// Raises the alpha texture's top level from 1 to 1000 in the one row that sets it.
	bool bFullMipAlpha;
	int nClass;
	float fMaxAnisotropy;
	uint32_t nWrap;
	int nMaxLevel;
	float fAnisotropy;
	// -1 means no cap.
	int nLargestWidth;
	uint8_t nFlags;
	// Stays last so that rows can leave it out and expect trilinear filtering.
	uint32_t nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
};

class TextureProperties : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(TextureProperties, FollowParkDeviceAndName)
{
	const PropertiesCase& c = GetParam();
	WorldTextureChoice choice;
	World::ChooseTexture(c.szName, c.nPark, c.bTechnique2, c.nQuirk, c.bFullMipAlpha, c.nClass, c.fMaxAnisotropy, choice);
	const Texture::Properties& p = choice.properties;
	EXPECT_EQ(p.nMinFilter, c.nMinFilter);
	// Not in the table, because every row expects linear magnification. The cast keeps both sides
	// unsigned.
	EXPECT_EQ(p.nMagFilter, uint32_t(GL_LINEAR));
	EXPECT_EQ(p.nWrapS, c.nWrap);
	EXPECT_EQ(p.nWrapT, c.nWrap);
	EXPECT_EQ(p.nMaxLevel, c.nMaxLevel);
	EXPECT_FLOAT_EQ(p.fMaxAnisotropy, c.fAnisotropy);
	EXPECT_EQ(p.nLargestLevelWidth, c.nLargestWidth);
	EXPECT_EQ(p.nFlags, c.nFlags);
}

constexpr uint32_t k_nRepeat = GL_REPEAT;
constexpr uint32_t k_nClamp = GL_CLAMP_TO_EDGE;
// Reads the nearest mip level instead of blending two.
constexpr uint32_t k_nOneLevel = GL_LINEAR_MIPMAP_NEAREST;

INSTANTIATE_TEST_SUITE_P(Table, TextureProperties, ::testing::Values(
	// Park 0 repeats; other technique-1 parks clamp, but alpha and signage textures repeat.
	PropertiesCase{"ground", 0, false, 1, false, 4, 1.0f, k_nRepeat, 1, 1.0f, -1, 0},
	PropertiesCase{"ground", 3, false, 0, false, 4, 1.0f, k_nClamp, 1, 1.0f, -1, 0},
	PropertiesCase{"Tree_Alpha", 3, false, 0, false, 4, 1.0f, k_nRepeat, 1, 1.0f, -1, 0},
	PropertiesCase{"Tree_Alpha", 4, false, 0, true, 4, 1.0f, k_nRepeat, 1000, 1.0f, -1, 0},
	PropertiesCase{"park_signage", 3, false, 0, false, 4, 1.0f, k_nRepeat, 1, 1.0f, -1, Texture::k_nFlagPacked},
	// Technique 2 repeats with every level.
	PropertiesCase{"ground", 3, true, 0, false, 4, 1.0f, k_nRepeat, 1000, 1.0f, -1, 0},
	// The device's anisotropy: up to 4 taken as it is, above it 16 with every level, except in the quirk-2 park.
	PropertiesCase{"ground", 3, false, 0, false, 4, 16.0f, k_nClamp, 1000, 16.0f, -1, 0},
	PropertiesCase{"ground", 1, false, 2, false, 4, 16.0f, k_nClamp, 1, 16.0f, -1, 0},
	PropertiesCase{"ground", 3, false, 0, false, 4, 4.0f, k_nClamp, 1, 4.0f, -1, 0},
	// Class 1: ordinary textures read one level; the digit rule caps the width; technique 2 halves
	// every ordinary texture.
	PropertiesCase{"sls_2013_ne_5x", 8, false, 0, false, 1, 1.0f, k_nClamp, 1, 1.0f, 1024, 0, k_nOneLevel},
	PropertiesCase{"sls_2013_ne_4x", 8, false, 0, false, 1, 1.0f, k_nClamp, 1, 1.0f, -1, 0, k_nOneLevel},
	PropertiesCase{"sls_2013_ne", 8, false, 0, false, 1, 1.0f, k_nClamp, 1, 1.0f, -1, 0, k_nOneLevel},
	PropertiesCase{"Tree_Alpha", 3, false, 0, false, 1, 1.0f, k_nRepeat, 1, 1.0f, -1, 0},
	PropertiesCase{"park_signage", 3, false, 0, false, 1, 1.0f, k_nRepeat, 1, 1.0f, -1, Texture::k_nFlagPacked},
	PropertiesCase{"sls_2013_ne_5x", 8, false, 0, false, 2, 1.0f, k_nClamp, 1, 1.0f, -1, 0},
	PropertiesCase{"ground", 3, true, 0, false, 1, 1.0f, k_nRepeat, 1000, 1.0f, -1, Texture::k_nFlagHalve, k_nOneLevel},
	PropertiesCase{"ground", 3, true, 0, false, 2, 1.0f, k_nRepeat, 1000, 1.0f, -1, 0}),
	[](const auto& info) { return "Case" + std::to_string(info.index); });

// The inputs include anisotropy 16, for which "ground" in the same park expects 16 and level 1000.
// Default signage must keep the values of a default-constructed Properties instead.
TEST(TextureChoice, DefaultSignageUsesTheStartProperties)
{
	WorldTextureChoice choice;
	World::ChooseTexture("board_signage_c", 3, false, 0, false, 4, 16.0f, choice);
	const Texture::Properties start;
	EXPECT_EQ(choice.properties.nMinFilter, start.nMinFilter);
	EXPECT_EQ(choice.properties.nMaxLevel, start.nMaxLevel);
	EXPECT_FLOAT_EQ(choice.properties.fMaxAnisotropy, start.fMaxAnisotropy);
	EXPECT_EQ(choice.properties.nFlags, start.nFlags);
}

TEST(TextureChoice, LongNamesStayWithinTheWorkingCopies)
{
	// A plain name with technique 1 also gets a partner, so one call fills both buffers.
	const std::string sLong(1500, 'x');
	WorldTextureChoice choice;
	World::ChooseTexture(sLong.c_str(), 3, false, 0, false, 4, 1.0f, choice);
	// The length runs up to the terminator, so a long name must be cut to fill the buffer, with
	// the last place left for the zero.
	EXPECT_EQ(std::string(choice.szFile).size(), size_t(WorldTextureChoice::k_nNameSize - 1));
	EXPECT_EQ(std::string(choice.szPartnerFile).size(), size_t(WorldTextureChoice::k_nNameSize - 1));
}

} // namespace
