#pragma once

#include "screens/UiFormZembra.h"

#include <string>

// The help-and-options hub, opened from the main menu: the help page, the options and the credits,
// and five rows that show one of the game's web pages in the player's browser. The pages' addresses
// come from "links.txt" of the game's resources, one key=address line each; a row whose address is
// missing or not a checked https address is dimmed and opens nothing.
class UiFormHelpAndOptions : public UiFormZembra
{
public:
	// The web rows in screen order, and their keys in "links.txt".
	enum WebLink : int
	{
		eWebLinkMoreGames,
		eWebLinkMaker,
		eWebLinkCompetition,
		eWebLinkSocial,
		eWebLinkMessages,
		eWebLinkCount,
	};
	static const char* const k_apszLinkKeys[eWebLinkCount];
	static constexpr const char* k_szLinksFileName = "links.txt";

	// Reads the addresses once per build, so an edited file shows at the next opening.
	UiFormHelpAndOptions();

	static void OnMoreGamesClicked(UiControlButton* pButton);
	static void OnVisitVorlane(UiControlButton* pButton);
	static void OnVisitVovoroVudivi(UiControlButton* pButton);
	static void OnVisitFacebook(UiControlButton* pButton);
	static void OnVisitTwitter(UiControlButton* pButton);

	ButtonWidthDescription help;
	ButtonWidthDescription options;
	ButtonWidthDescription credits;
	ButtonWidthDescription aLinks[eWebLinkCount];
	// The usable address of each web row; empty when it has none.
	std::string asAddresses[eWebLinkCount];

private:
	void ReadLinks();
	// Hands the row's address on, when it has one.
	static void OpenLink(UiControlButton* pButton, WebLink eLink);
};
