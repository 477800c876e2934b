/*
 * Lays out a whole page once, in the constructor, by walking a layout cursor down a scrolling
 * panel. The heading and paragraph helpers place a label at the cursor and then move it on, while
 * the picture helper leaves it where it was, so the order of the calls is the layout. The panel
 * has to be added before the first helper runs, and the scroll extents are set last because they
 * depend on where the cursor ended.
 */
#include "screens/UiFormHelp.h"

#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlImage.h"
#include "ui/UiControlPanel.h"

namespace
{
constexpr int k_nTextBack = 1;
constexpr int k_nTextTitle = 455;
constexpr int k_nTextMissions = 311;
constexpr int k_nTextWidth = 570;
constexpr int k_nTextSteering = 1742;   // the carve, the two-finger wheel and the mouse's two fingers
constexpr float k_fHeadingScale = 0.8f;
constexpr float k_fParagraphScale = 0.6f;
constexpr float k_fPictureAlpha = 0.85f;
}

UiFormFactory FormFactory_Help = {[]() -> UiForm* { return new UiFormHelp; }};

UiFormHelp::UiFormHelp() : UiFormZembra(&FormFactory_Help, false)
{
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	SetTitle(Text(k_nTextTitle));
	AddBackButton(&FormFactory_HelpAndOptions);
	AddBottomLeftButton(Text(k_nTextBack), &FormFactory_HelpAndOptions, 295);
	AddPanel();

	AddHeading(Text(456));
	AddHelpText(Text(458));
	AddHelpText(Text(k_nTextSteering));
	AddHeading(Text(459));
	for (int nId = 460; nId <= 463; ++nId)
		AddHelpText(Text(nId));
	AddHeading(Text(464));
	AddHelpText(Text(465));
	AddPicture(g_packedImageCoords_hudButtonPause);
	AddHelpText(Text(466));
	AddPicture(g_packedImageCoords_hudButtonCamera);
	AddHelpText(Text(467));
	AddPicture(g_packedImageCoords_hudButtonReset);
	AddHelpText(Text(468));
	AddPicture(g_packedImageCoords_hudButtonRewind);
	AddHelpText(Text(469));
	AddHelpText(Text(470));
	AddHeading(Text(k_nTextMissions));
	AddHelpText(Text(471));
	AddHeading(Text(472));
	AddHelpText(Text(473));

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	// Anything added through pContainer after this goes to the form itself and no longer to the
	// scrolling panel.
	pContainer = this;
}

void UiFormHelp::AddHeading(const WString& text)
{
	UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(text);
	settings.fScaleX = settings.fScaleY = k_fHeadingScale;
	UiControlLabel* pHeading = new UiControlLabel(settings);
	pHeading->SetPosition(cursor.x, cursor.y + 50);
	pHeading->SetSize(k_nTextWidth, 92);
	pHeading->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddManagedControl(*pHeading);
	// The step is smaller than the label's height of 92: with the cursor at 100 the heading starts
	// at 150 and the next paragraph at 200.
	cursor.y += 50;
}

void UiFormHelp::AddHelpText(const WString& text)
{
	UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(text);
	settings.fScaleX = settings.fScaleY = k_fParagraphScale;
	settings.bWrapped = 1;
	UiControlLabel* pParagraph = new UiControlLabel(settings);
	pParagraph->SetPosition(cursor.x, cursor.y + 50);
	pParagraph->SetSize(k_nTextWidth, 0);
	pParagraph->ResizeHeightForText();
	pParagraph->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddManagedControl(*pParagraph);
	// Counted from the cursor and not from the label's top: at 200 with a height of 120 the label
	// spans 250 to 370, the cursor becomes 330 and the next paragraph starts at 380.
	cursor.y += pParagraph->nHeight + 10;
}

void UiFormHelp::AddPicture(const PackedImageCoords& image)
{
	// Paragraphs start 50 below the cursor, so 54 puts the picture 4 units under the top of the
	// next one.
	UiControlImage* pPicture = new UiControlImage(UiPoint(cursor.x + 10, cursor.y + 54), image);
	pPicture->SetSizeFromTexture();
	SetControlAlpha(*pPicture, k_fPictureAlpha);
	pPicture->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddManagedControl(*pPicture);
}
