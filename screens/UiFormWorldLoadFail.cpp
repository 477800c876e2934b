/*
 * Shows why a park did not load and offers one row that fetches its pack. The constructor reads
 * s_nParkId, so that must be set before the form is made, and decides once between the wording for
 * a pack never fetched and the one for damaged files. The row's button carries the pack to
 * OnDeleteDLC, which requests it and opens the park list; the back buttons resume play instead.
 */
#include "screens/UiFormWorldLoadFail.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/ContentPacks.h"
#include "online/StoreItems.h"
#include "screens/ScreenFactories.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

int32_t UiFormWorldLoadFail::s_nParkId = 0;

namespace
{

constexpr int k_nTextTitle = 1585;
constexpr int k_nTextMessage = 1586;
constexpr int k_nTextDeleteCaption = 1587;
constexpr int k_nTextDeleteDescription = 1588;
constexpr int k_nTextBack = 301;
// A park whose pack was never fetched is not damaged: it says so and offers the first download.
constexpr int k_nTextNotDownloadedTitle = 1606;
constexpr int k_nTextNotDownloadedMessage = 1607;
constexpr int k_nTextDownloadCaption = 1608;
constexpr int k_nTextDownloadDescription = 1609;

// The panel leaves this much of the UI's height to the title and the bottom bar.
constexpr int k_nPanelMargin = 471;

// Null for an index outside the table as well as for a park whose pack id finds no pack.
const StoreItemInfo* PackOfPark(int32_t nParkId)
{
	if (nParkId < 0 || nParkId >= k_nNumWorlds)
		return nullptr;
	return StoreItems_FindPackById(g_pWorldInfo[nParkId].nContentPackId);
}

}

bool UiFormWorldLoadFail::IsNotDownloaded(int32_t nParkId)
{
	const StoreItemInfo* pPack = PackOfPark(nParkId);
	// A park without a pack counts as downloaded, so it gets the wording for damaged files.
	return pPack != nullptr && !Store_HasAnyItemDLCFile(pPack->szPackName);
}

WString UiFormWorldLoadFail::MessageFor(const char* szParkName, bool bNotDownloaded)
{
	WString text(L"'");
	// A null name adds nothing, which leaves the two quotes next to each other before the message.
	for (const char* p = szParkName; p != nullptr && *p != '\0'; ++p)
	{
		const unsigned char c = static_cast<unsigned char>(*p);
		// Each character is appended as a string of its own, hence the terminating zero.
		const wchar_t aChar[2] = {c == 0x80 ? L'\u20AC' : static_cast<wchar_t>(c), 0};
		text += aChar;
	}
	text += L"' ";
	text += g_localisationManager.GetText(bNotDownloaded ? k_nTextNotDownloadedMessage : k_nTextMessage);
	return text;
}

UiFormFactory FormFactory_WorldLoadFail = {[]() -> UiForm* { return new UiFormWorldLoadFail(); }};

UiFormWorldLoadFail::UiFormWorldLoadFail()
	: UiFormZembra(&FormFactory_WorldLoadFail, true)
{
	// Set first, because the title, the message and the row below all choose their texts by it.
	bNotDownloaded = IsNotDownloaded(s_nParkId);
	SetTitle(g_localisationManager.GetText(bNotDownloaded ? k_nTextNotDownloadedTitle : k_nTextTitle));
	AddBackButton(OnPlayResumeClicked);
	AddBottomLeftButton(g_localisationManager.GetText(k_nTextBack), OnPlayResumeClicked, 295);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	// The game opens it straight over play, in the park it fell back to.
	fBackdropOpacity = k_fOverPlayBackdropOpacity;

	cursor.y -= 40;
	const int nUiHeight = UiRenderer::GetInstance().nUiHeight;
	// A UI height of 960 leaves a panel of 489.
	const int nPanelHeight = nUiHeight - k_nPanelMargin;
	// Taken before AddPanel, which resets cursor.y to 15.
	const UiPoint panelTopLeft(cursor.x - 30, cursor.y);
	const int nLabelX = cursor.x;

	UiControlLabel::ConstructionProperties style = DefaultLabelStyle(
		MessageFor(s_nParkId >= 0 && s_nParkId < k_nNumWorlds ? g_pWorldInfo[s_nParkId].szDisplayName : nullptr,
			bNotDownloaded));
	style.fScaleX = style.fScaleY = 0.7f;
	style.bWrapped = 1;
	pMessage = new UiControlLabel(style);
	pMessage->SetPosition(nLabelX, 10);
	pMessage->SetSize(560, 92);
	// The wrapped text decides the height, and the scroll extents below are worked out from it, so
	// this has to come first.
	pMessage->ResizeHeightForText();
	pMessage->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);

	AddPanel(UiRectangle{panelTopLeft.x, panelTopLeft.y, 610, nPanelHeight});
	pPanel->AddManagedControl(*pMessage);
	pPanel->SetScrollExtents(0, 0, 0, pMessage->nHeight + 60);
	pPanel->bFlickScroll = true;
	// The row goes on the form beneath the panel and does not scroll with the message. For that
	// the cursor must also return from panel to screen coordinates, which the next line does.
	pContainer = this;
	cursor.y = panelTopLeft.y + nPanelHeight;

	AddTextButtonWithDefaultStyle(deleteRow,
		g_localisationManager.GetText(bNotDownloaded ? k_nTextDownloadCaption : k_nTextDeleteCaption), OnDeleteDLC,
		g_localisationManager.GetText(bNotDownloaded ? k_nTextDownloadDescription : k_nTextDeleteDescription));
	// The constness is cast away only to fit the user pointer; OnDeleteDLC reads it back as const.
	deleteRow.button.pUser = const_cast<StoreItemInfo*>(PackOfPark(s_nParkId));
}

void UiFormWorldLoadFail::Update(float fDt)
{
	UiFormZembra::Update(fDt);
}

void UiFormWorldLoadFail::Render()
{
	UiFormZembra::Render();
}

void UiFormWorldLoadFail::OnDeleteDLC(UiControlButton* pButton)
{
	const StoreItemInfo* pPack = pButton != nullptr ? static_cast<const StoreItemInfo*>(pButton->pUser) : nullptr;
	if (pPack != nullptr)
	{
		// Removal comes before the request, so that it cannot take away files of the new download.
		// A pack never fetched goes the same way, and a null pack skips both calls and just opens
		// the list.
		Store_RemoveDLC(pPack->szPackName);
		Store_DownloadPackAgain(pPack->szPackName);
	}
	if (g_pUiManagerBase != nullptr)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Skateparks, nullptr, false);
}

void UiFormWorldLoadFail::OnPlayResumeClicked(UiControlButton*)
{
	if (g_pUiManagerBase != nullptr)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}
