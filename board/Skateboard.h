#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/common/AABB.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "media/Shader.h"

class BoardSurfaceBake;
class FrameBufferObject;
class Hand;
struct Image;
class Texture;
class VertexBuffer;
namespace VL
{
class DynamicObjectSkateboard;
}

// What the board's drawing steps read of the game's frame; the game fills one per frame.
struct BoardDrawInputs
{
	const VL::DynamicObjectSkateboard* pBody = nullptr;   // the board's body; nothing is drawn without one
	VL::MFrame cameraTransform;        // rows right, up, back; translation the eye
	VL::Vec3 v3LightDir;               // the park's light direction
	VL::Vec3 v3AmbientColour;          // the park's ambient colour
	float fBrightness = 1.0f;          // the park shaders' brightness for the board, ghost and hand
	float fSlowMoTime = 0.0f;          // in slow motion, the fraction of the step already played
	float fShowAmount = 0.0f;          // the board preview's fade, 0..1
	bool bShowRequested = false;       // the board preview is asked for: the board is drawn without lean
	// The 60 Hz refreshes of real time since the last drawing: the preview's turn eases this often.
	int32_t nRefreshes = 1;
	const VL::MFrame* pGhostFrame = nullptr;   // the follow mission's ghost board; null: no ghost
	const Texture* pSkyCubeMap = nullptr;
	const Texture* pReflectionCubeMap = nullptr;   // null: the sky's stands in
};

// One queued wear stroke: cells of the wear map (x 0..15; y 0..31 bottom half, 32..63 top half).
struct WearStroke
{
	WearStroke* pNext = nullptr;
	uint32_t nIntensity = 0;   // fixed point, 2^31 = 1.0
	int32_t nX0 = 0;
	int32_t nY0 = 0;
	int32_t nX1 = 0;
	int32_t nY1 = 0;
	uint8_t bBottom = 0;
};

// The board's shader records: the cached program's fields, then the board's uniform locations.
struct ShaderSkateboard : public ShaderObject
{
	GLint nWearColourLocation = -1;    // u_v3WearColour
	GLint nWearOffsetLocation = -1;    // u_v2WearOffset
	GLint nWearScaleLocation = -1;     // u_v2WearScale
};

struct ShaderWheel : public ShaderObject
{
	GLint nWheelColourLocation = -1;   // u_v3WheelColour
	GLint nWearColourLocation = -1;    // u_v3WearColour
	GLint nWearAmountLocation = -1;    // u_fWearAmount
};

struct ShaderSkateboardCustom : public ShaderObject
{
	GLint nProjectionDeckLocation = -1;   // u_m33ProjectionDeck
	GLint nProjectionGripLocation = -1;   // u_m33ProjectionGrip
	GLint nWearColourLocation = -1;
	GLint nWearOffsetLocation = -1;
	GLint nWearScaleLocation = -1;
	GLint nModeLocation = -1;             // u_fMode
};

struct ShaderShadow : public Shader
{
	GLint nZOffsetLocation = -1;       // u_fZOffset
	GLint nZClampLocation = -1;        // u_fZClamp
	GLint nMinZOffsetLocation = -1;    // u_fMinZOffset
};

// The player's board as a drawable model: deck, trucks and wheels merged into one mesh, twelve
// surface textures, the custom deck and grip pictures, the board shaders (a full-quality and a
// fast set, only one of them built), the shadow, and the wear map with its reductions and the
// queue of wear strokes. The GL context must be current to build and destroy one.
class Skateboard
{
	static constexpr GLuint k_nNoGLBuffer = 0xFFFFFFFFu;

public:
	static constexpr int k_nSurfaceTextures = 12;
	static constexpr int k_nWearLevels = 5;
	static constexpr int k_nWearVertexBytes = 3072;
	static constexpr int k_nWearStrokePool = 256;
	static constexpr int k_nNameSize = 31;
	static constexpr int k_nFileNameSize = 64;
	static constexpr int k_nNamedBoardFiles = 16;
	// Names of two characters or more must be at most this long and use only [A-Za-z0-9_-]: they
	// become file names whose buffers hold 32 characters.
	static constexpr int k_nLongestName = 20;
	// The classes up to this one (a software renderer's among them) draw the deck, grip and trucks
	// from maps baked from theirs (BoardSurfaceBake) while no custom picture is on.
	static constexpr int k_nBakedClass = 1;

