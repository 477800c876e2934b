// A park's starts ridden as a player rides from them: the board put down at the start as a respawn
// leaves it (standing, facing away from the start's camera), two pushes, and an ollie near the
// frame the scene names (the tail, where the camera behind the board shows it, flicked down the
// screen and let go, then a finger held still on the deck, as the help page teaches and the
// missions' demonstrations pop). The game, with its crash option on as a fresh game has it, must
// count a gap, or a grind in a combination the board does not lose, and never put the board back
// at the respawn.
//
// A player does not pop at one frame nor push with one swipe, so every start is ridden 15 times:
// the ollie at the line's frame and 5 and 10 frames early and late, each after pushes swiped down
// the screen to 700, 800 and 900 pixels. A start's line holds in 12 of its 15 rides, and a park's
// lines in 9 of 10 of all its rides.
//
// A scene lists the lines its starts promise in "startLines": [{"start": 0, "pop": 150}, ...]. Every
// start of the park's row is ridden: one without a line needs its reason in "startsWithoutLine"
// ([{"start": 3, "why": "..."}]), or it fails. A start that stands right behind its feature names one
// push ("pushes": 1): a second would carry the board into the feature before it can pop.
//
// A start whose line does not hold yet is listed with its measured figure in "knownShort"
// ([{"start": 3, "reached": 7, "why": "..."}]; park 0's in content/parks/shortfalls/skatepark.json,
// while its scene is being rebuilt): it must reach its line at least that often, and is printed as
// short with its figure; a park with such a start is not held to 9 of 10. The table of every
// start's rides is printed for the park.
//
// A ride stops once its answer is known: the board put back, a gap counted or a grind's combination
// landed; a miss plays on to 240 frames after the pop, since a board that landed beside its line can
// still roll into a gap or a grind. The game's play draws nothing, and a downloadable park's pack is
// unpacked once a program and linked into each ride's folders.
// The sanitized tree, where a ride costs many times more, rides each scene's first start once, at
// the line's own frame and push.
#include "Demonstration.h"
#include "DemonstrationPlayTest.h"

#include "game/replay/Replay.h"
#include "support/Sanitized.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Frames the ride goes on after the pop at most: the ollie is in the air about 80, a grind or a
// second landing after it needs the rest.
constexpr int k_nFramesAfterPop = 240;

// The rides of every start: the pop this many frames after the line's frame, after pushes swiped
// down to this many pixels.
constexpr int k_anPopShifts[] = {-10, -5, 0, 5, 10};
constexpr int k_anPushTo[] = {700, 800, 900};
constexpr int k_nRides = int(std::size(k_anPopShifts) * std::size(k_anPushTo));
// A start's line holds in this many of its rides; a park's lines in this share of all its rides.
constexpr int k_nStartHolds = 12;
constexpr int k_nParkHoldsPercent = 90;

// The scenarios' pushes: a swipe down the screen beside the board, pressed at the first frame and
// let go at the second.
struct Push
{
	int nPress;
	int nRelease;
};
constexpr Push k_aPushes[] = {{5, 26}, {45, 66}};

struct StartLine
{
	int nStart = -1;
	int nPopFrame = -1;        // -1: the start has no line
	int nPushes = 2;
	std::string sNoLine;       // why the start has no line, as its scene says
	int nKnownReached = -1;    // the rides a known short start reached when measured; -1 for none
	std::string sKnownWhy;
};

struct ParkLinesCase
{
	std::string sScene;
	int nPark = -1;
	std::vector<StartLine> starts;
	// The rides a park whose starts each hold reached in all when measured short of 9 in 10, from
	// "knownShortPark": {"reached": 91, "why": "..."}; -1 for none.
	int nKnownParkReached = -1;
	std::string sKnownParkWhy;
	// What is wrong with the scene's entries: each fails the park.
	std::vector<std::string> badEntries;
};

void PrintTo(const ParkLinesCase& c, std::ostream* pStream)
{
	*pStream << c.sScene << " (park " << c.nPark << ", " << c.starts.size() << " starts)";
}

struct Scene
{
	std::string sName;
	nlohmann::json scene;   // discarded when the file is no JSON object
};

// The scenes of content/parks, in name order, read once for every list of cases made from them.
const std::vector<Scene>& Scenes()
{
	static const std::vector<Scene> s_scenes = [] {
		std::vector<Scene> scenes;
		for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
		{
			if (entry.path().extension() != ".json")
				continue;
			nlohmann::json scene = nlohmann::json::parse(TempFolders::ReadFile(entry.path().string()), nullptr, false);
			if (!scene.is_object())
				scene = nlohmann::json(nlohmann::json::value_t::discarded);
			scenes.push_back(Scene{entry.path().filename().string(), std::move(scene)});
		}
		std::sort(scenes.begin(), scenes.end(), [](const Scene& a, const Scene& b) { return a.sName < b.sName; });
		return scenes;
	}();
	return s_scenes;
}

// A whole number of an entry, nDefault when the entry has none, -1 when it is something else (the
// checks of the case then refuse it rather than the reading throwing).
int WholeNumber(const nlohmann::json& entry, const char* szKey, int nDefault)
{
	if (!entry.is_object() || !entry.contains(szKey))
		return nDefault;
	return entry[szKey].is_number_integer() ? entry[szKey].get<int>() : -1;
}

