/*
 * Checks off-screen render targets against a live GL context: what creation allocates and which
 * bindings it leaves alone, where Enable and Disable point the framebuffer, which sizes are
 * refused and what release deletes. The drawing tests go through Initialise, Enable, draw, Disable
 * and a read of the texture, in that order, because multisampled colour has to be resolved into
 * the texture by the time Disable returns. GL bindings are shared state, so objects of the tests'
 * own are bound first to expose a change. Expectations branch on the context's major version.
 */
#include "media/FrameBufferObject.h"
#include "media/Shader.h"
#include "media/VertexBuffer.h"
#include "platform/GLCapabilities.h"
#include "support/GLTest.h"

#include <GLES3/gl3.h>

#include <cstring>

class RenderTarget : public GLTest
{
};

// Returns a signed value because glGetIntegerv writes GLint, so callers cast object names to GLint
// before comparing. The default asks for the draw binding; the read binding is separate in ES 3
// and has to be named.
static GLint BoundFramebuffer(GLenum nBinding = GL_FRAMEBUFFER_BINDING)
{
	GLint nBound = 0;
	glGetIntegerv(nBinding, &nBound);
	return nBound;
}

struct TargetCase
{
	bool bMultisample;
	int nSamples;
};

// googletest finds this overload by argument lookup and uses it in failure messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* pOut)
{
	*pOut << (c.bMultisample ? "multisampled, " : "plain, ") << c.nSamples << " samples asked";
}

class RenderTargetKinds : public GLTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P(RenderTargetKinds, RendersIntoItsTextureAndReturnsToTheResolveFramebuffer)
{
	const TargetCase& c = GetParam();
	GLuint nOtherRenderbuffer = 0;
	glGenRenderbuffers(1, &nOtherRenderbuffer);
	// A renderbuffer other than 0 is bound beforehand, so the check after Initialise can tell a
	// restored binding from one merely reset to 0.
	glBindRenderbuffer(GL_RENDERBUFFER, nOtherRenderbuffer);

	FrameBufferObject fbo;
	ASSERT_TRUE(fbo.Initialise(16, 8, c.bMultisample, false, false, false, false, c.nSamples, false));
	EXPECT_EQ(BoundFramebuffer(), GLint(target.nFramebuffer)) << "creation leaves the binding alone";
	GLint nRenderbuffer = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &nRenderbuffer);
	EXPECT_EQ(GLuint(nRenderbuffer), nOtherRenderbuffer);
	EXPECT_TRUE(fbo.bDiscard);
	// Mesa's usual ES 3 context multisamples; a strict ES 2.0 one (the StrictES2 run) cannot.
	const bool bCanMultisample = GLCapabilities_GetMajorVersion() >= 3;
	EXPECT_EQ(fbo.bMultisample, c.bMultisample && bCanMultisample);
	if (fbo.bMultisample)
	{
		GLint nMaxSamples = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
		// The request is capped by the context: asking for 64 where GL_MAX_SAMPLES is 4 must give
		// 4, while asking for 4 stays 4.
		EXPECT_EQ(fbo.nSamples, std::min(c.nSamples, int(nMaxSamples)));
		// Renderbuffer parameters can be read only through the binding, so this replaces
		// nOtherRenderbuffer. GL may allocate more samples than requested, hence the comparison
		// with at least nSamples.
		glBindRenderbuffer(GL_RENDERBUFFER, fbo.nMultisampleColourRenderbuffer);
		GLint nSamples = 0;
		glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &nSamples);
		EXPECT_GE(nSamples, fbo.nSamples);
		EXPECT_NE(fbo.nMultisampleFramebuffer, k_nNoGLName);
	}
	else
	{
		EXPECT_EQ(fbo.nMultisampleFramebuffer, k_nNoGLName);
		EXPECT_EQ(fbo.nMultisampleColourRenderbuffer, k_nNoGLName);
	}

	// Whatever was bound before Enable, Disable returns to g_resolveFramebuffer.
	GLuint nElsewhere = 0;
	glGenFramebuffers(1, &nElsewhere);
	// Binding creates the framebuffer object behind the generated name. It has no attachments, so
	// it serves only as a binding that Disable must not return to.
	glBindFramebuffer(GL_FRAMEBUFFER, nElsewhere);
	fbo.Enable();
	EXPECT_EQ(BoundFramebuffer(), GLint(fbo.bMultisample ? fbo.nMultisampleFramebuffer : fbo.nFramebuffer));
	GLint pnViewport[4] = {};
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	EXPECT_EQ(pnViewport[2], 16);
	EXPECT_EQ(pnViewport[3], 8);
	glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	fbo.Disable();
	EXPECT_EQ(BoundFramebuffer(), GLint(g_resolveFramebuffer));
	// GL_FRAMEBUFFER_BINDING reports just the draw side, and the separate read binding can be
	// queried from ES 3 on. A resolve that left its source bound for reading would show up here.
	if (bCanMultisample)
	{
		EXPECT_EQ(BoundFramebuffer(GL_READ_FRAMEBUFFER_BINDING), GLint(g_resolveFramebuffer));
	}
	glDeleteFramebuffers(1, &nElsewhere);

	// Reading the texture instead of the bound framebuffer proves that the blue clear arrived
	// there, which for a multisampled target requires the resolve.
	const std::vector<Rgba> pixels = GLTest_ReadTexture(fbo.nTexture, 16, 8);
	ASSERT_EQ(pixels.size(), 16u * 8u);
	EXPECT_TRUE(PixelNear(pixels[0], Rgba{0, 0, 255, 255}, 0));
	EXPECT_TRUE(PixelNear(pixels.back(), Rgba{0, 0, 255, 255}, 0));
	EXPECT_TRUE(PixelNear(ReadPixel(0, 0), Rgba{0, 0, 0, 255}, 0)) << "the fixture's target was not drawn into";

	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	glDeleteRenderbuffers(1, &nOtherRenderbuffer);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RenderTargetKinds,
	::testing::Values(TargetCase{false, 2}, TargetCase{true, 4}, TargetCase{true, 64}),
	[](const ::testing::TestParamInfo<TargetCase>& info) {
		// Test names must be unique within the suite. The sample count is left out for plain
		// targets, so a second plain case would clash with the first.
		return info.param.bMultisample ? "Multisampled" + std::to_string(info.param.nSamples) : std::string("Plain");
	});

