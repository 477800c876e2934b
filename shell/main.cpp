// The game's executable: the application shell around the one game object, with a few flags for
// runs that are checked or recorded from outside.
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "online/EmbeddedServer.h"
#include "media/PageWarmer.h"
#include "platform/Folders.h"
#include "platform/Headless.h"
#include "platform/InstanceLock.h"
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

// On standard output when asked for with --help.
void PrintUsage(FILE* pOut)
{
	fprintf(pOut,
		"usage: zembra [--headless] [--size WxH] [--frames N [--fps N] [--screenshot FILE.png] [--report FILE]]\n"
		"              [--touch-script FILE] [--park N] [--start N]\n"
		"       zembra --help | -h | --version\n"
		"  --headless          draw off screen and play no sound (no display needed)\n"
		"  --size WxH          view size in points (default 540x960)\n"
		"  --frames N          run N frames of 60 Hz after the first, then quit\n"
		"  --fps N             with --frames: N frames a second instead of 60 (1 to 240)\n"
		"  --screenshot FILE   with --frames: save the last frame as a PNG\n"
		"  --report FILE       with --frames: write the game's state at the end as JSON\n"
		"  --touch-script FILE replay the touches of FILE (lines: ms down|move|up id x y, or ms cancel)\n"
		"  --park N            start in park N (0 to 24) instead of the park played last; a park whose\n"
		"                      files are not installed falls back to park 0 as it does in play\n"
		"  --start N           begin at start N of the park's row of starts (from 0) instead of its\n"
		"                      first, in the --park park or else the park played last\n"
		"  --help, -h          print this and quit\n"
		"  --version           print the version and quit\n");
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

// A whole decimal number from 0 to nMax, and nothing else: no sign, no leading zero.
bool ParseWhole(const char* szText, long nMax, long* pnValue)
{
	if (szText && strcmp(szText, "0") == 0)
	{
		*pnValue = 0;
		return true;
	}
	return szText && *szText != '0' && ParsePositive(szText, nMax, pnValue);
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

// A bad command line: one line that names the flag and what it takes, and where the whole list is.
int RefuseArguments(const char* szFault)
{
	fprintf(stderr, "zembra: %s; zembra --help lists every flag\n", szFault);
	return k_nUsageExitCode;
}

// What each flag that takes a value takes, for the line that refuses a bad one.
const char* ValueRange(const char* szFlag)
{
	if (strcmp(szFlag, "--frames") == 0)
		return "a whole number of frames from 1 up";
	if (strcmp(szFlag, "--fps") == 0)
		return "a whole number of frames a second from 1 to 240";
	if (strcmp(szFlag, "--park") == 0)
		return "a park number from 0 to 24";
	if (strcmp(szFlag, "--size") == 0)
		return "a view size WxH in points, each side from 1 to 8192";
	if (strcmp(szFlag, "--start") == 0)
		return "a start number of the park, from 0";
	return nullptr;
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
	// The start is checked once every flag is read: its range is the row of the park that starts.
	const char* szStart = nullptr;
	for (int i = 1; i < nArgs; ++i)
	{
		const char* szFlag = ppszArgs[i];
		const char* szValue = i + 1 < nArgs ? ppszArgs[i + 1] : nullptr;
		if (strcmp(szFlag, "--help") == 0 || strcmp(szFlag, "-h") == 0)
		{
			PrintUsage(stdout);
			return 0;
		}
		if (strcmp(szFlag, "--version") == 0)
		{
			printf("zembra %s\n", ZEMBRA_VERSION);
			return 0;
		}
		const bool bTakesValue = strcmp(szFlag, "--headless") != 0;
		const bool bKnown = !bTakesValue || ValueRange(szFlag) || strcmp(szFlag, "--screenshot") == 0 ||
			strcmp(szFlag, "--report") == 0 || strcmp(szFlag, "--touch-script") == 0;
		if (!bKnown)
			return RefuseArguments(("unknown flag \"" + std::string(szFlag) + "\"").c_str());
		if (bTakesValue && !szValue)
		{
			const char* szRange = ValueRange(szFlag);
			return RefuseArguments((std::string(szFlag) + " needs " + (szRange ? szRange : "a file name")).c_str());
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
		else if (strcmp(szFlag, "--park") == 0 && ParseWhole(szValue, k_nNumWorlds - 1, &nPark))
			StartUp_SetFirstPark(int32_t(nPark));
		else if (strcmp(szFlag, "--start") == 0)
			szStart = szValue;
		else if (strcmp(szFlag, "--size") == 0 && ParseSize(szValue, &options.view.nWidth, &options.view.nHeight))
		{
		}
		else
		{
			return RefuseArguments(
				(std::string(szFlag) + " takes " + ValueRange(szFlag) + ", not \"" + szValue + "\"").c_str());
		}
		i += bTakesValue ? 1 : 0;
	}
	// A picture or a report of "the end", and a simulated frame rate, need a run that ends by itself.
	if (options.nFrames == 0)
	{
		const char* szNeedsFrames = nullptr;
		if (!options.sSavePng.empty())
			szNeedsFrames = "--screenshot";
		else if (report.szPath)
			szNeedsFrames = "--report";
		else if (bFps)
			szNeedsFrames = "--fps";
		if (szNeedsFrames)
			return RefuseArguments((std::string(szNeedsFrames) + " needs --frames N, a run that ends by itself").c_str());
	}
	if (szStart)
	{
		// Without --park the park played last starts: the options file names it.
		const int32_t nPark = StartUp_FirstParkAsked() >= 0 ? StartUp_FirstParkAsked() : OptionsFile_LastPark();
		const long nLast = g_pWorldInfo[nPark].nNumStartPositions - 1;
		long nStart = 0;
		if (!ParseWhole(szStart, nLast, &nStart))
			return RefuseArguments(("--start takes a start number from 0 to " + std::to_string(nLast) + " of park " +
				std::to_string(nPark) + ", not \"" + szStart + "\"")
					.c_str());
		StartUp_SetFirstStart(nPark, int32_t(nStart));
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

	if (!bHeadless && !Headless_HasDisplay())
	{
		fprintf(stderr, "zembra: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
						"--headless runs without one\n");
		return 1;
	}
	if (bHeadless)
	{
		Headless_UseHeadlessDrivers();
		// Nobody is there to look at a browser: web pages are only noted.
		OpenUrl_SetRecording(true);
	}
	const std::string sDataProblem = Folders_DocumentsProblem();
	if (!sDataProblem.empty())
		fprintf(stderr, "zembra: cannot write the data folder %s; progress will not be saved\n", sDataProblem.c_str());
	else
	{
		long nOtherPid = 0;
		std::string sReason;
		const InstanceLockResult eLock = InstanceLock_Acquire(Folders_GetDocuments(), &nOtherPid, &sReason);
		if (eLock == InstanceLockResult::HeldByAnother)
		{
			const std::string sWho = nOtherPid > 0 ? " (process " + std::to_string(nOtherPid) + ")" : std::string();
			fprintf(stderr, "zembra: the game is already running on %s%s; one copy at a time plays on a data folder\n",
				Folders_GetDocuments(), sWho.c_str());
			return 1;
		}
		if (eLock == InstanceLockResult::Unavailable)
			fprintf(stderr, "zembra: cannot lock %s/zembra.lock (%s); a second copy started now would not be stopped\n",
				Folders_GetDocuments(), sReason.c_str());
	}
	QuitSignal_Install();
	options.pfnHasStopped = [] { return g_startUpStates.bFirstParkFailed; };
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
