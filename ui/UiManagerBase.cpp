/*
 * Runs the stack of open screens, the fade between them, and touch input with flick scrolling.
 * TransitionToForm records the next factory and sets the open screens closing; Update deletes each
 * one once closed and, when the stack is empty and no fade is running, creates the pending screen.
 * Touches are turned into UI space and go to a control captured on press, while a flick target
 * found at the same time is scrolled from Update. Captured control and flick target point into the
 * screens' trees, so they are cleared before a screen is deleted.
 */
#include "ui/UiManagerBase.h"

#include "media/MatrixStack.h"
#include "ui/UiControl.h"
#include "ui/UiForm.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cmath>
#include <cstring>

UiManagerBase* g_pUiManagerBase = nullptr;

namespace
{

// Integer part toward zero, plus one when the rest is at least a half. A turned touch from far off
// the screen is held within the integers first.
int RoundTouch(float f)
{
	// Written as a negated test so that NaN ends here too and does not reach the cast.
	if (!(f > -2.0e9f))
		return -2000000000;
	if (f > 2.0e9f)
		return 2000000000;
	const int n = int(f);
	// The cast drops the fraction, so 2.5 gives 3 but -2.7 gives -2: the remainder of a negative
	// value is not above zero.
	return f - float(n) >= 0.5f ? n + 1 : n;
}

float Fabs(float f)
{
	return f < 0.0f ? -f : f;
}

void LoadTranslation(float* pfMatrix, float x, float y)
{
	static const float k_pfIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	memcpy(pfMatrix, k_pfIdentity, sizeof k_pfIdentity);
	pfMatrix[12] = x;
	pfMatrix[13] = y;
}

// Top := translation applied first, then the old top (the order of glTranslatef).
void TranslateTop(float x, float y)
{
	// The product is built in a separate array because the old top is one of its inputs.
	float pfTranslation[16], pfResult[16];
	LoadTranslation(pfTranslation, x, y);
	float* pfTop = MatrixStack_GetCurrentTop();
	MatrixStack_Mult(pfResult, pfTranslation, pfTop);
	memcpy(pfTop, pfResult, sizeof pfResult);
}

}

UiManagerBase::UiManagerBase()
{
	g_pUiManagerBase = this;
	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.CreateResources();
	renderer.pfnFlushFonts = FlushFontsStub;
	renderer.pFlushFontsUser = this;
	formStack.Reserve(4, -1);
	pFader = new UiFaderLinear(0.0f, 1.0f, 1.1f);
	pFaderShader = new Shader;
	pFaderShader->CopyFrom(Shader::GetCachedShader("", "shaders/xyz_color.vert", "", "shaders/xyz_color.frag"));
}

UiManagerBase::~UiManagerBase()
{
	// The screens go first, while the renderer's resources still exist.
	for (UiForm* pForm : formStack)
		delete pForm;
	formStack.Destroy();
	pCapturedControl = nullptr;
	pFlickTarget = nullptr;

	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.clipStack.Reserve(1, -1);
	renderer.ReleaseResources();
	// Unhooked only if still this manager's, so that a hook set by another manager stays.
	if (renderer.pFlushFontsUser == this)
	{
		renderer.pfnFlushFonts = nullptr;
		renderer.pFlushFontsUser = nullptr;
	}
	if (pFaderShader)
		pFaderShader->Release();
	delete pFaderShader;
	pFaderShader = nullptr;
	delete pFader;
	pFader = nullptr;
	if (g_pUiManagerBase == this)
		g_pUiManagerBase = nullptr;
}

void UiManagerBase::FlushFontsStub(void* pUser)
{
	static_cast<UiManagerBase*>(pUser)->FlushFonts();
}

UiForm* UiManagerBase::GetTopForm() const
{
	return formStack.IsEmpty() ? nullptr : formStack[formStack.GetCount() - 1];
}

UiForm* UiManagerBase::CreatePendingForm()
{
	if (pPendingFactory == &FormFactory_Invalid || !pPendingFactory || !pPendingFactory->pfnCreate)
	{
		pPendingFactory = &FormFactory_Invalid;
		return nullptr;
	}
	// Taken before the screen is made: a screen whose construction runs a frame of the game (and so
	// an update of this manager) must not be made a second time from inside itself.
	UiFormFactory* pFactory = pPendingFactory;
	pPendingFactory = &FormFactory_Invalid;
	UiForm* pForm = pFactory->pfnCreate();
	if (pForm)
		formStack.Append(pForm);
	return pForm;
}

void UiManagerBase::RunTransitionCallback()
{
	// The slot is emptied before the call, so a callback that starts another transition can store
	// a new one without losing it.
	TransitionCallback pfnDone = pfnTransition;
	pfnTransition = nullptr;
	if (pfnDone)
		pfnDone();
}

