#include "media/Font.h"

#include "media/File.h"
#include "media/Image.h"
#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "media/TexturePacked.h"
#include "media/VertexBuffer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <GLES2/gl2.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

FT_Library Font::m_pLibrary = nullptr;

// A face's file, open for as long as FreeType may read it, and the stream FreeType reads it by.
struct FontFaceFile
{
	File file;
	FT_StreamRec_ stream = {};
};

namespace
{

// Font files beyond this are refused before FreeType sees them (the CJK fallback is about 4 MB).
constexpr int k_nMaxFontFileBytes = 64 * 1024 * 1024;

// The last atlas picture decoded while pictures are kept: its texels as they were uploaded.
struct KeptAtlasPicture
{
	bool bKeep = false;
	std::string sName;
	Font::FontTextureType eType = Font::eFontTexture_RGBA;
	Image* pImage = nullptr;
	uint32_t nUploadFormat = 0;

	void Drop()
	{
		Image_Free(pImage);
		pImage = nullptr;
		sName.clear();
	}
};

KeptAtlasPicture s_keptAtlas;

bool IsPng(const char* szName)
{
	const size_t nLength = strlen(szName);
	return nLength >= 3 && strcmp(szName + nLength - 3, "png") == 0;
}

// The atlas from the kept texels of the same picture and type; false when none are kept.
bool LoadKeptAtlas(Texture& atlas, const char* szName, Font::FontTextureType eType, const Texture::Properties& p)
{
	const KeptAtlasPicture& kept = s_keptAtlas;
	if (kept.pImage == nullptr || kept.eType != eType || kept.sName != szName)
		return false;
	// Already in the upload format: no conversion, only the same sampling.
	Texture::Properties upload = p;
	upload.nFlags = 0;
	atlas.CreateTexture(upload, int(kept.nUploadFormat), kept.pImage->nWidth, kept.pImage->nHeight, kept.pImage->pPixels);
	// Recorded as the decoded picture's, as a load from the file records it.
	atlas.nFormat = GL_RGBA;
	return true;
}

// Decodes the picture and keeps its texels once converted and uploaded. Only a PNG without mip
// levels keeps them whole: its decode is RGBA, which becomes the upload format in place.
void LoadAtlasKeeping(Texture& atlas, const char* szName, Font::FontTextureType eType, const Texture::Properties& p)
{
	const bool bMipMaps = p.nMinFilter != GL_NEAREST && p.nMinFilter != GL_LINEAR;
	if (!IsPng(szName) || bMipMaps || (p.nFlags & (Texture::k_nFlagHalve | Texture::k_nFlagPacked)) != 0)
	{
		atlas.Load(szName, p);
		return;
	}
	s_keptAtlas.Drop();
	Image* pImage = Image_LoadFromPng(szName, 0);
	if (pImage == nullptr)
		return;
	atlas.CreateTexture(p, GL_RGBA, pImage->nWidth, pImage->nHeight, pImage->pPixels);
	if (atlas.nId == Texture::k_nNoTexture)
	{
		Image_Free(pImage);
		return;
	}
	s_keptAtlas.sName = szName;
	s_keptAtlas.eType = eType;
	s_keptAtlas.pImage = pImage;
	s_keptAtlas.nUploadFormat = (p.nFlags & Texture::k_nFlagLuminanceAlpha) != 0 ? GL_LUMINANCE_ALPHA : GL_RGBA;
}

// The glyph vertex: position (2 floats), texture coordinate (2 floats), colour (4 bytes).
const unsigned int k_pnVertexFormat[] = {
	eVertexToken_Position, 2, GL_FLOAT, GL_DYNAMIC_DRAW,
	eVertexToken_TexCoord, 2, GL_FLOAT, GL_DYNAMIC_DRAW,
	eVertexToken_Colour, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW,
	eVertexToken_End,
};

void* FreeTypeAlloc(FT_Memory, long nSize)
{
	return malloc(size_t(nSize));
}

void FreeTypeFree(FT_Memory, void* pBlock)
{
	free(pBlock);
}

void* FreeTypeRealloc(FT_Memory, long, long nNewSize, void* pBlock)
{
	return realloc(pBlock, size_t(nNewSize));
}

// FreeType's read of a face file: nCount bytes at nOffset, answering how many it got; a count of 0
// is a seek, answered 0 when it succeeded. Positioned reads of exactly what is asked: through the C
// stream's buffer a glyph of the CJK face cost about 70 KB of reads, against about 450 bytes. A file
// cut short under the game gives short reads, which FreeType turns into a glyph that fails to load.
unsigned long ReadFaceFile(FT_Stream pStream, unsigned long nOffset, unsigned char* pBuffer, unsigned long nCount)
{
	if (nCount == 0)
		return nOffset <= pStream->size ? 0 : 1;
	const int nFile = int(pStream->descriptor.value);
	unsigned long nGot = 0;
	while (nGot < nCount && nOffset + nGot <= static_cast<unsigned long>(LONG_MAX))
	{
		const ssize_t nRead = pread(nFile, pBuffer + nGot, nCount - nGot, off_t(nOffset + nGot));
		if (nRead < 0 && errno == EINTR)
			continue;
		if (nRead <= 0)
			break;
		nGot += static_cast<unsigned long>(nRead);
	}
	return nGot;
}

FT_MemoryRec_ s_freeTypeMemory = {nullptr, FreeTypeAlloc, FreeTypeFree, FreeTypeRealloc};

int BytesPerTexel(Font::FontTextureType eType)
{
	return eType == Font::eFontTexture_RGBA ? 4 : eType == Font::eFontTexture_LuminanceAlpha ? 2 : 1;
}

GLenum GLFormat(Font::FontTextureType eType)
{
	return eType == Font::eFontTexture_RGBA ? GL_RGBA : eType == Font::eFontTexture_LuminanceAlpha ? GL_LUMINANCE_ALPHA : GL_ALPHA;
}

}

