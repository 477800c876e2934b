#pragma once

#include "ScreenFixture.h"

#include <string>
#include <vector>

// A plain open screen with one child, and a log of the answers popups give.
class PlainScreen : public UiFormZembra
{
public:
	static UiFormFactory s_factory;
	PlainScreen() : UiFormZembra(&s_factory, false)
	{
		child.SetSize(100, 100);
		AddControl(child);
	}
	UiControl child;
};

inline UiFormFactory PlainScreen::s_factory = {[]() -> UiForm* { return new PlainScreen; }};

struct AnswerLog
{
	std::vector<std::string> answers;
	// What the screen below showed when the answer came.
	float fParentAlphaAtAnswer = -1.0f;
	UiForm* pWatchedParent = nullptr;

	void Note(const std::string& sAnswer)
	{
		answers.push_back(sAnswer);
		if (pWatchedParent)
			fParentAlphaAtAnswer = pWatchedParent->fAlpha;
	}
};

inline void LogDone(void* pUser)
{
	static_cast<AnswerLog*>(pUser)->Note("done");
}

inline void LogYesNo(bool bYes, void* pUser)
{
	static_cast<AnswerLog*>(pUser)->Note(bYes ? "yes" : "no");
}

inline void LogSelect(int nIndex, void* pUser)
{
	static_cast<AnswerLog*>(pUser)->Note("select " + std::to_string(nIndex));
}