void UiManagerBase::CreateAndOpenPending()
{
	// If the view is darkened, the fade turns back as the new screen opens.
	if (fFadeAmount > 0.0f)
		pFader->nState = UiFaderLinear::eState_Backward;
	if (UiForm* pForm = CreatePendingForm())
	{
		// Set before OnOpen: Update ends the opening from this state, and presses are refused
		// during it.
		pForm->nState = UiForm::eState_Opening;
		pForm->OnOpen();
	}
	RunTransitionCallback();
	fFadeAmount = pFader->GetValue();
}

// Closes every open screen and leaves the next one to Update, which makes it once the stack is
// empty. With nothing open and no fade it is made at once. A null pNext closes the screens and
// opens nothing.
void UiManagerBase::TransitionToForm(UiFormFactory* pNext, TransitionCallback pfnOnDone, bool bFade)
{
	pfnTransition = pfnOnDone;
	pFlickTarget = nullptr;
	pPendingFactory = pNext ? pNext : &FormFactory_Invalid;

	if (bFade)
		pFader->nState = UiFaderLinear::eState_Forward;
	else if (fFadeAmount != 0.0f)
		pFader->nState = UiFaderLinear::eState_Backward;

	if (!formStack.IsEmpty())
	{
		for (UiForm* pForm : formStack)
		{
			pForm->nState = UiForm::eState_Closing;
			pForm->OnClose();
		}
	}
	else if (!bFade)
	{
		CreateAndOpenPending();
	}
}

void UiManagerBase::ForgetControlsOf(const UiForm* pForm)
{
	// A popup above may have been opened on this screen; screens lie at the origin of the UI space,
	// so without the parent it stays where it is.
	for (UiForm* pOther : formStack)
		if (pOther->pParent == pForm)
			pOther->pParent = nullptr;
	// HasInSubtree walks the form's tree, so this must run before the form is deleted.
	if (pCapturedControl && pForm->HasInSubtree(pCapturedControl))
		pCapturedControl = nullptr;
	if (pFlickTarget && pForm->HasInSubtree(pFlickTarget))
	{
		pFlickTarget = nullptr;
		fFlickVelocityX = 0.0f;
		fFlickVelocityY = 0.0f;
	}
}

void UiManagerBase::Update(float fDt)
{
	if (!formStack.IsEmpty())
		FlickStep();

	for (int32_t n = 0; n < formStack.GetCount();)
	{
		UiForm* pForm = formStack[n];
		pForm->Update(fDt);
		// The screen's own update may have changed the stack (a popup opened by a callback).
		if (n < formStack.GetCount() && formStack[n] == pForm && pForm->nState == UiForm::eState_Closed)
		{
			// Closes the gap in order. n is not advanced, since the next screen now stands at this
			// index.
			for (int32_t m = n; m + 1 < formStack.GetCount(); ++m)
				formStack[m] = formStack[m + 1];
			formStack.RemoveLast();
			ForgetControlsOf(pForm);
			pForm->OnDeactivated();
			delete pForm;
			continue;
		}
		++n;
	}

	if (formStack.IsEmpty())
	{
		// A finished fade lets the next screen open now; a running one defers it to the end of the
		// fade below, so that the change happens in the dark.
		if (pFader->IsStopped())
			CreateAndOpenPending();
		else
			bCreateAfterFade = 1;
	}

	if (!pFader->IsStopped())
	{
		pFader->Update(fDt);
		fFadeAmount = pFader->GetValue();
		if (pFader->IsStopped())
		{
			// Emptied before the call, so the callback can set a new one.
			FadeOutCallback pfnFade = pfnFadeOut;
			pfnFadeOut = nullptr;
			if (pfnFade)
				pfnFade(&FormFactory_Invalid, 0, nullptr);
			if (bCreateAfterFade)
			{
				bCreateAfterFade = 0;
				CreateAndOpenPending();
			}
		}
	}
}

void UiManagerBase::RotateAboutUiCentre(float fDegrees)
{
	if (fDegrees == 0.0f)
		return;
	const UiRenderer& renderer = UiRenderer::GetInstance();
	const float cx = float(renderer.nUiWidth / 2), cy = float(renderer.nUiHeight / 2);
	// The matrix set last acts first on a point: the centre moves to the origin, the turn follows,
	// then the centre moves back.
	TranslateTop(cx, cy);
	MatrixStack_Rotatef(fDegrees, 0.0f, 0.0f, 1.0f);
	TranslateTop(-cx, -cy);
}