std::string Reason(const nlohmann::json& entry)
{
	if (!entry.is_object() || !entry.contains("why") || !entry["why"].is_string())
		return "";
	return entry["why"].get<std::string>();
}

// The shortfalls a scene lists: its own "knownShort" and "knownShortPark", and those of
// content/parks/shortfalls/ under its name (a scene someone else is rebuilding keeps its measured
// figures there meanwhile). Each entry comes with where it was found; "knownShortPark" entries are
// objects under that name.
std::vector<std::pair<std::string, nlohmann::json>> KnownShortEntries(const Scene& scene)
{
	std::vector<std::pair<std::string, nlohmann::json>> entries;
	auto add = [&](const std::string& sWhere, const nlohmann::json& source) {
		for (const nlohmann::json& entry : source.value("knownShort", nlohmann::json::array()))
			entries.emplace_back(sWhere, entry);
		if (source.contains("knownShortPark"))
			entries.emplace_back(sWhere, nlohmann::json{{"knownShortPark", source["knownShortPark"]}});
	};
	add(scene.sName, scene.scene);
	const std::string sAside = ZEMBRA_SOURCE_DIR "/content/parks/shortfalls/" + scene.sName;
	if (std::filesystem::exists(sAside))
	{
		const nlohmann::json aside = nlohmann::json::parse(TempFolders::ReadFile(sAside), nullptr, false);
		if (!aside.is_object() || !(aside.contains("knownShort") || aside.contains("knownShortPark")))
			entries.emplace_back("shortfalls/" + scene.sName, nlohmann::json("no knownShort list"));
		else
			add("shortfalls/" + scene.sName, aside);
	}
	return entries;
}

ParkLinesCase ParkLines(const Scene& scene)
{
	ParkLinesCase c;
	c.sScene = scene.sName;
	if (scene.scene.is_discarded())
	{
		c.badEntries.push_back(scene.sName + " cannot be read");
		return c;
	}
	c.nPark = WholeNumber(scene.scene, "parkIndex", -1);
	if (c.nPark < 0 || c.nPark >= k_nNumWorlds)
	{
		c.badEntries.push_back(scene.sName + " names no park row");
		c.nPark = -1;
		return c;
	}
	const int nStarts = g_pWorldInfo[c.nPark].nNumStartPositions;
	c.starts.resize(size_t(nStarts));
	for (int i = 0; i < nStarts; ++i)
		c.starts[size_t(i)].nStart = i;
	auto startOf = [&](const nlohmann::json& entry, const std::string& sList) -> StartLine* {
		const int nStart = WholeNumber(entry, "start", -1);
		if (nStart < 0 || nStart >= nStarts)
		{
			c.badEntries.push_back(sList + " names no start of park " + std::to_string(c.nPark) + ": " + entry.dump());
			return nullptr;
		}
		return &c.starts[size_t(nStart)];
	};
	for (const nlohmann::json& entry : scene.scene.value("startLines", nlohmann::json::array()))
	{
		StartLine* pStart = startOf(entry, scene.sName + ": a startLines entry");
		if (pStart == nullptr)
			continue;
		const int nPop = WholeNumber(entry, "pop", -1);
		const int nPushes = WholeNumber(entry, "pushes", 2);
		if (pStart->nPopFrame >= 0)
			c.badEntries.push_back(scene.sName + ": start " + std::to_string(pStart->nStart) + " has two lines");
		else if (nPushes < 1 || nPushes > int(std::size(k_aPushes)))
			c.badEntries.push_back(scene.sName + ": a line starts with one push or two: " + entry.dump());
		else if (nPop <= k_aPushes[size_t(nPushes) - 1].nRelease)
			c.badEntries.push_back(scene.sName + ": the ollie comes after the pushes: " + entry.dump());
		else
		{
			pStart->nPopFrame = nPop;
			pStart->nPushes = nPushes;
		}
	}
	for (const nlohmann::json& entry : scene.scene.value("startsWithoutLine", nlohmann::json::array()))
	{
		StartLine* pStart = startOf(entry, scene.sName + ": a startsWithoutLine entry");
		if (pStart == nullptr)
			continue;
		if (Reason(entry).empty())
			c.badEntries.push_back(scene.sName + ": a start without a line says why: " + entry.dump());
		else
			pStart->sNoLine = Reason(entry);
	}
	for (const auto& [sWhere, entry] : KnownShortEntries(scene))
	{
		if (entry.is_object() && entry.contains("knownShortPark"))
		{
			const nlohmann::json& park = entry["knownShortPark"];
			const int nReached = WholeNumber(park, "reached", -1);
			if (nReached < 0 || Reason(park).empty())
				c.badEntries.push_back(sWhere + ": knownShortPark gives the rides reached and why: " + park.dump());
			else if (c.nKnownParkReached >= 0)
				c.badEntries.push_back(sWhere + ": the park is listed short twice");
			else
			{
				c.nKnownParkReached = nReached;
				c.sKnownParkWhy = Reason(park);
			}
			continue;
		}
		StartLine* pStart = startOf(entry, sWhere + ": a knownShort entry");
		if (pStart == nullptr)
			continue;
		const int nReached = WholeNumber(entry, "reached", -1);
		if (nReached < 0 || nReached >= k_nStartHolds || Reason(entry).empty())
			c.badEntries.push_back(sWhere + ": a knownShort entry gives the rides reached (under " +
				std::to_string(k_nStartHolds) + ") and why: " + entry.dump());
		else if (pStart->nKnownReached >= 0)
			c.badEntries.push_back(sWhere + ": start " + std::to_string(pStart->nStart) + " is listed short twice");
		else
		{
			pStart->nKnownReached = nReached;
			pStart->sKnownWhy = Reason(entry);
		}
	}
	for (const StartLine& start : c.starts)
	{
		if (start.nPopFrame < 0 && start.sNoLine.empty())
			c.badEntries.push_back(scene.sName + ": start " + std::to_string(start.nStart) +
				" has no line in startLines and no reason in startsWithoutLine");
		if (start.nPopFrame >= 0 && !start.sNoLine.empty())
			c.badEntries.push_back(scene.sName + ": start " + std::to_string(start.nStart) +
				" has a line and is listed without one");
		if (start.nPopFrame < 0 && start.nKnownReached >= 0)
			c.badEntries.push_back(scene.sName + ": start " + std::to_string(start.nStart) +
				" has no line to fall short of");
	}
	return c;
}

