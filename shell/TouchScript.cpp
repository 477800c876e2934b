/*
 * Parses a touch script one line at a time, giving each line its own stream, from which ReadNumber
 * and ReadId take tokens in the order the line holds them. The first fault sets a reason; from
 * then on nothing more is read, the events gathered so far are dropped and the parse ends.
 */
#include "shell/TouchScript.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace
{

// Bounds that keep every value meaningful: a day of script, identities that fit any platform's,
// positions well beyond any screen.
constexpr double k_fMaxTimeMs = 86400000.0;
constexpr double k_fMaxPosition = 100000.0;
constexpr unsigned long long k_nMaxId = 1000000;

// The token has to convert to its last character, so "12ms" fails, as do "nan" and "inf". *pfOut
// is written only on success.
bool ReadNumber(std::istringstream& in, double fMin, double fMax, double* pfOut)
{
	std::string sToken;
	if (!(in >> sToken))
		return false;
	char* pEnd = nullptr;
	const double f = strtod(sToken.c_str(), &pEnd);
	if (pEnd == sToken.c_str() || *pEnd != '\0' || !std::isfinite(f) || f < fMin || f > fMax)
		return false;
	*pfOut = f;
	return true;
}

bool ReadId(std::istringstream& in, uint64_t* pnOut)
{
	std::string sToken;
	// Seven characters are the length of 1000000, so strtoull cannot overflow; "1000001" passes
	// here and fails the limit below.
	if (!(in >> sToken) || sToken.empty() || sToken.size() > 7)
		return false;
	for (char c : sToken)
	{
		if (c < '0' || c > '9')
			return false;
	}
	const unsigned long long n = strtoull(sToken.c_str(), nullptr, 10);
	if (n > k_nMaxId)
		return false;
	*pnOut = n;
	return true;
}

}

bool TouchScript_Parse(const std::string& sText, std::vector<TouchScriptEvent>* pEvents, std::string* pError)
{
	if (!pEvents)
		return false;
	pEvents->clear();
	std::istringstream lines(sText);
	std::string sLine;
	int nLine = 0;
	double fLastTimeMs = 0.0;
	while (std::getline(lines, sLine))
	{
		// Skipped lines count too, so that the number in an error matches the line in the text.
		++nLine;
		if (!sLine.empty() && sLine.back() == '\r')
			sLine.pop_back();
		const size_t nFirst = sLine.find_first_not_of(" \t");
		if (nFirst == std::string::npos || sLine[nFirst] == '#')
			continue;

		std::istringstream in(sLine);
		TouchScriptEvent event;
		std::string sKind;
		const char* szReason = nullptr;
		if (!ReadNumber(in, 0.0, k_fMaxTimeMs, &event.fTimeMs))
			szReason = "bad time";
		else if (event.fTimeMs < fLastTimeMs)
			szReason = "time goes back";
		else if (!(in >> sKind))
			szReason = "no event";
		else if (sKind == "cancel")
			event.eKind = TouchScriptEvent::eCancel;
		else
		{
			if (sKind == "down")
				event.eKind = TouchScriptEvent::eDown;
			else if (sKind == "move")
				event.eKind = TouchScriptEvent::eMove;
			else if (sKind == "up")
				event.eKind = TouchScriptEvent::eUp;
			else
				szReason = "unknown event";

			double fX = 0.0;
			double fY = 0.0;
			if (!szReason && !ReadId(in, &event.nId))
				szReason = "bad touch id";
			else if (!szReason && (!ReadNumber(in, -k_fMaxPosition, k_fMaxPosition, &fX) ||
									  !ReadNumber(in, -k_fMaxPosition, k_fMaxPosition, &fY)))
				szReason = "bad position";
			event.fX = static_cast<float>(fX);
			event.fY = static_cast<float>(fY);
		}
		std::string sRest;
		// Checked for cancel as well: "5 cancel 1" is refused.
		if (!szReason && (in >> sRest))
			szReason = "extra text";

		if (szReason)
		{
			if (pError)
				*pError = "line " + std::to_string(nLine) + ": " + szReason;
			pEvents->clear();
			return false;
		}
		// Equal times pass, so several touches can share one moment.
		fLastTimeMs = event.fTimeMs;
		pEvents->push_back(event);
	}
	return true;
}
