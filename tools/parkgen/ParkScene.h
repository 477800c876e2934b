#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ParkWriter.h"
#include "SignageWriter.h"
#include "engine/common/Vec3.h"

// A park described as a scene: materials and primitives in park units (1 unit is about 0.1 m,
// y up), the light, and a witness jump for every gap. ParkScene_Load reads it from JSON;
// ParkScene_Build turns it into the park file's data.

struct SceneMaterial
{
	std::string sName;
	std::vector<std::string> textures;   // one or two (the second: painted markings)
	float fUvTile = 8.0f;                 // park units per texture repeat
	bool bAlpha = false;                  // sorted, with a fade value per vertex
};

// One convex face: points counter-clockwise seen from outside (the side the normal points to).
struct SceneFace
{
	std::vector<VL::Vec3> points;
	int nMaterial = -1;                   // -1: not drawn
	uint32_t nAttribute = 0;
	bool bCollide = true;
	int nBody = -1;                       // collides as this body of the scene's own (-1: the main mesh)
	float fFadeBottom = 1.0f;             // alpha faces: fade value at the lowest and highest points
	float fFadeTop = 1.0f;
	bool bFreeQuad = false;               // a scene's own `quad`, held to the transition rule face by face
};

struct SceneVolume
{
	std::string sName;
	VL::Vec3 v3Centre;
	VL::Vec3 pv3Axes[3];                  // half axes
};

// A jump that shows a gap can be made: take-off point, the heading (degrees about y, 0 along +z,
// 90 along +x) and climb (degrees above the take-off surface's horizontal) of the tangent, the speed
// along it and the pop along the surface normal.
struct SceneWitness
{
	int nGapId = 0;
	VL::Vec3 v3From;
	float fHeading = 0.0f;
	float fClimb = 0.0f;
	float fSpeed = 0.0f;
	float fPop = 0.0f;          // read and kept, not used: a witness pops as the game's ollie does
	// Where a player's board gets the witness's speed (pushes, a roll-in, a drop-in, from which
	// start): a jump only a faster board than any start gives makes no gap a player can land.
	std::string sSpeedFrom;
};

// A gap no jump of the game's board makes with its volumes as they are, and why: the checks accept
// it without a witness and say so, rather than a witness the game does not count.
struct SceneUnwitnessed
{
	int nGapId = 0;
	std::string sWhy;
};

// A flight of stairs as the scene gives it, for the scale rules: its foot, its top nosing and steps.
struct SceneStairs
{
	VL::Vec3 v3From;
	VL::Vec3 v3To;
	int nSteps = 1;
};

// The cross-section of a surface a board rides across (a quarter, a bowl's wall, a bank, a kicker, a
// profile), for the transition rules: its points (u across, y up) in order, the ground or floor it
// rises from included as a long flat piece, and for each piece the normal of its riding side.
struct SceneCrossSection
{
	std::string sWhat;                    // "the quarter at (x, y, z)"
	std::vector<std::pair<float, float>> points;
	std::vector<std::pair<float, float>> normals;   // one a piece: points.size() - 1
};

struct ParkScene
{
	int nTechnique = 1;
	uint32_t nVersion = 1003;
	int nParkIndex = 0;
	std::string sParkFile;
	std::string sOctreeFile;
	std::string sSignageFile;             // technique 1: the signs' mesh file, when there are signs
	float pfBoundsMin[2] = {0.0f, 0.0f};  // x, z
	float pfBoundsMax[2] = {0.0f, 0.0f};
	VL::Vec3 v3SkyColour;                 // 0 to 1
	VL::Vec3 v3SunColour;
	VL::Vec3 v3SunDirection;              // towards the sun
	// Octree cells near geometry split at least this deep, whatever their light, so that the light
	// follows the park's shapes where the board rides; elsewhere only changes of light split them.
	uint32_t nLightNearDepth = 6;
	std::vector<SceneMaterial> materials;
	std::vector<SceneFace> faces;
	std::vector<ParkEdgeData> edges;
	std::vector<SceneVolume> volumes;
	std::vector<SceneWitness> witnesses;
	std::vector<SceneUnwitnessed> unwitnessed;
	std::vector<SceneSign> signs;
	std::vector<SceneStairs> stairs;
	std::vector<SceneCrossSection> crossSections;
	// The static bodies of their own, in the order the file carries them: "" for the pieces marked
	// `true`, first whenever there are any, then each name as it first appears.
	std::vector<std::string> bodyNames;
	// Per edge: the body whose chunk carries it, -1 for the park's edge chunk (where the `true`
	// pieces' edges stay, as they were before bodies had names).
	std::vector<int> edgeBodies;
	// Built to the board's scale (content/parks/README.md): the checks hold its rails, ledges and
	// stairs to the scale rules.
	bool bScaleRules = false;
	// Its curves and banks built so that a board rides across them keeping its speed: the checks
	// hold every cross-section to the transition rules.
	bool bTransitionRules = false;
};

// How far the ground in front of a ridden cross-section reaches: far enough that it never reads as
// part of a curve.
constexpr float k_fGroundPiece = 100.0f;

// Keeps the cross-section of a surface ridden from above, its points in the order a board rolls up
// it (u growing, or the wall rising), for the transition rules: the ground or floor it rises from
// goes in front of it as a flat piece k_fGroundPiece long, and each piece's normal is the one on
// its left (up for a piece rolling towards growing u). sWhat names it in the checks' messages.
void ParkScene_AddRiddenCrossSection(ParkScene& scene, const std::string& sWhat, std::vector<std::pair<float, float>> points);

// Reads a scene; false with a message on the first error.
bool ParkScene_Load(const std::string& sText, ParkScene& scene, std::string& sError);

// Reads the scene file at sPath and checks that its park index names a park; false with a message
// naming the file and what failed.
bool ParkScene_LoadFile(const std::string& sPath, ParkScene& scene, std::string& sError);

// The park file's data: collision polygons (clockwise seen from the front), one render mesh per
// material and vertex range, edges and volumes.
ParkFileData ParkScene_Build(const ParkScene& scene);