bool Font::InitialiseFreeType()
{
	if (m_pLibrary)
		return true;
	FT_Library pLibrary = nullptr;
	if (FT_New_Library(&s_freeTypeMemory, &pLibrary) != 0)
		return false;
	// Debian's shared FreeType does not export the module classes one by one; its default set
	// holds the TrueType, Type 1, CFF, CID, PFR, Type 42, Windows FNT, PCF and BDF drivers, the
	// auto-hinter and the mono and smooth rasterisers.
	FT_Add_Default_Modules(pLibrary);
	m_pLibrary = pLibrary;
	return true;
}

void Font::DeinitialiseFreeType()
{
	if (m_pLibrary)
		FT_Done_Library(m_pLibrary);
	m_pLibrary = nullptr;
}

Font* g_pFont = nullptr;

const Texture::Properties Font::s_TextureProperties;

Font::Font(const char* szAtlasImage, FontTextureType eType)
{
	eAtlasType = eType;
	pAtlas = new Texture;
	Texture::Properties properties = s_TextureProperties;
	if (eType == eFontTexture_LuminanceAlpha)
		properties.nFlags |= Texture::k_nFlagLuminanceAlpha;
	if (szAtlasImage && *szAtlasImage && !LoadKeptAtlas(*pAtlas, szAtlasImage, eType, properties))
	{
		if (s_keptAtlas.bKeep)
			LoadAtlasKeeping(*pAtlas, szAtlasImage, eType, properties);
		else
			pAtlas->Load(szAtlasImage, properties);
	}
	if (pAtlas->nId == Texture::k_nNoTexture)
		fprintf(stderr, "Font: no atlas picture %s\n", szAtlasImage ? szAtlasImage : "(null)");

	pDefaultShader = new Shader;
	if (eType != eFontTexture_Alpha)
		pDefaultShader->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_uv_color.vert", "", "shaders/xyz_uv_color.frag"));
	pCurrentShader = pDefaultShader;
}

void Font::KeepAtlasPictures(bool bKeep)
{
	s_keptAtlas.bKeep = bKeep;
	if (!bKeep)
		s_keptAtlas.Drop();
}

void Font::OverrideShader(Shader* pShader)
{
	pCurrentShader = pShader ? pShader : pDefaultShader;
}

void Font::DoExtraFontTextureCacheUpdates()
{
}

Font::~Font()
{
	if (pDefaultShader)
		pDefaultShader->Release();
	delete pDefaultShader;
	pDefaultShader = nullptr;
	pCurrentShader = nullptr;
	delete pAtlas;
	pAtlas = nullptr;
	delete pQuadBuffer;
	pQuadBuffer = nullptr;
	delete[] pGlyphImage;
	pGlyphImage = nullptr;
	if (pFace)
		FT_Done_Face(pFace);
	pFace = nullptr;
	delete pFaceFile;
	pFaceFile = nullptr;
	for (FontGlyph*& pHead : pHash)
	{
		for (FontGlyph* pGlyph = pHead; pGlyph;)
		{
			FontGlyph* pNextGlyph = pGlyph->pNext;
			delete pGlyph;
			pGlyph = pNextGlyph;
		}
		pHead = nullptr;
	}
	pPendingHead = pPendingTail = pAtlasHead = pAtlasTail = nullptr;
	TexturePacked::Free(pPackerRoot);
	pPackerRoot = nullptr;
}

