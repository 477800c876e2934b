/*
 * Drawing, touches, alpha and animation all travel through the control tree by recursion. Absolute
 * places are not stored: each query climbs the pParent links, so moving or scrolling a control
 * shifts its subtree at once. Alpha is pushed down instead, into each child's fAlphaInherited.
 * ExecuteAnimators sets animators going and later Update calls advance them. A managed child is in
 * both lists, so a walk over both reaches it twice and must only do work that can be repeated.
 */
#include "ui/UiControl.h"

#include "ui/UiRenderer.h"

#include <algorithm>

UiControl::UiControl()
{
	Clear();
}

UiControl::~UiControl()
{
	// Only ownedChildren is deleted: a managed child is also in children, so deleting through both
	// lists would free it twice.
	for (UiControl* pChild : ownedChildren)
		delete pChild;
	delete pPositionAnimator;
	delete pAlphaAnimator;
	pPositionAnimator = nullptr;
	pAlphaAnimator = nullptr;
	children.Destroy();
	ownedChildren.Destroy();
}

void UiControl::Clear()
{
	bVisible = 1;
	fAlpha = 1.0f;
	fAlphaInherited = 1.0f;
	nPriority = 0;
	pParent = nullptr;
	// On the constructor's call both pointers are still null from their member initialisers, so
	// the deletes do nothing. Position, size and scroll offset are not reset.
	delete pPositionAnimator;
	delete pAlphaAnimator;
	pPositionAnimator = nullptr;
	pAlphaAnimator = nullptr;
	pfnScrollListener = nullptr;
	pScrollListener = nullptr;
	pfnPreRender = OnRenderBackgroundStub;
	pfnPostRender = nullptr;
	children.Reserve(1, -1);
	ownedChildren.Reserve(1, -1);
}

void UiControl::AddControl(UiControl& child)
{
	child.pParent = this;
	children.Append(&child);
}

void UiControl::RemoveControl(UiControl& child)
{
	for (int32_t n = 0; n < children.GetCount(); ++n)
	{
		if (children[n] != &child)
			continue;
		// With A, B, C, D and B removed, C and D move down one place and the leftover D at the end
		// is dropped. ownedChildren is not touched.
		for (int32_t m = n; m + 1 < children.GetCount(); ++m)
			children[m] = children[m + 1];
		children.RemoveLast();
		child.pParent = nullptr;
		return;
	}
}

void UiControl::AddManagedControl(UiControl& child)
{
	child.pParent = this;
	children.Append(&child);
	ownedChildren.Append(&child);
}

UiPoint UiControl::GetContentsRenderLocation() const
{
	UiPoint origin;
	// An nX of 10 with fScrollX 3.7 puts the contents at 7; with fScrollX -3.7 they start at 13.
	origin.x = nX - int(fScrollX);
	origin.y = nY - int(fScrollY);
	if (pParent)
	{
		const UiPoint parentOrigin = pParent->GetContentsRenderLocation();
		origin.x += parentOrigin.x;
		origin.y += parentOrigin.y;
	}
	return origin;
}

UiRectangle UiControl::GetAbsoluteRectangle() const
{
	UiRectangle rect = {nX, nY, nWidth, nHeight};
	if (pParent)
	{
		const UiPoint parentOrigin = pParent->GetContentsRenderLocation();
		rect.x += parentOrigin.x;
		rect.y += parentOrigin.y;
	}
	return rect;
}

bool UiControl::ContainsWithMargin(const UiPoint& point, int nMargin) const
{
	const UiRectangle rect = GetAbsoluteRectangle();
	// Both edges count as inside: x 100 with width 50 and margin 40 accepts 60 to 190.
	return point.x >= rect.x - nMargin && point.x <= rect.x + rect.width + nMargin && point.y >= rect.y - nMargin &&
		point.y <= rect.y + rect.height + nMargin;
}

bool UiControl::HasInSubtree(const UiControl* pControl) const
{
	if (pControl == this)
		return true;
	for (const UiControl* pChild : children)
		if (pChild->HasInSubtree(pControl))
			return true;
	for (const UiControl* pChild : ownedChildren)
		if (pChild->HasInSubtree(pControl))
			return true;
	return false;
}

void UiControl::Update(float fDt)
{
	UpdateAnimators(fDt);
	for (int32_t n = 0; n < children.GetCount(); ++n)
		children[n]->Update(fDt);
}

