// Every gap witness of every park scene ridden by the game's own board: the park built from its
// scene as parkgen builds it, the board put down rolling on the witness's take-off surface along
// its heading at its speed, popped at the take-off point as the game's ollie pops it (the speed
// along the pop's direction raised to the full pop), flown and landed by the game's own steps, and
// the game's own gap detection asked whether it counted the gap. One case per witness; a new
// scene's witnesses join by themselves.
//
// The optimised tree rides every witness; a sanitized tree, where a ride costs many times more,
// rides every fifth one of each park (and all of park 0's), and every landing that only the board's
// wheels make.
//
// Witnesses.DISABLED_SearchTheGamesWitnesses (run it with --gtest_also_run_disabled_tests and
// ZEMBRA_WITNESS_SCENE=<scene>.json) rides the jumps parkgen's checks accept for every gap of one
// scene until the game counts one, and prints the scene's witness lines.
#include "ParkChecks.h"
#include "ParkGeometry.h"
#include "ParkScene.h"
#include "ParkWriter.h"

#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/HudActions.h"
#include "game/progress/Stats.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/Sanitized.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "support/scenario/Scenario.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float k_fPi = 3.14159265f;
constexpr float k_fWitnessStep = 0.016f;
// The board settles on its wheels for this many frames before it pops.
constexpr int k_nSettleFrames = 3;
constexpr int k_nRunFrames = 150;
// The witness's take-off: where the board's centre is in the last step before it pops.
constexpr float k_fTakeOffTolerance = 0.6f;
// Where a park's start puts the camera: this far behind the board and above it.
constexpr float k_fCameraBack = 5.0f;
constexpr float k_fCameraUp = 5.5f;
// A sanitized tree rides one witness in this many of each park other than park 0.
constexpr int k_nSanitizedSample = 5;
// The search rides at most this many of a gap's candidates.
constexpr size_t k_nSearchRides = 60;

// Landings that only the board's wheels make, which no ground landing exercises (one side's pair on
// a rail's top with the middle beside it, a wall ride): a sanitized tree rides their witnesses too.
struct ParkGap
{
	int nPark;
	int nGap;
};
constexpr ParkGap k_pWheelLandings[] = {{9, 34}, {9, 35}, {10, 8}, {17, 5}, {17, 6}, {19, 14}};

bool IsWheelLanding(int nPark, int nGap)
{
	return std::any_of(std::begin(k_pWheelLandings), std::end(k_pWheelLandings),
		[&](const ParkGap& entry) { return entry.nPark == nPark && entry.nGap == nGap; });
}


struct WitnessCase
{
	std::string sScene;
	int nPark = -1;
	int nWitness = -1;
	int nGap = -1;
};

std::string ScenePath(const std::string& sScene)
{
	return std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/" + sScene;
}

// The scenes, each read once.
const ParkScene* LoadScene(const std::string& sScene)
{
	static std::map<std::string, std::unique_ptr<ParkScene>> s_scenes;
	auto found = s_scenes.find(sScene);
	if (found != s_scenes.end())
		return found->second.get();
	auto pScene = std::make_unique<ParkScene>();
	std::string sError;
	if (!ParkScene_Load(TempFolders::ReadFile(ScenePath(sScene)), *pScene, sError))
		pScene.reset();
	return (s_scenes[sScene] = std::move(pScene)).get();
}

std::vector<WitnessCase> AllWitnesses()
{
	std::vector<std::string> scenes;
	for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
		if (entry.path().extension() == ".json")
			scenes.push_back(entry.path().filename().string());
	std::sort(scenes.begin(), scenes.end());
	std::vector<WitnessCase> cases;
	for (const std::string& sScene : scenes)
	{
		const ParkScene* pScene = LoadScene(sScene);
		if (!pScene)
		{
			// A scene that cannot be read is one failing case.
			cases.push_back(WitnessCase{sScene, -1, -1, -1});
			continue;
		}
		for (size_t i = 0; i < pScene->witnesses.size(); ++i)
			if (!k_bSanitized || pScene->nParkIndex == 0 || i % k_nSanitizedSample == 0 ||
				IsWheelLanding(pScene->nParkIndex, pScene->witnesses[i].nGapId))
				cases.push_back(WitnessCase{sScene, pScene->nParkIndex, int(i), pScene->witnesses[i].nGapId});
	}
	std::sort(cases.begin(), cases.end(), [](const WitnessCase& a, const WitnessCase& b) {
		return a.nPark != b.nPark ? a.nPark < b.nPark : a.nWitness < b.nWitness;
	});
	return cases;
}

