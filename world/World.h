#pragma once

#include <cstdint>

#include "engine/AABBTree.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "media/File.h"
#include "media/PageWarmer.h"
#include "media/Texture.h"
#include "world/ParkFormat.h"

namespace VL
{
class AABBTree;
class CollisionObjectAABBMesh;
class StaticObject;
}

struct ShaderWorld;

// What the texture step does with one name of the park's texture list: a pure function of the name,
// the park and the device, so that every rule can be checked without GL.
struct WorldTextureChoice
{
	enum Kind
	{
		eSkip = 0,          // the slot keeps id -1
		eDefaultSignage,    // a signage picture of another version: the default from the documents folder
		eSignage,           // the park's signage texture
		eAlpha,             // a transparent texture, no partner
		eOrdinary,          // the main texture and, in technique-1 parks, its specular partner
	};
	static constexpr int k_nNameSize = 1024;

	Kind eKind = eSkip;
	char szFile[k_nNameSize] = {};          // what is loaded into the slot
	char szPartnerFile[k_nNameSize] = {};   // eOrdinary of technique-1 parks; empty otherwise
	char szAlphaFile[k_nNameSize] = {};     // eSignage from a JPEG pair: the alpha picture
	Texture::Properties properties;
};

// The loaded park: textures, materials, render meshes and shader variants, the collision mesh in the
// physics world, grind edges and named volumes with their box trees, and the radiance octree. At
// most one exists, in g_pWorld. Made for one row of the park table, given its octree, then read from
// its park file one bounded step per KeepLoading call so that the load screen keeps moving.
class World
{
public:
	struct Material
	{
		int nTextureCount = 0;
		int pnTextureIndices[3] = {0, 0, 0};
		uint32_t nType = 0xFFFFFFFF;        // ParkFormat's material types; technique 1 and old files: none
		uint32_t nColour = 0xFFFFFFFF;      // red in the low byte, then green, blue
		float fShine = 0.5f;
		// Per channel (green, blue): blend multiplier, blend offset, blend mode, shadow colour and
		// highlight colour (packed like nColour), ignore-base-colour, specular.
		float fGreenBlendMult = 0.0f, fGreenBlendOffset = 0.0f, fGreenBlendMode = 0.0f;
		uint32_t nGreenShadowColour = 0, nGreenHighlightColour = 0;
		float fGreenIgnoreBaseColour = 0.0f, fGreenSpecular = 0.0f;
		float fBlueBlendMult = 0.0f, fBlueBlendOffset = 0.0f, fBlueBlendMode = 0.0f;
		uint32_t nBlueShadowColour = 0, nBlueHighlightColour = 0;
		float fBlueIgnoreBaseColour = 0.0f, fBlueSpecular = 0.0f;
	};

	// A render mesh, drawn with the material of the same index. Sorted (transparent) meshes keep
	// their indices and per-triangle data for the back-to-front sort.
	struct Mesh
	{
		int nIndexCount = 0;
		int nVertexOffset = 0;                 // bytes into the vertex block
		uint16_t* pnIndexCopy = nullptr;
		float* pfTriangleCentroids = nullptr;  // 3 per triangle
		float* pfSortKeys = nullptr;           // 1 per triangle, filled per frame
		float* pfLargestFade = nullptr;        // 1 per triangle
		uint16_t* pnTriangleOrder = nullptr;   // 1 per triangle
		uint16_t* pnSortedIndices = nullptr;   // nIndexCount
		uint32_t nPrimitive = 0x0005;          // GL_TRIANGLE_STRIP, or GL_TRIANGLES for lists
		uint32_t nIndexBuffer = 0xFFFFFFFF;
		uint8_t bAlpha = 0;
		uint8_t bHidden = 0;
		uint32_t nFlags = 0;
		uint32_t nTexCoordSets = 1;
		uint32_t nColourSets = 0;
	};

	struct GrindEdge
	{
		uint32_t nType = 0;
		VL::Vec3 v3Start;
		VL::Vec3 v3End;
	};

	// A named box of the park: a point p lies inside when every coordinate of
	// p x m33Rotation + v3Translation of the inverse frame is within [-1, 1].
	struct Volume
	{
		char* szName = nullptr;
		VL::MFrame inverseFrame;
	};