void UiControl::Render()
{
	UiRenderer& renderer = UiRenderer::GetInstance();
	// Copied before the pre-render callback runs, so a clip changed there does not alter which
	// children are culled below.
	UiRectangle clip = {0, 0, renderer.nUiWidth, renderer.nUiHeight};
	if (const UiRectangle* pClip = renderer.GetClipRectangle())
		clip = *pClip;

	const UiRectangle rect = GetAbsoluteRectangle();
	if (pfnPreRender)
		pfnPreRender(this, rect);
	for (int32_t n = 0; n < children.GetCount(); ++n)
	{
		UiControl* pChild = children[n];
		if (!pChild->bVisible)
			continue;
		// Edges that only touch do not overlap; a partly visible child is drawn whole.
		const UiRectangle child = pChild->GetAbsoluteRectangle();
		if (child.y < clip.y + clip.height && child.y + child.height > clip.y && child.x < clip.x + clip.width &&
			child.x + child.width > clip.x)
			pChild->Render();
	}
	if (pfnPostRender)
		pfnPostRender(this, rect);
}

void UiControl::OnRenderBackgroundStub(UiControl* pControl, const UiRectangle& rect)
{
	pControl->OnRenderBackground(rect);
}

void UiControl::OnRenderBackground(const UiRectangle&)
{
}

bool UiControl::OnMouseClicked(const UiPoint& point)
{
	// A child that declines does not end the search, so where margins overlap a later sibling can
	// still take the touch.
	for (int32_t n = 0; n < children.GetCount(); ++n)
		if (children[n]->ContainsWithMargin(point, k_nTouchMargin) && children[n]->OnMouseClicked(point))
			return true;
	return false;
}

bool UiControl::OnMouseClickedAway(const UiPoint&)
{
	return false;
}

bool UiControl::OnMouseDown(const UiPoint& point)
{
	for (int32_t n = 0; n < children.GetCount(); ++n)
		if (children[n]->ContainsWithMargin(point, k_nTouchMargin) && children[n]->OnMouseDown(point))
			return true;
	return false;
}

bool UiControl::OnMouseUp(const UiPoint& point)
{
	for (int32_t n = 0; n < children.GetCount(); ++n)
		if (children[n]->ContainsWithMargin(point, k_nTouchMargin) && children[n]->OnMouseUp(point))
			return true;
	return false;
}

bool UiControl::OnMouseMoved(const UiPoint& point)
{
	for (int32_t n = 0; n < children.GetCount(); ++n)
		if (children[n]->ContainsWithMargin(point, k_nTouchMargin) && children[n]->OnMouseMoved(point))
			return true;
	return false;
}

bool UiControl::IsFlickScrollingPrevented(const UiPoint& point)
{
	if (PreventsFlickScroll())
		return true;
	for (int32_t n = children.GetCount() - 1; n >= 0; --n)
		if (children[n]->ContainsWithMargin(point, k_nTouchMargin) && children[n]->IsFlickScrollingPrevented(point))
			return true;
	return false;
}

UiControl* UiControl::GetFlickScrollCaptureControl(const UiPoint& point)
{
	// Tested before the children, so an outer control that scrolls wins over one nested in it.
	if (HandlesFlickScroll())
		return this;
	for (int32_t n = 0; n < children.GetCount(); ++n)
	{
		if (!children[n]->ContainsWithMargin(point, k_nTouchMargin))
			continue;
		if (UiControl* pCapture = children[n]->GetFlickScrollCaptureControl(point))
			return pCapture;
	}
	return nullptr;
}

void UiControl::FindCollision(const UiPoint& point, UiCollision& record)
{
	// In 64 bits: a touch far off the screen must not wrap around into a hit.
	const UiRectangle rect = GetAbsoluteRectangle();
	const int64_t x = point.x, y = point.y, left = rect.x, top = rect.y;
	// The largest of the four signed edge distances. For a 50 x 50 rectangle at (100, 100), the
	// point (110, 125) gives -10, its depth from the left edge, and (85, 125) gives 15, still
	// within the slop.
	const int64_t nFarthest = std::max(std::max(left - x, x - left - rect.width), std::max(top - y, y - top - rect.height));
	if (nFarthest > k_nHitSlop)
		return;
	const int32_t nDistance = int32_t(nFarthest);
	// Returning here skips the whole subtree, so a child's higher priority cannot help once its
	// parent is rejected. Equal distance passes and replaces the record; as children are walked
	// last to first, the earlier added sibling wins a tie.
	if (record.nBestPriority > nPriority || (record.nBestPriority == nPriority && nDistance > record.nBestDistance))
		return;
	if (HandlesClicks())
		record = {nPriority, nDistance, this};
	for (int32_t n = children.GetCount() - 1; n >= 0; --n)
		children[n]->FindCollision(point, record);
}