void UiManagerBase::RenderActiveForms()
{
	if (formStack.IsEmpty())
		return;
	UiRenderer& renderer = UiRenderer::GetInstance();
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
	// The UI projection goes into the model-view matrix and the projection stays identity. Height
	// as the bottom value makes y grow downward.
	MatrixStack_Orthof(0.0f, float(renderer.nUiWidth), float(renderer.nUiHeight), 0.0f, -1.0f, 1.0f);
	RotateAboutUiCentre(fUiRotation);

	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	// From the bottom of the stack up, so later screens cover earlier ones. The flush must come
	// before depth testing and culling return, as queued quads are drawn by it.
	for (int32_t n = 0; n < formStack.GetCount(); ++n)
		formStack[n]->Render();
	renderer.Flush(true);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
}

void UiManagerBase::RenderFader()
{
	if (!(fFadeAmount > 0.0f) || !pFaderShader)
		return;
	// The picture is fully black from a fade of 0.8 on. A fade of 0.5 gives 0.625 and an alpha of
	// 160; 1.0 gives 256, held to 255.
	float fOpacity = fFadeAmount * 1.25f;
	if (fOpacity > 1.0f)
		fOpacity = 1.0f;
	int nAlpha = int(fOpacity * 256.0f);
	nAlpha = nAlpha < 0 ? 0 : (nAlpha > 255 ? 255 : nAlpha);

	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();

	// With both matrices at identity these corners cover the whole viewport.
	static const float k_pfCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
	const uint8_t nA = uint8_t(nAlpha);
	const uint8_t pnColours[16] = {0, 0, 0, nA, 0, 0, 0, nA, 0, 0, 0, nA, 0, 0, 0, nA};

	glDisable(GL_DEPTH_TEST);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	UiRenderer::DrawColouredVertices(*pFaderShader, GL_TRIANGLE_STRIP, k_pfCorners, 0, pnColours, 0, 4);

	glEnable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_LoadIdentity();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_LoadIdentity();
}

UiPoint UiManagerBase::ToUiSpace(int x, int y) const
{
	if (fUiRotation == 0.0f)
		return UiPoint(x, y);
	const UiRenderer& renderer = UiRenderer::GetInstance();
	const float cx = float(renderer.nUiWidth / 2), cy = float(renderer.nUiHeight / 2);
	// The angle is negated to undo the drawn rotation. In a 480 x 320 UI turned by 180 degrees, a
	// touch at (100, 50) lies (-140, -110) from the centre and becomes (380, 270).
	const float a = fUiRotation * -0.01745328f;
	const float dx = float(x) - cx, dy = float(y) - cy;
	const float c = cosf(a), s = sinf(a);
	return UiPoint(RoundTouch(dx * c - dy * s + cx), RoundTouch(dx * s + dy * c + cy));
}

bool UiManagerBase::OnMousePressed(int x, int y)
{
	const UiPoint p = ToUiSpace(x, y);
	bFingerDown = 1;
	// All three positions start equal, so the first FlickStep does not see a jump from the
	// previous touch.
	fPressX = fPreviousX = fCurrentX = float(p.x);
	fPressY = fPreviousY = fCurrentY = float(p.y);
	bFlingStop = 0;

	// A screen that slides in or out takes no touch; a fling goes on.
	UiForm* pTop = GetTopForm();
	pCapturedControl = nullptr;
	if (pTop && pTop->nState != UiForm::eState_Opening && pTop->nState != UiForm::eState_Closing)
	{
		UiControl::UiCollision record = {INT_MIN, UiControl::k_nHitSlop, nullptr};
		pTop->FindCollision(p, record);
		pCapturedControl = record.pControl;
		if (pCapturedControl && pCapturedControl->bVisible)
		{
			pFlickTarget = nullptr;
			// The nearest scrolling ancestor, the control itself included, becomes the flick
			// target. A button in a list can thus be pressed and also drag the list.
			for (UiControl* pControl = pCapturedControl; pControl; pControl = pControl->pParent)
			{
				if (pControl->HandlesFlickScroll())
				{
					pFlickTarget = pControl;
					break;
				}
			}
		}
		else
		{
			pCapturedControl = nullptr;
			pFlickTarget = pTop->IsFlickScrollingPrevented(p) ? nullptr : pTop->GetFlickScrollCaptureControl(p);
		}

		// A press on a list still moving faster than 1 unit per update catches it: no control is
		// captured, so the release clicks nothing in the list.
		if (pFlickTarget && Fabs(fFlickVelocityY) > 1.0f)
		{
			bFlingStop = 1;
			pCapturedControl = nullptr;
		}
		else if (pCapturedControl)
		{
			pCapturedControl->OnMouseDown(p);
		}
	}

	bDrag = 0;
	bTouchActive = 1;
	return false;
}

