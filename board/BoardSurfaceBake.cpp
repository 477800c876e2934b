/*
 * Renders a part's normal, diffuse and surface maps through one shader into two textures, a shaded
 * one and a shape one, and keeps them until their sources change. Initialise has to make the
 * program and framebuffer first, as Update refuses to work without them. Update compares the
 * sources and revision with those of the part's last bake and calls Bake only on a difference.
 * Finalise frees everything, and Initialise starts with it so that a repeated call leaks nothing.
 */
#include "board/BoardSurfaceBake.h"

#include <algorithm>

#include "media/Shader.h"
#include "media/Texture.h"

namespace
{

// The texture units the bake program reads its sources from: as the board's programs have them.
constexpr GLenum k_pnSourceUnits[3] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE6};
constexpr const char* k_pszSamplers[3] = {"tex1", "tex2", "tex7"};

// The whole target, with the texture's corners at its corners: every fragment's coordinate is the
// centre of the texel it writes.
constexpr GLfloat k_pfQuadPositions[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
// Listed in strip order to match the positions. On a target 4 texels wide, the first column's
// fragments get u = 0.5 / 4 = 0.125.
constexpr GLfloat k_pfQuadCoords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// The bake program's u_fOutput.
constexpr float k_fOutputShaded = 0.0f;
constexpr float k_fOutputShape = 1.0f;

// GL state a bake changes and puts back.
class SavedState
{
public:
	// Program, texture and array buffer bindings are not saved here: Bake leaves those at 0, so
	// later drawing has to bind its own.
	SavedState()
	{
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nFramebuffer);
		glGetIntegerv(GL_VIEWPORT, pnViewport);
		glGetBooleanv(GL_COLOR_WRITEMASK, pbColourMask);
		bCull = glIsEnabled(GL_CULL_FACE);
		bDepth = glIsEnabled(GL_DEPTH_TEST);
		bBlend = glIsEnabled(GL_BLEND);
		bScissor = glIsEnabled(GL_SCISSOR_TEST);
	}
	~SavedState()
	{
		glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(nFramebuffer));
		glViewport(pnViewport[0], pnViewport[1], pnViewport[2], pnViewport[3]);
		glColorMask(pbColourMask[0], pbColourMask[1], pbColourMask[2], pbColourMask[3]);
		Restore(GL_CULL_FACE, bCull);
		Restore(GL_DEPTH_TEST, bDepth);
		Restore(GL_BLEND, bBlend);
		Restore(GL_SCISSOR_TEST, bScissor);
	}
	SavedState(const SavedState&) = delete;
	SavedState& operator=(const SavedState&) = delete;

private:
	static void Restore(GLenum nCapability, GLboolean bEnabled)
	{
		if (bEnabled)
			glEnable(nCapability);
		else
			glDisable(nCapability);
	}

	GLint nFramebuffer = 0;
	GLint pnViewport[4] = {};
	GLboolean pbColourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
	GLboolean bCull = GL_FALSE;
	GLboolean bDepth = GL_FALSE;
	GLboolean bBlend = GL_FALSE;
	GLboolean bScissor = GL_FALSE;
};

}

BoardSurfaceBake::~BoardSurfaceBake()
{
	Finalise();
}

bool BoardSurfaceBake::Initialise()
{
	Finalise();
	pProgram = new Shader();
	pProgram->CopyFrom(Shader::GetCachedShader("", "shaders/skateboard_bake.vert", "", "shaders/skateboard_bake.frag"));
	if (!Shader::IsLinked(pProgram))
	{
		Finalise();
		return false;
	}
	glUseProgram(pProgram->nProgram);
	// Each sampler takes a unit number, not the enum, so tex7 is set to 6.
	for (int i = 0; i < 3; ++i)
		glUniform1i(glGetUniformLocation(pProgram->nProgram, k_pszSamplers[i]),
			static_cast<GLint>(k_pnSourceUnits[i] - GL_TEXTURE0));
	nOutputLocation = glGetUniformLocation(pProgram->nProgram, "u_fOutput");
	glUseProgram(0);
	glGenFramebuffers(1, &nFramebuffer);
	return nOutputLocation != -1 && nFramebuffer != 0;
}

void BoardSurfaceBake::Finalise()
{
	Shader_DeleteRecord(pProgram);
	nOutputLocation = -1;
	if (nFramebuffer != 0)
		glDeleteFramebuffers(1, &nFramebuffer);
	nFramebuffer = 0;
	for (int i = 0; i < k_nParts; ++i)
	{
		for (GLuint* pn : {&pnShape[i], &pnShaded[i]})
		{
			if (*pn != 0)
				glDeleteTextures(1, pn);
			*pn = 0;
		}
		parts[i] = Part();
	}
}

