#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Demonstration.h"
#include "ParkGeometry.h"
#include "ParkScene.h"
#include "game/replay/DemonstrationFile.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

// The committed demonstration runs of the first park's missions: each one the park's list names
// exists, decodes, starts on the park, fits the recording, shows what its mission asks for, and
// is still what its description makes of the game today. A change to the physics or the board
// control that breaks a demonstration fails here; it lands with the demonstrations re-recorded.

namespace
{

const std::string k_sFolder = std::string(ZEMBRA_SOURCE_DIR) + "/content/missions/skatepark/";

// The first park's collision, built once from its scene as the park file is built.
const ParkGeometry& ParkZero()
{
	static std::unique_ptr<ParkGeometry> s_pGeometry;
	if (!s_pGeometry)
	{
		ParkScene scene;
		std::string sError;
		s_pGeometry = std::make_unique<ParkGeometry>();
		if (ParkScene_Load(TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/skatepark.json"),
				scene, sError))
			s_pGeometry->Initialise(ParkScene_Build(scene), false);
	}
	return *s_pGeometry;
}

struct DemonstratedMission
{
	int nIndex;
	std::string sStem;
};

void PrintTo(const DemonstratedMission& mission, std::ostream* pOut)
{
	*pOut << "mission " << mission.nIndex << " (" << mission.sStem << ")";
}

std::vector<DemonstratedMission> DemonstratedMissions()
{
	std::vector<DemonstratedMission> missions;
	const WorldInfo& park = g_pWorldInfo[k_nDemonstrationPark];
	for (int i = 0; i < park.nNumMissions; ++i)
	{
		const char* szFile = park.pMissionList[i].szDemoFile;
		if (szFile == nullptr)
			continue;
		std::string sStem = szFile;
		sStem.erase(sStem.rfind(".bin"));
		missions.push_back({i, sStem});
	}
	return missions;
}

class Demonstrations : public GLTest, public ::testing::WithParamInterface<DemonstratedMission>
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Replay_FinaliseBuffers();
		ASSERT_TRUE(Replay_InitialiseBuffers());
	}

	void TearDown() override
	{
		Replay_FinaliseBuffers();
		Folders_Reset();
		GLTest::TearDown();
	}

	// The file as the build copied it into the bundle, read as the game reads a mission's
	// demonstration (its block kept in *pBlockBytes) and decoded into the recording ring.
	bool Decode(const std::string& sName, ReplayCompressedHeader& header, std::vector<uint8_t>* pBlockBytes)
	{
		std::filesystem::create_directories(temp.sDocuments);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), ZEMBRA_BINARY_DIR);
		DemonstrationFileContent content;
		const DemonstrationReadResult eRead = DemonstrationFile_Read(sName.c_str(), content);
		std::unique_ptr<uint8_t[]> pBlock(content.pBlock);
		if (eRead != eDemonstrationRead_Ok || content.bFromSupport)
			return false;
		header = *reinterpret_cast<ReplayCompressedHeader*>(pBlock.get());
		pBlockBytes->assign(pBlock.get(), pBlock.get() + content.nBytes);
		return Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(pBlock.get()), content.nBytes) == 1;
	}

	TempFolders temp;
};

}   // namespace

TEST_P(Demonstrations, IsThereDecodesAndStillReachesItsEnd)
{
	const DemonstratedMission& demo = GetParam();
	const MissionInfo& mission = g_pWorldInfo[k_nDemonstrationPark].pMissionList[demo.nIndex];
	const std::string sRecording = k_sFolder + demo.sStem + ".bin";
	const std::string sDescription = k_sFolder + demo.sStem + ".touch";
	ASSERT_TRUE(std::filesystem::exists(sRecording)) << sRecording;
	ASSERT_TRUE(std::filesystem::exists(sDescription)) << sDescription;

	ReplayCompressedHeader header = {};
	std::vector<uint8_t> fileBlock;
	ASSERT_TRUE(Decode(demo.sStem + ".bin", header, &fileBlock)) << "the file decodes";
	EXPECT_LE(g_buffer.nFrames, k_nDemonstrationMostFrames);
	ASSERT_GT(g_buffer.nFrames, 0);

	const VL::Vec3 v3Start(header.afStartPosition[0], header.afStartPosition[1], header.afStartPosition[2]);
	const ParkGeometry::Hit hit = ParkZero().TestSegment(v3Start + VL::Vec3(0.0f, 5.0f, 0.0f), v3Start - VL::Vec3(0.0f, 5.0f, 0.0f));
	EXPECT_TRUE(hit.bHit) << "the run starts on the park";

	std::string sReason;
	EXPECT_TRUE(Demonstration_ShowsMission(mission, &sReason)) << sReason;

	const int nLast = (g_buffer.nWriteIndex + k_nReplayFrames - 1) % k_nReplayFrames;
	const VL::Vec3 v3FileEnd = ReplayPose_Get(g_buffer.pFrames[nLast]).v3Translation;
	const std::vector<DemonstrationEvent> fileEvents = Demonstration_Events(g_buffer);

	DemonstrationDescription description;
	std::string sError;
	ASSERT_TRUE(Demonstration_ReadDescription(sDescription, &description, &sError)) << sError;
	DemonstrationRun run;
	ASSERT_TRUE(Demonstration_Play(description, &run, &sError)) << sError;
	EXPECT_EQ(run.events, fileEvents) << "the same tricks and grinds in the same order";
	EXPECT_LE((run.v3End - v3FileEnd).Length(), 0.5f) << "the board ends where the recording ends";
	// One simulation in every build: the same touches make the same run, bit for bit, whatever the
	// optimiser or the allocator did; a physics change lands with its demonstrations re-recorded.
	ASSERT_EQ(run.block.size(), fileBlock.size()) << "the recording has the file's length";
	const auto mismatch = std::mismatch(run.block.begin(), run.block.end(), fileBlock.begin());
	EXPECT_TRUE(mismatch.first == run.block.end())
		<< "the recording differs from the file first at block byte " << (mismatch.first - run.block.begin())
		<< "; re-record it with demorec when the change is meant";
}

INSTANTIATE_TEST_SUITE_P(ParkZero, Demonstrations, ::testing::ValuesIn(DemonstratedMissions()),
	[](const ::testing::TestParamInfo<DemonstratedMission>& info) { return info.param.sStem; });
