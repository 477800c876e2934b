/*
 * Keeps the stack of screens and opens popups on it. Construction sets the renderer's UI size and
 * publishes the manager in g_pUiManager, and destruction undoes the publishing once the stack is
 * empty. The popup calls first leave their texts and callbacks in static fields of the popup's
 * class, because OpenPopup builds and opens the form before it returns.
 */
#include "screens/UiManager.h"

#include "media/ImagePicker.h"
#include "media/VertexBuffer.h"
#include "screens/UiFormPopupDropDownBox.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPicturePicker.h"
#include "ui/UiFont.h"
#include "ui/UiForm.h"
#include "ui/UiRenderer.h"

UiManager* g_pUiManager = nullptr;

namespace
{

// The batch mark a UI font carries while the UI may queue text into it.
void MarkInBatch(UiFont* pFont)
{
	if (pFont)
		pFont->Begin();
}

}

UiManager::UiManager(int nUiWidthIn, int nUiHeightIn, UiFont* pDefaultFontIn)
	: nUiWidth(nUiWidthIn), nUiHeight(nUiHeightIn), pDefaultFont(pDefaultFontIn)
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.nUiWidth = nUiWidth;
	renderer.nUiHeight = nUiHeight;
	pFader->fRate = k_fGameFaderRate;
	g_pUiManager = this;
	// The picture chooser is one of the popups, so it can be shown while there is a UI.
	ImagePicker_SetPresenter(UiFormPicturePicker::Present);
}

UiManager::~UiManager()
{
	while (!formStack.IsEmpty())
	{
		// The screen leaves the stack before it is deleted, so its destructor no longer finds
		// itself there.
		UiForm* pForm = formStack[formStack.GetCount() - 1];
		formStack.RemoveLast();
		delete pForm;
	}
	// A manager that another one has replaced must not clear its successor's pointer.
	if (g_pUiManager == this)
	{
		g_pUiManager = nullptr;
		ImagePicker_SetPresenter(nullptr);
	}
}

void UiManager::FlushFonts()
{
	if (!pDefaultFont)
		return;
	pDefaultFont->End();
	MarkInBatch(pDefaultFont);
}

bool UiManager::CanOpenPopup() const
{
	return GetTopForm() != nullptr;
}

UiForm* UiManager::OpenPopup(UiFormFactory* pFactory)
{
	// CreatePendingForm takes its factory from pPendingFactory, so the slot is borrowed for the
	// popup and given back right after, also when no form was made.
	UiFormFactory* pWaiting = pPendingFactory;
	pPendingFactory = pFactory;
	if (fFadeAmount != 0.0f)
		pFader->nState = UiFaderLinear::eState_Backward;
	// The parent is chosen before the popup is created, since afterwards the popup itself is on
	// top.
	UiForm* pParent = GetTopForm();
	if (pParent && (pParent->nState == UiForm::eState_Closing || pParent->nState == UiForm::eState_Closed))
		pParent = static_cast<UiForm*>(pParent->pParent);
	UiForm* pPopup = CreatePendingForm();
	pPendingFactory = pWaiting;
	if (!pPopup)
		return nullptr;
	pPopup->pParent = pParent;
	pPopup->pfnOnClosed = nullptr;
	pPopup->nState = UiForm::eState_Opening;
	pPopup->OnOpen();
	return pPopup;
}

void UiManager::DoPopupMessage(const WString& text, void (*pfnOnDone)(void*), void* pUser)
{
	if (!CanOpenPopup())
		return;
	UiFormPopupMessage::s_fFontScale = 0.65f;
	UiFormPopupMessage::s_strMessage = text;
	UiFormPopupMessage::s_pfnOnComplete = pfnOnDone;
	UiFormPopupMessage::s_pUserData = pUser;
	OpenPopup(&FormFactory_PopupMessage);
}

void UiManager::DoDropDownBox(int x, int y, int nCount, const WString* pItems, void (*pfnOnSelect)(int, void*),
	void* pUser)
{
	UiFormPopupDropDownBoxInitData& data = UiFormPopupDropDownBox::s_initData;
	if (data.bOpen || !CanOpenPopup())
		return;
	const int nMost = UiFormPopupDropDownBoxInitData::k_nMaxItems;
	// A negative count or a null array gives an empty list, and a count of 20 is cut to
	// k_nMaxItems.
	nCount = nCount < 0 || !pItems ? 0 : (nCount > nMost ? nMost : nCount);
	data.x = x;
	data.y = y;
	data.pfnOnSelect = pfnOnSelect;
	data.pUser = pUser;
	data.nCount = nCount;
	for (int n = 0; n < nCount; ++n)
		data.items[n] = pItems[n];
	OpenPopup(&FormFactory_PopupDropDownBox);
}