	// A null name or one shorter than 2 characters is the built-in board; a performance class below
	// 3 builds the fast shaders, else the full set.
	Skateboard(const char* szName, int nPerformanceClass);
	// The same board made a share a call, for a frame that must stay short: this constructor keeps
	// only the names, and BuildStep is called until it answers true. No call compiles more than one
	// program (a software driver takes tens of milliseconds for one) or loads more than three
	// textures. The finished board is the one the constructor above makes.
	struct Staged
	{
	};
	Skateboard(const char* szName, int nPerformanceClass, Staged);
	// The next share of a staged board; true once the board is whole, and on every call after.
	bool BuildStep();
	~Skateboard();
	Skateboard(const Skateboard&) = delete;
	Skateboard& operator=(const Skateboard&) = delete;

	// True when the vertex buffer, all 15 textures, all five strips and the merged positions exist.
	bool IsComplete() const;

	void LoadShadersAndUniforms(bool bFull, bool bFast);
	static void InitialiseShaderUniforms1(ShaderSkateboard* pSkateboard, ShaderWheel* pWheel);
	static void InitialiseShaderUniforms2(ShaderSkateboardCustom* pCustom);
	// The texture digest test; a failure hides the 12 surface textures (id -1) unless a custom deck
	// picture is on.
	void UpdateDefaultBoardIsValid();

	// Queues a wear stroke from board point (x0, z0) to (x1, z1) (x across, z along the deck, game
	// units). Strokes come from a pool of 256: with all of them queued a new one is dropped.
	// The triangle strip {x, y, u, v} x 4 that draws wear level i into a level of this size, with
	// every coordinate on a texel centre of the level above.
	static void WearReduceQuad(int nWidth, int nHeight, float (&pfQuad)[16]);

	void AddWear(float fX0, float fZ0, float fX1, float fZ1, bool bBottom, int nAttributes, int nIntensity);

	// Clears one half of the wear map (the bottom half together with the wheel wear); queued
	// strokes stay.
	void ResetWear(bool bBottom);
	// The wear file of a player (low 32 bits of the server user id) and board slot; slots outside
	// 0..9 count as 0. Saving a file that cannot be created does nothing; loading a missing or
	// damaged one leaves a board without wear.
	void SaveWear(int nUser, int nSlot);
	void LoadWear(int nUser, int nSlot);
	// The wear file's name in the documents folder.
	static void WearFileName(int nUser, int nSlot, char (&szName)[k_nFileNameSize]);
	// Once per frame after the simulation steps: the wheels wear by one step, with odds of 1 in 64
	// taken from nRandom (0..2^31 - 1), while two or more roll fast enough.
	void UpdateWheelWear(int nWheelsDown, float fSpeedSquared, int nRandom);
	// The wear pass, first thing in a drawn frame: refreshes one reduction level and paints the
	// queued strokes into the wear map, giving them back to the pool. Culling, depth test and
	// viewport are left as they were.
	void RenderWear();

	// File nFile (0 to 15: deck, trucks and wheels meshes, collision, then the twelve surface
	// textures in slot order) of the named board in the documents folder; false, with an empty name,
	// for the built-in board or a name that cannot be a board's.
	static bool NamedBoardFile(const char* szBoard, int nFile, char (&szOut)[k_nFileNameSize]);

	// The drawing steps of a frame, in the frame's order: the board's depth (the slowest class only,
	// before the park), shadow, ghost, board, hand. Each leaves GL as it found it by the drawing
	// convention (blend off, depth writes on, back faces culled, LESS, depth range 0..1, unit 0, no
	// program, no buffers).
	// The board's depth alone, before the park draws, so that the park's surfaces hidden behind the
	// board are never shaded (a software renderer shades every pixel it is handed); Render then
	// draws the board over its own depth. Not for the preview, whose depth range moves. True when
	// the depth was drawn.
	bool RenderDepth(const BoardDrawInputs& inputs);
	// The shadow under the wheels, on ground the four wheels see within 7.5 units below them.
	void RenderShadow(const BoardDrawInputs& inputs);
	// The ghost board (deck and grip) at the inputs' ghost frame, when there is one.
	void RenderGhost(const BoardDrawInputs& inputs);
	// The board; sets renderFrame, which the hand follows.
	void Render(const BoardDrawInputs& inputs);
	// The hand while it holds the board, placed by renderFrame; its hold tick is cleared after.
	void RenderHand(Hand* pHand, const BoardDrawInputs& inputs);
	// The board's frame for this drawn frame: the body's, blended from previousFrame in slow motion.
	VL::MFrame InterpolatedFrame(const BoardDrawInputs& inputs) const;
	// The drawn frame (lean and the preview's move toward the camera added) and the far end of
	// the depth range the board is drawn with. Moves the preview's angle on by one drawn frame.
	VL::MFrame DrawnFrame(const BoardDrawInputs& inputs, float& fDepthFar) const;
	// The wear-map offset of a truck mounted at z (board space) along the deck.
	static void TruckWearOffset(float fZ, float (&pfOut)[2]);

