/*
 * Brings the achievement progress up to date and then lays out one row per achievement in a
 * scrolling panel. The two synchronising calls come first because the rows read the progress just
 * once, while they are built. Each row takes its place from the cursor and moves it down by the
 * height of its wrapped description, and the final cursor gives the scroll range.
 */
#include "screens/UiFormAchievements.h"

#include "game/progress/GameCenterStats.h"
#include "game/sound/GameSounds.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlImage.h"
#include "ui/UiControlPanel.h"

namespace
{
constexpr int k_nTextBack = 1;
constexpr int k_nTextTitle = 364;
// Achievement i is named by text 1590 + 2i and described by the text after it.
constexpr int k_nTextFirstAchievement = 1590;
constexpr int k_nNameWidth = 540;
constexpr int k_nDescriptionWidth = 590;
constexpr float k_fDescriptionScale = 0.5f;
}

UiFormFactory FormFactory_Achievements = {[]() -> UiForm* { return new UiFormAchievements; }};

UiFormAchievements::UiFormAchievements() : UiFormZembra(&FormFactory_Achievements, false)
{
	// Achievements made on another device count here too.
	g_stats.SyncronizeWithCloud(1);
	g_gameCenterStats.SyncronizeWithServer();

	SetTitle(Text(k_nTextTitle));
	AddBackButton(&FormFactory_Main);
	AddBottomLeftButton(Text(k_nTextBack), &FormFactory_Main, 295);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddPanel();

	for (int i = 0; i < Stats::k_nNumAchievements; ++i)
	{
		const int x = cursor.x, y = cursor.y;
		// Progress counts up to 1.0, so 0.99 still shows the padlock.
		const bool bAchieved = g_stats.afAchievementProgress[i] >= 1.0f;
		UiControlImage* pImage = new UiControlImage(UiPoint(x, y + 10),
			bAchieved ? g_packedImageCoords_hudButtonTrophie : g_packedImageCoords_hudButtonPadlock);
		pImage->SetSizeFromTexture();
		pImage->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);

		// For i = 3 the name is text 1590 + 6 = 1596 and the description text 1597.
		UiControlLabel* pName = new UiControlLabel(DefaultLabelStyle(Text(k_nTextFirstAchievement + 2 * i)));
		pName->SetPosition(x + 50, y);
		pName->SetSize(k_nNameWidth, 92);
		pName->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);

		UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(Text(k_nTextFirstAchievement + 2 * i + 1));
		settings.fScaleX = settings.fScaleY = k_fDescriptionScale;
		settings.bWrapped = 1;
		UiControlLabel* pDescription = new UiControlLabel(settings);
		pDescription->SetPosition(x, y + 50);
		pDescription->SetSize(k_nDescriptionWidth, 92);
		// Needs the width and the wrapping set above; the resulting height decides where the next
		// row starts. A height of 60 moves the cursor by 100.
		pDescription->ResizeHeightForText();
		pDescription->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);

		pContainer->AddManagedControl(*pImage);
		pContainer->AddManagedControl(*pName);
		pContainer->AddManagedControl(*pDescription);
		cursor.y += pDescription->nHeight + 40;
	}

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	// Controls added from here on go to the form itself again and no longer scroll with the panel.
	pContainer = this;
}
