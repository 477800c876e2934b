/*
 * Turns a text description of a scripted run into a recorded demonstration and judges whether it
 * shows what a mission asks. A description is parsed into a start frame, a park, a frame count and
 * touches; the park's pack is installed if it has one, and the run is played frame by frame in the
 * real game while events, gaps, volumes, crashes and respawns are collected. The recording is then
 * compressed into a block of bytes that can be written to a file. Playing borrows game globals
 * (the replay ring, the gap list, the crash option, the HUD listener) and puts them back before
 * compressing. The mission check reads the ring again, so it belongs directly after the run it
 * judges.
 */
#include "Demonstration.h"

#include "DemonstrationRules.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "media/FilePaths.h"
#include "online/StoreItems.h"
#include "online/ZipInstall.h"
#include "platform/Folders.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

namespace
{

// A mission without a file shows its start with the camera this far off the board, then settled
// behind it; a recording starts the same way.
constexpr float k_fStartCameraBack = 10.0f;
constexpr float k_fDegrees = 3.14159265f / 180.0f;

// Builds the frame from right, up and nose vectors, in that order; other code here reads up as
// m33Rotation[1] and the nose axis as [2]. The heading turns about the vertical: 0 degrees gives
// nose (0, 0, 1) and right (1, 0, 0), 90 degrees gives a nose along +x.
VL::MFrame StartFrame(float x, float y, float z, float fHeadingDegrees)
{
	const float h = fHeadingDegrees * k_fDegrees;
	const VL::Vec3 v3Nose(std::sin(h), 0.0f, std::cos(h));
	const VL::Vec3 v3Up(0.0f, 1.0f, 0.0f);
	return VL::MFrame(VL::Mat33(v3Up.Cross(v3Nose), v3Up, v3Nose), VL::Vec3(x, y, z));
}

// Reads what follows a touch's action: "here", "hud x y", or a named board point with an optional
// shift. On failure pTarget is left alone and pReason says why; the caller adds the file and line.
bool ReadTarget(std::istringstream& line, ScenarioTarget* pTarget, std::string* pReason)
{
	std::string sKind;
	line >> sKind;
	if (sKind == "here")
	{
		*pTarget = ScenarioTarget::Here();
		return true;
	}
	if (sKind == "hud")
	{
		float x = 0.0f, y = 0.0f;
		if (!(line >> x >> y))
		{
			*pReason = "a HUD point needs x and y";
			return false;
		}
		*pTarget = ScenarioTarget::Hud(x, y);
		return true;
	}
	VL::Vec3 v3Point;
	if (sKind == "tail")
		v3Point = k_v3Tail;
	else if (sKind == "nose")
		v3Point = k_v3Nose;
	else if (sKind == "centre")
		v3Point = k_v3DeckCentre;
	else if (sKind == "side")
		v3Point = k_v3DeckSide;
	else
	{
		*pReason = "unknown target '" + sKind + "'";
		return false;
	}
	float dx = 0.0f, dy = 0.0f;
	// The shift is optional: with nothing after the point's name the read fails and both values
	// stay 0. Once dx is given, dy must follow.
	if (line >> dx)
	{
		if (!(line >> dy))
		{
			*pReason = "a board point's shift needs dx and dy";
			return false;
		}
	}
	*pTarget = ScenarioTarget::Board(v3Point, VL::Vec2(dx, dy));
	return true;
}

// The caller has already taken the first word off the line to tell statements apart, so it comes
// in as sFirst and line continues with the slot. "120 0 press tail" presses slot 0 on the tail at
// frame 120. A release needs a target as well, for which "here" will do.
bool ReadTouch(const std::string& sFirst, std::istringstream& line, ScenarioTouch* pTouch, std::string* pReason)
{
	char* pEnd = nullptr;
	const long nFrame = std::strtol(sFirst.c_str(), &pEnd, 10);
	// The whole word must be a number, so "12x" fails here just like a misspelt keyword, and both
	// are reported as an unknown statement.
	if (pEnd == sFirst.c_str() || *pEnd != 0 || nFrame < 0 || nFrame >= k_nDemonstrationMostFrames)
	{
		*pReason = "unknown statement '" + sFirst + "'";
		return false;
	}
	int nSlot = -1;
	std::string sAction;
	if (!(line >> nSlot >> sAction) || nSlot < 0 || nSlot > 4)
	{
		*pReason = "a touch needs a slot 0..4 and an action";
		return false;
	}
	pTouch->nFrame = int(nFrame);
	pTouch->nSlot = nSlot;
	if (sAction == "press")
		pTouch->eAction = ScenarioAction::ePress;
	else if (sAction == "move")
		pTouch->eAction = ScenarioAction::eMove;
	else if (sAction == "release")
		pTouch->eAction = ScenarioAction::eRelease;
	else
	{
		*pReason = "unknown action '" + sAction + "'";
		return false;
	}
	return ReadTarget(line, &pTouch->target, pReason);
}

// The park's gap names, in gap-list order.
std::vector<std::string> GapNames(int nPark)
{
	std::vector<std::string> names;
	if (nPark < 0 || nPark >= k_nNumWorlds)
		return names;
	// The list ends at an entry with a negative id. An entry without a name still gets an empty
	// string, so that an index into names stays the index into the park's gap list.
	for (const GapInfo* pGap = g_pWorldInfo[nPark].pGapList; pGap && pGap->nId >= 0; ++pGap)
		names.push_back(pGap->szName ? pGap->szName : "");
	return names;
}

// A landed gap shows "<word>: <gap name>"; the longest name the message ends with is the gap.
struct GapCollector
{
	std::vector<std::string> names;
	// Indices into names in the order the messages came; a gap landed twice is here twice.
	std::vector<int> gaps;
};

// The HUD's message listener; pUser is the GapCollector given when it was registered. Messages
// that end with no known gap name are ignored.
void CollectGap(const wchar_t* szText, int, void* pUser)
{
	auto& collector = *static_cast<GapCollector*>(pUser);
	const size_t nText = std::wcslen(szText);
	int nBest = -1;
	size_t nBestLength = 0;
	for (size_t i = 0; i < collector.names.size(); ++i)
	{
		const std::string sTail = ": " + collector.names[i];
		// Skipping tails that are not longer than the best one makes the longest match win, and
		// the first of two equal names. With the names "B" and "A: B", the message "X: A: B" ends
		// with both ": B" (3 characters) and ": A: B" (6), and the second is taken.
		if (sTail.size() > nText || sTail.size() <= nBestLength)
			continue;
		bool bSame = true;
		// The cast to unsigned char keeps a name's byte above 127 from becoming a negative value
		// where char is signed, which would never equal the message's character.
		for (size_t k = 0; k < sTail.size() && bSame; ++k)
			bSame = szText[nText - sTail.size() + k] == wchar_t(static_cast<unsigned char>(sTail[k]));
		if (bSame)
		{
			nBest = int(i);
			nBestLength = sTail.size();
		}
	}
	if (nBest >= 0)
		collector.gaps.push_back(nBest);
}

// Keeps tricks and grinds with their ids, and the two endings of a combination, which carry their
// code in the kind field and id 0. Demonstration_CountedCombos relies on these endings to cut the
// list into combinations; all other events are dropped.
void CollectEvent(uint64_t nEvent, void* pUser)
{
	const uint8_t nKind = ReplayEvent_Kind(nEvent);
	auto* pEvents = static_cast<std::vector<DemonstrationEvent>*>(pUser);
	if (nKind == k_nReplayEventTrick || nKind == k_nReplayEventGrind)
		pEvents->push_back({nKind, ReplayEvent_Id(nEvent)});
	else if (ReplayEvent_Code(nEvent) == k_nReplayComboLanded || ReplayEvent_Code(nEvent) == k_nReplayComboLost)
		pEvents->push_back({ReplayEvent_Code(nEvent), 0});
}

// The names of the park's volumes that hold the point.
std::vector<std::string> VolumesAt(const VL::Vec3& v3Point)
{
	std::vector<std::string> names;
	if (g_pWorld == nullptr)
		return names;
	for (int i = 0; i < g_pWorld->nVolumeCount; ++i)
	{
		const World::Volume& volume = g_pWorld->pVolumes[i];
		if (volume.szName && World_IsInsideVolume(volume, v3Point, 1.0f))
			names.emplace_back(volume.szName);
	}
	return names;
}

// The board at the start frame, still, and the camera settled behind it, as the game shows the
// start of a mission that has no demonstration.
void PlaceAtStart(VL::DynamicObjectSkateboard& body, const VL::MFrame& start)
{
	body.Clear();
	body.SetFrame(start);
	if (Camera* pCamera = g_pCamera)
	{
		// The eye starts 10 units from the board along the start frame's nose axis, and the anchor
		// gets the same point, so that SettleBehind begins from a state that depends on the start
		// frame and not on where the camera was before.
		const VL::Vec3 v3Eye = start.v3Translation + start.m33Rotation[2] * k_fStartCameraBack;
		pCamera->transform = VL::MFrame(start.m33Rotation, v3Eye);
		pCamera->v3Anchor = v3Eye;
		pCamera->LeaveSpecialViews();
		pCamera->SettleBehind(&body);
	}
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	g_game.UpdateViewAndProjection();
}

}   // namespace

