// The game's executable: the application shell around the one game object, with a few flags for
// runs that are checked or recorded from outside.
#include "game/frame/Game.h"
#include "game/frame/StartUp.h"
#include "online/EmbeddedServer.h"
#include "media/PageWarmer.h"
#include "platform/Headless.h"
#include "platform/OpenUrl.h"
#include "platform/QuitSignal.h"
#include "shell/RunReport.h"
#include "shell/Shell.h"
#include "shell/TouchScript.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

constexpr int k_nUsageExitCode = 2;
// Far beyond any screen; keeps the framebuffer's byte count well inside an int.
constexpr long k_nMaxViewSide = 8192;
// The fastest display a run of fixed frames simulates.
constexpr long k_nMaxFramesPerSecond = 240;

// On standard output when asked for with --help, on standard error after a bad command line.
void PrintUsage(FILE* pOut = stderr)
{
	fprintf(pOut,
		"usage: zembra [--headless] [--size WxH] [--frames N [--fps N] [--screenshot FILE.png] [--report FILE]]\n"
		"              [--touch-script FILE] [--park N]\n"
		"       zembra --help\n"
		"  --headless          draw off screen and play no sound (no display needed)\n"
		"  --size WxH          view size in points (default 540x960)\n"
		"  --frames N          run N frames of 60 Hz after the first, then quit\n"
		"  --fps N             with --frames: N frames a second instead of 60 (1 to 240)\n"
		"  --screenshot FILE   with --frames: save the last frame as a PNG\n"
		"  --report FILE       with --frames: write the game's state at the end as JSON\n"
		"  --touch-script FILE replay the touches of FILE (lines: ms down|move|up id x y, or ms cancel)\n"
		"  --park N            start in park N (0 to 24) instead of the park played last; a park whose\n"
		"                      files are not installed falls back to park 0 as it does in play\n"
		"  --help              print this and quit\n");
}

// A whole decimal number from 1 to nMax, and nothing else.
bool ParsePositive(const char* szText, long nMax, long* pnValue)
{
	if (!szText || *szText < '0' || *szText > '9')
		return false;
	char* szEnd = nullptr;
	errno = 0;
	const long nValue = strtol(szText, &szEnd, 10);
	if (errno != 0 || *szEnd != '\0' || nValue < 1 || nValue > nMax)
		return false;
	*pnValue = nValue;
	return true;
}

bool ParseSize(const char* szText, int* pnWidth, int* pnHeight)
{
	const char* szX = szText ? strchr(szText, 'x') : nullptr;
	if (!szX)
		return false;
	const std::string sWidth(szText, szX);
	long nWidth = 0;
	long nHeight = 0;
	if (!ParsePositive(sWidth.c_str(), k_nMaxViewSide, &nWidth) || !ParsePositive(szX + 1, k_nMaxViewSide, &nHeight))
		return false;
	*pnWidth = int(nWidth);
	*pnHeight = int(nHeight);
	return true;
}

bool ReadTouchScript(const char* szPath, std::vector<TouchScriptEvent>* pEvents)
{
	std::ifstream file(szPath, std::ios::binary);
	if (!file)
	{
		fprintf(stderr, "zembra: cannot read the touch script %s\n", szPath);
		return false;
	}
	std::ostringstream text;
	text << file.rdbuf();
	std::string sError;
	if (!TouchScript_Parse(text.str(), pEvents, &sError))
	{
		fprintf(stderr, "zembra: %s: %s\n", szPath, sError.c_str());
		return false;
	}
	return true;
}

struct ReportRequest
{
	const char* szPath = nullptr;
	bool bWritten = false;
};

void WriteReportAtRunEnd(int nFramesRun, void* pUser)
{
	ReportRequest* pRequest = static_cast<ReportRequest*>(pUser);
	pRequest->bWritten = RunReport_Write(pRequest->szPath, nFramesRun);
}

}

int main(int nArgs, char** ppszArgs)
{
	// Before anything of the game opens SQLite, which fixes its settings for good.
	if (!EmbeddedServer_ConfigureSqlite())
		fprintf(stderr, "zembra: SQLite started before its settings were made; the local server runs without them\n");
	ShellRunOptions options;
	bool bHeadless = false;
	ReportRequest report;
	const char* szTouchScript = nullptr;
	bool bFps = false;
	for (int i = 1; i < nArgs; ++i)
	{
		const char* szFlag = ppszArgs[i];
		const char* szValue = i + 1 < nArgs ? ppszArgs[i + 1] : nullptr;
		if (strcmp(szFlag, "--help") == 0)
		{
			PrintUsage(stdout);
			return 0;
		}
		const bool bTakesValue = strcmp(szFlag, "--headless") != 0;
		if (bTakesValue && !szValue)
		{
			PrintUsage();
			return k_nUsageExitCode;
		}
		long nFrames = 0;
		long nPark = 0;
		long nFps = 0;
		if (strcmp(szFlag, "--headless") == 0)
			bHeadless = true;
		else if (strcmp(szFlag, "--frames") == 0 && ParsePositive(szValue, INT_MAX, &nFrames))
			options.nFrames = int(nFrames);
		else if (strcmp(szFlag, "--fps") == 0 && ParsePositive(szValue, k_nMaxFramesPerSecond, &nFps))
		{
			options.nFramesPerSecond = int(nFps);
			bFps = true;
		}
		else if (strcmp(szFlag, "--screenshot") == 0)
			options.sSavePng = szValue;
		else if (strcmp(szFlag, "--report") == 0)
			report.szPath = szValue;
		else if (strcmp(szFlag, "--touch-script") == 0)
			szTouchScript = szValue;
		else if (strcmp(szFlag, "--park") == 0 && strcmp(szValue, "0") == 0)
			StartUp_SetFirstPark(0);
		else if (strcmp(szFlag, "--park") == 0 && ParsePositive(szValue, k_nNumWorlds - 1, &nPark))
			StartUp_SetFirstPark(int32_t(nPark));
		else if (strcmp(szFlag, "--size") == 0 && ParseSize(szValue, &options.view.nWidth, &options.view.nHeight))
		{
		}
		else
		{
			PrintUsage();
			return k_nUsageExitCode;
		}
		i += bTakesValue ? 1 : 0;
	}
	// A picture or a report of "the end", and a simulated frame rate, need a run that ends by itself.
	if ((!options.sSavePng.empty() || report.szPath || bFps) && options.nFrames == 0)
	{
		PrintUsage();
		return k_nUsageExitCode;
	}
	if (szTouchScript && !ReadTouchScript(szTouchScript, &options.touchScript))
		return k_nUsageExitCode;
	// A run of counted frames plays the same however busy the machine is: its loads take counted
	// shares a call, not as much as a few milliseconds of wall time allow, so a park is ready at the
	// same frame on every run and a touch script meets the same board.
	if (options.nFrames > 0)
	{
		PageWarmer::s_nMicrosecondsPerCall = 0;
		World::s_nTextureMicrosecondsPerCall = 0;
		World::s_nLargeParkMicrosecondsPerCall = 0;
	}

	if (bHeadless)
	{
		Headless_UseHeadlessDrivers();
		// Nobody is there to look at a browser: web pages are only noted.
		OpenUrl_SetRecording(true);
	}
	QuitSignal_Install();
	if (report.szPath)
	{
		options.pfnOnRunEnd = WriteReportAtRunEnd;
		options.pRunEndUser = &report;
	}
	const int nResult = Shell_Run(&g_game, options);
	// A run whose report is missing has not done what it was asked.
	if (nResult == 0 && report.szPath && !report.bWritten)
		return 1;
	return nResult;
}
