/*
 * Builds and owns one skateboard's meshes, textures, shader records and wear buffers. The
 * constructor settles the file names and the stroke pool; BuildStep then loads a share of the
 * files per call, with missing programs compiled alongside, and finishes with the shader records
 * and wear targets. Later the image setters swap deck and grip textures. The validity test can
 * hide the surface textures by taking their ids away, so replacing or deleting one first gives the
 * id back. AddWear turns board positions into queued strokes on the wear map's grid, scaled by
 * extents kept outside the class.
 */
#include "board/Skateboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/BoardFileBytes.h"
#include "board/BoardMeshFiles.h"
#include "board/BoardSurfaceBake.h"
#include "board/BoardTextureDigest.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/FrameBufferObject.h"
#include "media/Image.h"
#include "media/ObjectMesh.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "platform/Folders.h"

Skateboard* g_pSkateboard = nullptr;
// Written by LoadMeshes and read by AddWear. These are globals, so the board whose meshes loaded
// last sets the scale for every board.
VL::Vec3 s_v3SkateboardWearExtents;
float s_pfSkateboardWearScale[2] = {};

namespace
{

// The digests of the shipped surface textures in slot order, written by the build from the files
// it ships. The four packagings the names can select all hold ours, which end in ".pvr".
constexpr uint8_t k_pnShippedDigests[Skateboard::k_nSurfaceTextures][2] = {
#include "board/BoardValidation.inc"
};
const uint8_t (*const g_pBoardValidationPngPng)[2] = k_pnShippedDigests;
const uint8_t (*const g_pBoardValidationPng)[2] = k_pnShippedDigests;
const uint8_t (*const g_pBoardValidationEtc1Pvr)[2] = k_pnShippedDigests;
const uint8_t (*const g_pBoardValidationPvr)[2] = k_pnShippedDigests;

const char* const k_pszBuiltInTextures[Skateboard::k_nSurfaceTextures] = {"DeckNormalMapDefault", "DeckOutDiffuse",
	"DeckWearSpecAoMapDefault", "GripNormalMapDefault", "GripOutDiffuse", "GripWearSpecAoMapDefault",
	"TrucksNormalMapDefault", "TrucksOutDiffuse", "TrucksWearSpecAoMapDefault", "WheelNormalMapDefault",
	"WheelOutDiffuse", "WheelWearSpecAoMapDefault"};
// The files of a named board in the order a download fetches them: meshes, collision, then the
// surface textures in slot order.
const char* const k_pszNamedBoardFiles[Skateboard::k_nNamedBoardFiles] = {"%s_deck.bin", "%s_trucks.bin",
	"%s_wheels.bin", "%s_collision.bin", "%s_DeckNormalMap.pvr", "%s_DeckOutDiffuse.pvr", "%s_DeckWearSpecAoMap.pvr",
	"%s_GripNormalMap.pvr", "%s_GripOutDiffuse.pvr", "%s_GripWearSpecAoMap.pvr", "%s_TrucksNormalMap.pvr",
	"%s_TrucksOutDiffuse.pvr", "%s_TrucksWearSpecAoMap.pvr", "%s_WheelNormalMap.pvr", "%s_WheelOutDiffuse.pvr",
	"%s_WheelWearSpecAoMap.pvr"};
// The first four names are the meshes and the collision, so surface slot n is file 4 + n: slot 1,
// the deck diffuse map, is file 5.
constexpr int k_nFirstNamedTexture = 4;
constexpr int k_nDeckDiffuseSlot = 1;
constexpr const char* k_szBlankImage = "blankImage.png";
// Board units to picture units: a picture spans 5.35 units of the deck.
constexpr float k_fPictureScale = 0.18691589f;

// The staged build's file shares: the meshes with the first textures, the rest of the surface
// textures in slot order (deck, grip, trucks, then the wheels' small ones), then the shadow, the
// texture test and the blank pictures. Each call but the last also compiles the next of the
// board's programs the cache lacks (the table below), and on a software driver each of the first
// three takes as long as three or four of these textures' decodes and uploads: the customisable
// deck's program, the dearest, shares its call with one texture, and the two cheap programs after
// it with three each. A surface a call beside whatever program came left the longest call about a
// tenth longer.
constexpr int k_nShareMeshes = 0;
// Share 0 takes slots 0 and 1, share 1 takes 2 to 4, share 2 takes 5, share 3 takes 6 to 8 and
// share 4 takes 9 to 11. Share 5 is the last one, with the shadow and the blank pictures, which
// makes six shares in all.
constexpr int k_anSurfaceTexturesByShare[] = {2, 3, 1, 3, 3};
constexpr int k_nShareLast = int(sizeof(k_anSurfaceTexturesByShare) / sizeof(k_anSurfaceTexturesByShare[0]));
constexpr int k_nBuildShares = k_nShareLast + 1;

constexpr int SurfaceTexturesBefore(int nShare)
{
	// The first slot of a share is the sum of the counts before it: for share 2 that is 2 + 3 = 5.
	// Being constexpr, the same sum also serves the assertion below, which stops the build when
	// the table and the slot count disagree.
	int nCount = 0;
	for (int i = 0; i < nShare; ++i)
		nCount += k_anSurfaceTexturesByShare[i];
	return nCount;
}
static_assert(SurfaceTexturesBefore(k_nShareLast) == Skateboard::k_nSurfaceTextures, "every surface texture in a share");

// Every program a board draws with: the full and fast fragment shaders of the three surface
// programs (a board uses one set), then the shadow and the two wear-map programs, then the two
// only the slowest classes build: the baked parts' (for a worn and an unworn board) and the
// bake's own.
struct BoardProgram
{
	const char* szVertex;
	const char* szFragment;
	const char* szFastFragment;
	// BuildNextProgram passes over such a row when the class is above k_nBakedClass. These rows
	// have no full fragment shader, so k_nBakedClass has to stay below 3, where the fast name is
	// the one used.
	bool bBakedClassOnly;
	// Handed over with the fragment shader, so that one source file can give two programs, as the
	// two baked rows do.
	const char* szFragmentDefines = "";
};
// The order matters twice: the enum below indexes it, and BuildNextProgram walks it from the top,
// which decides the share each program is compiled beside. With an empty cache the third row falls
// on share 2, the one with a single texture.
constexpr BoardProgram k_aBoardPrograms[] = {
	{"shaders/skateboard_wear.vert", "shaders/skateboard_wear.frag", "shaders/skateboard_wear_fast.frag", false},
	{"shaders/wheel.vert", "shaders/wheel.frag", "shaders/wheel_fast.frag", false},
	{"shaders/skateboard_customizable.vert", "shaders/skateboard_customizable.frag",
		"shaders/skateboard_customizable_fast.frag", false},
	{"shaders/xyz_uv_zoffset.vert", "shaders/xyz_uv_ucolor.frag", "shaders/xyz_uv_ucolor.frag", false},
	{"shaders/skateboard_wear_mask.vert", "shaders/skateboard_wear_mask.frag", "shaders/skateboard_wear_mask.frag",
		false},
	{"shaders/xyz_uv.vert", "shaders/xyz_uv.frag", "shaders/xyz_uv.frag", false},
	{"shaders/skateboard_wear.vert", "", "shaders/skateboard_baked_fast.frag", true},
	{"shaders/skateboard_wear.vert", "", "shaders/skateboard_baked_fast.frag", true, "#define UNWORN\n"},
	{"shaders/skateboard_bake.vert", "", "shaders/skateboard_bake.frag", true},
};
constexpr int k_nBoardPrograms = int(sizeof(k_aBoardPrograms) / sizeof(k_aBoardPrograms[0]));
// One value for each row above, in the same order; a row added or moved there needs the same
// change here.
enum BoardProgramIndex
{
	eProgramDeck,
	eProgramWheel,
	eProgramCustom,
	eProgramShadow,
	eProgramWearMask,
	eProgramWearReduce,
	eProgramBaked,
	eProgramBakedUnworn,
	eProgramBake,
};

constexpr int k_nWearMapWidth = 16;
constexpr int k_nWearMapHeight = 64;
// The map holds both faces of the deck: rows 0 to 31 are the bottom and rows 32 to 63 the top.
constexpr int k_nWearHalfRows = 32;

// A file name made from a board name; names are at most 20 characters, so every one fits, and one
// that did not would be left empty rather than cut.
void FormatName(char* szOut, size_t nSize, const char* szFormat, const char* szName)
{
	const int n = snprintf(szOut, nSize, szFormat, szName);
	if (n < 0 || static_cast<size_t>(n) >= nSize)
		szOut[0] = '\0';
}

bool DocumentExists(const char* szName)
{
	const char* szPath = GetDocumentsPath(szName);
	return szPath != nullptr && Folders_Exists(szPath);
}

// The caller owns the array and frees it with delete[]. It is one element longer than the strip,
// so it is never of length zero; nCount leaves the spare element out.
uint16_t* CopyStrip(const std::vector<uint16_t>& strip, int32_t& nCount)
{
	nCount = static_cast<int32_t>(strip.size());
	uint16_t* p = new uint16_t[strip.size() + 1];
	std::copy(strip.begin(), strip.end(), p);
	return p;
}

// Hands back a Texture object whether or not the file loaded, so a caller that cares has to look
// at nId and not at the pointer. The caller owns it.
Texture* LoadTexture(const char* szName)
{
	Texture::Properties p;
	p.nMinFilter = GL_LINEAR;
	p.nMagFilter = GL_LINEAR;
	p.nWrapS = GL_REPEAT;
	p.nWrapT = GL_REPEAT;
	auto* pTexture = new Texture();
	pTexture->Load(szName, p);
	return pTexture;
}

// A picture as a texture: linear, clamped to its edges.
Texture* PictureTexture(const Image& image)
{
	Texture::Properties p;
	p.nWrapS = GL_CLAMP_TO_EDGE;
	p.nWrapT = GL_CLAMP_TO_EDGE;
	auto* pTexture = new Texture();
	const int nBytes = image.nBitsPerPixel / 8;
	// Only 24 and 32 bit pictures are taken. For anything else the texture comes back without an
	// id, which is what ReplaceDeckImage and ReplaceGripImage test for.
	if (image.pPixels == nullptr || image.nWidth < 1 || image.nHeight < 1 || (nBytes != 3 && nBytes != 4))
		return pTexture;
	// The upload works in place: the caller's picture stays as it was.
	std::vector<unsigned char> pixels(image.pPixels,
		image.pPixels + static_cast<size_t>(image.nWidth) * static_cast<size_t>(image.nHeight) * nBytes);
	pTexture->CreateTexture(p, nBytes == 3 ? GL_RGB : GL_RGBA, image.nWidth, image.nHeight, pixels.data());
	return pTexture;
}

// The picture's side along the deck is K; the grip is seen from the other face (fSide -1), so its
// portrait pictures and its rows run the other way.
void PictureProjection(int nWidth, int nHeight, float fSide, float (&pfOut)[9])
{
	const float w = static_cast<float>(nWidth);
	const float h = static_cast<float>(nHeight);
	const float K = k_fPictureScale;
	// The ratio h / w keeps the picture's proportions: at 400 x 200 one factor is K and the other
	// K / 2, so the long side spans 10.7 board units where the short one spans 5.35. A square
	// picture counts as landscape.
	const float pfLandscape[9] = {0.0f, -K, 0.0f, -K * h / w, 0.0f, 0.0f, 0.5f, 0.5f * fSide, 0.0f};
	const float pfPortrait[9] = {fSide * K, 0.0f, 0.0f, 0.0f, -fSide * K * w / h, 0.0f, 0.5f, 0.5f * fSide, 0.0f};
	const float* pf = nHeight <= nWidth ? pfLandscape : pfPortrait;
	std::copy(pf, pf + 9, pfOut);
}

// Whether a documents file's two last bytes are the save-file checksum of all before them.
bool PackedFileTrailerMatches(const char* szFile)
{
	File file;
	if (!file.Load(szFile, File::eModeRead, File::eLocationDocuments))
		return false;
	const int nSize = file.GetSize();
	// A file shorter than the two checksum bytes cannot match.
	if (nSize < 2)
		return false;
	// Both flags have to be set before the read, since the bytes are read only for the checksum's
	// sake and then dropped.
	file.bScramble = true;
	file.bCheckSum = true;
	std::vector<uint8_t> bytes(static_cast<size_t>(nSize - 2));
	file.Read(bytes.data(), nSize - 2);
	return file.ReadCheckSum() && !file.HasFailed();
}

// Gives the board a record of its own, copied from the shader cache, to hold the uniform locations
// looked up later. DeleteRecord is its counterpart: it releases the record before deleting it, and
// clears the pointer so that a second call does nothing.
template <class T> T* CachedRecord(const char* szVertex, const char* szFragment, const char* szFragmentDefines = "")
{
	T* pRecord = new T();
	pRecord->CopyFrom(Shader::GetCachedShader("", szVertex, szFragmentDefines, szFragment));
	return pRecord;
}

template <class T> void DeleteRecord(T*& pRecord)
{
	if (pRecord)
	{
		pRecord->Release();
		delete pRecord;
	}
	pRecord = nullptr;
}

// Binds each sampler named "tex<k>" to unit k - 1, with the program current for the while.
void BindSamplers(Shader* pShader, std::initializer_list<int> samplers)
{
	pShader->bInUse = true;
	// glUniform1i writes to the current program, so the program must be bound first. Afterwards no
	// program is current, and a caller that had one bound has to bind it again.
	glUseProgram(pShader->nProgram);
	for (int k : samplers)
	{
		// Room for "tex", four digits and the terminator. Sampler tex7 goes to unit 6.
		char szSampler[8];
		snprintf(szSampler, sizeof szSampler, "tex%d", k);
		glUniform1i(glGetUniformLocation(pShader->nProgram, szSampler), k - 1);
	}
	pShader->bInUse = false;
	glUseProgram(0);
}

// A board surface program's locations and samplers. A program without the wear uniforms (the
// unworn board's) keeps their locations at -1, which uniform calls pass over.
void InitialiseSurfaceUniforms(ShaderSkateboard* pSkateboard, std::initializer_list<int> samplers)
{
	ObjectMesh::InitialiseShaderUniforms(pSkateboard);
	const GLuint n = pSkateboard->nProgram;
	pSkateboard->nWearColourLocation = glGetUniformLocation(n, "u_v3WearColour");
	pSkateboard->nWearOffsetLocation = glGetUniformLocation(n, "u_v2WearOffset");
	pSkateboard->nWearScaleLocation = glGetUniformLocation(n, "u_v2WearScale");
	BindSamplers(pSkateboard, samplers);
}

void DeleteBuffer(GLuint& nBuffer)
{
	// All bits set marks a buffer that was never made. The mark is put back after deleting, so a
	// repeated call is harmless.
	if (nBuffer != 0xFFFFFFFFu)
		glDeleteBuffers(1, &nBuffer);
	nBuffer = 0xFFFFFFFFu;
}

// The cell of a point at fraction f of the deck's width or length from its middle, truncated
// toward zero; points far off the board (or not numbers) are held to a few thousand cells.
int CellOf(float f, int nCells)
{
	// With 16 cells, f = 0.25 gives 0.75 * 16 = cell 12. The far edge, f = 0.5, gives 16, one past
	// the last cell, which the caller has to cut or clamp.
	float fCell = (f + 0.5f) * static_cast<float>(nCells);
	// The negated test also catches a value that is not a number, which could not be converted to
	// int.
	if (!(fCell > -4096.0f))
		fCell = -4096.0f;
	if (fCell > 4096.0f)
		fCell = 4096.0f;
	return static_cast<int>(fCell);
}

int ClampCell(int n, int nHighest)
{
	return n < 0 ? 0 : (n > nHighest ? nHighest : n);
}

// How far a cell lies outside 0..nHighest.
int Overshoot(int n, int nHighest)
{
	// With nHighest 15, cell 18 lies 3 outside and cell -2 lies 2 outside.
	return n > nHighest ? n - nHighest : (n < 0 ? -n : 0);
}

}

