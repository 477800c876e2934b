#pragma once

// A benchmark whose figure has a stated target says in its row whether this run met it, so that a
// reader never has to compare counters with the comment at the top of the file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

class BenchTarget
{
public:
	// fValue must be at most fLimit.
	void AtMost(char const* szWhat, double fValue, double fLimit) { Add(szWhat, "<=", fValue, fLimit, fValue <= fLimit); }
	// fValue must be at least fLimit.
	void AtLeast(char const* szWhat, double fValue, double fLimit) { Add(szWhat, ">=", fValue, fLimit, fValue >= fLimit); }

	bool AllMet() const { return bAllMet; }

	// Puts every verdict in the row's label (after sExtra, when given).
	void Report(benchmark::State& state, std::string const& sExtra = std::string()) const
	{
		state.counters["targets_met"] = bAllMet ? 1.0 : 0.0;
		state.SetLabel(sExtra.empty() ? sText : sExtra + "; " + sText);
	}

private:
	void Add(char const* szWhat, char const* szRelation, double fValue, double fLimit, bool bMet)
	{
		char szLine[160];
		std::snprintf(szLine, sizeof szLine, "%s%s %.3g (target %s %.3g: %s)", sText.empty() ? "" : "; ", szWhat, fValue,
			szRelation, fLimit, bMet ? "met" : "MISSED");
		sText += szLine;
		bAllMet = bAllMet && bMet;
	}

	std::string sText;
	bool bAllMet = true;
};