bool Font::LoadFontFile(const char* szFile, int nSizeIn)
{
	if (pFace || !m_pLibrary || !szFile)
		return false;
	// FreeType reads the face as it needs it: the tables it opens with, then each glyph's outline
	// when the glyph is first drawn. Read whole, the CJK fallback's 4 MB were one call of 20 to 65 ms
	// on a busy machine, nearly all of it first touches of the copy's pages; opened from its file
	// the face takes about a millisecond and keeps about 200 KB of it.
	pFaceFile = new FontFaceFile;
	File& file = pFaceFile->file;
	const bool bOpen = file.Load(szFile, File::eModeRead, File::eLocationDocumentsThenResources);
	const int nBytes = bOpen ? file.GetSize() : 0;
	if (!bOpen || nBytes <= 0 || nBytes > k_nMaxFontFileBytes)
	{
		fprintf(stderr, bOpen ? "Font: %s has an unusable size\n" : "Font: cannot open %s\n", szFile);
		delete pFaceFile;
		pFaceFile = nullptr;
		return false;
	}
	FT_StreamRec_& stream = pFaceFile->stream;
	stream.size = static_cast<unsigned long>(nBytes);
	stream.descriptor.value = fileno(file.pStream);
	stream.read = ReadFaceFile;

	FT_Open_Args args = {};
	args.flags = FT_OPEN_STREAM;
	args.stream = &stream;
	if (FT_Open_Face(m_pLibrary, &args, 0, &pFace) != 0)
	{
		fprintf(stderr, "Font: %s is not a face FreeType can open\n", szFile);
		pFace = nullptr;
		delete pFaceFile;
		pFaceFile = nullptr;
		return false;
	}

	const int nRequested = nSizeIn < 1 ? 1 : nSizeIn > 65535 ? 65535 : nSizeIn;
	FT_Size_RequestRec request = {};
	request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
	request.width = FT_Long(nRequested) * 64;
	request.height = FT_Long(nRequested) * 64;
	if (FT_Request_Size(pFace, &request) != 0)
	{
		fprintf(stderr, "Font: %s refuses size %d\n", szFile, nSizeIn);
		FT_Done_Face(pFace);
		pFace = nullptr;
		delete pFaceFile;
		pFaceFile = nullptr;
		return false;
	}

	pQuadBuffer = new VertexBuffer(k_nMaxVertices, k_pnVertexFormat);
	uint16_t* pnIndices = new uint16_t[k_nIndexCount];
	for (int nQuad = 0; nQuad < k_nMaxQuads; ++nQuad)
	{
		const uint16_t v = uint16_t(nQuad * 4);
		uint16_t* p = pnIndices + nQuad * 6;
		p[0] = v;
		p[1] = uint16_t(v + 1);
		p[2] = uint16_t(v + 2);
		p[3] = v;
		p[4] = uint16_t(v + 2);
		p[5] = uint16_t(v + 3);
	}
	pQuadBuffer->nIndexCount = k_nIndexCount;
	pQuadBuffer->nBytesPerIndex = 2;
	pQuadBuffer->nIndexType = GL_UNSIGNED_SHORT;
	pQuadBuffer->nIndexUsage = GL_STATIC_DRAW;
	glGenBuffers(1, &pQuadBuffer->pnGLIndexBuffers[0]);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pQuadBuffer->pnGLIndexBuffers[0]);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(k_nIndexCount) * 2, pnIndices, GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	delete[] pnIndices;
	pQuadBuffer->FinishedCreatingArrays();

	nBatchVertices = 0;
	nSize = nSizeIn;
	nGlyphImageBytes = (nSize + 2) * (nSize + 2) * 4;
	if (nGlyphImageBytes < 16)
		nGlyphImageBytes = 16;
	pGlyphImage = new uint8_t[size_t(nGlyphImageBytes)];

	fPenOffsetX = fPenOffsetY = 0.0f;
	fScaleX = fScaleY = fScale2X = fScale2Y = 1.0f;
	fInvAtlasWidth = pAtlas->nWidth > 0 ? 1.0f / float(pAtlas->nWidth) : 0.0f;
	fInvAtlasHeight = pAtlas->nHeight > 0 ? 1.0f / float(pAtlas->nHeight) : 0.0f;
	nMarginLeft = nMarginTop = nMarginRight = nMarginBottom = 0;
	nPackerRight = pAtlas->nWidth;
	nPackerBottom = pAtlas->nHeight;
	TexturePacked::Free(pPackerRoot);
	pPackerRoot = TexturePacked::NewRoot(0, 0, nPackerRight, nPackerBottom);

	nLineHeight = int32_t(unsigned(float(nSize) * 1.4f));
	nWordBreakAdvance = nLineHeight * 100 / 250;
	return true;
}

