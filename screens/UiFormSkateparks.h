#pragma once

#include "online/ContentPacks.h"
#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"
#include "world/WorldInfo.h"

#include <cstdint>

// The list of parks, newest first, that moves the player to the park picked. A park that comes in
// a content pack shows its pack's download while it runs, and a note when it failed (a click then
// asks for the pack again). Leaving the first park before its tutorials are done warns first and
// then settles them. A park change closes the menus with a fade to black and starts the load
// behind it.
class UiFormSkateparks : public UiFormZembra
{
public:
	UiFormSkateparks();

	// The base update, then every row's download state.
	void Update(float fDt) override;

	// Builds every control of the screen afresh.
	void ReCreateItems();
	// A park opened from outside the list, by the rules of a row's click, but a failed pack only
	// ends the call: its caller shows no row to explain a download it would start. The park
	// changes once the fade has reached black.
	static void OpenNewLevel(int nPark);

	// The current park's description: "<description> (<here>)", at most 256 characters, the 8-bit
	// text widened byte by byte (0x80 the euro sign).
	static WString CurrentParkDescription(const char* szDescription);

	// A row's click; its button's user value is its park.
	static void OnSkateparkOpen(UiControlButton* pRow);
	// The OK of the tutorial warning; the user value is the park.
	static void OnSkateparkTutorialsMessage(void* pPark);

	// The row of park p is rows[p]; a park without a name has none.
	ButtonWidthDescription rows[k_nNumWorlds];
	bool abRowMade[k_nNumWorlds] = {};

private:
	void RefreshRow(int nPark);
};

// The download state of the park's content: its own pack's, or that of a bundle carrying it while
// the bundle downloads or is installed (or the park's own pack has had no download). All zero for
// a park built into the game.
StoreDownloadInformation GetWorldDownloadStatusInfo(int nPark);

// The park change behind the fade, to the park last asked for: the board takes the new park's
// light at once, the park starts loading, and the fader stops at clear so that no fade-in follows.
// The first is a transition's completion callback, the second the fader's fade-done callback.
void ChangeWorld();
void OnFadeToChangeWorld(UiFormFactory* pFactory, int nValue, void* pUser);
