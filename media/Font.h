#pragma once

#include "media/Shader.h"
#include "media/Texture.h"

#include <cstdint>

class VertexBuffer;
struct UVPackNode;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
struct FontFaceFile;

// One character the font has drawn or measured since it was last dropped from the atlas.
// Metrics are whole pixels at the font's size, taken from the face when the glyph is created; the
// image is rasterised later, by the next UpdateCache.
struct FontGlyph
{
	FontGlyph** ppBucket = nullptr;   // the hash bucket head the glyph hangs from
	FontGlyph* pPrevious = nullptr;   // neighbours in the bucket
	FontGlyph* pNext = nullptr;
	FontGlyph* pPendingNext = nullptr;
	FontGlyph* pAtlasNext = nullptr;
	uint32_t nLastUsed = 0;           // cache generation when last drawn or created
	uint32_t nCode = 0;
	int nAtlasX = 0;                  // top-left texel of the image, inside its 1-pixel border
	int nAtlasY = 0;
	int nWidth = 0;
	int nHeight = 0;
	int nBearingX = 0;                // pen to the box's left edge
	int nTop = 0;                     // line top to the box's top: size - bearing y
	int nAdvance = 0;
	bool bInAtlas = false;            // drawable: the atlas position is valid (or the glyph is dropped)
	bool bPending = false;            // in the pending list
	bool bDropped = false;            // could not be placed even in an empty atlas: drawn empty
	bool bTooLarge = false;           // larger than the whole atlas: never rendered again
};

// Text drawn from a glyph atlas texture that FreeType fills on demand.
//
// Text is an array of u32 codes ended by 0: bit 31 clear is a glyph, bit 31 set a control code
// (1 colour, followed by alpha, blue, green, red; 2 back to the call's colour; 10 new line; any
// other a word break). Colours are u32 with red in the low byte and alpha in the high byte; a
// colour of 0 measures without drawing.
//
// A string whose glyphs are not all in the atlas is not drawn: its new glyphs are queued, and the
// owner's once-a-frame UpdateCache rasterises them, so the text appears from the next frame on.
// Drawing appends quads to one batch of up to 4096 that Flush draws with one call.
//
// Main thread only, with the GL context current.
class Font
{
public:
	enum FontTextureType : int32_t
	{
		eFontTexture_RGBA = 0,
		eFontTexture_LuminanceAlpha = 1,
		eFontTexture_Alpha = 2,
	};

	struct Rect
	{
		int32_t x = 0;
		int32_t y = 0;
		int32_t width = 0;
		int32_t height = 0;
	};

	static constexpr int k_nHashBuckets = 4096;
	static constexpr int k_nMaxQuads = 4096;
	static constexpr int k_nMaxVertices = k_nMaxQuads * 4;
	static constexpr int k_nIndexCount = k_nMaxQuads * 6;
	static constexpr uint32_t k_nControl = 0x80000000u;
	// Options bit: a soft background strip behind coloured text.
	static constexpr uint8_t k_nOptionBackground = 1;
	// Layout flag: the background strip alone.
	static constexpr int k_nFlagBackgroundOnly = 1;
	// The background strip samples the atlas picture's bottom band, from v = 0.86 down to 5 texels
	// above the bottom edge, wrapping along u. The game keeps glyphs out of its bottom 71 rows of a
	// 512-high picture and 142 rows of a 1024-high one.
	static constexpr float k_fBandTopV = 0.86f;
	static constexpr int k_nBandBottomTexels = 5;

	// The one FreeType library of the process: made before the first font, destroyed after the last.
	static bool InitialiseFreeType();
	static void DeinitialiseFreeType();
	static FT_Library m_pLibrary;

	// Loads the atlas texture from its picture (its pixels are the atlas's first content) and
	// takes the shader for RGBA and LUMINANCE_ALPHA atlases; an ALPHA atlas needs OverrideShader.
	Font(const char* szAtlasImage, FontTextureType eType);
	// How every atlas picture is loaded: linear filters, repeating, every mip level kept, no
	// conversion; an LA atlas loads with the luminance-alpha flag added to these.
	static const Texture::Properties s_TextureProperties;
	// With bKeep, the texels of the last atlas picture a font decodes are kept, and a font made on
	// the same picture and type takes them instead of decoding the file again (a face and its
	// fallback face share one large picture; decoding it twice was most of the second face's
	// time). False drops what is kept; each picture kept drops the one before.
	static void KeepAtlasPictures(bool bKeep);
	virtual void OverrideShader(Shader* pShader);
	// Called at the end of every UpdateCache.
	virtual void DoExtraFontTextureCacheUpdates();
	virtual ~Font();
	Font(const Font&) = delete;
	Font& operator=(const Font&) = delete;

	// Opens the face at nSize pixels, from the documents folder or else the resources. Once.
	// A font whose file, face or size fails draws nothing and measures as empty.
	bool LoadFontFile(const char* szFile, int nSize);
	bool IsLoaded() const { return pFace != nullptr && pQuadBuffer != nullptr; }

	// Byte text: bytes 32 to 255 are glyphs (a space is a glyph, not a word break), 1 to 31
	// control codes. wrapWidth below 1 does not wrap; flags as for DrawStringMain.
	void DrawString(int x, int y, const char* szText, unsigned int nColour, Rect* pRect, int nWrapWidth, int nFlags);
	// Lays out codes whose glyphs ProcessHash has seen. Measures into pRect when given.
	void DrawStringMain(int x, int y, const unsigned int* pnCodes, unsigned int nColour, Rect* pRect, int nWrapWidth,
		int nFlags);