// Reads one statement per line and stops at the first error, reported as "path:line: reason". A
// repeated start, park or frames statement replaces the earlier one, while touches add up in file
// order. The park may be left out; the start and the frames may not.
bool Demonstration_ReadDescription(const std::string& sPath, DemonstrationDescription* pDescription,
	std::string* pError)
{
	std::ifstream file(sPath);
	if (!file)
	{
		*pError = sPath + ": cannot be read";
		return false;
	}
	// Filled locally and moved out only at the end, so a failed read leaves the caller's
	// description as it was.
	DemonstrationDescription description;
	bool bStart = false;
	std::string sText;
	int nLine = 0;
	while (std::getline(file, sText))
	{
		// Counted before blank and comment lines are skipped, so the number in an error is the
		// line's real place in the file.
		++nLine;
		const size_t nComment = sText.find('#');
		if (nComment != std::string::npos)
			sText.erase(nComment);
		std::istringstream line(sText);
		std::string sFirst;
		if (!(line >> sFirst))
			continue;
		std::string sReason;
		if (sFirst == "start")
		{
			float x = 0.0f, y = 0.0f, z = 0.0f, h = 0.0f;
			if (line >> x >> y >> z >> h)
			{
				description.start = StartFrame(x, y, z, h);
				bStart = true;
			}
			else
			{
				sReason = "start needs x, y, z and a heading";
			}
		}
		else if (sFirst == "park")
		{
			if (!(line >> description.nPark) || description.nPark < 0 || description.nPark >= k_nNumWorlds)
				sReason = "park must be 0.." + std::to_string(k_nNumWorlds - 1);
		}
		else if (sFirst == "frames")
		{
			if (!(line >> description.nFrames) || description.nFrames < 1 ||
				description.nFrames > k_nDemonstrationMostFrames)
				sReason = "frames must be 1.." + std::to_string(k_nDemonstrationMostFrames);
		}
		else
		{
			ScenarioTouch touch;
			if (ReadTouch(sFirst, line, &touch, &sReason))
				description.touches.push_back(touch);
		}
		std::string sRest;
		// A word left over after a complete statement is an error, such as the 7 in "park 0 7".
		// The test for an empty reason keeps the first reason found from being replaced.
		if (sReason.empty() && (line >> sRest))
			sReason = "unexpected '" + sRest + "'";
		if (!sReason.empty())
		{
			*pError = sPath + ":" + std::to_string(nLine) + ": " + sReason;
			return false;
		}
	}
	// A frames statement that was accepted is at least 1, so 0 here means that there was none.
	if (!bStart || description.nFrames == 0)
	{
		*pError = sPath + ": a description needs its start and its frames";
		return false;
	}
	*pDescription = std::move(description);
	return true;
}