std::vector<ParkLinesCase> AllParks()
{
	std::vector<ParkLinesCase> cases;
	for (const Scene& scene : Scenes())
		cases.push_back(ParkLines(scene));
	return cases;
}

std::string CaseName(const ::testing::TestParamInfo<ParkLinesCase>& info)
{
	if (info.param.nPark < 0)
		return "Unreadable" + std::to_string(info.index);
	return "Park" + std::to_string(info.param.nPark);
}

// The description of a ride of nFrames: the start as the park load places the board, the
// scenarios' first nPushes pushes on the ground beside it, each swiped down to nPushTo: at once
// before it is let go, or, bDragged, a finger drawn down at an even pace from its press to its
// release (a mouse dragged over the push's 336 ms).
std::string PushesFromStart(int nPark, int nStart, int nPushes, int nFrames, int nPushTo = 800, bool bDragged = false)
{
	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[nStart];
	// The board's +z end points back at the camera; a push rolls it the other way.
	const float fHeading = std::atan2(start.v3CameraPosition.x - start.v3Position.x,
							   start.v3CameraPosition.z - start.v3Position.z) *
		57.29578f;
	char szText[160];
	std::snprintf(szText, sizeof(szText), "park %d\nstart %.3f %.3f %.3f %.2f\nframes %d\n", nPark, double(start.v3Position.x),
		double(start.v3Position.y), double(start.v3Position.z), double(fHeading), nFrames);
	std::string sRide = szText;
	for (int i = 0; i < nPushes; ++i)
	{
		const Push& push = k_aPushes[i];
		std::snprintf(szText, sizeof(szText), "%d 0 press hud 560 500\n", push.nPress);
		sRide += szText;
		const int nMoves = push.nRelease - 1 - push.nPress;
		for (int nMove = bDragged ? 1 : nMoves; nMove <= nMoves; ++nMove)
		{
			std::snprintf(szText, sizeof(szText), "%d 0 move hud 560 %d\n", push.nPress + nMove,
				500 + (nPushTo - 500) * nMove / nMoves);
			sRide += szText;
		}
		std::snprintf(szText, sizeof(szText), "%d 0 release here\n", push.nRelease);
		sRide += szText;
	}
	return sRide;
}

// The line's ride: the pushes, then the ollie at nPop; by a second finger while the first still
// pushes (an ollie popped 10 early can come before the last push is let go).
std::string RideFromStart(int nPark, int nStart, int nPushes, int nPop, int nPushTo, bool bDragged = false)
{
	const int nSlot = nPop > k_aPushes[size_t(nPushes) - 1].nRelease ? 0 : 1;
	char szText[240];
	std::snprintf(szText, sizeof(szText),
		"%d %d press hud 320 634\n%d %d move hud 320 784\n%d %d move hud 322 940\n%d %d release here\n"
		"%d %d press hud 320 600\n%d %d release here\n",
		nPop, nSlot, nPop + 4, nSlot, nPop + 5, nSlot, nPop + 10, nSlot, nPop + 12, nSlot, nPop + 200, nSlot);
	return PushesFromStart(nPark, nStart, nPushes, nPop + k_nFramesAfterPop, nPushTo, bDragged) + szText;
}

// A grind counts unless the board fell off the combination it is in: a lost combination scores
// the player nothing. One still going when the ride ends is not lost yet, unless the board lies on
// its back: the game only takes a board for crashed when it lands hard, so one that tipped over
// slowly keeps its combination open until the player gives up and respawns.
bool ReachesTheLine(const DemonstrationRun& run)
{
	if (!run.gaps.empty())
		return true;
	bool bGrindInCombo = false;
	for (const DemonstrationEvent& event : run.events)
	{
		if (event.nKind == k_nReplayComboLanded || event.nKind == k_nReplayComboLost)
		{
			if (bGrindInCombo && event.nKind == k_nReplayComboLanded)
				return true;
			bGrindInCombo = false;
		}
		else if (event.nKind == k_nReplayEventGrind)
			bGrindInCombo = true;
	}
	return bGrindInCombo && run.v3EndUp.y > 0.0f;
}

