#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// The pass-through screen: it shows nothing and, once it is the top screen, closes every screen
// and resumes play. Play opens it to show a popup over the frozen park: the popup goes on top of
// it, and when the player closes the popup this screen is on top again and play comes back by
// itself. The screens that do not exist yet make one too, so leaving play for them returns to play.
class UiFormEmpty : public UiFormZembra
{
public:
	// pFactory is the identity the screen carries: FormFactory_Empty, or the screen it stands in for.
	explicit UiFormEmpty(UiFormFactory* pFactory);

	// The return to play starts at the first update on top, and only once: the screen keeps being
	// updated while it closes.
	void Update(float fDt) override;

	bool bDone = false;
};

extern UiFormFactory FormFactory_Empty;