std::vector<DemonstrationEvent> Demonstration_Events(const Replay& replay)
{
	std::vector<DemonstrationEvent> events;
	Replay_ForEachEvent(replay, CollectEvent, &events);
	return events;
}

// The park numbers have holes, so the names are listed by number; an empty string means that the
// park has no folder.
std::string Demonstration_Folder(int nPark)
{
	switch (nPark)
	{
	case 0:
		return "skatepark";
	case 1:
		return "inbound";
	case 2:
		return "schoolyard";
	case 3:
		return "warehouse";
	case 4:
		return "doubleinfinity";
	case 5:
		return "factory";
	case 11:
		return "valley";
	case 15:
		return "mondoramp";
	case 18:
		return "alley";
	case 20:
		return "lovepark";
	case 22:
		return "havasu";
	case 24:
		return "quillan";
	default:
		return "";
	}
}

namespace
{

// The packs this program has unpacked, each in a folder of its own under one folder that goes when
// the program ends.
class UnpackedPacks
{
public:
	~UnpackedPacks()
	{
		if (!sRoot.empty())
		{
			std::error_code error;
			// The overload with an error code does not throw, which matters in a destructor that
			// runs while the program ends. The test above keeps it from running when nothing was
			// ever unpacked.
			std::filesystem::remove_all(sRoot, error);
		}
	}

