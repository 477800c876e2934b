#pragma once

// A benchmark whose figure has a stated target says in its row whether this run met it, so that a
// reader never has to compare counters with the comment at the top of the file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class BenchTarget
{
public:
	// fValue must be at most fLimit.
	void AtMost(char const* szWhat, double fValue, double fLimit) { Add(szWhat, "<=", fValue, fLimit, fValue <= fLimit); }
	// fValue must be at least fLimit.
	void AtLeast(char const* szWhat, double fValue, double fLimit) { Add(szWhat, ">=", fValue, fLimit, fValue >= fLimit); }
	// fValue must be fLimit (a count per frame or per call, averaged: equal to a millionth).
	void Exactly(char const* szWhat, double fValue, double fLimit)
	{
		double const fScale = fLimit < 0.0 ? -fLimit : fLimit;
		double const fDifference = fValue < fLimit ? fLimit - fValue : fValue - fLimit;
		Add(szWhat, "==", fValue, fLimit, fDifference <= 1e-6 * (fScale > 1.0 ? fScale : 1.0));
	}
	// What a counter target found no counter for: said, so that no target goes unchecked unseen.
	void NotMeasured(char const* szWhat)
	{
		char szLine[160];
		std::snprintf(szLine, sizeof szLine, "%s%s not measured in this build", sText.empty() ? "" : "; ", szWhat);
		sText += szLine;
	}

	bool AllMet() const { return bAllMet; }

	// Adds every verdict to a row's label and counters (for a reporter that marks rows afterwards);
	// a row whose every target went unmeasured gets no targets_met counter.
	void AddTo(std::string& sLabel, benchmark::UserCounters& counters) const
	{
		if (nVerdicts > 0)
			counters["targets_met"] = bAllMet ? 1.0 : 0.0;
		sLabel = sLabel.empty() ? sText : sLabel + "; " + sText;
	}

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
		++nVerdicts;
	}

	std::string sText;
	bool bAllMet = true;
	int nVerdicts = 0;
};

// A row pattern names rows: "BM_Name" every row of that benchmark; "BM_Name/a/b" the rows whose
// first two arguments are a and b, where "*" stands for any one argument ("BM_Frame/*/forward:0":
// the rows whose second argument is forward:0).
inline std::vector<std::string> BenchRowParts(std::string const& sName)
{
	std::vector<std::string> parts;
	size_t nStart = 0;
	for (size_t nSlash = sName.find('/'); nSlash != std::string::npos; nSlash = sName.find('/', nStart))
	{
		parts.push_back(sName.substr(nStart, nSlash - nStart));
		nStart = nSlash + 1;
	}
	parts.push_back(sName.substr(nStart));
	return parts;
}

inline bool BenchRowMatches(std::string const& sPattern, std::string const& sFunction, std::string const& sArgs)
{
	std::vector<std::string> const patternParts = BenchRowParts(sPattern);
	std::vector<std::string> const nameParts = BenchRowParts(sArgs.empty() ? sFunction : sFunction + "/" + sArgs);
	if (patternParts.size() > nameParts.size() || patternParts[0] != nameParts[0])
		return false;
	for (size_t n = 1; n < patternParts.size(); ++n)
		if (patternParts[n] != "*" && patternParts[n] != nameParts[n])
			return false;
	return true;
}

// A time target for rows the benchmark library times itself: every row the pattern szRow names
// must take at most fMicroseconds of CPU time per iteration (of the reported time, the manual or
// wall time, with bReportedTime).
struct BenchTimeTarget
{
	char const* szRow;
	double fMicroseconds;
	bool bReportedTime = false;
};

// A target for a counter of the rows the pattern szRow names (allocations, draw calls, rates): its
// value must be at most, at least or exactly fLimit. A row without the counter (one a build without
// a heap counter leaves out) says that it was not measured.
enum class BenchRelation
{
	AtMost,
	AtLeast,
	Exactly
};

struct BenchCounterTarget
{
	char const* szRow;
	char const* szCounter;
	BenchRelation eRelation;
	double fLimit;
};

// A row's verdicts on every target that names it; false when none does.
inline bool BenchTargets_Judge(std::vector<BenchTimeTarget> const& timeTargets,
	std::vector<BenchCounterTarget> const& counterTargets, benchmark::BenchmarkReporter::Run const& run,
	BenchTarget* pTarget)
{
	if (run.error_occurred || run.iterations == 0)
		return false;
	// A spread between repetitions is no figure to hold against a target.
	if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
		(run.aggregate_name == "stddev" || run.aggregate_name == "cv"))
		return false;
	bool bJudged = false;
	for (BenchTimeTarget const& target : timeTargets)
	{
		if (!BenchRowMatches(target.szRow, run.run_name.function_name, run.run_name.args))
			continue;
		double const fInUnit = target.bReportedTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
		double const fMicroseconds = fInUnit / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
		pTarget->AtMost(target.bReportedTime ? "us per iteration" : "CPU us per iteration", fMicroseconds,
			target.fMicroseconds);
		bJudged = true;
	}
	for (BenchCounterTarget const& target : counterTargets)
	{
		if (!BenchRowMatches(target.szRow, run.run_name.function_name, run.run_name.args))
			continue;
		bJudged = true;
		auto const found = run.counters.find(target.szCounter);
		if (found == run.counters.end())
		{
			pTarget->NotMeasured(target.szCounter);
			continue;
		}
		double const fValue = found->second.value;
		switch (target.eRelation)
		{
		case BenchRelation::AtMost: pTarget->AtMost(target.szCounter, fValue, target.fLimit); break;
		case BenchRelation::AtLeast: pTarget->AtLeast(target.szCounter, fValue, target.fLimit); break;
		case BenchRelation::Exactly: pTarget->Exactly(target.szCounter, fValue, target.fLimit); break;
		}
	}
	return bJudged;
}

// The console rows with each row's verdicts added to its label (and a targets_met counter).
class BenchTimeTargetReporter : public benchmark::ConsoleReporter
{
public:
	explicit BenchTimeTargetReporter(
		std::vector<BenchTimeTarget> timeTargetList, std::vector<BenchCounterTarget> counterTargetList = {})
		: benchmark::ConsoleReporter(benchmark::ConsoleReporter::OO_None), timeTargets(std::move(timeTargetList)),
		  counterTargets(std::move(counterTargetList))
	{
	}

	void ReportRuns(std::vector<Run> const& reports) override
	{
		std::vector<Run> marked(reports);
		for (Run& run : marked)
		{
			BenchTarget target;
			if (BenchTargets_Judge(timeTargets, counterTargets, run, &target))
				target.AddTo(run.report_label, run.counters);
		}
		benchmark::ConsoleReporter::ReportRuns(marked);
	}

private:
	std::vector<BenchTimeTarget> timeTargets;
	std::vector<BenchCounterTarget> counterTargets;
};

// BENCHMARK_MAIN with the verdicts of the time and counter targets in the rows.
inline int BenchTargets_Main(
	int argc, char** argv, std::vector<BenchTimeTarget> timeTargets, std::vector<BenchCounterTarget> counterTargets)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	BenchTimeTargetReporter reporter(std::move(timeTargets), std::move(counterTargets));
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}

inline int BenchTimeTargets_Main(int argc, char** argv, std::vector<BenchTimeTarget> targets)
{
	return BenchTargets_Main(argc, argv, std::move(targets), {});
}