std::string CaseName(const ::testing::TestParamInfo<WitnessCase>& info)
{
	if (info.param.nPark < 0)
		return "Unreadable" + std::to_string(info.index);
	return "Park" + std::to_string(info.param.nPark) + "Gap" + std::to_string(info.param.nGap) + "Witness" +
		std::to_string(info.param.nWitness);
}

std::string Bytes(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

std::string Where(const VL::Vec3& v3)
{
	char szText[96];
	std::snprintf(szText, sizeof(szText), "(%.2f, %.2f, %.2f)", v3.x, v3.y, v3.z);
	return szText;
}

// The index in the park's gap list of the gap with that running number, or -1.
int GapIndex(int nPark, int nGapId)
{
	const GapInfo* pGaps = g_pWorldInfo[nPark].pGapList;
	for (int g = 0; g < WorldInfo_CountGaps(pGaps); ++g)
		if ((pGaps[g].nId & 0xFFF) == nGapId)
			return g;
	return -1;
}

// A witness as a scene's line holds it: the take-off to a thousandth, the heading to a hundredth.
SceneWitness Rounded(const SceneWitness& witness)
{
	SceneWitness rounded = witness;
	rounded.v3From = VL::Vec3(std::round(witness.v3From.x * 1000.0f) / 1000.0f, std::round(witness.v3From.y * 1000.0f) / 1000.0f,
		std::round(witness.v3From.z * 1000.0f) / 1000.0f);
	rounded.fHeading = std::round(witness.fHeading * 100.0f) / 100.0f;
	return rounded;
}

bool FromOrOntoAGrind(const GapInfo& gap)
{
	return std::string(gap.szStartMarker).rfind("G_", 0) == 0 || std::string(gap.szEndMarker).rfind("G_", 0) == 0;
}

// What one ride of a witness did.
struct Ride
{
	bool bOnWheels = false;     // on its wheels before the pop
	bool bPopped = false;
	bool bCounted = false;
	VL::Vec3 v3PopAt;           // the board's underside in the step before the pop
	VL::Vec3 v3PopVelocity;
	std::string sTrace;         // its path every sixth step
};

// A scene's park as its park file is built: its collision, the surfaces it loads with, and the
// park and octree files the game starts from. Built once a scene: every witness of a scene rides
// the same park, and building it was a good part of each ride's time.
struct BuiltPark
{
	ParkGeometry geometry;
	std::vector<std::string> textures;
	std::string sPark;
	std::string sOctree;
};

const BuiltPark& Built(const ParkScene& scene)
{
	static std::map<const ParkScene*, std::unique_ptr<BuiltPark>> s_parks;
	std::unique_ptr<BuiltPark>& pBuilt = s_parks[&scene];
	if (!pBuilt)
	{
		pBuilt = std::make_unique<BuiltPark>();
		const ParkFileData park = ParkScene_Build(scene);
		pBuilt->geometry.Initialise(park, false);
		OctreeData octree;
		octree.v3Min = VL::Vec3(scene.pfBoundsMin[0], -60.0f, scene.pfBoundsMin[1]);
		octree.v3Max = VL::Vec3(scene.pfBoundsMax[0], 80.0f, scene.pfBoundsMax[1]);
		octree.nodes.resize(1);
		octree.nodes[0].nLight = 0xC0;
		pBuilt->textures = park.textures;
		pBuilt->sPark = Bytes(ParkWriter_Write(park));
		pBuilt->sOctree = Bytes(OctreeWriter_Write(octree));
	}
	return *pBuilt;
}

// A scene's park in the game, ridden witness by witness.
class WitnessRider
{
public:
	bool Start(Scenario& scenario, const ParkScene& scene)
	{
		pScenario = &scenario;
		nPark = scene.nParkIndex;
		pBuilt = &Built(scene);
		// A downloadable park loads only with its surfaces, which the build makes into pack_files/.
		const std::vector<std::string> textures = pBuilt->textures;
		scenario.beforeParkLoads = [textures]() {
			const std::filesystem::path packFiles = std::filesystem::path(TestBuild_BinaryDir()) / "pack_files";
			std::error_code error;
			const std::filesystem::path documents(Folders_GetDocuments());
			for (const auto& entry : std::filesystem::directory_iterator(packFiles, error))
			{
				const std::string sName = entry.path().filename().string();
				for (const std::string& sTexture : textures)
					if (sName.rfind(sTexture, 0) == 0)
						std::filesystem::copy_file(entry.path(), documents / sName, std::filesystem::copy_options::overwrite_existing, error);
			}
			// A surface whose specular partner the pack lacks (the park does not load in the game
			// then, a fault of the pack's recipe, not of the witnesses) rides with its own picture
			// in the partner's place, so that its witnesses are still ridden.
			for (const std::string& sTexture : textures)
				if (std::filesystem::exists(documents / (sTexture + "sd.pvr")) && !std::filesystem::exists(documents / (sTexture + "a.pvr")))
				{
					std::fprintf(stderr, "witnesses: the pack lacks %sa.pvr\n", sTexture.c_str());
					std::filesystem::copy_file(documents / (sTexture + "sd.pvr"), documents / (sTexture + "a.pvr"), error);
				}
			return true;
		};
		return Restart();
	}

	// The park's collision, as the checks and the take-offs read it.
	const ParkGeometry& Geometry() const { return pBuilt->geometry; }

	// The game started afresh in the park, as every ride of the check starts.
	bool Restart()
	{
		Scenario& scenario = *pScenario;
		if (!scenario.StartInPark(nPark, pBuilt->sPark, pBuilt->sOctree))
			return false;
		g_eCurrentWorld = nPark;
		g_pGapList = g_pWorldInfo[nPark].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
		g_stats.Initialise();
		return g_stats.aWorld[nPark].pnGapLanded != nullptr;
	}

	// Rides the witness of gap nGap (its index in the park's list); bTrace keeps the board's path.
	Ride RideWitness(const SceneWitness& witness, int nGap, bool bTrace)
	{
		Ride ride;
		Scenario& scenario = *pScenario;
		// Whatever an earlier ride left: the gaps landed, a search for a landing, a crash.
		Stats::WorldRecord& record = g_stats.aWorld[nPark];
		std::fill(record.pnGapLanded, record.pnGapLanded + record.nGapCount, 0u);
		g_bLookingForGap = false;
		g_comboStatics.nGapFailTime = 0;
		g_game.bCrashed = 0;
		g_game.fCrashTime = 0.0f;
		g_game.bCrashCam = 0;
		g_nAttributeRespawnDelayedTimer = 0;
		g_bRespawnCollisionPolygonHit = false;
		TrickState_Reset();

		// The take-off surface and the board on it, nose along the heading.
		const ParkGeometry::Hit below =
			Geometry().TestSegment(witness.v3From + VL::Vec3(0.0f, 0.3f, 0.0f), witness.v3From - VL::Vec3(0.0f, 0.3f, 0.0f));
		if (!below.bHit)
			return ride;
		const VL::Vec3 v3Normal = below.v3Normal;
		const float fHeading = witness.fHeading * k_fPi / 180.0f;
		const float fClimb = witness.fClimb * k_fPi / 180.0f;
		const VL::Vec3 v3Wanted(std::sin(fHeading) * std::cos(fClimb), std::sin(fClimb), std::cos(fHeading) * std::cos(fClimb));
		VL::Vec3 v3Nose = v3Wanted - v3Normal * v3Wanted.Dot(v3Normal);
		v3Nose.Normalise();
		const VL::Vec3 v3Side = v3Normal.Cross(v3Nose);
		const float fSpeed = witness.fSpeed;
		// Put down as far back along the surface as it rolls until it pops.
		const float fRunUp = fSpeed * k_fWitnessStep * float(k_nSettleFrames);
		const VL::Vec3 v3Put = below.v3Position - v3Nose * fRunUp + v3Normal * 1.0f;
		scenario.PlaceBoard(VL::MFrame(VL::Mat33(v3Side, v3Normal, v3Nose), v3Put), v3Nose * fSpeed);
		// The camera behind the board as a park's start places it.
		Camera& camera = *g_pCamera;
		VL::Vec3 v3Back(-v3Nose.x, 0.0f, -v3Nose.z);
		v3Back.Normalise();
		camera.transform.m33Rotation = StartPlacement_CameraRows(v3Nose);
		camera.v3Anchor = v3Put + v3Back * k_fCameraBack + VL::Vec3(0.0f, k_fCameraUp, 0.0f);
		camera.v3Up = VL::Vec3(0.0f, 1.0f, 0.0f);
		camera.v3Heading = v3Back;
		camera.v3AnchorLast = VL::Vec3();
		camera.v3AnchorOffset = VL::Vec3();
		scenario.PlaceCamera();

		// Rolled onto the take-off point, the board pops as the game's ollie pops it from there,
		// then flies and lands through the game's own steps, until the game asks its gaps.
		const size_t nFirst = scenario.Steps().size();
		scenario.Run({}, k_nSettleFrames);
		VL::DynamicObjectSkateboard& body = scenario.Body();
		ride.bOnWheels = g_nNumWheelsOnGround >= 2;
		ride.v3PopAt = body.frame.v3Translation - body.frame.m33Rotation[1];
		if (ride.bOnWheels)
		{
			ride.bPopped = true;
			ride.v3PopVelocity = ParkGeometry_PopVelocity(body.v3Velocity, body.v3GroundNormal);
			scenario.PlaceBoard(body.frame, ride.v3PopVelocity, body.v3AngularVelocity);
			bool bFlew = false;
			int nDown = 0;
			for (int i = 0; i < k_nRunFrames && record.pnGapLanded[nGap] == 0 && nDown < 3; ++i)
			{
				scenario.Frame({});
				bFlew = bFlew || g_nNumWheelsOnGround < 2;
				// Down again: the game asked its gaps as the wheels came down.
				nDown += bFlew && g_nNumWheelsOnGround >= 2 ? 1 : 0;
			}
			ride.bCounted = record.pnGapLanded[nGap] != 0;
		}
		if (bTrace)
		{
			const std::vector<ScenarioStep>& steps = scenario.Steps();
			for (size_t i = nFirst; i < steps.size(); i += 6)
				ride.sTrace += "\n  step " + std::to_string(i - nFirst) + " at " + Where(steps[i].frame.v3Translation) +
					" velocity " + Where(steps[i].v3Velocity) + " wheels " + std::to_string(steps[i].nWheels);
		}
		return ride;
	}

private:
	Scenario* pScenario = nullptr;
	int nPark = -1;
	const BuiltPark* pBuilt = nullptr;
};

class Witnesses : public ::testing::TestWithParam<WitnessCase>
{
protected:
	void TearDown() override
	{
		scenario.Stop();
		g_pGapList = nullptr;
		g_nNumGaps = 0;
	}

	Scenario scenario;
};

}   // namespace