	// The folder holding the pack's files, unpacked by the job's rules; empty when it does not install.
	std::string Get(const std::string& sPack, const ZipInstallJob& job)
	{
		const auto found = folders.find(sPack);
		if (found != folders.end())
			return found->second;
		if (sRoot.empty())
		{
			std::error_code error;
			// The process id in the name keeps programs that run at the same time out of each
			// other's folders.
			sRoot = (std::filesystem::temp_directory_path(error) / ("zembra-packs-" + std::to_string(getpid()))).string();
		}
		// Only the target folder differs from the caller's job; the archive and the list of files
		// stay the same.
		ZipInstallJob unpack = job;
		unpack.sFolder = sRoot + "/" + sPack;
		std::error_code error;
		std::filesystem::create_directories(unpack.sFolder, error);
		if (error || !ZipInstall_Run(unpack))
			return "";
		// Remembered only after a successful install, so a pack that failed is tried again on the
		// next call.
		return folders[sPack] = unpack.sFolder;
	}

private:
	std::string sRoot;
	std::map<std::string, std::string> folders;
};

std::string UnpackedPack(const std::string& sPack, const ZipInstallJob& job)
{
	// Static, so that one cache serves every call and its destructor removes the folder at a
	// normal program end.
	static UnpackedPacks s_packs;
	return s_packs.Get(sPack, job);
}

}   // namespace

bool Demonstration_InstallPark(int nPark, std::string* pError)
{
	if (nPark < 0 || nPark >= k_nNumWorlds)
	{
		*pError = "no park " + std::to_string(nPark);
		return false;
	}
	// A negative pack id means that the park comes without a pack, so there is nothing to install.
	if (g_pWorldInfo[nPark].nContentPackId < 0)
		return true;
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	if (pPack == nullptr || pPack->szPackName == nullptr)
	{
		*pError = "park " + std::to_string(nPark) + " has no pack";
		return false;
	}
	// The archive the local storage serves, as the build wrote it.
	const std::string sArchive =
		std::string(Folders_GetBundle()) + "/res/storage/zembra-dlc/" + pPack->szPackName + ".zip";
	const char* szSupport = GetSupportPath(pPack->szPackName);
	const std::string sSupport = szSupport ? szSupport : "";
	// The support folder is taken from the pack's own support path by cutting at the last slash:
	// "/a/b/pack" gives "/a/b". A null path becomes an empty string, which has no slash and ends
	// in the error below.
	const size_t nSlash = sSupport.find_last_of('/');
	if (nSlash == std::string::npos)
	{
		*pError = "no support folder to install park " + std::to_string(nPark) + " into";
		return false;
	}
	ZipInstallJob job;
	job.sArchivePath = sArchive;
	job.sFolder = sSupport.substr(0, nSlash);
	for (const char* const* p = pPack->ppszFiles; p != nullptr && *p != nullptr; ++p)
		job.files.push_back(*p);
	// A check plays hundreds of runs, each in a game started afresh in folders of its own, and
	// unpacking the archive again for each was most of a run's cost. The pack is unpacked once per
	// program, as the download unpacks it, and each later install links those files into place.
	std::string sUnpacked = UnpackedPack(pPack->szPackName, job);
	if (sUnpacked.empty())
	{
		*pError = sArchive + ": park " + std::to_string(nPark) + "'s pack does not install (is it built?)";
		return false;
	}
	for (const std::string& sFile : job.files)
	{
		const std::filesystem::path to = std::filesystem::path(job.sFolder) / sFile;
		std::error_code error;
		// A file already in place is kept as it is, so installing the same park again does no
		// work.
		if (std::filesystem::exists(to, error))
			continue;
		// A hard link cannot cross file systems, so a failed link falls back to a copy, and error
		// then tells of the copy alone. A linked file shares its data with the unpacked one:
		// changing it in place would change it for later installs too.
		std::filesystem::create_hard_link(std::filesystem::path(sUnpacked) / sFile, to, error);
		if (error)
			std::filesystem::copy_file(std::filesystem::path(sUnpacked) / sFile, to, error);
		if (error)
		{
			*pError = to.string() + ": " + error.message();
			return false;
		}
	}
	return true;
}

