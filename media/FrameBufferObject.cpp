/*
 * Builds an off-screen colour texture with a depth buffer, lets callers draw into it and leaves
 * the picture in that texture. Initialise makes the GL objects; each round of drawing then goes
 * between Enable and Disable. With multisampling the drawing lands in a second framebuffer, and
 * the texture holds the new picture only once Disable has copied it across. Finalise serves the
 * destructor, Initialise and its failure path, so a GL context must be current whenever names are
 * held.
 */
#include "media/FrameBufferObject.h"

#include "platform/GLCapabilities.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>

GLuint g_resolveFramebuffer = 0;

FrameBufferObject::FrameBufferObject() = default;

FrameBufferObject::~FrameBufferObject()
{
	Finalise();
}

// Takes the name by reference and resets it, so a second Finalise finds nothing to delete.
static void DeleteFramebuffer(GLuint& nName)
{
	if (nName != k_nNoGLName)
		glDeleteFramebuffers(1, &nName);
	nName = k_nNoGLName;
}

static void DeleteRenderbuffer(GLuint& nName)
{
	if (nName != k_nNoGLName)
		glDeleteRenderbuffers(1, &nName);
	nName = k_nNoGLName;
}

bool FrameBufferObject::Initialise(int nWidthIn, int nHeightIn, bool bMultisampleIn, bool, bool, bool, bool,
	int nSamplesIn, bool)
{
	Finalise();

	GLint nMaxSize = 0;
	glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &nMaxSize);
	GLint nMaxTextureSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxTextureSize);
	nMaxSize = std::min(nMaxSize, nMaxTextureSize);
	if (nWidthIn < 1 || nHeightIn < 1 || nWidthIn > nMaxSize || nHeightIn > nMaxSize)
	{
		fprintf(stderr, "FrameBufferObject: cannot make a %d x %d target\n", nWidthIn, nHeightIn);
		return false;
	}

	// Read after Finalise: if the old target was still bound, deleting it has already put the
	// binding back to 0, so no dead name is restored below.
	GLint nPreviousFramebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nPreviousFramebuffer);
	GLint nPreviousRenderbuffer = 0;
	glGetIntegerv(GL_RENDERBUFFER_BINDING, &nPreviousRenderbuffer);

	const int nMajorVersion = GLCapabilities_GetMajorVersion();
	nWidth = nWidthIn;
	nHeight = nHeightIn;
	bDiscard = true;
	if (nMajorVersion >= 3)
		nDiscardMethod = 1;
	else if (GLCapabilities_IsExtensionSupported("GL_EXT_discard_framebuffer"))
	{
		pfnDiscardFramebufferEXT = reinterpret_cast<void (*)(GLenum, GLsizei, const GLenum*)>(
			GLCapabilities_GetProcAddress("glDiscardFramebufferEXT"));
		// An extension that is advertised but yields no function counts as no method, so method 2
		// implies a pointer that Discard can call.
		nDiscardMethod = pfnDiscardFramebufferEXT ? 2 : 0;
	}

	// Multisampled renderbuffers and their resolve are ES 3 core; without ES 3 there is
	// nothing to map them onto, so the target draws single-sampled.
	nSamples = 0;
	bMultisample = false;
	if (bMultisampleIn && nMajorVersion >= 3)
	{
		GLint nMaxSamples = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &nMaxSamples);
		// Asking for 4 where the context offers 8 gives 4; asking for 1 gives 1, which is not
		// above 1, so the target becomes single-sampled with nSamples 0.
		nSamples = std::min(nSamplesIn, int(nMaxSamples));
		bMultisample = nSamples > 1;
		if (!bMultisample)
			nSamples = 0;
	}

	glGenTextures(1, &nTexture);
	glBindTexture(GL_TEXTURE_2D, nTexture);
	// The texture has a single level, while GL's default minifying filter expects mipmaps and
	// would leave it incomplete. Clamping is what ES 2 demands for sides that are not powers of
	// two.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

	glGenFramebuffers(1, &nFramebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, nTexture, 0);

	glGenRenderbuffers(1, &nDepthRenderbuffer);
	bool bComplete = true;
	if (bMultisample)
	{
		// The texture's framebuffer only receives the resolve, so it is complete on its own.
		bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

		glGenFramebuffers(1, &nMultisampleFramebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, nMultisampleFramebuffer);
		glGenRenderbuffers(1, &nMultisampleColourRenderbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, nMultisampleColourRenderbuffer);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, nSamples, GL_RGBA8, nWidth, nHeight);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
			nMultisampleColourRenderbuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, nDepthRenderbuffer);
		// The sample count must match the colour buffer's, or the framebuffer would be incomplete.
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, nSamples, GL_DEPTH_COMPONENT16, nWidth, nHeight);
	}
	else
	{
		glBindRenderbuffer(GL_RENDERBUFFER, nDepthRenderbuffer);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, nWidth, nHeight);
	}
	// Goes to whichever framebuffer is bound now: the multisampled one, or else the texture's own.
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, nDepthRenderbuffer);
	bComplete = bComplete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

	// Bindings are restored before the failure path, so Finalise deletes names that this function
	// no longer has bound.
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindRenderbuffer(GL_RENDERBUFFER, GLuint(nPreviousRenderbuffer));
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(nPreviousFramebuffer));
	if (!bComplete)
	{
		fprintf(stderr, "FrameBufferObject: the %d x %d target is incomplete\n", nWidth, nHeight);
		Finalise();
		return false;
	}
	return true;
}

