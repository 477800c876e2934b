/*
 * Runs one popup class behind two factories: one opens it waiting with a Cancel button, the other
 * opens it already finished with Done. The constructor builds the waiting layout in both cases
 * and, for the applied form, switches it over with the same method that ends a running download.
 * While open and waiting, Update adds dots to the message. The global pointer is set on
 * construction and cleared on closing, and is how other code reaches the popup.
 */
#include "screens/online/UiFormPopupDownloadItem.h"

#include "media/LocalisationManager.h"
#include "screens/UiFormPopup.h"
#include "screens/UiFormPurchaseDecks.h"
#include "ui/UiRenderer.h"

UiFormPopupDownloadItem* g_pUiFormPopupDownloadItem = nullptr;

namespace
{

constexpr int k_nTextApplied = 1403;
constexpr int k_nTextDownloading = 1404;
constexpr int k_nTextMessage = 1405;
constexpr int k_nTextCancel = 421;
constexpr int k_nTextDone = 3;

constexpr float k_fDimOpen = 0.25f;
constexpr float k_fDimFinished = 0.05f;
// This popup's bottom bar sits higher than other screens'.
constexpr int32_t k_nBottomInset = 180;

// A function because the message label is constructed in the initialiser list, before the
// constructor body could set up a style.
UiControlLabel::ConstructionProperties MessageStyle()
{
	UiControlLabel::ConstructionProperties style =
		UiFormZembra::DefaultLabelStyle(g_localisationManager.GetText(k_nTextMessage));
	style.fScaleX = style.fScaleY = 0.65f;
	style.bCentred = 1;
	style.bWrapped = 1;
	return style;
}

}

UiFormFactory FormFactory_PopupDownloadingItem = {
	[]() -> UiForm* { return new UiFormPopupDownloadItem(&FormFactory_PopupDownloadingItem); }};
UiFormFactory FormFactory_PopupAppliedItem = {
	[]() -> UiForm* { return new UiFormPopupDownloadItem(&FormFactory_PopupAppliedItem); }};

UiFormPopupDownloadItem::UiFormPopupDownloadItem(UiFormFactory* pFactory)
	: UiFormZembra(pFactory, false), message(MessageStyle())
{
	// The factory's address selects the form; one other than the applied factory gives the
	// downloading form.
	const bool bApplied = pFactory == &FormFactory_PopupAppliedItem;
	SetTitle(g_localisationManager.GetText(bApplied ? k_nTextApplied : k_nTextDownloading));
	cursor.y += 200;
	AddStarCreditButton();
	nBottomInset = k_nBottomInset;

	message.SetPosition(30, static_cast<int>(static_cast<float>(UiRenderer::GetInstance().nUiHeight) * 0.45f));
	message.SetSize(590, 92);
	message.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddControl(message);
	cursor.y += 20;

	AddBottomLeftButton(g_localisationManager.GetText(k_nTextCancel), OnCancel, 295);
	// OnDone finds the popup through this pointer and does nothing when it is null, so without it
	// Cancel could not close the popup.
	pBottomLeftButton->pUser = this;

	g_pUiFormPopupDownloadItem = this;
	// Has to come after the bottom-left button is added, since it hides that button.
	if (bApplied)
		OnDownloadFinishedAndApplied();
}

UiFormPopupDownloadItem::~UiFormPopupDownloadItem()
{
	// A newer popup may have registered itself by now, and its pointer must survive this one's
	// destruction.
	if (g_pUiFormPopupDownloadItem == this)
		g_pUiFormPopupDownloadItem = nullptr;
}

void UiFormPopupDownloadItem::Update(float fDt)
{
	if (bPendingDim && pParent != nullptr)
	{
		UiFormPopup_DimParentTo(pParent, k_fDimFinished);
		bPendingDim = false;
	}
	UiFormZembra::Update(fDt);
	if (nState != eState_Open || nDots < 0)
		return;
	fElapsed += fDt;
	const int n = UiFormPopup_DotCount(fElapsed);
	// The text is rebuilt and measured again only when the count grows, not on each frame.
	if (n > nDots)
	{
		nDots = n;
		message.text = UiFormPopup_WithDots(g_localisationManager.GetText(k_nTextMessage), n);
		message.ResizeHeightForText();
	}
}

void UiFormPopupDownloadItem::OnOpen()
{
	UiFormPopup_DimParentTo(pParent, k_fDimOpen);
	UiFormZembra::OnOpen();
}

void UiFormPopupDownloadItem::OnClose()
{
	// A dim still pending would otherwise be applied by a later Update, after the screen below has
	// been restored.
	bPendingDim = false;
	UiFormPopup_RestoreParent(pParent);
	g_pUiFormPopupDownloadItem = nullptr;
	UiFormZembra::OnClose();
}

void UiFormPopupDownloadItem::OnDownloadFinishedAndApplied()
{
	AddBottomRightButton(g_localisationManager.GetText(k_nTextDone), OnDone, 295);
	pBottomRightButton->pUser = this;
	if (pBottomLeftButton != nullptr)
	{
		// Cancel is not removed: it loses its callback and turns fully transparent.
		pBottomLeftButton->pfnClicked = nullptr;
		pBottomLeftButton->fAlpha = 0.0f;
	}
	// Stops Update from writing the waiting text back over the emptied message.
	nDots = -1;
	message.text = WString();
	message.ResizeHeightForText();
	if (pParent != nullptr)
		UiFormPopup_DimParentTo(pParent, k_fDimFinished);
	else
		bPendingDim = true;
}

void UiFormPopupDownloadItem::OnCancel(UiControlButton* pButton)
{
	// The player stops waiting: the deck picker lets its deck go.
	UiFormPurchaseDecks::OnDownloadCancelled();
	OnDone(pButton);
}

void UiFormPopupDownloadItem::OnDone(UiControlButton* pButton)
{
	UiFormPopupDownloadItem* pPopup = pButton != nullptr ? static_cast<UiFormPopupDownloadItem*>(pButton->pUser) : nullptr;
	if (pPopup == nullptr)
		return;
	// Leaving the open state also stops the dots in Update.
	pPopup->nState = eState_Closing;
	pPopup->OnClose();
}
