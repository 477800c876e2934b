#include "media/File.h"
#include "media/FilePaths.h"
#include "media/PageWarmer.h"
#include "media/PvrFormat.h"
#include "media/Texture.h"
#include "platform/GLCapabilities.h"
#include "platform/HeapPages.h"
#include "support/GLTest.h"
#include "support/JpegBytes.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <GLES2/gl2ext.h>
#include <lodepng.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// ES 3 names the test reads textures back with (the context is ES 3.2; the game itself stays ES 2).
constexpr GLenum k_eTextureWidth = 0x1000;
constexpr GLenum k_eTextureHeight = 0x1001;
constexpr GLenum k_eTextureInternalFormat = 0x1003;

std::string U32Bytes(uint32_t n)
{
	return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

std::string Png(const std::vector<unsigned char>& rgba, unsigned nWidth, unsigned nHeight)
{
	std::vector<unsigned char> png;
	lodepng::encode(png, rgba, nWidth, nHeight);
	return std::string(png.begin(), png.end());
}

std::string FlatPng(unsigned nWidth, unsigned nHeight, Rgba colour)
{
	std::vector<unsigned char> rgba;
	for (unsigned i = 0; i < nWidth * nHeight; ++i)
		rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
	return Png(rgba, nWidth, nHeight);
}

std::string FlatJpeg(int nWidth, int nHeight, unsigned char r, unsigned char g, unsigned char b)
{
	return JpegBytes(nWidth, nHeight, [=](int, int) { return Rgba{r, g, b, 255}; });
}

// A legacy PVR file whose every level is one flat opaque colour (both block colours equal, so
// every modulation decodes to it); level i takes colours[i % count]. Red, green in 5 bits, blue 4.
struct PvrFile
{
	int nWidth = 64;
	int nHeight = 64;
	bool bTwoBit = false;
	bool bMipMaps = true;
	bool bAlpha = false;
	std::vector<Rgba> colours = {{31, 0, 0, 0}};   // 5-bit red, green, 4-bit blue
	// Damage: overrides of header fields, and bytes cut from the end.
	int nHeaderSizeOverride = -1;
	int64_t nDataSizeOverride = -1;
	int nBitsOverride = -1;
	int nWidthOverride = -1;
	uint32_t nFormatOverride = 0;
	size_t nCut = 0;
	// Not 0: every block is noise from this seed instead, so that every texel row differs.
	uint32_t nNoiseSeed = 0;

	std::string Bytes() const
	{
		const int nBits = bTwoBit ? 2 : 4;
		std::string data;
		int nLevels = 0;
		for (int w = nWidth, h = nHeight;; w = std::max(1, w / 2), h = std::max(1, h / 2))
		{
			const Rgba& c = colours[nLevels % colours.size()];
			const uint32_t nA = 0x8000u | (c.r << 10) | (c.g << 5) | (c.b << 1);
			const uint32_t nB = 0x8000u | (c.r << 10) | (c.g << 5) | ((c.b << 1) | (c.b >> 3));
			const std::string block = U32Bytes(0x6C6C6C6Cu) + U32Bytes(nA | (nB << 16));
			uint32_t nNoise = nNoiseSeed;
			for (int i = 0; i < Pvr_LevelSize(w, h, nBits) / 8; ++i)
			{
				if (nNoiseSeed == 0)
				{
					data += block;
					continue;
				}
				for (int k = 0; k < 2; ++k)
				{
					nNoise = nNoise * 1664525u + 1013904223u;
					data += U32Bytes(nNoise ^ (nNoise >> 15));
				}
			}
			++nLevels;
			if (!bMipMaps || (w == 1 && h == 1))
				break;
		}
		std::string header;
		header += U32Bytes(nHeaderSizeOverride >= 0 ? nHeaderSizeOverride : k_nPvrHeaderSize);
		header += U32Bytes(nHeight);
		header += U32Bytes(nWidthOverride >= 0 ? nWidthOverride : nWidth);
		header += U32Bytes(nLevels - 1);
		header += U32Bytes((nFormatOverride ? nFormatOverride : (bTwoBit ? k_nPvrFormatPvrtc2 : k_nPvrFormatPvrtc4)) | (bMipMaps ? k_nPvrFlagMipMaps : 0));
		header += U32Bytes(nDataSizeOverride >= 0 ? static_cast<uint32_t>(nDataSizeOverride) : static_cast<uint32_t>(data.size()));
		header += U32Bytes(nBitsOverride >= 0 ? nBitsOverride : nBits);
		header += U32Bytes(0) + U32Bytes(0) + U32Bytes(0);
		header += U32Bytes(bAlpha ? 0xFF000000u : 0);
		header += U32Bytes(k_nPvrTag) + U32Bytes(1);
		std::string bytes = header + data;
		bytes.resize(bytes.size() - std::min(nCut, bytes.size()));
		return bytes;
	}
};

// An 8-bit colour of a flat PVR level.
Rgba PvrColour(Rgba c)
{
	return Rgba{static_cast<uint8_t>((c.r << 3) | (c.r >> 2)), static_cast<uint8_t>((c.g << 3) | (c.g >> 2)),
		static_cast<uint8_t>((c.b << 4) | c.b), 255};
}

class TextureTest : public GLTest
{
public:
	TextureTest() : GLTest(128, 128) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// The GL view sets this at start-up; the uploads of tightly packed rows rely on it.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		Texture::s_nFlags = 0;
		PathOverRideWithLocation = 0;
	}

	void TearDown() override
	{
		if (nProgram)
			glDeleteProgram(nProgram);
		glBindTexture(GL_TEXTURE_2D, 0);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
		GLTest::TearDown();
	}

	// Width and height of a level as GL holds them (0 x 0 when the level does not exist).
	static std::pair<int, int> LevelSize(GLenum eTarget, int nLevel)
	{
		using GetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
		static auto pfn = reinterpret_cast<GetTexLevelParameteriv>(GLCapabilities_GetProcAddress("glGetTexLevelParameteriv"));
		GLint w = 0, h = 0;
		pfn(eTarget, nLevel, k_eTextureWidth, &w);
		pfn(eTarget, nLevel, k_eTextureHeight, &h);
		return {w, h};
	}

	static GLint InternalFormat(GLenum eTarget, int nLevel)
	{
		using GetTexLevelParameteriv = void (*)(GLenum, GLint, GLenum, GLint*);
		static auto pfn = reinterpret_cast<GetTexLevelParameteriv>(GLCapabilities_GetProcAddress("glGetTexLevelParameteriv"));
		GLint nFormat = 0;
		pfn(eTarget, nLevel, k_eTextureInternalFormat, &nFormat);
		return nFormat;
	}

	// Every level from 0 up, as GL holds them, until one is missing.
	static std::vector<std::pair<int, int>> Levels(GLenum eTarget = GL_TEXTURE_2D)
	{
		std::vector<std::pair<int, int>> levels;
		for (int nLevel = 0; nLevel < 16; ++nLevel)
		{
			const std::pair<int, int> size = LevelSize(eTarget, nLevel);
			if (size.first == 0)
				break;
			levels.push_back(size);
		}
		return levels;
	}

	// The texels of one level of the bound 2-D texture (or one face of the bound cube map), drawn
	// one texel per pixel with nearest sampling, rows from the bottom of the level.
	std::vector<Rgba> ReadLevel(int nLevel, int nWidth, int nHeight, int nCubeFace = -1)
	{
		if (!nProgram)
			BuildProgram();
		const GLenum eTarget = nCubeFace < 0 ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
		// A mipmap filter only where the level asked for needs it: with level 0 alone a texture
		// would be incomplete under one.
		glTexParameteri(eTarget, GL_TEXTURE_MIN_FILTER, nLevel > 0 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
		glTexParameteri(eTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glUseProgram(nProgram);
		glUniform1i(glGetUniformLocation(nProgram, "u_t"), 0);
		glUniform1i(glGetUniformLocation(nProgram, "u_c"), 1);
		glUniform1f(glGetUniformLocation(nProgram, "u_fLevel"), static_cast<float>(nLevel));
		glUniform1i(glGetUniformLocation(nProgram, "u_nFace"), nCubeFace);
		if (nCubeFace >= 0)
		{
			// The cube map goes on unit 1 so that unit 0's 2-D binding stays legal.
			GLint nCube = 0;
			glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &nCube);
			glActiveTexture(GL_TEXTURE1);
			glBindTexture(GL_TEXTURE_CUBE_MAP, nCube);
			glActiveTexture(GL_TEXTURE0);
		}
		glViewport(0, 0, nWidth, nHeight);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		glUseProgram(0);
		std::vector<Rgba> all = ReadPixels();
		std::vector<Rgba> result;
		for (int y = 0; y < nHeight; ++y)
			for (int x = 0; x < nWidth; ++x)
				result.push_back(all[static_cast<size_t>(y) * target.nWidth + x]);
		glViewport(0, 0, target.nWidth, target.nHeight);
		return result;
	}

	// A level's texel (x, y), y counted from the first row uploaded.
	Rgba Texel(const std::vector<Rgba>& texels, int nWidth, int nHeight, int x, int y)
	{
		return texels[static_cast<size_t>(nHeight - 1 - y) * nWidth + x];
	}

	TempFolders folders;
	GLuint nProgram = 0;

private:
	void BuildProgram()
	{
		const char* szVertex =
			"#version 300 es\n"
			"out vec2 v_uv;\n"
			"void main() {\n"
			"  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
			"  v_uv = vec2(p.x, 1.0 - p.y);\n"
			"  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
			"}\n";
		// Face directions of GL's cube map for s, t across the face.
		const char* szFragment =
			"#version 300 es\n"
			"precision highp float;\n"
			"uniform sampler2D u_t;\n"
			"uniform samplerCube u_c;\n"
			"uniform float u_fLevel;\n"
			"uniform int u_nFace;\n"
			"in vec2 v_uv;\n"
			"out vec4 o;\n"
			"void main() {\n"
			"  if (u_nFace < 0) { o = textureLod(u_t, v_uv, u_fLevel); return; }\n"
			"  float s = v_uv.x * 2.0 - 1.0, t = v_uv.y * 2.0 - 1.0;\n"
			"  vec3 d = u_nFace == 0 ? vec3(1.0, -t, -s) : u_nFace == 1 ? vec3(-1.0, -t, s)\n"
			"         : u_nFace == 2 ? vec3(s, 1.0, t) : u_nFace == 3 ? vec3(s, -1.0, -t)\n"
			"         : u_nFace == 4 ? vec3(s, -t, 1.0) : vec3(-s, -t, -1.0);\n"
			"  o = textureLod(u_c, d, u_fLevel);\n"
			"}\n";
		auto compile = [](GLenum eType, const char* szSource) {
			const GLuint nShader = glCreateShader(eType);
			glShaderSource(nShader, 1, &szSource, nullptr);
			glCompileShader(nShader);
			GLint nOk = 0;
			glGetShaderiv(nShader, GL_COMPILE_STATUS, &nOk);
			EXPECT_TRUE(nOk);
			return nShader;
		};
		const GLuint nVertex = compile(GL_VERTEX_SHADER, szVertex);
		const GLuint nFragment = compile(GL_FRAGMENT_SHADER, szFragment);
		nProgram = glCreateProgram();
		glAttachShader(nProgram, nVertex);
		glAttachShader(nProgram, nFragment);
		glLinkProgram(nProgram);
		glDeleteShader(nVertex);
		glDeleteShader(nFragment);
		GLint nLinked = 0;
		glGetProgramiv(nProgram, GL_LINK_STATUS, &nLinked);
		EXPECT_TRUE(nLinked);
	}
};

Texture::Properties Trilinear()
{
	Texture::Properties p;
	p.nMinFilter = GL_LINEAR_MIPMAP_LINEAR;
	return p;
}

struct EndingCase
{
	const char* szName;
	bool bRefill;
	bool bLoads;
};

class TextureEnding : public TextureTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TextureEnding, OnlyLowerCaseThreeLetterEndingsChooseALoader)
{
	const EndingCase c = GetParam();
	ASSERT_TRUE(folders.WriteBundle(std::string("res/") + c.szName, FlatJpeg(8, 8, 200, 10, 10)));

