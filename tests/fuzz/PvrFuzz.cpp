// ".pvr" textures, loaded whole or in steps as the park change loads them. The loader makes and
// fills GL textures as it reads, so the target brings a headless GL context of its own (Mesa has no
// PVRTC: every level goes through the software decoder unless the first byte says otherwise).
// First byte: how the texture is loaded (below); second: the largest level wanted and the highest
// level sampled; the rest is the file.
#include "FuzzFiles.h"
#include "FuzzGLContext.h"

#include "media/Texture.h"

#include <GLES2/gl2.h>

#include <cstdlib>

namespace
{

constexpr uint8_t k_nPacked = 0x01;
constexpr uint8_t k_nHalve = 0x02;
constexpr uint8_t k_nFilterShift = 2;       // two bits: which minifying filter
constexpr uint8_t k_nInSteps = 0x10;
constexpr uint8_t k_nCubeFace = 0x20;       // refills a face of a cube map of the target's own
constexpr uint8_t k_nGpuPvrtc = 0x40;       // as on a GPU that takes PVRTC: the data goes up as it is
constexpr uint8_t k_nDropHalfWay = 0x80;    // in steps: the texture is released before the load ends

// A load in steps ends within one call for each band of rows of each level (at least a row a
// call) and a few for the storage; far more calls is a load that never ends.
constexpr int k_nTexelsAStep = 16384;
constexpr int k_nMostSteps = 1 << 20;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	if (nSize < 2)
		return 0;
	FuzzGLContext_MakeCurrent();
	const uint8_t nHow = pData[0];
	const uint8_t nLevels = pData[1];
	FuzzFiles_Write("fuzz.pvr", pData + 2, nSize - 2);

	static const uint32_t s_anFilters[4] = {GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST};
	Texture::Properties p;
	p.nMinFilter = s_anFilters[(nHow >> k_nFilterShift) & 3];
	if (nHow & k_nPacked)
		p.nFlags |= Texture::k_nFlagPacked;
	if (nHow & k_nHalve)
		p.nFlags |= Texture::k_nFlagHalve;
	if (nLevels & 0x0F)
		p.nLargestLevelWidth = 1 << ((nLevels & 0x0F) - 1);
	if ((nLevels >> 4) != 0x0F)
		p.nMaxLevel = nLevels >> 4;
	Texture::s_nFlags = (nHow & k_nGpuPvrtc) ? Texture::k_nSupportsPvrtc : 0;

	if (nHow & k_nCubeFace)
	{
		GLuint nCube = 0;
		glGenTextures(1, &nCube);
		glBindTexture(GL_TEXTURE_CUBE_MAP, nCube);
		p.nFlags |= Texture::k_nFlagRefill;
		p.nTarget = GL_TEXTURE_CUBE_MAP_POSITIVE_X;
		Texture face;
		face.nId = nCube;
		face.Load("fuzz.pvr", p);
		glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
		glDeleteTextures(1, &nCube);
		// The cube is the target's, not the record's.
		face.nId = Texture::k_nNoTexture;
	}
	else if (nHow & k_nInSteps)
	{
		Texture texture;
		texture.BeginLoad("fuzz.pvr", p);
		int nSteps = 0;
		while (!texture.ContinueLoad(k_nTexelsAStep))
		{
			if (++nSteps > k_nMostSteps)
				std::abort();
			if ((nHow & k_nDropHalfWay) && nSteps == 3)
				texture.Release();
		}
	}
	else
	{
		Texture texture;
		texture.Load("fuzz.pvr", p);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	// Every texture made is deleted again: a count left over is a texture the loader lost.
	if (Texture::s_nTextureCount != 0)
		std::abort();
	return 0;
}