// Writes the name of file nFile of a named board; "abc" with file 5 gives
// "abc_DeckOutDiffuse.pvr". Names shorter than two characters are refused here although
// Skateboard_IsValidName accepts them, because they stand for the built-in board. On failure szOut
// is an empty string.
bool Skateboard::NamedBoardFile(const char* szBoard, int nFile, char (&szOut)[k_nFileNameSize])
{
	szOut[0] = '\0';
	if (szBoard == nullptr || strlen(szBoard) < 2 || !Skateboard_IsValidName(szBoard) || nFile < 0
		|| nFile >= k_nNamedBoardFiles)
		return false;
	FormatName(szOut, sizeof szOut, k_pszNamedBoardFiles[nFile], szBoard);
	return szOut[0] != '\0';
}

// Null, empty and one-character names pass, since the constructor takes them as the built-in
// board. Longer ones may hold letters, digits, '_' and '-' only, which keeps dots and path
// separators out of the file names made from them.
bool Skateboard_IsValidName(const char* szName)
{
	if (szName == nullptr)
		return true;
	const size_t nLength = strlen(szName);
	if (nLength < 2)
		return true;
	if (nLength > static_cast<size_t>(Skateboard::k_nLongestName))
		return false;
	for (size_t i = 0; i < nLength; ++i)
	{
		const unsigned char c = static_cast<unsigned char>(szName[i]);
		if (!std::isalnum(c) && c != '_' && c != '-')
			return false;
	}
	return true;
}