	Texture texture;
	Texture::Properties p;
	GLuint nRefilled = 0;
	if (c.bRefill)
	{
		glGenTextures(1, &nRefilled);
		glBindTexture(GL_TEXTURE_2D, nRefilled);
		texture.nId = nRefilled;
		p.nFlags = Texture::k_nFlagRefill;
		p.nTarget = GL_TEXTURE_2D;
	}
	texture.Load(c.szName, p);
	if (c.bRefill)
	{
		EXPECT_EQ(c.bLoads ? nRefilled : Texture::k_nNoTexture, texture.nId);
		texture.nId = Texture::k_nNoTexture;
		glDeleteTextures(1, &nRefilled);
	}
	else
	{
		EXPECT_EQ(c.bLoads, texture.nId != Texture::k_nNoTexture);
		EXPECT_EQ(c.bLoads ? 8 : 0, texture.nWidth);
	}
}

INSTANTIATE_TEST_SUITE_P(Names, TextureEnding, ::testing::Values(
	EndingCase{"picture.jpg", false, true},
	EndingCase{"picture.JPG", false, false},
	EndingCase{"picture.jpeg", false, false},
	EndingCase{"picturejpg", false, true},      // the dot is not looked at
	EndingCase{"jp", false, false},
	EndingCase{"picture.bmp", true, false},     // an unknown ending clears even a refill's id
	EndingCase{"picture.jpg", true, true}));

TEST_F(TextureTest, CountsLiveTexturesAndDeletesThemOnDestruction)
{
	const int nBefore = Texture::s_nTextureCount;
	GLuint nId;
	{
		Texture texture;
		unsigned char pixels[4 * 4 * 3] = {};
		texture.CreateTexture(Texture::Properties(), GL_RGB, 4, 4, pixels);
		nId = texture.nId;
		EXPECT_EQ(nBefore + 1, Texture::s_nTextureCount);
		EXPECT_TRUE(glIsTexture(nId));
	}
	EXPECT_EQ(nBefore, Texture::s_nTextureCount);
	EXPECT_FALSE(glIsTexture(nId));
}

