// parkgen: makes a park file and its radiance octree file from a scene description, and the signage
// mesh file of its signs when the scene names one (technique 1 only).
//   parkgen <scene.json> <output folder> [--check] [--witnesses]
//   parkgen --minimal-signage <output file>
//   parkgen --plan <scene.json> <out.png> [--size N]
// --check fails (exit 1) unless the park fits its row of the park table and its signage mesh file
// reads back with the game's reader; --witnesses prints a witness jump for every gap it can find
// one for, for whoever edits the scene. --minimal-signage writes a signage mesh file of one sign,
// for the parks whose own signs are not ours to place. --plan draws the park from above into a PNG
// (N pixels along its longer side), for whoever lays out a scene.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ParkChecks.h"
#include "ParkGeometry.h"
#include "ParkLighting.h"
#include "ParkPlan.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "SignageWriter.h"
#include "media/File.h"
#include "world/SignageMeshFile.h"
#include "world/WorldInfo.h"

namespace
{

// Reads a written signage mesh file back with the game's own reader.
bool CheckSignage(const std::string& sPath, size_t nExpectedIndices)
{
	File file;
	SignageMeshContent content;
	if (!file.LoadFromPath(sPath.c_str(), File::eModeRead))
		return false;
	const bool bRead = SignageMeshFile_Parse(file, content);
	file.Close();
	return bRead && content.meshes.size() == 1 && content.indices.size() == nExpectedIndices;
}

int WriteMinimalSignage(const std::string& sPath)
{
	SceneSign sign;
	sign.pv3Corners[0] = VL::Vec3(-10.0f, 0.0f, 0.0f);
	sign.pv3Corners[1] = VL::Vec3(10.0f, 0.0f, 0.0f);
	sign.pv3Corners[2] = VL::Vec3(10.0f, 10.0f, 0.0f);
	sign.pv3Corners[3] = VL::Vec3(-10.0f, 10.0f, 0.0f);
	sign.v3Facing = VL::Vec3(0.0f, 0.0f, 1.0f);
	const SignageMeshFileData data = SignageWriter_FromSigns({sign});
	if (!ParkWriter_SaveFile(sPath, SignageWriter_Write(data)) || !CheckSignage(sPath, data.meshes[0].indices.size()))
	{
		fprintf(stderr, "parkgen: cannot write %s\n", sPath.c_str());
		return 1;
	}
	return 0;
}

int WritePlan(int argc, char** argv)
{
	int nSize = k_nParkPlanDefaultSize;
	if (argc == 6 && strcmp(argv[4], "--size") == 0)
	{
		char* pEnd = nullptr;
		const long nAsked = strtol(argv[5], &pEnd, 10);
		if (pEnd == argv[5] || *pEnd != '\0' || nAsked < k_nParkPlanSmallest || nAsked > k_nParkPlanLargest)
		{
			fprintf(stderr, "parkgen: --size takes %d to %d pixels\n", k_nParkPlanSmallest, k_nParkPlanLargest);
			return 2;
		}
		nSize = int(nAsked);
	}
	else if (argc != 4)
	{
		fprintf(stderr, "usage: parkgen --plan <scene.json> <out.png> [--size N]\n");
		return 2;
	}
	std::string sError;
	if (!ParkPlan_Write(argv[2], argv[3], nSize, sError))
	{
		fprintf(stderr, "parkgen: %s\n", sError.c_str());
		return 1;
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "--minimal-signage") == 0)
		return WriteMinimalSignage(argv[2]);
	if (argc >= 2 && strcmp(argv[1], "--plan") == 0)
		return WritePlan(argc, argv);
	if (argc < 3)
	{
		fprintf(stderr, "usage: parkgen <scene.json> <output folder> [--check] [--witnesses]\n");
		return 2;
	}
	bool bCheck = false, bWitnesses = false;
	for (int i = 3; i < argc; ++i)
	{
		bCheck = bCheck || strcmp(argv[i], "--check") == 0;
		bWitnesses = bWitnesses || strcmp(argv[i], "--witnesses") == 0;
	}
	ParkScene scene;
	std::string sError;
	if (!ParkScene_LoadFile(argv[1], scene, sError))
	{
		fprintf(stderr, "parkgen: %s\n", sError.c_str());
		return 1;
	}

	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, false);
	ParkGeometry lightGeometry;
	lightGeometry.Initialise(park, true);

	if (bWitnesses)
	{
		const GapInfo* pGaps = g_pWorldInfo[scene.nParkIndex].pGapList;
		for (int g = 0; g < WorldInfo_CountGaps(pGaps); ++g)
		{
			SceneWitness witness;
			if (ParkChecks_FindWitness(geometry, g, pGaps[g], witness))
				printf("{\"gap\": %d, \"from\": [%.3f, %.3f, %.3f], \"heading\": %.1f, \"climb\": %.0f, \"speed\": %.0f, "
					   "\"speedFrom\": \"\"},\n",
					witness.nGapId, witness.v3From.x, witness.v3From.y, witness.v3From.z, witness.fHeading, witness.fClimb,
					witness.fSpeed);
			else
				printf("gap %d (%s to %s): none found\n", pGaps[g].nId & 0xFFF, pGaps[g].szStartMarker, pGaps[g].szEndMarker);
			fflush(stdout);
		}
		return 0;
	}

	if (bCheck)
	{
		std::vector<std::string> messages;
		if (!ParkChecks_Run(scene, park, geometry, messages))
		{
			for (const std::string& sMessage : messages)
				fprintf(stderr, "parkgen: %s\n", sMessage.c_str());
			return 1;
		}
	}

	const std::string sFolder = argv[2];
	const OctreeData octree = ParkLighting_Build(scene, lightGeometry, park);
	if (!ParkWriter_SaveFile(sFolder + "/" + scene.sParkFile, ParkWriter_Write(park)) ||
		!ParkWriter_SaveFile(sFolder + "/" + scene.sOctreeFile, OctreeWriter_Write(octree)))
	{
		fprintf(stderr, "parkgen: cannot write into %s\n", sFolder.c_str());
		return 1;
	}
	if (scene.nTechnique == 1 && !scene.sSignageFile.empty() && !scene.signs.empty())
	{
		const std::string sSignage = sFolder + "/" + scene.sSignageFile;
		const SignageMeshFileData signage = SignageWriter_FromSigns(scene.signs);
		if (!ParkWriter_SaveFile(sSignage, SignageWriter_Write(signage)))
		{
			fprintf(stderr, "parkgen: cannot write %s\n", sSignage.c_str());
			return 1;
		}
		if (bCheck && !CheckSignage(sSignage, signage.meshes[0].indices.size()))
		{
			fprintf(stderr, "parkgen: %s does not read back\n", sSignage.c_str());
			return 1;
		}
	}
	printf("parkgen: %s: %zu polygons, %zu meshes, %zu edges, %zu volumes, %zu octree nodes\n", scene.sParkFile.c_str(),
		park.polygons.size(), park.meshes.size(), park.edges.size(), park.volumes.size(), octree.nodes.size());
	return 0;
}
