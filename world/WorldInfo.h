#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"
#include "media/WString.h"

// The park table: the constant description of every park the game knows. Rows are indexed by the
// park index 0 to 24 and never change, so readers may keep pointers into them for as long as they
// like.

constexpr int k_nNumWorlds = 25;

// Park flags (WorldInfo::nFlags). No other bit is ever set.
constexpr uint32_t k_nWorldFlagSkyBox = 0x01;                // hemicube sky from the five sky images
constexpr uint32_t k_nWorldFlagStreetLeagueSignage = 0x02;   // universal signage set, swapped in when downloaded
constexpr uint32_t k_nWorldFlagTabletLoadScreen = 0x04;      // tablets show the tablet load screen
constexpr uint32_t k_nWorldFlagFog = 0x08;                   // technique-2 composite shaders get fog
constexpr uint32_t k_nWorldFlagFarView = 0x10;               // far clip 12000 instead of 5000
constexpr uint32_t k_nWorldFlagBrandedSignage = 0x20;        // the park's own signage pictures

// Slots of a row's six game-service leaderboard ids.
enum LeaderboardId
{
	eLeaderboardBestTrick = 0,
	eLeaderboardBestFlow = 1,
	eLeaderboardBestScoreIn15Seconds = 2,   // mission id 21
	eLeaderboardBestScoreIn30Seconds = 3,   // mission id 22
	eLeaderboardBestScoreIn60Seconds = 4,   // mission id 23
	eLeaderboardBestStreetLeague = 5,       // missions of type eMissionStreetLeague
	eLeaderboardCount = 6
};

enum MissionType
{
	eMissionPush = 0,            // tutorial: ride a distance
	eMissionSteer = 1,           // tutorial: ride a distance while turning
	eMissionOllie = 2,           // tutorial: land the required count of trick a or b
	eMissionShoveIt = 3,         // tutorial, as eMissionOllie
	eMissionKickflip = 4,        // tutorial, as eMissionOllie
	eMissionTrickCount = 5,      // the required count of trick a or b against the clock
	eMissionScore = 6,           // as many points as possible within the time limit
	eMissionFollowLeader = 7,    // ride after the ghost and match its tricks
	eMissionRepeatGhost = 8,     // repeat the trick or line the ghost shows
	eMissionGrindCount = 9,      // the required count of grind a or b against the clock
	eMissionStreetLeague = 10    // Street League run within the time limit
};

// Medal levels as the statistics store them; anything below bronze earns nothing.
constexpr int k_nMedalPlayed = 3;
constexpr int k_nMedalBronze = 4;
constexpr int k_nMedalSilver = 5;
constexpr int k_nMedalGold = 6;

struct StartPosition
{
	VL::Vec3 v3Position;
	VL::EulerAngles angles;        // radians; the second is the heading
	VL::Vec3 v3CameraPosition;
};

// One node of the intro fly-over: a position, then angles in the order of VL::EulerAngles.
struct CamPathNode
{
	float fX, fY, fZ;
	float fAngleX, fAngleY, fAngleZ;
};

// A named jump between two marker volumes of the park file. A marker whose name begins with "G_"
// means a grind at that end.
struct GapInfo
{
	int nId;                       // (block << 12) + running number; -1 in the terminator
	const char* szStartMarker;     // null in the terminator
	const char* szEndMarker;
	const char* szName;
	float fMaxTakeOffSlope;        // the y of the take-off ground normal may be at most this
};

// Keys of a mission modifier list.
constexpr uint32_t k_nModifierEnd = 0;
constexpr uint32_t k_nModifierHeightTolerance = 1;
constexpr uint32_t k_nModifierIgnoreHeight = 0x80000000;             // plus a trick identifier
constexpr uint32_t k_nModifierIgnoreHeightAllTricks = 0x80000168;

struct MissionModifier
{
	uint32_t nKey;
	float fValue;                  // the tolerance in park units for the height-tolerance key
};

struct MissionInfo
{
	int nId;                       // title text id, and the mission's identity
	WString name;                  // fixed English name that keys older cloud values
	int nExtraTextId;              // instruction text of the intro screen; 0 = none
	MissionType eType;
	float fTimeLimit;              // seconds, for eMissionScore and eMissionStreetLeague
	int nBronze;                   // points, percent, or seconds for the counting types
	int nSilver;
	int nGold;
	int nTrickA;                   // counted trick (or grind kind) of the counting types
	int nTrickB;                   // counts the same as nTrickA
	int nRequiredCount;
	float fGhostDistanceOffset;    // park units, added to both ghost distances
	const char* szDemoFile;        // null = the mission starts from startFrame
	VL::MFrame startFrame;
	int nUnlockPrice;              // StarCredits
	int nReward;                   // StarCredits for gold
	const MissionModifier* pModifiers;
};

struct WorldInfo
{
	const char* szDisplayName;
	const char* szDescription;
	const char* szParkFile;
	const char* szOctreeFile;
	const char* szLoadScreen;
	const char* szTabletLoadScreen;        // null unless k_nWorldFlagTabletLoadScreen
	int nContentPackId;                    // -1 for the park built into the application
	int nNumStartPositions;
	const StartPosition* pStartPositions;
	const GapInfo* pGapList;               // ended by a terminator entry
	int nNumCamPathNodes;                  // 0 = no intro
	const CamPathNode* pCamPath;
	VL::Vec3 v3CamPathLookAt;
	const MissionInfo* pMissionList;
	int nNumMissions;
	int nNumTutorialMissions;
	float fSkyAngle;                       // degrees about (0, 1, 0)
	float fGamma;                          // technique-2 shaders; 1 = none
	const char* pszSkyImages[5];
	const char* pszCubeMap[6];
	const char* pszCubeMap2[6];            // the board's cube map; all null when absent
	float pfSpecularRotation[9];           // 3 x 3 by rows
	VL::Vec3 v3LightDir;
	float pfAmbientLight[3];
	float pfClearColour[4];
	const char* szSignageMeshFile;         // null = no signage mesh
	const char* pszLeaderboardIds[eLeaderboardCount];
	uint32_t nFlags;
};

extern const WorldInfo g_pWorldInfo[k_nNumWorlds];
extern const MissionModifier g_pDefaultMissionModifiers[];

// Index of the park being played; -1 until the first park is chosen.
extern int32_t g_eCurrentWorld;

// The current park's gap list and the number of its gaps, set at park load.
extern const GapInfo* g_pGapList;
extern int g_nNumGaps;

// Number of entries before the first one without a start marker; 0 for a null list.
int WorldInfo_CountGaps(const GapInfo* pGapList);

// StarCredits a mission with this gold reward has paid once the player holds nMedal.
int WorldInfo_GetMedalReward(int nReward, int nMedal);