TEST_P(Witnesses, TheGamesBoardJumpsTheGap)
{
	const WitnessCase& c = GetParam();
	const ParkScene* pScene = LoadScene(c.sScene);
	ASSERT_NE(pScene, nullptr) << c.sScene << " cannot be read";
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	const SceneWitness& witness = pScene->witnesses[size_t(c.nWitness)];
	const int nGap = GapIndex(c.nPark, c.nGap);
	ASSERT_GE(nGap, 0) << "gap " << c.nGap << " is not in park " << c.nPark << "'s list";
	const GapInfo& gap = g_pWorldInfo[c.nPark].pGapList[nGap];
	if (FromOrOntoAGrind(gap))
		GTEST_SKIP() << "a gap from or onto a grind is ridden by the grind scenarios, not from the ground";

	WitnessRider rider;
	ASSERT_TRUE(rider.Start(scenario, *pScene));
	const Ride ride = rider.RideWitness(witness, nGap, true);
	ASSERT_TRUE(ride.bOnWheels) << "the board is not on its wheels at the take-off " << Where(witness.v3From) << ride.sTrace;
	const ParkGeometry::Hit below = rider.Geometry().TestSegment(
		witness.v3From + VL::Vec3(0.0f, 0.3f, 0.0f), witness.v3From - VL::Vec3(0.0f, 0.3f, 0.0f));
	EXPECT_LT((ride.v3PopAt - below.v3Position).Length(), k_fTakeOffTolerance + witness.fSpeed * k_fWitnessStep)
		<< "popped at " << Where(ride.v3PopAt) << ", the witness takes off at " << Where(below.v3Position);
	EXPECT_TRUE(ride.bCounted) << "park " << c.nPark << " gap " << c.nGap << " \"" << gap.szName << "\" ("
							   << gap.szStartMarker << " to " << gap.szEndMarker << "): not counted; popped at "
							   << Where(ride.v3PopAt) << " with " << Where(ride.v3PopVelocity) << ride.sTrace;
}