// Plays the description from a fresh start and fills pRun. Without stopWhen all frames are played;
// with it, the run may end after any frame. The block is filled only on success, so the result
// must be checked before pRun is used.
bool Demonstration_Play(const DemonstrationDescription& description, DemonstrationRun* pRun, std::string* pError,
	const DemonstrationStop& stopWhen)
{
	Scenario scenario;
	std::string sInstallError;
	// The scenario's hook reports failure only as false, so the reason is kept in sInstallError,
	// which is preferred over the general message below.
	scenario.beforeParkLoads = [&]() { return Demonstration_InstallPark(description.nPark, &sInstallError); };
	if (!scenario.Start(k_nDemonstrationSeed, description.nPark))
	{
		*pError = sInstallError.empty() ? "the game did not start in park " + std::to_string(description.nPark)
										: sInstallError;
		return false;
	}
	if (!Replay_InitialiseBuffers())
	{
		*pError = "no replay buffers";
		return false;
	}
	// The game records play into its own ring, as it does from start-up on.
	Replay* const pReplayBefore = g_game.pReplay;
	g_game.pReplay = &g_buffer;
	// The park's gaps, as the game's park-loading step sets them, so that the run lands them.
	const GapInfo* const pGapsBefore = g_pGapList;
	const int nGapsBefore = g_nNumGaps;
	g_pGapList = g_pWorldInfo[description.nPark].pGapList;
	g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	VL::DynamicObjectSkateboard& body = scenario.Body();
	const uint8_t nCrashOptionBefore = g_game.bCrashCam;
	g_game.bCrashCam = description.bCrashOption ? 1 : 0;
	PlaceAtStart(body, description.start);
	Replay::Reset();
	// Taken after the camera has settled and before the first frame, because the recording's
	// header needs the camera's starting place. Without a camera the board's start stands in.
	const VL::Vec3 v3Camera = g_pCamera ? g_pCamera->transform.v3Translation : description.start.v3Translation;
	GapCollector gaps;
	gaps.names = GapNames(description.nPark);
	Hud_SetMessageListener(CollectGap, &gaps);
	// A respawn (after a bail, or the reset button) puts the board back at the park's respawn
	// point and starts the recording again: counted, so that the run can say so.
	// Each run starts with none, as a run the game starts does: the count goes into the
	// recording's header, so one run's bail would otherwise change every later run's file.
	g_nNumRespawns = 0;
	int nRespawns = 0;
	int nFirstRespawnFrame = -1;
	pRun->nFirstCrashFrame = -1;
	// A changed byte count is the cheap sign that the recorded events changed; only then is the
	// event list read again.
	int32_t nTrickBytes = g_buffer.nTrickBytes;
	std::vector<std::vector<std::string>> eventVolumes;
	std::vector<std::string> passed;
	for (int nFrame = 0; nFrame < description.nFrames; ++nFrame)
	{
		const int32_t nBefore = g_nNumRespawns;
		scenario.Frame(description.touches);
		// An event comes when the game names a trick or a grind, often only as the board lands: it
		// is placed in every volume the board passed through since the event before it, which holds
		// the rail it slid along or the stairs it flew over.
		for (std::string& sVolume : VolumesAt(body.frame.v3Translation))
			if (std::find(passed.begin(), passed.end(), sVolume) == passed.end())
				passed.push_back(std::move(sVolume));
		if (g_buffer.nTrickBytes != nTrickBytes)
		{
			nTrickBytes = g_buffer.nTrickBytes;
			std::vector<DemonstrationEvent> events = Demonstration_Events(g_buffer);
			// Taken before the list may be moved into pRun, since a moved-from vector's size
			// cannot be relied on.
			const size_t nEvents = events.size();
			if (stopWhen)
				pRun->events = std::move(events);
			// Fewer events than before means that the recording began again, so the volumes noted
			// for the old events no longer belong to anything.
			if (nEvents < eventVolumes.size())
				eventVolumes.clear();
			// Resizing fills only the new places. With 2 events known and 4 now recorded, entries
			// 0 and 1 keep their volumes and entries 2 and 3 both get the volumes passed since the
			// last change.
			eventVolumes.resize(nEvents, passed);
			// Starts again from the volumes the board is in now, not from none, so that the next
			// event also has the place where its stretch began.
			passed = VolumesAt(body.frame.v3Translation);
		}
		if (g_game.bCrashed && pRun->nFirstCrashFrame < 0)
			pRun->nFirstCrashFrame = nFrame;
		if (g_nNumRespawns != nBefore)
		{
			++nRespawns;
			if (nFirstRespawnFrame < 0)
				nFirstRespawnFrame = nFrame;
		}
		if (stopWhen)
		{
			// stopWhen sees the run as it stands after this frame. The block and the event volumes
			// are not filled yet, and nFrames counts played frames here, so it is 1 after frame 0.
			pRun->gaps = gaps.gaps;
			pRun->nRespawns = nRespawns;
			pRun->nFirstRespawnFrame = nFirstRespawnFrame;
			pRun->v3End = body.frame.v3Translation;
			pRun->v3EndUp = body.frame.m33Rotation[1];
			pRun->nFrames = nFrame + 1;
			if (stopWhen(*pRun))
				break;
		}
	}
	pRun->nRespawns = nRespawns;
	pRun->nFirstRespawnFrame = nFirstRespawnFrame;
	g_game.bCrashCam = nCrashOptionBefore;
	// The listener holds a pointer to the local gaps, so it must be gone before this function
	// returns. The other globals are restored here too, ahead of the return for an empty
	// recording.
	Hud_SetMessageListener(nullptr, nullptr);
	g_pGapList = pGapsBefore;
	g_nNumGaps = nGapsBefore;

	g_game.pReplay = pReplayBefore;
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	if (pHeader == nullptr)
	{
		*pError = k_szDemonstrationNothingRecorded;
		return false;
	}
	VL::EulerAngles angles;
	angles.Initialise(description.start.m33Rotation);
	const VL::Vec3& p = description.start.v3Translation;
	const float afStart[3] = {p.x, p.y, p.z};
	const float afAngles[3] = {angles.x, angles.y, angles.z};
	const float afCamera[3] = {v3Camera.x, v3Camera.y, v3Camera.z};
	// The header's start is overwritten with the described position, angles and camera. This has
	// to happen before the block is copied below, or the stored bytes would lack it.
	std::memcpy(pHeader->afStartPosition, afStart, sizeof(afStart));
	std::memcpy(pHeader->afStartAngles, afAngles, sizeof(afAngles));
	std::memcpy(pHeader->afStartCameraPosition, afCamera, sizeof(afCamera));
	const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pHeader);
	pRun->block.assign(pBytes, pBytes + Replay_GetStoredLength(pHeader));
	pRun->events = Demonstration_Events(g_buffer);
	// Keeps one entry per event, so that an index into events also fits eventVolumes.
	eventVolumes.resize(pRun->events.size());
	pRun->eventVolumes = std::move(eventVolumes);
	pRun->gaps = gaps.gaps;
	pRun->v3End = body.frame.v3Translation;
	pRun->v3EndUp = body.frame.m33Rotation[1];
	// The count now comes from the recording itself, which can be shorter than the frames played
	// when a respawn began it again.
	pRun->nFrames = g_buffer.nFrames;
	return true;
}