void FrameBufferObject::Finalise()
{
	if (nTexture != k_nNoGLName)
		glDeleteTextures(1, &nTexture);
	nTexture = k_nNoGLName;
	DeleteFramebuffer(nFramebuffer);
	DeleteRenderbuffer(nDepthRenderbuffer);
	DeleteRenderbuffer(nMultisampleColourRenderbuffer);
	DeleteFramebuffer(nMultisampleFramebuffer);
	nWidth = nHeight = 0;
	bMultisample = false;
	nSamples = 0;
	nDiscardMethod = 0;
	pfnDiscardFramebufferEXT = nullptr;
}

void FrameBufferObject::Enable()
{
	if (nFramebuffer == k_nNoGLName)
		return;
	glBindFramebuffer(GL_FRAMEBUFFER, bMultisample ? nMultisampleFramebuffer : nFramebuffer);
	glViewport(0, 0, nWidth, nHeight);
}

void FrameBufferObject::Discard(GLenum nTarget, GLsizei nCount, const GLenum* pnAttachments) const
{
	if (nDiscardMethod == 1)
		glInvalidateFramebuffer(nTarget, nCount, pnAttachments);
	else if (nDiscardMethod == 2)
		pfnDiscardFramebufferEXT(nTarget, nCount, pnAttachments);
}

void FrameBufferObject::Disable()
{
	if (nFramebuffer == k_nNoGLName)
		return;
	static const GLenum k_nDepth = GL_DEPTH_ATTACHMENT;
	static const GLenum k_nColour = GL_COLOR_ATTACHMENT0;
	if (bMultisample)
	{
		glBindFramebuffer(GL_READ_FRAMEBUFFER, nMultisampleFramebuffer);
		// Depth can go before the copy because only colour is copied. Colour must stay until the
		// copy is done, and is then dropped whatever bDiscard says.
		if (bDiscard)
			Discard(GL_READ_FRAMEBUFFER, 1, &k_nDepth);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, nFramebuffer);
		// Source and destination rectangles are equal because ES 3 does not scale a multisampled
		// resolve.
		glBlitFramebuffer(0, 0, nWidth, nHeight, 0, 0, nWidth, nHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		Discard(GL_READ_FRAMEBUFFER, 1, &k_nColour);
	}
	else if (bDiscard)
	{
		glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
		Discard(GL_FRAMEBUFFER, 1, &k_nDepth);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, g_resolveFramebuffer);
}