// Builds the whole board before returning. The loop ends because a call that returns false has
// moved on either the share count or the program index, and both have an upper limit.
Skateboard::Skateboard(const char* szNewName, int nPerformanceClass) :
	Skateboard(szNewName, nPerformanceClass, Staged())
{
	while (!BuildStep())
	{
	}
}

// Prepares names and the stroke pool without loading a mesh or texture; the caller then calls
// BuildStep until it returns true.
Skateboard::Skateboard(const char* szNewName, int nPerformanceClass, Staged) : nPerformanceClass(nPerformanceClass)
{
	// 1. Defaults are the members' own; the name is kept when it names a board.
	const bool bNamed = szNewName != nullptr && strlen(szNewName) >= 2;
	const bool bUsable = Skateboard_IsValidName(szNewName);
	if (bNamed && bUsable)
		snprintf(szName, sizeof szName, "%s", szNewName);
	// A name that cannot be a board's loads nothing.
	bLoadsFiles = !bNamed || bUsable;

	// The strokes are allocated once and chained into a free list, so AddWear takes one from the
	// list without allocating. The last one's pNext is null, which marks the pool as used up.
	pWearStrokePool = new WearStroke[k_nWearStrokePool];
	for (int i = 0; i < k_nWearStrokePool; ++i)
		pWearStrokePool[i].pNext = i + 1 < k_nWearStrokePool ? &pWearStrokePool[i + 1] : nullptr;
	pWearStrokeFree = pWearStrokePool;

	// 2. File names.
	if (szName[0] == '\0')
	{
		snprintf(szCollisionFile, sizeof szCollisionFile, "collision.bin");
		for (int i = 0; i < k_nSurfaceTextures; ++i)
			snprintf(szTextureFile[i], sizeof szTextureFile[i], "%s.pvr", k_pszBuiltInTextures[i]);
		snprintf(szDeckFile, sizeof szDeckFile, "deck.bin");
		snprintf(szTrucksFile, sizeof szTrucksFile, "truck.bin");
		snprintf(szWheelsFile, sizeof szWheelsFile, "wheel.bin");
	}
	else
	{
		NamedBoardFile(szName, 3, szCollisionFile);
		for (int i = 0; i < k_nSurfaceTextures; ++i)
			NamedBoardFile(szName, k_nFirstNamedTexture + i, szTextureFile[i]);
		// A board download stores its deck diffuse map under the ".pvr" name; without one the deck
		// shows the blank picture.
		if (!DocumentExists(szTextureFile[k_nDeckDiffuseSlot]))
			snprintf(szTextureFile[k_nDeckDiffuseSlot], sizeof szTextureFile[k_nDeckDiffuseSlot], "blankImage.png");
		FormatName(szDeckFile, sizeof szDeckFile, k_pszNamedBoardFiles[0], szName);
		FormatName(szTrucksFile, sizeof szTrucksFile, k_pszNamedBoardFiles[1], szName);
		FormatName(szWheelsFile, sizeof szWheelsFile, k_pszNamedBoardFiles[2], szName);
	}
	// The plain deck's file names are the same for every board. ReplaceDeckImage loads the plain
	// diffuse map beneath a custom picture.
	snprintf(szPlainDeckNormalMap, sizeof szPlainDeckNormalMap, "DeckNormalMapDefault.pvr");
	snprintf(szPlainDeckDiffuse, sizeof szPlainDeckDiffuse, "DeckOutDiffusePlain.pvr");
}

