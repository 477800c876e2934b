/*
 * Keeps the application's one text field lined up with a control on a screen and converts its text
 * to and from the game's byte strings. Construction takes over the global keyboard callbacks and
 * parks the field outside the UI. Update then moves it along with slides and copies the owner's
 * alpha, while Show swaps text between the field and the kept copy. GetText and SetText work on
 * the shared field itself, not on that copy.
 */
#include "ui/UiControlTextInput.h"

#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiForm.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr char32_t k_nEuro = 0x20AC;
constexpr unsigned char k_nEuroByte = 0x80;

// Floor keeps the steps even across zero: 2.5 gives 3, -2.5 gives -2 and -2.6 gives -3.
int RoundHalfUp(float f)
{
	return int(floorf(f + 0.5f));
}

}

UiControlTextInput::UiControlTextInput(UiForm* pOwnerIn)
	: pOwner(pOwnerIn)
{
	fLastAlpha = pOwner ? pOwner->fAlpha : 1.0f;
	Keyboard_Start();
	g_bKeyboardAutoClose = 1;
	const UiRenderer& renderer = UiRenderer::GetInstance();
	// One unit past the right and bottom edges, so the field stays out of view until Update or
	// Show places it.
	Keyboard_SetTextboxBounds(float(renderer.nUiWidth + 1), float(renderer.nUiHeight + 1), 100.0f, 100.0f);
	pfnSavedStartEditing = g_pfnKeyboardOnStartEditingCallback;
	pfnSavedEndEditing = g_pfnKeyboardOnEndEditingCallback;
	pfnSavedChange = g_pfnKeyboardOnChangeCallback;
	g_pfnKeyboardOnStartEditingCallback = nullptr;
	g_pfnKeyboardOnEndEditingCallback = nullptr;
	g_pfnKeyboardOnChangeCallback = nullptr;
	g_textBox.nAlignment = TextField::eAlign_Left;
}

UiControlTextInput::~UiControlTextInput()
{
	// The saved callbacks first: ending the edit below must not call into the screen that is
	// being destroyed.
	g_pfnKeyboardOnStartEditingCallback = pfnSavedStartEditing;
	g_pfnKeyboardOnEndEditingCallback = pfnSavedEndEditing;
	g_pfnKeyboardOnChangeCallback = pfnSavedChange;
	Keyboard_RemoveTextbox();
}

void UiControlTextInput::PlaceField(int x, int y, int nW, int nH) const
{
	Keyboard_SetTextboxBounds(float(x), float(y), float(nW), float(nH));
}

void UiControlTextInput::Update(float fDt)
{
	if (pOwner)
	{
		if (pOwner->fAlpha != fLastAlpha)
		{
			g_textBox.fAlpha = pOwner->fAlpha;
			fLastAlpha = pOwner->fAlpha;
		}
		// A hidden input skips the rest, its own animators included, unless the owner is closing.
		if (pOwner->nState != UiForm::eState_Closing && !bShown)
			return;
	}
	UiControl::Update(fDt);

	const UiControl* pRoot = this;
	while (pRoot->pParent)
		pRoot = pRoot->pParent;
	const UiRectangle rect = GetAbsoluteRectangle();
	if (pRoot->IsAnimating())
	{
		bMoving = true;
		int x = rect.x, y = rect.y;
		const float fAngle = g_pUiManagerBase ? g_pUiManagerBase->fUiRotation : 0.0f;
		if (fAngle != 0.0f)
		{
			// The slide's offset from where the control comes to rest, turned with the UI.
			UiPoint finalPosition(nX, nY);
			if (pPositionAnimator)
				finalPosition = pPositionAnimator->GetValueAtTime(1.0f);
			// (fx, fy) is the resting place and rect minus it the distance left to slide. At 90
			// degrees an offset of (100, 0) turns into (0, 100).
			const int fx = rect.x + finalPosition.x - nX, fy = rect.y + finalPosition.y - nY;
			const float dx = float(rect.x - fx), dy = float(rect.y - fy);
			const float a = fAngle * 0.017453279f;
			const float c = cosf(a), s = sinf(a);
			x = fx + RoundHalfUp(dx * c - dy * s);
			y = fy + RoundHalfUp(dx * s + dy * c);
		}
		PlaceField(x, y, rect.width, rect.height);
	}
	else if (bMoving)
	{
		// One last placement puts the field on the resting rectangle. bMoving starts true, so a
		// screen that does not slide gets it too.
		bMoving = false;
		PlaceField(rect.x, rect.y, rect.width, rect.height);
	}
}

void UiControlTextInput::Show(bool bShow)
{
	bShown = bShow;
	if (!bShow)
	{
		// Read before the textbox is removed, so that a later Show can put the text back.
		text = NSStringToStringW(g_textBox.text.data(), g_textBox.text.size());
		Keyboard_RemoveTextbox();
		return;
	}
	Keyboard_Start();
	g_bKeyboardAutoClose = 1;
	const UiRectangle rect = GetAbsoluteRectangle();
	PlaceField(rect.x, rect.y, rect.width, rect.height);
	g_textBox.text.assign(text.GetChars(), text.GetChars() + text.GetLength());
	if (bOpaque)
	{
		g_textBox.background = {1.0f, 1.0f, 1.0f, 1.0f};
		g_textBox.bBorder = true;
		g_textBox.bOpaque = true;
	}
	else
	{
		g_textBox.background = {1.0f, 1.0f, 1.0f, 0.0f};
		g_textBox.bBorder = false;
		g_textBox.bOpaque = false;
	}
}

void UiControlTextInput::GetText(char* pBuffer, int nSize) const
{
	const WString wide = NSStringToStringW(g_textBox.text.data(), g_textBox.text.size());
	WString_ToGameBytes(wide.GetChars(), wide.GetLength(), pBuffer, nSize);
}

void UiControlTextInput::SetText(const char* szText)
{
	g_textBox.text.clear();
	if (!szText)
		return;
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(szText); *p; ++p)
		g_textBox.text.push_back(*p == k_nEuroByte ? k_nEuro : char32_t(*p));
}