TEST_F(RenderTarget, RefusesSizesGLCannotHoldAndCleansUp)
{
	GLint nMaxSize = 0;
	glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nMaxSize);
	const int pnSizes[][2] = {{0, 8}, {8, 0}, {-4, 8}, {nMaxSize + 1, 8}};
	for (const auto& size : pnSizes)
	{
		FrameBufferObject fbo;
		EXPECT_FALSE(fbo.Initialise(size[0], size[1], false, false, false, false, false, 2, false));
		EXPECT_EQ(fbo.nTexture, k_nNoGLName);
		EXPECT_EQ(fbo.nFramebuffer, k_nNoGLName);
		// Enabling and disabling after a refused Initialise must do no harm; the check after the
		// loop sees that the fixture's framebuffer is still bound after all four sizes.
		fbo.Enable();
		fbo.Disable();
	}
	EXPECT_EQ(BoundFramebuffer(), GLint(target.nFramebuffer));
}

TEST_F(RenderTarget, FinaliseReleasesEveryGLObject)
{
	FrameBufferObject fbo;
	ASSERT_TRUE(fbo.Initialise(8, 8, true, false, false, false, false, 4, false));
	// The names are copied first because Finalise resets the members, and glIsTexture and its
	// siblings need the old names to show that the objects are gone.
	const GLuint nTexture = fbo.nTexture;
	const GLuint nFramebuffer = fbo.nMultisampleFramebuffer;
	const GLuint nRenderbuffer = fbo.nDepthRenderbuffer;
	fbo.Finalise();
	EXPECT_FALSE(glIsTexture(nTexture));
	EXPECT_FALSE(glIsFramebuffer(nFramebuffer));
	EXPECT_FALSE(glIsRenderbuffer(nRenderbuffer));
	EXPECT_EQ(fbo.nTexture, k_nNoGLName);
	// A second release must be harmless.
	fbo.Finalise();
}

// Draws a red triangle with a shallow diagonal edge into a target and counts the resolved pixels
// that are neither background nor triangle: only multisampling makes such edge pixels.
static int CountBlendedEdgePixels(bool bMultisample)
{
	FrameBufferObject fbo;
	// The -1 fails both kinds of expectation in the caller, equal to 0 and at least 10, so a
	// failed creation cannot pass as a result.
	if (!fbo.Initialise(32, 32, bMultisample, false, false, false, false, 4, false))
		return -1;
	Shader* pShader = Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag");

	GLuint nWhite = 0;
	const uint32_t nWhiteTexel = 0xFFFFFFFFu;
	glGenTextures(1, &nWhite);
	glBindTexture(GL_TEXTURE_2D, nWhite);
	// The default minification filter wants mipmaps. With level 0 alone the texture would be
	// incomplete and would sample as black.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &nWhiteTexel);

	const unsigned int pnTokens[] = {1, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 3, 2, GL_FLOAT, GL_DYNAMIC_DRAW, 2,
		GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW, 0};
	VertexBuffer triangle(3, pnTokens);
	// The left and bottom sides lie on the target's border, so the diagonal alone can give blended
	// pixels. It climbs 1.7 units over 2, about 27 rows across 32 columns.
	const float pfPositions[3][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 0.7f}};
	for (int i = 0; i < 3; ++i)
	{
		memcpy(triangle.position.pData + i * triangle.nStride, pfPositions[i], sizeof(pfPositions[i]));
		// On a little-endian machine the bytes in memory are FF 00 00 FF, which is opaque red in
		// RGBA order.
		const uint32_t nRed = 0xFF0000FFu;
		memcpy(triangle.colour.pData + i * triangle.nStride, &nRed, 4);
	}
	triangle.FinishedCreatingArrays();

	const float pfIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	fbo.Enable();
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glUseProgram(pShader->nProgram);
	glUniformMatrix4fv(pShader->nModelViewProjectionLocation, 1, GL_FALSE, pfIdentity);
	triangle.Enable();
	glDrawArrays(GL_TRIANGLES, 0, 3);
	triangle.Disable();
	glUseProgram(0);
	fbo.Disable();
	glDeleteTextures(1, &nWhite);

	int nBlended = 0;
	// Background red is 0 and triangle red is 255, so the limits leave 20 steps for rounding at
	// either end. With four samples an edge pixel lands near 64, 128 or 191 and is counted.
	for (const Rgba& pixel : GLTest_ReadTexture(fbo.nTexture, 32, 32))
		nBlended += pixel.r > 20 && pixel.r < 235;
	return nBlended;
}

TEST_F(RenderTarget, MultisamplingSmoothsEdgesThatAPlainTargetLeavesHard)
{
	EXPECT_EQ(CountBlendedEdgePixels(false), 0);
	if (GLCapabilities_GetMajorVersion() >= 3)
	{
		EXPECT_GE(CountBlendedEdgePixels(true), 10) << "about one blended pixel per column of the edge";
	}
	else
	{
		EXPECT_EQ(CountBlendedEdgePixels(true), 0) << "a strict ES 2.0 context falls back to single samples";
	}
}