void Font::SetAtlasMargins(int nLeft, int nTop, int nRight, int nBottom)
{
	nMarginLeft = nLeft;
	nMarginTop = nTop;
	nMarginRight = nRight;
	nMarginBottom = nBottom;
	nPackerRight = pAtlas->nWidth - nMarginRight;
	nPackerBottom = pAtlas->nHeight - nMarginBottom;
	TexturePacked::Free(pPackerRoot);
	pPackerRoot = TexturePacked::NewRoot(nMarginLeft, nMarginTop, nPackerRight, nPackerBottom);
	// A glyph too large for the old area may fit the new one.
	for (FontGlyph* pGlyph = pAtlasHead; pGlyph; pGlyph = pGlyph->pAtlasNext)
		pGlyph->bTooLarge = false;
}

unsigned int Font::GlyphIndex(unsigned int nCode) const
{
	if (!pFace)
		return 0;
	unsigned int nIndex = pFace->charmap ? FT_Get_Char_Index(pFace, nCode) : nCode;
	if (nIndex >= unsigned(pFace->num_glyphs))
		nIndex = 0;
	return nIndex;
}

bool Font::HasCharacter(unsigned int nCode) const
{
	return pFace && pFace->charmap && FT_Get_Char_Index(pFace, nCode) != 0;
}

FontGlyph* Font::FindGlyph(unsigned int nCode) const
{
	for (FontGlyph* pGlyph = pHash[nCode & (k_nHashBuckets - 1)]; pGlyph; pGlyph = pGlyph->pNext)
	{
		if (pGlyph->nCode == nCode)
			return pGlyph;
	}
	return nullptr;
}

void Font::AppendPending(FontGlyph* pGlyph)
{
	pGlyph->pPendingNext = nullptr;
	pGlyph->bPending = true;
	if (pPendingTail)
		pPendingTail->pPendingNext = pGlyph;
	else
		pPendingHead = pGlyph;
	pPendingTail = pGlyph;
}

bool Font::ProcessHash(bool bAllInAtlas, unsigned int nCode)
{
	if (!pFace)
		return false;
	if (FontGlyph* pGlyph = FindGlyph(nCode))
	{
		if (!pGlyph->bInAtlas)
			return false;
		pGlyph->nLastUsed = nCacheGeneration;
		return bAllInAtlas;
	}

	FontGlyph* pGlyph = new FontGlyph;
	FontGlyph** ppBucket = &pHash[nCode & (k_nHashBuckets - 1)];
	pGlyph->ppBucket = ppBucket;
	if (!*ppBucket)
		*ppBucket = pGlyph;
	else
	{
		FontGlyph* pLast = *ppBucket;
		while (pLast->pNext)
			pLast = pLast->pNext;
		pLast->pNext = pGlyph;
		pGlyph->pPrevious = pLast;
	}
	pGlyph->nLastUsed = nCacheGeneration;
	pGlyph->nCode = nCode;
	if (FT_Load_Glyph(pFace, GlyphIndex(nCode), FT_LOAD_DEFAULT) == 0)
	{
		const FT_Glyph_Metrics& metrics = pFace->glyph->metrics;
		pGlyph->nWidth = int(metrics.width >> 6);
		pGlyph->nHeight = int(metrics.height >> 6);
		pGlyph->nBearingX = int(metrics.horiBearingX >> 6);
		pGlyph->nTop = nSize - int(metrics.horiBearingY >> 6);
		pGlyph->nAdvance = int(metrics.horiAdvance >> 6);
	}
	AppendPending(pGlyph);
	return false;
}

void Font::RemoveFromHash(FontGlyph* pGlyph)
{
	if (pGlyph->pPrevious)
		pGlyph->pPrevious->pNext = pGlyph->pNext;
	else
		*pGlyph->ppBucket = pGlyph->pNext;
	if (pGlyph->pNext)
		pGlyph->pNext->pPrevious = pGlyph->pPrevious;
	pGlyph->pPrevious = pGlyph->pNext = nullptr;
}

int Font::CountGlyphs() const
{
	int nCount = 0;
	for (const FontGlyph* pHead : pHash)
	{
		for (const FontGlyph* pGlyph = pHead; pGlyph; pGlyph = pGlyph->pNext)
			++nCount;
	}
	return nCount;
}

int Font::CountPending() const
{
	int nCount = 0;
	for (const FontGlyph* pGlyph = pPendingHead; pGlyph; pGlyph = pGlyph->pPendingNext)
		++nCount;
	return nCount;
}

