#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

class Shader;
class Texture;

// The three maps a board part is drawn from (normal, albedo, surface), baked into two for the
// slowest class: a shaded map (albedo times occlusion, and the occlusion) and a shape map (the
// normal, its length carrying the specular amount, and the wear mask). A software renderer shades
// every board pixel on the CPU, and two reads a pixel instead of three take a part of its frame.
// A part is baked again whenever its maps change; until a bake succeeds the part is drawn from its
// own maps. The GL context must be current for every call.
class BoardSurfaceBake
{
public:
	static constexpr int k_nParts = 3;          // deck, grip, trucks
	static constexpr int k_nLargestSide = 2048; // a bake never asks for more texels than this a side

	BoardSurfaceBake() = default;
	~BoardSurfaceBake();
	BoardSurfaceBake(const BoardSurfaceBake&) = delete;
	BoardSurfaceBake& operator=(const BoardSurfaceBake&) = delete;

	// Takes the bake program from the shader cache; false when it did not build.
	bool Initialise();
	void Finalise();

	// Bakes part nPart again unless its maps are the ones it was baked from (the same records, GL
	// names and sizes, and the same nRevision, which the owner moves on whenever it changes a map
	// in place). True when the part's baked maps are ready to draw from. Leaves the framebuffer
	// binding, viewport, culling, depth test and blending as it found them, unit 0 active and no
	// program or array buffer bound.
	bool Update(int nPart, const Texture* pNormal, const Texture* pDiffuse, const Texture* pSurface, uint32_t nRevision);

	// Part nPart's baked maps (0 until its first bake).
	GLuint ShapeMap(int nPart) const { return pnShape[nPart]; }
	GLuint ShadedMap(int nPart) const { return pnShaded[nPart]; }

	int32_t nBakes = 0;   // diagnostics: parts baked so far

private:
	struct Source
	{
		const Texture* pTexture = nullptr;
		uint32_t nId = 0;
		int nWidth = 0;
		int nHeight = 0;
		bool operator==(const Source& other) const
		{
			return pTexture == other.pTexture && nId == other.nId && nWidth == other.nWidth && nHeight == other.nHeight;
		}
	};
	struct Part
	{
		Source sources[3];
		uint32_t nRevision = 0;
		bool bReady = false;
	};

	bool Bake(int nPart, const Source (&sources)[3]);
	// (Re)makes the storage of one baked map at the part's size; false when GL could not.
	bool MakeMap(GLuint& nTexture, int nWidth, int nHeight);

	Shader* pProgram = nullptr;
	GLint nOutputLocation = -1;
	GLuint nFramebuffer = 0;
	Part parts[k_nParts];
	GLuint pnShape[k_nParts] = {};
	GLuint pnShaded[k_nParts] = {};
};