	// Puts a decoded picture (24 or 32 bits per pixel) on the deck, over the plain deck, or on the
	// grip; false, with the board's own deck or grip back, when there is none or it cannot become
	// a texture.
	bool ReplaceDeckImage(const Image* pImage);
	bool ReplaceGripImage(const Image* pImage);
	// The board's own deck (the texture test runs again) or grip; nothing when it already shows.
	void SetDefaultDeck();
	void SetDefaultGrip();
	// Puts a branded deck (a packed picture file) in place of the deck; a file that fails its
	// trailer check leaves bTexturesValid false and the other surface textures hidden.
	void SetBrandedDeckImage(const char* szFile);
	// The picture projections of a picture of this size (landscape for a square).
	static void DeckProjection(int nWidth, int nHeight, float (&pfOut)[9]);
	static void GripProjection(int nWidth, int nHeight, float (&pfOut)[9]);

	static constexpr int k_nWearStrokesPerBatch = k_nWearVertexBytes / 48;
	// Frames the wear pass has counted, and (diagnostics) its uploads and draws so far.
	static int32_t s_nWearTime;
	int32_t nWearUploads = 0;
	int32_t nWearDraws = 0;
	// Diagnostics of the drawing steps: draws so far, and the program the last board drew its deck with.
	int32_t nDrawCalls = 0;
	GLuint nDeckProgram = 0;

