// demorec: records missions' demonstration runs on the real game. Each description
// (<stem>.touch) is played in the first park and its recording written beside it as <stem>.bin,
// the file a mission names. A developer records or re-records a file and commits both.
//
//   demorec content/missions/skatepark/m003.touch [more.touch ...]

#include "Demonstration.h"

#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"

#include "platform/HeadlessGLContext.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

const char* KindName(uint8_t nKind)
{
	return nKind == k_nReplayEventGrind ? "grind" : "trick";
}

}   // namespace

int main(int nArgs, char** ppArgs)
{
	if (nArgs < 2)
	{
		std::fprintf(stderr, "usage: demorec DESCRIPTION.touch...\n");
		return 2;
	}
	HeadlessGLContext context;
	if (!context.Initialise())
		return 1;
	int nFailed = 0;
	for (int i = 1; i < nArgs; ++i)
	{
		const std::string sDescription = ppArgs[i];
		const size_t nDot = sDescription.rfind(".touch");
		if (nDot == std::string::npos || nDot + 6 != sDescription.size())
		{
			std::fprintf(stderr, "demorec: %s: not a .touch description\n", sDescription.c_str());
			++nFailed;
			continue;
		}
		const std::string sOut = sDescription.substr(0, nDot) + ".bin";
		std::string sError;
		DemonstrationDescription description;
		DemonstrationRun run;
		const auto start = std::chrono::steady_clock::now();
		if (!Demonstration_ReadDescription(sDescription, &description, &sError) ||
			!Demonstration_Play(description, &run, &sError))
		{
			std::fprintf(stderr, "demorec: %s\n", sError.c_str());
			++nFailed;
			continue;
		}
		if (!Demonstration_Write(sOut, run))
		{
			std::fprintf(stderr, "demorec: %s: cannot be written\n", sOut.c_str());
			++nFailed;
			continue;
		}
		const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		std::printf("%s: %d frames, %zu bytes, ends at (%.2f, %.2f, %.2f), %.2f s;", sOut.c_str(), run.nFrames,
			run.block.size(), double(run.v3End.x), double(run.v3End.y), double(run.v3End.z), fSeconds);
		for (const DemonstrationEvent& event : run.events)
			std::printf(" %s %d", KindName(event.nKind), event.nId);
		// What a follow mission (grinds alone) and a copy mission would count of it.
		std::printf("; counted %d, grinds %d\n", MissionState_CountGhostTricks(g_buffer, false),
			MissionState_CountGhostTricks(g_buffer, true));
	}
	context.Finalise();
	return nFailed == 0 ? 0 : 1;
}