// nBuildShare runs through shares 0 to 5, rests at 6 while programs are left to compile, and
// becomes 7 once the board is finished, after which each call returns true at once. With nothing
// cached, a class without the baked programs takes seven calls, the six other programs having gone
// with the six shares.
bool Skateboard::BuildStep()
{
	if (nBuildShare > k_nBuildShares)
		return true;
	BuildNextProgram();
	if (nBuildShare < k_nBuildShares)
	{
		LoadShare(nBuildShare++);
		return false;
	}
	// The shader records below find every program in the cache, so the last call compiles nothing.
	if (nBuildProgram < k_nBoardPrograms)
		return false;

	// One shader set, by the performance class.
	if (nPerformanceClass < 3)
		LoadShadersAndUniforms(false, true);
	else
		LoadShadersAndUniforms(true, false);
	CreateWearBuffers();
	++nBuildShare;
	return true;
}

void Skateboard::BuildNextProgram()
{
	const bool bFast = nPerformanceClass < 3;
	while (nBuildProgram < k_nBoardPrograms)
	{
		const BoardProgram& program = k_aBoardPrograms[nBuildProgram++];
		if (program.bBakedClassOnly && nPerformanceClass > k_nBakedClass)
			continue;
		// The cache's program count tells whether the request built something. A request that
		// leaves the count unchanged costs little, so the loop goes on to the next row; one that
		// raises it ends this call's work.
		const int nProgramsBefore = Shader_GetCacheCounts().nPrograms;
		Shader::GetCachedShader(
			"", program.szVertex, program.szFragmentDefines, bFast ? program.szFastFragment : program.szFragment);
		if (Shader_GetCacheCounts().nPrograms != nProgramsBefore)
			return;
	}
}

// Loads one share of the files. The path location is global, so it is saved on entry and put back
// at the end; in between it is set file by file.
void Skateboard::LoadShare(int nShare)
{
	const int nSavedOverride = PathOverRideWithLocation;
	PathOverRideWithLocation = 0;
	if (nShare == k_nShareMeshes)
	{
		// When the meshes fail, the later shares skip the surface and shadow textures. Their
		// pointers stay null, and IsComplete reports the board as unfinished.
		bMeshesLoaded = bLoadsFiles && LoadMeshes(szDeckFile, szTrucksFile, szWheelsFile);
		// The documents folder when the first texture is there, with the bundle resources behind it
		// file by file (the picture loaders look only where the location points).
		bTexturesFromDocuments = DocumentExists(szTextureFile[0]);
	}
	if (nShare < k_nShareLast && bMeshesLoaded)
	{
		const bool bDocuments = bTexturesFromDocuments;
		auto load = [bDocuments](const char* szFile) {
			PathOverRideWithLocation = bDocuments && DocumentExists(szFile) ? 1 : 0;
			return LoadTexture(szFile);
		};
		const int nFirst = SurfaceTexturesBefore(nShare);
		for (int i = nFirst; i < nFirst + k_anSurfaceTexturesByShare[nShare]; ++i)
			*SurfaceTexture(i) = load(szTextureFile[i]);
		++nSurfaceRevision;
	}
	else if (nShare == k_nShareLast)
	{
		if (bMeshesLoaded)
		{
			PathOverRideWithLocation = bTexturesFromDocuments && DocumentExists("shadow.jpg") ? 1 : 0;
			pShadowTexture = LoadTexture("shadow.jpg");
			// Named boards bring their own textures, which no shipped digest describes.
			if (szName[0] == '\0')
				UpdateDefaultBoardIsValid();
			else
				bTexturesValid = true;
		}
		// The custom pictures start blank, looked for where the caller had the location.
		PathOverRideWithLocation = nSavedOverride;
		pCustomDeckImage = LoadTexture(k_szBlankImage);
		pCustomGripImage = LoadTexture(k_szBlankImage);
		eDeckImage = 0;
		bDefaultGrip = true;
	}
	PathOverRideWithLocation = nSavedOverride;
}

// Copies the loaded geometry into the members and the vertex buffer. Nothing is changed when the
// load fails, so a board without meshes keeps its default values and null index arrays.
bool Skateboard::LoadMeshes(const char* szDeck, const char* szTrucks, const char* szWheels)
{
	BoardGeometry geometry;
	if (!BoardMeshFiles_Load(szDeck, szTrucks, szWheels, geometry))
		return false;
	deckBounds = geometry.deckBounds;
	for (int i = 0; i < 4; ++i)
	{
		wheelFrame[i] = geometry.wheelFrame[i];
		pfWheelRadius[i] = geometry.pfWheelRadius[i];
	}
	truckFrame[0] = geometry.truckFrame[0];
	truckFrame[1] = geometry.truckFrame[1];
	v3TruckMount0 = geometry.v3TruckMount0;
	v3TruckMount1 = geometry.v3TruckMount1;
	s_v3SkateboardWearExtents = geometry.v3WearExtents;
	s_pfSkateboardWearScale[0] = geometry.pfWearScale[0];
	s_pfSkateboardWearScale[1] = geometry.pfWearScale[1];
	pDeckIndices = CopyStrip(geometry.deckStrip, nDeckIndexCount);
	pGripIndices = CopyStrip(geometry.gripStrip, nGripIndexCount);
	pTrucksIndices = CopyStrip(geometry.trucksStrip1, nTrucksIndexCount);
	pTrucksIndices2 = CopyStrip(geometry.trucksStrip2, nTrucksIndexCount2);
	pWheelIndices = CopyStrip(geometry.wheelStrip, nWheelIndexCount);
	const int32_t nVertices = geometry.GetVertexCount();
	// A copy of the positions stays in main memory beside the vertex buffer, three floats to a
	// vertex.
	pfVertexPositions = new float[static_cast<size_t>(nVertices) * 3 + 1];
	std::copy(geometry.positions.begin(), geometry.positions.end(), pfVertexPositions);

	static const unsigned int k_pnTokens[] = {eVertexToken_Position, 3, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_TexCoord,
		2, GL_FLOAT, GL_STATIC_DRAW, eVertexToken_End};
	pVertexBuffer = new VertexBuffer(nVertices, k_pnTokens);
	// Position and texture coordinate each have their own start and stride in the buffer, so they
	// are copied vertex by vertex: vertex 2 takes positions 6 to 8 and texture coordinates 4 and
	// 5.
	for (int32_t i = 0; i < nVertices; ++i)
	{
		memcpy(pVertexBuffer->position.pData + i * pVertexBuffer->position.nStride, &geometry.positions[3 * i],
			3 * sizeof(float));
		memcpy(pVertexBuffer->texCoord.pData + i * pVertexBuffer->texCoord.nStride, &geometry.texCoords[2 * i],
			2 * sizeof(float));
	}
	pVertexBuffer->FinishedCreatingArrays();
	return true;
}