	VL::AABB deckBounds;                 // half extent z is half the wheel base
	VL::MFrame wheelFrame[4];
	float pfWheelRadius[4] = {};
	VL::MFrame truckFrame[2];
	VL::Vec3 v3TruckMount1;
	VL::Vec3 v3TruckMount0;
	VL::MFrame previousFrame;
	VL::MFrame renderFrame;
	bool bDepthDrawn = false;   // RenderDepth ran this frame: Render passes on equal depth
	VertexBuffer* pVertexBuffer = nullptr;
	Texture* pDeckNormalMap = nullptr;
	Texture* pDeckOutDiffuse = nullptr;
	Texture* pDeckWearSpecAoMap = nullptr;
	Texture* pGripNormalMap = nullptr;
	Texture* pGripOutDiffuse = nullptr;
	Texture* pGripWearSpecAoMap = nullptr;
	Texture* pTrucksNormalMap = nullptr;
	Texture* pTrucksOutDiffuse = nullptr;
	Texture* pTrucksWearSpecAoMap = nullptr;
	Texture* pWheelNormalMap = nullptr;
	Texture* pWheelOutDiffuse = nullptr;
	Texture* pWheelWearSpecAoMap = nullptr;
	Texture* pCustomDeckImage = nullptr;
	Texture* pCustomGripImage = nullptr;
	Texture* pShadowTexture = nullptr;
	WearStroke* pWearStrokeHead = nullptr;
	WearStroke* pWearStrokeTail = nullptr;
	uint8_t* pWearVertexData = nullptr;  // k_nWearVertexBytes
	FrameBufferObject* pWearMap[k_nWearLevels] = {};
	Shader* pWearMaskShader = nullptr;
	Shader* pWearReduceShader = nullptr;
	int32_t nWearStreamBuffer = 0;
	GLuint pnWearStreamBufferId[3] = {k_nNoGLBuffer, k_nNoGLBuffer, k_nNoGLBuffer};
	GLuint pnWearReduceQuadId[4] = {k_nNoGLBuffer, k_nNoGLBuffer, k_nNoGLBuffer, k_nNoGLBuffer};
	int32_t nWearReduceLevel = 0;
	uint8_t nWheelWear = 0;
	bool bBottomWear = false;
	bool bTopWear = false;
	int32_t eDeckImage = 0;              // 0 the board's own, 1 branded, 2 custom
	bool bDefaultGrip = true;
	bool bTexturesValid = false;
	ShaderSkateboard* pShaderSkateboardFull = nullptr;
	ShaderSkateboardCustom* pShaderSkateboardCustomFull = nullptr;
	ShaderWheel* pShaderWheelFull = nullptr;
	ShaderSkateboard* pShaderSkateboardFast = nullptr;
	ShaderSkateboardCustom* pShaderSkateboardCustomFast = nullptr;
	ShaderWheel* pShaderWheelFast = nullptr;
	ShaderSkateboard* pShaderSkateboard = nullptr;
	ShaderSkateboardCustom* pShaderSkateboardCustom = nullptr;
	ShaderWheel* pShaderWheel = nullptr;
	ShaderShadow* pShadowShader = nullptr;
	// The slowest class's baked maps and the program that draws from them; null otherwise, or when
	// either did not build (the parts are then drawn from their own maps).
	BoardSurfaceBake* pSurfaceBake = nullptr;
	ShaderSkateboard* pShaderSkateboardBaked = nullptr;
	// The same for a board with no wear at all (neither half worn): it reads no wear map.
	ShaderSkateboard* pShaderSkateboardBakedUnworn = nullptr;
	// Moves on whenever one of the surface textures or pictures changes in place, so that what was
	// baked from them is made again.
	uint32_t nSurfaceRevision = 0;
	int32_t nLightLevel = 3;            // light snap counter: while above 0 the light step takes the park's light at once
	VL::Vec3 v3LightColour = VL::Vec3(0.75f, 0.75f, 0.75f);
	float m33DeckProjection[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
	float m33GripProjection[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
	VL::Vec3 v3WheelColour = VL::Vec3(0.9f, 0.88f, 0.85f);
	int32_t nDeckIndexCount = 0;
	uint16_t* pDeckIndices = nullptr;
	int32_t nGripIndexCount = 0;
	uint16_t* pGripIndices = nullptr;
	int32_t nTrucksIndexCount = 0;
	uint16_t* pTrucksIndices = nullptr;
	int32_t nWheelIndexCount = 0;
	uint16_t* pWheelIndices = nullptr;
	int32_t nTrucksIndexCount2 = 0;
	uint16_t* pTrucksIndices2 = nullptr;
	float* pfVertexPositions = nullptr;
	char szTextureFile[k_nSurfaceTextures][k_nFileNameSize] = {};
	char szPlainDeckNormalMap[k_nFileNameSize] = {};
	char szPlainDeckDiffuse[k_nFileNameSize] = {};
	char szCollisionFile[k_nFileNameSize] = {};
	char szName[k_nNameSize] = {};

	// The stroke records, and how many strokes found the pool empty.
	WearStroke* pWearStrokePool = nullptr;
	WearStroke* pWearStrokeFree = nullptr;
	int32_t nWearStrokesDropped = 0;

private:
	int nPerformanceClass = 4;
	// The staged build's place: the next file share (meshes and surface textures, then the shadow
	// and the blank pictures) and the next of the board's programs to make sure of.
	int32_t nBuildShare = 0;
	int32_t nBuildProgram = 0;
	bool bLoadsFiles = false;            // the name is the built-in board's or one a board may have
	bool bMeshesLoaded = false;
	bool bTexturesFromDocuments = false;
	char szDeckFile[32] = {};
	char szTrucksFile[32] = {};
	char szWheelsFile[32] = {};
	// The ids of surface textures hidden by a failed digest test, deleted with the board.
	uint32_t pnHiddenTextureIds[k_nSurfaceTextures] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
		0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

	bool LoadMeshes(const char* szDeck, const char* szTrucks, const char* szWheels);
	// One file share of the staged build, with the bundle's resources looked for first.
	void LoadShare(int nShare);
	// Builds the next of the board's programs the cache does not hold yet, if any.
	void BuildNextProgram();
	void CreateWearBuffers();
	Texture** SurfaceTexture(int n);
	// Gives hidden surface textures their ids back.
	void ShowHiddenTextures();
	void HideSurfaceTextures();
	// Replaces a texture record of the board, deleting the old one with its real id.
	void ReplaceTexture(Texture*& pSlot, Texture* pNew);
};

// The one board; null until the game makes it.
extern Skateboard* g_pSkateboard;

// The deck's half extents in game units (x across, y up, z the deck's own half length) and the
// wear map scale (0.5 / half width, 0.25 / half length) of the board built last.
extern VL::Vec3 s_v3SkateboardWearExtents;
extern float s_pfSkateboardWearScale[2];

// The board preview: the angle it is turned by (moved a tenth of the way toward the target every
// drawn frame) and the angle the board screens ask for, in half turns.
extern float g_fSkateboardRenderHackAngle;
extern float g_fSkateboardRenderHackTargetAngle;

// Whether a board name may be used: null, empty and one-character names (the built-in board), or
// 2 to 20 characters of [A-Za-z0-9_-].
bool Skateboard_IsValidName(const char* szName);