void Font::DrawString(int x, int y, const char* szText, unsigned int nColour, Rect* pRect, int nWrapWidth, int nFlags)
{
	if (!szText || !IsLoaded())
	{
		if (pRect)
			*pRect = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
		return;
	}
	const unsigned char* pText = reinterpret_cast<const unsigned char*>(szText);

	// A byte text cannot hold a 0 inside a colour code: a 0 there is the end of the text, and the
	// code's missing values become 0 so that every colour code carries its four values.
	size_t nCount = 0;
	for (size_t i = 0;; ++i, ++nCount)
	{
		if (pText[i] == 0)
			break;
		if (pText[i] == 1)
		{
			for (int n = 0; n < 4 && pText[i + 1] != 0; ++n)
				++i;
			nCount += 4;
		}
	}
	++nCount;

	std::vector<unsigned int> codes(nCount);
	bool bAllInAtlas = true;
	size_t nOut = 0;
	for (size_t i = 0; pText[i] != 0; ++i)
	{
		const unsigned char c = pText[i];
		if (c > 31)
		{
			codes[nOut++] = c;
			bAllInAtlas = ProcessHash(bAllInAtlas, c);
		}
		else
		{
			codes[nOut++] = c | k_nControl;
			if (c == 1)
			{
				for (int n = 0; n < 4; ++n)
					codes[nOut++] = pText[i + 1] != 0 ? unsigned(int(static_cast<signed char>(pText[++i]))) : 0;
			}
		}
	}
	codes[nOut] = 0;

	if (nColour != 0 && !bAllInAtlas)
		return;
	DrawStringMain(x, y, codes.data(), nColour, pRect, nWrapWidth, nFlags);
}

void Font::MakeRoomForQuad()
{
	if (nBatchVertices + 4 > k_nMaxVertices)
	{
		Flush();
		pQuadBuffer->nFlags |= eVertexBufferFlag_Owner;
	}
}

void Font::EmitQuad(const float pfCorners[4][2], const float pfUV[4][2], const uint32_t pnColours[4])
{
	const GLuint nStride = pQuadBuffer->nStride;
	for (int n = 0; n < 4; ++n)
	{
		const size_t nVertex = size_t(nBatchVertices + n) * nStride;
		memcpy(pQuadBuffer->position.pData + nVertex, pfCorners[n], 8);
		memcpy(pQuadBuffer->texCoord.pData + nVertex, pfUV[n], 8);
		memcpy(pQuadBuffer->colour.pData + nVertex, &pnColours[n], 4);
	}
	nBatchVertices += 4;
}

void Font::DrawStringMain(int x, int y, const unsigned int* pnCodes, unsigned int nColour, Rect* pRect, int nWrapWidth,
	int nFlags)
{
	if (!IsLoaded() || !pnCodes)
	{
		if (pRect)
			*pRect = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
		return;
	}
	const bool bEmit = nColour != 0 && !(nFlags & k_nFlagBackgroundOnly);
	if (bEmit && (nOptions & k_nOptionBackground) && pnCodes[0] != 0)
		DrawStringMain(x, y, pnCodes, nColour, nullptr, nWrapWidth, k_nFlagBackgroundOnly);

	const float fInvScaleX = 1.0f / fScaleX;
	const float fInvScaleY = 1.0f / fScaleY;
	const int nStartX = int(float(x) * fInvScaleX + fPenOffsetX);
	int nPenX = nStartX;
	int nPenY = int(float(y) * fInvScaleY + fPenOffsetY);
	const bool bWrap = nWrapWidth >= 1;
	const int nWrapLimit = bWrap ? nStartX + int(float(nWrapWidth) * fInvScaleX) : 0;

	float fMinX = FLT_MAX, fMinY = FLT_MAX, fMaxX = -FLT_MAX, fMaxY = -FLT_MAX;
	uint32_t nTextColour = bEmit ? nColour : 0;
	const float fInvW = fInvAtlasWidth, fInvH = fInvAtlasHeight;

	for (const unsigned int* p = pnCodes; *p != 0; ++p)
	{
		if (bEmit)
			MakeRoomForQuad();
		const unsigned int nCode = *p;
		if (!(nCode & k_nControl))
		{
			const FontGlyph* pGlyph = FindGlyph(nCode);
			if (!pGlyph)
				continue;
			const float fLeft = float(nPenX + pGlyph->nBearingX) * fScaleX;
			const float fRight = float(nPenX + pGlyph->nBearingX + pGlyph->nWidth) * fScaleX;
			const float fTop = float(nPenY + pGlyph->nTop) * fScaleY;
			const float fBottom = float(nPenY + pGlyph->nTop + pGlyph->nHeight) * fScaleY;
			if (bEmit && pGlyph->bInAtlas && !pGlyph->bDropped)
			{
				const float uL = float(pGlyph->nAtlasX) * fInvW, uR = float(pGlyph->nAtlasX + pGlyph->nWidth) * fInvW;
				const float vT = float(pGlyph->nAtlasY) * fInvH, vB = float(pGlyph->nAtlasY + pGlyph->nHeight) * fInvH;
				const float pfCorners[4][2] = {{fRight, fTop}, {fLeft, fTop}, {fLeft, fBottom}, {fRight, fBottom}};
				const float pfUV[4][2] = {{uR, vT}, {uL, vT}, {uL, vB}, {uR, vB}};
				const uint32_t pnColours[4] = {nTextColour, nTextColour, nTextColour, nTextColour};
				EmitQuad(pfCorners, pfUV, pnColours);
			}
			fMinX = fLeft < fMinX ? fLeft : fMinX;
			fMinY = fTop < fMinY ? fTop : fMinY;
			fMaxX = fRight > fMaxX ? fRight : fMaxX;
			fMaxY = fBottom > fMaxY ? fBottom : fMaxY;
			nPenX += pGlyph->nAdvance + nLetterSpacing;
			continue;
		}
		const unsigned int nControl = nCode & ~k_nControl;
		if (nControl == 10)
		{
			nPenY += nLineHeight;
			nPenX = nStartX;
		}
		else if (nControl == 2)
			nTextColour = bEmit ? nColour : 0;
		else if (nControl == 1)
		{
			// The four values are always part of the code, a 0 among them included.
			const uint32_t nCodeColour = (p[4] & 0xFF) | (p[3] & 0xFF) << 8 | (p[2] & 0xFF) << 16 | (p[1] & 0xFF) << 24;
			p += 4;
			if (bEmit)
				nTextColour = nCodeColour;
		}
		else
		{
			nPenX += nWordBreakAdvance;
			if (bWrap)
			{
				int nWord = 0;
				for (const unsigned int* q = p + 1; *q != 0 && !(*q & k_nControl); ++q)
				{
					if (const FontGlyph* pNextGlyph = FindGlyph(*q))
						nWord += pNextGlyph->nAdvance;
				}
				if (nPenX + nWord > nWrapLimit)
				{
					nPenY += nLineHeight;
					nPenX = nStartX;
				}
			}
			const float fPenX = float(nPenX) * fScaleX;
			fMaxX = fPenX > fMaxX ? fPenX : fMaxX;
		}
	}

	if (pRect)
	{
		pRect->x = TruncateToInt32(fMinX);
		pRect->y = TruncateToInt32(fMinY);
		pRect->width = TruncateToInt32(fMaxX - fMinX);
		pRect->height = TruncateToInt32(fMaxY - fMinY);
	}
	if (nFlags & k_nFlagBackgroundOnly)
		WriteBackgroundStrip(pnCodes, nColour, fMinX, fMaxX, nPenY);
}

