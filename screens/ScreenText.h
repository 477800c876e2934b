#pragma once

#include "media/LocalisationManager.h"

// A text of the screens' table in the player's language. Every screen reads its texts this way, so
// one definition serves them all (and lets the screens compile in batches without clashing).
inline const WString& Text(int nTextId)
{
	return g_localisationManager.GetText(nTextId);
}