// Whether a ride's answer is known after the frames played so far: the board put back (a miss), or
// a gap counted or a grind's combination landed (the line reached). A ride that has missed is played
// on to its end: a board that landed its ollie beside the line still rolls on, and a take-off it
// rolls over or a coping it rides up into can still count.
bool RideEnded(const DemonstrationRun& run)
{
	if (run.nRespawns > 0 || !run.gaps.empty())
		return true;
	return !run.events.empty() && run.events.back().nKind == k_nReplayComboLanded && ReachesTheLine(run);
}

struct Ride
{
	bool bReached = false;
	int nFrames = 0;
	std::string sWhy;   // a miss: where the board ended, or that it was put back
};

// Rides from a park's starts, played as demorec plays a description.
class StartRides : public DemonstrationPlayTest
{
protected:
	Ride RideOnce(int nPark, const StartLine& start, int nPop, int nPushTo, bool bDragged = false)
	{
		Ride ride;
		const std::string sPath = temp.sRoot + "/line.touch";
		std::string sError;
		DemonstrationDescription description;
		if (!TempFolders::WriteFile(sPath, RideFromStart(nPark, start.nStart, start.nPushes, nPop, nPushTo, bDragged)) ||
			!Demonstration_ReadDescription(sPath, &description, &sError))
		{
			ADD_FAILURE() << "park " << nPark << " start " << start.nStart << ": " << sError;
			return ride;
		}
		description.bCrashOption = true;
		DemonstrationRun run;
		// A board put back at the respawn that stands there records nothing: a miss like any other.
		if (!Demonstration_Play(description, &run, &sError, RideEnded) && run.nRespawns == 0)
		{
			ADD_FAILURE() << "park " << nPark << " start " << start.nStart << ": " << sError;
			return ride;
		}
		ride.nFrames = run.nFrames;
		ride.bReached = run.nRespawns == 0 && ReachesTheLine(run);
		char szWhy[160];
		if (run.nRespawns > 0)
			std::snprintf(szWhy, sizeof(szWhy), "put back at frame %d", run.nFirstRespawnFrame);
		else
			std::snprintf(szWhy, sizeof(szWhy), "ended at (%.1f, %.1f, %.1f), up %.2f", double(run.v3End.x),
				double(run.v3End.y), double(run.v3End.z), double(run.v3EndUp.y));
		ride.sWhy = szWhy;
		return ride;
	}

	TempFolders temp;
};

class StartLines : public StartRides, public ::testing::WithParamInterface<ParkLinesCase>
{
};

}   // namespace

TEST_P(StartLines, EveryStartsLineHoldsForAPlayersPopsAndPushes)
{
	const ParkLinesCase& c = GetParam();
	for (const std::string& sBad : c.badEntries)
		ADD_FAILURE() << sBad;
	if (c.nPark < 0)
		return;

	int nParkRides = 0;
	int nParkReached = 0;
	bool bParkKnownShort = false;
	std::printf("park %d (%s): rides reaching the line, by pop shift %+d..%+d and push 700/800/900\n", c.nPark,
		c.sScene.c_str(), k_anPopShifts[0], k_anPopShifts[std::size(k_anPopShifts) - 1]);
	for (const StartLine& start : c.starts)
	{
		if (start.nPopFrame < 0)
		{
			std::printf("  start %2d: no line (%s)\n", start.nStart, start.sNoLine.c_str());
			continue;
		}
		if (k_bSanitized && start.nStart != c.starts.front().nStart)
			continue;
		int nRides = 0;
		int nReached = 0;
		std::string sRow;
		std::string sMisses;
		for (int nShift : k_anPopShifts)
			for (int nPushTo : k_anPushTo)
			{
				if (k_bSanitized && (nShift != 0 || nPushTo != 800))
					continue;
				const Ride ride = RideOnce(c.nPark, start, start.nPopFrame + nShift, nPushTo);
				++nRides;
				nReached += ride.bReached ? 1 : 0;
				sRow += ride.bReached ? 'x' : '.';
				if (!ride.bReached)
					sMisses += "\n      pop " + std::to_string(start.nPopFrame + nShift) + ", push to " + std::to_string(nPushTo) +
						": " + ride.sWhy;
			}
		nParkRides += nRides;
		nParkReached += nReached;
		const bool bKnownShort = start.nKnownReached >= 0;
		bParkKnownShort = bParkKnownShort || bKnownShort;
		std::printf("  start %2d: %2d of %2d  %s%s%s\n", start.nStart, nReached, nRides, sRow.c_str(),
			bKnownShort ? ("  short, measured " + std::to_string(start.nKnownReached) + ": " + start.sKnownWhy).c_str() : "",
			nReached < k_nStartHolds ? sMisses.c_str() : "");
		if (k_bSanitized)
		{
			EXPECT_TRUE(bKnownShort || nReached == nRides) << "park " << c.nPark << " start " << start.nStart
														   << ": the line's own pop and push miss it";
			continue;
		}
		if (bKnownShort)
		{
			EXPECT_GE(nReached, start.nKnownReached)
				<< "park " << c.nPark << " start " << start.nStart << " reaches its line in " << nReached << " of " << nRides
				<< " rides, fewer than the " << start.nKnownReached << " its knownShort entry records";
			if (nReached >= k_nStartHolds)
				std::printf("  start %2d now holds: take it off knownShort\n", start.nStart);
		}
		else
		{
			EXPECT_GE(nReached, k_nStartHolds) << "park " << c.nPark << " start " << start.nStart << " reaches its line in "
											   << nReached << " of " << nRides << " rides";
		}
	}
	if (nParkRides == 0)
		return;
	const int nPercent = 100 * nParkReached / nParkRides;
	std::printf("park %d (%s): %d of %d rides (%d %%)%s%s\n", c.nPark, c.sScene.c_str(), nParkReached, nParkRides, nPercent,
		bParkKnownShort ? ", has known short starts" : "",
		c.nKnownParkReached >= 0 ? (", short, measured " + std::to_string(c.nKnownParkReached) + ": " + c.sKnownParkWhy).c_str() : "");
	if (k_bSanitized)
		return;
	const bool bParkHolds = 100 * nParkReached >= k_nParkHoldsPercent * nParkRides;
	if (c.nKnownParkReached >= 0)
	{
		EXPECT_LT(100 * c.nKnownParkReached, k_nParkHoldsPercent * nParkRides)
			<< "park " << c.nPark << "'s knownShortPark figure " << c.nKnownParkReached << " of " << nParkRides << " is no shortfall";
		EXPECT_GE(nParkReached, c.nKnownParkReached) << "park " << c.nPark << "'s lines hold in " << nParkReached << " of "
													 << nParkRides << " rides, fewer than the " << c.nKnownParkReached
													 << " its knownShortPark entry records";
		if (bParkHolds)
			std::printf("park %d now holds: take it off knownShortPark\n", c.nPark);
	}
	else if (!bParkKnownShort)
	{
		EXPECT_TRUE(bParkHolds) << "park " << c.nPark << "'s lines hold in " << nParkReached << " of " << nParkRides << " rides";
	}
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartLines, ::testing::ValuesIn(AllParks()), CaseName);