// Returns the address of the member, so that loops over the slots can assign as well as read, and
// ReplaceTexture can recognise a slot by its address. The order must match the file name tables
// and the digest table; n must be within 0 to k_nSurfaceTextures - 1.
Texture** Skateboard::SurfaceTexture(int n)
{
	Texture** ppTextures[k_nSurfaceTextures] = {&pDeckNormalMap, &pDeckOutDiffuse, &pDeckWearSpecAoMap,
		&pGripNormalMap, &pGripOutDiffuse, &pGripWearSpecAoMap, &pTrucksNormalMap, &pTrucksOutDiffuse,
		&pTrucksWearSpecAoMap, &pWheelNormalMap, &pWheelOutDiffuse, &pWheelWearSpecAoMap};
	return ppTextures[n];
}

void Skateboard::UpdateDefaultBoardIsValid()
{
	// Starts from the visible state, so a result from an earlier test does not linger when this
	// one passes.
	ShowHiddenTextures();
	bTexturesValid = true;
	const uint8_t(*pExpected)[2] = g_pBoardValidationPvr;
	for (int i = 0; i < k_nSurfaceTextures; ++i)
	{
		const char* szFile = szTextureFile[i];
		uint8_t digest[2] = {0, 0};
		std::vector<uint8_t> bytes;
		if (BoardFile_ReadWhole(BoardFile_FindPath(szFile), bytes))
			BoardTextureDigest(bytes.data(), bytes.size(), digest);
		// "png.png" has to be tested before ".png", which it contains.
		if (strstr(szFile, "png.png"))
			pExpected = g_pBoardValidationPngPng;
		else if (strstr(szFile, ".png"))
			pExpected = g_pBoardValidationPng;
		else if (strstr(szFile, "etc1.pvr"))
			pExpected = g_pBoardValidationEtc1Pvr;
		else
			pExpected = g_pBoardValidationPvr;
		if (digest[0] != pExpected[i][0] || digest[1] != pExpected[i][1])
			bTexturesValid = false;
	}
	// State 2 is a custom picture, which stays visible even when a digest differs.
	if (bTexturesValid || eDeckImage == 2)
		return;
	HideSurfaceTextures();
}

void Skateboard::HideSurfaceTextures()
{
	// Hidden, not deleted: the GL textures stay alive until the board goes.
	++nSurfaceRevision;
	for (int i = 0; i < k_nSurfaceTextures; ++i)
	{
		Texture* pTexture = *SurfaceTexture(i);
		// A texture already hidden has no id. Passing over it keeps a second call from overwriting
		// the saved id with the empty one, which would lose the GL texture.
		if (pTexture == nullptr || pTexture->nId == Texture::k_nNoTexture)
			continue;
		pnHiddenTextureIds[i] = pTexture->nId;
		pTexture->nId = Texture::k_nNoTexture;
	}
}

// Gives the saved ids back and clears them. With nothing hidden it changes only the revision
// count.
void Skateboard::ShowHiddenTextures()
{
	++nSurfaceRevision;
	for (int i = 0; i < k_nSurfaceTextures; ++i)
	{
		Texture* pTexture = *SurfaceTexture(i);
		if (pTexture != nullptr && pnHiddenTextureIds[i] != Texture::k_nNoTexture)
			pTexture->nId = pnHiddenTextureIds[i];
		pnHiddenTextureIds[i] = Texture::k_nNoTexture;
	}
}

// Takes ownership of pNew and deletes the texture it replaces. pNew must therefore not be the
// texture already in the slot.
void Skateboard::ReplaceTexture(Texture*& pSlot, Texture* pNew)
{
	++nSurfaceRevision;
	for (int i = 0; i < k_nSurfaceTextures; ++i)
		if (SurfaceTexture(i) == &pSlot && pnHiddenTextureIds[i] != Texture::k_nNoTexture)
		{
			if (pSlot != nullptr)
				pSlot->nId = pnHiddenTextureIds[i];
			pnHiddenTextureIds[i] = Texture::k_nNoTexture;
		}
	delete pSlot;
	pSlot = pNew;
}

void Skateboard::DeckProjection(int nWidth, int nHeight, float (&pfOut)[9])
{
	PictureProjection(nWidth, nHeight, 1.0f, pfOut);
}

void Skateboard::GripProjection(int nWidth, int nHeight, float (&pfOut)[9])
{
	PictureProjection(nWidth, nHeight, -1.0f, pfOut);
}

// Puts a picture on the deck: the picture goes into the custom slot, the board's own print gives
// way to the plain diffuse map, and the projection is set from the picture's proportions. Returns
// false for a null or unusable picture.
bool Skateboard::ReplaceDeckImage(const Image* pImage)
{
	if (pImage == nullptr)
		return false;
	ReplaceTexture(pCustomDeckImage, PictureTexture(*pImage));
	if (pCustomDeckImage->nId == Texture::k_nNoTexture)
	{
		SetDefaultDeck();
		return false;
	}
	ReplaceTexture(pDeckOutDiffuse, LoadTexture(szPlainDeckDiffuse));
	eDeckImage = 2;
	// A custom picture shows even on a board whose textures failed their test.
	ShowHiddenTextures();
	if (pDeckNormalMap == nullptr)
		SetDefaultDeck();
	DeckProjection(pImage->nWidth, pImage->nHeight, m33DeckProjection);
	return true;
}

