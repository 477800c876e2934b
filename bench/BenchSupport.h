#pragma once

// What the game's benchmarks share: the process's one headless GL context, and a private documents
// folder over the build's resources.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <ctime>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

// Made once for the process (the shader cache's programs belong to it for the whole run) and
// current after every call; without one the benchmark is skipped and false returned.
inline bool BenchSupport_GLContext(benchmark::State& state)
{
	static HeadlessGLContext s_context;
	static const bool s_bContext = s_context.Initialise();
	if (!s_bContext || !s_context.MakeCurrent())
	{
		state.SkipWithError("no headless GL context");
		return false;
	}
	return true;
}

// A clock's reading in milliseconds: CLOCK_MONOTONIC for wall time, CLOCK_THREAD_CPUTIME_ID for the
// calling thread's CPU time (on a loaded machine the wall clock also counts the waits for a core).
inline double BenchSupport_ClockMs(clockid_t eClock)
{
	timespec time{};
	clock_gettime(eClock, &time);
	return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1e6;
}

inline double BenchSupport_ThreadCpuMs()
{
	return BenchSupport_ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

// The main of a benchmark that times shader compiles: the driver's shader disk cache is turned off
// (unless the caller names a cache folder) before the first GL context, which reads it once, so that
// every compile is a cold one.
inline int BenchSupport_RunWithColdShaders(int argc, char** argv)
{
	if (!std::getenv("MESA_SHADER_CACHE_DIR"))
		setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

// A private documents and caches folder under the system's temporary folder, with the current
// folder (the build folder, whose res/ is the bundle) as the bundle; removed with its contents.
class BenchFolders
{
public:
	bool Initialise(benchmark::State& state)
	{
		std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-bench-XXXXXX").string();
		if (!mkdtemp(sTemplate.data()))
		{
			state.SkipWithError("no temporary folder");
			return false;
		}
		sRoot = sTemplate;
		std::filesystem::create_directories(sRoot + "/documents");
		const std::string sBundle = std::filesystem::current_path().string();
		Folders_Set((sRoot + "/documents").c_str(), (sRoot + "/caches").c_str(), sBundle.c_str());
		return true;
	}

	~BenchFolders()
	{
		if (sRoot.empty())
			return;
		Folders_Reset();
		std::error_code error;
		std::filesystem::remove_all(sRoot, error);
	}

	std::string sRoot;
};