TEST_F(TextureTest, ReleaseDeletesOnceAndLeavesAnEmptyRecord)
{
	const int nBefore = Texture::s_nTextureCount;
	Texture texture;
	unsigned char pixels[2 * 2 * 4] = {};
	texture.CreateTexture(Texture::Properties(), GL_RGBA, 2, 2, pixels);
	const GLuint nId = texture.nId;
	texture.Release();
	EXPECT_EQ(texture.nId, Texture::k_nNoTexture);
	EXPECT_FALSE(glIsTexture(nId));
	EXPECT_EQ(Texture::s_nTextureCount, nBefore);
	texture.Release();
	EXPECT_EQ(Texture::s_nTextureCount, nBefore) << "a second release counts nothing";
}

struct ChainCase
{
	int nFormat;
	int nWidth, nHeight;
	uint32_t nMinFilter;
	bool bHalve;
	std::vector<std::pair<int, int>> levels;
};

class TextureChain : public TextureTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(TextureChain, RecordsTheGivenSizeAndUploadsTheLevels)
{
	const ChainCase& c = GetParam();
	std::vector<unsigned char> pixels(static_cast<size_t>(c.nWidth) * c.nHeight * (c.nFormat == GL_RGB ? 3 : 4), 128);
	Texture::Properties p;
	p.nMinFilter = c.nMinFilter;
	if (c.bHalve)
		p.nFlags = Texture::k_nFlagHalve;
	Texture texture;
	texture.CreateTexture(p, c.nFormat, c.nWidth, c.nHeight, pixels.data());
	EXPECT_EQ(c.nWidth, texture.nWidth);
	EXPECT_EQ(c.nHeight, texture.nHeight);
	EXPECT_EQ(static_cast<uint32_t>(c.nFormat), texture.nFormat);
	EXPECT_EQ(c.levels, Levels());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextureChain, ::testing::Values(
	ChainCase{GL_RGBA, 256, 128, GL_LINEAR_MIPMAP_LINEAR, true,
		{{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
	ChainCase{GL_RGBA, 256, 128, GL_LINEAR, true, {{128, 64}}},
	ChainCase{GL_RGB, 4, 1, GL_LINEAR_MIPMAP_LINEAR, false, {{4, 1}, {2, 1}, {1, 1}}},
	ChainCase{GL_RGB, 8, 8, GL_NEAREST, false, {{8, 8}}},
	ChainCase{GL_RGB, 1, 1, GL_LINEAR_MIPMAP_NEAREST, true, {{1, 1}}}));

TEST_F(TextureTest, SamplingFollowsTheProperties)
{
	Texture::Properties p = Trilinear();
	p.nMagFilter = GL_NEAREST;
	p.nWrapS = GL_CLAMP_TO_EDGE;
	p.nWrapT = GL_MIRRORED_REPEAT;
	p.nMaxLevel = 3;
	p.fMaxAnisotropy = 4.0f;
	unsigned char pixels[16 * 16 * 3] = {};
	Texture texture;
	texture.CreateTexture(p, GL_RGB, 16, 16, pixels);

	GLint n = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &n);
	EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, n);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &n);
	EXPECT_EQ(GL_NEAREST, n);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &n);
	EXPECT_EQ(GL_CLAMP_TO_EDGE, n);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &n);
	EXPECT_EQ(GL_MIRRORED_REPEAT, n);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, &n);
	EXPECT_EQ(3, n);
	// As much anisotropy as asked for, within what the context is worth asking (one sample on the
	// software rasteriser, whose anisotropic filter can keep a draw going for good).
	GLfloat f = 0.0f;
	glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &f);
	EXPECT_EQ(std::min(4.0f, GLCapabilities_GetMaxAnisotropy()), f);
	p.fMaxAnisotropy = 16.0f;
	Texture::SetFiltering(p);
	glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &f);
	EXPECT_EQ(std::min(16.0f, GLCapabilities_GetMaxAnisotropy()), f);
	if (GLCapabilities_IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))))
	{
		EXPECT_EQ(1.0f, f);
	}

	// Without trilinear minification the level limit is lifted whatever the properties say.
	p.nMinFilter = GL_LINEAR_MIPMAP_NEAREST;
	Texture::SetFiltering(p);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, &n);
	EXPECT_EQ(1000, n);
}

TEST_F(TextureTest, MipLevelsOfRgbaWeightColourByAlpha)
{
	// Two opaque red texels and two transparent green ones: the mean stays red, alpha halves.
	unsigned char pixels[] = {
		255, 0, 0, 255,   0, 255, 0, 0,
		0, 255, 0, 0,     255, 0, 0, 255,
	};
	Texture texture;
	texture.CreateTexture(Trilinear(), GL_RGBA, 2, 2, pixels);
	EXPECT_TRUE(PixelNear(ReadLevel(1, 1, 1)[0], Rgba{255, 0, 0, 127}, 0));

	// All four transparent: colour 0 too.
	unsigned char clear[] = {
		255, 255, 255, 0,   10, 20, 30, 0,
		1, 2, 3, 0,         40, 50, 60, 0,
	};
	Texture cleared;
	cleared.CreateTexture(Trilinear(), GL_RGBA, 2, 2, clear);
	EXPECT_TRUE(PixelNear(ReadLevel(1, 1, 1)[0], Rgba{0, 0, 0, 0}, 0));
}

TEST_F(TextureTest, RgbMipLevelsAndHalvingAreTruncatingMeans)
{
	unsigned char pixels[] = {
		10, 20, 30,   11, 21, 31,   100, 0, 0,   100, 0, 0,
		12, 22, 32,   12, 22, 33,   100, 0, 0,   100, 0, 0,
	};
	Texture texture;
	texture.CreateTexture(Trilinear(), GL_RGB, 4, 2, pixels);
	const std::vector<Rgba> level1 = ReadLevel(1, 2, 1);
	EXPECT_TRUE(PixelNear(level1[0], Rgba{11, 21, 31, 255}, 0));   // 45 / 4, 85 / 4, 126 / 4
	EXPECT_TRUE(PixelNear(level1[1], Rgba{100, 0, 0, 255}, 0));
	EXPECT_TRUE(PixelNear(ReadLevel(2, 1, 1)[0], Rgba{55, 10, 15, 255}, 0));
}

TEST_F(TextureTest, LuminanceAlphaTakesBlueAndAlphaAndRoundsMipAlpha)
{
	unsigned char pixels[] = {
		1, 2, 200, 1,   9, 9, 100, 1,
		7, 7, 50, 1,    5, 5, 255, 0,
	};
	Texture::Properties p = Trilinear();
	p.nFlags = Texture::k_nFlagLuminanceAlpha;
	Texture texture;
	texture.CreateTexture(p, GL_RGBA, 2, 2, pixels);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGBA), texture.nFormat);
	EXPECT_EQ(GL_LUMINANCE_ALPHA, InternalFormat(GL_TEXTURE_2D, 0));

	const std::vector<Rgba> level0 = ReadLevel(0, 2, 2);
	EXPECT_TRUE(PixelNear(Texel(level0, 2, 2, 0, 0), Rgba{200, 200, 200, 1}, 0));
	EXPECT_TRUE(PixelNear(Texel(level0, 2, 2, 1, 1), Rgba{255, 255, 255, 0}, 0));
	// Luminance (200 + 100 + 50) / 3 weighted by alpha; alpha (3 + 2) / 4 = 1, where the RGBA
	// filter would truncate to 0.
	EXPECT_TRUE(PixelNear(ReadLevel(1, 1, 1)[0], Rgba{116, 116, 116, 1}, 0));
}

