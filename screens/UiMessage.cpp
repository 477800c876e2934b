/*
 * Shows one localised text in the manager's message popup, with no completion callback.
 */
#include "screens/UiMessage.h"

#include "media/LocalisationManager.h"
#include "screens/UiManager.h"

void UiMessage_Show(int nTextId)
{
	if (g_pUiManager)
		g_pUiManager->DoPopupMessage(g_localisationManager.GetText(nTextId), nullptr, nullptr);
}
