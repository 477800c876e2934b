#pragma once

#include "engine/Array.h"
#include "ui/UiAnimator.h"
#include "ui/UiPoint.h"
#include "ui/UiRectangle.h"

#include <cstdint>

// The base of every element of the user interface: screens, panels, images, labels, buttons.
// Controls form a tree; each sits at its position relative to its parent's contents origin (the
// parent's own origin minus its scroll offset). The tree is updated once per UI step, drawn through
// the UI renderer, and asked by the UI manager which control a touch hits.
//
// Ownership: AddControl only links a child (its owner, usually a screen member, destroys it);
// AddManagedControl links it and makes this control delete it. Either way a child is drawn,
// updated and hit-tested once, in order of addition. A control never tests its own visibility:
// its parent does (an invisible child is neither drawn nor allowed to capture a touch).
class UiControl
{
public:
	// What hit testing keeps while it walks the tree: the best hit so far, its priority and its
	// distance (negative inside a rectangle, the depth below the nearest edge).
	struct UiCollision
	{
		int32_t nBestPriority = 0;
		int32_t nBestDistance = 0;
		UiControl* pControl = nullptr;
	};

	using RenderCallback = void (*)(UiControl* pControl, const UiRectangle& rect);
	using ScrollListener = void (*)(UiControl* pListener, UiControl* pSource, const UiPoint& offset);

	// Touches this far outside a control still count as on it: hit testing reaches 20 units out,
	// the touch handlers and the press look 40.
	static constexpr int k_nHitSlop = 20;
	static constexpr int k_nTouchMargin = 40;

	UiControl();
	virtual ~UiControl();
	UiControl(const UiControl&) = delete;
	UiControl& operator=(const UiControl&) = delete;

	// Runs the animators, then every child's Update.
	virtual void Update(float fDt);
	// Pre-render callback, the visible children that overlap the current clip rectangle, then the
	// post-render callback. The base draws nothing of its own.
	virtual void Render();
	// The four handlers forward to the first child, in order of addition, that is within 40 units
	// of the point and handles it.
	virtual bool OnMouseClicked(const UiPoint& point);
	virtual bool OnMouseClickedAway(const UiPoint& point);
	virtual bool IsFlickScrollingPrevented(const UiPoint& point);
	virtual void FindCollision(const UiPoint& point, UiCollision& record);
	virtual bool OnMouseDown(const UiPoint& point);
	virtual bool OnMouseUp(const UiPoint& point);
	virtual bool OnMouseMoved(const UiPoint& point);
	virtual bool HandlesFlickScroll() const { return false; }
	virtual bool PreventsFlickScroll() const { return false; }
	virtual bool HandlesClicks() const { return false; }
	// Moves the contents by (dx, dy); the flags tell which axes were limited.
	virtual void Scroll(float fDx, float fDy, bool* pbClampedX, bool* pbClampedY);
	virtual void OnRenderBackground(const UiRectangle& rect);

	void AddControl(UiControl& child);
	void AddManagedControl(UiControl& child);
	// Takes a child added with AddControl out again; the others keep their order, which is the order
	// they draw and take touches in. A control that is not a child is left alone.
	void RemoveControl(UiControl& child);
	// Back to the defaults: visible, opaque, priority 0, no parent, animators or listeners, empty
	// child lists.
	void Clear();

	// This control's origin for its children: position minus scroll offset (each truncated
	// toward zero), plus the parent's contents origin.
	UiPoint GetContentsRenderLocation() const;
	// Position plus the parent's contents origin, with the size.
	UiRectangle GetAbsoluteRectangle() const;
	// Whether the point lies within the absolute rectangle grown by nMargin on every side.
	bool ContainsWithMargin(const UiPoint& point, int nMargin) const;
	// Whether the control is this one or somewhere below it (children and owned children).
	bool HasInSubtree(const UiControl* pControl) const;

	void UpdateAnimators(float fDt);
	void SetAlphaParent(float fInherited);
	// Starts every animator of the subtree backward or forward; with bSnap from its far end.
	void ExecuteAnimators(bool bBackward, bool bSnap);
	bool IsAnimating() const;
	UiControl* GetFlickScrollCaptureControl(const UiPoint& point);
	// A slide from (nX, current y) to the current position over fSeconds, stopped until the screen
	// opens; replaces an earlier position animator.
	UiMoverElastic* CreateElasticMoverToCurrentX(int nX, float fSeconds);

	static void OnRenderBackgroundStub(UiControl* pControl, const UiRectangle& rect);

	int32_t nX = 0;
	int32_t nY = 0;
	int32_t nWidth = 0;
	int32_t nHeight = 0;
	VL::Array<UiControl*> children;
	VL::Array<UiControl*> ownedChildren;
	ScrollListener pfnScrollListener = nullptr;
	UiControl* pScrollListener = nullptr;
	UiControl* pParent = nullptr;
	RenderCallback pfnPreRender = nullptr;
	RenderCallback pfnPostRender = nullptr;
	float fScrollX = 0.0f;
	float fScrollY = 0.0f;
	UiAnimatorValue<UiPoint>* pPositionAnimator = nullptr;
	UiAnimatorValue<float>* pAlphaAnimator = nullptr;
	float fAlpha = 1.0f;
	float fAlphaInherited = 1.0f;
	int32_t nPriority = 0;
	uint8_t bVisible = 1;

	void SetPosition(int x, int y) { nX = x; nY = y; }
	void SetSize(int w, int h) { nWidth = w; nHeight = h; }
};