TEST_F(TextureTest, TintModesRecolourRgb)
{
	struct { int nMode; Rgba expected; } cases[] = {
		{1, {78, 156, 46, 255}},     // (G, R, B) x 200 / 256
		{2, {195, 156, 46, 255}},    // (R x 250, R x 200, B x 200) / 256
		{3, {200, 100, 60, 255}},    // unknown modes change nothing
	};
	for (const auto& c : cases)
	{
		unsigned char pixels[] = {200, 100, 60};
		Texture::Properties p;
		p.nFlags = Texture::k_nFlagTint;
		p.nTintMode = c.nMode;
		Texture texture;
		texture.CreateTexture(p, GL_RGB, 1, 1, pixels);
		EXPECT_TRUE(PixelNear(ReadLevel(0, 1, 1)[0], c.expected, 0)) << "mode " << c.nMode;
	}
}

TEST_F(TextureTest, ColourMultipliersScaleRgbaIn256ths)
{
	unsigned char pixels[] = {200, 100, 60, 255};
	Texture::Properties p;
	p.nColourMultipliers[0] = 128;
	p.nColourMultipliers[1] = 512;   // saturates
	p.nColourMultipliers[3] = 64;
	Texture texture;
	texture.CreateTexture(p, GL_RGBA, 1, 1, pixels);
	EXPECT_TRUE(PixelNear(ReadLevel(0, 1, 1)[0], Rgba{100, 200, 60, 63}, 0));
}

TEST_F(TextureTest, RefillWritesIntoTheBoundTargetAndKeepsTheRecord)
{
	GLuint nOwn = 0;
	glGenTextures(1, &nOwn);
	glBindTexture(GL_TEXTURE_2D, nOwn);
	const int nBefore = Texture::s_nTextureCount;

	Texture texture;
	texture.nId = 1234;
	texture.nWidth = 7;
	Texture::Properties p;
	p.nFlags = Texture::k_nFlagRefill;
	p.nTarget = GL_TEXTURE_2D;
	unsigned char pixels[] = {1, 2, 3, 4, 5, 6};
	texture.CreateTexture(p, GL_RGB, 2, 1, pixels);
	EXPECT_EQ(1234u, texture.nId);
	EXPECT_EQ(7, texture.nWidth);
	EXPECT_EQ(nBefore, Texture::s_nTextureCount);
	EXPECT_EQ((std::pair<int, int>{2, 1}), LevelSize(GL_TEXTURE_2D, 0));
	texture.nId = Texture::k_nNoTexture;
	glDeleteTextures(1, &nOwn);
}

TEST_F(TextureTest, JpegLoadsPaddedAndPngLoadsAsRgba)
{
	ASSERT_TRUE(folders.WriteBundle("res/wide.jpg", FlatJpeg(100, 60, 250, 250, 250)));
	ASSERT_TRUE(folders.WriteBundle("res/spot.png", FlatPng(3, 5, Rgba{1, 2, 3, 4})));

	Texture jpeg;
	jpeg.Load("wide.jpg", Texture::Properties());
	EXPECT_EQ(128, jpeg.nWidth);
	EXPECT_EQ(64, jpeg.nHeight);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGB), jpeg.nFormat);

	Texture::Properties alpha;
	alpha.nFlags = Texture::k_nFlagJpegAlpha;
	Texture jpegAlpha;
	jpegAlpha.Load("wide.jpg", alpha);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGBA), jpegAlpha.nFormat);
	const std::vector<Rgba> texels = ReadLevel(0, 128, 64);
	EXPECT_TRUE(PixelNear(Texel(texels, 128, 64, 10, 10), Rgba{250, 250, 250, 250}, 2));
	EXPECT_TRUE(PixelNear(Texel(texels, 128, 64, 110, 10), Rgba{0, 0, 0, 0}, 0));

	Texture png;
	png.Load("spot.png", Texture::Properties());
	EXPECT_EQ(3, png.nWidth);
	EXPECT_EQ(5, png.nHeight);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGBA), png.nFormat);

	Texture missing;
	missing.Load("absent.png", Texture::Properties());
	EXPECT_EQ(Texture::k_nNoTexture, missing.nId);
	EXPECT_EQ(0, missing.nWidth);
}

TEST_F(TextureTest, PackedPicturesAreReadThroughTheirHeader)
{
	ASSERT_TRUE(folders.WriteBundle("res/packed.png", folders.PackedFile("packed.png", FlatPng(2, 2, Rgba{9, 8, 7, 6}))));
	ASSERT_TRUE(folders.WriteBundle("res/wrongname.png", folders.PackedFile("other.png", FlatPng(2, 2, Rgba{9, 8, 7, 6}))));
	Texture::Properties p;
	p.nFlags = Texture::k_nFlagPacked;

	Texture packed;
	packed.Load("packed.png", p);
	ASSERT_NE(Texture::k_nNoTexture, packed.nId);
	EXPECT_TRUE(PixelNear(ReadLevel(0, 2, 2)[0], Rgba{9, 8, 7, 6}, 0));

	Texture wrong;
	wrong.Load("wrongname.png", p);
	EXPECT_EQ(Texture::k_nNoTexture, wrong.nId);

	Texture plainAsPacked;
	ASSERT_TRUE(folders.WriteBundle("res/plain.png", FlatPng(2, 2, Rgba{9, 8, 7, 6})));
	plainAsPacked.Load("plain.png", p);
	EXPECT_EQ(Texture::k_nNoTexture, plainAsPacked.nId);
}

TEST_F(TextureTest, JpegWithAlphaTakesAlphaFromTheSecondPicturesRed)
{
	ASSERT_TRUE(folders.WriteBundle("res/colour.jpg", FlatJpeg(16, 16, 40, 80, 160)));
	ASSERT_TRUE(folders.WriteBundle("res/mask.jpg", FlatJpeg(16, 16, 200, 0, 0)));
	ASSERT_TRUE(folders.WriteBundle("res/small_mask.jpg", FlatJpeg(8, 8, 200, 0, 0)));

	Texture texture;
	texture.LoadFromJpgWithAlpha("colour.jpg", "mask.jpg", Texture::Properties());
	ASSERT_NE(Texture::k_nNoTexture, texture.nId);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGBA), texture.nFormat);
	EXPECT_TRUE(PixelNear(ReadLevel(0, 16, 16)[100], Rgba{40, 80, 160, 200}, 3));

	// A smaller alpha picture covers only its own area; nothing is read past it.
	Texture partial;
	partial.LoadFromJpgWithAlpha("colour.jpg", "small_mask.jpg", Texture::Properties());
	const std::vector<Rgba> texels = ReadLevel(0, 16, 16);
	EXPECT_NEAR(200, Texel(texels, 16, 16, 2, 2).a, 3);
	EXPECT_EQ(0, Texel(texels, 16, 16, 12, 2).a);

	// Either picture missing: the record is left as it was.
	Texture untouched;
	untouched.nWidth = 5;
	untouched.LoadFromJpgWithAlpha("colour.jpg", "absent.jpg", Texture::Properties());
	untouched.LoadFromJpgWithAlpha("absent.jpg", "mask.jpg", Texture::Properties());
	EXPECT_EQ(Texture::k_nNoTexture, untouched.nId);
	EXPECT_EQ(5, untouched.nWidth);
}

