#pragma once

// Headless GL for tests: a current GL ES context and a small RGBA8 target to draw into and read
// back. Any test program can use it (test_support is linked into all of them).
//
//   #include "support/GLTest.h"
//
//   class QuadDrawing : public GLTest {};             // every test gets a fresh 64 x 64 target
//   TEST_F(QuadDrawing, FillsTheCentre)
//   {
//       ...draw...
//       EXPECT_TRUE(PixelNear(ReadPixel(32, 32), Rgba{255, 0, 0, 255}));
//   }
//
// A different size: `class Big : public GLTest { public: Big() : GLTest(128, 96) {} };`
//
// - The context is made on first use and stays current for the whole test program: programs of the
//   shader cache live for the process, so contexts must not come and go between tests.
// - Before each test the common state is put back to GL's defaults (no program, no buffers, blend,
//   depth test, culling and scissor off), the target is bound and made g_resolveFramebuffer (the
//   framebuffer render targets return to), the viewport covers it and it is cleared to opaque black
//   with depth 1. Pixel coordinates are GL's: (0, 0) is the bottom-left pixel.
// - After each test the GL error flag must be clear: a test that provokes an error on purpose reads
//   it with glGetError itself.
// - Mesa's llvmpipe renders; edges and blending differ slightly from other GPUs, so compare with a
//   tolerance and sample away from edges.
// - Outside a fixture (benchmarks use HeadlessGLContext directly): GLTest_MakeContextCurrent and
//   GLTestTarget.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <ostream>
#include <vector>

struct Rgba
{
	uint8_t r = 0;
	uint8_t g = 0;
	uint8_t b = 0;
	uint8_t a = 0;

	bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgba& colour);

// Each channel within nTolerance of the expected value.
::testing::AssertionResult PixelNear(const Rgba& actual, const Rgba& expected, int nTolerance = 6);

// The process's headless context, created on the first call and made current; false when the
// machine has no headless GL (then every GL test fails at its set-up with that message).
bool GLTest_MakeContextCurrent();

// Reads a texture's level 0 through a temporary framebuffer (rows from the bottom up); leaves
// the framebuffer binding as it was. Empty when the texture cannot be attached.
std::vector<Rgba> GLTest_ReadTexture(GLuint nTexture, int nWidth, int nHeight);

// An RGBA8 colour texture with a 16-bit depth buffer in one framebuffer object.
class GLTestTarget
{
public:
	GLTestTarget();
	~GLTestTarget();

	bool Initialise(int nWidth, int nHeight);
	void Finalise();

	// Binds the framebuffer and sets the viewport to the whole target.
	void Bind() const;

	// Rows from the bottom up, nWidth x nHeight pixels, read from the target whatever is bound.
	std::vector<Rgba> ReadPixels() const;
	Rgba ReadPixel(int x, int y) const;

	GLuint nFramebuffer = 0;
	GLuint nTexture = 0;
	GLuint nDepth = 0;
	int nWidth = 0;
	int nHeight = 0;
};

class GLTest : public ::testing::Test
{
public:
	GLTest(int nTargetWidth = 64, int nTargetHeight = 64);

protected:
	void SetUp() override;
	void TearDown() override;

	Rgba ReadPixel(int x, int y) const { return target.ReadPixel(x, y); }
	std::vector<Rgba> ReadPixels() const { return target.ReadPixels(); }

	GLTestTarget target;

private:
	int nTargetWidth;
	int nTargetHeight;
};
