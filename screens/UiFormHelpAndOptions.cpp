/*
 * Builds a menu of three rows that open other forms and five rows that open web addresses read
 * from a resource file. A click on a web row goes through that row's static handler to OpenLink,
 * which climbs from the button to the form and opens the address kept there. The link enum, the
 * key table, the handler table and the caption ids all share one order, so a row has to be added
 * or moved at the same place in each of them.
 */
#include "screens/UiFormHelpAndOptions.h"

#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "platform/OpenUrl.h"
#include "screens/ResourceLines.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiControlPanel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int k_nTextBack = 1;
constexpr int k_nTextTitle = 326;
constexpr int k_nTextHelp = 474;
constexpr int k_nTextOptions = 476;
constexpr int k_nTextCredits = 478;
constexpr int k_nTextFirstLink = 480;   // caption, then description, for each web row in order
constexpr float k_fDimmed = 0.5f;
// A links file is a handful of short lines; anything much larger is not one.
constexpr int k_nLinksFileMostBytes = 16384;

const UiControlButton::ClickCallback k_apfnLinkHandlers[UiFormHelpAndOptions::eWebLinkCount] = {
	UiFormHelpAndOptions::OnMoreGamesClicked,
	UiFormHelpAndOptions::OnVisitVorlane,
	UiFormHelpAndOptions::OnVisitVovoroVudivi,
	UiFormHelpAndOptions::OnVisitFacebook,
	UiFormHelpAndOptions::OnVisitTwitter,
};

}

const char* const UiFormHelpAndOptions::k_apszLinkKeys[eWebLinkCount] = {
	"more_games", "maker", "competition", "social", "messages"};

UiFormFactory FormFactory_HelpAndOptions = {[]() -> UiForm* { return new UiFormHelpAndOptions; }};

UiFormHelpAndOptions::UiFormHelpAndOptions() : UiFormZembra(&FormFactory_HelpAndOptions, false)
{
	// Has to run before the rows are added, because the loop below dims each web row whose address
	// is still empty.
	ReadLinks();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	SetTitle(Text(k_nTextTitle));
	AddBackButton(&FormFactory_Main);
	AddBottomLeftButton(Text(k_nTextBack), &FormFactory_Main, 295);
	AddPanel();

	AddTextButtonWithDefaultStyle(help, Text(k_nTextHelp), &FormFactory_Help, Text(k_nTextHelp + 1));
	AddTextButtonWithDefaultStyle(options, Text(k_nTextOptions), &FormFactory_Options, Text(k_nTextOptions + 1));
	AddTextButtonWithDefaultStyle(credits, Text(k_nTextCredits), &FormFactory_Credits, Text(k_nTextCredits + 1));
	for (int i = 0; i < eWebLinkCount; ++i)
	{
		// Two text ids per row: row 3 takes caption 486 and description 487.
		const int nCaption = k_nTextFirstLink + 2 * i;
		AddTextButtonWithDefaultStyle(aLinks[i], Text(nCaption), k_apfnLinkHandlers[i], Text(nCaption + 1));
		if (asAddresses[i].empty())
		{
			// Only the look changes. The button keeps its handler, and a click on it ends in
			// OpenLink's empty-address branch.
			aLinks[i].button.SetAlpha(k_fDimmed);
			SetControlAlpha(aLinks[i].description, k_fDimmed);
		}
	}

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

// When a key appears twice the last usable address wins, and a later unusable one leaves the
// earlier in place. Lines with an unknown key are skipped without a message.
void UiFormHelpAndOptions::ReadLinks()
{
	std::vector<std::string> lines;
	ResourceLines_Read(k_szLinksFileName, k_nLinksFileMostBytes, lines);
	for (const std::string& sLine : lines)
	{
		// The split is at the first equals sign, so an address may contain more of them: "key=a=b"
		// gives "key" and "a=b". Spaces are not trimmed, so a key followed by a space matches
		// nothing.
		const size_t nEquals = sLine.find('=');
		if (sLine.empty() || sLine[0] == '#' || nEquals == std::string::npos)
			continue;
		const std::string sKey = sLine.substr(0, nEquals);
		const std::string sAddress = sLine.substr(nEquals + 1);
		for (int i = 0; i < eWebLinkCount; ++i)
		{
			if (sKey != k_apszLinkKeys[i])
				continue;
			// Only a checked address is ever kept, so nothing else can reach the opener.
			if (OpenUrl_IsUsableAddress(sAddress.c_str()))
				asAddresses[i] = sAddress;
			else if (!sAddress.empty())
				std::fprintf(stderr, "links.txt: the address of '%s' is not a usable https address\n", k_apszLinkKeys[i]);
		}
	}
}

void UiFormHelpAndOptions::OpenLink(UiControlButton* pButton, WebLink eLink)
{
	// A static handler receives only the button, so the form is found through the parents: button,
	// panel, form. If a row were nested one level deeper, the cast would give null and the click
	// would be ignored.
	UiControl* pPanelOfRow = pButton ? pButton->pParent : nullptr;
	auto* pHub = pPanelOfRow ? dynamic_cast<UiFormHelpAndOptions*>(pPanelOfRow->pParent) : nullptr;
	if (pHub == nullptr)
		return;
	const std::string& sAddress = pHub->asAddresses[eLink];
	if (sAddress.empty())
	{
		std::fprintf(stderr, "Web link '%s' has no address: nothing to open\n", k_apszLinkKeys[eLink]);
		return;
	}
	OpenUrl_Open(sAddress.c_str());
}

void UiFormHelpAndOptions::OnMoreGamesClicked(UiControlButton* pButton)
{
	OpenLink(pButton, eWebLinkMoreGames);
}

void UiFormHelpAndOptions::OnVisitVorlane(UiControlButton* pButton)
{
	OpenLink(pButton, eWebLinkMaker);
}

void UiFormHelpAndOptions::OnVisitVovoroVudivi(UiControlButton* pButton)
{
	OpenLink(pButton, eWebLinkCompetition);
}

void UiFormHelpAndOptions::OnVisitFacebook(UiControlButton* pButton)
{
	OpenLink(pButton, eWebLinkSocial);
}

void UiFormHelpAndOptions::OnVisitTwitter(UiControlButton* pButton)
{
	OpenLink(pButton, eWebLinkMessages);
}
