/*
 * Shows the pictures found by a folder scan as rows on a scrolling panel and hands the tapped one
 * to the image picker. The pick number read at construction ties the chooser to one pick: the
 * click handlers and the destructor end a pick only while the picker is busy and still at that
 * number. Both handlers need the open state and then move the form to closing, so a second tap
 * during the slide-out does nothing.
 */
#include "screens/UiFormPicturePicker.h"

#include "media/ImagePicker.h"
#include "media/LocalisationManager.h"
#include "platform/PictureFolder.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopup.h"
#include "screens/UiManager.h"
#include "ui/UiControlPanel.h"

namespace
{
constexpr int k_nTextCancel = 421;
constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nRowWidth = 590;
constexpr int k_nRowHeight = 92;
constexpr int k_nRowStep = 100;
constexpr float k_fRowScale = 0.65f;
constexpr wchar_t k_nReplacement = 0xFFFD;

// Texts of the chooser itself, which stands in for the system's own dialog.
constexpr wchar_t k_szTitle[] = L"Choose a picture";
constexpr wchar_t k_szNoPictures[] = L"No PNG or JPEG pictures in ";
constexpr wchar_t k_szUnusable[] =
	L"Deck Customization\n\nUnable to load the selected image.\nOnly PNG and JPEG pictures can be used.";

// A row's parent is the panel and the panel's parent is the form, hence two steps up. The result
// is null when a link is missing or the form is of another class.
UiFormPicturePicker* ScreenOf(UiControlButton* pButton)
{
	UiControl* pPanel = pButton ? pButton->pParent : nullptr;
	return dynamic_cast<UiFormPicturePicker*>(pPanel ? pPanel->pParent : nullptr);
}
}

UiFormFactory FormFactory_PicturePicker = {[]() -> UiForm* { return new UiFormPicturePicker; }};

// Decodes by lead byte, then six bits from each following byte. For E2 82 AC the code goes 2, then
// 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, the euro sign.
WString UiFormPicturePicker_Utf8ToWide(const std::string& sText)
{
	std::wstring wide;
	const size_t nSize = sText.size();
	size_t n = 0;
	while (n < nSize)
	{
		const unsigned char c = static_cast<unsigned char>(sText[n]);
		int nMore = 0;
		uint32_t nCode = 0;
		uint32_t nLeast = 0;
		if (c < 0x80)
		{
			wide += wchar_t(c);
			++n;
			continue;
		}
		// C0 and C1 are left out because they could only begin overlong forms of ASCII. nLeast
		// catches the longer ones: E0 80 80 decodes to 0, which is below 0x800.
		if (c >= 0xC2 && c <= 0xDF)
			nMore = 1, nCode = c & 0x1F, nLeast = 0x80;
		else if (c >= 0xE0 && c <= 0xEF)
			nMore = 2, nCode = c & 0x0F, nLeast = 0x800;
		else if (c >= 0xF0 && c <= 0xF4)
			nMore = 3, nCode = c & 0x07, nLeast = 0x10000;
		size_t k = 1;
		for (; nMore > 0 && k <= size_t(nMore) && n + k < nSize; ++k)
		{
			const unsigned char d = static_cast<unsigned char>(sText[n + k]);
			if ((d & 0xC0) != 0x80)
				break;
			nCode = (nCode << 6) | (d & 0x3F);
		}
		// k stops short at the end of the text or at a byte that is no continuation, so it reaches
		// nMore + 1 only for a complete sequence.
		const bool bWhole = nMore > 0 && k == size_t(nMore) + 1;
		if (bWhole && nCode >= nLeast && nCode <= 0x10FFFF && (nCode < 0xD800 || nCode > 0xDFFF))
		{
			wide += wchar_t(nCode);
			n += k;
		}
		else
		{
			// One replacement for the bad byte; the scan goes on at the next one.
			wide += k_nReplacement;
			++n;
		}
	}
	WString text;
	text = wide.c_str();
	return text;
}