namespace
{

// The first park's starts ridden with the pushes players make: the check's swipes to 700, 800 and
// 900, and a mouse drawn down 400 pixels at an even pace over the push's 336 ms; each with the pop
// at the line's frame and 5 and 10 frames early and late: 20 rides a start.
struct PushesRow
{
	int nStart;
	int nReachedAtLeast;   // of the 20 rides, as measured: the park's rebuild is to raise them
};

void PrintTo(const PushesRow& row, std::ostream* pStream)
{
	*pStream << "park 0 start " << row.nStart;
}

struct PushKind
{
	int nPushTo;
	bool bDragged;
};
constexpr PushKind k_aPlayersPushes[] = {{700, false}, {800, false}, {900, false}, {900, true}};

const ParkLinesCase& FirstParkLines()
{
	static const ParkLinesCase s_park = [] {
		for (const Scene& scene : Scenes())
			if (scene.sName == "skatepark.json")
				return ParkLines(scene);
		return ParkLinesCase{};
	}();
	return s_park;
}

class FirstParkPushes : public StartRides, public ::testing::WithParamInterface<PushesRow>
{
};

}   // namespace

TEST_P(FirstParkPushes, APushedBoardReachesItsLineAsOftenAsMeasured)
{
	const PushesRow& row = GetParam();
	const ParkLinesCase& park = FirstParkLines();
	ASSERT_EQ(park.nPark, 0);
	ASSERT_LT(size_t(row.nStart), park.starts.size());
	const StartLine& start = park.starts[size_t(row.nStart)];
	ASSERT_GE(start.nPopFrame, 0) << "start " << row.nStart << " has no line";
	int nReached = 0;
	int nDraggedReached = 0;
	std::string sRow;
	for (int nShift : k_anPopShifts)
		for (const PushKind& push : k_aPlayersPushes)
		{
			if (k_bSanitized && (nShift != 0 || push.bDragged == false))
				continue;
			const bool bReached = RideOnce(0, start, start.nPopFrame + nShift, push.nPushTo, push.bDragged).bReached;
			nReached += bReached ? 1 : 0;
			nDraggedReached += bReached && push.bDragged ? 1 : 0;
			sRow += bReached ? 'x' : '.';
		}
	std::printf("park 0 start %2d: %2d of 20 (%d of 5 with the dragged push)  %s\n", row.nStart, nReached, nDraggedReached,
		sRow.c_str());
	if (k_bSanitized)
		return;
	EXPECT_GE(nReached, row.nReachedAtLeast) << "park 0 start " << row.nStart << " reaches its line in " << nReached
											 << " of 20 rides with a player's pushes";
}

// As measured since starts 1, 3, 6, 10, 14 and 16 were retimed or given pieces of their own: a start
// whose line its park does not yet lay for a light push or an early pop holds at its figure; each row is
// asserted.
INSTANTIATE_TEST_SUITE_P(Park0, FirstParkPushes,
	::testing::Values(PushesRow{0, 20}, PushesRow{1, 20}, PushesRow{2, 20}, PushesRow{3, 20}, PushesRow{4, 18}, PushesRow{5, 16},
		PushesRow{6, 20}, PushesRow{7, 17}, PushesRow{8, 20}, PushesRow{9, 16}, PushesRow{10, 20}, PushesRow{11, 17},
		PushesRow{12, 20}, PushesRow{13, 20}, PushesRow{14, 20}, PushesRow{15, 20}, PushesRow{16, 16}, PushesRow{17, 18}),
	[](const ::testing::TestParamInfo<PushesRow>& info) { return "Start" + std::to_string(info.param.nStart); });

