#pragma once

#include <cstddef>
#include <cstdint>

// One 64-bit PVRTC block: modulation bits, then the mode bit and the two colours.
struct AMTC_BLOCK_STRUCT
{
	uint32_t nPackedData[2];
};

// One GL ES texture and the loaders that fill it: pixels in memory, ".jpg", ".png", ".pvr" (PVRTC)
// and ".tex" files, a JPEG colour picture with a JPEG alpha picture, and six faces into a cube map.
// Every load runs with the game's context current and leaves the texture it made bound on the
// active unit. Success shows only as an id other than k_nNoTexture; width, height and format are
// what the loader recorded. Loads never delete an earlier texture: the owner does that first.
class Texture
{
public:
	static constexpr uint32_t k_nNoTexture = 0xFFFFFFFFu;

	// Flags of Properties.
	static constexpr uint8_t k_nFlagTint = 0x01;            // RGB only: recoloured by the tint mode
	static constexpr uint8_t k_nFlagJpegAlpha = 0x02;       // JPEG: alpha = mean of the colour
	static constexpr uint8_t k_nFlagRefill = 0x08;          // fill the texture bound at nTarget instead
	static constexpr uint8_t k_nFlagLuminanceAlpha = 0x10;  // RGBA uploaded as LA from blue and alpha
	static constexpr uint8_t k_nFlagHalve = 0x20;           // half size; PVR files skip their level 0
	static constexpr uint8_t k_nFlagPacked = 0x40;          // the file is a packed data file

	// How a texture is sampled and which conversions its pixels go through before upload. Passed
	// by reference and never kept; start from the defaults and change what differs.
	struct Properties
	{
		uint32_t nMinFilter = 0x2601;      // GL_LINEAR; any mipmap filter makes the whole chain
		uint32_t nMagFilter = 0x2601;      // GL_LINEAR
		uint32_t nWrapS = 0x2901;          // GL_REPEAT
		uint32_t nWrapT = 0x2901;          // GL_REPEAT
		int nMaxLevel = 2147483647;        // highest level sampled, with GL_LINEAR_MIPMAP_LINEAR
		int nLargestLevelWidth = -1;       // PVR only: width of the largest level kept; -1 level 0
		uint8_t nFlags = 0;
		uint32_t nTarget = 0;              // with k_nFlagRefill: where the pixels go
		int nTintMode = 0;                 // with k_nFlagTint: 1 or 2
		float fMaxAnisotropy = 1.0f;
		int nColourMultipliers[4] = {256, 256, 256, 256};   // RGBA, in 256ths; RGBA data only
	};

	Texture() = default;
	~Texture();
	// A record owns its GL texture: copies would delete it twice.
	Texture(const Texture&) = delete;
	Texture& operator=(const Texture&) = delete;

	// Deletes the GL texture when there is one (counted) and leaves the record empty; the size and
	// format the loader recorded stay.
	void Release();

	// Makes (or with k_nFlagRefill refills) the texture from 8-bit pixels, rows tightly packed
	// first row first, 3 bytes a pixel for GL_RGB and 4 for GL_RGBA. Conversions, halving and every
	// mip level are computed in place: the caller's buffer is scratch afterwards.
	void CreateTexture(const Properties& p, int nFormat, int nWidth, int nHeight, void* pPixels);

	// Sets the sampling of the texture bound to GL_TEXTURE_2D.
	static void SetFiltering(const Properties& p);

	// Chooses the loader by the last three characters of the name ("jpg", "png", "pvr", "tex",
	// "dds"; lower case only).
	void Load(const char* szName, const Properties& p);
	// True for a name Load decodes in software into 8-bit pixels ("jpg", "png").
	static bool IsPictureName(const char* szName);
	// Such a picture decoded as Load decodes it, and the GL format Load gives it; null for another
	// name or a picture that does not decode. Image_Free frees it.
	static struct Image* DecodePicture(const char* szName, const Properties& p, int* pnGlFormat);