	// Child k covers the octant above the box centre in x when bit 0 of k is set, in y for bit 1, in
	// z for bit 2.
	struct OctreeNode
	{
		uint8_t nLight = 0;
		OctreeNode* pChildren[8] = {};
	};

	static constexpr int k_nNumShaderVariants = 18;
	// Texels of a main picture's largest loaded level up to which its partner loads in the same call.
	static constexpr int k_nTexelsPerTextureCall = 512 * 512;
	static constexpr int k_nLoadStateLoaded = 9;
	static constexpr int k_nErrorAlphaTexture = 3;
	static constexpr int k_nErrorTexture = 4;
	static constexpr int k_nErrorPartnerTexture = 5;

	// Defaults for the row nParkIndex of the park table, with the quirks of its park file name.
	explicit World(int nParkIndex);
	~World();
	World(const World&) = delete;
	World& operator=(const World&) = delete;

	// One step of loading: 0 while there is more to do, 1 once stopped (load state 9: loaded; any
	// other state: failed).
	int KeepLoading();

	// Reads a chunk header; true when its tag matches, else the file is put back to the header.
	static bool CheckChunckHeader(File& file, const char* szTag);

	// The park shader variant of one kind (0 opaque, 1 decals and signage, 2 transparent) and
	// rewind look; null for every detail but the device's.
	ShaderWorld* LoadShader(int nKind, int nRewind, int nDetail);
	// The per-frame uniforms of a bound variant (the material is not used), and the material ones.
	void UpdateShaderForRender(ShaderWorld* pShader, Material* pMaterial);
	void UpdatePerMaterialShaderSettigns(ShaderWorld* pShader, Material* pMaterial);
	// The board brightness of a park quirk for a camera at v3Eye whose third axis is v3Axis.
	static float GetBoardBrightness(int nParkQuirk, const VL::Vec3& v3Eye, const VL::Vec3& v3Axis);

	// Once a frame, dt in seconds: the signage fades out while a downloaded picture is pending, the
	// picture is swapped in, and the signage fades in again.
	void Update(float fDt);
	// The opaque pass (surfaces grouped by texture, decals, the signage mesh) and, after the sky,
	// the transparent pass with its triangles sorted back to front a little more each frame. Both
	// draw nothing until the park has loaded.
	void Render();
	void RenderAlpha();

	// 0 low, 1 medium, 2 high, from the performance class and the park's technique.
	int GetDetailLevel() const;
	bool IsTechnique2() const;

	// Reads a whole radiance octree file (header and both passes) from an open file into the record;
	// false, with no octree kept, when the file is damaged.
	bool ReadOctreeFile(File& file);
	// The same read as a park load does it: the file is read and checked whole, but only the root is
	// made; each KeepLoading of the last state after the volumes makes s_nOctreeNodesPerCall more
	// until the tree is whole, and the park counts as loaded only then.
	bool StartOctreeFile(File& file);
	// Makes up to nNodes more nodes of a tree StartOctreeFile began; true once none is left.
	bool BuildOctreeNodes(int nNodes);
	bool IsOctreeBuilding() const { return pOctreeBuild != nullptr; }
	// Calls fnCallback with every grind edge whose box overlaps box: the park's, then each body's.
	void ParseGrindEdges(const VL::AABB& box, VL::AABBTree::Callback fnCallback, void* pUser) const;
	// Counts the nodes and mask bytes of the file's masks in pre-order; false when the masks ask for
	// more nodes than the file has bytes for. Then the teardown of a tree, one of the file's or one
	// put together node by node with new.
	bool CountOctreeNodes(const uint8_t* pBytes, uint32_t nDepth, int& nMaskBytes, int& nNodes);
	// The most nodes an octree of this box may have (ParkFormat.h); 0 for a box no park has.
	static int64_t OctreeMostNodes(const VL::Vec3& v3Min, const VL::Vec3& v3Max);
	void ReleaseOctree();
	static void DeleteOctree(OctreeNode* pNode);
	// The radiance octree read node by node from a file standing after its header: the first builds
	// the nodes of a tree nDepth deep from the child masks (every light 0), the second fills the
	// lights in, both in the file's pre-order. The tree is freed with DeleteOctree. Null for a depth
	// deeper than any octree file has; masks cut off by the file's end read as no children, lights
	// as 0, so a cut file still gives a whole, smaller tree; past k_nOctreeMostNodesOfAnyPark nodes
	// no more are made.
	static OctreeNode* ReadOctreeLayoutRecursive(File& file, uint32_t nDepth);
	// The same, making at most nNodesLeft more nodes (counted down); past them a child is left out.
	static OctreeNode* ReadOctreeLayoutBounded(File& file, uint32_t nDepth, int64_t& nNodesLeft);
	static void ReadOctreeDataRecursive(File& file, OctreeNode* pNode);

