/*
 * Asks what to do about a social account that is already linked elsewhere, and passes the answer
 * to a callback. The constructor stacks the question and three button rows down from a centred
 * start and gives each button a pointer to the popup. OnYes and OnNo turn the pressed button into
 * a selection, and both end in CloseAndReport, which closes first and reports second. The callback
 * and its user pointer are statics, so they have to be set before a choice is made.
 */
#include "screens/online/UiFormPopupReattachFacebook.h"

#include "game/sound/GameSounds.h"
#include "screens/UiFormPopup.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

namespace
{
constexpr float k_fTextScale = 0.65f;
// A fixed height used for centring, not a measured one: a UI height of 960 starts the stack at
// (960 - 670) / 2 = 145, and one of 600 starts it at -35.
constexpr int k_nLayoutHeight = 670;
constexpr int k_nRowGap = 65;
constexpr int k_nQuestionGap = 30;

// The network's name and ours appear in these as the player knows them; they are not localised.
const wchar_t k_szQuestion[] =
	L"Your Facebook account has already been associated with a Vorlane account.\nWould you like to...";
const wchar_t k_szSwitch[] = L"Switch Account";
const wchar_t k_szSwitchDescription[] = L"Login to the Vorlane account associated with your Facebook account";
const wchar_t k_szReattach[] = L"Reattach Facebook";
const wchar_t k_szReattachDescription[] =
	L"Detach your Facebook account from the other account and attach it to this Vorlane account";
const wchar_t k_szCancel[] = L"Cancel";
}   // namespace

void (*UiFormPopupReattachFacebook::s_pfnOnSelection)(int nSelection, void* pUser) = nullptr;
void* UiFormPopupReattachFacebook::s_pSelectionUser = nullptr;

UiFormFactory FormFactory_ReattachFacebook = {[]() -> UiForm* { return new UiFormPopupReattachFacebook; }};

UiFormPopupReattachFacebook::UiFormPopupReattachFacebook()
	: UiFormZembra(&FormFactory_ReattachFacebook, false)
{
	fBackdropOpacity = k_fOverPlayBackdropOpacity;
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	if (UiFont* pFont = g_pUiManagerBase != nullptr ? g_pUiManagerBase->GetDefaultFont() : nullptr)
		pFont->fScaleX = pFont->fScaleY = k_fTextScale;
	// Integer division on purpose: a screen shorter than the layout starts above its top edge.
	cursor.y = (UiRenderer::GetInstance().nUiHeight - k_nLayoutHeight) / 2;

	question.SetPosition(30, cursor.y);
	question.SetSize(590, 0);
	question.text = k_szQuestion;
	question.fScaleX = question.fScaleY = k_fTextScale;
	question.nPaddingX = 20;
	question.nPaddingY = 38;
	question.bWrapped = 1;
	// Comes after the text, scale, padding and wrapping are set, since the height depends on them;
	// the cursor then moves by the result.
	question.ResizeHeightForText();
	question.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	AddControl(question);
	cursor.y += question.nHeight + k_nQuestionGap;

	struct Row
	{
		ButtonWidthDescription* pRow;
		const wchar_t* szCaption;
		const wchar_t* szDescription;
		int nSelection;
		ClickCallback pfnOnClick;
	};
	const Row rows[] = {
		{&switchRow, k_szSwitch, k_szSwitchDescription, k_nSwitchAccount, OnYes},
		{&reattachRow, k_szReattach, k_szReattachDescription, k_nReattach, OnYes},
		{&cancelRow, k_szCancel, L"", k_nCancel, OnNo},
	};
	for (const Row& row : rows)
	{
		WString caption;
		caption = row.szCaption;
		WString description;
		description = row.szDescription;
		AddTextButtonWithDefaultStyle(*row.pRow, caption, row.pfnOnClick, description);
		// The description is wrapped and measured after its row is placed, and the step to the
		// next row is the fixed k_nRowGap. A longer description may need a larger gap.
		row.pRow->description.bWrapped = 1;
		row.pRow->description.ResizeHeightForText();
		row.pRow->button.pUser = this;
		if (row.nSelection != k_nCancel)
			cursor.y += k_nRowGap;
	}
	// Back passes this button to OnNo, which reads the popup from its user pointer without a null
	// check, so both must be set by the time Back can be called.
	pBackControl = &cancelRow.button;
}

void UiFormPopupReattachFacebook::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPopupReattachFacebook::OnClose()
{
	UiFormPopup_RestoreParent(pParent);
	UiFormZembra::OnClose();
}

void UiFormPopupReattachFacebook::Render()
{
	UiFormPopup_RenderUpright(*this);
}

void UiFormPopupReattachFacebook::Back()
{
	OnNo(pBackControl);
}

// The callback comes last and no member is touched after it. The statics keep their values, so an
// opener that wants no report must set the callback to null itself.
void UiFormPopupReattachFacebook::CloseAndReport(int nSelection)
{
	nState = eState_Closing;
	OnClose();
	if (s_pfnOnSelection != nullptr)
		s_pfnOnSelection(nSelection, s_pSelectionUser);
}

void UiFormPopupReattachFacebook::OnYes(UiControlButton* pButton)
{
	UiFormPopupReattachFacebook* pPopup = static_cast<UiFormPopupReattachFacebook*>(pButton->pUser);
	// The two choices share this handler and are told apart by the button's address; a button
	// other than the reattach one reports a switch.
	pPopup->CloseAndReport(pButton == &pPopup->reattachRow.button ? k_nReattach : k_nSwitchAccount);
}

void UiFormPopupReattachFacebook::OnNo(UiControlButton* pButton)
{
	UiFormPopupReattachFacebook* pPopup = static_cast<UiFormPopupReattachFacebook*>(pButton->pUser);
	pPopup->CloseAndReport(k_nCancel);
}