// Finds the pop frames that reach a start's line, for a scene's author: every frame from after the
// pushes to 300, at each of the three pushes, printed as a row a push. Only when asked:
//
//     ZEMBRA_LINE_PARK=19 ZEMBRA_LINE_START=7 [ZEMBRA_LINE_PUSHES=1] build/<tree>/tests/tools/tools_tests
//         --gtest_also_run_disabled_tests --gtest_filter='StartLineSearch.*'
//
// (an optimised tree: up to 700 rides.) A start's line pops in the middle of the frames every
// push reaches it from, so that the 5 and 10 frames either side hold too.
class StartLineSearch : public StartLines
{
};

TEST_F(StartLineSearch, DISABLED_PrintsThePopFramesThatReachAStartsLine)
{
	const char* szPark = std::getenv("ZEMBRA_LINE_PARK");
	const char* szStart = std::getenv("ZEMBRA_LINE_START");
	const char* szPushes = std::getenv("ZEMBRA_LINE_PUSHES");
	ASSERT_TRUE(szPark && szStart) << "ZEMBRA_LINE_PARK and ZEMBRA_LINE_START name the start";
	const int nPark = std::atoi(szPark);
	StartLine start;
	start.nStart = std::atoi(szStart);
	start.nPushes = szPushes ? std::atoi(szPushes) : 2;
	ASSERT_TRUE(nPark >= 0 && nPark < k_nNumWorlds);
	ASSERT_TRUE(start.nStart >= 0 && start.nStart < g_pWorldInfo[nPark].nNumStartPositions);
	ASSERT_TRUE(start.nPushes >= 1 && start.nPushes <= int(std::size(k_aPushes)));
	const int nFirst = k_aPushes[size_t(start.nPushes) - 1].nRelease + 1;
	for (int nPushTo : k_anPushTo)
	{
		std::string sRow;
		std::string sFrames;
		for (int nPop = nFirst; nPop <= 300; ++nPop)
		{
			const bool bReached = RideOnce(nPark, start, nPop, nPushTo).bReached;
			sRow += bReached ? 'x' : '.';
			if (bReached)
				sFrames += " " + std::to_string(nPop);
		}
		std::printf("park %d start %d, push to %d, pops from %d: %s\n  reach at:%s\n", nPark, start.nStart, nPushTo, nFirst,
			sRow.c_str(), sFrames.c_str());
	}
}

namespace
{

struct EntriesCase
{
	const char* szName;
	const char* szEntries;   // the scene's fields beside parkIndex 0, whose row has 18 starts
	const char* szRefused;   // a piece of the one refusal, or null when the entries are all read
};

// The lines of every start of park 0 at frame 100 but those skipped, as JSON.
std::string LinesBut(std::vector<int> skip)
{
	std::string sLines = "\"startLines\": [";
	for (int i = 0; i < g_pWorldInfo[0].nNumStartPositions; ++i)
		if (std::find(skip.begin(), skip.end(), i) == skip.end())
			sLines += (sLines.back() == '[' ? "" : ", ") + std::string("{\"start\": ") + std::to_string(i) + ", \"pop\": 100}";
	return sLines + "]";
}

}   // namespace

