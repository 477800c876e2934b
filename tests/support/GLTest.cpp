/*
 * Gives tests one process-wide headless context and an off-screen colour and depth target to draw
 * into and read back. The fixture makes the context current, resets shared GL state, then creates,
 * binds and clears the target; afterwards it checks the error flag and frees the target. Pixel
 * reads bind the framebuffer they need and then restore the previous binding, so a test can read
 * in the middle of drawing.
 */
#include "support/GLTest.h"

#include "media/FrameBufferObject.h"
#include "platform/HeadlessGLContext.h"

#include <cstdlib>

std::ostream& operator<<(std::ostream& out, const Rgba& colour)
{
	// A uint8_t would be streamed as a character, so each channel is converted to int.
	return out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a)
			   << ")";
}

::testing::AssertionResult PixelNear(const Rgba& actual, const Rgba& expected, int nTolerance)
{
	// Channels promote to int before the subtraction, so a difference can be negative. The bound
	// is inclusive: 249 against 255 passes at tolerance 6, 248 does not.
	const bool bNear = std::abs(actual.r - expected.r) <= nTolerance &&
		std::abs(actual.g - expected.g) <= nTolerance && std::abs(actual.b - expected.b) <= nTolerance &&
		std::abs(actual.a - expected.a) <= nTolerance;
	if (bNear)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "pixel " << actual << " is not within " << nTolerance << " of "
										 << expected;
}

bool GLTest_MakeContextCurrent()
{
	// Never destroyed before exit: the shader cache's programs belong to it for the whole run.
	static HeadlessGLContext s_context;
	// Runs once: a failed start is remembered and not tried again, while MakeCurrent runs on each
	// call after a successful one.
	static bool s_bInitialised = s_context.Initialise();
	return s_bInitialised && s_context.MakeCurrent();
}

std::vector<Rgba> GLTest_ReadTexture(GLuint nTexture, int nWidth, int nHeight)
{
	GLint nPrevious = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPrevious);
	GLuint nFramebuffer = 0;
	glGenFramebuffers(1, &nFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nTexture, 0);
	std::vector<Rgba> pixels;
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && nWidth > 0 && nHeight > 0)
	{
		pixels.resize(size_t(nWidth) * size_t(nHeight));
		glReadPixels(0, 0, nWidth, nHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	}
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPrevious));
	glDeleteFramebuffers(1, &nFramebuffer);
	return pixels;
}

GLTestTarget::GLTestTarget() = default;

GLTestTarget::~GLTestTarget()
{
	Finalise();
}

bool GLTestTarget::Initialise(int nWidthIn, int nHeightIn)
{
	// Frees the objects of an earlier call, so a target can be initialised again at another size.
	Finalise();
	nWidth = nWidthIn;
	nHeight = nHeightIn;

	glGenTextures(1, &nTexture);
	glBindTexture(GL_TEXTURE_2D, nTexture);
	// GL's default minifying filter needs mipmaps; with only level 0 present, the texture would be
	// incomplete for sampling.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glBindTexture(GL_TEXTURE_2D, 0);

	glGenRenderbuffers(1, &nDepth);
	glBindRenderbuffer(GL_RENDERBUFFER, nDepth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, nWidth, nHeight);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);

	glGenFramebuffers(1, &nFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nTexture, 0);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepth);
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
	{
		Finalise();
		return false;
	}
	glViewport(0, 0, nWidth, nHeight);
	return true;
}

void GLTestTarget::Finalise()
{
	if (nFramebuffer)
	{
		GLint nBound = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nBound);
		// Only this target's own binding is dropped; another framebuffer bound by the caller stays
		// bound.
		if (GLuint(nBound) == nFramebuffer)
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &nFramebuffer);
	}
	if (nDepth)
		glDeleteRenderbuffers(1, &nDepth);
	if (nTexture)
		glDeleteTextures(1, &nTexture);
	// Zeroed names let a second call do nothing, as when the destructor follows TearDown.
	nFramebuffer = 0;
	nDepth = 0;
	nTexture = 0;
}

void GLTestTarget::Bind() const
{
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	glViewport(0, 0, nWidth, nHeight);
}

std::vector<Rgba> GLTestTarget::ReadPixels() const
{
	GLint nPrevious = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPrevious);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	std::vector<Rgba> pixels(size_t(nWidth) * size_t(nHeight));
	// Rows are packed without padding, so pixel (x, y) is element y * nWidth + x: (32, 32) in a
	// 64-wide target is 2080.
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, nWidth, nHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPrevious));
	return pixels;
}

Rgba GLTestTarget::ReadPixel(int x, int y) const
{
	// GL leaves values outside the framebuffer undefined, so a bad coordinate fails the test and
	// returns all zeros instead.
	if (x < 0 || y < 0 || x >= nWidth || y >= nHeight)
	{
		ADD_FAILURE() << "pixel (" << x << ", " << y << ") lies outside the " << nWidth << " x " << nHeight
					  << " target";
		return Rgba{};
	}
	GLint nPrevious = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPrevious);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	Rgba pixel;
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPrevious));
	return pixel;
}

GLTest::GLTest(int nTargetWidthIn, int nTargetHeightIn) : nTargetWidth(nTargetWidthIn), nTargetHeight(nTargetHeightIn)
{
}

void GLTest::SetUp()
{
	ASSERT_TRUE(GLTest_MakeContextCurrent()) << "no headless GL context (Mesa EGL surfaceless)";
	// Drains errors raised earlier, so that the check in TearDown reports only this test's calls.
	while (glGetError() != GL_NO_ERROR)
	{
	}
	// The context outlives every test, so put back the state an earlier test may have left behind.
	glUseProgram(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDisable(GL_BLEND);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	// glClear obeys the scissor test and both write masks, so these must be reset before the clear
	// below.
	glDepthMask(GL_TRUE);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	ASSERT_TRUE(target.Initialise(nTargetWidth, nTargetHeight));
	target.Bind();
	g_resolveFramebuffer = target.nFramebuffer;
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClearDepthf(1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLTest::TearDown()
{
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL call of the test failed";
	// Reset before the target goes, so the global does not keep the name of a deleted framebuffer.
	g_resolveFramebuffer = 0;
	target.Finalise();
}
