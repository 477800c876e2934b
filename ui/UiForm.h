#pragma once

#include "ui/UiControl.h"

#include <cstdint>

struct UiFormFactory;

// One screen (or popup): a control as large as the UI space whose controls slide in when it opens
// and out when it closes. The UI manager creates it through its factory, opens it, and deletes it
// once it has closed.
class UiForm : public UiControl
{
public:
	enum State : uint32_t
	{
		eState_New = 0,
		eState_Opening = 1,
		eState_Open = 2,
		eState_Closing = 3,
		eState_Closed = 4,
	};

	using ClosedCallback = void (*)(UiForm* pForm);

	explicit UiForm(UiFormFactory* pFactory);

	// First the state (opening or closing ends once no animator runs; a closed screen tells its
	// callback), then the animators and the children.
	void Update(float fDt) override;
	void Render() override;
	// Every animator of the tree forward (slide in) or backward (slide out).
	virtual void OnOpen();
	virtual void OnClose();
	// Called by the manager just before it deletes the closed screen.
	virtual void OnDeactivated() {}

	// Flushes, pushes the model-view matrix and undoes the UI rotation about the UI's centre, so
	// that the screen can draw something upright; the screen flushes and pops when done.
	void BeginUndoRotation();

	uint32_t nState = eState_New;
	UiFormFactory* pIdentity = nullptr;
	ClosedCallback pfnOnClosed = nullptr;
};
