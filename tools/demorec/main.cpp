// demorec: records missions' demonstration runs on the real game. Each description
// (<stem>.touch) is played in its park (a downloadable park installed from the pack archive the
// build made, as the park list installs it) and its recording written beside it as <stem>.bin, the
// file a mission names. A developer records or re-records a file and commits both; the line
// printed per file says what the run did (its tricks, grinds and gaps) and whether it shows what
// its mission asks for. A run the game put back at the park's respawn (a bail) writes nothing: it
// says so, and demorec ends with a failure.
//
//   demorec content/missions/skatepark/m003.touch [more.touch ...]

#include "Demonstration.h"
#include "DemonstrationRules.h"

#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "world/WorldInfo.h"

#include "platform/HeadlessGLContext.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace
{

const char* KindName(uint8_t nKind)
{
	switch (nKind)
	{
	case k_nReplayEventGrind:
		return "grind";
	case k_nReplayComboLanded:
		return "landed";
	case k_nReplayComboLost:
		return "lost";
	default:
		return "trick";
	}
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
			const std::string sRespawn = Demonstration_RespawnNote(sDescription, run);
			if (!sRespawn.empty())
				std::fprintf(stderr, "demorec: %s\n", sRespawn.c_str());
			++nFailed;
			continue;
		}
		// A run that bailed was put back at the respawn and recorded again from there: it is not
		// the described run, and writing it would replace a good recording with its tail.
		const std::string sRespawn = Demonstration_RespawnNote(sDescription, run);
		if (!sRespawn.empty())
		{
			std::fprintf(stderr, "demorec: %s; %s not written\n", sRespawn.c_str(), sOut.c_str());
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
		for (size_t e = 0; e < run.events.size(); ++e)
		{
			const DemonstrationEvent& event = run.events[e];
			if (event.nKind == k_nReplayComboLanded || event.nKind == k_nReplayComboLost)
			{
				std::printf(" %s;", KindName(event.nKind));
				continue;
			}
			std::printf(" %s %d", KindName(event.nKind), event.nId);
			// The park's volumes it was done in, which a rule may name as its feature.
			for (const std::string& sVolume : run.eventVolumes[e])
				std::printf(" @%s", sVolume.c_str());
		}
		for (int nGap : run.gaps)
			std::printf(" gap %d", nGap);
		// What a follow mission (grinds alone) and a copy mission would count of it.
		std::printf("; counted %d, grinds %d", MissionState_CountGhostTricks(g_buffer, false),
			MissionState_CountGhostTricks(g_buffer, true));
		// The mission that names this file, and whether the run shows it.
		const size_t nSlash = sOut.find_last_of('/');
		const std::string sFile = nSlash == std::string::npos ? sOut : sOut.substr(nSlash + 1);
		const WorldInfo& park = g_pWorldInfo[description.nPark];
		const MissionInfo* pMission = nullptr;
		for (int m = 0; m < park.nNumMissions && !pMission; ++m)
			if (park.pMissionList[m].szDemoFile && sFile == park.pMissionList[m].szDemoFile)
				pMission = &park.pMissionList[m];
		if (pMission && (pMission->eType == eMissionTrickCount || pMission->eType == eMissionGrindCount))
			std::printf("; the mission counts %d of %d", Demonstration_CountedCombos(*pMission, run.events),
				pMission->nRequiredCount);
		std::string sReason;
		if (pMission == nullptr)
			std::printf("; no mission names it\n");
		else if (Demonstration_ShowsMission(description.nPark, *pMission, run, &sReason))
			std::printf("; shows its mission\n");
		else
			std::printf("; DOES NOT SHOW ITS MISSION: %s\n", sReason.c_str());
	}
	context.Finalise();
	return nFailed == 0 ? 0 : 1;
}