	// Light at a park point from the radiance octree, red in the low byte; 0xFFCCCCCC without one.
	uint32_t GetOctreeRadianceAt(const VL::Vec3& v3Point) const;

	// The texture step's rules for one name (fMaxAnisotropy: the device's GL maximum, 1 without the
	// extension).
	static void ChooseTexture(const char* szName, int nParkIndex, bool bTechnique2, int nParkQuirk,
		bool bFullMipAlpha, int nPerformanceClass, float fMaxAnisotropy, WorldTextureChoice& choice);

	// The device's performance class (1 to 4), copied from the game before a record is made.
	static int s_nPerformanceClass;
	// Octree nodes made per load call: a park's tree is megabytes of fresh pages, whose first writes
	// cost more than a frame when made all at once.
	static int s_nOctreeNodesPerCall;
	// A large park's vertex block is read this many bytes a call, and its collision polygons this
	// many a call; the meshes then take a call of their own.
	static int s_nVertexBytesPerCall;
	static int s_nCollisionPolygonsPerCall;
	// Work units (VL::AABBTree::ContinueBuild's) of a large park's collision tree built a call.
	static int s_nCollisionTreeWorkPerCall;
	// Texels of an ordinary picture or partner uploaded a call (Texture::ContinueLoad's share): a
	// 512 x 512 picture with its levels is one call; a larger one goes on over the calls after.
	static int s_nTexelsPerTextureStep;
	// The wall time a texture-state call may take: each call is a frame the player waits on the load
	// screen, so a call takes steps while the time passed and the state's longest recent step still
	// fit in it, and a page warm takes what is left. About half a frame: the frame also draws the load
	// screen (5-8 ms in a software driver on a busy machine), and a step can still run over (a large
	// level's band is 5-10 ms there). 0: one step a call, a count that does not depend on the
	// machine (the tests').
	static int s_nTextureMicrosecondsPerCall;
	// The same for a large park's vertex block and collision (states 5 and 6), whose steps are then
	// an eighth of the shares above (k_nStepsPerShare), the collision vertices read a polygon step's
	// count at a time. A block or a collision that fits in one share still loads in one call. 0: a
	// share a call.
	static int s_nLargeParkMicrosecondsPerCall;
	static constexpr int k_nStepsPerShare = 8;
	// After a step of nStep microseconds that ended nPassed into a timed call of nCallMicroseconds:
	// whether the state's next step still fits. nLongestStep carries the state's recent longest step
	// from one step to the next (0 at the state's start).
	static bool NextStepFits(int64_t nPassed, int64_t nStep, int64_t nCallMicroseconds, int64_t& nLongestStep);
	// Called when the park's signage texture cannot be loaded, so that the signage is fetched again.
	static void (*s_pfnSignageTextureFailed)();
	// Draw calls the passes have made; whoever counts clears it.
	static int s_nDrawCalls;
	// Bumped once for every sorted mesh drawn; its value decides which entries the sort places.
	static uint32_t s_nSortCounter;