TEST_F(TextureTest, TexFilesLoadOnlyWithAZeroTrailer)
{
	const std::string header = U32Bytes(GL_RGB) + U32Bytes(2) + U32Bytes(1);
	ASSERT_TRUE(folders.WriteBundle("res/good.tex", header + std::string("\x0A\x14\x1E\x28\x32\x3C", 6) + std::string(2, '\0')));
	ASSERT_TRUE(folders.WriteBundle("res/bad.tex", header + std::string("\x0A\x14\x1E\x28\x32\x3C", 6) + std::string("\0\1", 2)));
	// Claims 5000 x 1 and holds all of it: still refused, above the size limit.
	ASSERT_TRUE(folders.WriteBundle("res/huge.tex", U32Bytes(GL_RGB) + U32Bytes(5000) + U32Bytes(1) + std::string(15000, '\x7F') + std::string(2, '\0')));

	Texture good;
	good.Load("good.tex", Texture::Properties());
	ASSERT_NE(Texture::k_nNoTexture, good.nId);
	EXPECT_EQ(2, good.nWidth);
	EXPECT_TRUE(PixelNear(ReadLevel(0, 2, 1)[1], Rgba{40, 50, 60, 255}, 0));

	Texture bad;
	bad.Load("bad.tex", Texture::Properties());
	EXPECT_EQ(Texture::k_nNoTexture, bad.nId);

	Texture huge;
	huge.Load("huge.tex", Texture::Properties());
	EXPECT_EQ(Texture::k_nNoTexture, huge.nId);
}

// GL's default row alignment of 4 must neither shear nor over-read the tightly packed rows of an
// RGB picture or of a small decoded level, and the caller's setting is kept.
TEST_F(TextureTest, UploadsDoNotRelyOnTheGlobalRowAlignment)
{
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	std::string pixels;
	for (int i = 0; i < 6; ++i)
		pixels += std::string{char(10 + i), char(100 + i), char(200 + i)};
	ASSERT_TRUE(folders.WriteBundle("res/odd.tex", U32Bytes(GL_RGB) + U32Bytes(3) + U32Bytes(2) + pixels + std::string(2, '\0')));
	Texture odd;
	odd.Load("odd.tex", Texture::Properties());
	ASSERT_NE(Texture::k_nNoTexture, odd.nId);
	const std::vector<Rgba> texels = ReadLevel(0, 3, 2);
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 3; ++x)
		{
			const int i = y * 3 + x;
			EXPECT_TRUE(PixelNear(Texel(texels, 3, 2, x, y), Rgba{uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), 255}, 0))
				<< x << ", " << y;
		}
	GLint nAlignment = 0;
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
	EXPECT_EQ(4, nAlignment);

	// The 2 x 2 level of a decoded RGB chain has rows of 6 bytes.
	PvrFile chain;
	chain.nWidth = 8;
	chain.nHeight = 8;
	chain.colours = {{31, 0, 0, 0}, {0, 31, 0, 0}, {4, 16, 15, 0}, {0, 0, 15, 0}};
	ASSERT_TRUE(folders.WriteBundle("res/small.pvr", chain.Bytes()));
	Texture small;
	small.Load("small.pvr", Trilinear());
	ASSERT_NE(Texture::k_nNoTexture, small.nId);
	for (const Rgba& texel : ReadLevel(2, 2, 2))
		EXPECT_TRUE(PixelNear(texel, PvrColour(chain.colours[2]), 0));
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &nAlignment);
	EXPECT_EQ(4, nAlignment);
}

TEST_F(TextureTest, PvrLevelsHaveMinimumSizes)
{
	EXPECT_EQ(32, Pvr_LevelSize(4, 4, 4));    // the data of 8 x 8
	EXPECT_EQ(32, Pvr_LevelSize(8, 8, 2));    // the data of 16 x 8
	EXPECT_EQ(32, Pvr_LevelSize(1, 1, 4));
	EXPECT_EQ(64, Pvr_LevelSize(16, 16, 2));
	EXPECT_EQ(512, Pvr_LevelSize(32, 32, 4));

	for (bool bTwoBit : {false, true})
	{
		PvrFile file;
		file.nWidth = 32;
		file.nHeight = 8;
		file.bTwoBit = bTwoBit;
		ASSERT_TRUE(folders.WriteBundle("res/chain.pvr", file.Bytes()));
		Texture texture;
		texture.Load("chain.pvr", Trilinear());
		ASSERT_NE(Texture::k_nNoTexture, texture.nId);
		EXPECT_EQ(static_cast<uint32_t>(GL_RGB), texture.nFormat);
		const std::vector<std::pair<int, int>> expected = {{32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
		EXPECT_EQ(expected, Levels()) << bTwoBit;
		EXPECT_TRUE(PixelNear(ReadLevel(5, 1, 1)[0], PvrColour(Rgba{31, 0, 0, 0}), 0));
	}
}

TEST_F(TextureTest, HalvedPvrStartsAtTheFilesSecondLevel)
{
	PvrFile file;
	file.nWidth = 512;
	file.nHeight = 512;
	file.colours = {{31, 0, 0, 0}, {0, 31, 0, 0}, {0, 0, 15, 0}, {31, 31, 0, 0}};
	ASSERT_TRUE(folders.WriteBundle("res/big.pvr", file.Bytes()));

	Texture::Properties p = Trilinear();
	p.nFlags = Texture::k_nFlagHalve;
	Texture texture;
	texture.Load("big.pvr", p);
	ASSERT_NE(Texture::k_nNoTexture, texture.nId);
	EXPECT_EQ(256, texture.nWidth);
	EXPECT_EQ(256, texture.nHeight);
	EXPECT_EQ((std::pair<int, int>{256, 256}), LevelSize(GL_TEXTURE_2D, 0));
	EXPECT_EQ((std::pair<int, int>{1, 1}), LevelSize(GL_TEXTURE_2D, 8));
	EXPECT_TRUE(PixelNear(ReadLevel(0, 4, 4)[5], PvrColour(file.colours[1]), 0));
	EXPECT_TRUE(PixelNear(ReadLevel(1, 4, 4)[5], PvrColour(file.colours[2]), 0));

	// The same through the largest-level width, down to 64.
	Texture::Properties largest = Trilinear();
	largest.nLargestLevelWidth = 64;
	Texture smaller;
	smaller.Load("big.pvr", largest);
	EXPECT_EQ(64, smaller.nWidth);
	EXPECT_TRUE(PixelNear(ReadLevel(0, 4, 4)[5], PvrColour(file.colours[3]), 0));
}

TEST_F(TextureTest, PvrWithoutLevelsIsSampledLinearAndAlphaFollowsTheMask)
{
	PvrFile file;
	file.bMipMaps = false;
	file.bAlpha = true;
	ASSERT_TRUE(folders.WriteBundle("res/single.pvr", file.Bytes()));
	Texture texture;
	texture.Load("single.pvr", Trilinear());
	ASSERT_NE(Texture::k_nNoTexture, texture.nId);
	EXPECT_EQ(static_cast<uint32_t>(GL_RGBA), texture.nFormat);
	GLint nMin = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMin);
	EXPECT_EQ(GL_LINEAR, nMin);
	EXPECT_EQ(1u, Levels().size());
	// Nor does a filter that reads the nearest level leave the single level incomplete.
	Texture nearestLevel;
	Texture::Properties oneLevel = Trilinear();
	oneLevel.nMinFilter = GL_LINEAR_MIPMAP_NEAREST;
	nearestLevel.Load("single.pvr", oneLevel);
	ASSERT_NE(Texture::k_nNoTexture, nearestLevel.nId);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMin);
	EXPECT_EQ(GL_LINEAR, nMin);

	// With a plain linear filter only level 0 is read, whatever the file holds.
	PvrFile chain;
	ASSERT_TRUE(folders.WriteBundle("res/chain.pvr", chain.Bytes()));
	Texture linear;
	linear.Load("chain.pvr", Texture::Properties());
	EXPECT_EQ(1u, Levels().size());
}