void Font::WriteBackgroundStrip(const unsigned int* pnCodes, unsigned int nColour, float fMinX, float fMaxX, int nPenY)
{
	if (nColour == 0)
		return;
	EmitBackgroundBand(fMinX, fMaxX, float(nPenY + 5) * fScaleY, float(nPenY + nLineHeight + 1) * fScaleY,
		10.0f * fScaleY, float(pnCodes[0]) / 256.0f, nColour);
}

void Font::EmitBackgroundBand(float fLeft, float fRight, float fTop, float fBottom, float fCap, float uA,
	unsigned int nColour)
{
	// Three quads go in at once, so the band never straddles two batches.
	if (nBatchVertices + 12 > k_nMaxVertices)
	{
		Flush();
		pQuadBuffer->nFlags |= eVertexBufferFlag_Owner;
	}
	const float fAtlasHeight = pAtlas->nHeight > 0 ? float(pAtlas->nHeight) : 1.0f;
	const float vT = k_fBandTopV;
	const float vB = 1.0f - float(k_nBandBottomTexels) / fAtlasHeight;
	// u per screen unit, so that the band's picture keeps its proportions.
	const float fHeight = fBottom - fTop;
	const float s = fHeight != 0.0f ? (0.14f - 5.0f / fAtlasHeight) / fHeight : 0.0f;
	const float uB = uA + s * (fRight - fLeft);
	const uint32_t nBox = 0x00FFFFFFu | ((nColour >> 24) * 170) >> 8 << 24;
	const uint32_t nFaded = 0x00FFFFFFu;

	const float pfMiddle[4][2] = {{fRight, fTop}, {fLeft, fTop}, {fLeft, fBottom}, {fRight, fBottom}};
	const float pfMiddleUV[4][2] = {{uB, vT}, {uA, vT}, {uA, vB}, {uB, vB}};
	const uint32_t pnMiddle[4] = {nBox, nBox, nBox, nBox};
	EmitQuad(pfMiddle, pfMiddleUV, pnMiddle);

	const float pfLeft[4][2] = {{fLeft, fTop}, {fLeft - fCap, fTop}, {fLeft - fCap, fBottom}, {fLeft, fBottom}};
	const float pfLeftUV[4][2] = {{uA, vT}, {uA - s * fCap, vT}, {uA - s * fCap, vB}, {uA, vB}};
	const uint32_t pnLeft[4] = {nBox, nFaded, nFaded, nBox};
	EmitQuad(pfLeft, pfLeftUV, pnLeft);

	const float pfRight[4][2] = {{fRight + fCap, fTop}, {fRight, fTop}, {fRight, fBottom}, {fRight + fCap, fBottom}};
	const float pfRightUV[4][2] = {{uB + s * fCap, vT}, {uB, vT}, {uB, vB}, {uB + s * fCap, vB}};
	const uint32_t pnRight[4] = {nFaded, nBox, nBox, nFaded};
	EmitQuad(pfRight, pfRightUV, pnRight);
}