// Every start is ridden or listed with the reason it is not; a shortfall is a measured figure under
// the mark with its reason; anything else in the lists fails the park rather than being passed over.
TEST(StartLineEntries, EveryStartIsRiddenOrGivesItsReason)
{
	ASSERT_EQ(g_pWorldInfo[0].nNumStartPositions, 18);
	const std::string sAll = LinesBut({});
	const std::string sBut3 = LinesBut({3});
	const std::string sCases[][3] = {
		{"every start has a line", sAll, ""},
		{"a start left out", sBut3, "start 3 has no line"},
		{"a start left out with its reason", sBut3 + R"(, "startsWithoutLine": [{"start": 3, "why": "a wall"}])", ""},
		{"a start left out without a reason", sBut3 + R"(, "startsWithoutLine": [{"start": 3}])", "says why"},
		{"a start with a line listed without one", sAll + R"(, "startsWithoutLine": [{"start": 3, "why": "a wall"}])",
			"has a line and is listed"},
		{"a line of no start", sAll.substr(0, sAll.size() - 1) + R"(, {"start": 18, "pop": 100}])", "names no start"},
		{"a start with two lines", sAll.substr(0, sAll.size() - 1) + R"(, {"start": 4, "pop": 110}])", "two lines"},
		{"three pushes", sBut3.substr(0, sBut3.size() - 1) + R"(, {"start": 3, "pop": 100, "pushes": 3}])", "one push or two"},
		{"an ollie during the pushes", sBut3.substr(0, sBut3.size() - 1) + R"(, {"start": 3, "pop": 60}])", "after the pushes"},
		{"a shortfall measured", sAll + R"(, "knownShort": [{"start": 3, "reached": 7, "why": "a lone rail"}])", ""},
		{"a shortfall without a reason", sAll + R"(, "knownShort": [{"start": 3, "reached": 7}])", "and why"},
		{"a shortfall that holds", sAll + R"(, "knownShort": [{"start": 3, "reached": 12, "why": "x"}])", "under 12"},
		{"a shortfall without a figure", sAll + R"(, "knownShort": [{"start": 3, "why": "x"}])", "rides reached"},
		{"a start short twice",
			sAll + R"(, "knownShort": [{"start": 3, "reached": 7, "why": "x"}, {"start": 3, "reached": 5, "why": "y"}])",
			"short twice"},
		{"a park short", sAll + R"(, "knownShortPark": {"reached": 200, "why": "x"})", ""},
		{"a park short without a reason", sAll + R"(, "knownShortPark": {"reached": 200})", "knownShortPark gives"},
		{"a park short without a figure", sAll + R"(, "knownShortPark": {"why": "x"})", "knownShortPark gives"},
		{"a start without a line listed short",
			sBut3 + R"(, "startsWithoutLine": [{"start": 3, "why": "a wall"}], "knownShort": [{"start": 3, "reached": 0, "why": "x"}])",
			"no line to fall short of"},
	};
	for (const auto& entries : sCases)
	{
		const Scene scene{"fixture.json", nlohmann::json::parse("{\"parkIndex\": 0, " + entries[1] + "}", nullptr, false)};
		ASSERT_FALSE(scene.scene.is_discarded()) << entries[0];
		const ParkLinesCase c = ParkLines(scene);
		EXPECT_EQ(c.nPark, 0) << entries[0];
		EXPECT_EQ(c.starts.size(), 18u) << entries[0];
		if (entries[2].empty())
		{
			EXPECT_TRUE(c.badEntries.empty()) << entries[0] << ": " << (c.badEntries.empty() ? "" : c.badEntries[0]);
			continue;
		}
		// A line refused leaves its start without one, which is said as well.
		ASSERT_FALSE(c.badEntries.empty()) << entries[0];
		EXPECT_NE(c.badEntries[0].find(entries[2]), std::string::npos) << entries[0] << ": " << c.badEntries[0];
	}
}

// A ride stops once its answer is known, and not before: a miss plays on, since a board that landed
// beside its line can still roll into a gap or a grind.
TEST(StartLineRideEnd, StopsOnceTheLineIsReachedOrTheBoardPutBack)
{
	struct Case
	{
		const char* szName;
		std::vector<DemonstrationEvent> events;
		std::vector<int> gaps;
		int nRespawns;
		bool bEnded;
	};
	constexpr DemonstrationEvent ollie{0x00, 1};
	constexpr DemonstrationEvent grind{k_nReplayEventGrind, 1};
	constexpr DemonstrationEvent landed{k_nReplayComboLanded, 0};
	constexpr DemonstrationEvent lost{k_nReplayComboLost, 0};
	const Case cases[] = {
		{"nothing yet", {}, {}, 0, false},
		{"put back", {}, {}, 1, true},
		{"a gap", {ollie}, {3}, 0, true},
		{"a grind landed", {ollie, grind, landed}, {}, 0, true},
		{"a grind still going", {ollie, grind}, {}, 0, false},
		{"a grind lost", {ollie, grind, lost}, {}, 0, false},
		{"an ollie landed beside the line", {ollie, landed}, {}, 0, false},
		{"a lost grind, then an ollie landed", {grind, lost, ollie, landed}, {}, 0, false},
	};
	for (const Case& c : cases)
	{
		DemonstrationRun run;
		run.events = c.events;
		run.gaps = c.gaps;
		run.nRespawns = c.nRespawns;
		run.v3EndUp = VL::Vec3(0.0f, 1.0f, 0.0f);
		EXPECT_EQ(RideEnded(run), c.bEnded) << c.szName;
	}
}

namespace
{

// Frames a put-down board is watched for: the first push is let go at 26, and a board that took it
// has rolled well clear of its start by then.
constexpr int k_nPutDownFrames = 45;
// How far a board that took the first push has rolled from its start by then, at the least.
constexpr float k_fPushedDistance = 1.0f;

struct PutDownCase
{
	int nPark;
	int nStart;
	// Why the board locks there, where the scene lists the start as one that does.
	std::string sLocksBecause;
	// What is wrong with a scene's lockingStarts entry that is a case of its own, failing.
	std::string sBadEntry;
};

void PrintTo(const PutDownCase& c, std::ostream* pStream)
{
	*pStream << "park " << c.nPark << " start " << c.nStart;
}

// Every start of every park, with the reasons scenes give for starts that lock the board
// ("lockingStarts": [{"start": 0, "why": "..."}]); an entry that names no start of its park or gives
// no reason is a failing case, never passed over.
std::vector<PutDownCase> AllStarts()
{
	std::vector<std::vector<std::string>> reasons(k_nNumWorlds);
	for (int nPark = 0; nPark < k_nNumWorlds; ++nPark)
		reasons[size_t(nPark)].resize(size_t(g_pWorldInfo[nPark].nNumStartPositions));
	std::vector<PutDownCase> cases;
	for (const Scene& scene : Scenes())
	{
		const int nPark = scene.scene.is_discarded() ? -1 : WholeNumber(scene.scene, "parkIndex", -1);
		if (nPark < 0 || nPark >= k_nNumWorlds)
			continue;
		for (const nlohmann::json& locking : scene.scene.value("lockingStarts", nlohmann::json::array()))
		{
			const int nStart = WholeNumber(locking, "start", -1);
			const bool bReason = locking.is_object() && locking.contains("why") && locking["why"].is_string() &&
				!locking["why"].get<std::string>().empty();
			if (nStart < 0 || nStart >= g_pWorldInfo[nPark].nNumStartPositions || !bReason)
				cases.push_back(PutDownCase{nPark, nStart, "",
					scene.sName + ": a lockingStarts entry must name a start of park " + std::to_string(nPark) +
						" and say why it locks: " + locking.dump()});
			else
				reasons[size_t(nPark)][size_t(nStart)] = locking["why"].get<std::string>();
		}
	}
	for (int nPark = 0; nPark < k_nNumWorlds; ++nPark)
		for (int nStart = 0; nStart < g_pWorldInfo[nPark].nNumStartPositions; ++nStart)
		{
			cases.push_back(PutDownCase{nPark, nStart, reasons[size_t(nPark)][size_t(nStart)], ""});
			if (k_bSanitized)
				break;
		}
	return cases;
}

class StartPutDown : public DemonstrationPlayTest, public ::testing::WithParamInterface<PutDownCase>
{
protected:
	TempFolders temp;
};

}   // namespace

