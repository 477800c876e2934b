/*
 * Defines the global challenge record, which starts in the eChallengeNew state.
 */
#include "online/ChallengeInfo.h"

ChallengeInfo g_challenge;