UiFormPicturePicker::UiFormPicturePicker() : UiFormZembra(&FormFactory_PicturePicker, false)
{
	nPickNumber = ImagePicker_GetPickNumber();
	SetTitle(WString(k_szTitle));
	AddBottomLeftButton(g_localisationManager.GetText(k_nTextCancel), OnCancelClicked, k_nBottomButtonWidth);
	AddPanel();

	const char* szFolder = PictureFolder_GetPath();
	PictureFolder_Scan(szFolder, paths);
	if (paths.empty())
	{
		WString text = k_szNoPictures;
		text += UiFormPicturePicker_Utf8ToWide(szFolder);
		AddListLine(text, cursor.x, true);
	}
	rows.reserve(paths.size());
	for (const std::string& sPath : paths)
	{
		UiControlButton* pRow = new UiControlButton;
		pRow->SetPosition(cursor.x, cursor.y);
		pRow->SetSize(k_nRowWidth, k_nRowHeight);
		UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(UiFormPicturePicker_Utf8ToWide(sPath));
		settings.fScaleX = settings.fScaleY = k_fRowScale;
		pRow->SetLabel(settings);
		pRow->pfnClicked = OnPictureClicked;
		// The row points into paths, so the vector must not change while the rows exist.
		pRow->pUser = const_cast<std::string*>(&sPath);
		pContainer->AddManagedControl(*pRow);
		pRow->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		rows.push_back(pRow);
		cursor.y += k_nRowStep;
	}
	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
}

UiFormPicturePicker::~UiFormPicturePicker()
{
	// Covers a form deleted without a click. The number test keeps it from cancelling a later
	// pick.
	if (g_imagePicker.bBusy && nPickNumber == ImagePicker_GetPickNumber())
		ImagePicker_FinishCancel();
}

void UiFormPicturePicker::OnOpen()
{
	UiFormPopup_DimParent(pParent);
	UiFormZembra::OnOpen();
}

void UiFormPicturePicker::OnClose()
{
	UiFormPopup_RestoreParent(pParent);
	UiFormZembra::OnClose();
}

void UiFormPicturePicker::Close()
{
	nState = eState_Closing;
	OnClose();
}

bool UiFormPicturePicker::Present()
{
	if (g_pUiManager == nullptr)
		return false;
	const UiForm* pTop = g_pUiManager->GetTopForm();
	if (pTop == nullptr || (pTop->nState != eState_Open && pTop->nState != eState_Opening))
		return false;
	return g_pUiManager->OpenPopup(&FormFactory_PicturePicker) != nullptr;
}

void UiFormPicturePicker::OnPictureClicked(UiControlButton* pButton)
{
	UiFormPicturePicker* pPicker = ScreenOf(pButton);
	if (pPicker == nullptr || pPicker->nState != eState_Open)
		return;
	const std::string* pPath = static_cast<const std::string*>(pButton->pUser);
	const bool bOwnPick = g_imagePicker.bBusy && pPicker->nPickNumber == ImagePicker_GetPickNumber();
	// The file is decoded only when the pick is still this chooser's; a stale tap just closes the
	// form, without a message.
	const bool bDelivered = bOwnPick && pPath != nullptr && ImagePicker_FinishPick(pPath->c_str());
	pPicker->Close();
	// Over the screen the chooser was opened on, now that the chooser is closing.
	if (bOwnPick && !bDelivered && g_pUiManager)
		g_pUiManager->DoPopupMessage(WString(k_szUnusable), nullptr, nullptr);
}

void UiFormPicturePicker::OnCancelClicked(UiControlButton* pButton)
{
	// The Cancel button sits on the form itself, so one step up is enough here.
	auto* pPicker = dynamic_cast<UiFormPicturePicker*>(pButton ? pButton->pParent : nullptr);
	if (pPicker == nullptr || pPicker->nState != eState_Open)
		return;
	if (g_imagePicker.bBusy && pPicker->nPickNumber == ImagePicker_GetPickNumber())
		ImagePicker_FinishCancel();
	pPicker->Close();
}