// Empty when the run had no respawn. With 3 respawns, the first at frame 120, the text says "at
// frame 120 (3 times in all)".
std::string Demonstration_RespawnNote(const std::string& sDescription, const DemonstrationRun& run)
{
	if (run.nRespawns == 0)
		return "";
	std::string sNote = sDescription;
	sNote += ": the board was put back at the park's respawn at frame ";
	sNote += std::to_string(run.nFirstRespawnFrame);
	if (run.nRespawns > 1)
	{
		sNote += " (";
		sNote += std::to_string(run.nRespawns);
		sNote += " times in all)";
	}
	sNote += ", after a bail or the reset button: the recording would hold only the run after it";
	return sNote;
}

// Cuts the events at each combination's ending and counts the landed ones that suit the mission.
// With nTrickA 5 and no other match, the events trick 5, landed, trick 5, trick 7, landed, trick
// 5, lost give 1 for a trick mission, as only the first combination is that trick alone, and 2 for
// a grind mission. Events after the last ending are not counted.
int Demonstration_CountedCombos(const MissionInfo& mission, const std::vector<DemonstrationEvent>& events)
{
	const bool bTricks = mission.eType == eMissionOllie || mission.eType == eMissionShoveIt ||
		mission.eType == eMissionKickflip || mission.eType == eMissionTrickCount;
	if (!bTricks && mission.eType != eMissionGrindCount)
		return 0;
	auto isCounted = [&](const DemonstrationEvent& event) {
		return event.nId == mission.nTrickA || event.nId == mission.nTrickB;
	};
	int nCounted = 0;
	size_t nComboStart = 0;
	for (size_t i = 0; i < events.size(); ++i)
	{
		const DemonstrationEvent& end = events[i];
		if (end.nKind != k_nReplayComboLanded && end.nKind != k_nReplayComboLost)
			continue;
		const auto first = events.begin() + std::ptrdiff_t(nComboStart);
		const auto last = events.begin() + std::ptrdiff_t(i);
		// Moved on for lost combinations too, or their tricks would be counted into the next one.
		nComboStart = i + 1;
		if (end.nKind != k_nReplayComboLanded)
			continue;
		// The length is tested first, so an empty combination never has its first event looked at.
		// The kind is tested because a grind could carry the same id.
		if (bTricks)
			nCounted += last - first == 1 && first->nKind == k_nReplayEventTrick && isCounted(*first) ? 1 : 0;
		else
			nCounted += std::any_of(first, last, isCounted) ? 1 : 0;
	}
	return nCounted;
}

