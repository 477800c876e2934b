#pragma once

struct UiFormFactory;

// The first server login screen, offered once after the first start when the server answers.
class UiFormServerFirstLogin
{
public:
	// The screen it goes back to; null leaves the menus and resumes play.
	static UiFormFactory* m_pBackForm;
};
