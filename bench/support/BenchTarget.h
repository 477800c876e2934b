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

	bool AllMet() const { return bAllMet; }

	// Adds every verdict to a row's label and counters (for a reporter that marks rows afterwards).
	void AddTo(std::string& sLabel, benchmark::UserCounters& counters) const
	{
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
	}

	std::string sText;
	bool bAllMet = true;
};

// A time target for rows the benchmark library times itself: every row named szRow (or szRow/...)
// must take at most fMicroseconds of CPU time per iteration (of the reported time, the manual or
// wall time, with bReportedTime).
struct BenchTimeTarget
{
	char const* szRow;
	double fMicroseconds;
	bool bReportedTime = false;
};

// The console rows with each timed row's verdict added to its label (and a targets_met counter).
class BenchTimeTargetReporter : public benchmark::ConsoleReporter
{
public:
	explicit BenchTimeTargetReporter(std::vector<BenchTimeTarget> targetList)
		: benchmark::ConsoleReporter(benchmark::ConsoleReporter::OO_None), targets(std::move(targetList))
	{
	}

	void ReportRuns(std::vector<Run> const& reports) override
	{
		std::vector<Run> marked(reports);
		for (Run& run : marked)
		{
			BenchTimeTarget const* pTarget = Find(run.run_name.function_name);
			if (pTarget == nullptr || run.error_occurred || run.iterations == 0)
				continue;
			double const fInUnit = pTarget->bReportedTime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
			double const fMicroseconds = fInUnit / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
			BenchTarget target;
			target.AtMost(pTarget->bReportedTime ? "us per iteration" : "CPU us per iteration", fMicroseconds,
				pTarget->fMicroseconds);
			target.AddTo(run.report_label, run.counters);
		}
		benchmark::ConsoleReporter::ReportRuns(marked);
	}

private:
	BenchTimeTarget const* Find(std::string const& sName) const
	{
		for (BenchTimeTarget const& target : targets)
		{
			std::string const sRow(target.szRow);
			if (sName == sRow || sName.compare(0, sRow.size() + 1, sRow + "/") == 0)
				return &target;
		}
		return nullptr;
	}

	std::vector<BenchTimeTarget> targets;
};

// BENCHMARK_MAIN with the verdicts of the time targets in the rows.
inline int BenchTimeTargets_Main(int argc, char** argv, std::vector<BenchTimeTarget> targets)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	BenchTimeTargetReporter reporter(std::move(targets));
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
