// parkgen: makes a park file and its radiance octree file from a scene description.
//   parkgen <scene.json> <output folder> [--check] [--witnesses]
// --check fails (exit 1) unless the park fits its row of the park table; --witnesses prints a
// witness jump for every gap it can find one for, for whoever edits the scene.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ParkChecks.h"
#include "ParkGeometry.h"
#include "ParkLighting.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "world/WorldInfo.h"

int main(int argc, char** argv)
{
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
	std::ifstream stream(argv[1], std::ios::binary);
	std::stringstream text;
	text << stream.rdbuf();
	ParkScene scene;
	std::string sError;
	if (!stream || !ParkScene_Load(text.str(), scene, sError))
	{
		fprintf(stderr, "parkgen: %s: %s\n", argv[1], sError.empty() ? "cannot be read" : sError.c_str());
		return 1;
	}
	if (scene.nParkIndex < 0 || scene.nParkIndex >= k_nNumWorlds)
	{
		fprintf(stderr, "parkgen: park index out of range\n");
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
				printf("{\"gap\": %d, \"from\": [%.3f, %.3f, %.3f], \"heading\": %.1f, \"climb\": %.0f, \"speed\": %.0f, \"pop\": %.0f},\n",
					witness.nGapId, witness.v3From.x, witness.v3From.y, witness.v3From.z, witness.fHeading, witness.fClimb,
					witness.fSpeed, witness.fPop);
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
	printf("parkgen: %s: %zu polygons, %zu meshes, %zu edges, %zu volumes, %zu octree nodes\n", scene.sParkFile.c_str(),
		park.polygons.size(), park.meshes.size(), park.edges.size(), park.volumes.size(), octree.nodes.size());
	return 0;
}
