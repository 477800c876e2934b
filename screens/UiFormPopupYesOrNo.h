#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

// A yes/no question over the open screen, drawn upright whatever the UI's rotation. The answer
// comes at the click, or, when asked for, once the popup has slid away.
class UiFormPopupYesOrNo : public UiFormZembra
{
public:
	using AnswerCallback = void (*)(bool bYes, void* pUser);

	static WString s_strQuestion;
	static AnswerCallback s_pfnOnYesOrNo;
	static void* s_pUserData;
	static bool s_bWaitForClose;

	// Copies the answer route from the statics, so a later question does not change it.
	explicit UiFormPopupYesOrNo(UiFormFactory* pFactory);

	void Render() override;
	void OnOpen() override;
	void OnClose() override;

	static void OnYes(UiControlButton* pButton);
	static void OnNo(UiControlButton* pButton);
	static void OnYesAfterScrollOff(UiForm* pPopup);
	static void OnNoAfterScrollOff(UiForm* pPopup);

	AnswerCallback pfnOnAnswer = nullptr;
	void* pUser = nullptr;
	bool bAnswerAfterClose = false;
	UiControlButton noButton;
	UiControlButton yesButton;

private:
	void Answer(bool bYes);
};

extern UiFormFactory FormFactory_YesOrNo;

// Asks the question on top of the open screen; nothing without one.
void UiFormPopupYesOrNo_AreYouSure(const WString& question, UiFormPopupYesOrNo::AnswerCallback pfnOnAnswer,
	void* pUser, bool bAnswerAfterClose);
