#pragma once

#include "screens/UiFormZembra.h"

#include <string>

// The credits: a scrolling list of headings and names read from "credits.txt" of the game's
// resources, in the same fixed English in every language. A line "h <text>" is a heading, "n <text>"
// a name, "l <text>" the licence of the name before it, small and right under that name; empty lines and lines starting with '#' are skipped, and any other line is skipped with a
// note on the console. Every label belongs to the panel.
class UiFormCredits : public UiFormZembra
{
public:
	static constexpr const char* k_szCreditsFileName = "credits.txt";

	UiFormCredits();

private:
	void AddCreditLine(const std::string& sUtf8, bool bHeading);
	void AddLicenceLine(const std::string& sUtf8);
};
