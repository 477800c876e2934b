#include "screens/online/UiFormPopupWaiting.h"

#include "game/frame/Game.h"
#include "game/replay/ReplayCompressed.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopup.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

namespace
{

constexpr int k_nTextCancelQuestion = 1406;
constexpr int k_nTextDownloading = 1407;
constexpr int k_nTextNewerVersion = 1410;
constexpr int k_nTextFailed = 1411;
constexpr int k_nTextUnavailable = 1412;
constexpr int k_nTextCancel = 421;
// The scale every screen's title is set up with.
constexpr float k_fTitleScale = 0.65f;

// A slot state the server client does not name: the request ended without a challenge.
constexpr int32_t k_nStateNoChallenge = 3;

}

UiFormFactory FormFactory_PopupDownloadingChallenge = {
	[]() -> UiForm* { return new UiFormPopupWaiting(&FormFactory_PopupDownloadingChallenge); }};

UiFormPopupWaiting::UiFormPopupWaiting(UiFormFactory* pFactory)
	: UiFormZembra(pFactory, false)
{
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	SetTitle(g_localisationManager.GetText(k_nTextDownloading));
	cursor.y += 200;
	cancelButton.SetPosition(cursor.x, cursor.y);
	cancelButton.SetSize(590, 92);
	cancelButton.SetLabel(DefaultLabelStyle(g_localisationManager.GetText(k_nTextCancel)));
	cancelButton.pfnClicked = OnCancel;
	cancelButton.pUser = this;
	cancelButton.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	AddControl(cancelButton);
}

void UiFormPopupWaiting::ShowFinalMessage(int nTextId)
{
	// A message of a sentence or two: on one line the label squeezed it unreadably narrow, and the
	// growing dots may have narrowed the title already.
	title.text = g_localisationManager.GetText(nTextId);
	title.bWrapped = 1;
	title.fScaleX = title.fScaleY = k_fTitleScale;
	title.ResizeHeightForText();
	nDots = -1;
}

void UiFormPopupWaiting::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	if (bConfirming || nState != eState_Open || nDots < 0)
		return;

	const int32_t eSlotState = g_postStateDataArray[eVlServerPost_GetChallenge].eState;
	if (eSlotState == eVlServerPostState_Failed)
	{
		ShowFinalMessage(k_nTextFailed);
		return;
	}
	if (eSlotState == k_nStateNoChallenge)
	{
		ShowFinalMessage(k_nTextUnavailable);
		return;
	}
	if (eSlotState == eVlServerPostState_Done)
	{
		nState = eState_Closing;
		OnClose();
		// Without a block there is nothing this game could play.
		const ReplayCompressedHeader* pHeader = g_compressed.pBlock;
		if (!pHeader || pHeader->nVersion > k_nReplayCompressedVersion)
		{
			ShowFinalMessage(k_nTextNewerVersion);
			return;
		}
		g_eGameType = eGameTypeChallenge;
		if (g_pUiManagerBase)
			g_pUiManagerBase->TransitionToForm(&FormFactory_ChallengeAccept, OnAcceptTransitionComplete, true);
		return;
	}

	fElapsed += fDt;
	const int n = UiFormPopup_DotCount(fElapsed);
	if (nDots < n)
	{
		nDots = n;
		title.text = UiFormPopup_WithDots(g_localisationManager.GetText(k_nTextDownloading), n);
		title.ResizeHeightForText();
	}
}

void UiFormPopupWaiting::OnAcceptTransitionComplete()
{
	// The park comes from the server's mail: only a park of the table is loaded.
	const int32_t nPark = g_challenge.nPark;
	if (nPark >= 0 && nPark < k_nNumWorlds)
		g_game.ChangeWorld(nPark);
	// The park change starts free skating; the challenge goes on.
	g_eGameType = eGameTypeChallenge;
}

void UiFormPopupWaiting::Render()
{
	UiFormPopup_RenderUpright(*this);
}

void UiFormPopupWaiting::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPopupWaiting::OnClose()
{
	UiFormPopup_RestoreParent(pParent);
	UiFormZembra::OnClose();
}

void UiFormPopupWaiting::OnCancel(UiControlButton* pButton)
{
	UiFormPopupWaiting* pPopup = static_cast<UiFormPopupWaiting*>(pButton->pUser);
	pPopup->bConfirming = true;
	UiFormPopupYesOrNo_AreYouSure(g_localisationManager.GetText(k_nTextCancelQuestion), OnCancelConfirm, pPopup, false);
}

void UiFormPopupWaiting::OnCancelConfirm(bool bYes, void* pUser)
{
	UiFormPopupWaiting* pPopup = static_cast<UiFormPopupWaiting*>(pUser);
	pPopup->bConfirming = false;
	if (!bYes)
		return;
	pPopup->nState = eState_Closing;
	pPopup->OnClose();
}
