#pragma once

#include "engine/Array.h"
#include "media/Shader.h"
#include "ui/UiAnimator.h"
#include "ui/UiFormFactory.h"
#include "ui/UiPoint.h"

#include <cstdint>

class UiControl;
class UiFont;
class UiForm;

// The screen stack and everything around it: transitions between screens with an optional fade to
// black, the fader itself, drawing of the open screens in UI space, and the dispatch of the one
// touch the game hands over (press, move, release, and flick scrolling of a container that keeps
// moving after the finger has left).
//
// The game's manager derives from this and serves the fonts. One manager exists at a time
// (g_pUiManagerBase); its constructor makes the UI renderer's GL objects and its destructor
// releases them. Update runs once per 0.016 s step; RenderActiveForms and RenderFader once per
// frame. Main thread only.
class UiManagerBase
{
public:
	using FadeOutCallback = void (*)(UiFormFactory* pFactory, int nValue, void* pUser);
	using TransitionCallback = void (*)();

	UiManagerBase();
	virtual ~UiManagerBase();
	UiManagerBase(const UiManagerBase&) = delete;
	UiManagerBase& operator=(const UiManagerBase&) = delete;

	virtual UiFont* GetDefaultFont() = 0;
	virtual int GetNumFonts() = 0;
	virtual UiFont* GetFont(int nIndex) = 0;
	// Ends the UI fonts' glyph batches and opens them again at once.
	virtual void FlushFonts() = 0;
	// After a click that a control handled.
	virtual void OnMouseClickedControl() {}

	// Flick step, screen updates (a closed screen is removed and deleted), creation of the pending
	// screen once the stack is empty and the fader allows, and the fader.
	void Update(float fDt);
	// Every open screen, bottom to top, in UI space; then one flush with the fonts.
	void RenderActiveForms();
	// The black quad over the whole picture while the fade amount is above 0.
	void RenderFader();
	// Makes the pending screen and pushes it (state new), or null when none is pending.
	UiForm* CreatePendingForm();
	// Closes every open screen and makes next once they are gone (with bFade once the picture is
	// black); onDone runs once when next exists, or when the transition ends without a screen.
	void TransitionToForm(UiFormFactory* pNext, TransitionCallback pfnOnDone, bool bFade);

	// The finger, in integer UI units of the unrotated screen.
	bool OnMousePressed(int x, int y);
	bool OnMouseMoved(int x, int y);
	bool OnMouseReleased(int x, int y);

	// The top entry of the stack, or null.
	UiForm* GetTopForm() const;
	// A point of the unrotated screen turned into UI space about the UI's centre.
	UiPoint ToUiSpace(int x, int y) const;
	// Multiplies the model-view top by a rotation of fDegrees about the centre of the UI space.
	static void RotateAboutUiCentre(float fDegrees);

	// The fader's speed, for the game's manager (2.5: a fade takes 0.4 s).
	static constexpr float k_fGameFaderRate = 2.5f;
	// Vertical movement from the press point that turns a touch into a drag of the flick target.
	static constexpr float k_fDragDistance = 20.0f;

	VL::Array<UiForm*> formStack;

	uint8_t bFingerDown = 0;
	float fPressX = 0.0f, fPressY = 0.0f;
	float fPreviousX = 0.0f, fPreviousY = 0.0f;
	float fCurrentX = 0.0f, fCurrentY = 0.0f;
	float fFlickVelocityX = 0.0f, fFlickVelocityY = 0.0f;   // UI units per step
	UiControl* pCapturedControl = nullptr;
	UiControl* pFlickTarget = nullptr;
	uint8_t bDrag = 0;
	uint8_t bFlingStop = 0;   // the press only stopped a running fling
	uint8_t bTouchActive = 0;

	UiFormFactory* pPendingFactory = &FormFactory_Invalid;
	UiFaderLinear* pFader = nullptr;
	float fFadeAmount = 0.0f;
	uint8_t bCreateAfterFade = 0;
	float fUiRotation = 0.0f;   // degrees
	Shader* pFaderShader = nullptr;
	FadeOutCallback pfnFadeOut = nullptr;
	TransitionCallback pfnTransition = nullptr;

private:
	void FlickStep();
	// The pending screen made, pushed and opened (after the fader was turned back when the
	// picture is not clear); the transition callback runs once; the fade amount is re-read.
	void CreateAndOpenPending();
	// A screen is about to be deleted: the touch state and the popups opened on it must not keep
	// pointing into it.
	void ForgetControlsOf(const UiForm* pForm);
	void RunTransitionCallback();

	static void FlushFontsStub(void* pUser);
};

extern UiManagerBase* g_pUiManagerBase;