	// Load in steps, for large ".pvr" pictures decoded in software: BeginLoad reads and checks the
	// file and makes the texture (its id, size and format are known at once, as after Load); then
	// each ContinueLoad uploads about nTexels texels, until it returns true. A level larger than
	// that takes a call for its storage (a software driver clears it), one for reading its blocks
	// and then one for each band of its rows, decoded and uploaded. The texture ends with Load's
	// pixels. Any other file, and every file where the GPU takes PVRTC, loads whole in BeginLoad.
	// Release drops a load in progress.
	void BeginLoad(const char* szName, const Properties& p);
	bool ContinueLoad(int nTexels);
	// The same, where the caller's call has already spent some of its time: nWarmMicroseconds is what
	// is left for touching the storage's pages first (PageWarmer's time, when it is timed).
	bool ContinueLoad(int nTexels, int nWarmMicroseconds);
	bool IsLoading() const { return pPendingPvr != nullptr; }

	// An RGBA texture from a JPEG colour picture and a JPEG whose red gives the alpha. Leaves the
	// record untouched when either picture is missing.
	void LoadFromJpgWithAlpha(const char* szColourName, const char* szAlphaName, const Properties& p);

	// A cube map from six face files: +X from szName4, -X from szName3, +Y from szName5, -Y from
	// szName6, +Z from szName1, -Z from szName2. The int has no effect.
	void LoadCubeMap(const char* szName1, const char* szName2, const char* szName3, const char* szName4,
		const char* szName5, const char* szName6, int nUnused);

	// Software PVRTC: used for every level when the GPU has no PVRTC (Mesa never has).
	// Fills nWidth x nHeight RGBA texels (4 bytes each, rows first to last) from a level whose
	// sides are powers of two and whose data holds at least two blocks each way.
	// Works on both colours' channels at once in SSE2 where the build has it.
	static void DecompressPVRTC(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut);
	// With bKeep, DecompressPVRTC keeps each level it decodes, up to nBudgetBytes of texels in all,
	// and answers the same blocks at the same size again with a copy; false drops what was kept.
	// For test programs that start the same parks over and over, where decoding them again was a
	// fifth of their time; the game decodes a texture once a load and leaves this off.
	static void KeepDecodes(bool bKeep, size_t nBudgetBytes = 0);
	// While decodes are kept, a load in steps decodes a large level whole, where they can answer it,
	// rather than a band of rows a call.
	static bool IsKeepingDecodes();
	// The same texels one channel at a time: the reference the vector path must match byte for byte.
	static void DecompressPVRTCScalar(const AMTC_BLOCK_STRUCT* pLevel, bool bTwoBit, int nWidth, int nHeight, unsigned char* pOut);
	// nColours[0] is colour A, nColours[1] colour B, each {red, green, blue, alpha} with 5, 5, 5, 4 bits.
	static void Unpack5554Colour(const AMTC_BLOCK_STRUCT* pBlock, int nColours[2][4]);
	// Bilinear blend of the four blocks' colours at texel (x, y), expanded to 8 bits a channel.
	static void InterpolateColours(const int P[4], const int Q[4], const int R[4], const int S[4], int nTwoBit, int x, int y, int nResult[4]);

	uint32_t nId = k_nNoTexture;
	int nWidth = 0;
	int nHeight = 0;
	uint32_t nFormat = 0;      // GL pixel format recorded by the loader; 0 until something loads

	// Live GL textures made here; owners that delete a texture by hand decrement it too.
	static int s_nTextureCount;
	// Compression support found at start-up; bit 0 (k_nSupportsPvrtc) is the only one read.
	static uint32_t s_nFlags;
	static constexpr uint32_t k_nSupportsPvrtc = 1;

private:
	// A new GL texture in nId (counted), bound to GL_TEXTURE_2D with p's sampling.
	void GenerateBound(const Properties& p);
	struct PendingPvr;

	// With bInSteps a software decode is left in pPendingPvr for ContinueLoad.
	void LoadPvr(const char* szName, const Properties& p, bool bInSteps);
	// Uploads the levels from the one in hand while nTexels last; true once the last is in.
	static bool UploadPvrLevels(PendingPvr& load, int64_t nTexels);
	void DropPendingLoad();

	PendingPvr* pPendingPvr = nullptr;
	void LoadTex(const char* szName, const Properties& p);
};

// Whether the current GL context offers the extension, matched as a whole word of the extension
// string. An empty name or one containing a space is never supported.
bool isExtensionSupported(const char* szName);