bool Skateboard::ReplaceGripImage(const Image* pImage)
{
	if (pImage == nullptr)
		return false;
	ReplaceTexture(pCustomGripImage, PictureTexture(*pImage));
	bDefaultGrip = false;
	if (pCustomGripImage->nId != Texture::k_nNoTexture)
	{
		GripProjection(pImage->nWidth, pImage->nHeight, m33GripProjection);
		return true;
	}
	// An unusable picture ends in the default grip, not in the grip shown before, because the old
	// picture was already deleted by the replacement above.
	ReplaceTexture(pCustomGripImage, LoadTexture(k_szBlankImage));
	bDefaultGrip = true;
	return false;
}

void Skateboard::SetDefaultDeck()
{
	if (eDeckImage == 0)
		return;
	ReplaceTexture(pDeckOutDiffuse, LoadTexture(szTextureFile[k_nDeckDiffuseSlot]));
	ReplaceTexture(pCustomDeckImage, LoadTexture(k_szBlankImage));
	// Set before the test below, which would leave failing textures visible while the state was
	// still 2.
	eDeckImage = 0;
	UpdateDefaultBoardIsValid();
}

void Skateboard::SetDefaultGrip()
{
	if (bDefaultGrip)
		return;
	ReplaceTexture(pCustomGripImage, LoadTexture(k_szBlankImage));
	bDefaultGrip = true;
}

void Skateboard::SetBrandedDeckImage(const char* szFile)
{
	if (szFile == nullptr)
		return;
	Texture::Properties p;
	// The file is loaded as packed, the form whose trailing checksum is tested further down.
	p.nFlags = Texture::k_nFlagPacked;
	auto* pTexture = new Texture();
	pTexture->Load(szFile, p);
	// The load is checked before anything is replaced, so a file that cannot be loaded leaves the
	// present deck as it was.
	if (pTexture->nId == Texture::k_nNoTexture)
	{
		delete pTexture;
		return;
	}
	ShowHiddenTextures();
	ReplaceTexture(pDeckOutDiffuse, pTexture);
	ReplaceTexture(pCustomDeckImage, LoadTexture(k_szBlankImage));
	eDeckImage = 1;
	// A branded deck is judged by its own checksum and not by the shipped digests. On a mismatch
	// the new texture is hidden along with the other surface textures.
	bTexturesValid = PackedFileTrailerMatches(szFile);
	if (!bTexturesValid)
		HideSurfaceTextures();
}

// Makes the shader records from the cached programs and looks up their uniforms. The flags must
// cover the set that the performance class selects below.
void Skateboard::LoadShadersAndUniforms(bool bFull, bool bFast)
{
	const BoardProgram& deck = k_aBoardPrograms[eProgramDeck];
	const BoardProgram& wheel = k_aBoardPrograms[eProgramWheel];
	const BoardProgram& custom = k_aBoardPrograms[eProgramCustom];
	if (bFull)
	{
		pShaderSkateboardFull = CachedRecord<ShaderSkateboard>(deck.szVertex, deck.szFragment);
		pShaderWheelFull = CachedRecord<ShaderWheel>(wheel.szVertex, wheel.szFragment);
		InitialiseShaderUniforms1(pShaderSkateboardFull, pShaderWheelFull);
		pShaderSkateboardCustomFull = CachedRecord<ShaderSkateboardCustom>(custom.szVertex, custom.szFragment);
		InitialiseShaderUniforms2(pShaderSkateboardCustomFull);
	}
	if (bFast)
	{
		pShaderSkateboardFast = CachedRecord<ShaderSkateboard>(deck.szVertex, deck.szFastFragment);
		pShaderWheelFast = CachedRecord<ShaderWheel>(wheel.szVertex, wheel.szFastFragment);
		InitialiseShaderUniforms1(pShaderSkateboardFast, pShaderWheelFast);
		pShaderSkateboardCustomFast = CachedRecord<ShaderSkateboardCustom>(custom.szVertex, custom.szFastFragment);
		InitialiseShaderUniforms2(pShaderSkateboardCustomFast);
	}
	DeleteRecord(pShaderSkateboardBaked);
	DeleteRecord(pShaderSkateboardBakedUnworn);
	delete pSurfaceBake;
	pSurfaceBake = nullptr;
	if (nPerformanceClass <= k_nBakedClass)
	{
		const BoardProgram& baked = k_aBoardPrograms[eProgramBaked];
		const BoardProgram& unworn = k_aBoardPrograms[eProgramBakedUnworn];
		pShaderSkateboardBaked = CachedRecord<ShaderSkateboard>(baked.szVertex, baked.szFastFragment);
		pShaderSkateboardBakedUnworn =
			CachedRecord<ShaderSkateboard>(unworn.szVertex, unworn.szFastFragment, unworn.szFragmentDefines);
		pSurfaceBake = new BoardSurfaceBake();
		// The baked path is used whole or not at all: if either program or the bake itself fails,
		// all three are dropped and their pointers stay null. The ordinary shaders chosen below do
		// not depend on them.
		if (!Shader::IsLinked(pShaderSkateboardBaked) || !Shader::IsLinked(pShaderSkateboardBakedUnworn)
			|| !pSurfaceBake->Initialise())
		{
			DeleteRecord(pShaderSkateboardBaked);
			DeleteRecord(pShaderSkateboardBakedUnworn);
			delete pSurfaceBake;
			pSurfaceBake = nullptr;
		}
		else
			for (ShaderSkateboard* p : {pShaderSkateboardBaked, pShaderSkateboardBakedUnworn})
				InitialiseSurfaceUniforms(p, {1, 2, 3, 4});
	}
	const bool bUseFast = nPerformanceClass < 3;
	// These three only point at records owned by the full or fast members, so the destructor
	// clears them without deleting.
	pShaderSkateboard = bUseFast ? pShaderSkateboardFast : pShaderSkateboardFull;
	pShaderSkateboardCustom = bUseFast ? pShaderSkateboardCustomFast : pShaderSkateboardCustomFull;
	pShaderWheel = bUseFast ? pShaderWheelFast : pShaderWheelFull;

	DeleteRecord(pShadowShader);
	const BoardProgram& shadow = k_aBoardPrograms[eProgramShadow];
	// The shadow's row names the same fragment shader for full and fast, so no choice by class is
	// needed here.
	pShadowShader = CachedRecord<ShaderShadow>(shadow.szVertex, shadow.szFragment);
	if (!Shader::IsLinked(pShadowShader))
		return;
	pShadowShader->nZOffsetLocation = glGetUniformLocation(pShadowShader->nProgram, "u_fZOffset");
	pShadowShader->nZClampLocation = glGetUniformLocation(pShadowShader->nProgram, "u_fZClamp");
	pShadowShader->nMinZOffsetLocation = glGetUniformLocation(pShadowShader->nProgram, "u_fMinZOffset");
	pShadowShader->nColourLocation = glGetUniformLocation(pShadowShader->nProgram, "u_v4Color");
}