int32_t Font::TruncateToInt32(float f)
{
	if (!(f == f))
		return 0;
	if (f >= 2147483647.0f)
		return INT32_MAX;
	if (f <= -2147483648.0f)
		return INT32_MIN;
	return int32_t(f);
}

void Font::Flush()
{
	if (nBatchVertices == 0 || !pQuadBuffer)
		return;
	pQuadBuffer->nFlags &= uint8_t(~eVertexBufferFlag_Owner);
	glDepthMask(GL_FALSE);
	pCurrentShader->bInUse = true;
	glUseProgram(pCurrentShader->nProgram);
	float pfMvp[16];
	MatrixStack_ModelViewProjection(pfMvp);
	glUniformMatrix4fv(pCurrentShader->nModelViewProjectionLocation, 1, GL_FALSE, pfMvp);
	glBindTexture(GL_TEXTURE_2D, pAtlas->nId == Texture::k_nNoTexture ? 0 : pAtlas->nId);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	pQuadBuffer->Enable();
	glDrawElements(GL_TRIANGLES, (nBatchVertices / 4) * 6, GL_UNSIGNED_SHORT, nullptr);
	pQuadBuffer->Disable();
	pCurrentShader->bInUse = false;
	glUseProgram(0);
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	nBatchVertices = 0;
}

void Font::Refill()
{
	TexturePacked::Free(pPackerRoot);
	nPackerRight = pAtlas->nWidth - nMarginRight;
	nPackerBottom = pAtlas->nHeight - nMarginBottom;
	pPackerRoot = TexturePacked::NewRoot(nMarginLeft, nMarginTop, nPackerRight, nPackerBottom);

	for (FontGlyph* pGlyph = pAtlasHead; pGlyph;)
	{
		FontGlyph* pNextGlyph = pGlyph->pAtlasNext;
		pGlyph->pAtlasNext = nullptr;
		// Unsigned, so that a generation counter that wrapped still measures ages.
		if (nCacheGeneration - pGlyph->nLastUsed < 3 || pGlyph->bPending)
		{
			pGlyph->nLastUsed = nCacheGeneration;
			if (!pGlyph->bPending)
				AppendPending(pGlyph);
		}
		else
		{
			RemoveFromHash(pGlyph);
			delete pGlyph;
		}
		pGlyph = pNextGlyph;
	}
	pAtlasHead = pAtlasTail = nullptr;
}

bool Font::RenderGlyph(FontGlyph& glyph)
{
	if (FT_Load_Glyph(pFace, GlyphIndex(glyph.nCode), FT_LOAD_DEFAULT) != 0)
		return false;
	FT_GlyphSlot pSlot = pFace->glyph;
	if (pSlot->format == FT_GLYPH_FORMAT_BITMAP)
		return true;
	// A damaged face can hold an outline thousands of pixels across; rendering it would cost
	// hundreds of megabytes before its size could be seen, so the outline's box is checked first.
	if (pSlot->format == FT_GLYPH_FORMAT_OUTLINE)
	{
		FT_BBox box;
		FT_Outline_Get_CBox(&pSlot->outline, &box);
		const FT_Pos nWidth = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
		const FT_Pos nHeight = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
		if (nWidth + 2 > nPackerRight - nMarginLeft || nHeight + 2 > nPackerBottom - nMarginTop)
		{
			glyph.bTooLarge = true;
			return false;
		}
	}
	return FT_Render_Glyph(pSlot, FT_RENDER_MODE_NORMAL) == 0;
}

