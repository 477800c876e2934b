#include "world/WorldInfo.h"

// Shared by every mission without modifiers, so it is defined before the parks that point at it.
constinit const MissionModifier g_pDefaultMissionModifiers[] = {{k_nModifierEnd, 0.0f}};

// Every park's data is included into this one file so that the whole table, rows and mission lists
// alike, is constant-initialised: no reader, not even another file's static initialiser, can find a
// row still empty.
#include "world/parks/Underpass.h"
#include "world/parks/Inbound.h"
#include "world/parks/TheSchoolyard.h"
#include "world/parks/TheWarehouse.h"
#include "world/parks/DoubleInfinity.h"
#include "world/parks/TheFactory.h"
#include "world/parks/Sls2013KansasCity.h"
#include "world/parks/Sls2013Portland.h"
#include "world/parks/Sls2013Newark.h"
#include "world/parks/Sls2014Chicago.h"
#include "world/parks/Sls2014LosAngeles.h"
#include "world/parks/TheValley.h"
#include "world/parks/SkateparkOfTampa.h"
#include "world/parks/Sls2014Newark.h"
#include "world/parks/Sls2015LosAngeles.h"
#include "world/parks/MondoRamp.h"
#include "world/parks/Sls2015Newark.h"
#include "world/parks/Sls2015Chicago.h"
#include "world/parks/TheAlley.h"
#include "world/parks/SlsHangar.h"
#include "world/parks/LovePark.h"
#include "world/parks/Sls2016Munich.h"
#include "world/parks/Havasu.h"
#include "world/parks/Sls2016Newark.h"
#include "world/parks/Quillan.h"

constinit const WorldInfo g_pWorldInfo[k_nNumWorlds] =
{
	NS_WORLD_ID_UNDERPASS::s_worldInfo,
	NS_WORLD_ID_INBOUND::s_worldInfo,
	NS_WORLD_ID_THE_SCHOOLYARD::s_worldInfo,
	NS_WORLD_ID_THE_WAREHOUSE::s_worldInfo,
	NS_WORLD_ID_DOUBLE_INFINITY::s_worldInfo,
	NS_WORLD_ID_THE_FACTORY::s_worldInfo,
	NS_WORLD_ID_SLS_2013_KANSAS_CITY::s_worldInfo,
	NS_WORLD_ID_SLS_2013_PORTLAND::s_worldInfo,
	NS_WORLD_ID_SLS_2013_NEWARK::s_worldInfo,
	NS_WORLD_ID_SLS_2014_CHICAGO::s_worldInfo,
	NS_WORLD_ID_SLS_2014_LOS_ANGELES::s_worldInfo,
	NS_WORLD_ID_THE_VALLEY::s_worldInfo,
	NS_WORLD_ID_SKATEPARK_OF_TAMPA::s_worldInfo,
	NS_WORLD_ID_SLS_2014_NEWARK::s_worldInfo,
	NS_WORLD_ID_SLS_2015_LOS_ANGELES::s_worldInfo,
	NS_WORLD_ID_MONDO_RAMP::s_worldInfo,
	NS_WORLD_ID_SLS_2015_NEWARK::s_worldInfo,
	NS_WORLD_ID_SLS_2015_CHICAGO::s_worldInfo,
	NS_WORLD_ID_THE_ALLEY::s_worldInfo,
	NS_WORLD_ID_SLS_HANGAR::s_worldInfo,
	NS_WORLD_ID_LOVE_PARK::s_worldInfo,
	NS_WORLD_ID_SLS_2016_MUNICH::s_worldInfo,
	NS_WORLD_ID_HAVASU::s_worldInfo,
	NS_WORLD_ID_SLS_2016_NEWARK::s_worldInfo,
	NS_WORLD_ID_QUILLAN::s_worldInfo,
};

int32_t g_eCurrentWorld = -1;
const GapInfo* g_pGapList = nullptr;
int g_nNumGaps = 0;

int WorldInfo_CountGaps(const GapInfo* pGapList)
{
	int nCount = 0;
	if (pGapList)
	{
		while (pGapList[nCount].szStartMarker)
			++nCount;
	}
	return nCount;
}

int WorldInfo_GetMedalReward(int nReward, int nMedal)
{
	if (nMedal >= k_nMedalGold)
		return nReward;
	if (nMedal == k_nMedalSilver)
		return 2 * (nReward / 3);
	if (nMedal == k_nMedalBronze)
		return nReward / 3;
	return 0;
}
