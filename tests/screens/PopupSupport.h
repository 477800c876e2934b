#pragma once

#include "ScreenFixture.h"
#include "support/GLTest.h"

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

// The open screens drawn into a small target with the UI turned by fRotation degrees (twice: the
// first pass puts the glyphs into the atlas), read back.
inline std::vector<Rgba> RenderScreens(UiManager& manager, UiFont& font, float fRotation)
{
	GLTestTarget target;
	if (!target.Initialise(96, 144))
		return {};
	manager.fUiRotation = fRotation;
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		target.Bind();
		glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		manager.RenderActiveForms();
		font.UpdateCache();
	}
	manager.fUiRotation = 0.0f;
	std::vector<Rgba> pixels = target.ReadPixels();
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return pixels;
}

// How many pixels differ by more than a small tolerance.
inline int CountDifferent(const std::vector<Rgba>& a, const std::vector<Rgba>& b)
{
	if (a.size() != b.size())
		return -1;
	int nDifferent = 0;
	for (size_t n = 0; n < a.size(); ++n)
		nDifferent += PixelNear(a[n], b[n], 8) ? 0 : 1;
	return nDifferent;
}

inline int CountLit(const std::vector<Rgba>& pixels)
{
	int nLit = 0;
	for (const Rgba& pixel : pixels)
		nLit += pixel.r > 60 ? 1 : 0;
	return nLit;
}