void Font::UpdateCache()
{
	if (!pPendingHead)
	{
		DoExtraFontTextureCacheUpdates();
		return;
	}

	const int nTexelBytes = BytesPerTexel(eAtlasType);
	const GLenum eFormat = GLFormat(eAtlasType);
	const bool bAtlas = pAtlas->nId != Texture::k_nNoTexture;
	GLint nOldAlignment = 4;
	if (bAtlas)
	{
		glBindTexture(GL_TEXTURE_2D, pAtlas->nId);
		glGetIntegerv(GL_UNPACK_ALIGNMENT, &nOldAlignment);
		// Glyph rows are as wide as the glyph, in one- or two-byte texels.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	}

	// One refill per update at most: a second one would keep the very same glyphs (every kept
	// glyph is stamped with the current generation), so it could never make more room. What does
	// not fit after it is dropped and drawn empty until a later refill has room for it.
	bool bRefilled = false;
	for (FontGlyph* pGlyph = pPendingHead; pGlyph;)
	{
		int w = 0, h = 0;
		const FT_Bitmap* pBitmap = nullptr;
		const bool bRendered = bAtlas && !pGlyph->bTooLarge && RenderGlyph(*pGlyph);
		if (bRendered)
		{
			pBitmap = &pFace->glyph->bitmap;
			w = int(pBitmap->width);
			h = int(pBitmap->rows);
		}
		const bool bFitsArea = bAtlas && !pGlyph->bTooLarge && w + 2 <= nPackerRight - nMarginLeft
							   && h + 2 <= nPackerBottom - nMarginTop;
		if (bAtlas && !bFitsArea)
			pGlyph->bTooLarge = true;
		UVPackNode* pLeaf = bFitsArea ? TexturePacked::InsertQuad(pPackerRoot, w + 2, h + 2) : nullptr;
		if (!pLeaf && bFitsArea && !bRefilled)
		{
			Refill();
			bRefilled = true;
			pGlyph = pPendingHead;
			continue;
		}

		pGlyph->pAtlasNext = nullptr;
		if (pAtlasTail)
			pAtlasTail->pAtlasNext = pGlyph;
		else
			pAtlasHead = pGlyph;
		pAtlasTail = pGlyph;
		pGlyph->bInAtlas = true;
		if (!pLeaf)
		{
			pGlyph->bDropped = true;
			pGlyph = pGlyph->pPendingNext;
			continue;
		}

		// A tall accent or a wide symbol can render beyond size x size: the scratch grows.
		const int nImageBytes = (w + 2) * (h + 2) * nTexelBytes;
		if (nImageBytes > nGlyphImageBytes)
		{
			delete[] pGlyphImage;
			pGlyphImage = new uint8_t[size_t(nImageBytes)];
			nGlyphImageBytes = nImageBytes;
		}
		const int nRowTexels = w + 2;
		for (int i = 0; i < (w + 2) * (h + 2); ++i)
		{
			uint8_t* pTexel = pGlyphImage + i * nTexelBytes;
			if (eAtlasType == eFontTexture_RGBA)
				pTexel[0] = pTexel[1] = pTexel[2] = 255, pTexel[3] = 0;
			else if (eAtlasType == eFontTexture_LuminanceAlpha)
				pTexel[0] = 255, pTexel[1] = 0;
			else
				pTexel[0] = 0;
		}
		for (int r = 0; r < h; ++r)
		{
			const int nPitch = pBitmap->pitch;
			const uint8_t* pRow = nPitch >= 0 ? pBitmap->buffer + size_t(r) * size_t(nPitch)
											  : pBitmap->buffer + size_t(h - 1 - r) * size_t(-nPitch);
			for (int c = 0; c < w; ++c)
			{
				uint8_t nCoverage = 0;
				switch (pBitmap->pixel_mode)
				{
				case FT_PIXEL_MODE_GRAY:
					nCoverage = pRow[c];
					break;
				case FT_PIXEL_MODE_MONO:
					nCoverage = (pRow[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
					break;
				case FT_PIXEL_MODE_BGRA:
					nCoverage = pRow[c * 4 + 3];
					break;
				default:
					break;
				}
				pGlyphImage[((r + 1) * nRowTexels + c + 1) * nTexelBytes + nTexelBytes - 1] = nCoverage;
			}
		}
		glTexSubImage2D(GL_TEXTURE_2D, 0, pLeaf->x0, pLeaf->y0, w + 2, h + 2, eFormat, GL_UNSIGNED_BYTE, pGlyphImage);
		pGlyph->nAtlasX = pLeaf->x0 + 1;
		pGlyph->nAtlasY = pLeaf->y0 + 1;
		pGlyph->bDropped = false;
		pGlyph = pGlyph->pPendingNext;
	}
	if (bAtlas)
		glPixelStorei(GL_UNPACK_ALIGNMENT, nOldAlignment);

	++nCacheGeneration;
	for (FontGlyph* pGlyph = pPendingHead; pGlyph;)
	{
		FontGlyph* pNextGlyph = pGlyph->pPendingNext;
		pGlyph->pPendingNext = nullptr;
		pGlyph->bPending = false;
		pGlyph = pNextGlyph;
	}
	pPendingHead = pPendingTail = nullptr;
	DoExtraFontTextureCacheUpdates();
}