bool UiManagerBase::OnMouseMoved(int x, int y)
{
	const UiPoint p = ToUiSpace(x, y);
	if (pCapturedControl)
	{
		// Repeated on each move, so a control must accept OnMouseDown several times in one touch.
		// Leaving the margin releases it, and coming back presses it again.
		if (pCapturedControl->ContainsWithMargin(p, UiControl::k_nTouchMargin))
			pCapturedControl->OnMouseDown(p);
		else
			pCapturedControl->OnMouseUp(p);
	}
	bool bHandled = false;
	if (bTouchActive && GetTopForm() && pCapturedControl)
		bHandled = pCapturedControl->OnMouseMoved(p);
	// A move the control used itself, such as a slider's drag, does not feed the scrolling.
	if (bFingerDown && pFlickTarget && !bHandled)
	{
		fCurrentX = float(p.x);
		fCurrentY = float(p.y);
	}
	return bHandled;
}

bool UiManagerBase::OnMouseReleased(int x, int y)
{
	const UiPoint p = ToUiSpace(x, y);
	bFingerDown = 0;
	// Previous and current are made equal but the velocity is kept, so a fling runs on from the
	// speed reached.
	fPreviousX = fCurrentX = float(p.x);
	fPreviousY = fCurrentY = float(p.y);

	if (pCapturedControl)
	{
		UiControl* pControl = pCapturedControl;
		pControl->OnMouseUp(p);
		// The click comes after the release, and not when the finger left the margin, dragged the
		// list or caught a fling.
		if (pControl->ContainsWithMargin(p, UiControl::k_nTouchMargin) && !bDrag && !bFlingStop &&
			pControl->OnMouseClicked(p))
			OnMouseClickedControl();
	}
	else if (UiForm* pTop = GetTopForm(); pTop && pTop->nState == UiForm::eState_Open)
	{
		pTop->OnMouseClickedAway(p);
	}

	pCapturedControl = nullptr;
	bDrag = 0;
	bFlingStop = 0;
	bTouchActive = 0;
	return false;
}

void UiManagerBase::FlickStep()
{
	if (bFingerDown)
	{
		const float dx = fCurrentX - fPreviousX, dy = fCurrentY - fPreviousY;
		// The velocity follows the finger faster when speeding up than when slowing down. Steady
		// moves of 10 from rest give 2, then 3.6; a finger then held still gives 3.24.
		fFlickVelocityX += (dx - fFlickVelocityX) * (Fabs(dx) > Fabs(fFlickVelocityX) ? 0.2f : 0.1f);
		fFlickVelocityY += (dy - fFlickVelocityY) * (Fabs(dy) > Fabs(fFlickVelocityY) ? 0.2f : 0.1f);
	}
	else
	{
		float* const pfComponents[2] = {&fFlickVelocityX, &fFlickVelocityY};
		for (float* pf : pfComponents)
		{
			// Friction takes 0.2 per update whatever the time step and stops at zero instead of
			// reversing: a speed of 3 lasts about 15 updates.
			if (*pf > 0.0f)
				*pf = *pf - 0.2f < 0.0f ? 0.0f : *pf - 0.2f;
			else if (*pf < 0.0f)
				*pf = *pf + 0.2f > 0.0f ? 0.0f : *pf + 0.2f;
		}
	}
	// Makes the next step count new movement alone.
	fPreviousX = fCurrentX;
	fPreviousY = fCurrentY;

	if (!pFlickTarget)
		return;
	// Only vertical distance turns a touch into a drag. The captured control is then released at a
	// point off the UI and forgotten, so it gets no click.
	if (Fabs(fCurrentY - fPressY) > k_fDragDistance)
	{
		bDrag = 1;
		if (pCapturedControl && !bFlingStop)
		{
			pCapturedControl->OnMouseUp(UiPoint(-100, -100));
			pCapturedControl = nullptr;
		}
	}
	if (fFlickVelocityX != 0.0f || fFlickVelocityY != 0.0f)
	{
		bool bClampedX = false, bClampedY = false;
		// The content moves with the finger, so the scroll offset changes by the opposite of the
		// velocity.
		pFlickTarget->Scroll(-fFlickVelocityX, -fFlickVelocityY, &bClampedX, &bClampedY);
		// A fling that hits the vertical end stops for good. While the finger is down the target
		// is kept, so the list can be pulled back.
		if (bClampedY && !bFingerDown)
		{
			fFlickVelocityX = 0.0f;
			fFlickVelocityY = 0.0f;
			fPressX = fCurrentX = fPreviousX;
			fPressY = fCurrentY = fPreviousY;
			pFlickTarget = nullptr;
		}
	}
}
