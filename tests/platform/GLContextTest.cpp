#include "platform/GLCapabilities.h"
#include "platform/GLWindow.h"
#include "platform/HeadlessGLContext.h"
#include "support/GLTest.h"

#include <GLES3/gl3.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

struct TokenCase
{
	const char* szList;
	const char* szName;
	bool bExpected;
};

void PrintTo(const TokenCase& c, std::ostream* pOut)
{
	*pOut << "'" << (c.szList ? c.szList : "(null)") << "' has '" << c.szName << "'";
}

class ExtensionToken : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(ExtensionToken, MatchesWholeTokensOnly)
{
	const TokenCase& c = GetParam();
	EXPECT_EQ(GLCapabilities_ListHasToken(c.szList, c.szName), c.bExpected) << c.szList << " / " << c.szName;
}

INSTANTIATE_TEST_SUITE_P(Lists, ExtensionToken,
	::testing::Values(TokenCase{"GL_A GL_B GL_C", "GL_B", true}, TokenCase{"GL_A GL_B GL_C", "GL_A", true},
		TokenCase{"GL_A GL_B GL_C", "GL_C", true}, TokenCase{"GL_A GL_B_ext GL_C", "GL_B", false},
		TokenCase{"GL_XGL_B GL_C", "GL_B", false}, TokenCase{"GL_A GL_BB GL_B", "GL_B", true},
		TokenCase{"", "GL_B", false}, TokenCase{nullptr, "GL_B", false}, TokenCase{"GL_A", "", false}));

class HeadlessContext : public GLTest
{
};

TEST_F(HeadlessContext, IsAnESContextWithTheEntryPointsItAdvertises)
{
	EXPECT_GE(GLCapabilities_GetMajorVersion(), 2);
	EXPECT_TRUE(GLCapabilities_IsExtensionSupported("GL_OES_depth24"));
	EXPECT_FALSE(GLCapabilities_IsExtensionSupported("GL_OES_depth"));
	EXPECT_NE(GLCapabilities_GetProcAddress("glDrawArrays"), nullptr);
}

struct RendererCase
{
	const char* szRenderer;   // GL_RENDERER as drivers give it
	bool bSoftware;
};

void PrintTo(const RendererCase& c, std::ostream* pOut)
{
	*pOut << "'" << (c.szRenderer ? c.szRenderer : "(null)") << "'";
}

class SoftwareRenderer : public ::testing::TestWithParam<RendererCase>
{
};