void Skateboard::InitialiseShaderUniforms1(ShaderSkateboard* pSkateboard, ShaderWheel* pWheel)
{
	// Uniform locations exist only in a linked program, so a record that failed to link is passed
	// over, here and in InitialiseShaderUniforms2.
	if (Shader::IsLinked(pSkateboard))
		InitialiseSurfaceUniforms(pSkateboard, {1, 2, 3, 4, 7});
	if (Shader::IsLinked(pWheel))
	{
		ObjectMesh::InitialiseShaderUniforms(pWheel);
		const GLuint n = pWheel->nProgram;
		pWheel->nWheelColourLocation = glGetUniformLocation(n, "u_v3WheelColour");
		pWheel->nWearColourLocation = glGetUniformLocation(n, "u_v3WearColour");
		pWheel->nWearAmountLocation = glGetUniformLocation(n, "u_fWearAmount");
		BindSamplers(pWheel, {1, 2, 3, 7});
	}
}

void Skateboard::InitialiseShaderUniforms2(ShaderSkateboardCustom* pCustom)
{
	if (!Shader::IsLinked(pCustom))
		return;
	ObjectMesh::InitialiseShaderUniforms(pCustom);
	const GLuint n = pCustom->nProgram;
	pCustom->nProjectionDeckLocation = glGetUniformLocation(n, "u_m33ProjectionDeck");
	pCustom->nProjectionGripLocation = glGetUniformLocation(n, "u_m33ProjectionGrip");
	pCustom->nWearColourLocation = glGetUniformLocation(n, "u_v3WearColour");
	pCustom->nWearOffsetLocation = glGetUniformLocation(n, "u_v2WearOffset");
	pCustom->nWearScaleLocation = glGetUniformLocation(n, "u_v2WearScale");
	pCustom->nModeLocation = glGetUniformLocation(n, "u_fMode");
	BindSamplers(pCustom, {1, 2, 3, 4, 5, 7});
}

