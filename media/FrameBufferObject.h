#pragma once

#include "media/VertexBuffer.h"

#include <GLES2/gl2.h>

// The framebuffer the game draws into: render targets bind it again when they finish. Set by the
// GL view when it makes its framebuffers (0, the window's own, until then).
extern GLuint g_resolveFramebuffer;

// An off-screen render target whose colour ends up in an RGBA texture (nTexture, drawn by its
// users), with a 16-bit depth buffer. With multisampling it draws into multisampled renderbuffers
// and resolves them into the texture at Disable. Multisampling needs an ES 3 context (Mesa's is);
// on a strict ES 2.0 context the target quietly runs without it.
class FrameBufferObject
{
public:
	FrameBufferObject();
	~FrameBufferObject();
	FrameBufferObject(const FrameBufferObject&) = delete;
	FrameBufferObject& operator=(const FrameBufferObject&) = delete;

	// nSamples is the sample count wanted with multisampling, limited to what the context offers.
	// The unnamed flags are not read. Leaves the framebuffer and renderbuffer bindings as they were.
	// False, with nothing left allocated, for a size GL cannot hold or an incomplete framebuffer.
	bool Initialise(int nWidth, int nHeight, bool bMultisample, bool, bool, bool, bool, int nSamples, bool);
	void Finalise();

	// Binds the target for drawing and sets the viewport to all of it.
	void Enable();
	// Resolves the samples into the texture when multisampled, drops the contents nobody reads
	// again (depth, multisampled colour) and binds g_resolveFramebuffer; the viewport is the
	// caller's to set.
	void Disable();

	GLuint nTexture = k_nNoGLName;
	GLuint nFramebuffer = k_nNoGLName;
	GLuint nDepthRenderbuffer = k_nNoGLName;
	GLuint nMultisampleColourRenderbuffer = k_nNoGLName;
	GLuint nMultisampleFramebuffer = k_nNoGLName;
	int nWidth = 0;
	int nHeight = 0;
	bool bMultisample = false;
	bool bDiscard = false;
	int nSamples = 0;   // samples per pixel when multisampled

private:
	void Discard(GLenum nTarget, GLsizei nCount, const GLenum* pnAttachments) const;

	// How contents are dropped: 0 not at all, 1 ES 3 invalidate, 2 EXT_discard_framebuffer.
	int nDiscardMethod = 0;
	void (*pfnDiscardFramebufferEXT)(GLenum, GLsizei, const GLenum*) = nullptr;
};