	const char* szParkFileName = nullptr;   // the row's; not owned
	int nParkIndex = 0;
	int nLoadState = 0;
	File* pParkFile = nullptr;
	File::FileLocation eFileLocation = File::eLocationSupport;
	int nTextureCursor = 0;
	int nShaderCursor = 0;                      // the next variant slot of states 1 and 2
	uint8_t* pnTextureAlphaFlags = nullptr;     // states 0 to 4 only
	uint8_t* pnTextureSignageFlags = nullptr;   // states 0 to 4 only
	int nVertexCount = 0;
	uint32_t nVersion = 0;
	int nTextureCount = 0;
	Texture* pTextures = nullptr;
	Texture* pPartnerTextures = nullptr;        // technique-1 parks
	Texture* pSignageTexture = nullptr;
	int nMaterialCount = 0;
	Material* pMaterials = nullptr;
	int nSignageTextureIndex = -1;
	char szPendingSignageColourFile[64] = {};
	char szPendingSignageAlphaFile[64] = {};
	ShaderWorld* pShaderVariants[k_nNumShaderVariants] = {};
	int nVertexBlockSize = 0;
	uint32_t nVertexBuffer = 0xFFFFFFFF;
	int nMeshCount = 0;
	Mesh* pMeshes = nullptr;
	int nSignageMeshCount = 0;
	Mesh* pSignageMeshes = nullptr;
	int nSignageVertexBlockSize = 0;
	uint32_t nSignageVertexBuffer = 0xFFFFFFFF;
	float fSignageLevel = 0.0f;
	uint32_t nParkFlags = 0;
	int nGrindEdgeCount = 0;
	GrindEdge* pGrindEdges = nullptr;
	VL::AABBTree* pGrindEdgeTree = nullptr;
	int nVolumeCount = 0;
	Volume* pVolumes = nullptr;
	VL::AABBTree* pVolumeTree = nullptr;
	OctreeNode* pOctreeRoot = nullptr;
	OctreeNode* pOctreeNodes = nullptr;  // every node of a tree read from a file, root first
	void* pOctreeMapping = nullptr;      // the pages pOctreeNodes lies in, when mapped for it
	size_t nOctreeMappingBytes = 0;
	uint32_t nOctreeDepth = 0;
	VL::Vec3 v3OctreeMin;
	VL::Vec3 v3OctreeMax;
	VL::CollisionObjectAABBMesh* pCollisionMesh = nullptr;
	VL::StaticObject* pCollisionObject = nullptr;
	// The optional "BODY" chunks', in the world beside the park's own mesh, in the file's order.
	int nBodyCount = 0;
	VL::CollisionObjectAABBMesh* ppBodyMeshes[k_nParkMaxBodies] = {};
	VL::StaticObject* ppBodyObjects[k_nParkMaxBodies] = {};
	// Each body's grind edges and their tree, when its chunk is followed by its edges.
	int pnBodyEdgeCounts[k_nParkMaxBodies] = {};
	GrindEdge* ppBodyEdges[k_nParkMaxBodies] = {};
	VL::AABBTree* ppBodyEdgeTrees[k_nParkMaxBodies] = {};
	uint8_t bNoTextures = 0;
	int nParkQuirk = 0;                     // 1 "skatepark.bin", 2 "skatepark02.bin", 3 "skatepark08.bin"
	uint8_t bFullMipAlphaTextures = 0;      // "skatepark05.bin"
	int nCopingPolygon = -1;                // k_nParkCopingPolygon in k_szParkCopingPolygonFile
	VL::Vec3 v3CopingEdgeStart;
	VL::Vec3 v3CopingEdgeEnd;
	int nErrorCode = 0;
	float pfSpecularRotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

private:
	int LoadStep();
	bool LoadHeader();
	// The next shader variants of states 1 and 2; true once the state's last slot is done.
	bool LoadShaderVariants();
	bool LoadNextTexture();
	// One bounded step of state 3: a texture's next share, a waiting partner or the next texture.
	int LoadTextureStep();
	// The partner picture LoadNextTexture left for a step of its own; false on failure.
	bool LoadPendingPartner();
	// A call of states 3, 5 and 6 begins with nMicroseconds of time (0: untimed); then, after each
	// step, whether another step like the one just taken still fits in what is left.
	void BeginTimedCall(int nMicroseconds);
	bool AnotherStepFits();
	// What is left of the call's time (the page warmer's own when the call is untimed): a warm that
	// starts after other steps of the call takes only the rest, so that the call stays within it.
	int WarmMicrosecondsLeft() const;
	// Loads as much of a picture as a call's share; the rest is left to the next calls.
	void StartTexture(Texture& texture, const char* szFile, const Texture::Properties& p);
	bool LoadMaterialsAndMeshes();
	bool LoadMaterial(Material& material);
	// States 5 and 6, a step each: bDone once the state's last step is made; false on failure. A
	// step takes a call's shares split nStepsPerShare ways (1: a call's whole share).
	bool LoadRenderData(bool& bDone, int nStepsPerShare);
	bool LoadVertexBlockPart(bool& bDone, int nStepsPerShare);
	bool LoadMeshBuffers(uint8_t* pBlock, int nSize);
	bool LoadCollision(bool& bDone, int nStepsPerShare);
	// A collision chunk's counts, after its header: false when they cannot be, or claim more than
	// the bytes left in the file could hold.
	bool ReadMeshCounts(int32_t& nVertices, int32_t& nPolygons, int32_t& nIndices);
	bool LoadCollisionPolygons(int nEnd);
	bool LoadGrindEdges();
	// nCount edge records from the park file into pEdges; false when the file ran out.
	bool ReadGrindEdges(GrindEdge* pEdges, uint32_t nCount);
	static VL::AABBTree* BuildGrindEdgeTree(GrindEdge* pEdges, int nCount);
	bool LoadVolumes();
	// The optional chunks after the volumes, each a body; true when there is none, false when one
	// is damaged or there are more than a park takes.
	bool LoadBodies();
	bool LoadBody(VL::CollisionObjectAABBMesh*& pMesh, VL::StaticObject*& pObject);
	bool LoadBodyEdges(int nBody);
	void CloseParkFile();
	void SwapSignage();
	void DrawSignage(int nRewind);
	// Bytes between the park file's position and its end.
	long BytesLeft();
	float Scale() const { return nVersion < 1001 ? 0.1f : 1.0f; }