// A board put down at a start stands a little above the deck and drops onto it; one that comes down
// on a grindable edge locks into a grind, and the game takes no push while a grind holds, so the
// player's first push would do nothing for half a second. Every start must take it, but for those
// its scene lists with the reason: they must still lock, so the list stays true.
TEST_P(StartPutDown, TheFirstPushRollsTheBoard)
{
	const PutDownCase& c = GetParam();
	ASSERT_TRUE(c.sBadEntry.empty()) << c.sBadEntry;
	const StartPosition& start = g_pWorldInfo[c.nPark].pStartPositions[c.nStart];
	const std::string sPath = temp.sRoot + "/putdown.touch";
	ASSERT_TRUE(TempFolders::WriteFile(sPath, PushesFromStart(c.nPark, c.nStart, 1, k_nPutDownFrames)));
	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
	DemonstrationRun run;
	// A board that never moves records nothing; any other failure (a park that does not load) is one.
	const bool bRecorded = Demonstration_Play(description, &run, &sError);
	ASSERT_TRUE(bRecorded || sError == k_szDemonstrationNothingRecorded) << sError;
	const float fRolled =
		bRecorded ? std::hypot(run.v3End.x - start.v3Position.x, run.v3End.z - start.v3Position.z) : 0.0f;
	if (c.sLocksBecause.empty())
	{
		EXPECT_GT(fRolled, k_fPushedDistance) << "park " << c.nPark << " start " << c.nStart << ": the board rolled "
											  << fRolled << " after the first push";
	}
	else
	{
		EXPECT_LE(fRolled, k_fPushedDistance) << "park " << c.nPark << " start " << c.nStart
											  << " is listed as locking the board, but it rolled " << fRolled
											  << " after the first push: take it off the scene's lockingStarts";
	}
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartPutDown, ::testing::ValuesIn(AllStarts()),
	[](const ::testing::TestParamInfo<PutDownCase>& info) {
		if (!info.param.sBadEntry.empty())
			return "Park" + std::to_string(info.param.nPark) + "BadLockingStart" + std::to_string(info.index);
		return "Park" + std::to_string(info.param.nPark) + "Start" + std::to_string(info.param.nStart);
	});

namespace
{

struct LineEndCase
{
	const char* szName;
	std::vector<DemonstrationEvent> events;
	std::vector<int> gaps;
	float fEndUpY;
	bool bReached;
};

constexpr DemonstrationEvent k_ollie{0x00, 1};
constexpr DemonstrationEvent k_grind{k_nReplayEventGrind, 1};
constexpr DemonstrationEvent k_landed{k_nReplayComboLanded, 0};
constexpr DemonstrationEvent k_lost{k_nReplayComboLost, 0};

}   // namespace

TEST(StartLineEnd, CountsWhatScoresThePlayer)
{
	const LineEndCase cases[] = {
		{"a gap", {k_ollie, k_landed}, {3}, 1.0f, true},
		{"a grind landed", {k_ollie, k_grind, k_landed}, {}, 1.0f, true},
		{"a grind lost", {k_ollie, k_grind, k_lost}, {}, 1.0f, false},
		{"a lost grind, then a trick landed", {k_grind, k_lost, k_ollie, k_landed}, {}, 1.0f, false},
		{"a grind still going, board on its wheels", {k_ollie, k_grind}, {}, 0.9f, true},
		{"a grind still going, board on its back", {k_ollie, k_grind}, {}, -0.95f, false},
		{"a landed grind, board then on its back", {k_grind, k_landed, k_ollie}, {}, -1.0f, true},
		{"only a trick", {k_ollie, k_landed}, {}, 1.0f, false},
	};
	for (const LineEndCase& c : cases)
	{
		DemonstrationRun run;
		run.events = c.events;
		run.gaps = c.gaps;
		run.v3EndUp = VL::Vec3(0.0f, c.fEndUpY, 0.0f);
		EXPECT_EQ(ReachesTheLine(run), c.bReached) << c.szName;
	}
}
