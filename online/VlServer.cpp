#include "online/VlServer.h"

namespace
{

struct SlotTypes
{
	SlotTypes()
	{
		for (int32_t n = 0; n < eVlServerPost_Count; ++n)
			g_postStateDataArray[n].eType = n;
	}
};

}

VlServerPost g_postStateDataArray[eVlServerPost_Count];
int64_t VlServer_nUserId = -1;

// After the array above in this file, so its slots exist when their types are written.
static SlotTypes s_slotTypes;
