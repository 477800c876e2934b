/*
 * Defines the one shared trick-flow notice, which starts idle with a multiplier of 1.
 */
#include "game/Notifications.h"

FlowNotification g_notificationFlow;