void UiControl::Scroll(float, float, bool*, bool*)
{
}

void UiControl::UpdateAnimators(float fDt)
{
	// A stopped animator writes nothing, so a position set by hand afterwards stays. The step that
	// reaches the end still applies its final value, since the state is tested before Update.
	if (pPositionAnimator && !pPositionAnimator->IsStopped())
	{
		pPositionAnimator->Update(fDt);
		const UiPoint position = pPositionAnimator->GetValue();
		nX = position.x;
		nY = position.y;
	}
	if (pAlphaAnimator && !pAlphaAnimator->IsStopped())
	{
		pAlphaAnimator->Update(fDt);
		const float fValue = pAlphaAnimator->GetValue();
		for (UiControl* pChild : ownedChildren)
			pChild->SetAlphaParent(fAlphaInherited * fValue);
		for (UiControl* pChild : children)
			pChild->SetAlphaParent(fAlphaInherited * fValue);
		fAlpha = fValue;
	}
}

void UiControl::SetAlphaParent(float fInherited)
{
	fAlphaInherited = fInherited;
	// fAlpha holds only the control's own share, so the product is formed anew at each level: own
	// 0.5 under an inherited 0.5 hands 0.25 to the children.
	for (UiControl* pChild : ownedChildren)
		pChild->SetAlphaParent(fAlpha * fInherited);
	for (UiControl* pChild : children)
		pChild->SetAlphaParent(fAlpha * fInherited);
}

namespace
{

template <class T> void StartAnimator(UiAnimatorValue<T>* pAnimator, bool bBackward, bool bSnap)
{
	if (!pAnimator)
		return;
	if (bBackward)
	{
		// Without bSnap the time is kept, so an animator reversed at 0.3 runs back from 0.3
		// instead of jumping to 1.
		pAnimator->nState = UiAnimatorValue<T>::eState_Backward;
		if (bSnap)
			pAnimator->fTime = 1.0f;
	}
	else
	{
		pAnimator->nState = UiAnimatorValue<T>::eState_Forward;
		if (bSnap)
			pAnimator->fTime = 0.0f;
	}
}

}

void UiControl::ExecuteAnimators(bool bBackward, bool bSnap)
{
	for (UiControl* pChild : ownedChildren)
		pChild->ExecuteAnimators(bBackward, bSnap);
	for (UiControl* pChild : children)
		pChild->ExecuteAnimators(bBackward, bSnap);
	StartAnimator(pPositionAnimator, bBackward, bSnap);
	StartAnimator(pAlphaAnimator, bBackward, bSnap);
	// A zero step applies the starting values at once, before the next Update. An animator already
	// at the end it is heading for stops again here.
	UpdateAnimators(0.0f);
}

bool UiControl::IsAnimating() const
{
	for (const UiControl* pChild : ownedChildren)
		if (pChild->IsAnimating())
			return true;
	for (const UiControl* pChild : children)
		if (pChild->IsAnimating())
			return true;
	return (pAlphaAnimator && !pAlphaAnimator->IsStopped()) || (pPositionAnimator && !pPositionAnimator->IsStopped());
}

UiMoverElastic* UiControl::CreateElasticMoverToCurrentX(int nStartX, float fSeconds)
{
	delete pPositionAnimator;
	// The current nX becomes the end of the slide, so the final position must be set before this
	// call. From -100 to 200, halfway gives -100 + int(300 x 0.707) = 112. The control keeps
	// ownership of the returned mover, and fSeconds must not be zero because the rate is its
	// reciprocal.
	UiMoverElastic* pMover = new UiMoverElastic(UiPoint(nStartX, nY), UiPoint(nX, nY), fSeconds);
	pPositionAnimator = pMover;
	return pMover;
}
