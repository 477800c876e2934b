/*
 * Storage for the combo and gap-search values that outlast a step.
 */
#include "board/ComboState.h"

ComboStatics g_comboStatics;
bool g_bLookingForGap = false;
bool g_bGapStartWasGrind = false;
VL::MFrame g_transformLookingForGapStart;
VL::Vec3 g_v3LookingForGapGroundNomral;