// Two tests in turn: the mission's own count of what it needs, then the rule for its demonstration
// file. The events come from g_buffer but the volumes and gaps from run, so run must be the latest
// one played, and nPark its park.
bool Demonstration_ShowsMission(int nPark, const MissionInfo& mission, const DemonstrationRun& run,
	std::string* pReason)
{
	const std::vector<DemonstrationEvent> events = Demonstration_Events(g_buffer);
	const int nCounted = Demonstration_CountedCombos(mission, events);
	switch (mission.eType)
	{
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
		if (nCounted < 1)
		{
			*pReason = "no landed combination that is the tutorial's trick " + std::to_string(mission.nTrickA);
			return false;
		}
		break;
	case eMissionTrickCount:
	case eMissionGrindCount:
		if (nCounted < mission.nRequiredCount)
		{
			*pReason = "the mission counts " + std::to_string(nCounted) + " landed combinations of the " +
				std::to_string(mission.nRequiredCount) + " it needs";
			return false;
		}
		break;
	case eMissionFollowLeader:
	case eMissionRepeatGhost:
		// A follow mission matches the player on the ghost's grinds alone, a repeat mission on its
		// tricks and grinds.
		if (MissionState_CountGhostTricks(g_buffer, mission.eType == eMissionFollowLeader) < 1)
		{
			*pReason = mission.eType == eMissionFollowLeader ? "no grind the ghost can be followed on"
															 : "no trick the ghost can be matched on";
			return false;
		}
		break;
	// Other mission types have no count to meet and depend on the rule alone.
	default:
		break;
	}
	const DemonstrationRule* pRule =
		mission.szDemoFile ? DemonstrationRules_Find(nPark, mission.szDemoFile) : nullptr;
	// A mission without a demonstration file, or one whose file has no rule, fails here instead of
	// passing unchecked.
	if (pRule == nullptr)
	{
		*pReason = "the mission has no rule of what its demonstration shows";
		return false;
	}
	// The gap indices in run refer to this same list of names, in the order CollectGap matched
	// them.
	return DemonstrationRule_Holds(*pRule, events, run.eventVolumes, run.gaps, GapNames(nPark), pReason);
}

bool Demonstration_Write(const std::string& sPath, const DemonstrationRun& run)
{
	// The block goes out exactly as Demonstration_Play stored it, with the start already in its
	// header.
	return DemonstrationFile_Write(sPath.c_str(), run.block.data(), run.block.size());
}