TEST_P(SoftwareRenderer, IsToldByItsNameInAnyCase)
{
	EXPECT_EQ(GLCapabilities_IsSoftwareRenderer(GetParam().szRenderer), GetParam().bSoftware);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SoftwareRenderer,
	::testing::Values(RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, RendererCase{"Mesa llvmpipe", true},
		RendererCase{"softpipe", true}, RendererCase{"Mesa X11 Software Rasterizer", true},
		RendererCase{"LLVMPIPE", true}, RendererCase{"swrast", true},
		RendererCase{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
		RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, RendererCase{"Mali-G78", false},
		RendererCase{"", false}, RendererCase{nullptr, false}));

// The headless context is llvmpipe's, whose anisotropic filter can keep a frame drawing for good:
// nothing asks it for more than one sample.
TEST_F(HeadlessContext, AsksTheSoftwareRasteriserForNoAnisotropy)
{
	ASSERT_TRUE(GLCapabilities_IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
	EXPECT_EQ(GLCapabilities_GetMaxAnisotropy(), 1.0f);
}

namespace
{
// The anisotropy a fresh headless context of Mesa's other software renderer is worth asking for, as
// an exit code: 0 for one sample, 1 for more, 2 when no such context can be made.
int SoftpipeAnisotropyExitCode()
{
	HeadlessGLContext context;
	if (!context.Initialise())
		return 2;
	const char* szRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
	if (szRenderer == nullptr || strstr(szRenderer, "softpipe") == nullptr)
		return 2;
	return GLCapabilities_GetMaxAnisotropy() == 1.0f ? 0 : 1;
}
}

// softpipe offers the anisotropic filter too, and draws on the CPU as llvmpipe does: it is asked for
// one sample. A process of its own, as the driver is chosen when the process first opens GL.
TEST(SoftwareRendererContext, SoftpipeIsAskedForNoAnisotropyEither)
{
	const char* szDriver = getenv("GALLIUM_DRIVER");
	const std::string sDriver = szDriver ? szDriver : "";
	const std::string sStyle = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	setenv("GALLIUM_DRIVER", "softpipe", 1);
	EXPECT_EXIT(std::_Exit(SoftpipeAnisotropyExitCode()), ::testing::ExitedWithCode(0), "");
	if (szDriver)
		setenv("GALLIUM_DRIVER", sDriver.c_str(), 1);
	else
		unsetenv("GALLIUM_DRIVER");
	GTEST_FLAG_SET(death_test_style, sStyle);
}

TEST_F(HeadlessContext, ClearsAndReadsBackTheFixtureTarget)
{
	EXPECT_TRUE(PixelNear(ReadPixel(0, 0), Rgba{0, 0, 0, 255}, 0));

	glEnable(GL_SCISSOR_TEST);
	glScissor(0, 0, 8, 4);
	glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);

	EXPECT_TRUE(PixelNear(ReadPixel(7, 3), Rgba{255, 128, 0, 255}, 1));
	EXPECT_TRUE(PixelNear(ReadPixel(8, 3), Rgba{0, 0, 0, 255}, 0));
	EXPECT_TRUE(PixelNear(ReadPixel(7, 4), Rgba{0, 0, 0, 255}, 0));
	const std::vector<Rgba> pixels = ReadPixels();
	ASSERT_EQ(pixels.size(), 64u * 64u);
	EXPECT_EQ(pixels[3 * 64 + 7], ReadPixel(7, 3));
	EXPECT_EQ(GLTest_ReadTexture(target.nTexture, 64, 64), pixels);
}

// SDL's offscreen driver gives the application's path a real window framebuffer without a display.
TEST(GLWindowContext, DrawsIntoTheWindowFramebufferAndPresents)
{
	GLWindow window;
	ASSERT_TRUE(window.Initialise("test", 32, 24, false));
	int nWidth = 0;
	int nHeight = 0;
	window.GetDrawableSize(&nWidth, &nHeight);
	EXPECT_EQ(nWidth, 32);
	EXPECT_EQ(nHeight, 24);
	EXPECT_GE(GLCapabilities_GetMajorVersion(), 2);

	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glViewport(0, 0, nWidth, nHeight);
	glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	Rgba pixel;
	glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
	EXPECT_TRUE(PixelNear(pixel, Rgba{0, 255, 0, 255}, 1));
	window.Present();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	window.Finalise();
	EXPECT_EQ(GLCapabilities_GetProcAddress("glDrawArrays"), nullptr);
}

// Nothing shows the off-screen driver's window, so its swap does nothing, and nothing else would
// hand a frame to the GL driver: the driver would keep every frame's queued work, and the memory it
// holds, for as long as the window lives. Its present finishes the frame instead, as a display's
// swap hands it over: a query ended in the frame has its answer as soon as the present returns.
TEST(GLWindowContext, OffScreenPresentFinishesTheFrame)
{
	GLWindow window;
	ASSERT_TRUE(window.Initialise("test", 32, 24, false));
	if (GLCapabilities_GetMajorVersion() < 3)
		GTEST_SKIP() << "occlusion queries need GL ES 3";
	GLuint nQuery = 0;
	glGenQueries(1, &nQuery);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	glBeginQuery(GL_ANY_SAMPLES_PASSED, nQuery);
	glEndQuery(GL_ANY_SAMPLES_PASSED);
	window.Present();
	GLuint nAvailable = GL_FALSE;
	glGetQueryObjectuiv(nQuery, GL_QUERY_RESULT_AVAILABLE, &nAvailable);
	EXPECT_EQ(nAvailable, GLuint(GL_TRUE));
	glDeleteQueries(1, &nQuery);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