// Levels above the highest one trilinear filtering samples are neither decoded nor uploaded.
TEST_F(TextureTest, PvrLevelsAboveTheHighestSampledAreLeftOut)
{
	ASSERT_TRUE(isExtensionSupported("GL_APPLE_texture_max_level"));
	PvrFile chain;
	chain.colours = {{31, 0, 0, 0}, {0, 31, 0, 0}, {0, 0, 15, 0}};
	ASSERT_TRUE(folders.WriteBundle("res/chain.pvr", chain.Bytes()));
	struct { int nMaxLevel; size_t nLevels; } cases[] = {{0, 1}, {1, 2}, {999, 7}, {1000, 7}};
	for (const auto& c : cases)
	{
		Texture::Properties p = Trilinear();
		p.nMaxLevel = c.nMaxLevel;
		Texture texture;
		texture.Load("chain.pvr", p);
		ASSERT_NE(Texture::k_nNoTexture, texture.nId);
		EXPECT_EQ(c.nLevels, Levels().size()) << c.nMaxLevel;
		if (c.nLevels >= 2)
		{
			EXPECT_TRUE(PixelNear(ReadLevel(1, 4, 4)[5], PvrColour(chain.colours[1]), 0)) << c.nMaxLevel;
		}
	}
}

struct DamagedPvrCase
{
	const char* szLabel;
	PvrFile file;
	size_t nLevels;   // 0: no texture at all
};

class DamagedPvr : public TextureTest, public ::testing::WithParamInterface<DamagedPvrCase> {};

TEST_P(DamagedPvr, LoadsOnlyWhatTheFileHolds)
{
	const DamagedPvrCase& c = GetParam();
	ASSERT_TRUE(folders.WriteBundle("res/damaged.pvr", c.file.Bytes()));
	Texture texture;
	texture.Load("damaged.pvr", Trilinear());
	if (c.nLevels == 0)
	{
		EXPECT_EQ(Texture::k_nNoTexture, texture.nId);
		EXPECT_EQ(0, texture.nWidth);
	}
	else
	{
		ASSERT_NE(Texture::k_nNoTexture, texture.nId);
		EXPECT_EQ(c.nLevels, Levels().size());
	}

	// The same file loaded in steps: the damage shows at the start, the levels at the end.
	Texture stepped;
	stepped.BeginLoad("damaged.pvr", Trilinear());
	EXPECT_EQ(texture.nId == Texture::k_nNoTexture, stepped.nId == Texture::k_nNoTexture);
	EXPECT_EQ(texture.nWidth, stepped.nWidth);
	int nSteps = 0;
	while (!stepped.ContinueLoad(100) && nSteps < 1000)
		++nSteps;
	if (c.nLevels != 0)
	{
		EXPECT_EQ(c.nLevels, Levels().size());
	}
}

PvrFile Damaged(void (*pfnDamage)(PvrFile&))
{
	PvrFile file;
	pfnDamage(file);
	return file;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPvr, ::testing::Values(
	DamagedPvrCase{"intact", PvrFile(), 7},
	DamagedPvrCase{"last levels cut off", Damaged([](PvrFile& f) { f.nCut = 32 * 3; }), 4},
	DamagedPvrCase{"data size beyond the file", Damaged([](PvrFile& f) { f.nDataSizeOverride = 0xFFFFFF00; f.nCut = 32 * 3; }), 4},
	DamagedPvrCase{"first level incomplete", Damaged([](PvrFile& f) { f.nCut = 2716; }), 0},
	DamagedPvrCase{"header only", Damaged([](PvrFile& f) { f.nCut = 2816; }), 0},
	DamagedPvrCase{"shorter than a header", Damaged([](PvrFile& f) { f.nCut = 2816 + 10; }), 0},
	DamagedPvrCase{"header size past the end", Damaged([](PvrFile& f) { f.nHeaderSizeOverride = 100000; }), 0},
	DamagedPvrCase{"header size unaligned", Damaged([](PvrFile& f) { f.nHeaderSizeOverride = 53; }), 0},
	DamagedPvrCase{"header size too small", Damaged([](PvrFile& f) { f.nHeaderSizeOverride = 8; }), 0},
	DamagedPvrCase{"wider than 4096", Damaged([](PvrFile& f) { f.nWidthOverride = 8192; }), 0},
	DamagedPvrCase{"width not a power of two", Damaged([](PvrFile& f) { f.nWidthOverride = 48; }), 0},
	DamagedPvrCase{"zero width", Damaged([](PvrFile& f) { f.nWidthOverride = 0; }), 0},
	DamagedPvrCase{"bits disagree with the format", Damaged([](PvrFile& f) { f.nBitsOverride = 1; }), 0},
	DamagedPvrCase{"unknown format", Damaged([](PvrFile& f) { f.nFormatOverride = 0x0D; }), 0}),
	[](const ::testing::TestParamInfo<DamagedPvrCase>& info) {
		std::string name = info.param.szLabel;
		for (char& c : name)
			if (!isalnum(static_cast<unsigned char>(c)))
				c = '_';
		return name;
	});

struct PvrStepsCase
{
	const char* szName;
	bool bTwoBit;
	bool bAlpha;
	int nTexels;   // a step's share
	int nMinSteps;
};

class PvrSteps : public TextureTest, public ::testing::WithParamInterface<PvrStepsCase> {};

// A picture loaded in steps of any share ends with the texels of every level a whole load gives,
// and tells its size and format from its first call.
TEST_P(PvrSteps, EndWithTheWholeLoadsTexels)
{
	const PvrStepsCase& c = GetParam();
	PvrFile file;
	file.nWidth = 128;
	file.nHeight = 128;
	file.bTwoBit = c.bTwoBit;
	file.bAlpha = c.bAlpha;
	file.nNoiseSeed = 12345;
	ASSERT_TRUE(folders.WriteBundle("res/noise.pvr", file.Bytes()));
	Texture whole;
	whole.Load("noise.pvr", Trilinear());
	ASSERT_NE(Texture::k_nNoTexture, whole.nId);
	std::vector<std::vector<Rgba>> wholeLevels;
	for (int nLevel = 0, nSide = 128; nSide >= 1; ++nLevel, nSide /= 2)
		wholeLevels.push_back(ReadLevel(nLevel, nSide, nSide));

	Texture stepped;
	stepped.BeginLoad("noise.pvr", Trilinear());
	ASSERT_NE(Texture::k_nNoTexture, stepped.nId);
	EXPECT_EQ(whole.nWidth, stepped.nWidth);
	EXPECT_EQ(whole.nFormat, stepped.nFormat);
	int nSteps = 1;
	// Other GL work between the steps, on another texture.
	while (!stepped.ContinueLoad(c.nTexels))
	{
		EXPECT_TRUE(stepped.IsLoading());
		glBindTexture(GL_TEXTURE_2D, whole.nId);
		ASSERT_LT(++nSteps, 10000);
	}
	EXPECT_FALSE(stepped.IsLoading());
	EXPECT_GE(nSteps, c.nMinSteps);
	glBindTexture(GL_TEXTURE_2D, stepped.nId);
	ASSERT_EQ(whole.nId == stepped.nId, false);
	EXPECT_EQ(Levels().size(), wholeLevels.size());
	for (int nLevel = 0, nSide = 128; nSide >= 1; ++nLevel, nSide /= 2)
	{
		const std::vector<Rgba> texels = ReadLevel(nLevel, nSide, nSide);
		ASSERT_EQ(texels.size(), wholeLevels[size_t(nLevel)].size());
		EXPECT_EQ(0, memcmp(texels.data(), wholeLevels[size_t(nLevel)].data(), texels.size() * sizeof(Rgba))) << "level " << nLevel;
	}
}

