/*
 * Carries a screen from opening to open and from closing to closed as its animators finish. OnOpen
 * and OnClose start the animators, while the caller sets nState.
 */
#include "ui/UiForm.h"

#include "media/MatrixStack.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

UiForm::UiForm(UiFormFactory* pFactory)
	: pIdentity(pFactory)
{
	const UiRenderer& renderer = UiRenderer::GetInstance();
	nX = 0;
	nY = 0;
	nWidth = renderer.nUiWidth;
	nHeight = renderer.nUiHeight;
}

void UiForm::Update(float fDt)
{
	if (nState == eState_Opening && !IsAnimating())
	{
		nState = eState_Open;
	}
	else if (nState == eState_Closing && !IsAnimating())
	{
		// The state is set before the callback, which therefore sees a closed screen.
		nState = eState_Closed;
		if (pfnOnClosed)
			pfnOnClosed(this);
	}
	UiControl::Update(fDt);
}

void UiForm::Render()
{
	UiControl::Render();
}

void UiForm::OnOpen()
{
	ExecuteAnimators(false, false);
}

void UiForm::OnClose()
{
	ExecuteAnimators(true, false);
}

void UiForm::BeginUndoRotation()
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	renderer.Flush(true);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	// Turning by the negative angle cancels the rotation RenderActiveForms applied.
	const float fRotation = g_pUiManagerBase ? g_pUiManagerBase->fUiRotation : 0.0f;
	UiManagerBase::RotateAboutUiCentre(-fRotation);
}