	bool bCopingEdgeFound = false;
	bool bStopped = false;                  // a step failed: the load never goes on
	// State 3: a partner picture whose main picture took the call, loaded by the next call.
	WorldTextureChoice* pPendingPartner = nullptr;
	int nPendingPartnerIndex = -1;
	Texture* pTextureInSteps = nullptr;     // state 3: a picture whose upload goes on over calls
	int nParkFileSize = 0;
	int64_t nCallStart = 0;                 // states 3, 5 and 6: when the call began, steady clock microseconds
	int64_t nStepStart = 0;                 // when the call's step in hand began
	int nCallMicroseconds = 0;              // the call's time, 0 untimed
	int64_t nLongestStep = 0;               // of the state's recent steps that ended within their call
	int nStepState = -1;                    // the state nLongestStep is of
	int nOctreeNodeBudget = 0;              // nodes the octree file still has bytes for
	int64_t nOctreeNodesAllowed = 0;        // nodes the octree's box still allows
	bool bVertexBlockStarted = false;        // state 5: the block's size is read
	uint8_t* pPendingVertexBlock = nullptr;  // the block being read, made once its pages are warm
	int nPendingVertexBlockSize = 0;
	int nPendingVertexBlockRead = 0;
	uint32_t nPendingVertexBuffer = 0xFFFFFFFF;  // its GL buffer, filled a part a call
	PageWarmer vertexBufferWarmer;               // the pages that buffer's storage and the block will take
	bool bVertexBufferWarm = false;               // those pages are touched: the buffer is made next
	VL::Vec3* pCollisionVertices = nullptr;  // state 6: the vertices the polygons name
	int nCollisionVertexCount = 0;
	int nCollisionVertexCursor = 0;
	int nCollisionPolygonCount = 0;
	int nCollisionPolygonCursor = 0;
	bool bCollisionTreeWhole = false;       // the polygons fit in one share: the tree builds with them
	bool bCollisionCountsRead = false;      // the chunk's header and counts, before its mesh is made
	int32_t pnCollisionCounts[3] = {};      // its vertices, polygons and vertex indices
	PageWarmer collisionWarmer;             // the pages the engine's mesh arrays will take
	bool bCollisionPagesWarm = false;
	struct OctreeBuild;
	OctreeBuild* pOctreeBuild = nullptr;    // a tree StartOctreeFile has not finished
};

extern World* g_pWorld;
