/*
 * Draws a sky box into a 64 x 64 target and checks the pixels read back, so a wrong face,
 * orientation or depth shows up as a wrong colour. SetUp writes the real shaders and five
 * single-coloured PNGs into a temporary bundle, then sets the projection. A test loads the faces
 * with Load, builds a view matrix, renders, and compares single pixels or whole pictures. The
 * bundle must be written before Load, because the pictures and shaders are found there.
 */
#include "media/FilePaths.h"
#include "media/MatrixStack.h"
#include "media/SkyBox.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <lodepng.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

const Rgba k_faceColours[5] = {
	{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {255, 0, 255, 255},
};
// Differs from the five face colours and from the black of an untextured face, so one pixel tells
// whether sky was drawn there at all.
const Rgba k_clear = {20, 20, 20, 255};

// A view matrix (GL order) turning the camera by fDegrees about the vertical axis: 90 looks
// along +x, 180 along +z, -90 along -x, 0 along -z.
std::vector<float> Yaw(float fDegrees)
{
	// The list is column by column. With 90 degrees c is 0 and s is 1, so the first column sends
	// world +x to view -z, which is straight ahead.
	const float r = fDegrees * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
	return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

class SkyBoxTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// Picture rows are handed to GL without padding; the default alignment of 4 would skew
		// rows whose byte length is not a multiple of 4.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		PathOverRideWithLocation = 0;
		// The game's own shaders from the build's resources, next to the test's pictures.
		for (const char* szShader : {"xyz_uv.vert", "xyz_uv.frag"})
		{
			const std::string source = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/shaders/" + szShader);
			ASSERT_FALSE(source.empty()) << szShader;
			ASSERT_TRUE(folders.WriteBundle(std::string("res/shaders/") + szShader, source));
		}
		for (int i = 0; i < 5; ++i)
		{
			std::vector<unsigned char> rgba;
			// 64 pixels make the 8 x 8 picture that the width check in the first test relies on.
			for (int n = 0; n < 64; ++n)
				rgba.insert(rgba.end(), {k_faceColours[i].r, k_faceColours[i].g, k_faceColours[i].b, 255});
			std::vector<unsigned char> png;
			lodepng::encode(png, rgba, 8, 8);
			ASSERT_TRUE(folders.WriteBundle("res/sky_" + std::to_string(i) + ".png", std::string(png.begin(), png.end())));
		}

		// A 90-degree perspective with the far plane well beyond the box.
		MatrixStack_Reset();
		float* pfProjection = MatrixStack_GetTop(eMatrixStack_Projection);
		const float fNear = 1.0f, fFar = 1000.0f;
		// Column-major too. The two leading ones give 90 degrees both ways on a square target, and
		// the -1 puts -z into w. A point at z = -1 comes out at depth -1, the near plane.
		const float k_fProjection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, (fFar + fNear) / (fNear - fFar), -1, 0, 0, 2 * fFar * fNear / (fNear - fFar), 0};
		std::copy(k_fProjection, k_fProjection + 16, pfProjection);
		glEnable(GL_DEPTH_TEST);
		glEnable(GL_CULL_FACE);
	}

	void TearDown() override
	{
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_CULL_FACE);
		GLTest::TearDown();
	}

	std::vector<Rgba> Draw(SkyBox& sky, const std::vector<float>& view, float fAngle)
	{
		glClearColor(k_clear.r / 255.0f, k_clear.g / 255.0f, k_clear.b / 255.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		sky.Render(view.data(), fAngle);
		return ReadPixels();
	}

	void Load(SkyBox& sky)
	{
		// The argument order fixes the face index: sky_i.png becomes faces[i] and carries
		// k_faceColours[i].
		sky.LoadHemiCube("sky_0.png", "sky_1.png", "sky_2.png", "sky_3.png", "sky_4.png");
	}

	TempFolders folders;
};

// Pixel (32, 48) looks straight ahead and a little up; (32, 10) below the horizon.
constexpr int k_nAheadX = 32, k_nAheadY = 48, k_nBelowY = 10;

TEST_F(SkyBoxTest, LoadsFiveFacesAndLeavesTheSixthEmpty)
{
	// Compared as a difference, since the shared context may already hold textures. The inner
	// block destroys the sky before the count is checked again.
	const int nBefore = Texture::s_nTextureCount;
	{
		SkyBox sky;
		Load(sky);
		EXPECT_EQ(nBefore + 5, Texture::s_nTextureCount);
		for (int i = 0; i < 5; ++i)
		{
			EXPECT_NE(Texture::k_nNoTexture, sky.faces[i].nId) << i;
			EXPECT_EQ(8, sky.faces[i].nWidth);
		}
		EXPECT_EQ(Texture::k_nNoTexture, sky.faces[5].nId);
		ASSERT_NE(nullptr, sky.pMesh);
		EXPECT_NE(nullptr, sky.shader.pCachedFrom);
	}
	EXPECT_EQ(nBefore, Texture::s_nTextureCount);
}

struct ViewCase
{
	float fYaw;
	float fSkyAngle;
	int nFace;
};