INSTANTIATE_TEST_SUITE_P(Scenes, Witnesses, ::testing::ValuesIn(AllWitnesses()), CaseName);

// Every tree rides each wheels-only landing: the cases hold a witness for each listed gap (a gap no
// scene witnesses any more, or one left out of a sanitized tree's sample, fails here).
TEST(WitnessSample, RidesEveryWheelsOnlyLanding)
{
	const std::vector<WitnessCase> cases = AllWitnesses();
	for (const ParkGap& entry : k_pWheelLandings)
	{
		const bool bRidden = std::any_of(cases.begin(), cases.end(),
			[&](const WitnessCase& c) { return c.nPark == entry.nPark && c.nGap == entry.nGap; });
		EXPECT_TRUE(bRidden) << "park " << entry.nPark << " gap " << entry.nGap << " has no witness ridden";
	}
}

// The search: for each gap of the scene ZEMBRA_WITNESS_SCENE names, the jumps parkgen's checks
// accept ridden in the game (a pushed board's speeds first, the deepest landings first) until the
// game counts one; prints the witness lines to paste into the scene, then the gaps it found none
// for, and fails for those.
TEST(WitnessSearch, DISABLED_SearchTheGamesWitnesses)
{
	const char* szScene = std::getenv("ZEMBRA_WITNESS_SCENE");
	ASSERT_NE(szScene, nullptr) << "name the scene in ZEMBRA_WITNESS_SCENE";
	const ParkScene* pScene = LoadScene(szScene);
	ASSERT_NE(pScene, nullptr) << szScene << " cannot be read";
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	Scenario scenario;
	WitnessRider rider;
	ASSERT_TRUE(rider.Start(scenario, *pScene));
	const GapInfo* pGaps = g_pWorldInfo[pScene->nParkIndex].pGapList;
	std::string sLines, sMissing;
	// ZEMBRA_WITNESS_GAPS="3,17" searches only those gaps.
	const char* szGaps = std::getenv("ZEMBRA_WITNESS_GAPS");
	const std::string sGaps = szGaps ? "," + std::string(szGaps) + "," : "";
	for (int g = 0; g < WorldInfo_CountGaps(pGaps); ++g)
	{
		const GapInfo& gap = pGaps[g];
		if (!sGaps.empty() && sGaps.find("," + std::to_string(gap.nId & 0xFFF) + ",") == std::string::npos)
			continue;
		const SceneWitness* pFound = nullptr;
		size_t nRidden = 0;
		// The scene's own witness first, when the checks take it and the game counts it.
		for (const SceneWitness& witness : pScene->witnesses)
			if (!pFound && witness.nGapId == (gap.nId & 0xFFF) &&
				ParkGeometry_CheckWitness(rider.Geometry(), gap.szStartMarker, gap.szEndMarker, witness, nullptr,
					gap.fMaxTakeOffSlope) &&
				(FromOrOntoAGrind(gap) || (++nRidden, rider.Restart() && rider.RideWitness(witness, g, false).bCounted)))
				pFound = &witness;
		std::map<std::string, int> failures;
		// Rounded as the lines print them, so that the scene holds the very jump ridden here.
		std::vector<SceneWitness> candidates;
		if (!pFound)
		{
			for (const SceneWitness& candidate : ParkChecks_WitnessCandidates(rider.Geometry(), gap, &failures, true))
			{
				SceneWitness rounded = Rounded(candidate);
				if (ParkGeometry_CheckWitness(rider.Geometry(), gap.szStartMarker, gap.szEndMarker, rounded, nullptr,
						gap.fMaxTakeOffSlope))
					candidates.push_back(rounded);
			}
		}
		if (FromOrOntoAGrind(gap) && !pFound && !candidates.empty())
			pFound = &candidates.front();
		// Spread over the candidates, so that a run of near copies of one failing jump does not use
		// up the rides.
		const size_t nStride = std::max<size_t>(1, candidates.size() / k_nSearchRides);
		for (size_t nOffset = 0; nOffset < nStride && !pFound; ++nOffset)
			for (size_t i = nOffset; i < candidates.size() && !pFound && nRidden < k_nSearchRides * 2; i += nStride, ++nRidden)
				if (rider.Restart() && rider.RideWitness(candidates[i], g, false).bCounted)
					pFound = &candidates[i];
		char szLine[768];
		std::string sLine;
		if (pFound)
		{
			std::snprintf(szLine, sizeof(szLine),
				"{\"gap\": %d, \"from\": [%.3f, %.3f, %.3f], \"heading\": %.2f, \"climb\": %g, \"speed\": %g, ",
				pFound->nGapId, pFound->v3From.x, pFound->v3From.y, pFound->v3From.z, pFound->fHeading, pFound->fClimb,
				pFound->fSpeed);
			// The scene's own witness keeps where a player gets its speed, written as the scene's text
			// writes it; a new one leaves that to the author.
			sLine = szLine + ("\"speedFrom\": " + nlohmann::json(pFound->sSpeedFrom).dump()) + "},\n";
			sLines += sLine;
		}
		else
		{
			// Why: the game counted none of the jumps ridden, or the checks refused every jump tried
			// (the commonest reasons).
			std::vector<std::pair<int, std::string>> reasons;
			for (const auto& [sReason, nCount] : failures)
				reasons.emplace_back(nCount, sReason);
			std::sort(reasons.rbegin(), reasons.rend());
			std::string sWhy;
			for (size_t i = 0; i < reasons.size() && i < 3; ++i)
				sWhy += (i ? "; " : "") + reasons[i].second + " (" + std::to_string(reasons[i].first) + ")";
			std::snprintf(szLine, sizeof(szLine), "gap %d (%s to %s, \"%s\", slope %.1f): %zu candidates, %zu ridden; %s\n",
				gap.nId & 0xFFF, gap.szStartMarker, gap.szEndMarker, gap.szName, gap.fMaxTakeOffSlope, candidates.size(),
				nRidden, sWhy.c_str());
			sLine = szLine;
			sMissing += sLine;
		}
		std::fprintf(stderr, "%s", sLine.c_str());
	}
	std::printf("WITNESSES\n%sMISSING\n%s", sLines.c_str(), sMissing.c_str());
	scenario.Stop();
	g_pGapList = nullptr;
	g_nNumGaps = 0;
	EXPECT_TRUE(sMissing.empty()) << sMissing;
}
