/*
 * Builds a page of wrapped text paragraphs in a scrolling panel, over a dimmed backdrop. The
 * constructor does the work: it measures a label once its text is wrapped, moves the shared cursor
 * down by that height, and so stacks the paragraphs without overlap. The final cursor position
 * then gives the panel its scrolling length.
 */
#include "screens/online/UiFormPrivacyStatement.h"

#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"

namespace
{

constexpr int k_nTextTitle = 1668;
constexpr int k_nTextBack = 1;
constexpr int k_nParagraphWidth = 500;
// Room under the last paragraph, so it can be scrolled clear of the bottom bar.
constexpr int k_nScrollSlack = 200;

}   // namespace

UiFormFactory FormFactory_PrivacyStatement = {[]() -> UiForm* { return new UiFormPrivacyStatement; }};

UiFormPrivacyStatement::UiFormPrivacyStatement() : UiFormZembra(&FormFactory_PrivacyStatement, true)
{
	// Opened from the first login, which may stand straight over play: the same dimmed backdrop.
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	SetTitle(g_localisationManager.GetText(k_nTextTitle));
	AddBottomLeftButton(g_localisationManager.GetText(k_nTextBack), OnBack, 295);
	AddPanel();
	for (int i = 0; i < k_nParagraphs; ++i)
	{
		UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(g_localisationManager.GetText(k_nFirstParagraph + i));
		settings.fScaleX = settings.fScaleY = 0.5f;
		settings.bWrapped = 1;
		UiControlLabel* pParagraph = new UiControlLabel(settings);
		pParagraph->SetPosition(cursor.x, cursor.y);
		pParagraph->SetSize(k_nParagraphWidth, 92);
		// The 92 above is a provisional height. Measuring needs the width, scale and wrapping to
		// be set first, and the cursor step below relies on the result.
		pParagraph->ResizeHeightForText();
		pContainer->AddManagedControl(*pParagraph);
		apParagraphs[i] = pParagraph;
		cursor.y += pParagraph->nHeight;
	}
	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + k_nScrollSlack);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

void UiFormPrivacyStatement::OnBack(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_ServerFirstLogin, nullptr, false);
}