class SkyBoxView : public SkyBoxTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SkyBoxView, ShowsTheFaceInFrontOfTheCamera)
{
	const ViewCase c = GetParam();
	SkyBox sky;
	Load(sky);
	const std::vector<Rgba> pixels = Draw(sky, Yaw(c.fYaw), c.fSkyAngle);
	EXPECT_TRUE(PixelNear(pixels[k_nAheadY * 64 + k_nAheadX], k_faceColours[c.nFace]));
	EXPECT_TRUE(PixelNear(pixels[k_nBelowY * 64 + k_nAheadX], k_clear, 0)) << "the sky is only a hemicube";
}

// The camera's yaw and the sky's angle add up: 90 and 90 show face 1, just as a yaw of 180 does.
INSTANTIATE_TEST_SUITE_P(Turns, SkyBoxView, ::testing::Values(
	ViewCase{0, 0, 0},       // looking along -z
	ViewCase{180, 0, 1},     // +z
	ViewCase{-90, 0, 2},     // -x
	ViewCase{90, 0, 3},      // +x
	ViewCase{0, 90, 3},      // the sky turned a quarter: the +x side now stands in front
	ViewCase{90, 90, 1}));

TEST_F(SkyBoxTest, LookingUpShowsTheTop)
{
	SkyBox sky;
	Load(sky);
	// Turned up by 90 degrees about x: world +y becomes view -z.
	const std::vector<float> up = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
	const std::vector<Rgba> pixels = Draw(sky, up, 0);
	// The centre pixel looks exactly along the view axis, here straight up.
	EXPECT_TRUE(PixelNear(pixels[32 * 64 + 32], k_faceColours[4]));
}

TEST_F(SkyBoxTest, MovingTheCameraDoesNotMoveTheSky)
{
	SkyBox sky;
	Load(sky);
	const std::vector<float> turned = Yaw(30);
	const std::vector<Rgba> still = Draw(sky, turned, 15);
	std::vector<float> moved = turned;
	// Elements 12 to 14 are the translation column. Render has to ignore it, or the sky would
	// slide as the camera travels.
	moved[12] = 250.0f;
	moved[13] = -40.0f;
	moved[14] = 75.0f;
	const std::vector<Rgba> travelled = Draw(sky, moved, 15);
	// Yaw 30 plus sky angle 15 puts the edge between two side faces in mid-picture, where even a
	// small shift would change pixels. The match must be exact.
	EXPECT_TRUE(still == travelled);
	// A turn, by contrast, changes the picture.
	EXPECT_FALSE(still == Draw(sky, Yaw(60), 15));
}

TEST_F(SkyBoxTest, DrawsOnlyWhereNothingIsNearerAndRestoresTheFrameState)
{
	SkyBox sky;
	Load(sky);
	glClearColor(k_clear.r / 255.0f, k_clear.g / 255.0f, k_clear.b / 255.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	// The right half already holds something at half depth, as the park's opaque pass leaves it.
	glEnable(GL_SCISSOR_TEST);
	// The scissor box confines glClear to columns 32 to 63; the left half keeps the far depth of
	// 1.
	glScissor(32, 0, 32, 64);
	glClearDepthf(0.5f);
	glClear(GL_DEPTH_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);
	glClearDepthf(1.0f);

	const int nModelViewTop = MatrixStack_GetTopIndex(eMatrixStack_ModelView);
	const std::vector<float> view = Yaw(0);
	sky.Render(view.data(), 0);
	EXPECT_TRUE(PixelNear(ReadPixel(10, k_nAheadY), k_faceColours[0]));
	EXPECT_TRUE(PixelNear(ReadPixel(50, k_nAheadY), k_clear, 0));

	EXPECT_EQ(nModelViewTop, MatrixStack_GetTopIndex(eMatrixStack_ModelView));
	// The starting values here and below are ones the checks reject, so a query that writes
	// nothing cannot pass. A depth mask left off would also stop later depth clears.
	GLboolean bDepthMask = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthMask);
	EXPECT_TRUE(bDepthMask);
	GLint nDepthFunc = 0;
	glGetIntegerv(GL_DEPTH_FUNC, &nDepthFunc);
	EXPECT_EQ(GL_LESS, nDepthFunc);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	GLfloat fRange[2] = {};
	glGetFloatv(GL_DEPTH_RANGE, fRange);
	EXPECT_EQ(0.0f, fRange[0]);
	EXPECT_EQ(1.0f, fRange[1]);
	GLint nProgram = -1;
	glGetIntegerv(GL_CURRENT_PROGRAM, &nProgram);
	EXPECT_EQ(0, nProgram);
}

TEST_F(SkyBoxTest, AMissingPictureLeavesItsFaceUntextured)
{
	SkyBox sky;
	sky.LoadHemiCube("absent.png", "sky_1.png", "sky_2.png", "sky_3.png", "sky_4.png");
	EXPECT_EQ(Texture::k_nNoTexture, sky.faces[0].nId);
	const std::vector<Rgba> pixels = Draw(sky, Yaw(0), 0);
	// Exact black, not the clear colour, shows that the face is still drawn, only without a
	// picture.
	EXPECT_TRUE(PixelNear(pixels[k_nAheadY * 64 + k_nAheadX], Rgba{0, 0, 0, 255}, 0));
	EXPECT_TRUE(PixelNear(Draw(sky, Yaw(180), 0)[k_nAheadY * 64 + k_nAheadX], k_faceColours[1]));
}

}