// A 128 x 128 picture: with a share of 1000 texels its three largest levels take a call for their
// storage, one for their decode and bands of 7, 15 and 31 rows (19 + 5 + 2 calls).
INSTANTIATE_TEST_SUITE_P(Table, PvrSteps, ::testing::Values(
	PvrStepsCase{"BandsOfRows", false, false, 1000, 3 * 2 + 19 + 5 + 2},
	// Every level but the last in pieces of a row.
	PvrStepsCase{"ARowAStepWithAlpha", false, true, 1, 7 * 2 + 128 + 64 + 32 + 16 + 8 + 4 + 2},
	PvrStepsCase{"TwoBitLevelsWholeAfterTheFirst", true, false, 16384, 2},
	PvrStepsCase{"AllInOneStep", false, true, 1 << 30, 1}),
	[](const auto& info) { return std::string(info.param.szName); });

// A picture without alpha goes up from the decoder's RGBA made opaque, a band at a time when loaded
// in steps: every level of a noisy file, whole and in bands down to 1 x 1 (a band of one or two
// texels), holds the decoder's own colours, opaque, though the decoder leaves some of its alpha below
// opaque; the texture stays recorded as RGB.
TEST_F(TextureTest, PvrRgbLevelsHoldTheDecodersColours)
{
	PvrFile file;
	file.nWidth = 128;
	file.nHeight = 32;
	file.nNoiseSeed = 777;
	const std::string bytes = file.Bytes();
	ASSERT_TRUE(folders.WriteBundle("res/rgb.pvr", bytes));

	struct { const char* szName; int nTexels; } cases[] = {{"whole", 1 << 30}, {"a row a step", 1}, {"bands of 1000 texels", 1000}};
	for (const auto& c : cases)
	{
		Texture texture;
		texture.BeginLoad("rgb.pvr", Trilinear());
		ASSERT_NE(Texture::k_nNoTexture, texture.nId) << c.szName;
		ASSERT_EQ(static_cast<uint32_t>(GL_RGB), texture.nFormat);
		int nSteps = 0;
		while (!texture.ContinueLoad(c.nTexels))
			ASSERT_LT(++nSteps, 10000) << c.szName;
		glBindTexture(GL_TEXTURE_2D, texture.nId);

		size_t nOffset = k_nPvrHeaderSize;
		for (int nLevel = 0, w = 128, h = 32;; ++nLevel, w = std::max(w / 2, 1), h = std::max(h / 2, 1))
		{
			std::vector<unsigned char> decoded(static_cast<size_t>(w) * h * 4);
			Texture::DecompressPVRTC(reinterpret_cast<const AMTC_BLOCK_STRUCT*>(bytes.data() + nOffset), false, w, h, decoded.data());
			nOffset += static_cast<size_t>(Pvr_LevelSize(w, h, 4));
			if (nLevel == 0)
			{
				int nTranslucent = 0;
				for (size_t i = 3; i < decoded.size(); i += 4)
					nTranslucent += decoded[i] < 255 ? 1 : 0;
				ASSERT_GT(nTranslucent, 0) << "the noise should hold translucent blocks";
			}
			const std::vector<Rgba> texels = ReadLevel(nLevel, w, h);
			int nWrong = 0;
			for (int y = 0; y < h; ++y)
			{
				for (int x = 0; x < w; ++x)
				{
					const unsigned char* pDecoded = decoded.data() + (static_cast<size_t>(y) * w + x) * 4;
					const Rgba expected{pDecoded[0], pDecoded[1], pDecoded[2], 255};
					nWrong += PixelNear(Texel(texels, w, h, x, y), expected, 0) ? 0 : 1;
				}
			}
			EXPECT_EQ(0, nWrong) << c.szName << ", level " << nLevel << " (" << w << " x " << h << ")";
			if (w == 1 && h == 1)
				break;
		}
		EXPECT_EQ(static_cast<uint32_t>(GL_RGB), texture.nFormat) << c.szName;
	}
}

// While decodes are kept, a level larger than a step's share is decoded whole, or copied from a
// kept decode, and still goes up a band of rows a call: both loads end with the whole load's texels,
// with and without alpha.
TEST_F(TextureTest, StepsWhileDecodesAreKeptEndWithTheWholeLoadsTexels)
{
	for (const bool bAlpha : {false, true})
	{
		PvrFile file;
		file.nWidth = 128;
		file.nHeight = 128;
		file.bAlpha = bAlpha;
		file.nNoiseSeed = 321;
		ASSERT_TRUE(folders.WriteBundle("res/kept.pvr", file.Bytes()));
		Texture whole;
		whole.Load("kept.pvr", Trilinear());
		ASSERT_NE(Texture::k_nNoTexture, whole.nId);
		const std::vector<Rgba> wholeLevel = ReadLevel(0, 128, 128);

		struct Kept
		{
			Kept() { Texture::KeepDecodes(true, size_t(1) << 20); }
			~Kept() { Texture::KeepDecodes(false); }
		} kept;
		for (const char* szPass : {"decoded", "kept"})
		{
			Texture stepped;
			stepped.BeginLoad("kept.pvr", Trilinear());
			int nSteps = 1;
			while (!stepped.ContinueLoad(1000) && nSteps < 10000)
				++nSteps;
			EXPECT_GT(nSteps, 20) << szPass;
			glBindTexture(GL_TEXTURE_2D, stepped.nId);
			const std::vector<Rgba> level = ReadLevel(0, 128, 128);
			ASSERT_EQ(level.size(), wholeLevel.size());
			EXPECT_EQ(0, memcmp(level.data(), wholeLevel.data(), level.size() * sizeof(Rgba))) << szPass << (bAlpha ? ", alpha" : "");
		}
	}
}