	// Makes sure the code has a glyph; the result is bAllInAtlas while its image is in the atlas,
	// else false (a new glyph is queued for the next UpdateCache).
	bool ProcessHash(bool bAllInAtlas, unsigned int nCode);
	// The glyph of a code, or null.
	FontGlyph* FindGlyph(unsigned int nCode) const;
	// Whether the face has a glyph of its own for the code (not the missing-glyph box).
	bool HasCharacter(unsigned int nCode) const;

	// Draws and empties the batch.
	void Flush();

	// Rasterises the queued glyphs into the atlas, starting the atlas over (keeping the glyphs of
	// the last three generations) when it is full.
	void UpdateCache();

	// Keeps glyphs out of a band of the atlas (the background strip's picture): margins in atlas
	// pixels, and a new empty packer over the rest.
	void SetAtlasMargins(int nLeft, int nTop, int nRight, int nBottom);

	// Counts for tests and diagnostics.
	int CountGlyphs() const;
	int CountPending() const;

	int32_t nBatchVertices = 0;          // vertices written since the last Flush
	uint8_t bInBatch = 0;                // the UI's batch mark
	Texture* pAtlas = nullptr;
	Shader* pCurrentShader = nullptr;
	Shader* pDefaultShader = nullptr;
	int32_t nLineHeight = 0;             // (unsigned)(size x 1.4)
	int32_t nSize = 0;                   // pixel size; also a line's top to its baseline
	int32_t nWordBreakAdvance = 0;       // line height x 100 / 250
	float fInvAtlasWidth = 0.0f;
	float fInvAtlasHeight = 0.0f;
	float fScaleX = 1.0f;                // screen units per font pixel
	float fScaleY = 1.0f;
	float fScale2X = 1.0f;               // the UI font's second scale pair
	float fScale2Y = 1.0f;
	float fPenOffsetX = 0.0f;            // font pixels added to the start position
	float fPenOffsetY = 0.0f;
	VertexBuffer* pQuadBuffer = nullptr;
	uint8_t nLetterSpacing = 1;          // pixels after every glyph
	int32_t nInsetTop = 0;               // the UI font's rectangle insets
	int32_t nInsetRight = 0;
	int32_t nInsetBottom = 0;
	int32_t nInsetLeft = 0;
	uint8_t nOptions = 0;
	FT_Face pFace = nullptr;
	FontFaceFile* pFaceFile = nullptr;   // the open font file FreeType reads, alive as long as the face
	FontGlyph* pHash[k_nHashBuckets] = {};
	FontGlyph* pPendingHead = nullptr;
	FontGlyph* pPendingTail = nullptr;
	FontGlyph* pAtlasHead = nullptr;
	FontGlyph* pAtlasTail = nullptr;
	uint8_t* pGlyphImage = nullptr;      // scratch for one glyph's bordered image
	int32_t nGlyphImageBytes = 0;
	uint32_t nCacheGeneration = 0;       // updates that rasterised at least one glyph
	int32_t nMarginLeft = 0;
	int32_t nMarginTop = 0;
	int32_t nMarginRight = 0;
	int32_t nMarginBottom = 0;
	int32_t nPackerRight = 0;
	int32_t nPackerBottom = 0;
	UVPackNode* pPackerRoot = nullptr;
	FontTextureType eAtlasType = eFontTexture_RGBA;

protected:
	// Appends one quad: corners in the order top-right, top-left, bottom-left, bottom-right.
	void EmitQuad(const float pfCorners[4][2], const float pfUV[4][2], const uint32_t pnColours[4]);
	// Flushes when four more vertices would not fit; the batch's owner bit is set afterwards.
	void MakeRoomForQuad();
	// The face's glyph index for a code, as both the metrics and the rasteriser use it.
	unsigned int GlyphIndex(unsigned int nCode) const;
	// The soft band under a line of text, three quads: the middle from fLeft to fRight, and a cap
	// of fCap units at each end that fades out. It samples the atlas picture's bottom band from
	// u = uA on, at the band's own scale, in white at 170/256 of nColour's alpha.
	void EmitBackgroundBand(float fLeft, float fRight, float fTop, float fBottom, float fCap, float uA,
		unsigned int nColour);
	// A measured bound in whole units, toward zero and held to the i32 range (an empty bound is
	// +-FLT_MAX).
	static int32_t TruncateToInt32(float f);

private:
	void RemoveFromHash(FontGlyph* pGlyph);
	void AppendPending(FontGlyph* pGlyph);
	void Refill();
	// Loads the glyph's image into the face's slot; a glyph larger than the atlas is marked so and
	// not rendered.
	bool RenderGlyph(FontGlyph& glyph);
	bool PlaceGlyph(FontGlyph* pGlyph, bool bMayRefill, bool* pbRefilled);
	void WriteBackgroundStrip(const unsigned int* pnCodes, unsigned int nColour, float fMinX, float fMaxX, int nPenY);
};

// The game's font; the UI font (g_pUiFont) is the same object once start-up has made it.
extern Font* g_pFont;
