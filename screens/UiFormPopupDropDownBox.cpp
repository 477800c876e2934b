/*
 * Builds one button per choice from the static init data and reports the index of the clicked one.
 * The data must be filled before the form is made, and its callback is read at the click, not
 * copied. bOpen is true from construction to destruction, so it also covers the slide-out.
 */
#include "screens/UiFormPopupDropDownBox.h"

#include "screens/UiFormPopup.h"

#include <cstdint>

UiFormPopupDropDownBoxInitData UiFormPopupDropDownBox::s_initData;

UiFormFactory FormFactory_PopupDropDownBox = {
	[]() -> UiForm* { return new UiFormPopupDropDownBox(&FormFactory_PopupDropDownBox); }};

UiFormPopupDropDownBox::UiFormPopupDropDownBox(UiFormFactory* pFactory)
	: UiFormZembra(pFactory, false)
{
	UiFormPopupDropDownBoxInitData& data = s_initData;
	data.bOpen = true;
	// A count outside 0 to 16 is clamped, so the loop stays inside items.
	const int nCount = data.nCount < 0 ? 0 : (data.nCount > data.k_nMaxItems ? data.k_nMaxItems : data.nCount);
	for (int i = 0; i < nCount; ++i)
	{
		UiControlButton* pButton = new UiControlButton;
		pButton->SetPosition(cursor.x + 50, cursor.y + 60 * i);
		pButton->SetSize(295, 92);
		UiControlLabel::ConstructionProperties caption = DefaultLabelStyle(data.items[i]);
		caption.fScaleX = caption.fScaleY = data.fFontScale;
		pButton->SetLabel(caption);
		pButton->pfnClicked = OnSelection;
		// The button carries its index in the pointer itself; OnSelection casts it back. The popup
		// is found through the button's parent instead.
		pButton->pUser = reinterpret_cast<void*>(intptr_t(i));
		pButton->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		AddManagedControl(*pButton);
	}
}

UiFormPopupDropDownBox::~UiFormPopupDropDownBox()
{
	UiFormPopup_RestoreParent(pParent);
	s_initData.bOpen = false;
}

void UiFormPopupDropDownBox::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPopupDropDownBox::OnSelection(UiControlButton* pButton)
{
	UiFormPopupDropDownBox* pPopup = static_cast<UiFormPopupDropDownBox*>(pButton->pParent);
	const int nIndex = int(reinterpret_cast<intptr_t>(pButton->pUser));
	pPopup->nState = eState_Closing;
	pPopup->OnClose();
	if (s_initData.pfnOnSelect)
		s_initData.pfnOnSelect(nIndex, s_initData.pUser);
}