bool BoardSurfaceBake::Update(
	int nPart, const Texture* pNormal, const Texture* pDiffuse, const Texture* pSurface, uint32_t nRevision)
{
	if (nPart < 0 || nPart >= k_nParts || pProgram == nullptr || nFramebuffer == 0)
		return false;
	Source sources[3];
	const Texture* const pTextures[3] = {pNormal, pDiffuse, pSurface};
	for (int i = 0; i < 3; ++i)
	{
		const Texture* p = pTextures[i];
		// Id and size are kept beside the pointer because a texture object can be reloaded in
		// place. New pixels under the same id and size show only through nRevision, which the
		// caller must then change.
		sources[i].pTexture = p;
		sources[i].nId = p ? p->nId : Texture::k_nNoTexture;
		sources[i].nWidth = p ? p->nWidth : 0;
		sources[i].nHeight = p ? p->nHeight : 0;
	}
	Part& part = parts[nPart];
	if (part.bReady && part.nRevision == nRevision && std::equal(sources, sources + 3, part.sources))
		return true;
	// A failed bake leaves bReady false, so the next Update tries again even with the same
	// sources.
	part.bReady = Bake(nPart, sources);
	part.nRevision = nRevision;
	std::copy(sources, sources + 3, part.sources);
	return part.bReady;
}

bool BoardSurfaceBake::MakeMap(GLuint& nTexture, int nWidth, int nHeight)
{
	// An existing texture keeps its id and only gets new storage, whose contents are undefined
	// until the bake draws over them.
	if (nTexture == 0)
		glGenTextures(1, &nTexture);
	if (nTexture == 0)
		return false;
	glBindTexture(GL_TEXTURE_2D, nTexture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, nWidth, nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	// Sampled as the part's own maps are: linear, one level, repeating.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
	glBindTexture(GL_TEXTURE_2D, 0);
	return true;
}

bool BoardSurfaceBake::Bake(int nPart, const Source (&sources)[3])
{
	// The largest source's size, so that no source loses a texel; a part whose maps are all missing
	// bakes what sampling nothing gives, as drawing from them would.
	GLint nMaxSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &nMaxSize);
	const int nLimit = std::min(k_nLargestSide, static_cast<int>(nMaxSize));
	int nWidth = 1;
	int nHeight = 1;
	for (const Source& source : sources)
		if (source.nId != Texture::k_nNoTexture)
		{
			nWidth = std::max(nWidth, source.nWidth);
			nHeight = std::max(nHeight, source.nHeight);
		}
	// Width and height are chosen separately: sources of 512 x 256 and 256 x 1024 give 512 x 1024
	// when the limit allows it.
	nWidth = std::min(nWidth, nLimit);
	nHeight = std::min(nHeight, nLimit);
	// Reached only when the limit is below 1, as when the size query leaves nMaxSize at 0; no
	// state has been changed yet.
	if (nWidth < 1 || nHeight < 1)
		return false;

	const SavedState saved;
	// Culling, depth, scissor or a colour mask could keep the quad from filling the target, and
	// blending would mix in its undefined contents.
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	bool bDone = MakeMap(pnShaded[nPart], nWidth, nHeight) && MakeMap(pnShape[nPart], nWidth, nHeight);
	if (bDone)
	{
		// Bound after MakeMap, which binds and unbinds on whichever unit is active and would
		// displace a source.
		for (int i = 0; i < 3; ++i)
		{
			glActiveTexture(k_pnSourceUnits[i]);
			glBindTexture(GL_TEXTURE_2D, sources[i].nId != Texture::k_nNoTexture ? sources[i].nId : 0);
		}
		glActiveTexture(GL_TEXTURE0);
		glBindFramebuffer(GL_FRAMEBUFFER, nFramebuffer);
		glViewport(0, 0, nWidth, nHeight);
		pProgram->bInUse = true;
		glUseProgram(pProgram->nProgram);
		// With a buffer bound, the two array pointers below would be taken as offsets into it.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glEnableVertexAttribArray(0);
		glEnableVertexAttribArray(2);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, k_pfQuadPositions);
		glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, k_pfQuadCoords);
		const GLuint pnTargets[2] = {pnShaded[nPart], pnShape[nPart]};
		const float pfOutputs[2] = {k_fOutputShaded, k_fOutputShape};
		for (int i = 0; i < 2 && bDone; ++i)
		{
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pnTargets[i], 0);
			bDone = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
			if (bDone)
			{
				glUniform1f(nOutputLocation, pfOutputs[i]);
				glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
			}
		}
		// Detached so that the framebuffer no longer refers to a texture that is about to be
		// sampled or deleted.
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
		glDisableVertexAttribArray(0);
		glDisableVertexAttribArray(2);
		pProgram->bInUse = false;
		glUseProgram(0);
		// Runs downwards so that unit 0 is the active one at the end.
		for (int i = 2; i >= 0; --i)
		{
			glActiveTexture(k_pnSourceUnits[i]);
			glBindTexture(GL_TEXTURE_2D, 0);
		}
	}
	if (bDone)
		++nBakes;
	return bDone;
}