// The storage's pages are touched in the time the caller's call has left: given none, each call
// touches one stretch of them, so the load takes more calls than one given the warmer's whole time,
// and both end with the whole load's levels (those the target can show: 128 x 128 and below).
TEST_F(TextureTest, AStepGivenNoTimeToWarmTouchesAStretchACall)
{
	PvrFile file;
	file.nWidth = 512;
	file.nHeight = 512;
	file.nNoiseSeed = 99;
	ASSERT_TRUE(folders.WriteBundle("res/large.pvr", file.Bytes()));
	Texture whole;
	whole.Load("large.pvr", Trilinear());
	ASSERT_NE(Texture::k_nNoTexture, whole.nId);
	std::vector<std::vector<Rgba>> wholeLevels;
	for (int nLevel = 2, nSide = 128; nSide >= 1; ++nLevel, nSide /= 2)
		wholeLevels.push_back(ReadLevel(nLevel, nSide, nSide));

	struct LongWarm
	{
		LongWarm() { PageWarmer::s_nMicrosecondsPerCall = 60 * 1000 * 1000; }
		~LongWarm() { PageWarmer::s_nMicrosecondsPerCall = nSaved; }
		const int nSaved = PageWarmer::s_nMicrosecondsPerCall;
	} longWarm;
	int pnCalls[2] = {};
	for (const int nWarmTime : {60 * 1000 * 1000, 0})
	{
		Texture stepped;
		stepped.BeginLoad("large.pvr", Trilinear());
		int& nCalls = pnCalls[nWarmTime == 0];
		nCalls = 1;
		while (!stepped.ContinueLoad(64 * 1024, nWarmTime) && nCalls < 10000)
			++nCalls;
		glBindTexture(GL_TEXTURE_2D, stepped.nId);
		for (int nLevel = 2, nSide = 128; nSide >= 1; ++nLevel, nSide /= 2)
		{
			const std::vector<Rgba> texels = ReadLevel(nLevel, nSide, nSide);
			const std::vector<Rgba>& expected = wholeLevels[size_t(nLevel - 2)];
			ASSERT_EQ(texels.size(), expected.size());
			EXPECT_EQ(0, memcmp(texels.data(), expected.data(), texels.size() * sizeof(Rgba))) << "level " << nLevel << ", " << nWarmTime << " us";
		}
	}
	// 1.4 MiB of storage in stretches of 64 KiB; nothing to warm where the heap gives pages back.
	if (HeapPages_KeepFreed())
		EXPECT_GE(pnCalls[1], pnCalls[0] + 20);
	else
		EXPECT_EQ(pnCalls[1], pnCalls[0]);
}

// A load dropped half way leaves nothing behind, and a texture can load again after it.
TEST_F(TextureTest, AReleasedLoadInStepsIsDropped)
{
	PvrFile file;
	file.nNoiseSeed = 7;
	ASSERT_TRUE(folders.WriteBundle("res/noise.pvr", file.Bytes()));
	const int nTexturesBefore = Texture::s_nTextureCount;
	Texture texture;
	texture.BeginLoad("noise.pvr", Trilinear());
	EXPECT_FALSE(texture.ContinueLoad(10));
	texture.Release();
	EXPECT_FALSE(texture.IsLoading());
	EXPECT_TRUE(texture.ContinueLoad(10)) << "nothing left to load";
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesBefore);
	texture.BeginLoad("noise.pvr", Trilinear());
	EXPECT_FALSE(texture.ContinueLoad(10));
	// and deleted half way, as a park's textures are when its load stops.
}

TEST_F(TextureTest, PackedPvrNeedsItsTrailer)
{
	PvrFile file;
	file.nWidth = 16;
	file.nHeight = 16;
	std::string packed = folders.PackedFile("packed.pvr", file.Bytes());
	ASSERT_TRUE(folders.WriteBundle("res/packed.pvr", packed));
	packed[packed.size() - 1] ^= 0x55;
	ASSERT_TRUE(folders.WriteBundle("res/broken.pvr", packed));
	Texture::Properties p = Trilinear();
	p.nFlags = Texture::k_nFlagPacked;

	Texture good;
	good.Load("packed.pvr", p);
	ASSERT_NE(Texture::k_nNoTexture, good.nId);
	EXPECT_EQ(5u, Levels().size());

	Texture broken;
	broken.Load("broken.pvr", p);
	EXPECT_EQ(Texture::k_nNoTexture, broken.nId);
}

TEST_F(TextureTest, EncodedFixtureLoadsThroughTheSoftwareDecoder)
{
	const std::string fixtures = std::string(TestBuild_BinaryDir()) + "/generated/fixtures/media/";
	for (const char* szName : {"pvrtc_gradient_4bpp.pvr", "pvrtc_alpha_2bpp.pvr"})
	{
		const std::string bytes = TempFolders::ReadFile(fixtures + szName);
		ASSERT_FALSE(bytes.empty()) << szName;
		ASSERT_TRUE(folders.WriteBundle(std::string("res/") + szName, bytes));
		Texture texture;
		texture.Load(szName, Trilinear());
		ASSERT_NE(Texture::k_nNoTexture, texture.nId);
		EXPECT_EQ(64, texture.nWidth);
		EXPECT_EQ(7u, Levels().size());
	}
}

TEST_F(TextureTest, CubeMapFacesComeFromTheirArguments)
{
	const Rgba colours[6] = {
		{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
		{255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
	};
	const char* szNames[6] = {"face1.png", "face2.png", "face3.png", "face4.png", "face5.png", "face6.png"};
	for (int i = 0; i < 6; ++i)
		ASSERT_TRUE(folders.WriteBundle(std::string("res/") + szNames[i], FlatPng(4, 4, colours[i])));

	const int nBefore = Texture::s_nTextureCount;
	Texture cube;
	cube.LoadCubeMap(szNames[0], szNames[1], szNames[2], szNames[3], szNames[4], szNames[5], 0);
	ASSERT_NE(Texture::k_nNoTexture, cube.nId);
	EXPECT_EQ(nBefore + 1, Texture::s_nTextureCount);
	GLint nBound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &nBound);
	EXPECT_EQ(static_cast<GLint>(cube.nId), nBound);

	// +X, -X, +Y, -Y, +Z, -Z from the fourth, third, fifth, sixth, first and second names.
	const int nSource[6] = {3, 2, 4, 5, 0, 1};
	for (int nFace = 0; nFace < 6; ++nFace)
	{
		EXPECT_EQ((std::pair<int, int>{4, 4}), LevelSize(GL_TEXTURE_CUBE_MAP_POSITIVE_X + nFace, 0));
		EXPECT_TRUE(PixelNear(ReadLevel(0, 4, 4, nFace)[5], colours[nSource[nFace]], 0)) << "face " << nFace;
	}

	// A face with an unknown ending leaves that face empty but the cube map intact.
	Texture partial;
	partial.LoadCubeMap(szNames[0], szNames[1], "face3.bmp", szNames[3], szNames[4], szNames[5], 0);
	EXPECT_NE(Texture::k_nNoTexture, partial.nId);
	EXPECT_EQ((std::pair<int, int>{0, 0}), LevelSize(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 0));
}

TEST_F(TextureTest, ExtensionsMatchAsWholeWords)
{
	const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
	ASSERT_NE(std::string::npos, extensions.find("GL_OES_depth24"));
	EXPECT_TRUE(isExtensionSupported("GL_OES_depth24"));
	EXPECT_TRUE(isExtensionSupported("GL_EXT_texture_filter_anisotropic"));
	// "GL_OES_depth" only begins longer names.
	EXPECT_FALSE(isExtensionSupported("GL_OES_depth"));
	EXPECT_FALSE(isExtensionSupported("OES_depth24"));
	EXPECT_FALSE(isExtensionSupported("GL_OES_depth24 GL_OES_depth_texture"));
	EXPECT_FALSE(isExtensionSupported(""));
	EXPECT_FALSE(isExtensionSupported("GL_IMG_texture_compression_pvrtc"));
}

}
