#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// What UiManager::DoDropDownBox hands the drop-down.
struct UiFormPopupDropDownBoxInitData
{
	static constexpr int k_nMaxItems = 16;

	float fFontScale = 0.65f;
	int32_t x = 0;   // kept, not used
	int32_t y = 0;
	void (*pfnOnSelect)(int nIndex, void* pUser) = nullptr;
	void* pUser = nullptr;
	int32_t nCount = 0;   // 0 to 16
	WString items[k_nMaxItems];
	bool bOpen = false;   // a drop-down exists (open or sliding out)
};

// A column of up to 16 choices over the open screen. The screen below stays dimmed until the
// drop-down is deleted.
class UiFormPopupDropDownBox : public UiFormZembra
{
public:
	static UiFormPopupDropDownBoxInitData s_initData;

	explicit UiFormPopupDropDownBox(UiFormFactory* pFactory);
	// Gives the screen below its full alpha back (when it still exists).
	~UiFormPopupDropDownBox() override;

	void OnOpen() override;

	static void OnSelection(UiControlButton* pButton);
};

extern UiFormFactory FormFactory_PopupDropDownBox;
