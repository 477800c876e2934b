/*
 * Defines the news screen's exit flag, which starts out false.
 */
#include "online/UiFormNews.h"

bool UiFormNews::s_bExitToGame = false;