void Skateboard::CreateWearBuffers()
{
	nWheelWear = 0;
	// The trailing parentheses zero the block, which is also uploaded as the first content of the
	// stream buffers below.
	pWearVertexData = new uint8_t[k_nWearVertexBytes]();
	nWearStreamBuffer = 0;
	nWearReduceLevel = 0;

	GLint pnViewport[4] = {};
	// Setting up the targets disturbs the viewport and the clear colour, so both are read first
	// and put back after the loop.
	glGetIntegerv(GL_VIEWPORT, pnViewport);
	GLfloat pfClearColour[4] = {};
	glGetFloatv(GL_COLOR_CLEAR_VALUE, pfClearColour);
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	int w = k_nWearMapWidth;
	int h = k_nWearMapHeight;
	for (int i = 0; i < k_nWearLevels; ++i)
	{
		// Each level is cleared to opaque black once, so it does not start with undefined pixels.
		// The object is kept even when Initialise fails, and the destructor deletes it either way.
		pWearMap[i] = new FrameBufferObject();
		if (pWearMap[i]->Initialise(w, h, false, false, false, false, false, 0, false))
		{
			pWearMap[i]->Enable();
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			pWearMap[i]->Disable();
		}
		// Level 0 is not reduced from another, so the quads start at level 1 and the quad for
		// level i is stored at i - 1.
		if (i >= 1)
		{
			float pfQuad[16];
			WearReduceQuad(w, h, pfQuad);
			glGenBuffers(1, &pnWearReduceQuadId[i - 1]);
			glBindBuffer(GL_ARRAY_BUFFER, pnWearReduceQuadId[i - 1]);
			glBufferData(GL_ARRAY_BUFFER, sizeof pfQuad, pfQuad, GL_STATIC_DRAW);
		}
		// The width stops halving at 2 while the height goes on: 16 x 64, 8 x 32, 4 x 16, 2 x 8, 2
		// x 4.
		if (w > 2)
			w /= 2;
		h /= 2;
	}
	glViewport(pnViewport[0], pnViewport[1], pnViewport[2], pnViewport[3]);
	glClearColor(pfClearColour[0], pfClearColour[1], pfClearColour[2], pfClearColour[3]);

	const BoardProgram& mask = k_aBoardPrograms[eProgramWearMask];
	const BoardProgram& reduce = k_aBoardPrograms[eProgramWearReduce];
	pWearMaskShader = CachedRecord<Shader>(mask.szVertex, mask.szFragment);
	pWearReduceShader = CachedRecord<Shader>(reduce.szVertex, reduce.szFragment);
	for (GLuint& nBuffer : pnWearStreamBufferId)
	{
		glGenBuffers(1, &nBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, nBuffer);
		glBufferData(GL_ARRAY_BUFFER, k_nWearVertexBytes, pWearVertexData, GL_STREAM_DRAW);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	bBottomWear = false;
	bTopWear = false;
}

void Skateboard::WearReduceQuad(int nWidth, int nHeight, float (&pfQuad)[16])
{
	const float w = static_cast<float>(nWidth);
	const float h = static_cast<float>(nHeight);
	// Four corners of x, y, u and v, in triangle strip order, with v running against y. The
	// texture coordinates stop half a texel of the given size short of the edges: for 8 x 32, u
	// runs from 0.0625 to 0.9375 and v from 0.015625 to 0.984375.
	const float pfCorners[16] = {0.0f, h, 0.5f / w, 0.5f / h, 0.0f, 0.0f, 0.5f / w, 1.0f - 0.5f / h, w, h,
		1.0f - 0.5f / w, 0.5f / h, w, 0.0f, 1.0f - 0.5f / w, 1.0f - 0.5f / h};
	std::copy(pfCorners, pfCorners + 16, pfQuad);
}

// Frees GL objects as well as memory, so the GL context has to be current.
Skateboard::~Skateboard()
{
	delete pVertexBuffer;
	pVertexBuffer = nullptr;
	for (uint16_t** pp : {&pDeckIndices, &pGripIndices, &pTrucksIndices, &pWheelIndices, &pTrucksIndices2})
	{
		delete[] *pp;
		*pp = nullptr;
	}
	for (int i = 0; i < k_nSurfaceTextures; ++i)
	{
		Texture** pp = SurfaceTexture(i);
		// A hidden texture needs its id back before the delete, as in ReplaceTexture.
		if (pnHiddenTextureIds[i] != Texture::k_nNoTexture && *pp != nullptr)
			(*pp)->nId = pnHiddenTextureIds[i];
		delete *pp;
		*pp = nullptr;
	}
	for (Texture** pp : {&pCustomDeckImage, &pCustomGripImage, &pShadowTexture})
	{
		delete *pp;
		*pp = nullptr;
	}
	delete[] pWearVertexData;
	pWearVertexData = nullptr;
	// Free and queued strokes all lie in the pool, so the list pointers are simply cleared and a
	// single delete[] frees them together.
	pWearStrokeHead = pWearStrokeTail = pWearStrokeFree = nullptr;
	delete[] pWearStrokePool;
	pWearStrokePool = nullptr;
	for (FrameBufferObject*& pTarget : pWearMap)
	{
		delete pTarget;
		pTarget = nullptr;
	}
	for (GLuint& nBuffer : pnWearReduceQuadId)
		DeleteBuffer(nBuffer);
	for (GLuint& nBuffer : pnWearStreamBufferId)
		DeleteBuffer(nBuffer);
	DeleteRecord(pWearMaskShader);
	DeleteRecord(pWearReduceShader);
	DeleteRecord(pShadowShader);
	DeleteRecord(pShaderSkateboardFull);
	DeleteRecord(pShaderSkateboardCustomFull);
	DeleteRecord(pShaderWheelFull);
	DeleteRecord(pShaderSkateboardFast);
	DeleteRecord(pShaderSkateboardCustomFast);
	DeleteRecord(pShaderWheelFast);
	DeleteRecord(pShaderSkateboardBaked);
	DeleteRecord(pShaderSkateboardBakedUnworn);
	delete pSurfaceBake;
	pSurfaceBake = nullptr;
	pShaderSkateboard = nullptr;
	pShaderSkateboardCustom = nullptr;
	pShaderWheel = nullptr;
	delete[] pfVertexPositions;
	pfVertexPositions = nullptr;
}

// Looks at pointers only: a texture whose file did not load still counts, because LoadTexture
// returns an object regardless. Shaders and wear buffers are not looked at, so in a staged build
// this can be true before BuildStep has finished.
bool Skateboard::IsComplete() const
{
	const Texture* const pTextures[] = {pDeckNormalMap, pDeckOutDiffuse, pDeckWearSpecAoMap, pGripNormalMap,
		pGripOutDiffuse, pGripWearSpecAoMap, pTrucksNormalMap, pTrucksOutDiffuse, pTrucksWearSpecAoMap,
		pWheelNormalMap, pWheelOutDiffuse, pWheelWearSpecAoMap, pCustomDeckImage, pCustomGripImage, pShadowTexture};
	for (const Texture* p : pTextures)
		if (p == nullptr)
			return false;
	return pVertexBuffer != nullptr && pDeckIndices != nullptr && pGripIndices != nullptr && pTrucksIndices != nullptr
		&& pWheelIndices != nullptr && pTrucksIndices2 != nullptr && pfVertexPositions != nullptr;
}

// Queues a stroke between two points given in board units from the middle of the deck. Each end
// becomes a cell of a 16 x 32 half, and the top face is then moved to the upper rows. When the
// pool is empty the stroke is counted as dropped and nothing else happens.
void Skateboard::AddWear(float fX0, float fZ0, float fX1, float fZ1, bool bBottom, int nAttributes, int nIntensity)
{
	if (pWearStrokeFree == nullptr)
	{
		++nWearStrokesDropped;
		return;
	}
	const VL::Vec3& e = s_v3SkateboardWearExtents;
	// The extents are divisors below, so nothing is drawn until they are positive.
	if (!(e.x > 0.0f) || !(e.z > 0.0f))
		return;
	const int nLastColumn = k_nWearMapWidth - 1;
	const int nLastRow = k_nWearHalfRows - 1;
	// Dividing by twice the extent turns -e.x..e.x into the -0.5..0.5 that CellOf expects.
	int cx0 = CellOf(fX0 / (2.0f * e.x), k_nWearMapWidth);
	int cy0 = CellOf(fZ0 / (2.0f * e.z), k_nWearHalfRows);
	int cx1 = CellOf(fX1 / (2.0f * e.x), k_nWearMapWidth);
	int cy1 = CellOf(fZ1 / (2.0f * e.z), k_nWearHalfRows);

	// The end is cut back along the stroke to the border of the half; an axis without length
	// leaves the end to the clamp below.
	const int ox = Overshoot(cx1, nLastColumn);
	const int oy = Overshoot(cy1, nLastRow);
	if (ox != 0 || oy != 0)
	{
		// The axis that lies further outside decides the cut. From (8, 20) to (12, 40) the row is
		// 9 past row 31 on a span of 20, so the column becomes 8 + 4 * 11 / 20 = 10 and the stroke
		// ends at (10, 31).
		if (ox <= oy)
		{
			const int nSpan = std::abs(cy1 - cy0);
			if (nSpan != 0)
				cx1 = cx0 + (cx1 - cx0) * (nSpan - oy) / nSpan;
			cy1 = cy1 < 0 ? 0 : nLastRow;
		}
		else
		{
			const int nSpan = std::abs(cx1 - cx0);
			if (nSpan != 0)
				cy1 = cy0 + (cy1 - cy0) * (nSpan - ox) / nSpan;
			cx1 = cx1 < 0 ? 0 : nLastColumn;
		}
	}

	WearStroke* pStroke = pWearStrokeFree;
	pWearStrokeFree = pStroke->pNext;
	pStroke->pNext = nullptr;
	// The start is clamped without following the stroke's direction, and so is whatever the cut
	// leaves outside at the end.
	pStroke->nX0 = ClampCell(cx0, nLastColumn);
	pStroke->nY0 = ClampCell(cy0, nLastRow);
	pStroke->nX1 = ClampCell(cx1, nLastColumn);
	pStroke->nY1 = ClampCell(cy1, nLastRow);
	// An intensity of 1 or more is stored as given. Zero or less takes one of two fixed values,
	// chosen by whether any of bits 20 to 23 of nAttributes is set.
	if (nIntensity < 1)
		pStroke->nIntensity = (nAttributes & 0xf00000) ? 0x0FFFFFFFu : 0x1FFFFFFFu;
	else
		pStroke->nIntensity = static_cast<uint32_t>(nIntensity);
	pStroke->bBottom = bBottom ? 1 : 0;
	if (bBottom)
		bBottomWear = true;
	else
	{
		// Added after clamping, so that a stroke cannot cross from one face into the other: row 5
		// of the top becomes row 37.
		pStroke->nY0 += k_nWearHalfRows;
		pStroke->nY1 += k_nWearHalfRows;
		bTopWear = true;
	}
	// Strokes join at the tail, which keeps the list from pWearStrokeHead in the order of the
	// calls. An empty list has a null tail, and then the stroke becomes the head as well.
	if (pWearStrokeTail)
		pWearStrokeTail->pNext = pStroke;
	else
		pWearStrokeHead = pStroke;
	pWearStrokeTail = pStroke;
}
