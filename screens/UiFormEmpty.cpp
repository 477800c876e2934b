/*
 * Makes a form with an empty title that, on its first update as the top form, starts a transition
 * to FormFactory_Invalid and hands it Game_Resume.
 */
#include "screens/UiFormEmpty.h"

#include "game/frame/Game.h"
#include "ui/UiManagerBase.h"

UiFormFactory FormFactory_Empty = {[]() -> UiForm* { return new UiFormEmpty(&FormFactory_Empty); }};

UiFormEmpty::UiFormEmpty(UiFormFactory* pFactory) : UiFormZembra(pFactory, false)
{
	SetTitle(WString());
}

void UiFormEmpty::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (bDone || g_pUiManagerBase == nullptr || g_pUiManagerBase->GetTopForm() != this)
		return;
	bDone = true;
	g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}
